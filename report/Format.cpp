#include "report/Format.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace tervalo::report {

namespace {

constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

}  // namespace

void appendEscapedXml(std::string& out, std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        switch (c) {
            case '&': out += "&amp;"; ++i; continue;
            case '<': out += "&lt;"; ++i; continue;
            case '>': out += "&gt;"; ++i; continue;
            case '"': out += "&quot;"; ++i; continue;
            case '\'': out += "&apos;"; ++i; continue;
            default: break;
        }
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte < 0x20 || byte == 0x7F) {
            if (c == '\t' || c == '\n' || c == '\r') {
                out += c;
            }
            ++i;
            continue;
        }
        const std::size_t length = text::utf8SequenceLength(text.substr(i));
        if (length == 0) {
            out += replacementCharacter;
            ++i;
            continue;
        }
        out.append(text.substr(i, length));
        i += length;
    }
}

std::string escapeXml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    appendEscapedXml(out, text);
    return out;
}

std::string formatFixed(double value, int decimals) {
    if (!std::isfinite(value)) {
        return std::string(notAvailableText);
    }
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      std::chars_format::fixed, decimals < 0 ? 0 : decimals);
    std::string text(buffer, result.ptr);
    // A small negative value rounds to "-0.0": shown without its sign.
    if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) {
        text.erase(0, 1);
    }
    return text;
}

}  // namespace tervalo::report
