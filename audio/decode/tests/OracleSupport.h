/*
 * Supplies the reference side of the decoder tests: it reads a file through libsndfile or a Python
 * script and drains an open decoder stream into vectors that can be compared whole. The Python
 * path carries samples as hexadecimal text, which PythonBytes turns into bytes and PythonValues
 * reinterprets as the wanted type. The three Decode functions start at the stream's current
 * position, so a caller that compares several forms must seek back to 0 between them.
 */
#pragma once

#include "audio/decode/Stream.h"
#include "tools/testsupport/ConfiguredPaths.h"
#include "tools/testsupport/Python.h"

#include <sndfile.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The independent readers of the decoder tests: libsndfile and Python's wave/aifc with numpy.
namespace AudioOracle {

inline std::vector<float> SndfileFloats(const std::string& path, int& channels)
{
    // libsndfile wants the format field zero when it opens a self-describing file for reading.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    // On failure the caller's channels value is left as it was.
    if (!file)
        return {};
    channels = info.channels;
    std::vector<float> samples(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(file, samples.data(), info.frames);
    sf_close(file);
    return samples;
}

// The samples as Python prints them ("float", "int16" or "raw"); empty when Python fails.
inline std::vector<std::uint8_t> PythonBytes(const std::string& path, const std::string& form)
{
    auto result = XqTest::RunPythonFile(std::string(XqTest::TestDir()) + "/read_samples.py", {path, form});
    std::vector<std::uint8_t> bytes;
    if (result.exitCode != 0)
        return bytes;
    // Two hex digits make one byte; the bound i + 1 < size leaves out a lone last character, such
    // as the newline after "7f00".
    for (std::size_t i = 0; i + 1 < result.out.size(); i += 2)
        bytes.push_back(
            static_cast<std::uint8_t>(std::strtoul(result.out.substr(i, 2).c_str(), nullptr, 16)));
    return bytes;
}

template <class T> std::vector<T> PythonValues(const std::string& path, const std::string& form)
{
    auto bytes = PythonBytes(path, form);
    // Bytes short of a whole T are dropped, and memcpy takes the rest in the machine's byte order.
    std::vector<T> values(bytes.size() / sizeof(T));
    if (!values.empty())
        std::memcpy(values.data(), bytes.data(), values.size() * sizeof(T));
    return values;
}

// Whole streams through the decoder, in blocks of a size that does not divide the length.
inline std::vector<float> DecodeFloats(Audio::Decode::Stream& stream)
{
    std::vector<float> out;
    const std::uint32_t channels = stream.GetFormat().channels;
    std::vector<float> block(333 * channels);
    for (;;) {
        std::uint32_t n = 0;
        // A failed read ends the loop just like the end of the stream, so it shows up as a short
        // result.
        if (!stream.ReadFloatInterleaved(333, block.data(), n) || n == 0)
            break;
        // n counts frames, and the last block is usually short, so only n * channels samples are
        // kept.
        out.insert(out.end(), block.begin(), block.begin() + n * channels);
    }
    return out;
}

inline std::vector<std::int16_t> DecodeInt16(Audio::Decode::Stream& stream)
{
    std::vector<std::int16_t> out;
    const std::uint32_t channels = stream.GetFormat().channels;
    std::vector<std::int16_t> block(333 * channels);
    for (;;) {
        std::uint32_t n = 0;
        if (!stream.ReadInt16Interleaved(333, block.data(), n) || n == 0)
            break;
        out.insert(out.end(), block.begin(), block.begin() + n * channels);
    }
    return out;
}

inline std::vector<std::uint8_t> DecodeRaw(Audio::Decode::Stream& stream)
{
    std::vector<std::uint8_t> out;
    const auto format = stream.GetFormat();
    const std::uint32_t frame = format.channels * format.bytesPerSample;
    std::vector<std::uint8_t> block(333 * frame);
    for (;;) {
        std::uint32_t n = 0;
        if (!stream.ReadRawInterleaved(333, block.data(), n) || n == 0)
            break;
        out.insert(out.end(), block.begin(), block.begin() + n * frame);
    }
    return out;
}

} // namespace AudioOracle
