/*
 * Builds WAV and AIFF files in memory, writes them to disk and opens them with a decoder. A
 * chained byte builder appends fields in either byte order. Chunk bodies made with it are wrapped
 * with an id and a size, then joined under a file header whose size is computed from the chunks.
 * Values are written as given, without a check that they agree, so a test can also make a file
 * that contradicts itself.
 */
#pragma once

#include "audio/decode/Stream.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

// Files built byte by byte for the decoder tests.
namespace AudioFixtures {

struct Bytes {
    std::vector<std::uint8_t> b;

    Bytes& Tag(const char* text)
    {
        // Exactly four characters are taken, so a shorter id needs its space, as in "fmt ".
        b.insert(b.end(), text, text + 4);
        return *this;
    }
    Bytes& U8(std::uint8_t v)
    {
        b.push_back(v);
        return *this;
    }
    Bytes& Le(std::uint64_t v, int width)
    {
        // Low byte first: Le(0x0102, 2) appends 02 01. A width above 8 would shift a 64-bit value
        // too far.
        for (int i = 0; i < width; ++i)
            b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
    Bytes& Be(std::uint64_t v, int width)
    {
        for (int i = width - 1; i >= 0; --i)
            b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
    // The fixed-width forms keep just the low bits: Le16(0x12345) appends 45 23.
    Bytes& Le16(std::uint32_t v) { return Le(v, 2); }
    Bytes& Le32(std::uint32_t v) { return Le(v, 4); }
    Bytes& Be16(std::uint32_t v) { return Be(v, 2); }
    Bytes& Be32(std::uint32_t v) { return Be(v, 4); }
    Bytes& Append(const std::vector<std::uint8_t>& more)
    {
        b.insert(b.end(), more.begin(), more.end());
        return *this;
    }
    Bytes& Append(const Bytes& more) { return Append(more.b); }
    Bytes& Text(const std::string& text)
    {
        b.insert(b.end(), text.begin(), text.end());
        return *this;
    }
    Bytes& Zeros(std::size_t n)
    {
        b.insert(b.end(), n, 0);
        return *this;
    }
    std::size_t size() const { return b.size(); }
};

// A chunk with its header and, for an odd size, a pad byte; the size may be stated falsely.
inline Bytes Chunk(const char* id, const Bytes& body, bool bigEndian = false, std::int64_t statedSize = -1)
{
    Bytes c;
    c.Tag(id);
    // A negative statedSize means the real size. The parameter has 64 bits so that 0xFFFFFFFF can
    // be stated and is not taken for -1.
    const auto size =
        statedSize < 0 ? static_cast<std::uint32_t>(body.size()) : static_cast<std::uint32_t>(statedSize);
    bigEndian ? c.Be32(size) : c.Le32(size);
    c.Append(body);
    // Padding follows the real body, whatever size was stated, and is not counted in it: a 5-byte
    // body states 5 and takes 6.
    if (body.size() & 1)
        c.U8(0);
    return c;
}

inline Bytes FmtBody(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits)
{
    Bytes f;
    // Bits are rounded up to whole bytes: two channels of 24 bits give 2 * 3 = 6 bytes a frame,
    // and 12 bits take 2 bytes a sample.
    const std::uint32_t align = channels * ((bits + 7u) / 8u);
    f.Le16(tag)
        .Le16(channels)
        .Le32(rate)
        .Le32(rate * align)
        .Le16(static_cast<std::uint16_t>(align))
        .Le16(bits);
    return f;
}

inline Bytes ExtensibleBody(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                            std::uint32_t subformat, std::uint32_t mask = 3, std::uint16_t data3 = 0x0010)
{
    Bytes f = FmtBody(0xFFFE, channels, rate, bits);
    // 22 counts the extension bytes after this field: 2 for the bits, 4 for the mask and 16 for
    // the subformat GUID, which ends with the eight bytes below.
    f.Le16(22).Le16(bits).Le32(mask).Le32(subformat).Le16(0).Le16(data3);
    for (std::uint8_t v : {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71})
        f.U8(v);
    return f;
}

inline Bytes Wav(const Bytes& chunks, const char* form = "RIFF")
{
    Bytes w;
    // The size covers "WAVE" and the chunks but not the form tag or itself: 36 bytes of chunks
    // give 40.
    w.Tag(form).Le32(static_cast<std::uint32_t>(chunks.size() + 4)).Tag("WAVE").Append(chunks);
    return w;
}

inline Bytes SimpleWav(const Bytes& fmt, const Bytes& data)
{
    return Wav(Bytes().Append(Chunk("fmt ", fmt)).Append(Chunk("data", data)));
}

// The 80-bit extended form of a rate.
inline Bytes Extended(double value)
{
    Bytes e;
    // Zero has no leading one bit to normalise, so all ten bytes are zero.
    if (value == 0) {
        e.Zeros(10);
        return e;
    }
    int exponent = 0;
    const double mantissa = std::frexp(value, &exponent); // [0.5, 1)
    // This format stores its leading one, so the mantissa fills 64 bits with the top bit set. Its
    // mantissa starts at 1 where frexp's starts at 0.5, hence the exponent less one below: 44100
    // is about 0.673 * 2^16, which gives 15 + 16383 = 16398. No sign is written, so the value must
    // not be negative.
    const auto bits = static_cast<std::uint64_t>(std::ldexp(mantissa, 64));
    e.Be16(static_cast<std::uint32_t>(exponent - 1 + 16383)).Be(bits, 8);
    return e;
}

inline Bytes CommBody(std::int16_t channels, std::uint32_t frames, std::int16_t bits, double rate,
                      const char* compression = nullptr)
{
    Bytes c;
    c.Be16(static_cast<std::uint16_t>(channels))
        .Be32(frames)
        .Be16(static_cast<std::uint16_t>(bits))
        .Append(Extended(rate));
    // The two zero bytes are an empty counted name and its pad. Without a compression id the body
    // ends after 2 + 4 + 2 + 10 = 18 bytes.
    if (compression)
        c.Tag(compression).U8(0).U8(0);
    return c;
}

inline Bytes SsndBody(const Bytes& samples, std::uint32_t offset = 0)
{
    Bytes s;
    // The stated offset is matched by as many zero bytes ahead of the first sample.
    s.Be32(offset).Be32(0).Zeros(offset).Append(samples);
    return s;
}

inline Bytes Aiff(const Bytes& chunks, bool aifc = false)
{
    Bytes a;
    a.Tag("FORM")
        .Be32(static_cast<std::uint32_t>(chunks.size() + 4))
        .Tag(aifc ? "AIFC" : "AIFF")
        .Append(chunks);
    return a;
}

inline void WriteFile(const std::string& path, const Bytes& bytes)
{
    // The stream closes on return, so the bytes are written out before a decoder opens the path.
    // An existing file is replaced.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.b.data()), static_cast<std::streamsize>(bytes.b.size()));
}

inline std::string Message(const Audio::Decode::DecodeError& error)
{
    return error.GetFormattedMessage().StdString();
}

// A test that writes its fixtures into a fresh folder and opens them with decoder D.
template <class D> class DecoderFileTest : public ::testing::Test {
protected:
    std::unique_ptr<D> Make(const Bytes& bytes, const std::string& name)
    {
        const std::string path = temp.Join(name);
        WriteFile(path, bytes);
        return std::make_unique<D>(FilePath(path));
    }
    std::unique_ptr<D> OpenOk(const Bytes& bytes, const std::string& name)
    {
        auto decoder = Make(bytes, name);
        auto opened = decoder->Open();
        // ASSERT cannot be used in a function that returns a value, so the caller gets the decoder
        // even after a failed open.
        EXPECT_TRUE(opened.has_value()) << (opened ? "" : Message(opened.error()));
        return decoder;
    }
    // Each test has its own fixture object and so its own folder; file names need to differ only
    // within a test.
    XqTest::TempFolder temp;
};

} // namespace AudioFixtures
