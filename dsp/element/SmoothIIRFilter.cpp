/*
 * Filters samples in place through a cascade of sections, running two coefficient sets side by
 * side while a change is faded in. SetCoefficients only fills m_pending; a kernel moves that set
 * into the new lane of m_active once the previous fade is over, and m_w then climbs from -1 to 1.
 * Below 0 only the old lane is heard while the new one warms up, from 0 to 1 the output blends,
 * and at 1 the cheaper settled loop runs the new lane alone. Reset clears the signal state but
 * keeps the latest coefficients.
 */
#include "dsp/element/SmoothIIRFilter.h"

#include <emmintrin.h>

#include <algorithm>

namespace DSP {

namespace {
double StepFor(float rate, float seconds)
{
    const float product = rate * seconds;
    return product == 0.0f ? 1.0 : 1.0 / double(product);
}
} // namespace

// The kernels use fixed strides of 12 coefficients and 4 state values per section, which match the
// sizes computed here only for order 2.
SmoothIIRFilter::SmoothIIRFilter(float sampleRate, std::uint32_t order, const double* coefficients,
                                 std::uint32_t sections)
    : m_order(order), m_sections(sections), m_perSection(2 * order + 2),
      m_numCoefficients(sections * (2 * order + 2)), m_step(StepFor(sampleRate, 0.02f)),
      m_state(std::size_t(order) * sections * 2, 0.0),
      m_kernel(sections == 1 ? &ProcessOneSection : &ProcessCascade), m_sampleRate(sampleRate)
{
    // Reserving the full sizes here lets the later resize calls, also after a clear, work without
    // allocating.
    m_active.reserve(2 * std::size_t(m_numCoefficients));
    m_pending.reserve(m_numCoefficients);
    SetCoefficients(coefficients);
}

// Overwrites a set that is still waiting, so of several calls made during a fade only the last is
// ever heard.
void SmoothIIRFilter::SetCoefficients(const double* c)
{
    m_pending.resize(m_numCoefficients);
    for (std::uint32_t s = 0; s < m_sections; ++s) {
        double* section = m_pending.data() + std::size_t(s) * m_perSection;
        if (!c) {
            std::fill(section, section + m_perSection, 0.0);
            section[0] = 1.0;
            section[m_order + 1] = 1.0;
            continue;
        }
        std::copy(c + std::size_t(s) * m_perSection, c + std::size_t(s + 1) * m_perSection, section);
        const double a0 = section[m_order + 1];
        // The kernels never read a0 and take it as 1, so the others are divided by it: b0 = 2, a0
        // = 4, a1 = 1 become 0.5, 1 and 0.25. A zero a0 is left alone to avoid the division.
        if (a0 != 0.0) {
            for (std::uint32_t k = 0; k < m_perSection; ++k)
                if (k != m_order + 1)
                    section[k] /= a0;
            section[m_order + 1] = 1.0;
        }
    }
}

void SmoothIIRFilter::SetSmoothingTime(float seconds)
{
    // Also changes the pace of a fade already under way, from its current position on.
    m_step = seconds == 0.0f ? 1.0 : StepFor(m_sampleRate, seconds);
}

void SmoothIIRFilter::Process(std::uint32_t numFrames, double* samples)
{
    if (m_active.empty()) {
        // With zero sections there are no coefficients at all, and the samples stay unchanged.
        if (m_pending.empty())
            return;
        m_active.resize(2 * std::size_t(m_numCoefficients));
        // Both lanes get the same set. It also stays pending, so the first frame starts a fade,
        // but between equal coefficients and equal zero states, which leaves the output
        // unaffected.
        for (std::uint32_t k = 0; k < m_numCoefficients; ++k)
            m_active[2 * k] = m_active[2 * k + 1] = m_pending[k];
    }
    m_kernel(*this, numFrames, samples);
}

void SmoothIIRFilter::Reset()
{
    if (!m_active.empty()) {
        // Saves the new lane, which is the target set even in mid-fade, so the next Process starts
        // again with it. A set already waiting is newer and is kept instead.
        if (m_pending.empty()) {
            m_pending.resize(m_numCoefficients);
            for (std::uint32_t k = 0; k < m_numCoefficients; ++k)
                m_pending[k] = m_active[2 * k];
        }
        m_active.clear();
    }
    m_w = 1.0;
    std::fill(m_state.begin(), m_state.end(), 0.0);
}

// Settled (no fade running, nothing pending): the old lane only matters again when new
// coefficients arrive, and then it restarts from the new lane's state, so only the new lane runs.
template <bool Flush>
void SmoothIIRFilter::ProcessSettled(SmoothIIRFilter& f, std::uint32_t numFrames, double* samples)
{
    const std::uint32_t sections = f.m_sections;
    for (std::uint32_t i = 0; i < numFrames; ++i) {
        double x = samples[i];
        for (std::uint32_t s = 0; s < sections; ++s) {
            const double* c = f.m_active.data() + 12 * std::size_t(s);
            double* st = f.m_state.data() + 4 * std::size_t(s);
            // Index 8 is a1 and index 10 is a2 of the new lane; the odd positions belong to the
            // old lane and go stale here, which TakePendingCoefficients makes good by overwriting
            // them.
            double v = x - c[8] * st[0] - c[10] * st[2];
            x = c[0] * v + c[2] * st[0] + c[4] * st[2];
            // The output is already computed, so flushing alters only what is stored for later
            // samples.
            if constexpr (Flush)
                FlushTinyValue(v);
            st[2] = st[0];
            st[0] = v;
        }
        samples[i] = x;
    }
}

bool SmoothIIRFilter::IsSettled() const
{
    return m_pending.empty() && m_w >= 1.0;
}

// Hands the heard lane over to the old one and loads the waiting set into the new one. It must run
// only at m_w >= 1, when the new lane alone is heard; taken earlier, the output would jump from a
// blend to a single lane.
void SmoothIIRFilter::TakePendingCoefficients()
{
    if (m_active.size() != 2 * std::size_t(m_numCoefficients))
        return;
    for (std::uint32_t k = 0; k < m_numCoefficients; ++k) {
        m_active[2 * k + 1] = m_active[2 * k];
        m_active[2 * k] = m_pending[k];
    }
    // The old lane continues from the live state without a break, while the new lane starts from
    // silence and settles unheard until m_w reaches 0.
    for (std::size_t i = 0; i + 1 < m_state.size(); i += 2) {
        m_state[i + 1] = m_state[i];
        m_state[i] = 0.0;
    }
    m_w = -1.0;
    m_pending.clear();
}

// Pair layout: coefficient k of the cascade is (new, old) at 2k, 2k + 1; the state of section s
// is (w1 new, w1 old, w2 new, w2 old) at 4s.
void SmoothIIRFilter::ProcessCascade(SmoothIIRFilter& f, std::uint32_t numFrames, double* samples)
{
    if (f.m_active.empty())
        return;
    for (std::uint32_t i = 0; i < numFrames; ++i) {
        if (f.IsSettled()) {
            ProcessSettled<false>(f, numFrames - i, samples + i);
            return;
        }
        // A set that arrives during a fade waits here until that fade has ended.
        if (!f.m_pending.empty() && f.m_w >= 1.0)
            f.TakePendingCoefficients();
        // Both lanes start from the same sample; the low half carries the new lane and the high
        // half the old one through the cascade.
        __m128d x = _mm_set1_pd(samples[i]);
        for (std::uint32_t s = 0; s < f.m_sections; ++s) {
            const double* c = f.m_active.data() + 12 * std::size_t(s);
            double* st = f.m_state.data() + 4 * std::size_t(s);
            const __m128d w1 = _mm_loadu_pd(st);
            const __m128d w2 = _mm_loadu_pd(st + 2);
            const __m128d v = _mm_sub_pd(_mm_sub_pd(x, _mm_mul_pd(_mm_loadu_pd(c + 8), w1)),
                                         _mm_mul_pd(_mm_loadu_pd(c + 10), w2));
            x = _mm_add_pd(_mm_add_pd(_mm_mul_pd(_mm_loadu_pd(c), v), _mm_mul_pd(_mm_loadu_pd(c + 2), w1)),
                           _mm_mul_pd(_mm_loadu_pd(c + 4), w2));
            _mm_storeu_pd(st + 2, w1);
            _mm_storeu_pd(st, v);
        }
        double y[2];
        _mm_storeu_pd(y, x);
        // y[0] is new and y[1] old: with m_w = 0.25, y[0] = 4 and y[1] = 0 the output is 1, and
        // with a negative m_w it is y[1].
        samples[i] = y[1] + std::max(f.m_w, 0.0) * (y[0] - y[1]);
        // With a step of 1, m_w goes -1, 0, 1: two samples still come from the old lane and the
        // third from the new one.
        f.m_w = std::min(f.m_w + f.m_step, 1.0);
    }
}

namespace {
// Takes one input sample in both yNew and yOld and leaves each lane's result there. As x refers to
// one of the two, the output of a section becomes the input of the next.
template <bool Flush>
void ScalarKernel(std::uint32_t sections, std::vector<double>& active, std::vector<double>& state,
                  double& yNew, double& yOld)
{
    for (std::uint32_t s = 0; s < sections; ++s) {
        const double* c = active.data() + 12 * std::size_t(s);
        double* st = state.data() + 4 * std::size_t(s);
        for (int lane = 0; lane < 2; ++lane) {
            double& x = lane == 0 ? yNew : yOld;
            double v = x - c[8 + lane] * st[lane] - c[10 + lane] * st[2 + lane];
            const double y = c[0 + lane] * v + c[2 + lane] * st[lane] + c[4 + lane] * st[2 + lane];
            if constexpr (Flush)
                SmoothIIRFilter::FlushTinyValue(v);
            // Must come before the next line, which overwrites the value being shifted.
            st[2 + lane] = st[lane];
            st[lane] = v;
            x = y;
        }
    }
}
} // namespace

// The two-lane scalar loop shared by the scalar cascade (which flushes tiny delay values) and
// the one-section kernel.
template <bool Flush>
void SmoothIIRFilter::ProcessScalarLanes(SmoothIIRFilter& f, std::uint32_t sections, std::uint32_t numFrames,
                                         double* samples)
{
    if (f.m_active.empty())
        return;
    for (std::uint32_t i = 0; i < numFrames; ++i) {
        // Checked per sample, so a fade that ends inside the block hands the remaining frames to
        // the settled loop.
        if (f.IsSettled()) {
            ProcessSettled<Flush>(f, numFrames - i, samples + i);
            return;
        }
        if (!f.m_pending.empty() && f.m_w >= 1.0)
            f.TakePendingCoefficients();
        double yNew = samples[i], yOld = samples[i];
        ScalarKernel<Flush>(sections, f.m_active, f.m_state, yNew, yOld);
        samples[i] = yOld + std::max(f.m_w, 0.0) * (yNew - yOld);
        f.m_w = std::min(f.m_w + f.m_step, 1.0);
    }
}

void SmoothIIRFilter::ProcessCascadeScalar(SmoothIIRFilter& f, std::uint32_t numFrames, double* samples)
{
    ProcessScalarLanes<true>(f, f.m_sections, numFrames, samples);
}

void SmoothIIRFilter::ProcessOneSection(SmoothIIRFilter& f, std::uint32_t numFrames, double* samples)
{
    // Fits only a filter built with one section: the fade loop gets a count of 1, but the settled
    // loop reads m_sections.
    ProcessScalarLanes<false>(f, 1, numFrames, samples);
}

} // namespace DSP
