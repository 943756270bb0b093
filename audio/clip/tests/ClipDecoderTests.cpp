/*
 * Checks the WAV, AIFF and silent clip decoders against audio whose samples are known beforehand.
 * The ordinary formats are written by soundfile, which also supplies the expected samples; files
 * with split chunks, wrong sizes or bad headers are put together byte by byte with the
 * ClipFixtures helpers. A file test saves into its own temporary folder, opens the file through
 * OpenClipDecoder and then reads ranges of frames. The OpenResult has to be looked at before the
 * decoder is used, because a decoder object comes back even when the open failed.
 */
#include "audio/clip/ClipDecoder.h"
#include "tools/testsupport/TempFolder.h"

#include "ClipFixtures.h"
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using namespace ClipFixture;
using Neuron::Decode::OpenResult;

// The outcome of the open goes to `result`, not to the return value, which is non-null either way.
// `extra` holds the ids of further chunks to be read as sound data.
std::unique_ptr<Neuron::Decode::Decoder>
OpenClipDecoder(const std::string& path, bool aiff, OpenResult& result, std::vector<std::uint32_t> extra = {})
{
    if (aiff)
        return std::make_unique<Neuron::Decode::AIFF::Decoder>(FilePath(path.c_str()), &result, extra);
    return std::make_unique<Neuron::Decode::WAV::Decoder>(FilePath(path.c_str()), &result, extra);
}

// Packs a four-character chunk id with its first character in the highest byte, so "xtra" becomes
// 0x78747261. The array type takes five chars, the fifth being the terminator, so an id of another
// length does not compile.
constexpr std::uint32_t Id(const char (&t)[5])
{
    // The step through uint8_t keeps a negative char from spreading sign bits over the other
    // characters.
    return std::uint32_t(std::uint8_t(t[0])) << 24 | std::uint32_t(std::uint8_t(t[1])) << 16 |
           std::uint32_t(std::uint8_t(t[2])) << 8 | std::uint8_t(t[3]);
}

TEST(ClipDecoders, ReadRangesAsSoundfileDoes)
{
    struct Case {
        const char* format;
        const char* subtype;
        int channels;
        bool aiff;
        int bits;
        bool isFloat;
    };
    // `bits` and `isFloat` are what GetSampleFormat must report. WAVEX and RF64 files go through
    // the same WAV decoder as plain WAV.
    const Case cases[] = {
        {"WAV", "PCM_U8", 1, false, 8, false},    {"WAV", "PCM_16", 2, false, 16, false},
        {"WAV", "PCM_24", 3, false, 24, false},   {"WAV", "PCM_32", 2, false, 32, false},
        {"WAV", "FLOAT", 2, false, 32, true},     {"WAV", "DOUBLE", 1, false, 64, true},
        {"WAVEX", "PCM_24", 6, false, 24, false}, {"RF64", "PCM_16", 2, false, 16, false},
        {"AIFF", "PCM_16", 2, true, 16, false},   {"AIFF", "PCM_24", 1, true, 24, false},
        {"AIFF", "PCM_32", 2, true, 32, false},   {"AIFF", "FLOAT", 2, true, 32, true},
    };
    XqTest::TempFolder folder;
    constexpr int kFrames = 500;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.subtype);
        const std::string path = folder.Join(std::string(c.format) + c.subtype + (c.aiff ? ".aif" : ".wav"));
        const auto expected = MakeWithSoundfile(path, c.format, c.subtype, c.channels, 48000, kFrames);
        // MakeWithSoundfile returns an empty vector when it fails; stopping here keeps the
        // comparisons below from indexing into nothing.
        ASSERT_EQ(expected.size(), std::size_t(kFrames * c.channels));
        OpenResult result;
        auto decoder = OpenClipDecoder(path, c.aiff, result);
        ASSERT_EQ(result.code, 0) << result.message.StdString();
        EXPECT_EQ(decoder->GetKind(), c.aiff ? 0 : 1);
        EXPECT_EQ(decoder->GetChannelCount(), std::uint32_t(c.channels));
        EXPECT_EQ(decoder->GetFrameCount(), std::uint64_t(kFrames));
        EXPECT_EQ(decoder->GetSamplingRate(), 48000.0f);
        int bits = 0;
        bool isFloat = false;
        decoder->GetSampleFormat(&bits, &isFloat);
        EXPECT_EQ(bits, c.bits);
        EXPECT_EQ(isFloat, c.isFloat);

        // A range in the middle, then the last frames.
        for (const std::uint64_t first : {std::uint64_t(137), std::uint64_t(kFrames - 63)}) {
            // With 63 frames the second range runs from 437 to 499, so it ends exactly on the last
            // frame and must still succeed.
            const std::uint32_t n = 63;
            std::vector<double> d(n * c.channels);
            std::vector<float> f(n * c.channels);
            ASSERT_TRUE(decoder->ReadDoubleInterleaved(first, n, d.data(), nullptr));
            ASSERT_TRUE(decoder->ReadFloatInterleaved(first, n, f.data(), nullptr));
            for (std::size_t i = 0; i < d.size(); ++i) {
                const double want = expected[first * c.channels + i];
                // Doubles must match exactly. Floats may differ by rounding, about 2^-23 of the
                // value; the tiny constant keeps the tolerance above zero for a silent sample.
                ASSERT_EQ(d[i], want) << i;
                ASSERT_NEAR(f[i], want, std::fabs(want) * 1.2e-7 + 1e-30) << i;
            }
        }
        int error = 0;
        std::vector<double> d(8 * c.channels);
        // Only 4 of the 8 frames exist from 496 on, and the read fails instead of delivering a
        // part.
        EXPECT_FALSE(decoder->ReadDoubleInterleaved(kFrames - 4, 8, d.data(), &error));
        EXPECT_EQ(error, c.aiff ? Neuron::Decode::kErrorAIFFRange : Neuron::Decode::kErrorOutOfData);
        // Starting exactly at the end has its own code for WAV, while AIFF uses one range code for
        // both cases.
        EXPECT_FALSE(decoder->ReadDoubleInterleaved(kFrames, 1, d.data(), &error));
        EXPECT_EQ(error, c.aiff ? Neuron::Decode::kErrorAIFFRange : Neuron::Decode::kErrorWAVPastEnd);
        // A read of zero frames succeeds even when its start lies past the end.
        EXPECT_TRUE(decoder->ReadDoubleInterleaved(kFrames + 10, 0, d.data(), &error));
    }
}

TEST(ClipDecoders, ExtremeSamplesOfEightBitAndLittleEndianAifc)
{
    XqTest::TempFolder folder;
    Bytes wav;
    Chunk(wav, "fmt ", Fmt(1, 1, 8000, 8));
    // 8-bit WAV samples are unsigned with 0x80 as zero: 0x00 gives (0 - 128) / 128 = -1 and 0xFF
    // gives (255 - 128) / 128 = 127/128.
    Chunk(wav, "data", Bytes{0x80, 0x00, 0xFF, 0x7F});
    Save(folder.Join("u8.wav"), Riff(wav));

    Bytes aifc;
    // "sowt" marks samples stored least significant byte first, although the chunk headers around
    // them stay big-endian.
    Chunk(aifc, "COMM", Comm(1, 2, 24, "sowt"), true);
    // The sound data chunk starts with two 4-byte fields, offset and block size; both are zero
    // here, so samples follow at once.
    Bytes ssnd(8, 0);
    for (std::uint8_t b :
         {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F}) // 0x800000 and 0x7FFFFF, least significant first
        ssnd.push_back(b);
    Chunk(aifc, "SSND", ssnd, true);
    Save(folder.Join("sowt.aif"), Form("AIFC", aifc));

    OpenResult result;
    auto u8 = OpenClipDecoder(folder.Join("u8.wav"), false, result);
    ASSERT_EQ(result.code, 0);
    float f[4];
    ASSERT_TRUE(u8->ReadFloatInterleaved(0, 4, f, nullptr));
    EXPECT_EQ(f[0], 0.0f);
    EXPECT_EQ(f[1], -1.0f);
    EXPECT_EQ(f[2], 127.0f / 128.0f);

    auto sowt = OpenClipDecoder(folder.Join("sowt.aif"), true, result);
    ASSERT_EQ(result.code, 0) << result.message.StdString();
    double d[2];
    ASSERT_TRUE(sowt->ReadDoubleInterleaved(0, 2, d, nullptr));
    // 0x800000 is -8388608 as a signed 24-bit number, which divided by 8388608 gives exactly -1;
    // the largest positive sample stays one step below 1.
    EXPECT_EQ(d[0], -1.0);
    EXPECT_EQ(d[1], 8388607.0 / 8388608.0);
}

TEST(ClipDecoders, DataChunksFormOneRange)
{
    XqTest::TempFolder folder;
    // Two data chunks and an extra chunk the caller names, with a chunk between them.
    Bytes body;
    Chunk(body, "fmt ", Fmt(1, 1, 8000, 16));
    Bytes first, second, extra;
    // Sample i has the value i * 1000 across the chunks, so a wrong jump between them shows up as
    // a wrong number.
    for (int i = 0; i < 5; ++i)
        LE(first, i * 1000, 2);
    for (int i = 5; i < 8; ++i)
        LE(second, i * 1000, 2);
    LE(extra, 8000, 2);
    Chunk(body, "data", first);
    // Three bytes make Chunk add a pad byte, which the decoder must skip to find the second data
    // chunk.
    Chunk(body, "junk", Bytes(3, 0));
    Chunk(body, "data", second);
    Chunk(body, "xtra", extra);
    Save(folder.Join("two.wav"), Riff(body));

    for (const bool withExtra : {false, true}) {
        OpenResult result;
        auto decoder = OpenClipDecoder(folder.Join("two.wav"), false, result,
                                       withExtra ? std::vector<std::uint32_t>{Id("xtra")}
                                                 : std::vector<std::uint32_t>{});
        ASSERT_EQ(result.code, 0);
        // 5 + 3 frames from the data chunks, and one more when "xtra" is named.
        ASSERT_EQ(decoder->GetFrameCount(), withExtra ? 9u : 8u);
        double d[6];
        // Starting at frame 3, the read crosses the chunk border at 5 and, with the extra chunk,
        // the one at 8.
        ASSERT_TRUE(decoder->ReadDoubleInterleaved(3, withExtra ? 6 : 5, d, nullptr));
        for (int i = 0; i < (withExtra ? 6 : 5); ++i)
            EXPECT_EQ(d[i], (3 + i) * 1000 / 32768.0) << i;
    }
}

TEST(ClipDecoders, ChunksLongerThanTheFileAreCut)
{
    XqTest::TempFolder folder;
    // 1001 bytes of 16-bit stereo without the pad byte at the end of the file.
    Bytes body;
    Chunk(body, "fmt ", Fmt(1, 2, 8000, 16));
    Put(body, "data");
    // The size is written by hand because Chunk would add the pad byte. 1001 bytes at 4 per frame
    // give 250 whole frames, and the odd byte is dropped.
    LE(body, 1001, 4);
    body.resize(body.size() + 1001, 0x11);
    Save(folder.Join("odd.wav"), Riff(body));
    // A plain RIFF file whose data size says 0xFFFFFFFF.
    Bytes open;
    Chunk(open, "fmt ", Fmt(1, 1, 8000, 16));
    Put(open, "data");
    // Only 20 bytes follow, so the decoder must settle for 20 / 2 = 10 frames.
    LE(open, 0xFFFFFFFF, 4);
    open.resize(open.size() + 20, 0);
    Save(folder.Join("open.wav"), Riff(open));
    // RF64 takes the size from ds64.
    Bytes rf;
    Bytes ds64;
    LE(ds64, 0, 8);
    // 6 bytes are 3 frames. Ten bytes follow the data header, so a decoder that went by the file's
    // end would find 5.
    LE(ds64, 6, 8); // data size
    LE(ds64, 0, 8);
    LE(ds64, 0, 4);
    Chunk(rf, "ds64", ds64);
    Chunk(rf, "fmt ", Fmt(1, 1, 8000, 16));
    Put(rf, "data");
    LE(rf, 0xFFFFFFFF, 4);
    rf.resize(rf.size() + 10, 0);
    Save(folder.Join("rf64.wav"), Riff(rf, "RF64"));
    // AIFF whose sound data claims more than the file holds.
    Bytes aiff;
    Chunk(aiff, "COMM", Comm(1, 100, 16, ""), true);
    Put(aiff, "SSND");
    // The 8 covers the offset and block size fields. The header promises 100 frames in 200 bytes,
    // but 20 bytes are there, which makes 10 frames.
    BE(aiff, 8 + 200, 4);
    aiff.resize(aiff.size() + 8 + 20, 0);
    Save(folder.Join("short.aif"), Form("AIFF", aiff));

    struct Case {
        const char* name;
        bool aiff;
        std::uint64_t frames;
        bool truncated;
    };
    for (const Case& c : {Case{"odd.wav", false, 250, true}, Case{"open.wav", false, 10, true},
                          Case{"rf64.wav", false, 3, false}, Case{"short.aif", true, 10, true}}) {
        SCOPED_TRACE(c.name);
        OpenResult result;
        auto decoder = OpenClipDecoder(folder.Join(c.name), c.aiff, result);
        ASSERT_EQ(result.code, 0) << result.message.StdString();
        EXPECT_EQ(decoder->GetFrameCount(), c.frames);
        EXPECT_EQ(decoder->IsTruncated(), c.truncated);
        std::vector<double> d(c.frames * decoder->GetChannelCount());
        EXPECT_TRUE(
            decoder->ReadDoubleInterleaved(0, static_cast<std::uint32_t>(c.frames), d.data(), nullptr));
    }
}

TEST(ClipDecoders, HeaderFaultsGiveTheirCodesAndMessages)
{
    XqTest::TempFolder folder;
    // Builds a WAV with an extensible format chunk. After the plain fields come the extension
    // size, valid bits, channel mask and a subtype GUID whose first field is `subtype`.
    auto extensible = [](std::uint32_t subtype) {
        Bytes f = Fmt(0xFFFE, 2, 8000, 16);
        LE(f, 22, 2);
        LE(f, 16, 2);
        LE(f, 3, 4);
        LE(f, subtype, 4);
        for (std::uint64_t v : {0x0000ull, 0x0010ull})
            LE(f, v, 2);
        // The last eight GUID bytes are stored in plain order, unlike the little-endian fields
        // before them.
        for (std::uint8_t b : {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71})
            f.push_back(b);
        Bytes body;
        Chunk(body, "fmt ", f);
        Chunk(body, "data", Bytes(8, 0));
        return Riff(body);
    };
    // Leaves out the data chunk: the cases built with it must fail on the format alone.
    auto riffWith = [](const Bytes& fmt) {
        Bytes body;
        Chunk(body, "fmt ", fmt);
        return Riff(body);
    };
    Bytes aiffNoSound;
    Chunk(aiffNoSound, "COMM", Comm(1, 1, 16, ""), true);
    Bytes aiff8;
    Chunk(aiff8, "COMM", Comm(1, 1, 8, ""), true);
    Chunk(aiff8, "SSND", Bytes(10, 0), true);
    Bytes aiffExtra;
    Chunk(aiffExtra, "COMM", Comm(1, 2, 16, ""), true);
    // Mirrors the layout of a sound data chunk: eight leading bytes, then the samples 0x4000 and
    // 0xC000, which are 0.5 and -0.5.
    Bytes extraBody(8, 0);
    BE(extraBody, 0x4000, 2);
    BE(extraBody, 0xC000, 2);
    Chunk(aiffExtra, "APCM", extraBody, true);

    struct Case {
        const char* name;
        Bytes bytes;
        bool aiff;
        std::int32_t code;
        const char* message;
    };
    // Header faults share code 2, so the message tells them apart. Eleven bytes is one less than
    // the 12-byte header. The GUID message prints its bytes in hex without leading zeros, so 80 00
    // 00 AA 00 38 9B 71 reads 8000AA0389B71.
    const Case cases[] = {
        {"short.wav", Bytes(11, 0), false, 2, "File size too small to contain a valid RIFF header: 11 bytes"},
        {"short.aif", Bytes(11, 0), true, 2, "File size too small to contain a valid AIFF header: 11 bytes"},
        {"guid.wav", extensible(2), false, 2,
         "Invalid wave format extensible subtype GUID 2/0/10/8000AA0389B71"},
        {"ext.wav", extensible(1), false, 0, ""},
        {"tag.wav", riffWith(Fmt(2, 1, 8000, 16)), false, 2, "Bad wave format tag: 2"},
        {"ch.wav", riffWith(Fmt(1, 0, 8000, 16)), false, 2, "Invalid channel count: 0"},
        {"bits.wav", riffWith(Fmt(1, 1, 8000, 40)), false, 2, "Unsupported bit depth"},
        {"nofmt.wav", Riff(Bytes{}), false, 2, "Cannot find format chunk"},
        {"notriff.wav", Bytes{'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, false, 2,
         "Invalid RIFF header"},
        {"rf64.wav", Riff(Bytes(8, 0), "RF64"), false, 2, "Invalid RF64 header: missing 'ds64' chunk"},
        {"nosound.aif", Form("AIFF", aiffNoSound), true, 2, "Didn't find sound data chunk"},
        {"eight.aif", Form("AIFF", aiff8), true, 2, "Unsupported bit depth: 8"},
        {"nocomm.aif", Form("AIFF", Bytes{}), true, 2, "Didn't find common chunk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Save(folder.Join(c.name), c.bytes);
        OpenResult result;
        OpenClipDecoder(folder.Join(c.name), c.aiff, result);
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.message.StdString(), c.message);
    }
    OpenResult result;
    OpenClipDecoder(folder.Join("absent.wav"), false, result);
    // A file that cannot be opened gives 1, unlike the 2 of a bad header.
    EXPECT_EQ(result.code, 1);

    // A chunk the caller names stands in for the sound data.
    Save(folder.Join("extra.aif"), Form("AIFF", aiffExtra));
    auto decoder = OpenClipDecoder(folder.Join("extra.aif"), true, result, {Id("APCM")});
    ASSERT_EQ(result.code, 0) << result.message.StdString();
    double d[2];
    ASSERT_TRUE(decoder->ReadDoubleInterleaved(0, 2, d, nullptr));
    EXPECT_EQ(d[0], 0.5);
    EXPECT_EQ(d[1], -0.5);
}

TEST(ClipDecoders, ReopenAndClose)
{
    XqTest::TempFolder folder;
    const std::string path = folder.Join("a.wav");
    ASSERT_FALSE(MakeWithSoundfile(path, "WAV", "PCM_16", 1, 8000, 10).empty());
    OpenResult result;
    auto decoder = OpenClipDecoder(path, false, result);
    ASSERT_TRUE(decoder->IsOpen());
    decoder->Close();
    EXPECT_FALSE(decoder->IsOpen());
    double d[1];
    EXPECT_FALSE(decoder->ReadDoubleInterleaved(0, 1, d, nullptr));
    // Reopening without a path brings back the decoder's own file, so the read of frame 9, its
    // last, works again.
    EXPECT_EQ(decoder->Reopen(XqCore::Private::String()).code, 0);
    EXPECT_TRUE(decoder->ReadDoubleInterleaved(9, 1, d, nullptr));
    EXPECT_EQ(decoder->Reopen(XqCore::Private::String(folder.Join("absent.wav").c_str())).code, 1);
}

TEST(ClipDecoders, SilenceHasBounds)
{
    // Starts with an error in place, so a decoder that left the result untouched would be noticed.
    OpenResult result{5, XqCore::Private::String("x")};
    Neuron::Decode::NoFile::Decoder silence(2, 44100.0f, 100, &result);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(silence.GetKind(), 2);
    float f[20];
    // Ones make sure that the zeros counted below were written by the read: 10 frames of 2
    // channels fill all 20 floats.
    std::fill(f, f + 20, 1.0f);
    EXPECT_TRUE(silence.ReadFloatInterleaved(90, 10, f, nullptr));
    EXPECT_EQ(std::count(f, f + 20, 0.0f), 20);
    int error = 0;
    // 91 + 10 is one frame past the length of 100; silence has an end like a file does.
    EXPECT_FALSE(silence.ReadFloatInterleaved(91, 10, f, &error));
    EXPECT_EQ(error, Neuron::Decode::kErrorOutOfData);
}

} // namespace
