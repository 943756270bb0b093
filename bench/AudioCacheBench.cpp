// Ten seconds of stereo audio at 48 kHz: appended in 512-frame blocks (the recorder's audio-thread
// path) beside plain planar memcpy into one vector, and converted to and from the cache's byte
// form beside msgpack-cxx packing and unpacking the same map with its own packer.
#include "dsp/chain/AudioCache.h"

#include <benchmark/benchmark.h>
#include <msgpack.hpp>

#include <cstring>
#include <vector>

namespace {

constexpr std::uint32_t kBlock = 512;
// Not a multiple of kBlock: the append loops write 937 whole blocks, or 479,744 frames, and leave
// the last 256 untouched.
constexpr std::int64_t kFrames = 480000;

// One block of audio that is appended over and over: a ramp on the left and its negative on the
// right.
struct Signal {
    Signal() : left(kBlock), right(kBlock)
    {
        for (std::uint32_t i = 0; i < kBlock; ++i) {
            left[i] = static_cast<float>(i) * 1e-3f;
            right[i] = -left[i];
        }
    }
    std::vector<float> left, right;
};

void BM_Append_AudioCache(benchmark::State& state)
{
    const Signal s;
    const float* channels[2] = {s.left.data(), s.right.data()};
    // The view is built from the pointers in channels and s, so both stay alive for the whole
    // loop.
    const DSP::MultichannelBufferView<const float> block(2, kBlock, channels);
    // One cache serves all iterations; each starts again at position 0.
    Tavi::AudioCache cache(48000.0f, DSP::kConfigStereo, kFrames);
    for (auto _ : state) {
        for (std::int64_t at = 0; at + kBlock <= kFrames; at += kBlock)
            cache.Append(block, at);
        // Makes the compiler treat the written samples as observed, so the copies cannot be
        // dropped.
        benchmark::ClobberMemory();
    }
    // Counts whole blocks only: 937 * 512 frames * 2 channels * 4 bytes = 3,837,952 bytes per
    // iteration.
    state.SetBytesProcessed(state.iterations() * (kFrames / kBlock) * kBlock * 2 * 4);
}

void BM_Append_PlanarMemcpy(benchmark::State& state)
{
    const Signal s;
    // The left channel takes the first kFrames floats and the right channel the second half, hence
    // the kFrames offset in the second copy.
    std::vector<float> planar(static_cast<std::size_t>(kFrames) * 2);
    for (auto _ : state) {
        for (std::int64_t at = 0; at + kBlock <= kFrames; at += kBlock) {
            std::memcpy(planar.data() + at, s.left.data(), kBlock * 4);
            std::memcpy(planar.data() + kFrames + at, s.right.data(), kBlock * 4);
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (kFrames / kBlock) * kBlock * 2 * 4);
}

// Supplies the serialising and parsing benchmarks with a cache filled by the same block loop as
// the append benchmark.
std::shared_ptr<Tavi::AudioCache> Filled()
{
    const Signal s;
    const float* channels[2] = {s.left.data(), s.right.data()};
    auto cache = std::make_shared<Tavi::AudioCache>(48000.0f, DSP::kConfigStereo, kFrames);
    for (std::int64_t at = 0; at + kBlock <= kFrames; at += kBlock)
        cache->Append(DSP::MultichannelBufferView<const float>(2, kBlock, channels), at);
    return cache;
}

// The same map through msgpack-cxx's packer on its own buffer.
msgpack::sbuffer PeerPack(const std::vector<float>& planar, std::int64_t frames)
{
    msgpack::sbuffer out;
    msgpack::packer<msgpack::sbuffer> p(out);
    // The packer writes the count without checking it, so it must equal the number of key and
    // value pairs that follow; the same holds for the array and the inner map.
    p.pack_map(4);
    p.pack("channelConfig");
    p.pack(1u);
    p.pack("numSamples");
    p.pack(frames);
    p.pack("samplingRate");
    p.pack(48000u);
    p.pack("blocks");
    p.pack_array(1);
    p.pack_map(2);
    p.pack("numChannels");
    p.pack(2);
    p.pack("rawData");
    // Writes only the header with the byte length. The body call after it must supply exactly that
    // many bytes, here 960,000 floats or 3,840,000 bytes.
    p.pack_bin(static_cast<std::uint32_t>(planar.size() * 4));
    p.pack_bin_body(reinterpret_cast<const char*>(planar.data()), static_cast<std::uint32_t>(planar.size() * 4));
    return out;
}

void BM_Serialize_AudioCache(benchmark::State& state)
{
    const auto cache = Filled();
    for (auto _ : state)
        benchmark::DoNotOptimize(cache->Serialize());
    // Eight bytes per frame, a 4-byte float for each of two channels.
    state.SetBytesProcessed(state.iterations() * kFrames * 8);
}

void BM_Serialize_MsgpackPacker(benchmark::State& state)
{
    const std::vector<float> planar(static_cast<std::size_t>(kFrames) * 2, 0.25f);
    for (auto _ : state)
        benchmark::DoNotOptimize(PeerPack(planar, kFrames));
    state.SetBytesProcessed(state.iterations() * kFrames * 8);
}

void BM_Deserialize_AudioCache(benchmark::State& state)
{
    const std::vector<char> bytes = Filled()->Serialize();
    for (auto _ : state)
        benchmark::DoNotOptimize(Tavi::AudioCache::Deserialize(bytes.data(), bytes.size()));
    state.SetBytesProcessed(state.iterations() * kFrames * 8);
}

// msgpack-cxx's unpack of the same bytes, copying the samples out into a vector.
void BM_Deserialize_MsgpackUnpack(benchmark::State& state)
{
    const std::vector<char> bytes = Filled()->Serialize();
    for (auto _ : state) {
        // The handle owns the parsed objects, so it must live until the samples have been copied
        // out.
        const msgpack::object_handle handle = msgpack::unpack(bytes.data(), bytes.size());
        // Fields are found by position and not by key: blocks has to be the fourth pair, and
        // rawData the second pair of the first block, the order PeerPack also writes. A change of
        // order in Serialize would break this.
        const msgpack::object& blocks = handle.get().via.map.ptr[3].val;
        const msgpack::object& raw = blocks.via.array.ptr[0].via.map.ptr[1].val;
        // The binary size is in bytes, so a quarter of it is the number of floats.
        std::vector<float> planar(raw.via.bin.size / 4);
        std::memcpy(planar.data(), raw.via.bin.ptr, raw.via.bin.size);
        benchmark::DoNotOptimize(planar.data());
    }
    state.SetBytesProcessed(state.iterations() * kFrames * 8);
}

} // namespace

BENCHMARK(BM_Append_AudioCache);
BENCHMARK(BM_Append_PlanarMemcpy);
BENCHMARK(BM_Serialize_AudioCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Serialize_MsgpackPacker)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Deserialize_AudioCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Deserialize_MsgpackUnpack)->Unit(benchmark::kMillisecond);
