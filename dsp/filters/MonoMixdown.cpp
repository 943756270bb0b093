/*
 * Averages channels by summing them and then scaling the sum by the reciprocal of the channel
 * count, once for planar and once for interleaved input. Both give zeros for no channels and avoid
 * copying a buffer onto itself.
 */
#include "dsp/filters/MonoMixdown.h"

#include "dsp/fft/IPP.h"

#include <algorithm>

namespace DSP {

void ChannelAccumulator::operator()(const float* source) const
{
    IPP::Add(frames, source, destination);
}

void MixToMono(std::uint32_t channels, std::uint32_t frames, const float* const* input, float* output)
{
    if (frames == 0) {
        return;
    }
    if (channels == 0) {
        IPP::Zero(frames, output);
        return;
    }
    // Channel 0 seeds the sum, so no later channel may share the output buffer: this copy would
    // overwrite it before it is added.
    if (input[0] != output) {
        IPP::Copy(frames, input[0], output);
    }
    const ChannelAccumulator add{frames, output};
    std::for_each(input + 1, input + channels, add);
    IPP::MulC(frames, output, 1.0f / static_cast<float>(channels));
}

void MixInterleavedToMono(std::uint32_t channels, std::span<const float> input, std::span<float> output)
{
    // The division drops an incomplete last frame: 7 samples of 2 channels give 3 frames.
    const std::size_t available = channels > 1 ? input.size() / channels : input.size();
    const auto frames = static_cast<std::uint32_t>(std::min(available, output.size()));
    if (channels == 0) {
        IPP::Zero(static_cast<std::uint32_t>(output.size()), output.data());
        return;
    }
    if (channels == 1) {
        if (input.data() != output.data()) {
            IPP::Copy(frames, input.data(), output.data());
        }
        return;
    }
    // Frame i reads from index channels * i >= i, so writing out[i] in order is safe in place.
    const float scale = 1.0f / static_cast<float>(channels);
    for (std::uint32_t i = 0; i < frames; ++i) {
        float sum = 0.0f;
        for (std::uint32_t j = 0; j < channels; ++j) {
            sum += input[static_cast<std::size_t>(channels) * i + j];
        }
        output[i] = sum * scale;
    }
}

} // namespace DSP
