#pragma once

#include "dsp/blocks/MultichannelBuffer.h"
#include "dsp/fft/ProcessingMemoryPool.h"
#include "ml/SeparationModelRunner.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Splits a multichannel stream into the stems that a spectrogram model estimates: an STFT whose
// magnitude frames are gathered into model windows, soft masks from the model's estimates on the
// mixture's complex spectrum, and overlap-add resynthesis of every stem. Model windows run on the
// caller's thread (one instance) or on worker threads (2 to 8 instances).
// Threads: every operation from one thread at a time (the owner's; a background task in the
// product). Construction, SetProcessingOptions and destruction allocate and wait for pending
// windows. ProcessInPlace/Process take the per-hop scratch from the memory pool (the default pool
// is the heap; with one instance and a reserved pool they allocate nothing), start a task per
// window with several instances, and block only while a window still owes the block that is due.
// Window tasks run on their own threads and touch only their worker's runner and buffers and the
// stem delay line (under its lock).
namespace SourceSepTFLite {

class SourceSeparator {
public:
    struct ModelOptions {
        const std::byte* modelData = nullptr; // not copied: must outlive the separator
        std::size_t modelSize = 0;
        float modelSampleRate = 44100.0f;
        std::int32_t fftSize = 4096;
        std::int32_t hopSize = 1024;
        std::vector<std::string> outputTensorNames; // one per stem, in stem order
    };

    struct StemSettings {
        float gain = 1.0f;
        float maskExponent = 1.0f;
    };

    struct ProcessingOptions {
        float windowAdvance = 1.0f; // read only with crossfadeWindows
        bool crossfadeWindows = false;
        std::int32_t lookAheadFrames = 0;          // read only with reconstructPhase
        std::int32_t reconstructionIterations = 0; // read only with reconstructPhase
        bool reconstructPhase = false;
        std::int32_t modelInstances = 1; // 1 to 8
        std::int32_t maxInstanceStagger = 0;
        bool varyInstancePitch = true;
    };

    // The model's runner from the installed factory (CreateModelRunner); throws std::runtime_error
    // when there is none or it refuses the model, std::invalid_argument for unusable shapes or
    // names.
    SourceSeparator(float sampleRate, std::int32_t channels, const ModelOptions& model,
                    std::int32_t numInterpreterThreads);
    // With a runner made by the caller (modelData and modelSize are not read).
    SourceSeparator(float sampleRate, std::int32_t channels, const ModelOptions& model,
                    std::unique_ptr<ModelRunner> runner);
    ~SourceSeparator();
    SourceSeparator(const SourceSeparator&) = delete;
    SourceSeparator& operator=(const SourceSeparator&) = delete;

    // Any frame count of N channels, replaced by the gain-weighted sum of the stems, delayed by
    // GetLatencyFrames.
    void ProcessInPlace(const DSP::MultichannelBufferView<float>& block);
    // Output channel j × N + i gets stem j of input channel i, delayed likewise.
    void Process(const DSP::MultichannelBufferView<float const>& input, const DSP::MultichannelBufferView<float>& output);

    // Throws std::invalid_argument (nothing changed) for instances outside 1..8, a crossfade
    // advance whose period is not 1..T frames, or negative reconstruction settings.
    void SetProcessingOptions(const ProcessingOptions& options);
    void Reset();
    std::int32_t GetLatencyFrames(const ProcessingOptions& options) const;
    void SetStemGain(std::int32_t stem, float gain);
    void SetStemMaskExponent(std::int32_t stem, float exponent);
    // Null: the separator's own heap pool.
    void SetMemoryPool(DSP::ProcessingMemoryPool* pool);
    // Waits for every window that is still running.
    void WaitForPendingWindows();

    std::int32_t StemCount() const;
    std::int32_t ChannelCount() const;
    std::int32_t HopSize() const;
    std::int32_t FftSize() const;
    // Windows whose model run failed or threw; they delivered silence. Any thread.
    std::uint64_t FailedWindows() const;

    class Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace SourceSepTFLite
