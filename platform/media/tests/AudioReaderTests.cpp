/*
 * Tests the audio reader against a short WAV tone that the ffmpeg command line tool generates:
 * lists are refused, frames are read and sought by number, and absent libraries are reported. The
 * fixture makes the tone for each test in a temporary folder and skips the test where the tool
 * cannot run. The last test changes library names that are set for the program and not for one
 * reader, so it restores them before it ends.
 */
#include "platform/media/AacWriter.h"
#include "platform/media/AudioReader.h"
#include "platform/media/MediaRuntime.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using XqPlatform::Media::AudioReader;

namespace {

// The shell returns a nonzero status when it cannot find the command, so one comparison covers
// both a missing tool and a failing one.
bool HaveFfmpeg()
{
    return std::system("ffmpeg -version > /dev/null 2>&1") == 0;
}

// The stream is a temporary that closes at the end of the statement, so the text has been flushed
// before the caller opens the file.
void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path) << text;
}

// Returns at most the first 2048 bytes, cut to the number really read; a file that cannot be
// opened gives an empty vector.
std::vector<std::uint8_t> Head(const std::string& path)
{
    std::vector<std::uint8_t> bytes(2048);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    bytes.resize(f ? std::fread(bytes.data(), 1, bytes.size(), f) : 0);
    if (f)
        std::fclose(f);
    return bytes;
}

class AudioReaderTest : public ::testing::Test {
protected:
    // A skip or a fatal assertion here keeps the test body from running, so the bodies can rely on
    // the tone. -nostdin keeps the tool from reading the terminal of the test run.
    void SetUp() override
    {
        if (!HaveFfmpeg())
            GTEST_SKIP() << "ffmpeg is not installed";
        wav = temp.Join("a.wav");
        ASSERT_EQ(
            std::system(
                ("ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=duration=0.1 -c:a pcm_s16le " + wav)
                    .c_str()),
            0);
    }
    XqTest::TempFolder temp;
    std::string wav;
};

} // namespace

// Lists that name other files or addresses are not audio: nothing they name is opened.
TEST_F(AudioReaderTest, PlaylistsAndConcatenationListsOpenNothing)
{
    // The tone must open first: this shows that the libraries work and the target is readable, so
    // the refusals below are due to the lists themselves.
    AudioReader::OpenError error;
    ASSERT_NE(AudioReader::Open(wav, error), nullptr) << error.text;
    const std::string concat = temp.Join("list.ffconcat");
    WriteText(concat, "ffconcat version 1.0\nfile 'a.wav'\nfile 'a.wav'\n");
    const std::string hls = temp.Join("list.m3u8");
    WriteText(
        hls,
        "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:0\n#EXTINF:0.1,\na.wav\n#EXT-X-ENDLIST\n");
    const std::string m3u = temp.Join("list.m3u");
    WriteText(m3u, "#EXTM3U\nfile://" + wav + "\n");
    for (const std::string& list : {concat, hls, m3u}) {
        EXPECT_EQ(AudioReader::Open(list, error), nullptr) << list;
        EXPECT_EQ(XqPlatform::Media::ProbeContainer(Head(list)), "") << list;
    }
    // A path is a file name, never a protocol: "concat:" inside it names a file that is not there.
    EXPECT_EQ(AudioReader::Open("concat:" + wav + "|" + wav, error), nullptr);
}

TEST_F(AudioReaderTest, ReadsEveryFrameAndSeeksExactly)
{
    AudioReader::OpenError error;
    auto reader = AudioReader::Open(wav, error);
    ASSERT_NE(reader, nullptr) << error.text;
    EXPECT_EQ(reader->Info().container, "wav");
    EXPECT_EQ(reader->Info().channels, 1u);
    EXPECT_EQ(reader->Info().declaredFrames, 4410);
    EXPECT_EQ(XqPlatform::Media::ProbeContainer(Head(wav)), "wav");
    // The tone has one channel, so a frame is one float and the running frame count is also the
    // offset into the buffer.
    std::vector<float> all(5000);
    std::uint32_t got = 0, total = 0;
    while (reader->Read(all.data() + total, 1000, got) == AudioReader::Status::Frames)
        total += got;
    EXPECT_EQ(total, 4410u);
    EXPECT_EQ(reader->Read(all.data(), 10, got), AudioReader::Status::End);
    // From the end of the file this goes back to 4000, further back to 17, then forward to 4409,
    // the last of 4410 frames. Each sample must equal the one from the sequential read exactly,
    // with no tolerance.
    for (std::uint64_t frame : {4000u, 17u, 4409u}) {
        ASSERT_TRUE(reader->SeekToFrame(frame));
        float one = 0;
        ASSERT_EQ(reader->Read(&one, 1, got), AudioReader::Status::Frames);
        EXPECT_EQ(one, all[frame]) << frame;
    }
    // The last frame is 4409 and the end position 4410, so 4411 is beyond both.
    EXPECT_FALSE(reader->SeekToFrame(4411));
}

// Loaded on first use: a missing library leaves reading, probing and writing absent with its name
// in the reason, and naming the installed ones again brings them back.
TEST_F(AudioReaderTest, MissingLibrariesFailSoftAndNameWhatIsMissing)
{
    namespace Media = XqPlatform::Media;
    const Media::RuntimeLibraries installed = Media::GetRuntimeLibraries();
    EXPECT_EQ(installed, Media::DefaultRuntimeLibraries());
    const auto header = Head(wav);
    ASSERT_EQ(Media::ProbeContainer(header), "wav");
    const std::string gone = "libveltrane-no-such-media-library.so.1";
    // Pointers to members let one loop replace one library name at a time. Each pass starts from a
    // fresh copy of the installed names, so the other three stay valid and the reason can only
    // name the replaced one.
    for (std::string Media::RuntimeLibraries::*role :
         {&Media::RuntimeLibraries::util, &Media::RuntimeLibraries::resample, &Media::RuntimeLibraries::codec,
          &Media::RuntimeLibraries::format}) {
        Media::RuntimeLibraries missing = installed;
        missing.*role = gone;
        Media::SetRuntimeLibraries(missing);
        AudioReader::OpenError error;
        EXPECT_EQ(AudioReader::Open(wav, error), nullptr);
        EXPECT_EQ(error.kind, AudioReader::OpenError::Runtime);
        EXPECT_NE(error.text.find(gone), std::string::npos) << error.text;
        EXPECT_EQ(Media::ProbeContainer(header), "");
        std::string why;
        EXPECT_EQ(Media::AacWriter::Create(temp.Join("out.m4a"), 48000, 2, 128000, why), nullptr);
        EXPECT_NE(why.find(gone), std::string::npos) << why;
    }
    Media::SetRuntimeLibraries(installed);
    EXPECT_EQ(Media::LoadRuntime(), "");
    AudioReader::OpenError error;
    EXPECT_NE(AudioReader::Open(wav, error), nullptr) << error.text;
}
