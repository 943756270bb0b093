#pragma once

#include "ml/SpectralSourceSeparatorOptions.h"

#include <cstdint>
#include <memory>
#include <span>

namespace SourceSeparationTwo {

// Buffers handed to one model step: `count` floats in each of `bufferCount` buffers (only the low
// 32 bits of the count are used). A buffer holds frames one after another, each frame a run of
// bins, each bin a real and an imaginary float.
template <typename T> struct InferenceBufferView {
    std::uint64_t count = 0;
    T* const* buffers = nullptr;
    std::uint64_t bufferCount = 0;
};
// One buffer per channel.
using InferenceInput = InferenceBufferView<const float>;
// One buffer per channel and stem, in the order channel × stems + stem.
using InferenceOutput = InferenceBufferView<float>;

// One model step of a spectral separator, with recurrent state carried from step to step.
// Not safe for concurrent use: Process, RecurrentStates and resetting the state come from one
// thread at a time (the processing thread, or a worker without a pool).
class SpectralSourceSeparatorInference {
public:
    // Packs the input, runs the model, unpacks the separated spectra and carries the state. Never
    // throws, never allocates; when the model cannot run the output is zeros.
    virtual void Process(const InferenceInput& input, const InferenceOutput& output) noexcept = 0;
    // The recurrent-state inputs, one buffer per state pair; the caller may change their contents
    // (zeros reset the state) but not their sizes.
    virtual std::span<const std::span<float>> RecurrentStates() noexcept = 0;
    virtual ~SpectralSourceSeparatorInference() = default;

    // False when construction failed (no runtime, no model, a model that does not fit the
    // options): Process then only writes zeros. Any thread.
    virtual bool IsUsable() const noexcept = 0;
    // Runs whose library call failed since construction (their output is zeros). Any thread.
    virtual std::uint64_t FailedRuns() const noexcept = 0;
};

// The inference of options.backend, with its warm-up run; none for a backend that has no
// inference. Allocates and may block on the library loader: not for the audio thread.
std::unique_ptr<SpectralSourceSeparatorInference> CreateInference(const SpectralSourceSeparatorOptions& options);

} // namespace SourceSeparationTwo
