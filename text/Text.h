// The pieces of text reading and writing that every reader of files and
// every host shares, so that each exists once: trimming, lines of a stream
// with a cap on their length and the byte-order mark skipped, the fields of
// a comma-separated line, doubles written so that they read back to the same
// bits, and the nearest name to a misspelt one.
#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tervalo::text {

// The longest line a reader of text files takes: far above any real input
// row, parameter line or weather record, and small enough that a file
// without line breaks (a device, a binary file) is refused at once with
// little memory used.
inline constexpr std::size_t maximumLineLength = std::size_t{1} << 20;
inline constexpr std::string_view maximumLineLengthText = "1 MiB";

// The byte-order mark that spreadsheet programs put before UTF-8 text.
inline constexpr std::string_view utf8ByteOrderMark = "\xEF\xBB\xBF";

// A name further than this many single-character edits from every known
// name gets no suggestion.
inline constexpr std::size_t maximumSuggestionDistance = 3;

// `text` without leading and trailing blanks (spaces, tabs, carriage returns).
std::string_view trim(std::string_view text);

// The value of `text` when it is a finite decimal number (fixed or scientific
// notation, optional sign, surrounding blanks allowed); nothing otherwise.
// A decimal is rounded to the nearest double, so one below the smallest
// denormal ("1e-400") reads as zero of its sign; one beyond the largest
// double ("1e400"), "inf" and "nan" are refused.
std::optional<double> parseFiniteNumber(std::string_view text);

// The length of the well-formed UTF-8 sequence that starts `text`, or 0 when
// its first byte does not start one (overlong forms, surrogates and code
// points above U+10FFFF are not well-formed).
std::size_t utf8SequenceLength(std::string_view text);

// Lines of a text stream, each at most maximumLineLength bytes, without its
// '\n'; the byte-order mark before the first line is skipped.
class LineReader {
public:
    enum class Result { line, end, tooLong };

    explicit LineReader(std::istream& stream);

    // The next line into `line` (valid until the next call), or the end of
    // the stream, or a line over the cap (the stream is then left unread).
    // After `end`, bad() tells whether reading failed.
    Result next(std::string_view& line);

    bool bad() const;
    long lineNumber() const { return lineNumber_; }  // of the last line, the first being 1

private:
    std::istream& stream_;      // the text being read
    std::vector<char> buffer_;  // the line, the cap plus its terminator
    long lineNumber_ = 0;       // lines read
};

// "line N is longer than 1 MiB"
std::string lineTooLongMessage(long lineNumber);

// The fields of one comma-separated line, each trimmed; double quotes group
// a field that holds commas, and a field wholly in double quotes loses them.
void splitCsvLine(std::string_view line, std::vector<std::string_view>& fields);

// Appends the shortest decimal form of `value` that reads back to the same
// double ("0.1", "60", "1e-05", "nan", "inf").
void appendRoundTrip(std::string& out, double value);
std::string roundTrip(double value);

// Levenshtein distance: insertions, deletions and substitutions.
std::size_t editDistance(std::string_view a, std::string_view b);

// The edit distance with letters compared without their case, which is the
// likeliest slip.
std::size_t editDistanceIgnoringCase(std::string_view a, std::string_view b);

// The candidate nearest to `name` by edit distance, ignoring letter case,
// when it lies within maximumSuggestionDistance; nothing otherwise. A
// candidate whose length differs by more than that distance is not compared,
// so a name of any length costs one pass over the candidates.
std::optional<std::string_view> nearestName(std::string_view name,
                                            std::span<const std::string_view> candidates);

// "; did you mean 'x'?" for the nearest candidate, or "" when none is near.
std::string didYouMean(std::string_view name, std::span<const std::string_view> candidates);

}  // namespace tervalo::text
