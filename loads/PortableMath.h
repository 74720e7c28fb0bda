// Exponential and cosine from additions, multiplications and divisions alone,
// which IEEE 754 rounds the same everywhere, so that the random draw-off years
// do not hang on the last bit of a platform's mathematics library. Accurate to
// about 1e-14, ample for what they set: the season's factor and the
// threshold of a Poisson draw.
#pragma once

#include <array>
#include <numbers>

namespace tervalo::loads {

// exp(-x) for 0 <= x < 1024: x = n + f with n whole and 0 <= f < 1, the
// product of exp(-2^i) over the bits of n (the constants rounded once from
// their exact values) and the series of exp(-f) to the 20th power (remainder
// below 1e-19).
inline double portableExpOfMinus(double x) {
    constexpr double powersOfTwo[] = {
        0.36787944117144233,     // exp(-1)
        0.1353352832366127,      // exp(-2)
        0.01831563888873418,     // exp(-4)
        0.00033546262790251185,  // exp(-8)
        1.1253517471925912e-07,  // exp(-16)
        1.2664165549094176e-14,  // exp(-32)
        1.603810890548638e-28,   // exp(-64)
        2.572209372642415e-56,   // exp(-128)
        6.616261056709485e-112,  // exp(-256)
        4.377491037053051e-223,  // exp(-512)
    };
    // Horner's scheme on the coefficients (-1)^n / n!, formed at compile time.
    constexpr int seriesTerms = 20;
    constexpr auto coefficients = [] {
        std::array<double, seriesTerms + 1> c{};
        c[0] = 1.0;
        for (int n = 1; n <= seriesTerms; ++n) {
            c[n] = -c[n - 1] / n;
        }
        return c;
    }();
    const int whole = static_cast<int>(x);
    const double fraction = x - whole;
    double sum = coefficients[seriesTerms];
    for (int n = seriesTerms - 1; n >= 0; --n) {
        sum = sum * fraction + coefficients[n];
    }
    for (int bit = 0; bit < 10; ++bit) {
        if ((whole >> bit) & 1) {
            sum *= powersOfTwo[bit];
        }
    }
    return sum;
}

// cos(x) for |x| up to a few turns: x brought into -pi..pi, the series of
// cos(x / 4) to the 18th power (remainder below 1e-17), doubled twice by
// cos 2a = 2 cos^2 a - 1.
inline double portableCos(double x) {
    constexpr double turn = 2.0 * std::numbers::pi;
    constexpr int seriesTerms = 9;  // powers 2, 4, .., 18
    while (x > std::numbers::pi) {
        x -= turn;
    }
    while (x < -std::numbers::pi) {
        x += turn;
    }
    const double quarter = x * 0.25;
    const double square = quarter * quarter;
    double term = 1.0;
    double sum = 1.0;
    for (int n = 1; n <= seriesTerms; ++n) {
        term = term * (-square) / ((2 * n - 1) * (2 * n));
        sum += term;
    }
    for (int i = 0; i < 2; ++i) {
        sum = 2.0 * (sum * sum) - 1.0;
    }
    return sum;
}

}  // namespace tervalo::loads
