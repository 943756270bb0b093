/*
 * Copies cached audio into one plain vector per channel, so that tests can compare samples by
 * index.
 */
#pragma once

#include "dsp/chain/AudioCache.h"

#include <cstdint>
#include <vector>

namespace ChainTest {

// Frames [start, start + count) of every channel, read through the cache's own Read.
inline std::vector<std::vector<float>> ReadPlanar(const Tavi::AudioCache& cache, std::int64_t start, std::int64_t count)
{
    std::vector<std::vector<float>> out(cache.GetNumChannels(), std::vector<float>(static_cast<std::size_t>(count)));
    std::vector<float*> pointers;
    for (auto& channel : out)
        pointers.push_back(channel.data());
    cache.Read(DSP::MultichannelBufferView<float>(cache.GetNumChannels(), static_cast<std::uint32_t>(count), pointers.data()),
               start);
    return out;
}

inline float SampleAt(const Tavi::AudioCache& cache, std::uint32_t channel, std::int64_t frame)
{
    // Allocates a fresh buffer per channel for a single frame, so a comparison over many frames is
    // cheaper with one ReadPlanar call.
    return ReadPlanar(cache, frame, 1)[channel][0];
}

} // namespace ChainTest
