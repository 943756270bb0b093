#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace BandMeterTest {

// Uniform white noise in [-1, 1) from a fixed linear congruential generator.
inline std::vector<float> White(std::size_t n, std::uint32_t seed = 12345)
{
    std::vector<float> x(n);
    for (float& v : x) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<float>(static_cast<double>(seed >> 8) / 8388608.0 - 1.0);
    }
    return x;
}

// Pink noise from Paul Kellet's economy filter over that white noise, peaks near 0.3.
inline std::vector<float> Pink(std::size_t n, std::uint32_t seed = 12345)
{
    std::vector<float> x = White(n, seed);
    double b0 = 0, b1 = 0, b2 = 0;
    for (float& v : x) {
        const double white = v;
        b0 = 0.99765 * b0 + white * 0.0990460;
        b1 = 0.96300 * b1 + white * 0.2965164;
        b2 = 0.57000 * b2 + white * 1.0526913;
        v = static_cast<float>(0.1 * (b0 + b1 + b2 + white * 0.1848));
    }
    return x;
}

} // namespace BandMeterTest
