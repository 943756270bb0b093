#include "dsp/fft/IPPTransforms.h"

#include "dsp/fft/Windows.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace IPP {
namespace V = XqPlatform::Vector;
using detail::Len;

Status Convolve(std::uint32_t length1, const float* src1, std::uint32_t length2, const float* src2,
                float* dst)
{
    if (src1 == nullptr || src2 == nullptr || dst == nullptr) {
        return static_cast<Status>(V::Status::NullPointerError);
    }
    if (length1 == 0 || length2 == 0) {
        return static_cast<Status>(V::Status::SizeError);
    }
    // The shorter input is the kernel; with equal lengths the second.
    const bool firstIsKernel = length1 < length2;
    const float* h = firstIsKernel ? src1 : src2;
    const float* x = firstIsKernel ? src2 : src1;
    const std::int64_t s = firstIsKernel ? length1 : length2;
    const std::int64_t l = firstIsKernel ? length2 : length1;
    for (std::int64_t k = 0; k < l + s - 1; ++k) {
        const std::int64_t jLow = std::max<std::int64_t>(0, k - (l - 1));
        const std::int64_t jHigh = std::min<std::int64_t>(s - 1, k);
        double sum = 0.0;
        for (std::int64_t j = jLow; j <= jHigh; ++j) {
            sum += static_cast<double>(h[j]) * x[k - j];
        }
        dst[k] = static_cast<float>(sum);
    }
    return 0;
}

float DotProduct(std::uint32_t length, const float* a, const float* b)
{
    float value = 0.0f;
    return V::DotProd(a, b, Len(length), &value) == V::Status::Ok ? value : 0.0f;
}
double DotProduct(std::uint32_t length, const double* a, const double* b)
{
    double value = 0.0;
    return V::DotProd(a, b, Len(length), &value) == V::Status::Ok ? value : 0.0;
}

namespace {

template <typename T> Status ApplyWindow(WindowKind kind, std::uint32_t length, T* data, double alpha)
{
    if (data == nullptr) {
        return static_cast<Status>(V::Status::NullPointerError);
    }
    if (length < 3) {
        return static_cast<Status>(V::Status::SizeError);
    }
    const double n1 = length - 1.0;
    const double twoPi = 2.0 * std::numbers::pi;
    for (std::uint32_t i = 0; i < length; ++i) {
        const double t = i / n1;
        double w = 1.0;
        switch (kind) {
        case WindowKind::Bartlett:
            w = 1.0 - std::abs(2.0 * t - 1.0);
            break;
        case WindowKind::BlackmanStd:
            w = 0.42 - 0.5 * std::cos(twoPi * t) + 0.08 * std::cos(2.0 * twoPi * t);
            break;
        case WindowKind::Hamming:
            w = 0.54 - 0.46 * std::cos(twoPi * t);
            break;
        case WindowKind::Blackman:
            w = (alpha + 1.0) / 2.0 - 0.5 * std::cos(twoPi * t) - alpha / 2.0 * std::cos(2.0 * twoPi * t);
            break;
        case WindowKind::Kaiser: {
            const double r = 2.0 * t - 1.0;
            w = DSP::BesselI0Series(alpha * std::sqrt(std::max(0.0, 1.0 - r * r))) /
                DSP::BesselI0Series(alpha);
            break;
        }
        }
        data[i] = static_cast<T>(data[i] * w);
    }
    return 0;
}

} // namespace

Status Window(WindowKind kind, std::uint32_t length, float* srcDst, float alpha)
{
    return ApplyWindow(kind, length, srcDst, alpha);
}
Status Window(WindowKind kind, std::uint32_t length, double* srcDst, float alpha)
{
    return ApplyWindow(kind, length, srcDst, static_cast<double>(alpha));
}

Status Ramp(std::uint32_t length, float* dst, float first, float last)
{
    if (dst == nullptr) {
        return static_cast<Status>(V::Status::NullPointerError);
    }
    if (length < 2) {
        return static_cast<Status>(V::Status::SizeError);
    }
    const double step = (static_cast<double>(last) - first) / (length - 1);
    for (std::uint32_t i = 0; i < length; ++i) {
        dst[i] = static_cast<float>(first + i * step);
    }
    return 0;
}

Status Sine(std::uint32_t length, float* dst, float magnitude, std::int32_t period)
{
    if (dst == nullptr) {
        return static_cast<Status>(V::Status::NullPointerError);
    }
    if (length == 0 || period == 0) {
        return static_cast<Status>(V::Status::SizeError);
    }
    for (std::uint32_t i = 0; i < length; ++i) {
        // Reduced modulo the period so exact quarter periods give exact zeros.
        const std::int64_t phase = static_cast<std::int64_t>(i) % period;
        const std::int64_t quarter = period % 4 == 0 ? period / 4 : 0;
        if (quarter != 0 && phase % quarter == 0) {
            static constexpr float kSteps[4] = {0.0f, 1.0f, 0.0f, -1.0f};
            dst[i] = magnitude * kSteps[(phase / quarter) % 4];
        } else {
            dst[i] = static_cast<float>(magnitude * std::sin(2.0 * std::numbers::pi * phase / period));
        }
    }
    return 0;
}

UniformNoise::UniformNoise(float low, float high, std::uint32_t seed)
    : m_low(low), m_high(high), m_state(0x9E3779B97F4A7C15ull ^ seed)
{
}

Status UniformNoise::Fill(std::uint32_t length, float* dst)
{
    if (dst == nullptr) {
        return static_cast<Status>(V::Status::NullPointerError);
    }
    for (std::uint32_t i = 0; i < length; ++i) {
        // splitmix64: a full-period generator with good low bits.
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        const double unit = static_cast<double>(z >> 40) / static_cast<double>(1ull << 24);
        dst[i] = static_cast<float>(m_low + (static_cast<double>(m_high) - m_low) * unit);
        if (dst[i] >= m_high && m_high > m_low) {
            dst[i] = std::nextafter(m_high, m_low);
        }
    }
    return 0;
}

float Mean(std::uint32_t length, const float* src)
{
    float value = 0.0f;
    return V::Mean(src, Len(length), &value) == V::Status::Ok ? value : 0.0f;
}
float StdDev(const float (&values)[129])
{
    float value = 0.0f;
    return V::StdDev(values, 129, &value) == V::Status::Ok ? value : 0.0f;
}

} // namespace IPP
