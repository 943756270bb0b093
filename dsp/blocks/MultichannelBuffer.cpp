/*
 * Keeps all channels in one block, each starting capacity samples after the previous one, with
 * pointers and spans into it. These point into samples, so each change of capacity or frameCount
 * must end in Rebuild.
 */
#include "dsp/blocks/MultichannelBuffer.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace DSP {

template class MultichannelBufferView<float>;
template class MultichannelBufferView<const float>;
template class MultichannelBufferView<int>;

MultichannelBuffer::MultichannelBuffer(std::uint32_t channels, std::uint32_t frames) : channelCount(channels)
{
    // frameCount is still 0 here, so Resize has nothing to carry over. It returns early for 0
    // frames, hence the Rebuild below.
    Resize(frames);
    frameCount = frames;
    Rebuild();
}

MultichannelBuffer::MultichannelBuffer(std::uint32_t channels, std::uint32_t frames,
                                       std::vector<float> planarSamples)
    : channelCount(channels), capacity(frames), frameCount(frames), samples(std::move(planarSamples))
{
    const std::size_t needed = static_cast<std::size_t>(channels) * frames;
    if (samples.size() < needed) {
        throw std::invalid_argument("MultichannelBuffer: too few samples");
    }
    samples.resize(needed);
    Rebuild();
}

void MultichannelBuffer::Rebuild()
{
    channelPointers.resize(channelCount);
    channelSpans.resize(channelCount);
    for (std::uint32_t i = 0; i < channelCount; ++i) {
        float* p = samples.data() + static_cast<std::size_t>(i) * capacity;
        channelPointers[i] = p;
        channelSpans[i] = {p, frameCount};
    }
}

void MultichannelBuffer::Resize(std::uint32_t frames)
{
    if (frames <= capacity) {
        return;
    }
    std::vector<float> oldSamples;
    std::vector<ChannelSpan<float>> oldSpans;
    if (frameCount != 0) {
        // Moving the vector keeps its memory in place, so the old spans stay valid for the copy
        // below.
        oldSamples = std::move(samples);
        oldSpans = std::move(channelSpans);
        samples.clear();
        channelSpans.clear();
    }
    capacity = frames;
    samples.assign(static_cast<std::size_t>(channelCount) * capacity, 0.0f);
    Rebuild();
    for (std::uint32_t i = 0; i < oldSpans.size() && i < channelCount; ++i) {
        std::copy_n(oldSpans[i].data, oldSpans[i].length, channelPointers[i]);
    }
}

void MultichannelBuffer::SetFrameCount(std::uint32_t frames)
{
    // Grows while frameCount still has its old value, so just the valid samples are copied. Frames
    // regained within the capacity keep their earlier contents.
    Resize(frames);
    frameCount = frames;
    Rebuild();
}

} // namespace DSP
