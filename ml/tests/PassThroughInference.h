#pragma once

#include "ml/SpectralSourceSeparatorInference.h"

#include <algorithm>
#include <span>
#include <vector>

namespace XqStandIn {

inline constexpr int kModelBins = 1025;

// Hands the oldest frame of its first input channel, up to the model's bins, to the first stem of
// the first channel; every other stem stays silent. Records the state it was run with.
class FirstChannelThrough final : public SourceSeparationTwo::SpectralSourceSeparatorInference {
public:
    FirstChannelThrough() { statesSeen.reserve(4096); }
    void Process(const SourceSeparationTwo::InferenceInput& input,
                 const SourceSeparationTwo::InferenceOutput& output) noexcept override
    {
        const std::uint64_t length = output.count;
        for (std::uint64_t b = 0; b < output.bufferCount; ++b)
            std::fill_n(output.buffers[b], length, 0.0f);
        std::copy_n(input.buffers[0], std::min<std::uint64_t>(length, 2 * kModelBins), output.buffers[0]);
        statesSeen.push_back(m_state[0]);
        m_state[0] += 1.0f;
    }
    std::span<const std::span<float>> RecurrentStates() noexcept override { return m_views; }
    bool IsUsable() const noexcept override { return true; }
    std::uint64_t FailedRuns() const noexcept override { return 0; }

    std::vector<float> statesSeen;

private:
    std::vector<float> m_state = std::vector<float>(3, 0.0f);
    std::vector<std::span<float>> m_views{std::span<float>(m_state)};
};

} // namespace XqStandIn
