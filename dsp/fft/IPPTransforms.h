#pragma once

#include "dsp/fft/IPP.h"
#include "dsp/fft/IPPVector.h"

#include <cstdint>

// Whole-array routines of the vector facade: convolution, windows, signal generation, statistics.
// Any thread, no allocation, no lock (UniformNoise's constructor excepted).
namespace IPP {

// Full linear convolution into dst of length1 + length2 - 1 values; products summed in double.
Status Convolve(std::uint32_t length1, const float* src1, std::uint32_t length2, const float* src2,
                float* dst);

float DotProduct(std::uint32_t length, const float* a, const float* b);
double DotProduct(std::uint32_t length, const double* a, const double* b);

// Multiplies in place by a window (length at least 3; shorter lengths return a size error).
enum class WindowKind { Bartlett, BlackmanStd, Hamming, Blackman, Kaiser };
Status Window(WindowKind kind, std::uint32_t length, float* srcDst, float alpha = 0.0f);
Status Window(WindowKind kind, std::uint32_t length, double* srcDst, float alpha = 0.0f);

// dst[i] = first + i * (last - first) / (length - 1); length at least 2.
Status Ramp(std::uint32_t length, float* dst, float first, float last);
// dst[i] = magnitude * sin(2 pi i / period).
Status Sine(std::uint32_t length, float* dst, float magnitude, std::int32_t period);

// Uniformly distributed floats in [low, high) from a seeded generator; each fill moves it on.
class UniformNoise {
public:
    UniformNoise(float low, float high, std::uint32_t seed);
    Status Fill(std::uint32_t length, float* dst);

private:
    float m_low;
    float m_high;
    std::uint64_t m_state;
};

float Mean(std::uint32_t length, const float* src);
// Sample standard deviation of 129 values.
float StdDev(const float (&values)[129]);

// backup[i] = current[i], then current[i] = source[i].
template <typename T> void Exchange(std::uint32_t count, const T* source, T* current, T* backup)
{
    static_assert(sizeof(T) == 4 || sizeof(T) == 8);
    for (std::uint32_t i = 0; i < count; ++i) {
        backup[i] = current[i];
        current[i] = source[i];
    }
}
template <typename T> void CopyPair(std::uint32_t count, const T* src1, T* dst1, const T* src2, T* dst2)
{
    static_assert(sizeof(T) == 4 || sizeof(T) == 8);
    for (std::uint32_t i = 0; i < count; ++i) {
        dst1[i] = src1[i];
        dst2[i] = src2[i];
    }
}

} // namespace IPP
