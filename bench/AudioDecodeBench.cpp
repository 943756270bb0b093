// Reading one minute of 48 kHz stereo PCM (16- and 24-bit WAV, 16- and 24-bit AIFF) as interleaved
// floats in blocks of 4096 frames: the decoders beside libsndfile's sf_readf_float on the same
// file. Figures are frames per second (items_per_second). Also: opening a WAV whose data comes
// after a million small chunks of an unknown kind (10 MB of headers), beside FFmpeg's demuxer
// (libsndfile refuses such a file).
#include "audio/decode/AIFFDecoder.h"
#include "audio/decode/WAVDecoder.h"

#include "bench/DecodeLoops.h"
#include <benchmark/benchmark.h>
#include <sndfile.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr unsigned kRate = 48000;
// One minute, 2,880,000 frames; the throughput figures are based on this number.
constexpr unsigned kFrames = 60 * kRate;
constexpr unsigned kBlock = 4096;

// state.range(0): 16 or 24 bits; state.range(1): 0 WAV, 1 AIFF.
std::string FileFor(int bits, bool aiff)
{
    // Files go to TMPDIR when it is set and to /tmp otherwise. The name carries bits and format,
    // so the four variants do not overwrite each other.
    const char* dir = std::getenv("TMPDIR");
    const std::string path = std::string(dir ? dir : "/tmp") + "/xq_bench_decode_" + std::to_string(bits) +
                             (aiff ? ".aiff" : ".wav");
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 2;
    info.format =
        (aiff ? SF_FORMAT_AIFF : SF_FORMAT_WAV) | (bits == 16 ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_24);
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // No benchmark can run without its input, so the whole program stops here.
    if (!file)
        std::abort();
    // The fixed seed gives the same samples on each run, which keeps results comparable.
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    std::vector<float> block(2 * kBlock);
    for (unsigned at = 0; at < kFrames; at += kBlock) {
        for (auto& v : block)
            v = noise(rng);
        sf_writef_float(file, block.data(), kBlock);
    }
    sf_close(file);
    return path;
}

const std::string& TheFile(int bits, bool aiff)
{
    // The first call writes all four files and later calls reuse them. Both callers call this
    // before their timed loop, so writing is not measured.
    static const std::string files[2][2] = {{FileFor(16, false), FileFor(16, true)},
                                            {FileFor(24, false), FileFor(24, true)}};
    // The comparison picks the row: 24 selects the second, and any other value the 16-bit one.
    return files[bits == 24][aiff];
}

void BM_Decoder(benchmark::State& state)
{
    const bool aiff = state.range(1) != 0;
    const FilePath path(TheFile(static_cast<int>(state.range(0)), aiff));
    std::vector<float> block(2 * kBlock);
    for (auto _ : state) {
        // A new decoder per iteration starts again at the beginning of the file and puts opening
        // and closing into the time. The libsndfile loop likewise receives a path and not an open
        // file.
        std::unique_ptr<Audio::Decode::Stream> decoder;
        if (aiff)
            decoder = std::make_unique<Audio::Decode::AIFF::Decoder>(path);
        else
            decoder = std::make_unique<Audio::Decode::WAV::Decoder>(path);
        BenchDecode::ReadToEnd(state, *decoder, block, kBlock);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFrames);
}

void BM_Sndfile(benchmark::State& state)
{
    const std::string& path = TheFile(static_cast<int>(state.range(0)), state.range(1) != 0);
    std::vector<float> block(2 * kBlock);
    for (auto _ : state)
        BenchDecode::SndfileToEnd(state, path, block, kBlock);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFrames);
}

// A million 2-byte chunks of an unknown kind before one second of 16-bit stereo.
const std::string& ManyChunksFile()
{
    // Built once, on the first call, and then shared by both opening benchmarks.
    static const std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        const std::string file = std::string(dir ? dir : "/tmp") + "/xq_bench_decode_chunks.wav";
        // One second of data: 48,000 frames of two 2-byte samples, 192,000 bytes.
        constexpr unsigned kChunks = 1000000, kDataBytes = kRate * 4;
        std::vector<unsigned char> bytes;
        // RIFF numbers are little-endian, so the lowest byte goes first: 2 is written as 2, 0, 0,
        // 0.
        const auto put32 = [&bytes](std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                bytes.push_back(static_cast<unsigned char>(v >> (8 * i)));
        };
        // Copies exactly four characters, without the terminating zero, so each tag must be four
        // long.
        const auto tag = [&bytes](const char* t) { bytes.insert(bytes.end(), t, t + 4); };
        tag("RIFF");
        // The RIFF size covers all that follows this field: 4 for WAVE, 24 for the fmt chunk, 10
        // for each small chunk with its 8-byte header, then the data header and samples,
        // 10,192,036 in total.
        put32(4 + 24 + kChunks * 10 + 8 + kDataBytes);
        tag("WAVE");
        tag("fmt ");
        put32(16);
        const unsigned char fmt[16] = {1, 0, 2, 0, 0x80, 0xBB, 0, 0, 0, 0xEE, 2, 0, 4, 0, 16, 0};
        bytes.insert(bytes.end(), fmt, fmt + 16);
        for (unsigned i = 0; i < kChunks; ++i) {
            tag("junq");
            // An even length needs no padding byte, so each chunk takes exactly the 10 bytes
            // counted in the RIFF size.
            put32(2);
            bytes.push_back(0);
            bytes.push_back(0);
        }
        tag("data");
        put32(kDataBytes);
        bytes.resize(bytes.size() + kDataBytes, 0);
        std::FILE* out = std::fopen(file.c_str(), "wb");
        // The result of fclose is checked too, because buffered bytes may only reach the disk
        // then. A short file would otherwise be timed as if it were whole.
        if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0)
            std::abort();
        return file;
    }();
    return path;
}

void BM_OpenManyChunks(benchmark::State& state)
{
    const FilePath path(ManyChunksFile());
    for (auto _ : state) {
        // Built anew each time, so each Open has to pass all the small chunks before it reaches
        // the data.
        Audio::Decode::WAV::Decoder decoder(path);
        if (!decoder.Open())
            state.SkipWithError("the file did not open");
    }
}

void BM_AvformatOpenManyChunks(benchmark::State& state)
{
    const std::string& path = ManyChunksFile();
    for (auto _ : state) {
        // Must be null so that avformat_open_input allocates the context itself.
        AVFormatContext* context = nullptr;
        // The stream count is read only after a successful open, since a failed one leaves context
        // null.
        if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) != 0 || context->nb_streams != 1)
            state.SkipWithError("FFmpeg did not open the file");
        // Accepts the null left by a failed open.
        avformat_close_input(&context);
    }
}

} // namespace

BENCHMARK(BM_OpenManyChunks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AvformatOpenManyChunks)->Unit(benchmark::kMillisecond);
// Runs the four combinations of bits and format. Bits arrive as range(0) and the format flag as
// range(1), and BM_Sndfile uses the same table so the rows pair up.
BENCHMARK(BM_Decoder)
    ->ArgsProduct({{16, 24}, {0, 1}})
    ->ArgNames({"bits", "aiff"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sndfile)
    ->ArgsProduct({{16, 24}, {0, 1}})
    ->ArgNames({"bits", "aiff"})
    ->Unit(benchmark::kMillisecond);
