// Four doubles handled as one, a lane each: every operation on them is the
// same IEEE operation on each lane, so each lane rounds as a lone double
// would. Models stepped together keep one model in each lane; a branch of a
// lone model becomes a selection between the values of both ways, each lane
// taking the way its own test gives.
//
// Built on the compiler's vector extension, which packs the lanes into as
// many registers as the processor needs (two pairs with SSE2).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "core/NonFinite.h"

namespace tervalo {

inline constexpr std::size_t laneCount = 4;

using Lanes = double __attribute__((vector_size(laneCount * sizeof(double))));
// A test of each lane: all bits set where it holds, none where it does not.
using LaneMask = std::int64_t __attribute__((vector_size(laneCount * sizeof(std::int64_t))));

static_assert(laneCount == 4, "the helpers below spell out four lanes");

// Every lane x.
[[gnu::always_inline]] inline constexpr Lanes splat(double x) { return Lanes{x, x, x, x}; }
[[gnu::always_inline]] inline constexpr LaneMask splatMask(std::int64_t x) { return LaneMask{x, x, x, x}; }

inline constexpr LaneMask noLanes = {0, 0, 0, 0};
inline constexpr LaneMask allLanes = {-1, -1, -1, -1};

// a where the test holds, else b, lane by lane.
[[gnu::always_inline]] inline Lanes select(LaneMask test, Lanes a, Lanes b) { return test ? a : b; }
[[gnu::always_inline]] inline LaneMask select(LaneMask test, LaneMask a, LaneMask b) { return test ? a : b; }

[[gnu::always_inline]] inline bool anyLane(LaneMask test) { return ((test[0] | test[1]) | (test[2] | test[3])) != 0; }
[[gnu::always_inline]] inline bool everyLane(LaneMask test) { return ((test[0] & test[1]) & (test[2] & test[3])) != 0; }

// Lane tests that keep working under any floating-point options, as the lone ones do.
[[gnu::always_inline]] inline LaneMask isNaN(Lanes x) { return x != x; }
[[gnu::always_inline]] inline LaneMask isInfinite(Lanes x) {
    return (x == splat(nonFiniteInf)) | (x == splat(nonFiniteMinusInf));
}

// |x|: the sign bit cleared, as fabs does.
[[gnu::always_inline]] inline Lanes absolute(Lanes x) {
    return std::bit_cast<Lanes>(std::bit_cast<LaneMask>(x) & splatMask(INT64_MAX));
}

// Lanes whose two values have the same bit pattern.
[[gnu::always_inline]] inline LaneMask sameBits(Lanes a, Lanes b) {
    return std::bit_cast<LaneMask>(a) == std::bit_cast<LaneMask>(b);
}

// 1.0 where the test holds, else 0.0.
[[gnu::always_inline]] inline Lanes oneWhere(LaneMask test) { return select(test, splat(1.0), splat(0.0)); }

}  // namespace tervalo
