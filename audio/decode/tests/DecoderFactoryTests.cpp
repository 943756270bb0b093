#include "audio/decode/DecoderFactory.h"

#include "Fixtures.h"
#include "MediaFixtures.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace DecoderFactoryTests {

using namespace Audio::Decode;
using AudioFixtures::Bytes;
using AudioFixtures::Message;

namespace {

struct Identified {
    bool recognised;
    std::uint32_t kind;
    bool compressed;
    friend bool operator==(const Identified&, const Identified&) = default;
};

std::ostream& operator<<(std::ostream& out, const Identified& i)
{
    return out << "{" << i.recognised << ", kind " << i.kind << ", " << i.compressed << "}";
}

Identified Identify(const std::string& path, bool tryAifc = true)
{
    Identified i{};
    i.recognised = OpenDecoder(FilePath(path), i.compressed, i.kind, tryAifc);
    return i;
}

class DecoderFactoryTest : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const Bytes& bytes)
    {
        AudioFixtures::WriteFile(temp.Join(name), bytes);
        return temp.Join(name);
    }
    std::string Copy(const std::string& from, const std::string& name)
    {
        std::filesystem::copy_file(from, temp.Join(name));
        return temp.Join(name);
    }
    std::string Aifc()
    {
        // Python's aifc module writes the compressed-form header with uncompressed samples.
        const std::string path = temp.Join("c.aifc");
        const auto r =
            XqTest::RunPython("import sys, warnings\nwarnings.simplefilter('ignore')\nimport aifc\n"
                              "f = aifc.open(sys.argv[1], 'wb')\nf.setnchannels(1)\nf.setsampwidth(2)\n"
                              "f.setframerate(8000)\nf.writeframes(bytes(2000))\nf.close()\n",
                              {path});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return path;
    }
    XqTest::TempFolder temp;
};

} // namespace

TEST_F(DecoderFactoryTest, MagicBytesThenExtensions)
{
    const Bytes tinyWave = Bytes().Tag("RIFF").Le32(4).Text("WAV");
    const Bytes wave12 = Bytes().Tag("RIFF").Le32(0xFFFFFFFF).Tag("WAVE");
    const Bytes riffOther = Bytes().Tag("RIFF").Le32(4).Tag("AVI ").Zeros(20);
    const Bytes junk = Bytes().Text("not audio at all, twice over.");
    const Bytes rex = Bytes().Tag("CAT ").Le32(100).Tag("REX2").Zeros(8);
    struct Case {
        std::string name;
        Bytes bytes;
        Identified expected;
    } cases[] = {
        {"tiny.wav", tinyWave, {false, 0, false}},  // 11 bytes: never identified
        {"head", wave12, {true, 2, false}},         // 12 bytes are enough for the magic rule
        {"other.wav", riffOther, {true, 2, false}}, // not WAVE inside, but named so
        {"junk.MP3", junk, {true, 1, true}},        // extension in any case
        {"junk.rcy", junk, {true, 7, false}},
        {"junk.AIFF", junk, {true, 3, false}},
        {"loop", rex, {true, 7, false}},
        {"junk", junk, {false, 0, false}}, // no rule, and no decoder opens it
    };
    for (const auto& c : cases)
        EXPECT_EQ(Identify(Write(c.name, c.bytes)), c.expected) << c.name;
    EXPECT_EQ(Identify(temp.Join("missing.wav")), (Identified{false, 0, false}));
    EXPECT_EQ(Identify(""), (Identified{false, 0, false}));
}

TEST_F(DecoderFactoryTest, RealFilesOfEveryKind)
{
    if (!MediaFixtures::HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    const std::string flac = temp.Join("a.flac");
    ASSERT_TRUE(MediaFixtures::WriteFlac(flac, MediaFixtures::Samples(1000, 1, 16), 1, 16));
    struct Case {
        std::string name;
        std::string options;
        Identified expected;
    } cases[] = {
        {"a.ogg", "-c:a libvorbis", {true, 6, true}},   {"a.mp3", "-c:a libmp3lame", {true, 11, true}},
        {"a.m4a", "-c:a aac", {true, 11, true}},        {"a.wma", "-c:a wmav2", {true, 1, true}},
        {"a.aiff", "-c:a pcm_s16be", {true, 3, false}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(MediaFixtures::EncodeTone(temp.Join(c.name), c.options, 0.3)) << c.name;
        EXPECT_EQ(Identify(temp.Join(c.name)), c.expected) << c.name;
    }
    EXPECT_EQ(Identify(flac), (Identified{true, 4, true}));
    // Windows Media data without an audio stream is not claimed by its header alone.
    const std::string video = temp.Join("video.bin");
    ASSERT_TRUE(MediaFixtures::Ffmpeg("-f lavfi -i testsrc=duration=0.2:size=64x64 -c:v wmv2 -f asf \"" +
                                      video + "\""));
    EXPECT_EQ(Identify(video), (Identified{false, 0, false}));
    // Content decides before the name does.
    EXPECT_EQ(Identify(Copy(flac, "flac.wav")), (Identified{true, 4, true}));
    EXPECT_EQ(Identify(Copy(temp.Join("a.ogg"), "ogg.mp3")), (Identified{true, 6, true}));

    // AIFC counts as AIFF only when asked and the AIFF decoder opens it; else the platform reads it.
    const std::string aifc = Aifc();
    EXPECT_EQ(Identify(aifc, true), (Identified{true, 3, false}));
    EXPECT_EQ(Identify(aifc, false), (Identified{true, 11, true}));
}

// Whatever decoder the factory picks, its raw read fills exactly the layout its format names:
// frames x channels x bytes per sample, nothing past what was asked for. Integer samples are
// ffmpeg's decode in that layout (FLAC's in the top bits of 16 or 24), float samples the float read.
TEST_F(DecoderFactoryTest, RawReadsFillExactlyTheLayoutOfTheFormat)
{
    if (!MediaFixtures::HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    struct Case {
        std::string name;
        std::uint32_t flacBits; // 0: ffmpeg encodes the file
        std::string options;
        std::string layout; // ffmpeg's raw format of the same samples; empty for float samples
    } cases[] = {
        {"d8.flac", 8, "", "s16le"},
        {"d16.flac", 16, "", "s16le"},
        {"d20.flac", 20, "", "s24le"},
        {"d24.flac", 24, "", "s24le"},
        {"a8.wav", 0, "-c:a pcm_u8", "u8"},
        {"a24.wav", 0, "-c:a pcm_s24le", "s24le"},
        {"a.aiff", 0, "-c:a pcm_s16be", "s16le"},
        {"a.ogg", 0, "-c:a libvorbis", ""},
        {"a.mp3", 0, "-c:a libmp3lame", ""},
        {"a.m4a", 0, "-c:a aac", ""},
        {"a.wma", 0, "-c:a wmav2", ""},
    };
    constexpr std::uint32_t kBlock = 37;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = temp.Join(c.name);
        if (c.flacBits != 0)
            ASSERT_TRUE(
                MediaFixtures::WriteFlac(path, MediaFixtures::Samples(3000, 2, c.flacBits), 2, c.flacBits));
        else
            ASSERT_TRUE(MediaFixtures::EncodeTone(path, c.options, 0.3));
        auto opened = OpenDecoderWithFallback(FilePath(path));
        ASSERT_TRUE(opened.has_value()) << Message(opened.error());
        Stream& stream = *opened.value().stream;
        const auto format = stream.GetFormat();
        const std::size_t frameBytes = std::size_t(format.channels) * format.bytesPerSample;
        ASSERT_GT(frameBytes, 0u);
        // Room behind the frames for a reader that writes four times the bytes the format names.
        const std::size_t guard = 3 * kBlock * frameBytes;
        std::vector<std::uint8_t> raw, buffer(kBlock * frameBytes + guard);
        for (std::uint32_t n = kBlock; n > 0;) {
            std::fill(buffer.begin(), buffer.end(), 0xA5);
            ASSERT_TRUE(stream.ReadRawInterleaved(kBlock, buffer.data(), n));
            ASSERT_LE(n, kBlock);
            ASSERT_TRUE(
                std::all_of(buffer.end() - std::ptrdiff_t(guard), buffer.end(), [](std::uint8_t b) { return b == 0xA5; }))
                << "written past " << kBlock << " frames at frame " << stream.GetPosition();
            raw.insert(raw.end(), buffer.begin(), buffer.begin() + std::ptrdiff_t(n * frameBytes));
        }
        EXPECT_EQ(raw.size(), stream.GetLength() * frameBytes);
        std::vector<std::uint8_t> reference;
        if (!c.layout.empty()) {
            const std::string decoded = temp.Join(c.name + ".raw");
            ASSERT_TRUE(MediaFixtures::Ffmpeg("-i \"" + path + "\" -f " + c.layout + " \"" + decoded + "\""));
            reference = MediaFixtures::ReadRaw<std::uint8_t>(decoded);
        } else {
            ASSERT_TRUE(format.isFloat && format.bytesPerSample == 4);
            ASSERT_TRUE(stream.Seek(0));
            const auto floats = MediaFixtures::ReadAll(stream);
            reference.resize(floats.size() * sizeof(float));
            std::memcpy(reference.data(), floats.data(), reference.size());
        }
        EXPECT_EQ(raw.size(), reference.size());
        EXPECT_TRUE(raw == reference);
    }
}

TEST_F(DecoderFactoryTest, MakingCreatingAndOpeningWithFallback)
{
    const std::string junk = Write("junk", Bytes().Text("nothing any decoder reads"));
    EXPECT_EQ(MakeDecoder(FilePath(junk), 9), nullptr);
    for (std::uint32_t kind : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 11u}) {
        auto decoder = MakeDecoder(FilePath(junk), kind);
        ASSERT_NE(decoder, nullptr) << kind;
        EXPECT_EQ(decoder->GetType(), kind == 5 ? 1u : kind);
        EXPECT_EQ(decoder->GetLength(), 0u); // nothing read before Open
    }
    EXPECT_EQ(CreateDecoder(FilePath(junk)), nullptr);
    auto invalid = OpenDecoderWithFallback(FilePath(junk));
    ASSERT_FALSE(invalid);
    EXPECT_EQ(Message(invalid.error()), "Invalid file");

    // A damaged WAV file that no other decoder opens either: the WAV decoder's own error.
    const Bytes damaged = AudioFixtures::Wav(AudioFixtures::Chunk("data", Bytes().Zeros(16)));
    auto failed = OpenDecoderWithFallback(FilePath(Write("damaged.wav", damaged)));
    ASSERT_FALSE(failed);
    EXPECT_EQ(Message(failed.error()), "Didn't find 'format' chunk");

    // A FLAC file under a WAV name opens as FLAC at the first try.
    const std::string flac = temp.Join("x.wav");
    ASSERT_TRUE(MediaFixtures::WriteFlac(flac, MediaFixtures::Samples(500, 2, 16), 2, 16));
    auto opened = OpenDecoderWithFallback(FilePath(flac));
    ASSERT_TRUE(opened.has_value()) << Message(opened.error());
    EXPECT_EQ(opened.value().stream->GetType(), 4u);
    EXPECT_EQ(opened.value().format.channels, 2u);
    EXPECT_EQ(opened.value().stream->GetLength(), 500u);
}

} // namespace DecoderFactoryTests
