#include "dsp/meters/BinHistograms.h"

#include "platform/vector/CpuFeatures.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace DSP {

namespace {

// Everything the counting code calls is inlined into each build of it, so that the AVX2 build runs
// no baseline code of its own.
#define XQ_HISTOGRAM_INLINE inline __attribute__((always_inline))

constexpr float kLevelFloor = 1e-20f;
constexpr float kLastBucket = static_cast<float>(BinHistograms::kBuckets - 1);

// Round half away from zero of (v - lo) / width, NaN and negatives to 0, at most the last bucket.
// Clamping before rounding gives the same index since the last bucket is a whole number, and for
// 0 <= x < 2^23 the fraction x - trunc(x) is exact, so comparing it with 0.5 rounds as std::round
// does.
XQ_HISTOGRAM_INLINE std::uint32_t BucketOf(float v, float lo, float width)
{
    float x = (v - lo) / width;
    x = x > 0.0f ? x : 0.0f;
    x = x < kLastBucket ? x : kLastBucket;
    const auto whole = static_cast<std::int32_t>(x);
    const std::int32_t up = (x - static_cast<float>(whole)) >= 0.5f ? 1 : 0;
    return static_cast<std::uint32_t>(whole + up);
}

} // namespace

float LevelToDB(float x)
{
    return 8.685889f * std::log(x > kLevelFloor ? x : kLevelFloor);
}

BinHistograms::BinHistograms(std::uint32_t count, float lo, float hi, bool levels, Kernels kernels)
    : m_count(count), m_usesAvx2(kernels == Kernels::Best && XqPlatform::Vector::HasAvx2()), m_lo(lo),
      m_width((hi - lo) / static_cast<float>(kBuckets)), m_levels(levels), m_centres(kBuckets),
      m_linearCentres(kBuckets), m_counts(static_cast<std::size_t>(count) * kRowStride, 0), m_rows(count)
{
    for (std::uint32_t j = 0; j < kBuckets; ++j) {
        m_centres[j] = lo + (static_cast<float>(j) + 0.5f) * m_width;
        m_linearCentres[j] = std::pow(10.0f, m_centres[j] / 20.0f);
    }
    if (m_levels) {
        PrepareLevelEdges();
    }
}

std::uint32_t BinHistograms::Bucket(float value) const
{
    return BucketOf(value, m_lo, m_width);
}

// The bucket of LevelToDB(a) never falls as a grows (the logarithm, the scaling and the bucket
// arithmetic are all monotonic), so each bucket starts at one amplitude, found by bisection over the
// float bit patterns, which order positive floats. Amplitudes at or below the level floor (and NaN)
// read as the floor.
void BinHistograms::PrepareLevelEdges()
{
    const auto bucketOfAmplitude = [this](float a) { return Bucket(LevelToDB(a)); };
    const std::uint32_t floorBits = std::bit_cast<std::uint32_t>(kLevelFloor);
    const std::uint32_t maxBits = std::bit_cast<std::uint32_t>(std::numeric_limits<float>::max());
    const std::uint32_t floorBucket = bucketOfAmplitude(kLevelFloor);
    const std::uint32_t maxBucket = bucketOfAmplitude(std::numeric_limits<float>::max());
    // Buckets that no finite amplitude reaches start at infinity; the NaN after the last bucket
    // stops every step.
    m_edges.assign(kBuckets + 1, std::numeric_limits<float>::infinity());
    m_edges[kBuckets] = std::numeric_limits<float>::quiet_NaN();
    for (std::uint32_t j = 0; j < kBuckets; ++j) {
        if (j <= floorBucket) {
            m_edges[j] = 0.0f;
            continue;
        }
        if (j > maxBucket) {
            break;
        }
        std::uint32_t below = floorBits, at = maxBits;
        while (at - below > 1) {
            const std::uint32_t mid = below + (at - below) / 2;
            (bucketOfAmplitude(std::bit_cast<float>(mid)) >= j ? at : below) = mid;
        }
        m_edges[j] = std::bit_cast<float>(at);
    }
    if (floorBucket >= maxBucket) {
        m_cellBase = 0;
        m_cellShift = 31;
        m_firstBucket.assign(1, static_cast<std::uint16_t>(floorBucket));
        m_oneEdgePerCell = kBuckets - 1 - floorBucket <= 1;
        return;
    }
    const std::uint32_t lowBits = std::bit_cast<std::uint32_t>(m_edges[floorBucket + 1]);
    const std::uint32_t highBits = std::bit_cast<std::uint32_t>(m_edges[maxBucket]);
    // The coarsest cells that hold at most one bucket edge each (256 per octave for 0.05 dB
    // buckets), within a table of at most 2^16 cells.
    for (std::uint32_t shift = 20; shift >= 8; --shift) {
        const std::uint32_t cells = (highBits >> shift) - (lowBits >> shift) + 1;
        if (cells > (1u << 16)) {
            break;
        }
        m_cellShift = shift;
        m_cellBase = lowBits >> shift;
        m_firstBucket.resize(cells);
        m_firstBucket[0] = static_cast<std::uint16_t>(floorBucket);
        for (std::uint32_t c = 1; c < cells; ++c) {
            m_firstBucket[c] = static_cast<std::uint16_t>(
                bucketOfAmplitude(std::bit_cast<float>((m_cellBase + c) << shift)));
        }
        // The last cell also holds infinity, which reaches the last bucket.
        m_oneEdgePerCell = kBuckets - 1 - m_firstBucket[cells - 1] <= 1;
        for (std::uint32_t c = 0; c + 1 < cells && m_oneEdgePerCell; ++c) {
            m_oneEdgePerCell = m_firstBucket[c + 1] - m_firstBucket[c] <= 1;
        }
        if (m_oneEdgePerCell) {
            break;
        }
    }
}

void BinHistograms::Add(std::span<const float> values)
{
    const std::uint32_t n = std::min<std::size_t>(m_count, values.size());
    const float lo = m_lo;
    const float width = m_width;
    const float* v = values.data();
    std::uint32_t* rows = m_rows.data();
    // Bucket indices first, then the scattered increments, independent of each other, so that
    // their cache misses overlap.
    for (std::uint32_t i = 0; i < n; ++i) {
        rows[i] = BucketOf(v[i], lo, width) + i * kRowStride;
    }
    std::uint32_t* counts = m_counts.data();
    for (std::uint32_t i = 0; i < n; ++i) {
        ++counts[rows[i]];
    }
    ++m_total;
}

namespace {

// Level buckets of a chunk of amplitudes, in two passes. The first, on the bits alone, vectorises:
// the amplitude with the floor applied (negatives, NaN and values at or below the floor read as the
// floor; non-negative floats order as their bits do as signed integers) and the table cell it falls
// in. The second takes the bucket of the cell's lowest amplitude and steps over each edge the
// amplitude reaches (at most one when a cell holds at most one edge).
template <bool OneEdgePerCell> struct LevelBucketer {
    static constexpr std::uint32_t kChunk = 64;

    const float* edges;
    const std::uint16_t* firstBucket;
    std::uint32_t base;
    std::uint32_t shift;
    std::uint32_t last;

    XQ_HISTOGRAM_INLINE void operator()(const float* amplitudes, std::uint32_t n, std::uint32_t* out) const
    {
        constexpr std::int32_t kFloorBits = std::bit_cast<std::int32_t>(kLevelFloor);
        constexpr std::int32_t kInfinityBits = 0x7f800000;
        float floored[kChunk];
        std::uint32_t cells[kChunk];
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::int32_t bits = std::bit_cast<std::int32_t>(amplitudes[i]);
            const std::int32_t a = bits > kFloorBits && bits <= kInfinityBits ? bits : kFloorBits;
            floored[i] = std::bit_cast<float>(a);
            const std::uint32_t high = static_cast<std::uint32_t>(a) >> shift;
            const std::uint32_t cell = high > base ? high - base : 0;
            cells[i] = cell < last ? cell : last;
        }
        for (std::uint32_t i = 0; i < n; ++i) {
            const float a = floored[i];
            std::uint32_t b = firstBucket[cells[i]];
            if constexpr (OneEdgePerCell) {
                b += a >= edges[b + 1] ? 1 : 0;
            } else {
                while (a >= edges[b + 1]) {
                    ++b;
                }
            }
            out[i] = b;
        }
    }
};

// Histogram by histogram, so that one histogram's counts of the sets, whose levels lie close
// together, share cache lines. Increments of one histogram often hit one counter, each waiting for
// the one before; four histograms side by side keep independent increments in flight. The bucket
// indices of a chunk of histograms come first, set by set, in bucket(values, count, out) passes.
template <typename Bucketer>
XQ_HISTOGRAM_INLINE void CountSets(std::uint32_t* counts, std::uint32_t stride, const float* const* sets,
                                   std::uint32_t setCount, std::uint32_t n, const Bucketer& bucket)
{
    constexpr std::uint32_t kChunk = Bucketer::kChunk;
    constexpr std::uint32_t kSets = 16;
    std::uint32_t rows[kSets * kChunk];
    for (std::uint32_t s0 = 0; s0 < setCount; s0 += kSets) {
        const std::uint32_t m = std::min(kSets, setCount - s0);
        for (std::uint32_t i0 = 0; i0 < n; i0 += kChunk) {
            const std::uint32_t c = std::min(kChunk, n - i0);
            for (std::uint32_t s = 0; s < m; ++s) {
                bucket(sets[s0 + s] + i0, c, rows + s * kChunk);
            }
            std::uint32_t* chunk = counts + static_cast<std::size_t>(i0) * stride;
            std::uint32_t i = 0;
            for (; i + 4 <= c; i += 4) {
                std::uint32_t* row = chunk + static_cast<std::size_t>(i) * stride;
                for (std::uint32_t s = 0; s < m; ++s) {
                    const std::uint32_t* b = rows + s * kChunk + i;
                    ++row[b[0]];
                    ++row[stride + b[1]];
                    ++row[2 * stride + b[2]];
                    ++row[3 * stride + b[3]];
                }
            }
            for (; i < c; ++i) {
                std::uint32_t* row = chunk + static_cast<std::size_t>(i) * stride;
                for (std::uint32_t s = 0; s < m; ++s) {
                    ++row[rows[s * kChunk + i]];
                }
            }
        }
    }
}

// Buckets through the logarithm, for amplitudes counted into histograms without level edges.
struct LogBucketer {
    static constexpr std::uint32_t kChunk = 64;

    float lo;
    float width;

    XQ_HISTOGRAM_INLINE void operator()(const float* amplitudes, std::uint32_t n, std::uint32_t* out) const
    {
        for (std::uint32_t i = 0; i < n; ++i) {
            out[i] = BucketOf(LevelToDB(amplitudes[i]), lo, width);
        }
    }
};

// What the counting code reads of a set of histograms.
struct CountTables {
    std::uint32_t* counts;
    std::uint32_t stride;
    bool levels;
    bool oneEdgePerCell;
    float lo;
    float width;
    const float* edges;
    const std::uint16_t* firstBucket;
    std::uint32_t base;
    std::uint32_t shift;
    std::uint32_t last;
};

XQ_HISTOGRAM_INLINE void CountWith(const CountTables& t, const float* const* sets, std::uint32_t setCount,
                                   std::uint32_t n)
{
    if (!t.levels) {
        CountSets(t.counts, t.stride, sets, setCount, n, LogBucketer{t.lo, t.width});
    } else if (t.oneEdgePerCell) {
        const LevelBucketer<true> bucket{t.edges, t.firstBucket, t.base, t.shift, t.last};
        CountSets(t.counts, t.stride, sets, setCount, n, bucket);
    } else {
        const LevelBucketer<false> bucket{t.edges, t.firstBucket, t.base, t.shift, t.last};
        CountSets(t.counts, t.stride, sets, setCount, n, bucket);
    }
}

void CountBaseline(const CountTables& t, const float* const* sets, std::uint32_t setCount, std::uint32_t n)
{
    CountWith(t, sets, setCount, n);
}

// Integer and comparison work only, so the eight-wide build counts exactly as the four-wide one.
#if defined(__x86_64__)
__attribute__((target("avx2")))
#endif
void CountAvx2(const CountTables& t, const float* const* sets, std::uint32_t setCount, std::uint32_t n)
{
    CountWith(t, sets, setCount, n);
}

} // namespace

void BinHistograms::CountLevelSets(const float* const* sets, std::uint32_t setCount, std::uint32_t n)
{
    const CountTables tables{m_counts.data(),
                             kRowStride,
                             m_levels,
                             m_oneEdgePerCell,
                             m_lo,
                             m_width,
                             m_edges.data(),
                             m_firstBucket.data(),
                             m_cellBase,
                             m_cellShift,
                             m_levels ? static_cast<std::uint32_t>(m_firstBucket.size()) - 1 : 0};
    (m_usesAvx2 ? CountAvx2 : CountBaseline)(tables, sets, setCount, n);
    m_total += setCount;
}

void BinHistograms::AddLevels(std::span<const float> amplitudes)
{
    const float* set = amplitudes.data();
    CountLevelSets(&set, 1, static_cast<std::uint32_t>(std::min<std::size_t>(m_count, amplitudes.size())));
}

void BinHistograms::AddLevelSets(std::span<const float* const> sets)
{
    CountLevelSets(sets.data(), static_cast<std::uint32_t>(sets.size()), m_count);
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
        const std::uint32_t* counts = m_counts.data() + static_cast<std::size_t>(i) * kRowStride;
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
        const std::uint32_t* counts = m_counts.data() + static_cast<std::size_t>(i) * kRowStride;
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
