#pragma once

#include "platform/vector/VectorTypes.h"

#include <cstdint>

// Multichannel frames: interleaved holds frame after frame (one sample per channel in channel
// order); planar is one pointer per channel. T is std::int16_t, std::int32_t, std::int64_t, float
// or double. channels must be > 0 and frames >= 0 (0 frames writes nothing).
// Any thread; no allocation, no lock.
namespace XqPlatform::Vector {

template <typename T> Status Interleave(const T* const* channels, int channelCount, int frames, T* dst);
template <typename T> Status Deinterleave(const T* src, int channelCount, int frames, T* const* channels);

} // namespace XqPlatform::Vector
