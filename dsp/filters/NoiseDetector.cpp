/*
 * Each bin runs through a Hann smoother, a running maximum of the negated value and a one-pole
 * smoother with separate rise and fall coefficients. Setup sizes all three from the hop rate and
 * must come before Process. One frame count, shared by the bins, decides whether leading silence
 * bypasses the stages and whether the warm-up applies.
 */
#include "dsp/filters/NoiseDetector.h"

#include <algorithm>
#include <cmath>

namespace {

float Coefficient(float time, float rate)
{
    // Written as a negated test so that a NaN time also gives 1, which makes the smoother jump
    // straight to its input.
    if (!(time > 0.0f)) {
        return 1.0f;
    }
    return static_cast<float>(1.0 - std::exp(-1.0 / (static_cast<double>(time) * rate)));
}

} // namespace

void RunningExp2<float>::SetTimeConstants(float riseTime, float fallTime, float rate, float initialValue)
{
    rise = Coefficient(riseTime, rate);
    fall = Coefficient(fallTime, rate);
    initial = initialValue;
    state = initialValue;
}

void RunningExps2<float>::Setup(std::uint32_t count, float riseTime, float fallTime, float rate,
                                float initialValue)
{
    RunningExp2<float> prototype;
    prototype.SetTimeConstants(riseTime, fallTime, rate, initialValue);
    m_smoothers.clear();
    m_smoothers.assign(count, prototype);
    Reset();
}

void RunningExps2<float>::Reset()
{
    for (RunningExp2<float>& s : m_smoothers) {
        s.Reset();
    }
}

namespace DSP {

void NoiseDetector::Setup(std::uint32_t bins, float sampleRate, std::uint32_t hop, float threshold)
{
    m_bins = bins;
    m_threshold = threshold;
    const float hops = static_cast<float>(std::max<std::uint32_t>(hop, 1));
    // 10 ms counted in hops, at least 2: 48000 Hz with a hop of 128 gives 3.75, rounded to 4.
    m_halfLength =
        std::max<std::uint32_t>(2, static_cast<std::uint32_t>(std::lround(sampleRate * 0.01f / hops)));
    m_hanns.Setup(bins, m_halfLength, 1.0f);
    m_hannOutputs.assign(bins, 1.0f);
    // A window that rounds to none is one frame long (the running maximum's own floor).
    const auto window = static_cast<std::uint32_t>(std::lround(2.0f * sampleRate / hops));
    m_minimums.Setup(bins, window, -1000000.0f);
    m_floors.Setup(bins, 10.0f, 0.1f, sampleRate / hops, 1.0f);
    m_frames = 0;
}

void NoiseDetector::Reset()
{
    for (std::size_t i = 0; i < m_hanns.size(); ++i) {
        m_hanns[i].Reset();
    }
    std::fill(m_hannOutputs.begin(), m_hannOutputs.end(), 1.0f);
    m_minimums.Reset();
    m_floors.Reset();
    m_frames = 0;
}

void NoiseDetector::Process(const float* input, float* output)
{
    if (m_frames == 0 && m_bins != 0) {
        // Silence before the first sound leaves the detector in its initial state.
        float sum = 0.0f;
        for (std::uint32_t i = 0; i < m_bins; ++i) {
            sum += input[i];
        }
        // Both the mean and the peak must be low, so one loud bin among quiet ones is enough to
        // start the detector.
        if (sum < static_cast<float>(m_bins) * m_threshold) {
            const float peak = *std::max_element(input, input + m_bins);
            if (peak < 16.0f * m_threshold) {
                std::copy(input, input + m_bins, output);
                return;
            }
        }
    }
    const bool warmUp = m_frames < 2ull * m_halfLength + 1;
    for (std::uint32_t i = 0; i < m_bins; ++i) {
        float a = input[i];
        // A bin at or below the threshold, or NaN, feeds back its last smoothed value, so gaps do
        // not pull the floor down.
        if (!(a > m_threshold)) {
            a = m_hannOutputs[i];
        }
        const float s = m_hanns[i].Process(a);
        m_hannOutputs[i] = s;
        // The minimum is the negated maximum of the negated values.
        const float m = -m_minimums.Push(i, s < 1e-30f ? -0.0f : -s);
        RunningExp2<float>& floor = m_floors[i];
        output[i] = floor.Process(m);
        // Overwriting the state makes the slow rise start from a measured minimum instead of the
        // initial 1. With a half length of 4 this covers the first 9 counted frames.
        if (warmUp) {
            floor.state = m;
            output[i] = 0.5f * input[i];
        }
    }
    ++m_frames;
}

} // namespace DSP
