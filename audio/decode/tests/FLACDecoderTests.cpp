#include "audio/decode/FLACDecoder.h"

#include "Fixtures.h"
#include "MediaFixtures.h"
#include "tools/testsupport/FlacHeader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace FLACDecoderTests {

using Audio::Decode::FLAC::Decoder;
using AudioFixtures::Message;

namespace {

class FLACDecoderTest : public ::testing::Test {
protected:
    std::string Flac(const std::string& name, const std::vector<std::int32_t>& samples,
                     std::uint32_t channels, std::uint32_t bits, std::uint32_t blockSize = 4096)
    {
        const std::string path = temp.Join(name);
        EXPECT_TRUE(MediaFixtures::WriteFlac(path, samples, channels, bits, 44100, blockSize));
        return path;
    }
    XqTest::TempFolder temp;
};

// One raw read of up to `frames` into a buffer of exactly the layout GetFormat names: the values
// delivered, as little-endian signed integers of its bytes per sample; empty when the read failed.
std::optional<std::vector<std::int32_t>> ReadRaw(Decoder& decoder, std::uint32_t frames)
{
    const auto format = decoder.GetFormat();
    std::vector<std::uint8_t> block(std::size_t(frames) * format.channels * format.bytesPerSample);
    std::uint32_t n = 0;
    if (!decoder.ReadRawInterleaved(frames, block.data(), n))
        return std::nullopt;
    std::vector<std::int32_t> values(std::size_t(n) * format.channels);
    const std::uint32_t width = format.bytesPerSample;
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::uint32_t v = 0;
        for (std::uint32_t b = 0; b < width; ++b)
            v |= std::uint32_t(block[i * width + b]) << (8 * b);
        values[i] = static_cast<std::int32_t>(v << (32 - 8 * width)) >> (32 - 8 * width);
    }
    return values;
}

std::vector<std::int32_t> ReadRawAll(Decoder& decoder)
{
    std::vector<std::int32_t> out;
    for (;;) {
        const auto block = ReadRaw(decoder, 777);
        if (!block || block->empty())
            break;
        out.insert(out.end(), block->begin(), block->end());
    }
    return out;
}

// Reads as a loop held to the frames remaining does, in blocks of at most 777.
std::vector<std::int32_t> ReadRawWhileRemaining(Decoder& decoder)
{
    std::vector<std::int32_t> out;
    while (decoder.GetFramesRemaining() > 0) {
        const auto block = ReadRaw(decoder, std::min(777u, decoder.GetFramesRemaining()));
        if (!block || block->empty())
            break;
        out.insert(out.end(), block->begin(), block->end());
    }
    return out;
}

std::vector<std::uint8_t> FileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

} // namespace

// The encoder's own integers are the oracle; ffmpeg's decoder must agree with them too.
TEST_F(FLACDecoderTest, EveryDepthDecodesSampleExactAndScalesByItsBits)
{
    for (std::uint32_t bits : {8u, 16u, 20u, 24u}) {
        SCOPED_TRACE(bits);
        const auto samples = MediaFixtures::Samples(10000, 2, bits);
        const std::string path = Flac("d" + std::to_string(bits) + ".flac", samples, 2, bits);
        Decoder decoder{FilePath(path)};
        auto opened = decoder.Open();
        ASSERT_TRUE(opened.has_value()) << Message(opened.error());
        const std::uint32_t width = std::max((bits + 7) / 8, 2u);
        EXPECT_EQ(opened.value(), (Audio::WaveFormat{2, width, 44100, false, 0}));
        EXPECT_EQ(decoder.GetLength(), 10000u);
        // The raw read fills the format's layout, the file's bits at the top of each sample.
        auto justified = samples;
        for (auto& v : justified)
            v = static_cast<std::int32_t>(static_cast<std::uint32_t>(v) << (8 * width - bits));
        EXPECT_EQ(ReadRawAll(decoder), justified);

        const double full = std::ldexp(1.0, int(bits) - 1);
        ASSERT_TRUE(decoder.Seek(0));
        const auto floats = MediaFixtures::ReadAll(decoder, 333);
        ASSERT_EQ(floats.size(), samples.size());
        for (std::size_t i = 0; i < samples.size(); ++i)
            ASSERT_EQ(floats[i], static_cast<float>(samples[i] / full)) << i;
        // Full scale is full scale at every depth: the extremes sit at samples 1 and 2.
        EXPECT_EQ(floats[2], -1.0f);

        ASSERT_TRUE(decoder.Seek(0));
        std::vector<double> doubles(6);
        std::vector<std::int16_t> shorts(6);
        std::uint32_t n = 0;
        ASSERT_TRUE(decoder.ReadDoubleInterleaved(3, doubles.data(), n));
        EXPECT_EQ(n, 3u);
        EXPECT_EQ(doubles[1], samples[1] / full);
        ASSERT_TRUE(decoder.Seek(0));
        ASSERT_TRUE(decoder.ReadInt16Interleaved(3, shorts.data(), n));
        EXPECT_EQ(shorts[1], 32767);
        // The depth's largest value maps to 32767; 8-bit -128 saturates instead of wrapping.
        EXPECT_EQ(shorts[2], bits <= 16 ? -32768 : -32767);

        // python3-soundfile reads the same floats (its library has no 20-bit FLAC).
        if (bits % 8 == 0) {
            EXPECT_EQ(MediaFixtures::SoundfileFloats(path, temp.Join("sf.f32")), floats);
        }

        if (MediaFixtures::HaveFfmpeg()) {
            const std::string raw = temp.Join("d.s32");
            ASSERT_TRUE(MediaFixtures::Ffmpeg("-i \"" + path + "\" -f s32le \"" + raw + "\""));
            auto reference = MediaFixtures::ReadRaw<std::int32_t>(raw);
            for (auto& v : reference)
                v >>= 32 - bits;
            EXPECT_EQ(reference, samples);
            // ffmpeg's samples in the layout of our format are our raw bytes.
            const std::string layout = temp.Join("d.layout");
            ASSERT_TRUE(MediaFixtures::Ffmpeg("-i \"" + path + "\" -f s" + std::to_string(8 * width) +
                                              "le \"" + layout + "\""));
            ASSERT_TRUE(decoder.Seek(0));
            const auto format = decoder.GetFormat();
            std::vector<std::uint8_t> rawBytes(std::size_t(10000) * format.channels * format.bytesPerSample);
            ASSERT_TRUE(decoder.ReadRawInterleaved(10000, rawBytes.data(), n));
            EXPECT_EQ(n, 10000u);
            EXPECT_EQ(rawBytes, FileBytes(layout));
        }
    }
}

TEST_F(FLACDecoderTest, PendingFramesServeTheNextReadWithoutDecoding)
{
    const auto samples = MediaFixtures::Samples(10000, 1, 16);
    Decoder decoder{FilePath(Flac("p.flac", samples, 1, 16))};
    ASSERT_TRUE(decoder.Open());
    std::vector<float> block(100);
    std::uint32_t n = 0;
    ASSERT_TRUE(decoder.ReadFloatInterleaved(100, block.data(), n));
    EXPECT_EQ(decoder.GetPendingFrames(), 3996u);
    ASSERT_TRUE(decoder.ReadFloatInterleaved(100, block.data(), n));
    EXPECT_EQ(decoder.GetPendingFrames(), 3896u);
    EXPECT_EQ(block[0], samples[100] / 32768.0f);
    EXPECT_EQ(decoder.GetPosition(), 200u);
}

TEST_F(FLACDecoderTest, SeeksLandWhereReadingFromTheStartWould)
{
    const auto samples = MediaFixtures::Samples(20000, 2, 24);
    Decoder decoder{FilePath(Flac("s.flac", samples, 2, 24, 1152))};
    ASSERT_TRUE(decoder.Open());
    for (std::uint32_t frame : {12345u, 5u, 1152u, 19999u, 0u}) {
        ASSERT_TRUE(decoder.Seek(frame));
        const auto block = ReadRaw(decoder, 600);
        ASSERT_TRUE(block);
        ASSERT_EQ(block->size(), 2 * std::min(600u, 20000u - frame));
        EXPECT_TRUE(std::equal(block->begin(), block->end(), samples.begin() + 2 * frame)) << frame;
    }
    // The length itself is a place to seek to; past it is not.
    ASSERT_TRUE(decoder.Seek(20000));
    EXPECT_EQ(decoder.GetFramesRemaining(), 0u);
    std::vector<float> block(8);
    std::uint32_t n = 7;
    ASSERT_TRUE(decoder.ReadFloatInterleaved(4, block.data(), n));
    EXPECT_EQ(n, 0u);
    auto past = decoder.Seek(20001);
    ASSERT_FALSE(past);
    EXPECT_EQ(Message(past.error()), "Seek to 20001, total sample frames 20000");
}

TEST_F(FLACDecoderTest, StateMessagesAndReopeningAfterClose)
{
    const auto samples = MediaFixtures::Samples(5000, 1, 16);
    Decoder decoder{FilePath(Flac("r.flac", samples, 1, 16))};
    std::vector<float> block(10);
    std::uint32_t n = 0;
    ASSERT_TRUE(decoder.Seek(0)); // the current position, even before Open
    EXPECT_EQ(Message(decoder.Seek(1).error()), "Seek to 1 when not sync'd");
    EXPECT_EQ(Message(decoder.ReadFloatInterleaved(10, block.data(), n).error()),
              "ReadFloatInterleaved 10 when not sync'd");
    EXPECT_EQ(Message(decoder.ReadRawInterleaved(0, nullptr, n).error()),
              "ReadRawInterleaved 0 when not sync'd");

    ASSERT_TRUE(decoder.Open());
    ASSERT_TRUE(decoder.ReadFloatInterleaved(10, block.data(), n));
    ASSERT_TRUE(decoder.Close());
    EXPECT_EQ(decoder.GetFramesRemaining(), 0u);
    auto again = decoder.Open();
    ASSERT_TRUE(again.has_value()) << Message(again.error());
    EXPECT_EQ(decoder.GetPosition(), 0u);
    ASSERT_TRUE(decoder.ReadFloatInterleaved(10, block.data(), n));
    EXPECT_EQ(n, 10u);
    EXPECT_EQ(block[1], samples[1] / 32768.0f);
}

TEST_F(FLACDecoderTest, DefectiveFiles)
{
    // A stream of no frames: the header says 0 samples.
    const std::string empty = Flac("e.flac", {}, 1, 16);
    Decoder none{FilePath(empty)};
    EXPECT_EQ(
        Message(none.Open().error()),
        "This FLAC file has no audio, or is missing a STREAMINFO block. Empty FLAC files are not supported.");

    AudioFixtures::Bytes junk;
    junk.Tag("fLaC").Zeros(100);
    AudioFixtures::WriteFile(temp.Join("j.flac"), junk);
    Decoder bad{FilePath(temp.Join("j.flac"))};
    EXPECT_FALSE(bad.Open());

    // Cut in the middle: reading stops without an error, counts only delivered frames and says so.
    const auto samples = MediaFixtures::Samples(40000, 2, 16);
    const std::string whole = Flac("w.flac", samples, 2, 16);
    const std::string cut = temp.Join("cut.flac");
    std::filesystem::copy_file(whole, cut);
    std::filesystem::resize_file(cut, std::filesystem::file_size(whole) / 2);
    Decoder truncated{FilePath(cut)};
    ASSERT_TRUE(truncated.Open());
    EXPECT_EQ(truncated.GetLength(), 40000u);
    const auto got = ReadRawAll(truncated);
    EXPECT_TRUE(truncated.IsTruncated());
    EXPECT_GT(got.size(), 0u);
    EXPECT_LT(got.size(), samples.size());
    EXPECT_EQ(truncated.GetPosition(), got.size() / 2);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), samples.begin()));

    // Damage behind a total that understates the stream (a mono stream after a stereo one): the
    // read that meets it fails, and the stream ends after the frames it delivered.
    const std::string damaged = temp.Join("damaged.flac");
    std::filesystem::copy_file(whole, damaged);
    ASSERT_TRUE(XqTest::SetFlacTotalSamples(damaged, 1024));
    {
        std::ofstream out(damaged, std::ios::binary | std::ios::app);
        const auto mono = FileBytes(Flac("mono.flac", MediaFixtures::Samples(5000, 1, 16), 1, 16));
        out.write(reinterpret_cast<const char*>(mono.data()), std::streamsize(mono.size()));
    }
    Decoder broken{FilePath(damaged)};
    ASSERT_TRUE(broken.Open());
    EXPECT_FALSE(ReadRaw(broken, 50000));
    EXPECT_TRUE(broken.IsTruncated());
    EXPECT_GT(broken.GetPosition(), 1024u);
    EXPECT_EQ(broken.GetLength(), broken.GetPosition());
    const auto after = ReadRaw(broken, 10);
    ASSERT_TRUE(after);
    EXPECT_TRUE(after->empty());
}

// The header's total is a hint: unknown (0, as an encoder writing to a pipe leaves it),
// understated, or past 32 bits, the stream reads to the end of the audio that is there, as ffmpeg
// decodes it, by reads of any size and by loops held to the frames remaining.
TEST_F(FLACDecoderTest, TheHeaderTotalIsAHint)
{
    ASSERT_TRUE(MediaFixtures::HaveFfmpeg());
    const auto samples = MediaFixtures::Samples(30000, 2, 16);
    const std::string written = Flac("t.flac", samples, 2, 16, 1152);
    struct Case {
        std::uint64_t total;
        std::uint32_t length; // before any read
        bool truncated;
    };
    for (const Case c : {Case{0, 1152, false}, Case{1024, 1024, false},
                         Case{(std::uint64_t{1} << 32) + 1024, 0xFFFFFFFFu, true}}) {
        SCOPED_TRACE(c.total);
        const std::string path = temp.Join("t" + std::to_string(c.total) + ".flac");
        std::filesystem::copy_file(written, path);
        ASSERT_TRUE(XqTest::SetFlacTotalSamples(path, c.total));
        const std::string raw = temp.Join("t.s32");
        ASSERT_TRUE(MediaFixtures::Ffmpeg("-i \"" + path + "\" -f s32le \"" + raw + "\""));
        auto reference = MediaFixtures::ReadRaw<std::int32_t>(raw);
        for (auto& v : reference)
            v >>= 16;
        EXPECT_EQ(reference, samples);

        Decoder decoder{FilePath(path)};
        auto opened = decoder.Open();
        ASSERT_TRUE(opened.has_value()) << Message(opened.error());
        EXPECT_EQ(decoder.GetLength(), c.length);
        EXPECT_EQ(ReadRawAll(decoder), reference);
        EXPECT_EQ(decoder.GetLength(), 30000u);
        EXPECT_EQ(decoder.GetFramesRemaining(), 0u);
        EXPECT_EQ(decoder.IsTruncated(), c.truncated);
        // Once read, the stream's frames are places to seek to, past the total too.
        for (const std::uint32_t frame : {25000u, 1000u, 1100u}) {
            ASSERT_TRUE(decoder.Seek(frame)) << frame;
            const auto block = ReadRaw(decoder, 100);
            ASSERT_TRUE(block);
            EXPECT_EQ(block->size(), 2 * 100u);
            EXPECT_TRUE(std::equal(block->begin(), block->end(), reference.begin() + 2 * frame)) << frame;
        }

        Decoder held{FilePath(path)};
        ASSERT_TRUE(held.Open());
        EXPECT_EQ(ReadRawWhileRemaining(held), reference);
        EXPECT_EQ(held.GetLength(), 30000u);
        // A seek to the length while it is still a hint lands there, and the stream goes on.
        Decoder sought{FilePath(path)};
        ASSERT_TRUE(sought.Open());
        if (c.length < 30000) {
            ASSERT_TRUE(sought.Seek(c.length));
            const auto rest = ReadRawAll(sought);
            EXPECT_TRUE(
                std::equal(rest.begin(), rest.end(), reference.begin() + 2 * c.length, reference.end()));
            EXPECT_EQ(rest.size(), reference.size() - 2 * c.length);
        }
    }
}

} // namespace FLACDecoderTests
