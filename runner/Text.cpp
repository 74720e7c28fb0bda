#include "runner/Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tervalo::runner {

namespace {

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

std::string abbreviate(std::string_view text) {
    if (text.size() <= maximumEchoLength) {
        return std::string(text);
    }
    std::size_t length = maximumEchoLength;
    // Back to the first byte of a UTF-8 character (continuation bytes are 10xxxxxx).
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
        --length;
    }
    return std::string(text.substr(0, length)) + "...";
}

}  // namespace tervalo::runner
