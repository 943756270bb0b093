/*
 * Runs a cascade of second-order state-variable sections over interleaved samples, each section
 * working in place on the output of the one before. SetCoefficients turns biquads into targets for
 * five smoothed values per section, and processing moves the current values towards them frame by
 * frame. For each section and block, ProcessInPlace picks a saturating kernel, a faster one for
 * settled values or one that smooths. Reset clears the states and lets the next coefficients apply
 * at once instead of gliding. Nothing here takes a lock, so setters and processing must not
 * overlap.
 */
#include "dsp/filters/SVFIIRFilter.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>

namespace DSP {

namespace {

using SmoothedValue = SVFIIRFilter::SmoothedValue;
using Section = SVFIIRFilter::Section;
using ChannelState = SVFIIRFilter::ChannelState;

inline bool Settled(const SmoothedValue& v)
{
    return v.current == v.target;
}

inline bool AllSettled(const Section& s)
{
    return Settled(s.g) && Settled(s.k) && Settled(s.m0) && Settled(s.m1) && Settled(s.m2);
}

// One step of an exponential glide: from 0 towards 1 with coefficient 0.1 the values are 0.1, then
// 0.19. Clearing snap means that later targets are glided to rather than jumped to.
inline void Step(SmoothedValue& v)
{
    v.snap = false;
    if (v.current == v.target) {
        return;
    }
    double next = v.current + (v.target - v.current) * v.coefficient;
    // A glide towards zero would otherwise linger in extremely small values.
    if (std::abs(next) < 1e-18) {
        next = 0.0;
    }
    // Precision exhausted: land on the target.
    if (next == v.current) {
        next = v.target;
    }
    v.current = next;
}

inline void StepMixes(Section& s)
{
    Step(s.m0);
    Step(s.m1);
    Step(s.m2);
}

inline void StepWarpAndDamping(Section& s)
{
    Step(s.g);
    Step(s.k);
}

// With snap set the value jumps to the target; otherwise Step brings it there over the following
// frames.
inline void Assign(SmoothedValue& v, double target)
{
    v.target = target;
    if (v.snap) {
        v.current = target;
    }
}

// Linear kernel for kChannels channels (0: any count). kSmooth steps the smoothers per frame.
template <typename T, int kChannels, bool kSmooth>
void RunLinear(Section& sec, ChannelState& state, T* buffer, unsigned frames, int channelCount)
{
    const int channels = kChannels > 0 ? kChannels : channelCount;
    double* s1 = state.s1.data();
    double* s2 = state.s2.data();
    double g = sec.g.current;
    double k = sec.k.current;
    double m0 = sec.m0.current;
    double m1 = sec.m1.current;
    double m2 = sec.m2.current;
    double gk = g + k;
    // bp and lp depend on hp within the same sample. Putting them into hp = x - k * bp - lp and
    // solving for hp gives this divisor, so no extra sample of delay is needed in the loop.
    double inverse = 1.0 / (1.0 + g * g + g * k);
    for (unsigned f = 0; f < frames; ++f) {
        T* frame = buffer + static_cast<std::size_t>(f) * channels;
        if constexpr (kSmooth) {
            gk = g + k;
            inverse = 1.0 / (1.0 + g * g + g * k);
        }
        for (int c = 0; c < channels; ++c) {
            const double x = static_cast<double>(frame[c]);
            const double hp = (x - gk * s1[c] - s2[c]) * inverse;
            const double bp = g * hp + s1[c];
            const double lp = g * bp + s2[c];
            frame[c] = static_cast<T>(m0 * hp + m1 * bp + m2 * lp);
            // The new state is bp + g * hp, which equals the old state plus 2 * g * hp. It must
            // come after bp is computed from the old value.
            s1[c] += 2.0 * g * hp;
            s2[c] += 2.0 * g * bp;
        }
        if constexpr (kSmooth) {
            // ProcessInPlace has already stepped the mixes once for this block, so they are
            // stepped only between frames here. For 4 frames that makes 1 + 3 steps, matching the
            // 4 steps of g and k.
            if (f + 1 < frames) {
                StepMixes(sec);
                m0 = sec.m0.current;
                m1 = sec.m1.current;
                m2 = sec.m2.current;
            }
            StepWarpAndDamping(sec);
            g = sec.g.current;
            k = sec.k.current;
        }
    }
    if constexpr (!kSmooth) {
        sec.g.snap = sec.k.snap = sec.m0.snap = sec.m1.snap = sec.m2.snap = false;
    }
}

// Settled coefficients: the same recurrence as one state-space step, s' = A s + B x and
// y = C s + D x, whose shorter dependency chain per sample runs about twice as fast.
template <typename T, int kChannels>
void RunStatic(Section& sec, ChannelState& state, T* buffer, unsigned frames, int channelCount)
{
    const int channels = kChannels > 0 ? kChannels : channelCount;
    const double g = sec.g.current;
    const double k = sec.k.current;
    const double m0 = sec.m0.current;
    const double m1 = sec.m1.current;
    const double m2 = sec.m2.current;
    const double inverse = 1.0 / (1.0 + g * g + g * k);
    // hp, bp and lp as rows over (x, s1, s2).
    const double hx = inverse;
    const double h1 = -(g + k) * inverse;
    const double h2 = -inverse;
    const double bx = g * hx;
    const double b1 = g * h1 + 1.0;
    const double b2 = g * h2;
    const double lx = g * bx;
    const double l1 = g * b1;
    const double l2 = g * b2 + 1.0;
    const double dx = m0 * hx + m1 * bx + m2 * lx;
    const double c1 = m0 * h1 + m1 * b1 + m2 * l1;
    const double c2 = m0 * h2 + m1 * b2 + m2 * l2;
    // The u and v rows are the state updates 2 * g * hp and 2 * g * bp, with 1.0 added for the old
    // state each one keeps.
    const double ux = 2.0 * g * hx;
    const double u1 = 1.0 + 2.0 * g * h1;
    const double u2 = 2.0 * g * h2;
    const double vx = 2.0 * g * bx;
    const double v1 = 2.0 * g * b1;
    const double v2 = 1.0 + 2.0 * g * b2;
    double* s1 = state.s1.data();
    double* s2 = state.s2.data();
    for (unsigned f = 0; f < frames; ++f) {
        T* frame = buffer + static_cast<std::size_t>(f) * channels;
        for (int c = 0; c < channels; ++c) {
            const double x = static_cast<double>(frame[c]);
            // Both states are read before either is written, because each update needs the old
            // value of the other.
            const double a = s1[c];
            const double b = s2[c];
            frame[c] = static_cast<T>(dx * x + c1 * a + c2 * b);
            s1[c] = ux * x + u1 * a + u2 * b;
            s2[c] = vx * x + v1 * a + v2 * b;
        }
    }
    // g and k are not stepped in this kernel, so their snap flags have to be cleared here;
    // otherwise the next coefficients would jump in the middle of the audio.
    sec.g.snap = sec.k.snap = sec.m0.snap = sec.m1.snap = sec.m2.snap = false;
}

// Stereo and mono specialisations keep the states in registers.
template <typename T, bool kSmooth>
void RunLinearSmall(Section& sec, ChannelState& state, T* buffer, unsigned frames, int channels)
{
    if constexpr (!kSmooth) {
        if (channels == 1) {
            RunStatic<T, 1>(sec, state, buffer, frames, 1);
        } else if (channels == 2) {
            RunStatic<T, 2>(sec, state, buffer, frames, 2);
        } else {
            RunStatic<T, 0>(sec, state, buffer, frames, channels);
        }
    } else if (channels == 1) {
        RunLinear<T, 1, kSmooth>(sec, state, buffer, frames, 1);
    } else if (channels == 2) {
        RunLinear<T, 2, kSmooth>(sec, state, buffer, frames, 2);
    } else {
        RunLinear<T, 0, kSmooth>(sec, state, buffer, frames, channels);
    }
}

// One root of a y^2 + b y + c = 0 in the numerically stable order: first, then second.
inline void QuadraticCandidates(double a, double b, double c, double& first, double& second)
{
    // Giving the root the sign of b avoids subtracting nearly equal numbers. In both branches
    // first is the solution with +sqrt: for a = 1, b = -3, c = 2, q is 2, first is 2 and second is
    // 1.
    const double sign = b >= 0.0 ? 1.0 : -1.0;
    const double q = -(b + sign * std::sqrt(b * b - 4.0 * a * c)) * 0.5;
    if (b >= 0.0) {
        first = c / q;
        second = q / a;
    } else {
        first = q / a;
        second = c / q;
    }
}

template <typename T>
void RunSaturating(Section& sec, ChannelState& state, T* buffer, unsigned frames, int channels, double p,
                   double n)
{
    // The input of the first integrator is bent to sigma = y / (1 + p * y) for positive y and y /
    // (1 - n * y) for negative y, which levels off near 1 / p and -1 / n. Unlike the linear
    // kernels, this one always steps its smoothers.
    double* s1 = state.s1.data();
    double* s2 = state.s2.data();
    for (unsigned f = 0; f < frames; ++f) {
        const double g = sec.g.current;
        const double k = sec.k.current;
        const double m0 = sec.m0.current;
        const double m1 = sec.m1.current;
        const double m2 = sec.m2.current;
        const double d = 1.0 + g * k + g * g;
        T* frame = buffer + static_cast<std::size_t>(f) * channels;
        for (int c = 0; c < channels; ++c) {
            const double x = static_cast<double>(frame[c]);
            const double h = x - (g + k) * s1[c] - s2[c];
            const double linear = h / d;
            double p1 = linear;
            double p2 = linear;
            double n1 = linear;
            double n2 = linear;
            // Putting sigma into y = h - (d - 1) * sigma gives a quadratic in y for each sign.
            // With p = 1, d = 4 and h = 4 it is -y^2 + 4 = 0 with candidates -2 and 2; y = 2 is
            // taken and sigma is 2 / 3. A zero amount keeps the linear solution and also avoids
            // dividing by a zero leading term.
            if (p != 0.0) {
                QuadraticCandidates(-p, p * h - d, h, p1, p2);
            }
            if (n != 0.0) {
                QuadraticCandidates(n, -n * h - d, h, n1, n2);
            }
            double y = 0.0;
            double sigma = 0.0;
            // A candidate counts only if its sign fits the curve it was solved for, so the
            // positive pair is tried for y >= 0 before the negative pair for y <= 0.
            if (p1 >= 0.0) {
                y = p1;
                sigma = y / (1.0 + p * y);
            } else if (p2 >= 0.0) {
                y = p2;
                sigma = y / (1.0 + p * y);
            } else if (n1 <= 0.0) {
                y = n1;
                sigma = y / (1.0 - n * y);
            } else if (n2 <= 0.0) {
                y = n2;
                sigma = y / (1.0 - n * y);
            }
            const double bp = g * sigma + s1[c];
            const double lp = g * bp + s2[c];
            frame[c] = static_cast<T>(m0 * y + m1 * bp + m2 * lp);
            s1[c] += 2.0 * g * sigma;
            s2[c] += 2.0 * g * bp;
        }
        if (f + 1 < frames) {
            StepMixes(sec);
        }
        StepWarpAndDamping(sec);
    }
}

} // namespace

SVFIIRFilter::ChannelState::ChannelState(int channels)
    : s1(static_cast<std::size_t>(std::max(channels, 0)), 0.0),
      s2(static_cast<std::size_t>(std::max(channels, 0)), 0.0)
{
}

void SVFIIRFilter::ChannelState::Reset()
{
    std::fill(s1.begin(), s1.end(), 0.0);
    std::fill(s2.begin(), s2.end(), 0.0);
}

SVFIIRFilter::SVFIIRFilter() : SVFIIRFilter(0.0f, 2, nullptr, 0) {}

SVFIIRFilter::SVFIIRFilter(float sampleRate, int channels, const double* coefficients, unsigned sectionCount)
    : m_piOverRate(sampleRate > 0.0f ? std::numbers::pi / sampleRate : 0.0),
      m_states(sectionCount, ChannelState(channels)), m_sections(sectionCount), m_sectionCount(sectionCount),
      m_channels(std::max(channels, 0))
{
    // The glide has a time constant of 50 ms: 48000 Hz gives 2400 samples and a coefficient of
    // about 0.000417. Without a valid rate the coefficient stays 1 and a single step reaches the
    // target.
    double coefficient = 1.0;
    if (sampleRate > 0.0f) {
        const float samples = sampleRate * 0.05f;
        coefficient = static_cast<float>(1.0 - std::exp(-1.0 / static_cast<double>(samples)));
    }
    for (Section& s : m_sections) {
        for (SmoothedValue* v : {&s.g, &s.k, &s.m0, &s.m1, &s.m2}) {
            v->coefficient = coefficient;
        }
        s.g.target = s.g.current = 1.0;
        s.k.target = s.k.current = 2.0;
    }
    if (coefficients != nullptr) {
        SetCoefficients(coefficients);
    }
}

// Equal numerator and denominator mean a flat response. Coefficients are compared as given, before
// any division by a0.
bool SVFIIRFilter::IsIdentity(const double* b)
{
    return std::abs(b[0] - b[3]) < 1e-12 && std::abs(b[1] - b[4]) < 1e-12 && std::abs(b[2] - b[5]) < 1e-12;
}

// Takes six values in the order b0, b1, b2, a0, a1, a2. p and q are the normalised denominator at
// z = 1 and z = -1; both are divided by, so neither may be zero, nor may a0.
SVFIIRFilter::SvfCoefficients SVFIIRFilter::FromBiquad(const double* biquad)
{
    const double a0 = biquad[3];
    const double b0 = biquad[0] / a0;
    const double b1 = biquad[1] / a0;
    const double b2 = biquad[2] / a0;
    const double a1 = biquad[4] / a0;
    const double a2 = biquad[5] / a0;
    const double p = 1.0 + a1 + a2;
    const double q = 1.0 - a1 + a2;
    const std::complex<double> r1 = std::sqrt(std::complex<double>(-p, 0.0));
    const std::complex<double> r2 = std::sqrt(std::complex<double>(-q, 0.0));
    // For positive p and q both roots are imaginary, so s is -sqrt(p * q) and g is sqrt(p / q).
    // The biquad 1, 0, 0, 1, 0, 0 has p = q = 1 and s = -1, which gives g = 1, k = 2 and mixes 1,
    // 2, 1.
    const double s = (r1 * r2).real();
    SvfCoefficients out;
    out.g = (r1 / r2).real();
    out.k = 2.0 * (a2 - 1.0) / s;
    out.m0 = (b0 - b1 + b2) / q;
    out.m1 = -2.0 * (b0 - b2) / s;
    out.m2 = (b0 + b1 + b2) / p;
    return out;
}

void SVFIIRFilter::SetCoefficients(const double* biquads, std::optional<unsigned> count)
{
    // An absent count means all sections, and a larger one is capped to those allocated at
    // construction.
    const unsigned n = std::min(count.value_or(m_sectionCount), m_sectionCount);
    const int previous = m_activeCount;
    for (unsigned i = 0; i < m_sectionCount; ++i) {
        Section& s = m_sections[i];
        // A section that is flat, beyond the count or without biquads is aimed at an identity
        // built from the g and k targets it already has.
        SvfCoefficients target = Identity(s.g.target, s.k.target);
        if (i < n && biquads != nullptr && !IsIdentity(biquads + 6 * i)) {
            target = FromBiquad(biquads + 6 * i);
        }
        if (static_cast<int>(i) >= previous && AllSettled(s) && !m_fresh) {
            // A section switched on while running starts flat at its new frequency.
            m_states[i].Reset();
            // g and k are marked to jump, while the mixes start at 1, k, 1 and glide. Since hp + k
            // * bp + lp equals the input, those mixes are transparent for the new k, so switching
            // the section on causes no step.
            s.g.snap = true;
            s.k.snap = true;
            s.m0.target = s.m0.current = 1.0;
            s.m1.target = s.m1.current = target.k;
            s.m2.target = s.m2.current = 1.0;
            s.m0.snap = s.m1.snap = s.m2.snap = false;
        }
        Assign(s.g, target.g);
        Assign(s.k, target.k);
        Assign(s.m0, target.m0);
        Assign(s.m1, target.m1);
        Assign(s.m2, target.m2);
    }
    m_activeCount = static_cast<int>(n);
}

void SVFIIRFilter::Reset()
{
    // Until the next processing call, m_fresh keeps SetCoefficients from treating sections as
    // switched on while running, and the snap flags make new values apply at once.
    m_fresh = true;
    for (ChannelState& state : m_states) {
        state.Reset();
    }
    for (Section& s : m_sections) {
        for (SmoothedValue* v : {&s.g, &s.k, &s.m0, &s.m1, &s.m2}) {
            v->current = v->target;
            v->snap = true;
        }
    }
}

void SVFIIRFilter::SetSaturation(double amount)
{
    // Negative amounts count as zero, and with both amounts at zero ProcessInPlace uses the linear
    // kernels. The amounts are not smoothed.
    m_positiveSaturation = m_negativeSaturation = std::max(amount, 0.0);
}

void SVFIIRFilter::SetSaturation(double positive, double negative)
{
    m_positiveSaturation = std::max(positive, 0.0);
    m_negativeSaturation = std::max(negative, 0.0);
}

template <typename T> void SVFIIRFilter::ProcessInPlace(T* buffer, unsigned frames)
{
    // Cleared even when there are no frames to process, so an empty call also ends the fresh
    // state.
    m_fresh = false;
    if (frames == 0 || m_channels == 0) {
        return;
    }
    const bool saturating = m_positiveSaturation != 0.0 || m_negativeSaturation != 0.0;
    for (unsigned i = 0; i < m_sectionCount; ++i) {
        Section& s = m_sections[i];
        // A section beyond the active count keeps running until its glide has finished, so
        // switching it off doesn't cut the sound abruptly. The loop ends at the first section that
        // is both inactive and settled.
        if (AllSettled(s) && static_cast<int>(i) >= m_activeCount) {
            break;
        }
        // This step comes before the kernel is chosen, so mixes that land on their targets here
        // already allow the settled kernel.
        StepMixes(s);
        if (saturating) {
            RunSaturating(s, m_states[i], buffer, frames, m_channels, m_positiveSaturation,
                          m_negativeSaturation);
        } else if (AllSettled(s)) {
            RunLinearSmall<T, false>(s, m_states[i], buffer, frames, m_channels);
        } else {
            RunLinearSmall<T, true>(s, m_states[i], buffer, frames, m_channels);
        }
    }
}

void SVFIIRFilter::Process(const float* input, float* output, unsigned frames)
{
    // The samples are copied first and then filtered in place; memmove also copes with buffers
    // that partly overlap.
    if (input != output) {
        std::memmove(output, input, sizeof(float) * frames * static_cast<std::size_t>(m_channels));
    }
    ProcessInPlace(output, frames);
}

void SVFIIRFilter::Process(const double* input, double* output, unsigned frames)
{
    if (input != output) {
        std::memmove(output, input, sizeof(double) * frames * static_cast<std::size_t>(m_channels));
    }
    ProcessInPlace(output, frames);
}

double SVFIIRFilter::GetSectionMixCurrent(unsigned index) const
{
    return index < m_sectionCount ? m_sections[index].m0.current : 0.0;
}

double SVFIIRFilter::GetSectionMixTarget(unsigned index) const
{
    return index < m_sectionCount ? m_sections[index].m0.target : 0.0;
}

const SVFIIRFilter::ChannelState& SVFIIRFilter::GetFirstSectionState() const
{
    // The function returns a reference, so a filter without sections needs an object that outlives
    // the call.
    static const ChannelState kEmpty;
    return m_states.empty() ? kEmpty : m_states[0];
}

void SVFIIRFilter::SetFirstSectionState(const ChannelState& state)
{
    if (m_states.empty()) {
        return;
    }
    ChannelState& mine = m_states[0];
    // Only the channels both sides have are copied; further channels of this filter keep their own
    // state.
    const std::size_t n = std::min(mine.s1.size(), state.s1.size());
    std::copy_n(state.s1.begin(), n, mine.s1.begin());
    std::copy_n(state.s2.begin(), std::min(mine.s2.size(), state.s2.size()), mine.s2.begin());
}

} // namespace DSP
