#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// Runs a processing stage that needs blocks of exactly N frames inside host blocks of any size,
// with a constant latency of N - 1 frames (N = 0 passes the host block through).
// Processing thread only: Begin, Next, End, Finish and Abort copy samples and never allocate once
// Reserve has sized the queues. Reserve, SetBlockSize and Reset: under the processing lock.
namespace DSP {

class FixedBlockAdapter {
public:
    using Offset = std::optional<std::int32_t>;

    FixedBlockAdapter(std::uint32_t inputQueues, std::uint32_t outputQueues, std::uint32_t auxiliaryQueues);

    void Reserve(std::uint32_t maxFrames, std::uint32_t blockSize);
    void SetBlockSize(std::uint32_t blockSize);
    std::uint32_t GetBlockSize() const { return m_blockSize; }
    std::uint32_t GetLatency() const { return m_blockSize > 0 ? m_blockSize - 1 : 0; }
    void Reset();

    // outputs null: the stage processes in place and the host buffers are the inputs.
    void Begin(std::uint32_t frames, float* const* inputs, float* const* outputs,
               Offset offsetA = std::nullopt, Offset offsetB = std::nullopt);
    // False when no whole block is left: frames 0, null pointers, both offsets present with value 0.
    bool Next(std::uint32_t& frames, float** blockInputs, float** blockOutputs, Offset& offsetA,
              Offset& offsetB);
    void End(bool writeOutput);
    void Finish(bool writeOutput = true);
    void Abort(bool skipEnd, bool writeOutput);
    void ClearCall();

    bool IsInCall() const { return m_inCall; }

private:
    void ClearCallState();

    std::uint32_t m_blockSize = 0;
    std::uint32_t m_reservedFrames = 0;
    std::uint32_t m_reservedBlock = 0;
    bool m_resetDone = false;
    std::vector<std::vector<float>> m_inputQueues;
    std::vector<std::vector<float>> m_outputQueues;
    std::uint32_t m_readPosition = 0;
    std::vector<std::vector<float>> m_staging;
    std::vector<std::vector<std::int32_t>> m_auxiliaryQueues;
    bool m_inCall = false;
    float* const* m_callInputs = nullptr;
    float* const* m_callOutputs = nullptr;
    std::uint32_t m_inputCount = 0;
    std::uint32_t m_outputCount = 0;
    Offset m_offsetA;
    Offset m_offsetB;
    std::uint32_t m_hostFrames = 0;
    std::uint32_t m_position = 0;
};

} // namespace DSP
