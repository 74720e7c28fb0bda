// Text helpers of the host: names echoed short in messages, beside the
// lines, fields, strict numbers, round-trip doubles and nearest-name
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
using text::parseFiniteNumber;
using text::roundTrip;
using text::splitCsvLine;
using text::trim;
using text::utf8ByteOrderMark;

// Names and values echoed in a message are cut to this many bytes.
inline constexpr std::size_t maximumEchoLength = 64;

// `text` as a message quotes it: whole when short, else its first
// maximumEchoLength bytes (never splitting a UTF-8 character) and "...".
std::string abbreviate(std::string_view text);

}  // namespace tervalo::runner
