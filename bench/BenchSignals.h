#pragma once

#include <cstddef>
#include <random>
#include <vector>

namespace Bench {

// Repeatable white noise in [-amplitude, amplitude], the input of the processing benchmarks.
inline std::vector<float> Noise(std::size_t n, unsigned seed, float amplitude)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-amplitude, amplitude);
    std::vector<float> v(n);
    for (float& x : v)
        x = d(rng);
    return v;
}

} // namespace Bench
