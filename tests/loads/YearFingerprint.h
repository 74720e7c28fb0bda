// One number for a year of draw-off flows, by which a test pins its bits.
#pragma once

#include <bit>
#include <cstdint>

#include "loads/DrawProfile.h"

namespace tervalo::loads {

// FNV-1a over the bytes of every value's bit pattern.
inline std::uint64_t yearFingerprint(const DrawFlowSeries& flow) {
    std::uint64_t hash = 0xCBF29CE484222325ULL;
    for (double value : flow) {
        const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
        for (int byte = 0; byte < 8; ++byte) {
            hash ^= (bits >> (8 * byte)) & 0xFF;
            hash *= 0x100000001B3ULL;
        }
    }
    return hash;
}

}  // namespace tervalo::loads
