#pragma once

#include <cstdint>

// Lays a channel pointer table and C channels of F floats into one scratch block of
// ChannelBufferBytes(C, F) bytes. Pure: any thread, no allocation.
namespace DSP {

// C * (F + 2) * 4 + 12 bytes, or 0 when C or F is 0.
std::uint32_t ChannelBufferBytes(std::uint32_t channels, std::uint32_t frames);

// The channel table inside the block, or null when the block, C or F is 0.
float** LayoutChannelBuffers(void* block, std::uint32_t channels, std::uint32_t frames);

} // namespace DSP
