/*
 * Writes small WAVE files with the encoder and checks them at three levels: raw bytes at fixed
 * offsets, Python's readers and, for markers, the project's own decoder. The helpers load a
 * finished file and pick numbers or tags out of it, so each test closes its encoder, or lets it be
 * destroyed, before reading. The expected offsets follow from the header layout: a plain file has
 * 44 bytes before its samples and an RF64 file has 80. One further test covers the broadcast
 * extension fields, working on a block in memory.
 */
#include "audio/decode/WAVDecoder.h"
#include "audio/encode/BroadcastExtension.h"
#include "audio/encode/WAVEncoder.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

using Audio::WaveFormat;
using Audio::Encode::WAV::Encoder;

namespace {

std::vector<std::uint8_t> Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // The stream buffer iterators take each byte as it is, with no skipping of whitespace, and the
    // empty braces make the end iterator.
    return {std::istreambuf_iterator<char>(in), {}};
}

std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    std::uint32_t v;
    // Copying avoids an unaligned read, since the offset can be any number. The bytes are taken in
    // host order, which matches the file on little-endian machines.
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

std::uint64_t U64(const std::vector<std::uint8_t>& b, std::size_t at)
{
    std::uint64_t v;
    std::memcpy(&v, b.data() + at, 8);
    return v;
}

std::string Tag(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return std::string(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(at) + 4);
}

std::string Text(const Audio::Encode::EncodeErrorVariant& error)
{
    return error.GetFormattedMessage().StdString();
}

// What python3-soundfile and Python's wave module read: "frames channels rate subtype" and, with
// a dtype, the samples as text.
std::string PythonReads(const std::string& path, const std::string& dtype = "")
{
    // An empty dtype makes the second argument false in Python, so only the info line is printed.
    // The wave module runs only for PCM files that soundfile reports as plain WAV, which leaves
    // RF64 out. The flattened samples come frame by frame, in the order they lie in the file.
    const auto r =
        XqTest::RunPython("import sys, soundfile, wave\n"
                          "info = soundfile.info(sys.argv[1])\n"
                          "print(info.frames, info.channels, info.samplerate, info.subtype)\n"
                          "if sys.argv[2]:\n"
                          "    data, _ = soundfile.read(sys.argv[1], dtype=sys.argv[2], always_2d=True)\n"
                          "    print(' '.join(repr(v) for v in data.flatten().tolist()))\n"
                          "if info.subtype.startswith('PCM') and info.format == 'WAV':\n"
                          "    with wave.open(sys.argv[1]) as w:\n"
                          "        print('wave', w.getnframes())\n",
                          {path, dtype});
    // A failed run turns into text with the Python error, so the comparison in the test fails and
    // can show the cause.
    return r.exitCode == 0 ? r.out : "python failed: " + r.err;
}

// Gives each test a folder of its own, so file names may repeat between tests.
class WAVEncoderTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) { return temp.Join(name); }
    XqTest::TempFolder temp;
};

} // namespace

TEST_F(WAVEncoderTest, EmptyFilesInBothForms)
{
    for (bool rf64 : {false, true}) {
        const std::string path = Path(rf64 ? "e64.wav" : "e.wav");
        Encoder encoder(FilePath(path), WaveFormat{2, 2, 44100, false, 0});
        // This has to precede Open, which reads the flag to choose the tag and to make room for
        // the ds64 chunk.
        encoder.SetUseRF64(rf64);
        ASSERT_TRUE(encoder.Open());
        ASSERT_TRUE(encoder.Close());
        const auto b = Bytes(path);
        // The plain header is 12 bytes of RIFF, 24 of fmt and 8 of data, 44 in all. The ds64 chunk
        // adds 8 + 28 = 36 and makes it 80.
        ASSERT_EQ(b.size(), rf64 ? 80u : 44u);
        EXPECT_EQ(Tag(b, 0), rf64 ? "RF64" : "RIFF");
        if (rf64) {
            EXPECT_EQ(U32(b, 4), 0xFFFFFFFFu);
            // The 80 bytes less the first tag and size field leave 72.
            EXPECT_EQ(U64(b, 20), 72u); // ds64 RIFF size
            EXPECT_EQ(U64(b, 28), 0u);  // ds64 data size
            EXPECT_EQ(U32(b, 76), 0xFFFFFFFFu);
        } else {
            EXPECT_EQ(U32(b, 4), 36u);
            EXPECT_EQ(U32(b, 40), 0u);
        }
        // The info line has 17 characters with its line break. The eighteenth is the "w" of "wave"
        // in the plain form; for RF64 the output must end before it.
        EXPECT_EQ(PythonReads(path).substr(0, 18), "0 2 44100 PCM_16\n" + std::string(rf64 ? "" : "w"));
    }
}

// Full scale both ways in every writable format, read back by python3-soundfile.
TEST_F(WAVEncoderTest, FullScaleInEveryFormat)
{
    // Positive full scale has no exact integer form and must end at the largest value, while -1.0
    // fits exactly.
    const float in[] = {1.0f, -1.0f, 0.5f, 0.0f};
    struct Case {
        std::uint32_t bytes;
        bool isFloat;
        const char* dtype;
        const char* expected;
    } cases[] = {
        {2, false, "int16", "32767 -32768 16384 0"},
        {3, false, "int32", "2147483392 -2147483648 1073741824 0"}, // 24-bit as the top of 32 bits
        {4, false, "int32", "2147483647 -2147483648 1073741824 0"},
        {4, true, "float32", "1.0 -1.0 0.5 0.0"},
    };
    for (const auto& c : cases) {
        for (bool fromDouble : {false, true}) {
            SCOPED_TRACE(std::to_string(c.bytes) + (c.isFloat ? " float" : " int") +
                         (fromDouble ? " double" : ""));
            const std::string path = Path("f.wav");
            Encoder encoder(FilePath(path), WaveFormat{2, c.bytes, 48000, c.isFloat, 0});
            ASSERT_TRUE(encoder.Open());
            const double doubles[] = {1.0, -1.0, 0.5, 0.0};
            // Doubles take their own road to 32-bit integers and are narrowed to floats for the
            // other formats, yet both inputs must give the same text.
            ASSERT_TRUE(fromDouble ? encoder.WriteDoubleInterleaved(2, doubles)
                                   : encoder.WriteFloatInterleaved(2, in));
            ASSERT_TRUE(encoder.Close());
            const std::string out = PythonReads(path, c.dtype);
            // The line breaks around the expected text make it match the whole sample line and not
            // a part of it.
            EXPECT_NE(out.find(std::string("\n") + c.expected + "\n"), std::string::npos) << out;
        }
    }
    // Planar writes interleave first.
    const float left[] = {0.25f, -0.25f}, right[] = {0.5f, -0.5f};
    const float* planar[] = {left, right};
    Encoder encoder(FilePath(Path("p.wav")), WaveFormat{2, 2, 48000, false, 0});
    ASSERT_TRUE(encoder.Open());
    ASSERT_TRUE(encoder.WriteFloat(2, planar));
    ASSERT_TRUE(encoder.Close());
    // The samples must alternate left and right: 0.25 * 32768 = 8192 comes first, then 0.5 * 32768
    // = 16384 from the other channel.
    EXPECT_NE(PythonReads(Path("p.wav"), "int16").find("\n8192 16384 -8192 -16384\n"), std::string::npos);
}

TEST_F(WAVEncoderTest, ExtensibleHeaderWhereTheSimpleOneCannotSay)
{
    struct Case {
        WaveFormat format;
        bool extensible;
        std::uint16_t tag;
        const char* subtype;
    } cases[] = {
        {{2, 2, 44100, false, 0}, false, 1, "PCM_16"},      {{2, 3, 44100, false, 0}, false, 1, "PCM_24"},
        {{1, 4, 44100, true, 0}, false, 3, "FLOAT"},        {{3, 2, 44100, false, 0}, true, 0xFFFE, "PCM_16"},
        {{6, 4, 44100, true, 0x3F}, true, 0xFFFE, "FLOAT"},
    };
    for (const auto& c : cases) {
        const std::string path = Path("x.wav");
        Encoder encoder(FilePath(path), c.format);
        EXPECT_EQ(Encoder::IsExtensible(c.format), c.extensible);
        ASSERT_TRUE(encoder.Open());
        // Three frames for any channel count, which is the 3 at the start of the expected line.
        std::vector<float> silence(c.format.channels * 3, 0.25f);
        ASSERT_TRUE(encoder.WriteFloatInterleaved(3, silence.data()));
        ASSERT_TRUE(encoder.Close());
        const auto b = Bytes(path);
        EXPECT_EQ(U32(b, 16), c.extensible ? 40u : 16u);
        // The fmt payload starts at offset 20 with the format tag, stored low byte first.
        EXPECT_EQ(b[20] | b[21] << 8, c.tag);
        if (c.extensible) {
            // The basic 16 bytes end at 36 and the extension length takes two more, so the valid
            // bits stand at 38 and the channel mask at 40.
            EXPECT_EQ(b[38] | b[39] << 8, c.format.bytesPerSample * 8); // valid bits
            EXPECT_EQ(U32(b, 40), c.format.channelMask);
        }
        const std::string expected = "3 " + std::to_string(c.format.channels) + " 44100 " + c.subtype + "\n";
        EXPECT_EQ(PythonReads(path).substr(0, expected.size()), expected);
    }
    // 24-bit float has no simple header and no conversion from floats.
    Encoder float24(FilePath(Path("f24.wav")), WaveFormat{2, 3, 44100, true, 0});
    // This encoder is never opened, so only the header choice is checked.
    EXPECT_TRUE(Encoder::IsExtensible(float24.GetFormat()));
}

TEST_F(WAVEncoderTest, OddSizesArePadded)
{
    const std::string path = Path("odd.wav");
    {
        Encoder encoder(FilePath(path), WaveFormat{1, 3, 8000, false, 0});
        ASSERT_TRUE(encoder.Open());
        const float samples[] = {0.1f, 0.2f, 0.3f};
        ASSERT_TRUE(encoder.WriteFloatInterleaved(3, samples));
        const std::uint8_t odd[] = {'a', 'b', 'c'};
        // The chunk ends the data chunk first, so the data pad must lie in front of this tag.
        ASSERT_TRUE(encoder.WriteChunk(static_cast<std::int32_t>(Audio::Decode::FourCC("junk")), odd, 3));
        // Destruction closes and sets the sizes.
    }
    const auto b = Bytes(path);
    // Header 44, three 3-byte samples and their pad, then the chunk's 8-byte header, 3 bytes and
    // pad: 66 bytes.
    ASSERT_EQ(b.size(), 44u + 9 + 1 + 8 + 3 + 1);
    EXPECT_EQ(U32(b, 40), 9u); // the data size leaves the pad out
    EXPECT_EQ(b[53], 0);       // the pad
    EXPECT_EQ(Tag(b, 54), "junk");
    EXPECT_EQ(U32(b, 58), 3u);
    // Unlike the chunk sizes, the RIFF size counts both pads: 66 - 8 = 58.
    EXPECT_EQ(U32(b, 4), b.size() - 8);
    EXPECT_NE(PythonReads(path).find("wave 3"), std::string::npos);
}

TEST_F(WAVEncoderTest, MarkersWithLabelsNotesAndRegions)
{
    const std::string path = Path("m.wav");
    std::vector<Audio::Marker> markers(3);
    markers[0] = {10, std::nullopt, "fives", ""}; // 5-byte label: labl size 10
    markers[1] = {20, 29, "sixsix", "a note"};    // region of 10 frames, 6-byte texts: size 12
    markers[2] = {30, 5, "", ""};                 // end below start: a point, no texts
    Encoder encoder(FilePath(path), WaveFormat{1, 2, 8000, false, 0});
    ASSERT_TRUE(encoder.Open());
    // No data chunk is open yet, so this does not bar the samples that follow.
    ASSERT_TRUE(encoder.WriteMarkers(markers)); // before any sample: in front of the data chunk
    std::vector<float> samples(40, 0.0f);
    ASSERT_TRUE(encoder.WriteFloatInterleaved(40, samples.data()));
    ASSERT_TRUE(encoder.Close());

    const auto b = Bytes(path);
    EXPECT_EQ(Tag(b, 36), "cue ");
    EXPECT_EQ(U32(b, 40), 24u * 3 + 4);
    // The first cue point starts at 48, after the tag, size and count, and three of them take 72
    // bytes, so the list starts at 120.
    const std::size_t list = 44 + 24 * 3 + 4;
    EXPECT_EQ(Tag(b, list), "LIST");
    // 4 + one region (28) + "fives" (18) + "sixsix" and "a note" (20 each).
    EXPECT_EQ(U32(b, list + 4), 4u + 28 + 18 + 20 + 20);
    EXPECT_EQ(Tag(b, list + 12), "labl");
    EXPECT_EQ(U32(b, list + 16), 10u);
    // The first label takes 8 + 10 = 18 bytes from offset 12 of the list, so the region chunk
    // follows at 30.
    EXPECT_EQ(Tag(b, list + 30), "ltxt");
    EXPECT_EQ(U32(b, list + 42), 10u); // sample length
    // The region chunk takes 28 bytes, which puts the second label at 58.
    EXPECT_EQ(Tag(b, list + 58), "labl");
    EXPECT_EQ(U32(b, list + 62), 12u);
    // Past the chunk header, the id and the six letters come two zeros: one ends the text and the
    // other keeps the size even.
    EXPECT_EQ(b[list + 58 + 8 + 4 + 6], 0);
    EXPECT_EQ(b[list + 58 + 8 + 4 + 7], 0);
    // The list is 8 bytes of header and 90 of payload, and the data chunk follows it directly.
    EXPECT_EQ(Tag(b, list + 8 + 90), "data");

    // The decoder reads them back as written.
    Audio::Decode::WAV::Decoder decoder{FilePath(path)};
    ASSERT_TRUE(decoder.Open());
    EXPECT_EQ(decoder.GetLength(), 40u);
    std::vector<Audio::Marker> read;
    ASSERT_TRUE(decoder.GetMarkers(read));
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].label.StdString(), "fives");
    EXPECT_FALSE(read[0].end);
    // The file stores a length, so the inclusive end has to come back as 20 + 10 - 1 = 29.
    EXPECT_EQ(read[1].end, 29u);
    EXPECT_EQ(read[1].note.StdString(), "a note");
    EXPECT_EQ(read[2].position, 30u);
    EXPECT_FALSE(read[2].end);
    EXPECT_NE(PythonReads(path).find("wave 40"), std::string::npos);
}

TEST_F(WAVEncoderTest, MisuseAndUnwritableFormats)
{
    Encoder encoder(FilePath(Path("u.wav")), WaveFormat{1, 2, 8000, false, 0});
    ASSERT_TRUE(encoder.Open());
    const float one[] = {0.5f};
    ASSERT_TRUE(encoder.WriteFloatInterleaved(1, one));
    ASSERT_TRUE(encoder.WriteMarkers({})); // writes nothing, but ends the data chunk
    EXPECT_EQ(Text(encoder.WriteFloatInterleaved(1, one).error()),
              "Write called after we finished writing our data chunk");
    ASSERT_TRUE(encoder.Close());
    // Only the first 2-byte sample follows the 44-byte header; the refused write left nothing
    // behind.
    EXPECT_EQ(Bytes(Path("u.wav")).size(), 46u);

    // The texts are the width and the float flag as the message prints them: 8-bit integer and
    // 16-bit float.
    for (const auto& [format, args] : {std::pair<WaveFormat, std::string>{{1, 1, 8000, false, 0}, "1/0"},
                                       {{1, 2, 8000, true, 0}, "2/1"}}) {
        Encoder unwritable(FilePath(Path("n.wav")), format);
        ASSERT_TRUE(unwritable.Open());
        const auto failed = unwritable.WriteFloatInterleaved(1, one);
        ASSERT_FALSE(failed);
        EXPECT_EQ(Text(failed.error()),
                  "WriteFloatInterleaved 1 called with unsupported bytes per sample / floating-point: " +
                      args);
        EXPECT_EQ(failed.error().GetCategory().StdString(), "Audio::Encode::EncodeError");
        const double d[] = {0.5};
        // The double write narrows these samples first and then meets the same refusal in the
        // float write.
        EXPECT_FALSE(unwritable.WriteDoubleInterleaved(1, d));
    }
    Encoder nowhere(FilePath(Path("no/such/folder/x.wav")), WaveFormat{1, 2, 8000, false, 0});
    const auto opened = nowhere.Open();
    ASSERT_FALSE(opened);
    // A failure to open keeps the category of the file error instead of being wrapped in an encode
    // error.
    EXPECT_EQ(opened.error().GetCategory().StdString(), "File");
}

TEST_F(WAVEncoderTest, BroadcastExtensionFields)
{
    // The filler shows which bytes the functions leave alone.
    std::vector<std::uint8_t> block(602, 0xEE);
    Audio::Encode::SetBextOriginator(
        block,
        "Veltrane: \xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");
    // 10 + 22 bytes: the character that 31 bytes would split is dropped whole.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block.data() + 256)).size(), 30u);
    EXPECT_EQ(block[287], 0);
    // The first byte after the field must keep the filler.
    EXPECT_EQ(block[288], 0xEE);
    const auto time = Audio::Encode::FillBextDateTime(block);
    ASSERT_EQ(time.size(), 8u);
    // The function returns the time it wrote, so the comparison does not depend on the clock. The
    // date before it is checked only for its dashes.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block.data() + 330), 8), time.StdString());
    const std::string date(reinterpret_cast<char*>(block.data() + 320), 10);
    EXPECT_EQ(date[4], '-');
    EXPECT_EQ(date[7], '-');
}

TEST_F(WAVEncoderTest, RF64KeepsTheRealSizesInDs64)
{
    const std::string path = Path("r.wav");
    Encoder encoder(FilePath(path), WaveFormat{2, 2, 44100, false, 0});
    encoder.SetUseRF64(true);
    ASSERT_TRUE(encoder.Open());
    const float samples[] = {0.5f, -0.5f, 0.25f, -0.25f, 0.0f, 1.0f, -1.0f, 0.0f, 0.125f, 0.0f};
    ASSERT_TRUE(encoder.WriteFloatInterleaved(5, samples));
    ASSERT_TRUE(encoder.Close());
    const auto b = Bytes(path);
    // Five stereo frames of 2-byte samples make 20 bytes after the 80-byte header.
    ASSERT_EQ(b.size(), 80u + 20);
    EXPECT_EQ(U32(b, 4), 0xFFFFFFFFu);
    // The 32-bit fields hold only the maximum, so the real sizes must be found here: 92 for the
    // file and 20 for the data.
    EXPECT_EQ(U64(b, 20), b.size() - 8);
    EXPECT_EQ(U64(b, 28), 20u);
    EXPECT_EQ(U64(b, 36), 0u); // sample count stays 0
    EXPECT_EQ(U32(b, 76), 0xFFFFFFFFu);
    // Reading the samples back shows that the data chunk is found and measured although its own
    // size field holds no real length.
    EXPECT_NE(PythonReads(path, "int16")
                  .find("5 2 44100 PCM_16\n16384 -16384 8192 -8192 0 32767 -32768 0 4096 0\n"),
              std::string::npos)
        << PythonReads(path, "int16");
}
