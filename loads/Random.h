// A small random number generator whose streams are the same on every
// platform and standard library: integer arithmetic only for the bits, and
// uniform and normal variates formed from them with exact or plainly ordered
// double arithmetic (no std:: distribution, whose algorithm is the library's).
//
//   seeding   splitmix64 (Steele, Lea and Flood, "Fast splittable
//             pseudorandom number generators", OOPSLA 2014): a counter
//             advanced by 0x9E3779B97F4A7C15 and scrambled by two
//             multiply-xorshift rounds
//   stream    xoshiro256** (Blackman and Vigna, "Scrambled linear
//             pseudorandom number generators", ACM TOMS 2021): a 256-bit
//             xorshift-rotate state, output rotl(s1 * 5, 7) * 9
//   uniform   the top 53 bits times 2^-53, exact, in [0, 1)
//   normal    the sum of twelve uniforms less 6 (Irwin-Hall): mean 0,
//             variance 1, bounded by +-6; the uniforms of 16 bits each,
//             four to an output
#pragma once

#include <array>
#include <cstdint>

namespace tervalo::loads {

// One round of splitmix64 on `state`, which it advances.
inline std::uint64_t splitMix64(std::uint64_t& state) {
    state += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

class RandomStream {
public:
    // Stream `stream` of seed `seed`: distinct streams of one seed, such as
    // one per dwelling, start from unrelated states.
    RandomStream(std::uint64_t seed, std::uint64_t stream) {
        std::uint64_t streamState = stream;
        std::uint64_t mixer = seed ^ splitMix64(streamState);
        for (std::uint64_t& word : state_) {
            word = splitMix64(mixer);
        }
    }

    std::uint64_t next() {
        const std::uint64_t result = rotateLeft(state_[1] * 5, 7) * 9;
        const std::uint64_t shifted = state_[1] << 17;
        state_[2] ^= state_[0];
        state_[3] ^= state_[1];
        state_[1] ^= state_[2];
        state_[0] ^= state_[3];
        state_[2] ^= shifted;
        state_[3] = rotateLeft(state_[3], 45);
        return result;
    }

    // Uniform in [0, 1).
    double uniform() {
        constexpr int mantissaBits = 53;
        constexpr double unitOfLastPlace = 1.0 / 9007199254740992.0;  // 2^-53
        return static_cast<double>(next() >> (64 - mantissaBits)) * unitOfLastPlace;
    }

    // Approximately standard normal, bounded by +-6: twelve uniforms of 16
    // bits, the four quarters of three outputs, each taken at the middle of
    // its 2^-16 interval so that its mean is exactly 1/2; their integer sum
    // is exact, and one conversion and subtraction remain.
    double normal() {
        constexpr int outputs = 3;
        constexpr int quartersPerOutput = 4;
        constexpr std::uint64_t quarterMask = 0xFFFF;
        constexpr double uniforms = outputs * quartersPerOutput;
        constexpr double interval = 1.0 / 65536.0;  // 2^-16
        std::uint64_t sum = 0;
        for (int i = 0; i < outputs; ++i) {
            const std::uint64_t bits = next();
            for (int q = 0; q < quartersPerOutput; ++q) {
                sum += (bits >> (16 * q)) & quarterMask;
            }
        }
        return (static_cast<double>(sum) + 0.5 * uniforms) * interval - 0.5 * uniforms;
    }

    // A whole number uniform in [low, high].
    long uniformInteger(long low, long high) {
        const std::uint64_t span = static_cast<std::uint64_t>(high - low) + 1;
        return low + static_cast<long>(next() % span);
    }

private:
    static std::uint64_t rotateLeft(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

    std::array<std::uint64_t, 4> state_{};
};

}  // namespace tervalo::loads
