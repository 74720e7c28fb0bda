// Exact comparison of doubles by their bit patterns: -0 differs from +0,
// and a NaN matches only the same NaN.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <ios>

namespace tervalo::testing {

inline std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// Passes when both doubles have the same bit pattern.
inline ::testing::AssertionResult sameBits(double actual, double expected) {
    const std::uint64_t a = bits(actual);
    const std::uint64_t e = bits(expected);
    if (a == e) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << std::hexfloat << actual << " (0x" << std::hex << a
                                         << ") differs from " << expected << " (0x" << e << ")";
}

}  // namespace tervalo::testing
