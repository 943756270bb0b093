#include "dsp/meters/SpectrumAverager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace DSP {

// The compensation only works while these steps stay in single precision, in this order (no
// re-association, no fused operations).
float CompensatedAdd(float& sum, float& compensation, float x)
{
    const float y = x - compensation;
    const float t = sum + y;
    compensation = (t - sum) - y;
    sum = t;
    return t;
}

SpectrumAveragerSet::SpectrumAveragerSet(Mode mode, std::uint32_t count, std::uint32_t length)
    : m_mode(length == 0 && mode == Mode::Windowed ? Mode::Realtime : mode), m_count(count), m_length(length)
{
    switch (m_mode) {
    case Mode::Realtime:
        break;
    case Mode::Infinite:
        m_sum.assign(count, 0.0f);
        m_compensation.assign(count, 0.0f);
        m_updates.assign(count, 0);
        break;
    case Mode::Windowed: {
        // alpha = 1 - w^(1/N) (power in single precision), D = (1 - alpha)^N, start value 0.
        constexpr float endWeight = 0.25f;
        m_alpha = 1.0 - static_cast<double>(std::pow(endWeight, 1.0f / static_cast<float>(length)));
        m_d = std::pow(1.0 - m_alpha, static_cast<double>(length));
        m_inverseAlpha = m_alpha != 0.0 ? 1.0 / m_alpha : 0.0;
        m_scale = static_cast<float>(length);
        m_s1.assign(count, 0.0);
        m_s2.assign(count, 0.0);
        m_positions.assign(count, 0);
        m_delay.assign(static_cast<std::size_t>(count) * length, 0.0f);
        break;
    }
    }
}

SpectrumAveragerSet::~SpectrumAveragerSet() = default;

void SpectrumAveragerSet::Process(std::span<const float> in, std::span<float> out)
{
    const std::size_t n = std::min({static_cast<std::size_t>(m_count), in.size(), out.size()});
    switch (m_mode) {
    case Mode::Realtime:
        std::copy_n(in.begin(), n, out.begin());
        m_unchangedSteps = n == m_count ? 1 : 0;
        return;
    case Mode::Infinite:
        for (std::size_t i = 0; i < n; ++i) {
            out[i] = AddToMean(i, in[i]);
        }
        return;
    case Mode::Windowed:
        if (m_inStep && n == m_count) {
            AddRowToWindows(in.data(), out.data());
            return;
        }
        LeaveStep();
        for (std::size_t i = 0; i < n; ++i) {
            out[i] = AddToWindow(i, in[i]);
        }
        return;
    }
}

// The same steps as AddToWindow for every value, with the ring place they all share.
void SpectrumAveragerSet::AddRowToWindows(const float* __restrict in, float* __restrict out)
{
    float* __restrict row = m_delay.data() + static_cast<std::size_t>(m_position) * m_count;
    // The ring's slot before this one holds the row fed last (with a ring of one, this slot).
    const float* previous =
        m_delay.data() + static_cast<std::size_t>(m_position == 0 ? m_length - 1 : m_position - 1) * m_count;
    const bool repeated = m_length == 1 || std::memcmp(previous, in, m_count * sizeof(float)) == 0;
    double* __restrict s1 = m_s1.data();
    double* __restrict s2 = m_s2.data();
    const double alpha = m_alpha;
    const double d = m_d;
    const double inverseAlpha = m_inverseAlpha;
    const float scale = m_scale;
    // A wide flag and compares in double, so that the loop stays vectorised.
    long changed = 0;
    for (std::uint32_t i = 0; i < m_count; ++i) {
        const double x = static_cast<double>(in[i]);
        const double oldest = static_cast<double>(row[i]);
        const double a = s1[i] + alpha * (x - s1[i]);
        const double b = s2[i] + alpha * (oldest * d - s2[i]);
        changed |= static_cast<long>(a != s1[i]) | static_cast<long>(b != s2[i]) | static_cast<long>(oldest != x);
        s1[i] = a;
        s2[i] = b;
        row[i] = in[i];
        out[i] = static_cast<float>((a - b) * inverseAlpha) / scale;
    }
    m_unchangedSteps = changed != 0 || !repeated ? 0 : std::min(m_unchangedSteps + 1, m_length);
    if (++m_position == m_length) {
        m_position = 0;
    }
}

bool SpectrumAveragerSet::AtRest() const
{
    switch (m_mode) {
    case Mode::Realtime:
        return m_unchangedSteps != 0;
    case Mode::Infinite:
        return false;
    case Mode::Windowed:
        break;
    }
    // A whole ring of steps that fed the same values and changed nothing: every slot holds those
    // values and the sums are where that input keeps them, so one more such step would only move
    // the ring's place.
    return m_inStep && m_unchangedSteps >= m_length;
}

bool SpectrumAveragerSet::Repeat()
{
    if (!AtRest()) {
        return false;
    }
    if (m_mode == Mode::Windowed && ++m_position == m_length) {
        m_position = 0;
    }
    return true;
}

void SpectrumAveragerSet::LeaveStep()
{
    if (!m_inStep) {
        return;
    }
    m_inStep = false;
    std::fill(m_positions.begin(), m_positions.end(), m_position);
}

float SpectrumAveragerSet::Process(std::size_t i, float x)
{
    switch (m_mode) {
    case Mode::Infinite:
        return AddToMean(i, x);
    case Mode::Windowed:
        LeaveStep();
        return AddToWindow(i, x);
    case Mode::Realtime:
        break;
    }
    return x;
}

float SpectrumAveragerSet::AddToMean(std::size_t i, float x)
{
    ++m_updates[i];
    const float t = CompensatedAdd(m_sum[i], m_compensation[i], x);
    return t / static_cast<float>(m_updates[i]);
}

// Each value's ring is a column of the delay table (row = ring slot), so that an update of all
// values walks one row in order; once values are fed apart, each keeps its own place.
float SpectrumAveragerSet::AddToWindow(std::size_t i, float x)
{
    double& s1 = m_s1[i];
    double& s2 = m_s2[i];
    std::uint32_t& position = m_positions[i];
    s1 = s1 + m_alpha * (static_cast<double>(x) - s1);
    float& oldest = m_delay[static_cast<std::size_t>(position) * m_count + i];
    s2 = s2 + m_alpha * (static_cast<double>(oldest) * m_d - s2);
    oldest = x;
    if (++position == m_length) {
        position = 0;
    }
    return static_cast<float>((s1 - s2) * m_inverseAlpha) / m_scale;
}

std::unique_ptr<SpectrumAveragerSet> MakeAverager(std::optional<float> windowSeconds, float updateRate,
                                                  std::uint32_t count)
{
    using Mode = SpectrumAveragerSet::Mode;
    if (!windowSeconds) {
        return std::make_unique<SpectrumAveragerSet>(Mode::Infinite, count);
    }
    const float window = std::isfinite(*windowSeconds) && *windowSeconds > 0.0f ? *windowSeconds : 0.0f;
    if (window == 0.0f) {
        return std::make_unique<SpectrumAveragerSet>(Mode::Realtime, count);
    }
    const float rate = std::isfinite(updateRate) && updateRate > 0.0f ? updateRate : 60.0f;
    // Bounded so that a hostile window cannot ask for an unbounded delay line per value.
    const float product = std::min(window * rate, 3600.0f * 240.0f);
    const std::uint32_t n = static_cast<std::uint32_t>(std::ceil(product));
    return std::make_unique<SpectrumAveragerSet>(Mode::Windowed, count, n);
}

float MapLinear(float x0, float y0, float x1, float y1, float x)
{
    return x0 == x1 ? y0 : y0 + (x - x0) * (y1 - y0) / (x1 - x0);
}

void InterpolateCurve(std::span<const float> newPositions, std::span<const float> positions,
                      std::span<const float> values, std::span<float> output)
{
    const std::size_t m = std::min(positions.size(), values.size());
    const std::size_t k = std::min(newPositions.size(), output.size());
    if (m == 0 || k == 0) {
        std::fill(output.begin(), output.end(), 0.0f);
        return;
    }
    if (m == 1) {
        std::fill(output.begin(), output.end(), values[0]);
        return;
    }
    std::size_t j = 0;
    for (std::size_t i = 0; i < k; ++i) {
        const float p = newPositions[i];
        while (j + 1 < m && p > positions[j + 1]) {
            ++j;
        }
        // Beyond the last point the last segment extrapolates.
        const std::size_t a = std::min(j, m - 2);
        output[i] = MapLinear(positions[a], values[a], positions[a + 1], values[a + 1], p);
    }
}

} // namespace DSP
