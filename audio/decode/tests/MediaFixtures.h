#pragma once

#include "audio/decode/Stream.h"

#include <FLAC/stream_encoder.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

// Compressed fixtures made at test time: FLAC through libFLAC's encoder from known integers, the
// rest through the ffmpeg program.
namespace MediaFixtures {

inline bool HaveFfmpeg()
{
    static const bool have = std::system("ffmpeg -version > /dev/null 2>&1") == 0;
    return have;
}

// ffmpeg with the arguments; true when it succeeded.
inline bool Ffmpeg(const std::string& arguments)
{
    return std::system(("ffmpeg -nostdin -loglevel error -y " + arguments).c_str()) == 0;
}

// ffmpeg's input arguments for a two-channel test tone of `seconds`.
inline std::string ToneInput(double seconds = 1.0, int rate = 44100)
{
    return "-f lavfi -i \"sine=frequency=440:sample_rate=" + std::to_string(rate) +
           ":duration=" + std::to_string(seconds) +
           "\" -f lavfi -i \"sine=frequency=660:sample_rate=" + std::to_string(rate) +
           ":duration=" + std::to_string(seconds) + "\" -filter_complex amerge=inputs=2";
}

// The input through ffmpeg's encoder options into `path`.
inline bool Encode(const std::string& path, const std::string& input, const std::string& codecOptions)
{
    return Ffmpeg(input + " " + codecOptions + " \"" + path + "\"");
}

// A two-channel test tone of `seconds` through ffmpeg's encoder options into `path`.
inline bool EncodeTone(const std::string& path, const std::string& codecOptions, double seconds = 1.0,
                       int rate = 44100)
{
    return Encode(path, ToneInput(seconds, rate), codecOptions);
}

// Interleaved integers of the depth: a ramp of pseudo-random values with both extremes in it.
inline std::vector<std::int32_t> Samples(std::uint32_t frames, std::uint32_t channels, std::uint32_t bits)
{
    std::vector<std::int32_t> samples(std::size_t(frames) * channels);
    const std::int64_t top = (std::int64_t(1) << (bits - 1)) - 1;
    std::uint32_t x = 12345;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        x = x * 1664525u + 1013904223u;
        samples[i] = static_cast<std::int32_t>(static_cast<std::int64_t>(x >> 8) % (2 * top + 2) - top - 1);
    }
    if (samples.size() > 8) {
        samples[1] = static_cast<std::int32_t>(top);
        samples[2] = static_cast<std::int32_t>(-top - 1);
    }
    return samples;
}

// A FLAC file of the samples; false when libFLAC refused.
inline bool WriteFlac(const std::string& path, const std::vector<std::int32_t>& samples,
                      std::uint32_t channels, std::uint32_t bits, std::uint32_t rate = 44100,
                      std::uint32_t blockSize = 4096)
{
    FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
    bool ok = encoder && FLAC__stream_encoder_set_channels(encoder, channels) &&
              FLAC__stream_encoder_set_bits_per_sample(encoder, bits) &&
              FLAC__stream_encoder_set_sample_rate(encoder, rate) &&
              FLAC__stream_encoder_set_blocksize(encoder, blockSize) &&
              FLAC__stream_encoder_init_file(encoder, path.c_str(), nullptr, nullptr) ==
                  FLAC__STREAM_ENCODER_INIT_STATUS_OK;
    ok = ok && FLAC__stream_encoder_process_interleaved(
                   encoder, samples.data(), static_cast<std::uint32_t>(samples.size() / channels));
    ok = FLAC__stream_encoder_finish(encoder) && ok;
    FLAC__stream_encoder_delete(encoder);
    return ok;
}

// Little-endian values of a raw file (ffmpeg's -f s32le or -f f32le output).
template <class T> std::vector<T> ReadRaw(const std::string& path)
{
    std::vector<T> values;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        T v;
        while (std::fread(&v, sizeof v, 1, f) == 1)
            values.push_back(v);
        std::fclose(f);
    }
    return values;
}

// Every frame of a stream through the float read, in blocks of `block` frames.
inline std::vector<float> ReadAll(Audio::Decode::Stream& stream, std::uint32_t block = 1000)
{
    std::vector<float> out;
    const std::uint32_t channels = stream.GetFormat().channels;
    std::vector<float> buffer(std::size_t(block) * channels);
    for (;;) {
        std::uint32_t n = 0;
        if (!stream.ReadFloatInterleaved(block, buffer.data(), n) || n == 0)
            break;
        out.insert(out.end(), buffer.begin(), buffer.begin() + std::ptrdiff_t(n) * channels);
    }
    return out;
}

} // namespace MediaFixtures

#include "tools/testsupport/Python.h"

namespace MediaFixtures {

// The file's samples as python3-soundfile decodes them, interleaved floats; empty when it fails.
inline std::vector<float> SoundfileFloats(const std::string& path, const std::string& scratch)
{
    const auto result =
        XqTest::RunPython("import sys, soundfile\n"
                          "data, _ = soundfile.read(sys.argv[1], dtype='float32', always_2d=True)\n"
                          "data.astype('<f4').tofile(sys.argv[2])\n",
                          {path, scratch});
    if (result.exitCode != 0)
        return {};
    return ReadRaw<float>(scratch);
}

} // namespace MediaFixtures
