/*
 * Converts multichannel samples between one array per channel and a single array of frames, in
 * both directions. Either direction first runs the same argument check, then picks a path by
 * channel count: a plain copy for one channel, a paired loop for two, and one strided pass per
 * channel beyond that. The template bodies are visible in this source alone, so callers can link
 * just the sample types instantiated at the end.
 */
#include "platform/vector/Interleave.h"

#include <cstring>

namespace XqPlatform::Vector {
namespace {

template <typename P> Status CheckChannels(P channels, int channelCount, int frames, const void* interleaved)
{
    // Tested before the pointers, so null pointers are accepted with zero frames. A channel count
    // of 0 does not pass here and ends in an error below.
    if (channelCount > 0 && frames == 0) {
        return Status::Ok; // nothing to read or write
    }
    if (channels == nullptr || interleaved == nullptr) {
        return Status::NullPointerError;
    }
    if (channelCount <= 0 || frames < 0) {
        return Status::SizeError;
    }
    for (int c = 0; c < channelCount; ++c) {
        if (channels[c] == nullptr) {
            return Status::NullPointerError;
        }
    }
    return Status::Ok;
}

} // namespace

template <typename T> Status Interleave(const T* const* channels, int channelCount, int frames, T* dst)
{
    if (const Status s = CheckChannels(channels, channelCount, frames, dst); s != Status::Ok) {
        return s;
    }
    // The check accepts zero frames without looking at the pointers, so this return must come
    // before channels[0] is read.
    if (frames == 0) {
        return Status::Ok;
    }
    if (channelCount == 1) {
        std::memcpy(dst, channels[0], sizeof(T) * static_cast<std::size_t>(frames));
    } else if (channelCount == 2) {
        const T* left = channels[0];
        const T* right = channels[1];
        for (int f = 0; f < frames; ++f) {
            dst[2 * f] = left[f];
            dst[2 * f + 1] = right[f];
        }
    } else {
        // Channel by channel with a stride: each inner loop streams one source.
        for (int c = 0; c < channelCount; ++c) {
            const T* channel = channels[c];
            T* out = dst + c;
            for (int f = 0; f < frames; ++f) {
                // The index is computed in std::size_t, where a long recording cannot overflow
                // int. With 3 channels, frame 2 of channel 1 lands at dst[1 + 2 * 3] = dst[7].
                out[static_cast<std::size_t>(f) * channelCount] = channel[f];
            }
        }
    }
    return Status::Ok;
}

template <typename T> Status Deinterleave(const T* src, int channelCount, int frames, T* const* channels)
{
    if (const Status s = CheckChannels(channels, channelCount, frames, src); s != Status::Ok) {
        return s;
    }
    if (frames == 0) {
        return Status::Ok;
    }
    if (channelCount == 1) {
        std::memcpy(channels[0], src, sizeof(T) * static_cast<std::size_t>(frames));
    } else if (channelCount == 2) {
        T* left = channels[0];
        T* right = channels[1];
        for (int f = 0; f < frames; ++f) {
            left[f] = src[2 * f];
            right[f] = src[2 * f + 1];
        }
    } else {
        for (int c = 0; c < channelCount; ++c) {
            T* channel = channels[c];
            const T* in = src + c;
            for (int f = 0; f < frames; ++f) {
                channel[f] = in[static_cast<std::size_t>(f) * channelCount];
            }
        }
    }
    return Status::Ok;
}

#define XQ_INTERLEAVE(T)                                                                                     \
    template Status Interleave<T>(const T* const*, int, int, T*);                                            \
    template Status Deinterleave<T>(const T*, int, int, T* const*);
XQ_INTERLEAVE(std::int16_t)
XQ_INTERLEAVE(std::int32_t)
XQ_INTERLEAVE(std::int64_t)
XQ_INTERLEAVE(float)
XQ_INTERLEAVE(double)
#undef XQ_INTERLEAVE

} // namespace XqPlatform::Vector
