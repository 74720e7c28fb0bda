#include "text/Text.h"

#include <algorithm>
#include <charconv>
#include <numeric>

namespace tervalo::text {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string lowercase(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return lower;
}

}  // namespace

std::string_view trim(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

LineReader::LineReader(std::istream& stream)
    : stream_(stream), buffer_(maximumLineLength + 2) {}

LineReader::Result LineReader::next(std::string_view& line) {
    // Room for the cap, one byte more to tell a longer line, and the terminator.
    stream_.getline(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    const std::size_t extracted = static_cast<std::size_t>(stream_.gcount());
    if (stream_.eof() && extracted == 0) {
        return Result::end;
    }
    if (stream_.bad()) {
        return Result::end;
    }
    ++lineNumber_;
    std::size_t length = extracted;
    if (stream_.fail()) {
        // The buffer filled before a line break.
        return Result::tooLong;
    }
    if (!stream_.eof()) {
        --length;  // the extracted '\n'
    }
    if (length > maximumLineLength) {
        return Result::tooLong;
    }
    line = std::string_view(buffer_.data(), length);
    if (lineNumber_ == 1 && line.starts_with(utf8ByteOrderMark)) {
        line.remove_prefix(utf8ByteOrderMark.size());
    }
    return Result::line;
}

bool LineReader::bad() const { return stream_.bad(); }

std::string lineTooLongMessage(long lineNumber) {
    return "line " + std::to_string(lineNumber) + " is longer than " + std::string(maximumLineLengthText);
}

void splitCsvLine(std::string_view line, std::vector<std::string_view>& fields) {
    fields.clear();
    std::size_t start = 0;
    bool quoted = false;
    for (std::size_t i = 0; i <= line.size(); ++i) {
        if (i < line.size() && line[i] == '"') {
            quoted = !quoted;
            continue;
        }
        if (i == line.size() || (line[i] == ',' && !quoted)) {
            std::string_view field = trim(line.substr(start, i - start));
            if (field.size() >= 2 && field.front() == '"' && field.back() == '"') {
                field = trim(field.substr(1, field.size() - 2));
            }
            fields.push_back(field);
            start = i + 1;
        }
    }
}

void appendRoundTrip(std::string& out, double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

std::string roundTrip(double value) {
    std::string text;
    appendRoundTrip(text, value);
    return text;
}

std::size_t editDistance(std::string_view a, std::string_view b) {
    // One row of the dynamic programme at a time: row[j] is the distance
    // between the first i characters of a and the first j of b.
    std::vector<std::size_t> row(b.size() + 1);
    std::iota(row.begin(), row.end(), std::size_t{0});
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t substitution = diagonal + (a[i - 1] == b[j - 1] ? 0 : 1);
            diagonal = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, substitution});
        }
    }
    return row[b.size()];
}

std::size_t editDistanceIgnoringCase(std::string_view a, std::string_view b) {
    return editDistance(lowercase(a), lowercase(b));
}

std::optional<std::string_view> nearestName(std::string_view name,
                                            std::span<const std::string_view> candidates) {
    const std::string lowerName = lowercase(name);
    std::optional<std::string_view> best;
    std::size_t bestDistance = maximumSuggestionDistance + 1;
    for (std::string_view candidate : candidates) {
        const std::size_t lengthDifference = candidate.size() > name.size()
                                                 ? candidate.size() - name.size()
                                                 : name.size() - candidate.size();
        if (lengthDifference > maximumSuggestionDistance) {
            continue;  // at least that many insertions or deletions apart
        }
        const std::size_t distance = editDistance(lowerName, lowercase(candidate));
        if (distance < bestDistance) {
            bestDistance = distance;
            best = candidate;
        }
    }
    return best;
}

std::string didYouMean(std::string_view name, std::span<const std::string_view> candidates) {
    const std::optional<std::string_view> nearest = nearestName(name, candidates);
    if (!nearest) {
        return {};
    }
    return "; did you mean '" + std::string(*nearest) + "'?";
}

}  // namespace tervalo::text
