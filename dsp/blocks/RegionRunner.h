#pragma once

#include "dsp/blocks/MultichannelBuffer.h"
#include "dsp/blocks/Region.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace DSP {

// The job through which an offline region run reads the stored audio, writes the result back and
// reports. All operations are called from the thread that runs the region.
class RegionJob {
public:
    virtual ~RegionJob();
    virtual std::uint64_t GetLength() = 0;
    // A length of 0 means there is nothing to do.
    virtual void GetSpan(std::uint64_t& start, std::uint64_t& length) = 0;
    virtual std::shared_ptr<Region> GetRegion() = 0;
    virtual void SetRunSettings(std::int32_t count, bool flag) = 0;
    virtual bool Read(std::uint64_t start, std::uint32_t count, float** destination) = 0;
    virtual bool Write(std::uint64_t start, std::uint32_t count, float** source) = 0;
    virtual bool IsCancelled() = 0;
    virtual void SetProgress(float fraction) = 0;
    virtual void SetStatusText(const char* text) = 0;
    virtual bool HasAuxInput() = 0;
    virtual void ReadAuxInput(MultichannelBuffer& out, std::uint64_t start, std::uint32_t count) = 0;
};

// What a region run needs of the element it drives. The element framework completes it for its
// elements; every call comes from the thread that runs the region, with the host's processing lock
// held.
class RegionRunElement {
public:
    virtual ~RegionRunElement();
    virtual std::uint32_t GetNumChannels() const = 0;
    virtual float GetSamplingRate() const = 0;
    virtual std::uint32_t GetProcessingLatency() const = 0;
    virtual std::uint32_t GetMaxBlockSize() const = 0;
    virtual bool ModifiesAudio() const = 0;
    virtual bool ResetFullyBetweenRegions() const { return true; }
    virtual std::int32_t ProcessesFullRegionBlocks() const { return 0; }
    virtual void GetRegionRunSettings(std::int32_t& count, bool& flag) const
    {
        count = 32;
        flag = true;
    }
    virtual void Reset() = 0;
    virtual void ResetLaneBuffers() = 0;
    // The view is valid during the call only.
    virtual void SetRegionAuxInput(MultichannelBufferView<float>) {}
    // The transport the element sees while a piece runs: playing at this sample position.
    virtual void SetRegionTimeline(std::uint64_t samplePosition) = 0;
    virtual void ClearRegionTimeline() = 0;
    virtual void ProcessInPlace(std::uint32_t numFrames, float** channels) = 0;
    // The display name when one is set, else the element's name.
    virtual std::string GetRunName() const = 0;
    // Latency + 2 x sampling rate, in samples.
    virtual std::uint32_t GetRegionMargin() const;
};

// Processes stored audio restricted to a region: the region is split into pieces, every piece is
// run over its padded range and confined to the region by time fades (plain mode), by crossover
// bands (band mode) or by a smoothed spectral mask (mask mode). Runs on the caller's thread.
class RegionRunner {
public:
    explicit RegionRunner(RegionRunElement& element) : m_element(element) {}

    bool RunRegion(RegionJob& job);
    bool RunRegionPiece(RegionJob& job, const Region& piece, float progressStart, float progressEnd,
                        const std::string& statusSuffix);
    value_range<std::uint64_t> GetRegionPieceRange(const Region& piece, std::uint64_t sourceLength) const;
    std::vector<value_range<std::uint64_t>> ProcessRegionPieces(std::shared_ptr<Region> region,
                                                                std::uint64_t sourceLength) const;

private:
    RegionRunElement& m_element;
};

} // namespace DSP
