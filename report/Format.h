// Text for the report pages: XML escaping and numbers written the same way
// whatever the locale, for display (fixed decimals, "n/a" when not a number)
// and for machines (the shortest form that reads back to the same double).
#pragma once

#include <string>
#include <string_view>

#include "text/Text.h"

namespace tervalo::report {

// Shown in place of a number that is NaN or infinite.
inline constexpr std::string_view notAvailableText = "n/a";

// `text` safe inside XML character data and attribute values: & < > " ' as
// entities, control characters other than tab, line feed and carriage return
// dropped (XML 1.0 cannot carry them), and each byte that is not part of
// well-formed UTF-8 replaced by U+FFFD so that the page stays well-formed.
std::string escapeXml(std::string_view text);
void appendEscapedXml(std::string& out, std::string_view text);

// `value` with exactly `decimals` digits after the point ("12.30"), never
// "-0"; "n/a" when it is not finite.
std::string formatFixed(double value, int decimals);

// The shortest decimal form of `value` that reads back to the same double
// ("0.1", "1e-05", "nan", "inf", "-inf").
using text::roundTrip;

}  // namespace tervalo::report
