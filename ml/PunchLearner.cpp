/*
 * Runs one segment of audio through a band splitter into four learning compressors and collects
 * their deviations. Reset has to open each segment, since it starts the learning that GetResult
 * ends. A full segment can still give no result if the compressors' warm-up is not over.
 */
#include "ml/PunchLearner.h"

#include <algorithm>
#include <cmath>

namespace DSP {

PunchLearner::PunchLearner(CompressorForBand compressorForBand, BandSplitter splitter, float sampleRate,
                           float segmentSeconds)
    : m_compressorForBand(std::move(compressorForBand)), m_splitter(std::move(splitter)),
      m_segmentFrames(static_cast<std::int32_t>(std::floor(segmentSeconds * sampleRate)))
{
}

void PunchLearner::Reset()
{
    m_processed = 0;
    for (int band = 0; band < 4; ++band) {
        PunchCompressor& compressor = m_compressorForBand(band);
        compressor.Reset();
        compressor.StartLearning();
    }
}

void PunchLearner::Process(const MultichannelBufferView<float>& block)
{
    const auto frames = static_cast<std::int32_t>(block.frames);
    const std::int32_t used = std::min(m_segmentFrames - m_processed, frames);
    if (used <= 0) {
        return;
    }
    const BandBlocks bands = m_splitter(block.Prefix(static_cast<std::uint32_t>(used)));
    for (int band = 0; band < 4; ++band) {
        m_compressorForBand(band).Process(bands[static_cast<std::size_t>(band)]);
    }
    // Counts the whole block even when a part was used: with 900 of 1000 frames done, a block of
    // 256 uses 100 and leaves 1156. Later blocks then return early, so the count stops growing.
    m_processed += frames;
}

std::optional<std::array<float, 4>> PunchLearner::GetResult()
{
    if (m_processed < m_segmentFrames) {
        return std::nullopt;
    }
    std::array<float, 4> deviations{};
    bool valid = true;
    for (int band = 0; band < 4; ++band) {
        PunchCompressor& compressor = m_compressorForBand(band);
        const std::optional<float> deviation = compressor.GetLearnedDeviation();
        // Comes after the read because it clears the statistics. The loop goes on past an invalid
        // band so that all four stop learning.
        compressor.StopLearning();
        valid = valid && deviation.has_value();
        deviations[static_cast<std::size_t>(band)] = deviation.value_or(0.0f);
    }
    if (!valid) {
        return std::nullopt;
    }
    return deviations;
}

} // namespace DSP
