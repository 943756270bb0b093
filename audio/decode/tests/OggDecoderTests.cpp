/*
 * Decodes Ogg files that ffmpeg makes while the tests run, and compares the audio with
 * soundfile's, with ffmpeg's or with another pass of the same decoder. The fixture skips its tests
 * where ffmpeg is missing and encodes two-channel tones into a temporary folder. Lengths and seeks
 * count frames while the buffers hold two values a frame, hence the factors of two. Besides plain
 * decoding, the tests cover joined streams, a false end position, a codec other than Vorbis and
 * reopening.
 */
#include "audio/decode/OggDecoder.h"

#include "Fixtures.h"
#include "MediaFixtures.h"
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

namespace OggDecoderTests {

using Audio::Decode::Ogg::Decoder;
using AudioFixtures::Message;

namespace {

class OggDecoderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, so the bodies use ffmpeg without
        // asking again.
        if (!MediaFixtures::HaveFfmpeg())
            GTEST_SKIP() << "ffmpeg is not installed";
    }
    std::string Vorbis(const std::string& name, double seconds = 1.0)
    {
        const std::string path = temp.Join(name);
        // The path is returned even if the encode failed; the failure recorded here then explains
        // the ones that follow.
        EXPECT_TRUE(MediaFixtures::EncodeTone(path, "-c:a libvorbis -q:a 4", seconds));
        return path;
    }
    XqTest::TempFolder temp;
};

} // namespace

TEST_F(OggDecoderTest, SamplesMatchSoundfileAndEveryReadAgrees)
{
    const std::string path = Vorbis("a.ogg");
    const auto reference = MediaFixtures::SoundfileFloats(path, temp.Join("ref.f32"));
    // Empty means that soundfile was missing or could not read the file, which leaves nothing to
    // compare with.
    ASSERT_FALSE(reference.empty());
    Decoder decoder{FilePath(path)};
    auto opened = decoder.Open();
    ASSERT_TRUE(opened.has_value()) << Message(opened.error());
    EXPECT_EQ(opened.value(), (Audio::WaveFormat{2, 4, 44100, true, 0}));
    EXPECT_EQ(decoder.GetLength(), reference.size() / 2);
    // 777 does not divide the 44100 frames of a second (56 * 777 leaves 588), so the last block is
    // a partial one.
    const auto floats = MediaFixtures::ReadAll(decoder, 777);
    ASSERT_EQ(floats.size(), reference.size());
    for (std::size_t i = 0; i < floats.size(); ++i)
        ASSERT_NEAR(floats[i], reference[i], 1e-6) << i;
    EXPECT_EQ(decoder.GetFramesRemaining(), 0u);

    // The other sample types are made from the same floats.
    ASSERT_TRUE(decoder.Seek(1000));
    std::vector<double> doubles(2 * 500);
    std::vector<std::int16_t> shorts(2 * 500);
    std::vector<float> left(500), right(500);
    float* channels[] = {left.data(), right.data()};
    std::uint32_t n = 0;
    ASSERT_TRUE(decoder.ReadDoubleInterleaved(500, doubles.data(), n));
    ASSERT_EQ(n, 500u);
    // Each kind of read moves the position on, so seeking back puts them all on the same 500
    // frames.
    ASSERT_TRUE(decoder.Seek(1000));
    ASSERT_TRUE(decoder.ReadInt16Interleaved(500, shorts.data(), n));
    ASSERT_TRUE(decoder.Seek(1000));
    ASSERT_TRUE(decoder.ReadFloatDeinterleaved(500, channels, n));
    for (std::uint32_t i = 0; i < 500; ++i) {
        const float l = floats[2 * (1000 + i)];
        ASSERT_EQ(doubles[2 * i], double(l));
        // Scaled and cut towards zero, not rounded: 0.00005 * 32768 is about 1.6 and gives 1, and
        // the negative gives -1. This expectation needs samples below 1.0, since 32768 does not
        // fit in 16 bits.
        ASSERT_EQ(shorts[2 * i], static_cast<std::int16_t>(std::trunc(l * 32768.0f)));
        ASSERT_EQ(left[i], l);
        ASSERT_EQ(right[i], floats[2 * (1000 + i) + 1]);
    }
}

TEST_F(OggDecoderTest, SeekThenReadEqualsReadingFromTheStart)
{
    Decoder decoder{FilePath(Vorbis("s.ogg"))};
    ASSERT_TRUE(decoder.Open());
    const auto all = MediaFixtures::ReadAll(decoder);
    // One seek far in, one back and one forward again: the first read ends at frame 30300, so 7
    // lies behind it.
    for (std::uint32_t frame : {30000u, 7u, 4096u}) {
        ASSERT_TRUE(decoder.Seek(frame));
        std::vector<float> block(2 * 300);
        std::uint32_t n = 0;
        ASSERT_TRUE(decoder.ReadFloatInterleaved(300, block.data(), n));
        ASSERT_EQ(n, 300u);
        // 600 values are 300 frames of two channels; frame 7 starts at value 14 of the full read.
        for (std::uint32_t i = 0; i < 600; ++i)
            ASSERT_NEAR(block[i], all[2 * frame + i], 1e-6) << frame;
    }
    const std::uint32_t length = decoder.GetLength();
    // The length itself is a valid target with nothing left to read; one frame more is the first
    // to be refused.
    ASSERT_TRUE(decoder.Seek(length));
    EXPECT_EQ(decoder.GetFramesRemaining(), 0u);
    EXPECT_EQ(Message(decoder.Seek(length + 1).error()),
              "Seek to " + std::to_string(length + 1) + ", total sample frames " + std::to_string(length));
}

TEST_F(OggDecoderTest, ChainedFilesCountTheFirstStreamOnly)
{
    const std::string first = Vorbis("one.ogg", 0.5);
    const std::string second = Vorbis("two.ogg", 1.0);
    const std::string chained = temp.Join("chain.ogg");
    {
        // The braces close this stream, and so write out its buffer, before a decoder opens the
        // file.
        std::ofstream out(chained, std::ios::binary);
        out << std::ifstream(first, std::ios::binary).rdbuf()
            << std::ifstream(second, std::ios::binary).rdbuf();
    }
    Decoder alone{FilePath(first)};
    Decoder decoder{FilePath(chained)};
    ASSERT_TRUE(alone.Open());
    ASSERT_TRUE(decoder.Open());
    // The second stream is twice as long as the first, so counting both would give about three
    // times this length.
    EXPECT_EQ(decoder.GetLength(), alone.GetLength());
    // Reading must stop there too, not run on into the second stream.
    EXPECT_EQ(MediaFixtures::ReadAll(decoder).size(), 2 * std::size_t(alone.GetLength()));
}

// The file with its last page's granule position set to `granule` and the page's checksum made
// again, as a tool that writes a wrong length leaves it.
void RewriteLastGranule(const std::string& path, std::int64_t granule)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The last page starts at the last "OggS". Counted from there, the granule position is at byte
    // 6, the checksum at 22, the number of segments at 26 and their lengths from 27.
    const std::size_t page = bytes.rfind("OggS");
    ASSERT_NE(page, std::string::npos);
    for (int i = 0; i < 8; ++i)
        bytes[page + 6 + i] = static_cast<char>(static_cast<std::uint64_t>(granule) >> (8 * i));
    // The checksum is computed with its own field as zero, so the old one has to go first.
    for (int i = 0; i < 4; ++i)
        bytes[page + 22 + i] = 0;
    const auto segments = static_cast<unsigned char>(bytes[page + 26]);
    // A page is 27 fixed bytes, one length byte for each segment, and the segments: lengths of 255
    // and 45 give 27 + 2 + 300 = 329.
    std::size_t size = 27 + segments;
    for (unsigned i = 0; i < segments; ++i)
        size += static_cast<unsigned char>(bytes[page + 27 + i]);
    // Ogg's CRC starts at zero, takes the high bit first and is not inverted at the end, so a
    // common zlib-style CRC-32 would not match. With a wrong checksum the page would be rejected
    // before its granule position mattered.
    std::uint32_t crc = 0;
    for (std::size_t i = page; i < page + size; ++i) {
        crc ^= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    for (int i = 0; i < 4; ++i)
        bytes[page + 22 + i] = static_cast<char>(crc >> (8 * i));
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A last granule position that claims far fewer frames than the packets hold is a hint, not the
// length: the audio that is there is read (as FFmpeg reads it, less at most the trimmed end of a
// last block); one that trims only the last packet (a gapless end) still sets the length.
TEST_F(OggDecoderTest, AGranulePositionThatLiesDoesNotCutTheAudio)
{
    const std::string path = Vorbis("lying.ogg", 3.0);
    Decoder honest{FilePath(path)};
    ASSERT_TRUE(honest.Open());
    const std::uint32_t length = honest.GetLength();
    EXPECT_EQ(length, 3u * 44100);

    RewriteLastGranule(path, 1024);
    const std::string raw = temp.Join("lying.f32");
    ASSERT_TRUE(MediaFixtures::Ffmpeg("-i \"" + path + "\" -f f32le -ac 2 \"" + raw + "\""));
    const std::size_t ffmpegFrames = MediaFixtures::ReadRaw<float>(raw).size() / 2;
    // If ffmpeg had cut the audio as well, its count could not serve as the upper bound below.
    ASSERT_GE(ffmpegFrames, length);
    Decoder lying{FilePath(path)};
    ASSERT_TRUE(lying.Open());
    // The true end was overwritten, so the exact length cannot be expected, just one between the
    // honest length and all that ffmpeg decodes.
    EXPECT_GE(lying.GetLength(), length);
    EXPECT_LE(lying.GetLength(), ffmpegFrames);
    const std::size_t read = MediaFixtures::ReadAll(lying).size() / 2;
    // The slack is added on this side because subtracting it from an unsigned count could wrap.
    EXPECT_GE(read + 2048, ffmpegFrames);
    EXPECT_LE(read, ffmpegFrames);
}

TEST_F(OggDecoderTest, OggThatIsNotVorbisAndReopening)
{
    const std::string opus = temp.Join("o.ogg");
    // Despite the variable's name this is FLAC in an Ogg container: valid pages with no Vorbis
    // stream in them.
    ASSERT_TRUE(MediaFixtures::EncodeTone(opus, "-c:a flac -f ogg", 0.2));
    Decoder decoder{FilePath(opus)};
    auto opened = decoder.Open();
    ASSERT_FALSE(opened);
    EXPECT_EQ(Message(opened.error()), "ov_open_callbacks() failed with status OV_ENOTVORBIS");
    // The code is the value of OV_ENOTVORBIS in libvorbisfile, the same status that the message
    // names.
    EXPECT_EQ(opened.error().GetCode(), -132);

    Decoder vorbis{FilePath(Vorbis("r.ogg", 0.2))};
    ASSERT_TRUE(vorbis.Open());
    const auto first = MediaFixtures::ReadAll(vorbis);
    ASSERT_TRUE(vorbis.Close());
    // Two floats are 8 bytes, more than the 4 that one frame of 16-bit stereo needs.
    std::vector<float> block(2);
    std::uint32_t n = 0;
    EXPECT_EQ(
        Message(vorbis.ReadInt16Interleaved(1, reinterpret_cast<std::int16_t*>(block.data()), n).error()),
        "ReadInt16Interleaved 1 when not sync'd");
    ASSERT_TRUE(vorbis.Open());
    // Equality is exact because the same decoder object reads the same bytes again; no position or
    // state may remain from the first pass.
    EXPECT_EQ(MediaFixtures::ReadAll(vorbis), first);
}

} // namespace OggDecoderTests
