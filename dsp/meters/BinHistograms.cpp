#include "dsp/meters/BinHistograms.h"

#include <algorithm>
#include <cmath>

namespace DSP {

float LevelToDB(float x)
{
    return 8.685889f * std::log(x > 1e-20f ? x : 1e-20f);
}

BinHistograms::BinHistograms(std::uint32_t count, float lo, float hi, bool levels)
    : m_count(count), m_lo(lo), m_width((hi - lo) / static_cast<float>(kBuckets)), m_levels(levels),
      m_centres(kBuckets), m_linearCentres(kBuckets), m_counts(static_cast<std::size_t>(count) * kBuckets, 0),
      m_rows(count)
{
    for (std::uint32_t j = 0; j < kBuckets; ++j) {
        m_centres[j] = lo + (static_cast<float>(j) + 0.5f) * m_width;
        m_linearCentres[j] = std::pow(10.0f, m_centres[j] / 20.0f);
    }
}

void BinHistograms::Add(std::span<const float> values)
{
    const std::uint32_t n = std::min<std::size_t>(m_count, values.size());
    const float last = static_cast<float>(kBuckets - 1);
    const float lo = m_lo;
    const float width = m_width;
    const float* v = values.data();
    std::uint32_t* rows = m_rows.data();
    // Bucket indices first, in a loop the compiler vectorises: round half away from zero of
    // (v - lo) / width, NaN and negatives to 0, at most the last bucket. Clamping before rounding
    // gives the same index since the last bucket is a whole number, and for 0 <= x < 2^23 the
    // fraction x - trunc(x) is exact, so comparing it with 0.5 rounds as std::round does.
    for (std::uint32_t i = 0; i < n; ++i) {
        float x = (v[i] - lo) / width;
        x = x > 0.0f ? x : 0.0f;
        x = x < last ? x : last;
        const auto whole = static_cast<std::int32_t>(x);
        const std::int32_t up = (x - static_cast<float>(whole)) >= 0.5f ? 1 : 0;
        rows[i] = static_cast<std::uint32_t>(whole + up) + i * kBuckets;
    }
    // Then the scattered increments, independent of each other, so their cache misses overlap.
    std::uint32_t* counts = m_counts.data();
    for (std::uint32_t i = 0; i < n; ++i) {
        ++counts[rows[i]];
    }
    ++m_total;
}

void BinHistograms::Mean(std::span<float> out) const
{
    const std::uint32_t n = std::min<std::size_t>(m_count, out.size());
    const std::vector<float>& c = m_levels ? m_linearCentres : m_centres;
    const float total = static_cast<float>(m_total);
    for (std::uint32_t i = 0; i < n; ++i) {
        if (m_total == 0) {
            out[i] = 0.0f;
            continue;
        }
        const std::uint32_t* counts = m_counts.data() + static_cast<std::size_t>(i) * kBuckets;
        float sum = 0.0f;
        for (std::uint32_t j = 0; j < kBuckets; ++j) {
            sum += static_cast<float>(counts[j]) * c[j];
        }
        out[i] = sum / total;
    }
}

void BinHistograms::Quantile(float fraction, std::span<float> out) const
{
    const std::uint32_t n = std::min<std::size_t>(m_count, out.size());
    if (m_total == 0) {
        const float empty = m_levels ? LevelToDB(0.0f) : 0.0f;
        std::fill(out.begin(), out.begin() + n, empty);
        return;
    }
    const float threshold = static_cast<float>(m_total) * fraction;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t* counts = m_counts.data() + static_cast<std::size_t>(i) * kBuckets;
        float sum = 0.0f;
        std::uint32_t j = 0;
        for (; j < kBuckets - 1; ++j) {
            sum += static_cast<float>(counts[j]);
            if (sum >= threshold) {
                break;
            }
        }
        out[i] = m_centres[j];
    }
}

void BinHistograms::Reset()
{
    m_total = 0;
    std::fill(m_counts.begin(), m_counts.end(), 0);
}

} // namespace DSP
