#pragma once

#include <cstdint>
#include <span>

// Averages several channels into one. Pure: any thread, no allocation.
namespace DSP {

// Planar channels; the output may be channel 0 itself.
void MixToMono(std::uint32_t channels, std::uint32_t frames, const float* const* input, float* output);
// Interleaved frames; at most output.size() frames are written (zeros for 0 channels), and an output
// at the input's address is mixed in place.
void MixInterleavedToMono(std::uint32_t channels, std::span<const float> input, std::span<float> output);

// Adds one source channel into a destination of a fixed frame count.
struct ChannelAccumulator {
    std::uint32_t frames = 0;
    float* destination = nullptr;
    void operator()(const float* source) const;
};

} // namespace DSP
