// Text helpers of the host: strict numbers and names echoed short in
// messages, beside the lines, fields, round-trip doubles and nearest-name
// suggestions that the readers below share from text/.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "text/Text.h"

namespace tervalo::runner {

using text::appendRoundTrip;
using text::didYouMean;
using text::editDistance;
using text::LineReader;
using text::lineTooLongMessage;
using text::maximumLineLength;
using text::maximumLineLengthText;
using text::maximumSuggestionDistance;
using text::nearestName;
using text::roundTrip;
using text::splitCsvLine;
using text::trim;
using text::utf8ByteOrderMark;

// Names and values echoed in a message are cut to this many bytes.
inline constexpr std::size_t maximumEchoLength = 64;

// The value of `text` when it is a finite decimal number (fixed or scientific
// notation, optional sign, surrounding blanks allowed); nothing otherwise.
// A decimal is rounded to the nearest double, so one below the smallest
// denormal ("1e-400") reads as zero of its sign; one beyond the largest
// double ("1e400"), "inf" and "nan" are refused.
std::optional<double> parseFiniteNumber(std::string_view text);

// `text` as a message quotes it: whole when short, else its first
// maximumEchoLength bytes (never splitting a UTF-8 character) and "...".
std::string abbreviate(std::string_view text);

}  // namespace tervalo::runner
