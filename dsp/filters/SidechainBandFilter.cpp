/*
 * Runs a band-pass state-variable filter, either over interleaved channels or for many one-channel
 * filters at once. SidechainBandFilter wraps one such filter: SettingsFor turns frequency and Q
 * into g and k, and Process runs the band-pass and scales its output by k. A caller may instead
 * take the settings and GetBandPass, call ProcessSideBySide and do the scaling itself. The two
 * states per channel carry over from block to block, so blocks must come in signal order until
 * Reset.
 */
#include "dsp/filters/SidechainBandFilter.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <numbers>

BandPassSVF::BandPassSVF(float sampleRate, int channels)
    : m_state(channels), m_frequencyScale(sampleRate > 0.0f ? std::numbers::pi / sampleRate : 0.0)
{
}

void BandPassSVF::Process(std::uint32_t frames, const float* input, float* output, double g, double k)
{
    const int channels = m_state.GetChannelCount();
    const double gk = g + k;
    // A product in place of a division per frame: the divider's latency sat on the recurrence.
    const double r = 1.0 / (1.0 + g * k + g * g);
    double* s1 = m_state.s1.data();
    double* s2 = m_state.s2.data();
    for (std::uint32_t f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            const std::size_t i = static_cast<std::size_t>(f) * static_cast<std::size_t>(channels) +
                                  static_cast<std::size_t>(c);
            // Solves the feedback loop for the high-pass node in closed form, so no unit delay is
            // needed inside it. With g = k = 1, r is 1/3; an input of 1 from zero state gives h =
            // b = 1/3 and leaves both states at 2/3.
            const double h = (static_cast<double>(input[i]) - gk * s1[c] - s2[c]) * r;
            const double b = g * h + s1[c];
            output[i] = static_cast<float>(b);
            // Both updates use the h and b of this frame, so they must follow the two lines that
            // read the old states.
            s2[c] += 2.0 * g * b;
            s1[c] += 2.0 * g * h;
        }
    }
}

void BandPassSVF::ProcessSideBySide(BandPassSVF* const* filters, const double* g, const double* k,
                                    std::uint32_t count, std::uint32_t frames, const float* const* input,
                                    float* const* output)
{
    constexpr std::uint32_t kLanes = 16;
    // Works in groups of up to 16, so 17 filters run as 16 and then 1. States are loaded before a
    // group and stored after it; a filter must therefore not appear twice in one group, or one of
    // its updates would be lost.
    for (std::uint32_t first = 0; first < count; first += kLanes) {
        const std::uint32_t n = std::min(kLanes, count - first);
        double s1[kLanes], s2[kLanes], gl[kLanes], gk[kLanes], d[kLanes];
        for (std::uint32_t c = 0; c < n; ++c) {
            s1[c] = filters[first + c]->m_state.s1[0];
            s2[c] = filters[first + c]->m_state.s2[0];
            gl[c] = g[first + c];
            gk[c] = gl[c] + k[first + c];
            d[c] = 1.0 / (1.0 + gl[c] * k[first + c] + gl[c] * gl[c]);
        }
        const float* const* in = input + first;
        float* const* out = output + first;
        // Lanes in pairs of doubles, then an odd last lane; the same operations as Process.
        const std::uint32_t pairs = n / 2;
        __m128d ps1[kLanes / 2], ps2[kLanes / 2], pg[kLanes / 2], pgk[kLanes / 2], pd[kLanes / 2], pg2[kLanes / 2];
        for (std::uint32_t p = 0; p < pairs; ++p) {
            ps1[p] = _mm_set_pd(s1[2 * p + 1], s1[2 * p]);
            ps2[p] = _mm_set_pd(s2[2 * p + 1], s2[2 * p]);
            pg[p] = _mm_set_pd(gl[2 * p + 1], gl[2 * p]);
            pgk[p] = _mm_set_pd(gk[2 * p + 1], gk[2 * p]);
            pd[p] = _mm_set_pd(d[2 * p + 1], d[2 * p]);
            pg2[p] = _mm_mul_pd(_mm_set1_pd(2.0), pg[p]);
        }
        for (std::uint32_t f = 0; f < frames; ++f) {
            for (std::uint32_t p = 0; p < pairs; ++p) {
                // _mm_set_pd takes the high lane first, so the even channel sits in the low half.
                const __m128d x = _mm_set_pd(in[2 * p + 1][f], in[2 * p][f]);
                const __m128d h = _mm_mul_pd(_mm_sub_pd(_mm_sub_pd(x, _mm_mul_pd(pgk[p], ps1[p])), ps2[p]), pd[p]);
                const __m128d b = _mm_add_pd(_mm_mul_pd(pg[p], h), ps1[p]);
                const __m128 y = _mm_cvtpd_ps(b);
                _mm_store_ss(out[2 * p] + f, y);
                // The shuffle brings the second lane down to position 0, the one _mm_store_ss
                // writes.
                _mm_store_ss(out[2 * p + 1] + f, _mm_shuffle_ps(y, y, 1));
                ps2[p] = _mm_add_pd(ps2[p], _mm_mul_pd(pg2[p], b));
                ps1[p] = _mm_add_pd(ps1[p], _mm_mul_pd(pg2[p], h));
            }
            for (std::uint32_t c = 2 * pairs; c < n; ++c) {
                const double h = (static_cast<double>(in[c][f]) - gk[c] * s1[c] - s2[c]) * d[c];
                const double b = gl[c] * h + s1[c];
                out[c][f] = static_cast<float>(b);
                s2[c] += 2.0 * gl[c] * b;
                s1[c] += 2.0 * gl[c] * h;
            }
        }
        // The odd last lane was updated directly in s1 and s2, so only the pairs need unpacking
        // before the states go back to the filters.
        for (std::uint32_t p = 0; p < pairs; ++p) {
            _mm_storel_pd(s1 + 2 * p, ps1[p]);
            _mm_storeh_pd(s1 + 2 * p + 1, ps1[p]);
            _mm_storel_pd(s2 + 2 * p, ps2[p]);
            _mm_storeh_pd(s2 + 2 * p + 1, ps2[p]);
        }
        for (std::uint32_t c = 0; c < n; ++c) {
            filters[first + c]->m_state.s1[0] = s1[c];
            filters[first + c]->m_state.s2[0] = s2[c];
        }
    }
}

SidechainBandFilter::SidechainBandFilter(float sampleRate, bool flag)
    : m_sampleRate(sampleRate), m_bandPass(sampleRate, 1), m_sections(sampleRate, 1, nullptr, 2),
      m_lowState(1), m_highState(1), m_flag(flag)
{
}

void SidechainBandFilter::Process(std::uint32_t frames, const float* input, float* output, float frequency,
                                  float q)
{
    const Settings settings = SettingsFor(frequency, q);
    if (!settings.filters) {
        std::copy_n(input, frames, output);
        return;
    }
    // Kinds 1..3 are the equalizer's own side-chain shapes; until it provides them every kind
    // runs the band-pass.
    m_bandPass.Process(frames, input, output, settings.g, settings.k);
    // The band-pass node peaks at 1 / k, so multiplying by k brings the peak to one. With Q = 2, k
    // is 0.5 and the raw peak is 2.
    const float scale = static_cast<float>(settings.k);
    for (std::uint32_t i = 0; i < frames; ++i) {
        output[i] *= scale;
    }
}

SidechainBandFilter::Settings SidechainBandFilter::SettingsFor(float frequency, float q) const
{
    // Written as a negated comparison so that a NaN Q also turns the filter off.
    if (frequency > m_sampleRate / 2.0f || !(q > 0.0f))
        return {};
    // Keeps the tangent argument within the range of ApproxTan. At 48 kHz a frequency of 24000
    // passes the test above and is lowered to 23760.
    const double f = std::min(frequency, 0.495f * m_sampleRate);
    return {true, ApproxTan(m_bandPass.GetFrequencyScale() * f), 1.0 / q};
}

void SidechainBandFilter::Reset()
{
    m_bandPass.Reset();
    m_sections.Reset();
    m_lowState.Reset();
    m_highState.Reset();
}

void SidechainBandFilter::SetKind(std::int32_t kind)
{
    kind = std::clamp(kind, 0, 3);
    // Setting the same kind again keeps the running state; a real change clears it. The comparison
    // comes after clamping, so 9 counts as 3.
    if (kind != m_kind) {
        m_kind = kind;
        Reset();
    }
}
