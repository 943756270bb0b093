#include "dsp/blocks/RMSLevelMeter.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

namespace DSP {
namespace {
constexpr float kSqrt2 = 1.41421356f;

float MeanSquare(const float* const* channels, std::uint32_t count, std::uint32_t frame)
{
    float sum = 0.0f;
    for (std::uint32_t c = 0; c < count; ++c) {
        const float x = channels[c][frame];
        sum += x * x;
    }
    return sum;
}

// MeanSquare(frame) * reciprocal for frames [start, end), every fourth float of `to`: one or two
// channels as straight runs, the same operations (0 + x * x is x * x).
void MeanSquares(const float* const* channels, std::uint32_t count, float reciprocal, std::uint32_t start,
                 std::uint32_t end, float* to)
{
    if (count == 1) {
        const float* a = channels[0];
        for (std::uint32_t i = start; i < end; ++i) {
            to[4 * (i - start)] = a[i] * a[i] * reciprocal;
        }
    } else if (count == 2) {
        const float* a = channels[0];
        const float* b = channels[1];
        for (std::uint32_t i = start; i < end; ++i) {
            to[4 * (i - start)] = (a[i] * a[i] + b[i] * b[i]) * reciprocal;
        }
    } else {
        for (std::uint32_t i = start; i < end; ++i) {
            to[4 * (i - start)] = MeanSquare(channels, count, i) * reciprocal;
        }
    }
}

// The smoother's state after `frames` inputs when only the last level is wanted. Eight steps of
// s += c (x - s) are one step s += sum_j w_j x_j - B s with w_j = c (1 - c)^(7 - j) and
// B = sum_j w_j, so the eight-frame sums are independent and only one short step per eight frames
// waits on the last; the rest of the frames take the plain recurrence. With fewer roundings of the
// state it keeps closer to the exact level (within 1.5e-6) than the per-frame float recurrence does
// (which strays by up to 1.4e-5 on long time constants).
float LastState(RunningExp<float>& smoother, std::uint32_t frames, const float* const* channels,
                std::uint32_t channelCount, float reciprocal)
{
    constexpr std::uint32_t kStep = 8;
    const double c = smoother.GetCoefficient();
    if (!(c < 1.0)) {
        // No smoothing: each level is its own frame's, nothing to look ahead over.
        for (std::uint32_t i = 0; i < frames; ++i) {
            smoother.Process(MeanSquare(channels, channelCount, i) * reciprocal);
        }
        return smoother.GetState();
    }
    double w[kStep];
    double power = c;
    for (std::uint32_t j = kStep; j-- > 0;) {
        w[j] = power;
        power *= 1.0 - c;
    }
    double b = 0.0;
    for (double weight : w) {
        b += weight;
    }
    double state = smoother.GetState();
    const std::uint32_t steps = frames / kStep;
    // Mono and stereo with the channel count known, so the frames' squares vectorise.
    auto run = [&](auto meanSquare) {
        for (std::uint32_t k = 0; k < steps; ++k) {
            const std::uint32_t first = k * kStep;
            double p[kStep];
            for (std::uint32_t j = 0; j < kStep; ++j) {
                p[j] = w[j] * static_cast<double>(meanSquare(first + j) * reciprocal);
            }
            // Summed as a tree, so that the additions do not wait on each other either.
            const double u = ((p[0] + p[1]) + (p[2] + p[3])) + ((p[4] + p[5]) + (p[6] + p[7]));
            state += u - b * state;
        }
    };
    // Four frames' squares per register, each step's weighted terms two per register and summed in
    // the tree's order: the same operations.
    const auto runPacked = [&](auto squares) {
        const __m128 scale = _mm_set1_ps(reciprocal);
        const __m128d w01 = _mm_loadu_pd(w), w23 = _mm_loadu_pd(w + 2), w45 = _mm_loadu_pd(w + 4),
                      w67 = _mm_loadu_pd(w + 6);
        const auto half = [](__m128d p01, __m128d p23) {
            const __m128d s = _mm_add_pd(_mm_unpacklo_pd(p01, p23), _mm_unpackhi_pd(p01, p23));
            return _mm_add_sd(s, _mm_unpackhi_pd(s, s));
        };
        for (std::uint32_t k = 0; k < steps; ++k) {
            const std::uint32_t first = k * kStep;
            const __m128 lo = _mm_mul_ps(squares(first), scale);
            const __m128 hi = _mm_mul_ps(squares(first + 4), scale);
            const __m128d front = half(_mm_mul_pd(w01, _mm_cvtps_pd(lo)), _mm_mul_pd(w23, _mm_cvtps_pd(_mm_movehl_ps(lo, lo))));
            const __m128d back = half(_mm_mul_pd(w45, _mm_cvtps_pd(hi)), _mm_mul_pd(w67, _mm_cvtps_pd(_mm_movehl_ps(hi, hi))));
            const double u = _mm_cvtsd_f64(_mm_add_sd(front, back));
            state += u - b * state;
        }
    };
    if (channelCount == 1) {
        const float* x = channels[0];
        runPacked([x](std::uint32_t i) {
            const __m128 v = _mm_loadu_ps(x + i);
            return _mm_mul_ps(v, v);
        });
    } else if (channelCount == 2) {
        const float* l = channels[0];
        const float* r = channels[1];
        runPacked([l, r](std::uint32_t i) {
            const __m128 lv = _mm_loadu_ps(l + i);
            const __m128 rv = _mm_loadu_ps(r + i);
            return _mm_add_ps(_mm_mul_ps(lv, lv), _mm_mul_ps(rv, rv));
        });
    } else {
        run([&](std::uint32_t i) { return MeanSquare(channels, channelCount, i); });
    }
    smoother.SetState(static_cast<float>(state));
    for (std::uint32_t i = steps * kStep; i < frames; ++i) {
        smoother.Process(MeanSquare(channels, channelCount, i) * reciprocal);
    }
    return smoother.GetState();
}
} // namespace

RMSLevelMeter::RMSLevelMeter(std::uint32_t channels)
    : m_channels(channels), m_reciprocal(channels ? 1.0f / static_cast<float>(channels) : 0.0f),
      m_smoother(RunningExp<float>::Create())
{
}

RMSLevelMeter::RMSLevelMeter(const RMSLevelMeter& other)
    : m_channels(other.m_channels), m_reciprocal(other.m_reciprocal),
      m_smoother(std::make_unique<RunningExp<float>>(*other.m_smoother)), m_level(other.m_level)
{
}

RMSLevelMeter& RMSLevelMeter::operator=(const RMSLevelMeter& other)
{
    if (this != &other) {
        m_channels = other.m_channels;
        m_reciprocal = other.m_reciprocal;
        *m_smoother = *other.m_smoother;
        m_level = other.m_level;
    }
    return *this;
}

void RMSLevelMeter::SetIntegrationTime(float sampleRate, float integrationTime)
{
    m_smoother->SetTimeConstant(2.0f * integrationTime, sampleRate, 0.0f);
}

float RMSLevelMeter::MeasureFrame(const float* values)
{
    float sum = 0.0f;
    for (std::uint32_t c = 0; c < m_channels; ++c) {
        sum += values[c] * values[c];
    }
    m_level = std::sqrt(m_smoother->Process(sum * m_reciprocal)) * kSqrt2;
    return m_level;
}

void RMSLevelMeter::Reset()
{
    m_level = 0.0f;
    m_smoother->Reset();
}

float MeasureRMSLevel(RMSLevelMeter& meter, std::uint32_t frames, const float* const* channels, float* output)
{
    if (frames == 0) {
        return meter.GetLevel();
    }
    // A local smoother keeps its state in a register: the output stores could alias the meter's.
    RunningExp<float> smoother = *meter.m_smoother;
    const std::uint32_t channelCount = meter.m_channels;
    const float reciprocal = meter.m_reciprocal;
    if (output == nullptr) {
        meter.m_level = std::sqrt(LastState(smoother, frames, channels, channelCount, reciprocal)) * kSqrt2;
        *meter.m_smoother = smoother;
        return meter.m_level;
    }
    float level = meter.m_level;
    for (std::uint32_t i = 0; i < frames; ++i) {
        level = std::sqrt(smoother.Process(MeanSquare(channels, channelCount, i) * reciprocal)) * kSqrt2;
        if (output) {
            output[i] = level;
        }
    }
    *meter.m_smoother = smoother;
    meter.m_level = level;
    return level;
}

void MeasureRMSLevels(RMSLevelMeter* const* meters, std::uint32_t count, std::uint32_t frames,
                      const float* const* const* channels, float* const* outputs)
{
    if (frames == 0) {
        return;
    }
    constexpr std::uint32_t kGroup = 16;
    constexpr std::uint32_t kRun = 64;
    const __m128 root2 = _mm_set1_ps(kSqrt2);
    for (std::uint32_t first = 0; first < count; first += kGroup) {
        const std::uint32_t n = std::min(kGroup, count - first);
        float state[kGroup], coefficient[kGroup], reciprocal[kGroup];
        std::uint32_t channelCount[kGroup];
        const float* const* in[kGroup];
        float* out[kGroup];
        for (std::uint32_t m = 0; m < n; ++m) {
            const RMSLevelMeter& meter = *meters[first + m];
            in[m] = channels[first + m];
            out[m] = outputs[first + m];
            channelCount[m] = meter.m_channels;
            reciprocal[m] = meter.m_reciprocal;
            state[m] = meter.m_smoother->GetState();
            coefficient[m] = meter.m_smoother->GetCoefficient();
        }
        // Four meters per SSE step (sqrtps rounds as sqrtss does), the rest one by one; the
        // operations of RunningExp::Process and the level, in their order. A run of frames' mean
        // squares comes first, four meters to a row, so that each step loads its inputs at once.
        const std::uint32_t quads = n / 4;
        for (std::uint32_t q = 0; q < quads; ++q) {
            const std::uint32_t m = 4 * q;
            __m128 s = _mm_loadu_ps(state + m);
            const __m128 c = _mm_loadu_ps(coefficient + m);
            for (std::uint32_t start = 0; start < frames; start += kRun) {
                const std::uint32_t end = std::min(frames, start + kRun);
                alignas(16) float xs[kRun][4];
                for (std::uint32_t k = 0; k < 4; ++k) {
                    MeanSquares(in[m + k], channelCount[m + k], reciprocal[m + k], start, end, &xs[0][k]);
                }
                for (std::uint32_t i = start; i < end; ++i) {
                    const __m128 x = _mm_load_ps(xs[i - start]);
                    s = _mm_add_ps(s, _mm_mul_ps(c, _mm_sub_ps(x, s)));
                    alignas(16) float y[4];
                    _mm_store_ps(y, _mm_mul_ps(_mm_sqrt_ps(s), root2));
                    out[m][i] = y[0];
                    out[m + 1][i] = y[1];
                    out[m + 2][i] = y[2];
                    out[m + 3][i] = y[3];
                }
            }
            _mm_storeu_ps(state + m, s);
        }
        for (std::uint32_t i = 0; i < frames; ++i) {
            for (std::uint32_t m = 4 * quads; m < n; ++m) {
                const float x = MeanSquare(in[m], channelCount[m], i) * reciprocal[m];
                state[m] = state[m] + coefficient[m] * (x - state[m]);
                out[m][i] = std::sqrt(state[m]) * kSqrt2;
            }
        }
        for (std::uint32_t m = 0; m < n; ++m) {
            meters[first + m]->m_smoother->SetState(state[m]);
            meters[first + m]->m_level = out[m][frames - 1];
        }
    }
}

float MeasureRMSLevel(RMSLevelMeter& meter, const MultichannelBufferView<const float>& view, float* output)
{
    if (view.ChannelCount() == 0) {
        return MeasureRMSLevel(meter, 0, nullptr, output);
    }
    return MeasureRMSLevel(meter, view.frames, view.ChannelPointers(), output);
}

void RMSLevelMeterMono::SetIntegrationTime(float sampleRate, float integrationTime)
{
    m_smoother->SetTimeConstant(2.0f * integrationTime, sampleRate, 0.0f);
}

float RMSLevelMeterMono::Process(float x)
{
    m_level = std::sqrt(m_smoother->ProcessSquared(x)) * kSqrt2;
    return m_level;
}

float RMSLevelMeterMono::ProcessBuffer(std::uint32_t count, float* values)
{
    for (std::uint32_t i = 0; i < count; ++i) {
        values[i] = Process(values[i]);
    }
    return m_level;
}

void RMSLevelMeterMono::Reset()
{
    m_level = 0.0f;
    m_smoother->Reset();
}

} // namespace DSP
