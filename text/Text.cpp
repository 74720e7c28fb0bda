#include "text/Text.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cmath>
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


// Whether a decimal that from_chars found out of range lies below the
// smallest denormal rather than above the largest double: its magnitude is
// then below 1, its first significant digit after the point. Only called on
// a whole, valid decimal.
bool underflows(std::string_view text) {
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        text.remove_prefix(1);
    }
    const std::size_t exponentMark = text.find_first_of("eE");
    const std::string_view mantissa = text.substr(0, exponentMark);
    // The power of ten of the first significant digit, plus one.
    long long magnitude = 0;
    bool significant = false;
    bool afterPoint = false;
    for (const char c : mantissa) {
        if (c == '.') {
            afterPoint = true;
        } else if (!significant && c == '0') {
            magnitude -= afterPoint ? 1 : 0;
        } else if (!significant) {
            significant = true;
            magnitude += afterPoint ? 0 : 1;
        } else if (!afterPoint) {
            ++magnitude;
        }
    }
    if (exponentMark != std::string_view::npos) {
        std::string_view exponent = text.substr(exponentMark + 1);
        const bool negative = !exponent.empty() && exponent.front() == '-';
        if (!exponent.empty() && (exponent.front() == '-' || exponent.front() == '+')) {
            exponent.remove_prefix(1);
        }
        // Saturated far beyond any double's range, so that no digit string overflows.
        constexpr long long saturation = 1'000'000'000;
        long long value = 0;
        for (const char c : exponent) {
            value = std::min(saturation, value * 10 + (c - '0'));
        }
        magnitude += negative ? -value : value;
    }
    return magnitude <= 0;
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

std::optional<double> parseFiniteNumber(std::string_view text) {
    text = trim(text);
    // from_chars takes a minus sign but no plus sign.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') {
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
    if (stop != end) {
        return std::nullopt;
    }
    if (error == std::errc::result_out_of_range && underflows(text)) {
        // Nearer to zero than to the smallest denormal.
        return text.front() == '-' ? -0.0 : 0.0;
    }
    if (error != std::errc{} || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::size_t utf8SequenceLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const auto continuation = [&](std::size_t i) {
        return i < text.size() && (byte(i) & 0xC0) == 0x80;
    };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return continuation(1) ? 2 : 0;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (!continuation(1) || !continuation(2)) {
            return 0;
        }
        const std::uint8_t second = byte(1);
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0)) {
            return 0;
        }
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (!continuation(1) || !continuation(2) || !continuation(3)) {
            return 0;
        }
        const std::uint8_t second = byte(1);
        if ((lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90)) {
            return 0;
        }
        return 4;
    }
    return 0;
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
