#include "dsp/meters/SpectrumAverager.h"

#include "dsp/blocks/RunningSum.h"

#include <algorithm>
#include <cmath>

namespace DSP {

class AveragerImpl {
public:
    virtual float Process(float x) = 0;
    virtual ~AveragerImpl() = default;
};

namespace {

class Realtime final : public AveragerImpl {
public:
    float Process(float x) override { return x; }
};

class Infinite final : public AveragerImpl {
public:
    float Process(float x) override
    {
        ++m_count;
        const float t = CompensatedAdd(m_sum, m_compensation, x);
        return t / static_cast<float>(m_count);
    }

private:
    float m_sum = 0.0f;
    float m_compensation = 0.0f;
    std::int64_t m_count = 0;
};

class RunningAverager final : public AveragerImpl {
public:
    explicit RunningAverager(std::uint32_t n) : m_sum(n, 0.0f, 0.25f), m_n(static_cast<float>(n)) {}
    float Process(float x) override
    {
        const float s = m_sum.Process(x);
        return m_n > 0.0f ? s / m_n : s;
    }

private:
    RunningSum<float> m_sum;
    float m_n;
};

} // namespace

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

SpectrumAveragerSet::SpectrumAveragerSet(std::vector<std::unique_ptr<AveragerImpl>> averagers)
    : m_averagers(std::move(averagers))
{
}

SpectrumAveragerSet::~SpectrumAveragerSet() = default;

void SpectrumAveragerSet::Process(std::span<const float> in, std::span<float> out)
{
    const std::size_t n = std::min({m_averagers.size(), in.size(), out.size()});
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = m_averagers[i]->Process(in[i]);
    }
}

float SpectrumAveragerSet::Process(std::size_t i, float x)
{
    return m_averagers[i]->Process(x);
}

std::unique_ptr<SpectrumAveragerSet> MakeAverager(std::optional<float> windowSeconds, float updateRate,
                                                  std::uint32_t count)
{
    std::vector<std::unique_ptr<AveragerImpl>> list;
    list.reserve(count);
    if (!windowSeconds) {
        for (std::uint32_t i = 0; i < count; ++i) {
            list.push_back(std::make_unique<Infinite>());
        }
        return std::make_unique<SpectrumAveragerSet>(std::move(list));
    }
    const float window = std::isfinite(*windowSeconds) && *windowSeconds > 0.0f ? *windowSeconds : 0.0f;
    if (window == 0.0f) {
        for (std::uint32_t i = 0; i < count; ++i) {
            list.push_back(std::make_unique<Realtime>());
        }
        return std::make_unique<SpectrumAveragerSet>(std::move(list));
    }
    const float rate = std::isfinite(updateRate) && updateRate > 0.0f ? updateRate : 60.0f;
    // Bounded so that a hostile window cannot ask for an unbounded delay line per value.
    const float product = std::min(window * rate, 3600.0f * 240.0f);
    const std::uint32_t n = static_cast<std::uint32_t>(std::ceil(product));
    for (std::uint32_t i = 0; i < count; ++i) {
        list.push_back(std::make_unique<RunningAverager>(n));
    }
    return std::make_unique<SpectrumAveragerSet>(std::move(list));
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
