/*
 * Follows a decaying peak with held = max(held * release, peak), where peak is the largest
 * magnitude across the channels of one frame. The held value is the only signal state: the block
 * methods load it on entry and store it at the end, so a stream can be cut into blocks anywhere.
 * One variant runs four envelopes side by side, and another steps eight frames at a time when only
 * the final value is wanted.
 */
#include "dsp/filters/PeakEnvelope.h"

#include "dsp/blocks/FourRecursions.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>

namespace DSP {

// Applied time * sampleRate times, the factor multiplies up to fraction: 0.5 over 0.01 s at 1000
// Hz is 10 samples of about 0.933 each.
float PeakEnvelope::ReleaseFactor(float time, float sampleRate, float fraction)
{
    return static_cast<float>(std::pow(static_cast<double>(fraction),
                                       1.0 / (static_cast<double>(time) * static_cast<double>(sampleRate))));
}

void PeakEnvelope::SetReleaseTime(float time, float sampleRate)
{
    m_release = static_cast<float>(
        std::pow(0.6321205588285577, 1.0 / (static_cast<double>(time) * static_cast<double>(sampleRate))));
}

void PeakEnvelope::SetRelease(float time, float sampleRate, float fraction)
{
    // For a positive time, a fraction above 1 would make the held value grow on each sample. A NaN
    // fraction fails the test too, and the old factor stays.
    if (fraction <= 1.0f) {
        m_release = ReleaseFactor(time, sampleRate, fraction);
    }
}

float PeakEnvelope::ProcessFrame(const float* frame)
{
    float peak = 0.0f;
    for (int c = 0; c < m_channels; ++c) {
        // std::max keeps its first argument when the second is NaN, so a NaN sample is passed
        // over.
        peak = std::max(peak, std::abs(frame[c]));
    }
    // With release 0.5, held 1 and peaks of 0.3, the results are 0.5 and then 0.3, because 0.25
    // has fallen below the peak.
    m_held = std::max(m_held * m_release, peak);
    return m_held;
}

namespace {

// The largest magnitude across the channels of every frame (a NaN goes as std::max takes it).
void FramePeaks(int count, unsigned frames, const float* const* channels, float* output)
{
    if (count == 1) {
        const float* x = channels[0];
        for (unsigned i = 0; i < frames; ++i) {
            output[i] = std::abs(x[i]);
        }
    } else if (count == 2) {
        const float* l = channels[0];
        const float* r = channels[1];
        for (unsigned i = 0; i < frames; ++i) {
            output[i] = std::max(std::abs(l[i]), std::abs(r[i]));
        }
    } else {
        for (unsigned i = 0; i < frames; ++i) {
            float peak = 0.0f;
            for (int c = 0; c < count; ++c) {
                peak = std::max(peak, std::abs(channels[c][i]));
            }
            output[i] = peak;
        }
    }
}

} // namespace

void PeakEnvelope::ProcessSeveral(PeakEnvelope* const* envelopes, unsigned count, unsigned frames,
                                  const float* const* const* channels, float* const* outputs)
{
    unsigned e = 0;
    // With no frames the groups of four are skipped and the last loop takes every envelope, where
    // Process merely stores the held value back.
    if (frames > 0) {
        for (; e + 4 <= count; e += 4) {
            float* out[4];
            alignas(16) float held[4], release[4];
            for (unsigned j = 0; j < 4; ++j) {
                const PeakEnvelope& envelope = *envelopes[e + j];
                out[j] = outputs[e + j];
                // Each lane starts from the state read here, so an envelope must not appear twice
                // in one group: both lanes would start alike and the later store would win.
                held[j] = envelope.m_held;
                release[j] = envelope.m_release;
                // The output buffer first receives the raw peaks, and the recursion then runs over
                // the same rows.
                FramePeaks(envelope.m_channels, frames, channels[e + j], out[j]);
            }
            // std::max(a, b) is b where a < b, else a: maxps(b, a) lane by lane.
            __m128 h = _mm_load_ps(held);
            const __m128 r = _mm_load_ps(release);
            const auto step = [&](__m128 peak) {
                // h is captured by reference: it carries the four held values from frame to frame
                // and ends as the values stored back below.
                h = _mm_max_ps(peak, _mm_mul_ps(h, r));
                return h;
            };
            float* const rows[4] = {out[0], out[1], out[2], out[3]};
            RunFourRecursions(rows, frames, step);
            _mm_store_ps(held, h);
            for (unsigned j = 0; j < 4; ++j) {
                envelopes[e + j]->m_held = held[j];
            }
        }
    }
    for (; e < count; ++e) {
        envelopes[e]->Process(frames, channels[e], outputs[e]);
    }
}

void PeakEnvelope::ProcessHeld(unsigned frames, const float* const* channels)
{
    // Each frame's peak as FramePeaks takes it.
    const int count = m_channels;
    const auto peakAt = [&](unsigned i) {
        if (count == 1) {
            return std::abs(channels[0][i]);
        }
        if (count == 2) {
            return std::max(std::abs(channels[0][i]), std::abs(channels[1][i]));
        }
        float peak = 0.0f;
        for (int c = 0; c < count; ++c) {
            peak = std::max(peak, std::abs(channels[c][i]));
        }
        return peak;
    };
    constexpr unsigned kStep = 8;
    float power[kStep + 1];
    power[0] = 1.0f;
    // power[k] is release^k. In a step of eight, the old held value takes power[8] and the peak of
    // frame j takes power[7 - j], since that many releases follow it.
    for (unsigned k = 1; k <= kStep; ++k) {
        power[k] = power[k - 1] * m_release;
    }
    float held = m_held;
    unsigned i = 0;
    if (count == 1 || count == 2) {
        // Four frames per register; the largest released peak of the step does not depend on
        // the order in which the maxima are taken (a NaN peak is passed over either way).
        const __m128 sign = _mm_set1_ps(-0.0f);
        // _mm_setr_ps fills from the lowest lane, where the load puts the oldest frame, so frame 0
        // meets power[7] and frame 7 meets power[0].
        const __m128 early = _mm_setr_ps(power[7], power[6], power[5], power[4]);
        const __m128 late = _mm_setr_ps(power[3], power[2], power[1], power[0]);
        const auto peaks = [&](unsigned at) {
            __m128 p = _mm_andnot_ps(sign, _mm_loadu_ps(channels[0] + at));
            if (count == 2) {
                // maxps returns its second operand when either is NaN, so with the left channel
                // second this agrees with std::max(left, right) in peakAt.
                p = _mm_max_ps(_mm_andnot_ps(sign, _mm_loadu_ps(channels[1] + at)), p);
            }
            return p;
        };
        for (; i + kStep <= frames; i += kStep) {
            // The zero stands second so that a NaN product yields 0; the next line keeps newest
            // second for the same reason.
            __m128 newest = _mm_max_ps(_mm_mul_ps(peaks(i), early), _mm_setzero_ps());
            newest = _mm_max_ps(_mm_mul_ps(peaks(i + 4), late), newest);
            // Folds the upper two lanes onto the lower two, then lane 1 onto lane 0, leaving the
            // largest of all eight in lane 0.
            newest = _mm_max_ps(newest, _mm_movehl_ps(newest, newest));
            newest = _mm_max_ss(newest, _mm_shuffle_ps(newest, newest, 1));
            // With release 0.5, held 1 and a single peak of 0.25 at frame 6, this compares 1/256
            // with 0.125 and keeps 0.125.
            held = std::max(held * power[kStep], _mm_cvtss_f32(newest));
        }
    }
    // After the register loop fewer than eight frames remain, so this loop does work only for
    // other channel counts.
    for (; i + kStep <= frames; i += kStep) {
        float newest = 0.0f;
        for (unsigned j = 0; j < kStep; ++j) {
            newest = std::max(newest, peakAt(i + j) * power[kStep - 1 - j]);
        }
        held = std::max(held * power[kStep], newest);
    }
    // Up to seven leftover frames go through the plain recursion.
    for (; i < frames; ++i) {
        held = std::max(held * m_release, peakAt(i));
    }
    m_held = held;
}

void PeakEnvelope::Process(unsigned frames, const float* const* channels, float* output)
{
    float held = m_held;
    const float release = m_release;
    if (m_channels == 1) {
        const float* x = channels[0];
        for (unsigned i = 0; i < frames; ++i) {
            held = std::max(held * release, std::abs(x[i]));
            output[i] = held;
        }
    } else if (m_channels == 2) {
        const float* l = channels[0];
        const float* r = channels[1];
        // The per-frame peaks first (vectorises), then the recursion.
        for (unsigned i = 0; i < frames; ++i) {
            output[i] = std::max(std::abs(l[i]), std::abs(r[i]));
        }
        // Each value needs the one before it, so this loop stays serial; it reads the peak from
        // output[i] and replaces it with the held value.
        for (unsigned i = 0; i < frames; ++i) {
            held = std::max(held * release, output[i]);
            output[i] = held;
        }
    } else {
        for (unsigned i = 0; i < frames; ++i) {
            float peak = 0.0f;
            for (int c = 0; c < m_channels; ++c) {
                peak = std::max(peak, std::abs(channels[c][i]));
            }
            held = std::max(held * release, peak);
            output[i] = held;
        }
    }
    m_held = held;
}

} // namespace DSP
