#pragma once

#include "XqBase/Util/ChannelConfig.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace SourceSeparationTwo {

// Dimension codes of a tensor layout, outermost first.
enum LayoutCode : std::int32_t {
    kLayoutUnit = 0,
    kLayoutStem = 1,
    kLayoutChannel = 2,
    kLayoutBin = 3,
    kLayoutFrame = 4,
    kLayoutPart = 5, // 0 = real, 1 = imaginary
};

// The description of a spectral separation model and its tensor layout; the defaults describe the
// vocal-separation model. Plain data, copied by every user.
struct SpectralSourceSeparatorOptions {
    std::int32_t backend = 1; // 1 = ONNX runtime; nothing else makes an inference
    // 0: the channel dimension is 1 (one inference per channel); else the channel count of channelConfig.
    std::int32_t channelMode = 1;
    DSP::ChannelConfig channelConfig = DSP::kConfigMidSide;
    // In the resource archive, without ".onnx".
    std::string modelPath = "models/extra_small_vocals_separation_model_120ms_ep189";
    std::vector<std::string> stemNames{"Voice"};
    std::uint8_t addResidual = 1;
    float sampleRate = 48000.0f;
    std::int32_t fftSize = 2048;
    std::int32_t hopSize = 1024;
    std::int32_t numFrames = 3;
    std::int32_t numContextFrames = 2;
    std::int32_t spectrogramInputIndex = 0;
    std::int32_t spectrogramOutputIndex = 0;
    std::array<std::int32_t, 5> inputLayout{kLayoutChannel, kLayoutUnit, kLayoutBin, kLayoutFrame, kLayoutPart};
    std::array<std::int32_t, 6> outputLayout{kLayoutChannel, kLayoutStem, kLayoutUnit,
                                             kLayoutBin,     kLayoutFrame, kLayoutPart};
    // Entry i of the inputs pairs with entry i of the outputs: the output is the next run's input.
    std::vector<std::int32_t> stateInputIndices{1, 2};
    std::vector<std::int32_t> stateOutputIndices{1, 2};
    // The tensor names the model must have, by index; an empty list checks nothing. Guards against
    // a model whose tensors sit in other places than the layout above expects.
    std::vector<std::string> inputNames{"input_spectrogram", "input_states", "input_states_normalize"};
    std::vector<std::string> outputNames{"output_spectrogram", "output_states", "output_states_normalize"};
};

// The size of a layout code's dimension in the spectrogram input or output.
std::int64_t InputDimension(const SpectralSourceSeparatorOptions& options, std::int32_t code);
std::int64_t OutputDimension(const SpectralSourceSeparatorOptions& options, std::int32_t code);
std::vector<std::int64_t> SpectrogramInputShape(const SpectralSourceSeparatorOptions& options);
std::vector<std::int64_t> SpectrogramOutputShape(const SpectralSourceSeparatorOptions& options);

} // namespace SourceSeparationTwo
