/*
 * Runs DecodeToClip on real audio files and checks what it leaves on disk. The fixture points
 * TMPDIR at one folder and keeps the sources in another, so a count of the first sees nothing but
 * the output. Each test makes its sources, calls Run, then reads the errors, kind and out that Run
 * has just refilled. The audio is checked by reading the result back and comparing it with the
 * decoder's own stream or with the samples the fixture generated.
 */
#include "audio/clip/DecodeToClip.h"
#include "audio/decode/DecoderFactory.h"
#include "tools/testsupport/EnvScope.h"
#include "tools/testsupport/TempFolder.h"

#include "ClipFixtures.h"
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace ClipFixture;
using Neuron::DecodeToClip;
using XqCore::Private::String;

// Names starting with a dot are skipped, which drops "." and "..", and a subfolder counts as one
// entry. A folder that can't be opened gives 0, just like an empty one.
std::size_t CountFiles(const std::string& folder)
{
    std::size_t n = 0;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir))
            n += e->d_name[0] != '.';
        closedir(dir);
    }
    return n;
}

// Every frame the decoder stream gives, as floats.
std::vector<float> StreamFloats(const std::string& path, Audio::WaveFormat& format)
{
    // When the open fails, format keeps its old value, so callers must check for an empty result
    // before they use format.
    auto opened = Audio::Decode::OpenDecoderWithFallback(FilePath(path.c_str()));
    if (!opened)
        return {};
    format = opened.value().format;
    // The reader counts in frames and the vector in samples: 4096 stereo frames need 8192 floats,
    // which is why n is multiplied by the channel count below.
    std::vector<float> all, block(4096 * format.channels);
    for (;;) {
        std::uint32_t n = 0;
        // A failed read ends the loop just as the end of the stream does, so an error midway shows
        // up as a shorter vector.
        if (!opened.value().stream->ReadFloatInterleaved(4096, block.data(), n) || n == 0)
            break;
        all.insert(all.end(), block.begin(), block.begin() + n * format.channels);
    }
    return all;
}

// Member order matters: tmpdir takes its value from temp, so temp must be declared first, and it
// is then also destroyed after tmpdir.
struct DecodeToClipTest : ::testing::Test {
    XqTest::TempFolder sources;
    XqTest::TempFolder temp;
    XqTest::EnvScope tmpdir{"TMPDIR", temp.Path()};
    Neuron::ErrorStack errors{String("Clip")};
    FilePath out;
    // No test expects 99, so a call that never sets kind fails the comparison instead of passing
    // on a leftover value.
    std::uint32_t kind = 99;
    bool truncated = false;

    // Several tests call this more than once, so errors, out and kind are reset first and describe
    // the latest call alone. An empty right path means a single file and not a split pair.
    void Run(const std::string& left, const std::string& right = {},
             Neuron::DecodeProgress* progress = nullptr)
    {
        errors = Neuron::ErrorStack(String("Clip"));
        out = FilePath();
        kind = 99;
        DecodeToClip(errors, FilePath(left.c_str()), right.empty() ? FilePath() : FilePath(right.c_str()),
                     out, kind, truncated, Neuron::DecodeToClipSettings{false, progress});
    }
};

TEST_F(DecodeToClipTest, CompressedFilesBecomeRF64FilesOfTheDecodedAudio)
{
    struct Case {
        const char* name;
        std::uint32_t detected;
    };
    ASSERT_FALSE(MakeWithSoundfile(sources.Join("a.flac"), "FLAC", "PCM_16", 2, 44100, 20000).empty());
    ASSERT_FALSE(MakeWithSoundfile(sources.Join("a.ogg"), "OGG", "VORBIS", 1, 48000, 20000).empty());
    const std::string mp3 = sources.Join("a.mp3");
    const std::string command =
        "ffmpeg -v error -y -f lavfi -i 'sine=frequency=440:duration=0.5' -ac 2 -ar 44100 '" + mp3 + "'";
    // Needs ffmpeg on the search path; a nonzero exit status stops the test here.
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const Case& c : {Case{"a.flac", 4}, Case{"a.ogg", 6}, Case{"a.mp3", 0}}) {
        SCOPED_TRACE(c.name);
        Audio::WaveFormat format;
        // Vorbis and MP3 are lossy, so the expected samples come from the decoder stream and not
        // from the generated signal.
        const auto decoded = StreamFloats(sources.Join(c.name), format);
        ASSERT_FALSE(decoded.empty());
        Run(sources.Join(c.name));
        ASSERT_FALSE(errors.HasError()) << errors.GetMessage().StdString();
        EXPECT_EQ(kind, 2u);
        ASSERT_FALSE(out.IsEmpty());
        EXPECT_EQ(out.GetFolder().GetStringWithSlash().StdString(), temp.Path());
        // With position 0, rfind can match only at the very start, so this is a prefix test: the
        // output name must begin with the source's stem.
        EXPECT_EQ(out.GetFileName().StdString().rfind("a", 0), 0u);
        const auto back = ReadWithSoundfile(out.GetString().StdString());
        ASSERT_TRUE(back.ok);
        EXPECT_EQ(back.format.rfind("RF64", 0), 0u) << back.format;
        EXPECT_EQ(back.channels, int(format.channels));
        EXPECT_EQ(back.rate, int(format.sampleRate));
        ASSERT_EQ(back.samples.size(), decoded.size());
        // Float audio must come back exactly; integer audio may differ by one 16-bit step,
        // 1/32768.
        for (std::size_t i = 0; i < decoded.size(); ++i)
            ASSERT_NEAR(back.samples[i], decoded[i], format.isFloat ? 0.0 : 1.0 / 32768) << i;
    }
    // One file for each of the three runs, so no run leaves a second file behind or replaces an
    // earlier result.
    EXPECT_EQ(CountFiles(temp.Path()), 3u);
}

// Above, the output lands directly in TMPDIR. Here the folder is open to everyone, and the output
// is expected one level down, in a folder named after the effective user id.
TEST_F(DecodeToClipTest, TheDecodedCopyLivesInAFolderOnlyTheUserCanEnter)
{
    // A temporary folder that others may write, as /tmp is.
    const std::string shared = temp.Join("shared");
    ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
    // The mode given to mkdir is filtered by the umask, while chmod sets the bits exactly,
    // including the sticky bit.
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    XqTest::EnvScope tmp{"TMPDIR", shared};
    ASSERT_FALSE(MakeWithSoundfile(sources.Join("take.flac"), "FLAC", "PCM_16", 1, 8000, 100).empty());
    Run(sources.Join("take.flac"));
    ASSERT_FALSE(errors.HasError()) << errors.GetMessage().StdString();
    const std::string own = shared + "/korvane-" + std::to_string(geteuid());
    // own has no trailing slash, and the returned folder string has to match it exactly.
    EXPECT_EQ(out.GetFolder().GetStringWithSlash().StdString(), own);
    struct stat folder {}, file {};
    // lstat does not follow links, so a symbolic link in place of the folder or file would be
    // examined itself and not its target.
    ASSERT_EQ(lstat(own.c_str(), &folder), 0);
    ASSERT_EQ(lstat(out.ToNativeString().c_str(), &file), 0);
    // The mask drops the file type and keeps the permission, setuid, setgid and sticky bits, so
    // none of those three may be set either.
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
    EXPECT_EQ(file.st_mode & 07777, 0600u);
    // The decoded file sits inside the user's folder, so the shared folder shows one entry.
    EXPECT_EQ(CountFiles(shared), 1u);
}

// A lone WAV file is left alone, but two mono WAV files given as a pair are still written out as
// one stereo file.
TEST_F(DecodeToClipTest, SplitPairsInterleave)
{
    const auto left = MakeWithSoundfile(sources.Join("l.wav"), "WAV", "PCM_16", 1, 44100, 10, 1);
    const auto right = MakeWithSoundfile(sources.Join("r.wav"), "WAV", "PCM_16", 1, 44100, 10, 2);
    Run(sources.Join("l.wav"), sources.Join("r.wav"));
    ASSERT_FALSE(errors.HasError()) << errors.GetMessage().StdString();
    EXPECT_EQ(kind, 2u);
    const auto back = ReadWithSoundfile(out.GetString().StdString());
    ASSERT_EQ(back.channels, 2);
    ASSERT_EQ(back.frames, 10);
    // Frame i holds left at 2i and right at 2i + 1, so frame 3 is samples 6 and 7. The comparison
    // is exact because 16-bit input must pass through unchanged.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(back.samples[2 * i], left[i]);
        EXPECT_EQ(back.samples[2 * i + 1], right[i]);
    }

    // A clip opened on the transcode deletes it when asked to.
    {
        // The inner braces end the clip's life before the check that the file is gone.
        Neuron::ClipOptions o;
        o.path = out;
        o.createTempFile = false;
        o.removeSourceWhenDone = true;
        Neuron::Clip clip(o);
        EXPECT_EQ(clip.GetLength(0), 10u);
    }
    EXPECT_FALSE(Neuron::File::Exists(out));
}

TEST_F(DecodeToClipTest, UncompressedFilesAreLeftAlone)
{
    ASSERT_FALSE(MakeWithSoundfile(sources.Join("a.wav"), "WAV", "PCM_16", 1, 8000, 10).empty());
    ASSERT_FALSE(MakeWithSoundfile(sources.Join("a.aiff"), "AIFF", "PCM_16", 1, 8000, 10).empty());
    Run(sources.Join("a.wav"));
    EXPECT_EQ(kind, 2u);
    Run(sources.Join("a.aiff"));
    EXPECT_EQ(kind, 3u);
    // Run clears errors and out, so these two checks speak for the AIFF call alone, while the file
    // count covers both calls.
    EXPECT_FALSE(errors.HasError());
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_EQ(CountFiles(temp.Path()), 0u);
}

TEST_F(DecodeToClipTest, FailuresAreRecorded)
{
    Save(sources.Join("junk.bin"), Bytes(100, 'j'));
    MakeWithSoundfile(sources.Join("m44.flac"), "FLAC", "PCM_16", 1, 44100, 100);
    MakeWithSoundfile(sources.Join("m48.flac"), "FLAC", "PCM_16", 1, 48000, 100);
    MakeWithSoundfile(sources.Join("m44short.flac"), "FLAC", "PCM_16", 1, 44100, 99);
    MakeWithSoundfile(sources.Join("s44.flac"), "FLAC", "PCM_16", 2, 44100, 100);
    ASSERT_FALSE(MakeWithSoundfile(sources.Join("wide.ogg"), "OGG", "VORBIS", 32, 8000, 100).empty());
    struct Case {
        const char* left;
        const char* right;
        const char* message;
        std::uint32_t code;
    };
    // Each pair row differs in one property only, so the message shows which check fired: s44 and
    // m44 share rate and length, m44 and m48 share channels and length, and m44short is one frame
    // short.
    const Case cases[] = {
        {"junk.bin", "", "Invalid file", 3},
        {"wide.ogg", "", "Invalid channel count", 2},
        {"s44.flac", "m44.flac", "Split stereo pair not mono", 3},
        {"m44.flac", "m48.flac", "Split stereo pair sampling rate mismatch", 3},
        {"m44.flac", "m44short.flac", "Split stereo pair total sample count mismatch", 3},
        {"m44.flac", "junk.bin", "Invalid file", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // An empty right name becomes an empty string, which Run turns into the single-file call.
        Run(sources.Join(c.left), *c.right ? sources.Join(c.right) : std::string());
        EXPECT_TRUE(errors.HasError());
        EXPECT_EQ(errors.GetMessage().StdString(), c.message);
        EXPECT_EQ(errors.GetCode(), c.code);
        EXPECT_TRUE(out.IsEmpty());
    }
    // The limit is inclusive: 1073739323 still fits and one more does not.
    EXPECT_FALSE(Neuron::SplitPairFits(1073739324, 2));
    EXPECT_TRUE(Neuron::SplitPairFits(1073739323, 2));
}

// Answers false while SetProgress has been called at most once and true from the second call on,
// so the moment of cancellation depends on how often the caller reports progress.
struct CancelAfterFirstBlock : Neuron::DecodeProgress {
    int progressCalls = 0;
    bool IsCancelled() override { return progressCalls > 1; }
    void SetProgress(float) override { ++progressCalls; }
    void SetStatus(const String&) override {}
};

// Cancelling is not an error: kind is 4 instead of 2, and the file must still be readable with
// 8192 of the 30000 frames. That count depends on the transcoder's block size and its progress
// calls, so a change to either can move it.
TEST_F(DecodeToClipTest, CancellationLeavesAPartialFile)
{
    ASSERT_FALSE(MakeWithSoundfile(sources.Join("a.flac"), "FLAC", "PCM_16", 1, 44100, 30000).empty());
    CancelAfterFirstBlock progress;
    Run(sources.Join("a.flac"), {}, &progress);
    EXPECT_FALSE(errors.HasError());
    EXPECT_EQ(kind, 4u);
    const auto back = ReadWithSoundfile(out.GetString().StdString());
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.frames, 8192);
}

} // namespace
