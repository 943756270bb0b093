/*
 * Turns the layout codes of a model description into the sizes of its spectrogram tensors. Shape
 * walks a layout from the outermost code inwards and asks the given dimension function for each
 * size. Input and output differ only in their stem and frame codes, so OutputDimension answers
 * those two itself and passes the rest to InputDimension.
 */
#include "ml/SpectralSourceSeparatorOptions.h"

namespace SourceSeparationTwo {
namespace {

std::int64_t ChannelDimension(const SpectralSourceSeparatorOptions& options)
{
    return options.channelMode != 0 ? DSP::GetNumChannels(options.channelConfig) : 1;
}

template <std::size_t N>
std::vector<std::int64_t> Shape(const std::array<std::int32_t, N>& layout,
                                std::int64_t (*dimension)(const SpectralSourceSeparatorOptions&, std::int32_t),
                                const SpectralSourceSeparatorOptions& options)
{
    std::vector<std::int64_t> shape;
    shape.reserve(N);
    for (const std::int32_t code : layout)
        shape.push_back(dimension(options, code));
    return shape;
}

} // namespace

std::int64_t InputDimension(const SpectralSourceSeparatorOptions& options, std::int32_t code)
{
    switch (code) {
    case kLayoutUnit:
        return 1;
    case kLayoutChannel:
        return ChannelDimension(options);
    case kLayoutBin:
        // The distinct bins of a real transform, both ends included: 2048 samples give 1025.
        return options.fftSize / 2 + 1;
    case kLayoutFrame:
        return options.numFrames;
    case kLayoutPart:
        return 2;
    default: // the stem dimension has no place in an input
        return 0;
    }
}

std::int64_t OutputDimension(const SpectralSourceSeparatorOptions& options, std::int32_t code)
{
    switch (code) {
    case kLayoutStem:
        return static_cast<std::int64_t>(options.stemNames.size());
    case kLayoutFrame:
        // Context frames go into the model but do not come out: with the defaults, 3 - 2 = 1
        // frame.
        return static_cast<std::int64_t>(options.numFrames) - options.numContextFrames;
    default:
        return InputDimension(options, code);
    }
}

std::vector<std::int64_t> SpectrogramInputShape(const SpectralSourceSeparatorOptions& options)
{
    // With the defaults and C channels this is {C, 1, 1025, 3, 2}.
    return Shape(options.inputLayout, &InputDimension, options);
}

std::vector<std::int64_t> SpectrogramOutputShape(const SpectralSourceSeparatorOptions& options)
{
    return Shape(options.outputLayout, &OutputDimension, options);
}

} // namespace SourceSeparationTwo
