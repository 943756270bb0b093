#pragma once

#include "dsp/blocks/MultichannelBuffer.h"

#include <cstdint>
#include <optional>
#include <vector>

// The input and output buffers of a block-processing element: one block plus optional history
// before it and look-ahead after it. Configure allocates (set-up); Clear never does.
namespace DSP {

class BufferPair {
public:
    struct LayoutOptions {
        std::int32_t capacity = 0;
        std::int32_t history = 0;
        std::int32_t lookAhead = 0;
        std::int32_t startAtZero = 0;
    };

    BufferPair(std::uint32_t channels, std::uint32_t blockSize,
               std::optional<std::uint32_t> outputChannels = {}, std::optional<LayoutOptions> options = {});

    void Configure(std::uint32_t blockSize, std::optional<LayoutOptions> options = {});
    void Clear();
    void ResizeBuffers(std::uint32_t frames);

    std::int32_t position = 0;
    MultichannelBuffer input;
    bool cleared = true;
    MultichannelBuffer output;
    std::uint32_t blockSize = 0;
    std::int32_t capacity = 0;
    std::int32_t history = 0;
    std::int32_t lookAhead = 0;
    std::int32_t startAtZero = 0;
    std::vector<float*> inputPointers;
    std::vector<float*> outputPointers;
};

} // namespace DSP
