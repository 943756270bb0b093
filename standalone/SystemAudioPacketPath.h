#pragma once

#include "dsp/blocks/MultichannelBuffer.h"
#include "dsp/fft/ProcessingMemoryPool.h"
#include "dsp/filters/ResamplerEngine.h"
#include "platform/audiocapture/LoopbackCapture.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace Plumbline {

// Turns captured interleaved fragments into two-channel blocks at the analysis rate: the front
// pair by the channel map (a mono stream feeds both), and, when the stream runs at another rate,
// the resampler in blocks of 1024 input frames. A fragment longer than maxFramesPerPacket is
// dropped whole, so every fragment fits what Configure reserved. Frames held for the converter
// stay across a reopening, whatever the new rate, and go on with the next stream's frames.
//
// Threads: everything on the capture thread. Configure allocates (at every opening); Deliver
// neither allocates nor locks.
class SystemAudioPacketPath {
public:
    using Callback = std::function<void(DSP::MultichannelBufferRef<float>)>;
    static constexpr std::uint32_t kConverterBlock = 1024;

    SystemAudioPacketPath(Callback callback, std::uint32_t maxFramesPerPacket, std::uint32_t sampleRate);
    ~SystemAudioPacketPath();
    SystemAudioPacketPath(const SystemAudioPacketPath&) = delete;
    SystemAudioPacketPath& operator=(const SystemAudioPacketPath&) = delete;

    // Prepares for a stream of this format: makes, keeps or removes the converter (held frames
    // stay) and reserves every block a fragment needs. False when no converter can be made for the
    // rate.
    bool Configure(const XqPlatform::AudioCapture::Format& format);
    // A fragment (null samples: that many frames of silence) handed to the callback in blocks, in
    // order: at the analysis rate one block of the held frames and the fragment's. False, with
    // nothing delivered or held, for a fragment longer than maxFramesPerPacket.
    bool Deliver(const float* interleaved, std::uint32_t frames);

    // The converter in use, or null at the analysis rate.
    XqResampler::ResamplerEngine* GetConverter() const { return m_converter.get(); }
    std::uint32_t GetHeldFrames() const { return m_pending.frameCount; }

private:
    struct DestroyEngine {
        void operator()(XqResampler::ResamplerEngine* engine) const { XqResampler::ResamplerEngine::Destroy(engine); }
    };

    void Convert();

    Callback m_callback;
    std::uint32_t m_maxFrames;
    std::uint32_t m_sampleRate;
    std::uint32_t m_rate = 0;
    std::uint32_t m_channels = 0;
    std::uint32_t m_left = 0;
    std::uint32_t m_right = 0;
    DSP::MultichannelBuffer m_pending;
    std::unique_ptr<XqResampler::ResamplerEngine, DestroyEngine> m_converter;
    std::uint32_t m_converterRate = 0;
    DSP::SimpleProcessingMemoryPool m_scratch;
};

} // namespace Plumbline
