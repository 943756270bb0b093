/*
 * Builds WAV and AIFF files in memory, and runs a Python script for files and samples that do not
 * depend on the code under test. Chunk bodies are made first, joined with Chunk, wrapped by Riff
 * or Form and written by Save. Put, LE and BE append without checks, so a test can also write
 * sizes that are untrue.
 */
#pragma once

#include "tools/testsupport/ConfiguredPaths.h"
#include "tools/testsupport/Python.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

// Files of the clip tests: byte-built headers for the cases a writer would not make, and
// python3-soundfile as the independent reader and writer.
namespace ClipFixture {

using Bytes = std::vector<std::uint8_t>;

inline void Put(Bytes& b, const std::string& text)
{
    b.insert(b.end(), text.begin(), text.end());
}
// Appends the low `n` bytes, least significant first, and drops higher ones: 0x1234 with n = 2
// gives 34 12. `n` may be at most 8.
inline void LE(Bytes& b, std::uint64_t v, int n)
{
    for (int i = 0; i < n; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void BE(Bytes& b, std::uint64_t v, int n)
{
    for (int i = n - 1; i >= 0; --i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// The size field leaves out the pad byte: a 3-byte body is stored with size 3 but takes 4 bytes,
// keeping the next chunk on an even offset.
inline void Chunk(Bytes& b, const std::string& id, const Bytes& body, bool bigEndian = false)
{
    Put(b, id);
    bigEndian ? BE(b, body.size(), 4) : LE(b, body.size(), 4);
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() & 1)
        b.push_back(0);
}
// A PCM format chunk body.
inline Bytes Fmt(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits)
{
    Bytes f;
    LE(f, tag, 2);
    LE(f, channels, 2);
    LE(f, rate, 4);
    // Bytes per second, then bytes per frame; bits are rounded up to whole bytes. Stereo 16-bit at
    // 8000 Hz gives 32000 and 4.
    LE(f, rate * channels * ((bits + 7) / 8), 4);
    LE(f, channels * ((bits + 7) / 8), 2);
    LE(f, bits, 2);
    return f;
}
// "RIFF" size "WAVE" followed by the chunks already in `body`.
inline Bytes Riff(const Bytes& body, const std::string& magic = "RIFF")
{
    Bytes b;
    Put(b, magic);
    // The size counts "WAVE" and the chunks, but not the 8 bytes of id and size.
    LE(b, body.size() + 4, 4);
    Put(b, "WAVE");
    b.insert(b.end(), body.begin(), body.end());
    return b;
}
// An AIFC common chunk body with an 80-bit rate of 44100.
inline Bytes Comm(std::uint16_t channels, std::uint32_t frames, std::uint16_t bits,
                  const std::string& compression)
{
    Bytes c;
    BE(c, channels, 2);
    BE(c, frames, 4);
    BE(c, bits, 2);
    // Exponent 0x400E less the bias 16383 is 15, and the mantissa begins with 0xAC44 = 44100, so
    // the value is 44100.
    const std::uint8_t rate[10] = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    c.insert(c.end(), rate, rate + 10);
    // The two zeros are an empty compression name and its pad. Without a compression type the body
    // is the 18-byte AIFF form.
    if (!compression.empty()) {
        Put(c, compression);
        c.push_back(0);
        c.push_back(0);
    }
    return c;
}
inline Bytes Form(const std::string& kind, const Bytes& body)
{
    Bytes b;
    Put(b, "FORM");
    BE(b, body.size() + 4, 4);
    Put(b, kind);
    b.insert(b.end(), body.begin(), body.end());
    return b;
}
inline void Save(const std::string& path, const Bytes& bytes)
{
    // The stream is a temporary, so the file is closed and complete when Save returns.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<double> HexDoubles(const std::string& hex)
{
    // Sixteen hex digits make one double, lowest byte first: 1.0 is 000000000000F03F. A shorter
    // tail, such as a newline, is ignored.
    std::vector<double> values(hex.size() / 16);
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::uint64_t bits = 0;
        for (int k = 0; k < 8; ++k)
            bits |= std::uint64_t(std::strtoul(hex.substr(i * 16 + k * 2, 2).c_str(), nullptr, 16))
                    << (8 * k);
        std::memcpy(&values[i], &bits, 8);
    }
    return values;
}

inline std::string Oracle()
{
    return std::string(XqTest::TestDir()) + "/clip_oracle.py";
}

// Seeded noise written by soundfile; the samples as soundfile reads them back (empty on failure).
inline std::vector<double> MakeWithSoundfile(const std::string& path, const std::string& format,
                                             const std::string& subtype, int channels, int rate, int frames,
                                             int seed = 1)
{
    auto r =
        XqTest::RunPythonFile(Oracle(), {"make", path, format, subtype, std::to_string(channels),
                                         std::to_string(rate), std::to_string(frames), std::to_string(seed)});
    return r.exitCode == 0 ? HexDoubles(r.out) : std::vector<double>();
}

// The other fields mean something only when `ok` is true.
struct SoundfileRead {
    int channels = 0;
    long frames = 0;
    int rate = 0;
    std::string format; // "RF64 FLOAT", "WAV PCM_16", ...
    std::vector<double> samples;
    bool ok = false;
};

inline SoundfileRead ReadWithSoundfile(const std::string& path)
{
    SoundfileRead read;
    auto r = XqTest::RunPythonFile(Oracle(), {"read", path});
    if (r.exitCode != 0)
        return read;
    // The output is a line with channels, frames and rate, a line with the format, then the
    // samples in hex.
    const auto first = r.out.find('\n');
    const auto second = r.out.find('\n', first + 1);
    std::sscanf(r.out.c_str(), "%d %ld %d", &read.channels, &read.frames, &read.rate);
    read.format = r.out.substr(first + 1, second - first - 1);
    read.samples = HexDoubles(r.out.substr(second + 1));
    read.ok = true;
    return read;
}

} // namespace ClipFixture
