#pragma once

#include "dsp/element/ElementDispatcher.h"
#include "dsp/meters/DataStreamHelper.h"

#include <memory>

// "Smooth Audio Streamer": publishes the audio it sees, unchanged, in 1024-frame blocks as the
// data stream "SmoothAudioDataStream" (stream 0 of the same name). It never writes its input.
// - construction, destruction: outside processing (allocate).
// - ProcessInPlaceInternal: processing thread under the processing lock; no allocation, no lock.
namespace DSP::Meter {

class SmoothAudioStreamer : public ElementDispatcher {
public:
    SmoothAudioStreamer(ElementHost* host, float samplingRate, ChannelConfig config,
                        XqCore::Private::String name = "Smooth Audio Streamer");
    ~SmoothAudioStreamer() override;

    MeterResultDelegate<DataStreamResult>* GetResultDelegate() const { return m_helper->GetDelegate(); }
    DataStreamHelper& GetHelper() { return *m_helper; }

protected:
    void ProcessInPlaceInternal(std::uint32_t frames, float** channels) override;

private:
    std::unique_ptr<DataStreamHelper> m_helper;
};

} // namespace DSP::Meter
