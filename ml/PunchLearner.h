#pragma once

#include "ml/PunchCompressor.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

// Learns the punch of four bands over one segment: each block is split into bands and every band
// feeds its own compressor in learning mode; a full segment gives the four learned deviations.
// One thread at a time; no allocation after construction (the splitter's own work aside).
namespace DSP {

class PunchLearner {
public:
    using BandBlocks = std::array<MultichannelBufferView<float>, 4>;
    using CompressorForBand = std::function<PunchCompressor&(int band)>;
    // Four bands of the block, each as long as the block, lowest first.
    using BandSplitter = std::function<BandBlocks(const MultichannelBufferView<float>& block)>;

    PunchLearner(CompressorForBand compressorForBand, BandSplitter splitter, float sampleRate, float segmentSeconds);

    // A new segment: every band's compressor is reset and starts learning.
    void Reset();
    // Frames past the end of the segment are not used.
    void Process(const MultichannelBufferView<float>& block);
    // Nothing before the segment is full (learning goes on); otherwise the compressors stop
    // learning and their deviations come back when all four are valid.
    std::optional<std::array<float, 4>> GetResult();

    std::int32_t GetSegmentFrames() const { return m_segmentFrames; }

private:
    CompressorForBand m_compressorForBand;
    BandSplitter m_splitter;
    std::int32_t m_segmentFrames;
    std::int32_t m_processed = 0;
};

} // namespace DSP
