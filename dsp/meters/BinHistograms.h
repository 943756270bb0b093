#pragma once

#include "platform/vector/AlignedMemory.h"

#include <cstdint>
#include <span>
#include <vector>

// N histograms (N up to 2^21) of 2048 buckets over one range [lo, hi], one per bin, with means and
// quantiles.
// Level histograms (values in dB) take their means over linear amplitudes. One thread at a time;
// construction allocates, Add, Mean, Quantile and Reset never do.
namespace DSP {

class BinHistograms {
public:
    static constexpr std::uint32_t kBuckets = 2048;
    // Which build of the counting code runs: the best the processor has (AVX2 where present) or
    // the baseline one. Both count alike.
    enum class Kernels { Best, Baseline };

    BinHistograms(std::uint32_t count, float lo, float hi, bool levels, Kernels kernels = Kernels::Best);

    // values: one per histogram (at least GetCount()).
    void Add(std::span<const float> values);
    // Counts linear amplitudes exactly where Add would count their LevelToDB values; in level
    // histograms by comparisons with the amplitudes at the bucket edges, without a logarithm.
    void AddLevels(std::span<const float> amplitudes);
    // As AddLevels of each set in turn (every set at least GetCount() long). The increments go
    // histogram by histogram, so that the sets' counts of one histogram, whose levels lie close
    // together, share cache lines.
    void AddLevelSets(std::span<const float* const> sets);
    // With no value sets added, every output is 0.
    void Mean(std::span<float> out) const;
    // The centre of the first bucket at which the running count reaches total * fraction; with no
    // value sets added 0, or -400 dB for level histograms.
    void Quantile(float fraction, std::span<float> out) const;
    void Reset();

    std::uint32_t GetCount() const { return m_count; }
    bool UsesAvx2() const { return m_usesAvx2; }
    std::uint64_t GetTotal() const { return m_total; }
    float GetBucketCentre(std::uint32_t j) const { return m_centres[j]; }
    std::uint64_t GetBucketCount(std::uint32_t i, std::uint32_t j) const
    {
        return m_counts[static_cast<std::size_t>(i) * kRowStride + j];
    }

private:
    // Rows 8 KB apart would all fall into the same few cache sets; a padded row spreads them.
    static constexpr std::uint32_t kRowStride = kBuckets + 16;

    std::uint32_t Bucket(float value) const;
    void PrepareLevelEdges();
    void CountLevelSets(const float* const* sets, std::uint32_t setCount, std::uint32_t n);

    std::uint32_t m_count;
    bool m_usesAvx2 = false;
    std::uint64_t m_total = 0;
    float m_lo;
    float m_width;
    bool m_levels;
    std::vector<float> m_centres;
    std::vector<float> m_linearCentres;
    // 32-bit counts halve the table that every frame scatters into (2049 bins x 2048 buckets for
    // the level histograms); they would wrap only after 2^32 frames, years of audio.
    std::vector<std::uint32_t, XqPlatform::Vector::LargeTableAllocator<std::uint32_t>> m_counts;
    std::vector<std::uint32_t> m_rows;
    // Level histograms: m_edges[j] is the smallest amplitude counted in bucket j or above (NaN past
    // the last); m_firstBucket[c] the bucket of the lowest amplitude in cell c, a cell being the
    // amplitudes whose bits above m_cellShift are m_cellBase + c.
    std::vector<float> m_edges;
    std::vector<std::uint16_t> m_firstBucket;
    std::uint32_t m_cellBase = 0;
    std::uint32_t m_cellShift = 0;
    bool m_oneEdgePerCell = false;
};

// 20 log10(max(x, 1e-20)), as 8.685889 ln.
float LevelToDB(float x);

} // namespace DSP
