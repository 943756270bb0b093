/*
 * Gives an input and an output buffer the same frame count and sets the position at which work
 * starts. The constructor goes through Configure, which ends in Clear, so a new layout begins
 * silent.
 */
#include "dsp/blocks/BufferPair.h"

#include <algorithm>

namespace DSP {

BufferPair::BufferPair(std::uint32_t channels, std::uint32_t block,
                       std::optional<std::uint32_t> outputChannels, std::optional<LayoutOptions> options)
    : input(channels, 0), output(outputChannels.value_or(channels), 0), inputPointers(channels, nullptr),
      outputPointers(outputChannels.value_or(channels), nullptr)
{
    Configure(block, options);
}

void BufferPair::Configure(std::uint32_t block, std::optional<LayoutOptions> options)
{
    blockSize = block;
    const LayoutOptions o = options.value_or(LayoutOptions{});
    // Capacity 0 means one block: block 512 with history 64 and look-ahead 32 gives 608 frames.
    capacity = o.capacity != 0 ? o.capacity : static_cast<std::int32_t>(block);
    history = o.history;
    lookAhead = o.lookAhead;
    startAtZero = o.startAtZero;
    // Negative layout values from a caller must not wrap into huge sizes.
    const std::int64_t length =
        std::max<std::int64_t>(static_cast<std::int64_t>(capacity) + lookAhead + history, 0);
    const auto frames = static_cast<std::uint32_t>(length);
    input.SetFrameCount(frames);
    output.SetFrameCount(frames);
    Clear();
}

void BufferPair::Clear()
{
    // Reads startAtZero and history, so Configure must store both before it calls Clear.
    position = startAtZero != 0 ? 0 : history;
    for (MultichannelBuffer* b : {&input, &output}) {
        for (const ChannelSpan<float>& s : b->channelSpans) {
            if (s.length != 0) {
                std::fill_n(s.data, s.length, 0.0f);
            }
        }
    }
    cleared = true;
}

// Leaves position, capacity and the cleared flag as they are.
void BufferPair::ResizeBuffers(std::uint32_t frames)
{
    input.Resize(frames);
    output.Resize(frames);
}

} // namespace DSP
