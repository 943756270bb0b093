// Decoding one minute of 48 kHz stereo as interleaved floats in blocks of 4096 frames: FLAC (16 and
// 24 bits) and Ogg Vorbis through the decoders beside libsndfile's sf_readf_float on the same file,
// and MP3 through the media decoder beside libavformat and libavcodec decoding the same file in
// this process to interleaved floats (libswresample), block for block, with nothing else around
// them. Counters: x_realtime (audio seconds per second of decoding) and peak_MiB (resident memory
// one decode added at its peak, measured in a forked child).
#include "audio/decode/FLACDecoder.h"
#include "audio/decode/MMFDecoder.h"
#include "audio/decode/OggDecoder.h"

#include "bench/ChildPeakMemory.h"
#include "bench/DecodeLoops.h"
#include "bench/StereoFileWriter.h"
#include <benchmark/benchmark.h>
#include <sndfile.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr unsigned kRate = 48000;
constexpr unsigned kSeconds = 60;
// 60 * 48000 = 2,880,000 frames. In blocks of 4096 that is 703 full blocks and a last one of 512
// frames, so a read loop has to cope with a short final block.
constexpr unsigned kFrames = kSeconds * kRate;
constexpr unsigned kBlock = 4096;

std::string TempPath(const std::string& name)
{
    return Bench::TempFilePath("xq_bench_compressed_" + name);
}

// Music-like material: two tones under noise, so that the codecs have real work.
std::string Write(const std::string& name, int format)
{
    // The fixed seed gives each file the same noise. The generator lives outside the lambda, so
    // the noise runs on from block to block instead of repeating.
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> noise(-0.1f, 0.1f);
    return Bench::WriteStereoFile(TempPath(name), kRate, kFrames, format, [&](unsigned at, unsigned n, float* block) {
        for (unsigned i = 0; i < n; ++i) {
            // Time comes from the frame's position in the whole file, not in the block, which
            // keeps the tones free of phase jumps at block edges.
            const double t = double(at + i) / kRate;
            block[2 * i] = 0.4f * float(std::sin(2 * M_PI * 440 * t)) + noise(rng);
            block[2 * i + 1] = 0.4f * float(std::sin(2 * M_PI * 660 * t)) + noise(rng);
        }
    });
}

const std::string& File(int which)
{
    // The first call writes all three files, whichever index it asks for; later calls only look up
    // a path. Callers fetch their path before the timed loop, so encoding is not measured. The
    // index is not checked and must be 0 to 2.
    static const std::string files[3] = {Write("16.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16),
                                         Write("24.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24),
                                         Write("q.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS)};
    return files[which];
}

const std::string& Mp3()
{
    // Runs once per process. A failed conversion is remembered as an empty path and not tried
    // again, which is what the MP3 benchmarks test for.
    static const std::string path = [] {
        const std::string mp3 = TempPath("a.mp3");
        // -y overwrites a file left by an earlier run, and -nostdin keeps ffmpeg from waiting on
        // the terminal.
        const std::string command = "ffmpeg -nostdin -loglevel error -y -i \"" + File(0) +
                                    "\" -c:a libmp3lame -b:a 192k \"" + mp3 + "\"";
        return std::system(command.c_str()) == 0 ? mp3 : std::string();
    }();
    return path;
}

// Same order as the paths in File(); the benchmark argument indexes both.
const char* const kNames[] = {"flac16", "flac24", "ogg"};

// `read` must be one complete decode that starts from the beginning, because it is repeated for
// each iteration and then once more for the memory figure.
template <class Read> void Measure(benchmark::State& state, Read&& read)
{
    for (auto _ : state)
        read();
    const double peak = Bench::PeakMiBInChild(read);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFrames);
    // kIsRate divides by the elapsed time: 10 iterations in 2 s give 60 * 10 / 2 = 300 times real
    // time.
    state.counters["x_realtime"] =
        benchmark::Counter(double(kSeconds) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["peak_MiB"] = peak;
}

void BM_Decoder(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    state.SetLabel(kNames[which]);
    const FilePath path(File(which).c_str());
    std::vector<float> block(2 * kBlock);
    Measure(state, [&] {
        // Built inside the measured function, so opening the file counts towards time and memory
        // and each iteration starts at the first frame.
        std::unique_ptr<Audio::Decode::Stream> decoder;
        if (which == 2)
            decoder = std::make_unique<Audio::Decode::Ogg::Decoder>(path);
        else
            decoder = std::make_unique<Audio::Decode::FLAC::Decoder>(path);
        BenchDecode::ReadToEnd(state, *decoder, block, kBlock);
    });
}

void BM_Sndfile(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    state.SetLabel(kNames[which]);
    const std::string& path = File(which);
    std::vector<float> block(2 * kBlock);
    Measure(state, [&] { BenchDecode::SndfileToEnd(state, path, block, kBlock); });
}

void BM_Mp3Decoder(benchmark::State& state)
{
    if (Mp3().empty()) {
        state.SkipWithError("ffmpeg could not make the MP3 file");
        return;
    }
    const FilePath path(Mp3().c_str());
    std::vector<float> block(2 * kBlock);
    Measure(state, [&] {
        Audio::Decode::MMF::Decoder decoder(path);
        BenchDecode::ReadToEnd(state, decoder, block, kBlock);
    });
}

// The MP3 file through FFmpeg's libraries alone: demux, decode, convert to interleaved floats in
// blocks of kBlock frames. Returns the frames decoded (0 on failure).
std::int64_t DecodeWithLibavcodec(const std::string& path, std::vector<float>& block)
{
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return 0;
    std::int64_t frames = 0;
    AVCodecContext* codec = nullptr;
    SwrContext* convert = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    const AVCodec* decoder = nullptr;
    const int stream = avformat_find_stream_info(format, nullptr) < 0
                           ? -1
                           : av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (stream >= 0 && (codec = avcodec_alloc_context3(decoder)) != nullptr &&
        avcodec_parameters_to_context(codec, format->streams[stream]->codecpar) >= 0 &&
        avcodec_open2(codec, decoder, nullptr) >= 0) {
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        // Input and output rates are equal, so only sample format and channel layout change and
        // the frame count stays comparable with kFrames.
        if (swr_alloc_set_opts2(&convert, &stereo, AV_SAMPLE_FMT_FLT, codec->sample_rate, &codec->ch_layout,
                                codec->sample_fmt, codec->sample_rate, 0, nullptr) >= 0 &&
            swr_init(convert) >= 0) {
            const auto drain = [&] {
                // A negative result means either that the decoder wants another packet or that it
                // has finished; both end the loop.
                while (avcodec_receive_frame(codec, frame) >= 0) {
                    const std::uint8_t** in = const_cast<const std::uint8_t**>(frame->extended_data);
                    for (int done = 0; done < frame->nb_samples;) {
                        auto* out = reinterpret_cast<std::uint8_t*>(block.data());
                        // The first call hands over the whole frame; what does not fit in the
                        // block stays inside the converter, and later calls with null input fetch
                        // it. A frame of 10000 samples would come out as 4096, 4096 and 1808.
                        const int n = swr_convert(convert, &out, kBlock, done == 0 ? in : nullptr,
                                                  done == 0 ? frame->nb_samples : 0);
                        // Without this exit, a call that yields nothing would leave `done`
                        // unchanged and loop forever.
                        if (n <= 0)
                            break;
                        benchmark::DoNotOptimize(block.data());
                        frames += n;
                        done += n;
                    }
                    av_frame_unref(frame);
                }
            };
            while (av_read_frame(format, packet) >= 0) {
                if (packet->stream_index == stream && avcodec_send_packet(codec, packet) >= 0)
                    drain();
                av_packet_unref(packet);
            }
            // A null packet tells the decoder that the input has ended, so the last drain also
            // collects the frames it was holding back.
            avcodec_send_packet(codec, nullptr);
            drain();
        }
    }
    swr_free(&convert);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return frames;
}

void BM_Mp3Libavcodec(benchmark::State& state)
{
    if (Mp3().empty()) {
        state.SkipWithError("ffmpeg could not make the MP3 file");
        return;
    }
    std::vector<float> block(2 * kBlock);
    Measure(state, [&] {
        // Only a shortfall is an error, since MP3 padding can add frames. A failed open returns 0
        // and is caught here too.
        if (DecodeWithLibavcodec(Mp3(), block) < kFrames)
            state.SkipWithError("libavcodec decoded less than the file holds");
    });
}

} // namespace

// DenseRange includes both ends, giving files 0, 1 and 2. Real time makes the rates follow the
// wall clock, not the CPU time of the main thread.
BENCHMARK(BM_Decoder)->DenseRange(0, 2)->ArgName("file")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sndfile)->DenseRange(0, 2)->ArgName("file")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Mp3Decoder)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Mp3Libavcodec)->Unit(benchmark::kMillisecond)->UseRealTime();
