#pragma once

#include "audio/decode/Stream.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <string>
#include <vector>

// The read loops the decoding benchmarks measure: a whole file as interleaved floats in blocks,
// through a decoder stream and through libsndfile.
namespace BenchDecode {

// Opens the stream and reads it to its end; a failure ends the benchmark with an error.
inline void ReadToEnd(benchmark::State& state, Audio::Decode::Stream& stream, std::vector<float>& block,
                      std::uint32_t blockFrames)
{
    if (!stream.Open()) {
        state.SkipWithError("open failed");
        return;
    }
    std::uint32_t n = 0;
    do {
        if (!stream.ReadFloatInterleaved(blockFrames, block.data(), n)) {
            state.SkipWithError("read failed");
            return;
        }
        benchmark::DoNotOptimize(block.data());
    } while (n != 0);
}

inline void SndfileToEnd(benchmark::State& state, const std::string& path, std::vector<float>& block,
                         std::uint32_t blockFrames)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        state.SkipWithError("open failed");
        return;
    }
    while (sf_readf_float(file, block.data(), blockFrames) > 0)
        benchmark::DoNotOptimize(block.data());
    sf_close(file);
}

} // namespace BenchDecode
