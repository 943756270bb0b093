#pragma once

#include "dsp/meters/DataStreamHelper.h"

#include <cstdint>
#include <memory>

// Publishes the signal an equalizer element has just processed as the data stream result
// "SmoothNDimAudioDataStream" with the one stream 0 "SmoothAudioDataStream", in 1024-frame blocks.
// - construction, destruction: with the owning element's, outside processing (allocate).
// - BeginBlock, the writer's view and End, Reset: processing thread under the processing lock;
//   no allocation for blocks up to the frame count given at construction.
namespace DSP::Meter {

class EQStreamPublisher {
public:
    static constexpr std::uint32_t kBlockLength = 1024;

    // The delegate is registered on element; maxBlockFrames sizes the combined buffer.
    template <class E> EQStreamPublisher(E* element, std::uint32_t channels, std::uint32_t maxBlockFrames)
    {
        DataStreamHelper::Options options;
        options.NewMeterDelegate(element, {{0, "SmoothAudioDataStream"}}, {{0, channels}},
                                 "SmoothNDimAudioDataStream", kBlockLength);
        Build(std::move(options), maxBlockFrames);
    }
    ~EQStreamPublisher();
    EQStreamPublisher(const EQStreamPublisher&) = delete;
    EQStreamPublisher& operator=(const EQStreamPublisher&) = delete;

    // The block's combined buffer holds frames frames; write stream 0 through the writer's view.
    // The block is turned into results when the writer ends (also for 0 frames).
    DataStreamHelper::BlockWriter BeginBlock(std::uint32_t frames) { return m_helper->BeginBlock(frames); }
    void Reset() { m_helper->Reset(); }

    MeterResultDelegate<DataStreamResult>* GetDelegate() const { return m_helper->GetDelegate(); }
    DataStreamHelper& GetHelper() { return *m_helper; }

private:
    void Build(DataStreamHelper::Options&& options, std::uint32_t maxBlockFrames);

    std::unique_ptr<DataStreamHelper> m_helper;
};

} // namespace DSP::Meter
