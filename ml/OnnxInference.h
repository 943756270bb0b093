#pragma once

#include "ml/OnnxRuntime.h"
#include "ml/SpectralSourceSeparatorInference.h"

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace SourceSeparationTwo {

// A spectral separation model run by the ONNX runtime. Every tensor is made once, at
// construction, over buffers this object owns, and bound to the session once, so a step only
// rewrites buffer contents. The model comes from the resource archive.
// Threads: construction and destruction allocate and may block (library load, session creation):
// never on the audio thread. Process and RecurrentStates: one thread at a time, no allocation by
// this object, no lock (the runtime's own threads do the work). IsUsable, FailedRuns: any thread.
class OnnxInference final : public SpectralSourceSeparatorInference {
public:
    // A failure is logged once and leaves an unusable instance; nothing is thrown.
    OnnxInference(const SpectralSourceSeparatorOptions& options, std::int32_t skipWarmUpRun,
                  OnnxRuntime::Loader& loader = OnnxRuntime::ProcessLoader());
    ~OnnxInference() override;
    OnnxInference(const OnnxInference&) = delete;
    OnnxInference& operator=(const OnnxInference&) = delete;

    void Process(const InferenceInput& input, const InferenceOutput& output) noexcept override;
    std::span<const std::span<float>> RecurrentStates() noexcept override { return m_stateViews; }
    bool IsUsable() const noexcept override { return m_usable; }
    std::uint64_t FailedRuns() const noexcept override { return m_failedRuns.load(std::memory_order_relaxed); }

    // Why construction failed; empty for a usable instance.
    const std::string& FailureReason() const { return m_failure; }

private:
    // Where each dimension sits in a layout (-1: absent).
    struct Positions {
        int stem = -1;
        int channel = -1;
        int bin = -1;
        int frame = -1;
        int part = -1;
    };

    void Build(std::int32_t skipWarmUpRun);
    bool Run() noexcept;
    void Pack(const InferenceInput& input) noexcept;
    void Unpack(const InferenceOutput& output) noexcept;
    void ReleaseAll() noexcept;

    SpectralSourceSeparatorOptions m_options;
    const OnnxRuntime::Api* m_api = nullptr;
    OnnxRuntime::CApi::Env* m_env = nullptr;
    OnnxRuntime::CApi::Session* m_session = nullptr;
    OnnxRuntime::CApi::IoBinding* m_binding = nullptr;
    // Spectrogram tensor first, the state pairs after it in pair order.
    std::vector<OnnxRuntime::CApi::Value*> m_inputValues;
    std::vector<OnnxRuntime::CApi::Value*> m_outputValues;

    // The tensors wrap these: never resized or moved after construction.
    std::vector<float> m_input;
    std::vector<float> m_output;
    std::vector<std::int64_t> m_inputShape;
    std::vector<std::int64_t> m_outputShape;
    std::vector<std::vector<float>> m_stateInputs;
    std::vector<std::vector<float>> m_stateOutputs;
    std::vector<std::span<float>> m_stateViews;
    Positions m_inputPositions;
    Positions m_outputPositions;

    std::atomic<bool> m_usable{false};
    std::atomic<std::uint64_t> m_failedRuns{0};
    std::string m_failure;
};

} // namespace SourceSeparationTwo
