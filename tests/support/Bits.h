// Exact comparison of doubles by their bit patterns: -0 differs from +0,
// and a NaN matches only the same NaN.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <ios>
#include <sstream>

namespace tervalo::testing {

inline std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// Passes when both doubles have the same bit pattern.
inline ::testing::AssertionResult sameBits(double actual, double expected) {
    const std::uint64_t a = bits(actual);
    const std::uint64_t e = bits(expected);
    if (a == e) {
        return ::testing::AssertionSuccess();
    }
    // Formatted here: the assertion result streams each value with fresh flags.
    std::ostringstream message;
    message << std::hexfloat << actual << " (0x" << std::hex << a << ") differs from "
            << std::hexfloat << expected << " (0x" << std::hex << e << ")";
    return ::testing::AssertionFailure() << message.str();
}

}  // namespace tervalo::testing
