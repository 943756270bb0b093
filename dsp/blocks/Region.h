#pragma once

#include "dsp/blocks/PolygonBag.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Util {
class DataStream;
}

namespace DSP {

// A selection in the time-frequency plane of a clip: polygons whose x is a sample position and y a
// frequency in Hz, with a fade time (ms) for its time edges and a frequency smoothing amount for
// its frequency edges. Shared between owners through shared pointers; no locks: it belongs to the
// thread that processes with it.
class Region {
public:
    static constexpr std::int32_t kMagic = 0xA7EA13;
    static constexpr std::int32_t kMagicWithoutSmoothing = 0xA7EA00;

    Region(float fadeTimeMs, float frequencySmoothing);
    Region(PolygonBag polygons, float fadeTimeMs, float frequencySmoothing);

    PolygonBag& GetPolygons() { return m_polygons; }
    const PolygonBag& GetPolygons() const { return m_polygons; }

    // A new region from the stream, or null for a wrong magic, missing data or an inconsistent
    // record (counts beyond the stream, loop indices beyond the loops read).
    static std::unique_ptr<Region> Read(Util::DataStream& stream);

    // Analysis window duration (s) that suits the region's polygons.
    float GetAnalysisWindowTime(float sampleRate) const;

    virtual void GetBounds(value_range<std::uint64_t>& samples, value_range<float>& frequencies) const;
    virtual ~Region();
    virtual value_range<std::uint64_t> GetSampleRange() const;
    virtual value_range<float> GetFrequencyRange() const;
    virtual std::uint64_t GetNumSamples() const;
    virtual bool CoversAllFrequencies(float sampleRate) const;
    virtual bool IsTimeSelection(float sampleRate) const;
    virtual float GetFadeTime() const;
    virtual void SetFadeTime(float ms);
    virtual float GetEdgeFadeTime() const;
    virtual void SetEdgeFadeTime(float ms);
    virtual float GetFrequencySmoothing() const;
    virtual void SetFrequencySmoothing(float amount);
    virtual void Offset(std::int64_t samples, float hz);
    virtual bool HasPolygons() const;
    virtual bool IsRectangle() const;
    virtual bool IsEqual(const Region& other) const;
    virtual std::unique_ptr<Region> Clone() const;
    // False when the stream fails; what was written before stays in it.
    virtual bool Write(Util::DataStream& stream) const;
    // The region as text on standard output, for debugging.
    virtual void Print() const;

    Region(const Region&) = delete;
    Region& operator=(const Region&) = delete;

private:
    PolygonBag m_polygons;
    float m_fadeTime;
    float m_frequencySmoothing;
};

// True when `outer` contains `inner` (an empty inner is contained in anything).
template <class T> bool RangeContains(const value_range<T>& outer, const value_range<T>& inner)
{
    return inner.IsEmpty() || (!outer.IsEmpty() && outer.min <= inner.min && inner.max <= outer.max);
}

struct PolygonTimeSpan {
    std::uint32_t polygon = 0;
    std::uint64_t first = 0;
    std::uint64_t last = 0;
};

// Regions whose polygons lie close together in time (gap in samples), in ascending order of start.
std::vector<std::shared_ptr<Region>> SplitRegionByTime(std::shared_ptr<Region> region, std::uint32_t maxGap);
// Smallest power of two, at least 8, not below windowTime x 0.7 x rate.
std::uint32_t GetAnalysisFFTSize(float windowTime, float sampleRate);
// The samples to process for a region: its range widened by the margin its fades need.
value_range<std::uint64_t> GetPaddedSampleRange(const Region& region, float sampleRate,
                                                std::uint64_t totalLength);

} // namespace DSP
