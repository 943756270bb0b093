#pragma once

#include "dsp/blocks/MultichannelBuffer.h"
#include "dsp/fft/ProcessingMemoryPool.h"
#include "dsp/filters/BlockProcessor.h"
#include "dsp/filters/STFTFrontEnd.h"
#include "ml/OnnxRuntime.h"
#include "ml/SpectralSourceSeparatorInference.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Hop-by-hop spectral separation of a stream into the stems of a separation model: an STFT at the
// host rate whose bins match the model's, an optional mid/side pair, a short spectral history, one
// model step per hop, the bins above the model's range shared out by the stems' energy near the
// top of that range, the residual (mix minus stems) and the re-synthesis of every output.
// Threads: construction and destruction allocate and may block (model loading). Process and Reset:
// the owner's one thread; no allocation (scratch from the pool reserved up front) and no lock of
// its own; the model step is the inference's (the runtime's session run allocates inside it, so
// the owner must not be the audio thread).
namespace SourceSeparationTwo {

struct SeparatorConfig {
    SpectralSourceSeparatorOptions options;
    // The callers' largest block. The hop framing takes blocks of any length without allocating,
    // so nothing is sized by it.
    std::int32_t maxBlockSize = 8192;
    bool midSide = false;
    // Null: the separator keeps a pool of its own.
    DSP::ProcessingMemoryPool* memoryPool = nullptr;
};

// The model instances that options.backend and options.channelMode ask for, for `channels`
// channels; empty slots for a backend without an inference. Allocates and may load the runtime.
std::vector<std::unique_ptr<SpectralSourceSeparatorInference>> MakeInferenceInstances(
    std::int32_t channels, const SpectralSourceSeparatorOptions& options,
    OnnxRuntime::Loader& loader = OnnxRuntime::ProcessLoader());

// The default options, built once while the library loads, for latency queries.
const SpectralSourceSeparatorOptions& DefaultSeparatorOptions();

// Frame sizes at host rate H for a model of rate M, FFT size N and hop: the host FFT scaled by H / M
// so that host bin k is model bin k.
struct HostFrameSizes {
    std::int32_t hostFftSize = 0;
    std::int32_t hostHop = 0;
    std::int32_t spectrumLength = 0; // floats of one spectrum: at least the model's bins
};
HostFrameSizes ComputeHostFrameSizes(float hostRate, float modelRate, std::int32_t fftSize, std::int32_t hopSize);

// Samples at the host rate by which the re-synthesised output trails the input.
std::int32_t SeparatorLatency(float hostRate, float modelRate, std::int32_t fftSize, std::int32_t hopSize,
                              std::int32_t numFrames, std::int32_t numContextFrames);

// The last few spectra of each channel in one ring per channel.
class SpectrumHistory {
public:
    void Setup(std::int32_t channels, std::int32_t slots, std::int32_t slotLength);
    void Clear();
    // One spectrum per channel into the slot at the write index, which then advances.
    void Push(const float* const* spectra);
    // Each channel's slots oldest first, back to back (slots × slot length floats per channel).
    void Read(float* const* into) const;

private:
    std::vector<std::vector<float>> m_rings;
    std::int32_t m_slots = 0;
    std::int32_t m_slotLength = 0;
    std::int32_t m_writeIndex = 0;
};

// Receives output 0 and output 1 of every hop, C channels of one hop each (left and right when the
// separator works in mid/side). Called on the separator's thread, inside Process.
struct SeparatorCallbacks {
    std::function<void(const DSP::MultichannelBufferView<float>&)> first;
    std::function<void(const DSP::MultichannelBufferView<float>&)> second;
};

// The per-hop spectral work: framing, analysis, history, synthesis. The model step is passed in.
class SpectralFrameEngine {
public:
    // Input spectra (C channels of numFrames spectra, oldest first) and output spectra (C × O,
    // output o of channel c at c × O + o), each spectrum `spectrumLength` floats.
    using ModelStep = std::function<void(float* const* history, float* const* outputs)>;

    SpectralFrameEngine(float hostRate, std::int32_t channels, std::int32_t outputs, std::int32_t maxBlockSize,
                        const SpectralSourceSeparatorOptions& options, std::int32_t normalisation, bool midSide,
                        DSP::ProcessingMemoryPool* pool);

    // In place on channels 0 … C − 1 of the block; any frame count.
    void Process(const DSP::MultichannelBufferView<float>& block, const ModelStep& model,
                 const SeparatorCallbacks& callbacks);
    void Reset();

    std::uint32_t GetMemoryRequirement() const;
    std::int32_t HostHop() const { return m_sizes.hostHop; }
    std::int32_t HostFftSize() const { return m_sizes.hostFftSize; }
    std::int32_t SpectrumLength() const { return m_sizes.spectrumLength; }
    float FftScale() const { return m_fftScale; }

private:
    void Step(DSP::BlockProcessor::Block<const float> input, DSP::BlockProcessor::Block<float> output,
              const ModelStep& model, const SeparatorCallbacks& callbacks);
    float InputScale() const;

    std::int32_t m_channels;
    float m_hostSampleRate;
    std::int32_t m_outputs;
    float m_modelSampleRate;
    std::int32_t m_fftSize;
    std::int32_t m_hopSize;
    std::int32_t m_normalisation;
    bool m_midSide;
    HostFrameSizes m_sizes;
    std::int32_t m_numContextFrames;
    std::int32_t m_numFrames;
    std::int32_t m_outputFrames;
    std::unique_ptr<DSP::SimpleProcessingMemoryPool> m_ownedPool;
    DSP::ProcessingMemoryPool* m_pool;
    float m_fftScale = 1.0f;
    std::unique_ptr<STFTFrontEnd> m_inputStft;
    std::vector<std::unique_ptr<STFTFrontEnd>> m_outputStfts;
    // Cuts the stream into hops; its output trails the input by one hop.
    DSP::BlockProcessor m_frames;
    SpectrumHistory m_history;
    // The hop's input and each output's channels during a step.
    DSP::MultichannelBuffer m_work;
};

class SpectralSourceSeparator {
public:
    // The model instances follow options.backend and options.channelMode (none for values that
    // name none: then every stem is silent, the residual is the mix and no callback is called).
    SpectralSourceSeparator(float hostRate, std::int32_t channels, const SeparatorConfig& config);
    // With instances made by the caller, as many as the channel mode asks for (1, or one per channel).
    SpectralSourceSeparator(float hostRate, std::int32_t channels, const SeparatorConfig& config,
                            std::vector<std::unique_ptr<SpectralSourceSeparatorInference>> instances);
    ~SpectralSourceSeparator();
    SpectralSourceSeparator(const SpectralSourceSeparator&) = delete;
    SpectralSourceSeparator& operator=(const SpectralSourceSeparator&) = delete;

    // Channels 0 … C − 1 of the block are replaced by the sum of all outputs, which is the input
    // delayed by GetLatency().
    void Process(const DSP::MultichannelBufferView<float>& block, const SeparatorCallbacks& callbacks);
    void Reset();

    std::int32_t GetLatency() const;
    std::uint32_t GetMemoryRequirement() const;
    std::int32_t HostHop() const { return m_engine.HostHop(); }
    std::int32_t ChannelCount() const { return m_channels; }
    // False when there is no instance or one cannot run its model.
    bool HasUsableInstances() const;

private:
    void RunModel(float* const* history, float* const* outputs);
    void CompleteHighBand(const float* mixture, float* const* stems);

    std::int32_t m_channels;
    float m_hostSampleRate;
    std::unique_ptr<DSP::SimpleProcessingMemoryPool> m_ownedPool;
    DSP::ProcessingMemoryPool* m_pool;
    std::int32_t m_instanceCount;
    std::int32_t m_stems;
    std::int32_t m_outputs;
    std::int32_t m_fftSize;
    std::int32_t m_hopSize;
    float m_sampleRate;
    std::int32_t m_numFrames;
    std::int32_t m_numContextFrames;
    SpectralFrameEngine m_engine;
    std::vector<std::uint64_t> m_frameCounters;
    std::vector<std::unique_ptr<SpectralSourceSeparatorInference>> m_instances;
    std::int32_t m_channelMode;
    bool m_highBand;
    std::vector<float*> m_stemPointers;
    SpectralFrameEngine::ModelStep m_modelStep;
};

} // namespace SourceSeparationTwo
