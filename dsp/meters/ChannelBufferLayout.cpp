/*
 * Sizes and divides one caller-owned block so that an aligned pointer table comes first and the
 * channels' samples follow it back to back.
 */
#include "dsp/meters/ChannelBufferLayout.h"

#include <cstddef>

namespace DSP {

std::uint32_t ChannelBufferBytes(std::uint32_t channels, std::uint32_t frames)
{
    if (channels == 0 || frames == 0) {
        return 0;
    }
    // Two floats' worth per channel holds an 8-byte table entry, and 12 bytes cover alignment: 2
    // channels of 64 frames take 16 + 512 + 12 = 540.
    return channels * (frames + 2) * 4 + 12;
}

float** LayoutChannelBuffers(void* block, std::uint32_t channels, std::uint32_t frames)
{
    if (block == nullptr || channels == 0 || frames == 0) {
        return nullptr;
    }
    auto address = reinterpret_cast<std::uintptr_t>(block);
    address = (address + 7) & ~std::uintptr_t(7);
    auto** table = reinterpret_cast<float**>(address);
    std::uintptr_t samples = address + sizeof(float*) * channels;
    samples = (samples + 3) & ~std::uintptr_t(3);
    auto* area = reinterpret_cast<float*>(samples);
    for (std::uint32_t c = 0; c < channels; ++c) {
        table[c] = area + static_cast<std::size_t>(c) * frames;
    }
    return table;
}

} // namespace DSP
