/*
 * Writes small audio files into one temporary folder, loads them as reference audio and compares
 * the cache or the error with what the file holds. A fixture points TMPDIR at a second folder, so
 * whatever the loader leaves behind can be listed. Its status callback counts calls, can cancel at
 * a chosen one and can run a hook, which lets a test look at temporary files or break the input
 * while a load is under way. Samples are checked against the written data or against a direct
 * libsndfile read, and some WAV files are assembled byte by byte to get headers that disagree with
 * their contents.
 */
#include "audio/decode/DecoderFactory.h"
#include "targets/LoadReferenceAudio.h"
#include "targets/tests/TargetTestSupport.h"

#include "tools/testsupport/EnvScope.h"
#include "tools/testsupport/TempFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace LoadReferenceAudioTests {

namespace {

using Referencing::LoadReferenceAudio;
using Referencing::LoadReferenceAudioOptions;
using Tavi::CancelTaskStatus;

// Gives bare names, not paths, in the order the system lists them. Names starting with a dot are
// skipped, which drops the folder's own two entries, and a folder that cannot be opened gives an
// empty list.
std::vector<std::string> FileNames(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir)) {
            if (e->d_name[0] != '.') {
                names.emplace_back(e->d_name);
            }
        }
        closedir(dir);
    }
    return names;
}

// Every descriptor of this process open on the file at `path` stands for `folder` from now on, so
// that the next read through it fails as a read of a folder does.
void ReadsFailFrom(const std::string& path, const std::string& folder)
{
    // Device and inode together identify the file, so a descriptor is recognised whatever path it
    // was opened by.
    struct stat file {};
    ASSERT_EQ(stat(path.c_str(), &file), 0);
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(dir, 0);
    for (const std::string& name : FileNames("/proc/self/fd")) {
        const int fd = std::stoi(name);
        struct stat open {};
        // The listing also names the descriptor that was used to read it. That one is closed by
        // now, so fstat fails on it and it is passed over.
        if (fstat(fd, &open) == 0 && open.st_dev == file.st_dev && open.st_ino == file.st_ino) {
            // dup2 swaps what the number refers to without changing the number, so the code
            // holding it notices nothing until it reads.
            ASSERT_EQ(dup2(dir, fd), fd);
        }
    }
    // The replaced descriptors keep the folder open on their own, so this one can go.
    close(dir);
}

const auto Write = &TargetTest::WriteAudioFile;

// Decodes with libsndfile directly, as a reference independent of the loader. The samples come
// interleaved, and a file that cannot be opened gives an empty vector.
std::vector<float> ReadBack(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        return {};
    }
    std::vector<float> samples(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(file, samples.data(), info.frames);
    sf_close(file);
    return samples;
}

std::vector<float> Noise(std::size_t samples, float amplitude, unsigned seed)
{
    std::mt19937 engine(seed);
    std::uniform_real_distribution<float> uniform(-amplitude, amplitude);
    std::vector<float> out(samples);
    for (float& x : out) {
        x = uniform(engine);
    }
    return out;
}

// The cache's frames, interleaved.
std::vector<float> Interleaved(const Tavi::AudioCache& cache)
{
    const std::uint32_t channels = cache.GetNumChannels();
    const auto frames = static_cast<std::uint32_t>(cache.GetNumSamples());
    std::vector<std::vector<float>> planar(channels, std::vector<float>(frames));
    std::vector<float*> pointers;
    for (auto& c : planar) {
        pointers.push_back(c.data());
    }
    // The cache fills one plane per channel through these pointers. They stay valid because the
    // planes are not resized after the pointers are taken.
    cache.Read(DSP::MultichannelBufferView<float>(channels, frames, pointers.data()), 0);
    std::vector<float> out(static_cast<std::size_t>(frames) * channels);
    for (std::uint32_t i = 0; i < frames; ++i) {
        for (std::uint32_t c = 0; c < channels; ++c) {
            out[static_cast<std::size_t>(i) * channels + c] = planar[c][i];
        }
    }
    return out;
}

// Member order matters: `temp` has to exist before `tmpdir` takes its path, and being declared
// earlier it is also destroyed later. Sources live in a folder of their own, so the listing of
// `temp` holds nothing the tests put there.
struct LoadReferenceAudioTest : ::testing::Test {
    XqTest::TempFolder sources;
    XqTest::TempFolder temp;
    XqTest::EnvScope tmpdir{"TMPDIR", temp.Path()};
    int statusCalls = 0;
    int cancelAt = 0; // the status call (from 1) that answers Cancel; 0 never
    // Runs at the start of each status call, before the answer is given. It stays set for later
    // loads in the same test.
    std::function<void()> duringStatus;

    auto Load(const std::string& path, const LoadReferenceAudioOptions& options = {})
    {
        // Counting restarts with each load, so `cancelAt` means the same call in a second load as
        // in the first.
        statusCalls = 0;
        return LoadReferenceAudio(FilePath(path.c_str()), options, [this] {
            if (duringStatus) {
                duringStatus();
            }
            return ++statusCalls == cancelAt ? CancelTaskStatus::Cancel : CancelTaskStatus::Continue;
        });
    }
    // Float samples are stored unchanged, which lets tests compare a loaded WAV for exact
    // equality. A failed write is reported with EXPECT because ASSERT cannot be used in a function
    // that returns a value.
    std::string Float(const std::string& name, int channels, int rate, const std::vector<float>& samples)
    {
        const std::string path = sources.Join(name);
        EXPECT_TRUE(Write(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, channels, rate, samples)) << name;
        return path;
    }
};

std::string OddWav(std::uint16_t tag, std::uint16_t bits, std::uint16_t container);

TEST_F(LoadReferenceAudioTest, RefusalsCarryTheirCodeAndText)
{
    const std::string junk = sources.Join("junk.bin");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before any load opens it.
    std::ofstream(junk) << "not audio at all";
    // Taken for WAV by its name, then unreadable: a clip without channels or frames.
    const std::string badWav = sources.Join("junk.wav");
    std::ofstream(badWav) << "not audio at all";
    const std::string three = Float("three.wav", 3, 44100, Noise(3 * 1000, 0.5f, 1));
    const std::string threeFlac = sources.Join("three.flac");
    ASSERT_TRUE(Write(threeFlac, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 3, 44100, Noise(3 * 1000, 0.5f, 1)));
    const std::string brokenFlac = sources.Join("broken.flac");
    std::ofstream(brokenFlac) << "fLaC and then nothing that decodes";
    // 5 s at 44100 Hz is 220500 frames, so this file misses the minimum by one.
    const std::string short5 = Float("short.wav", 1, 44100, Noise(220499, 0.5f, 2));
    const std::string silent = Float("silent.wav", 2, 8000, std::vector<float>(2 * 16000));
    // A format tag that says MP3 over PCM bytes: a decoder opens it and delivers nothing.
    const std::string mp3Tag = sources.Join("mp3tag.wav");
    std::ofstream(mp3Tag, std::ios::binary) << OddWav(0x0055, 16, 16);
    LoadReferenceAudioOptions atLeast5;
    atLeast5.minSeconds = 5.0f;
    LoadReferenceAudioOptions loudestSecond;
    loudestSecond.maxSeconds = 1.0f;
    loudestSecond.mode = PeakSelectionMode::Loudest;
    // At 8000 Hz a millisecond is 8 frames, fewer than the 64 the header announces. The clip is
    // therefore longer than the window and has to be scanned for its loudest part.
    LoadReferenceAudioOptions loudestMillisecond = loudestSecond;
    loudestMillisecond.maxSeconds = 0.001f;
    LoadReferenceAudioOptions noFrames;
    noFrames.maxSeconds = 0.0f;
    LoadReferenceAudioOptions unknownMode;
    unknownMode.mode = static_cast<PeakSelectionMode>(7);

    // Code, message and reason are checked separately because they do not follow from each other:
    // under LoadError the message carries the path for the unreadable WAV but the reason text in
    // the other cases.
    struct Case {
        const char* name;
        std::string path;
        LoadReferenceAudioOptions options;
        FileLoadError code;
        std::string message;
        std::string reason; // what the decoder or the loader said
    };
    const Case cases[] = {
        {"empty path", "", {}, FileLoadError::InvalidFilePath, "Invalid filepath: ", ""},
        {"missing", sources.Join("none.wav"), {}, FileLoadError::InvalidFilePath,
         "Invalid filepath: " + sources.Join("none.wav"), "Error opening file: No such file or directory"},
        {"not audio", junk, {}, FileLoadError::InvalidFilePath, "Invalid filepath: " + junk,
         "Not an audio file that can be read"},
        {"unreadable wav", badWav, {}, FileLoadError::LoadError, "Failed to load file: " + badWav,
         "Invalid RIFF header"},
        {"three channels", three, {}, FileLoadError::InvalidChannelCount,
         "Invalid channel count: " + three + " Only mono and stereo target files are supported.", ""},
        {"three-channel transcode", threeFlac, {}, FileLoadError::InvalidChannelCount,
         "Invalid channel count: " + threeFlac + " Only mono and stereo target files are supported.", ""},
        {"broken transcode", brokenFlac, {}, FileLoadError::DecodeFailure, "Failed to decode audio file: " + brokenFlac,
         "FLAC decoder failed to process metadata"},
        {"one frame short", short5, atLeast5, FileLoadError::LoadError,
         "Failed to load file: Reference audio must be at least 5 seconds long",
         "Reference audio must be at least 5 seconds long"},
        {"silent", silent, loudestSecond, FileLoadError::LoadError, "Failed to load file: Reference audio was silent",
         "Reference audio was silent"},
        {"unknown mode", silent, unknownMode, FileLoadError::LoadError,
         "Failed to load file: Reference audio was silent", "Reference audio was silent"},
        {"nothing decodes, loudest", mp3Tag, loudestMillisecond, FileLoadError::LoadError,
         "Failed to load file: The file holds no audio that could be decoded",
         "The file holds no audio that could be decoded"},
        {"nothing kept", short5, noFrames, FileLoadError::LoadError, "Failed to load file: Reference audio was empty",
         "Reference audio was empty"},
    };
    for (const Case& c : cases) {
        const auto result = Load(c.path, c.options);
        // Has to be fatal, since the lines below read the error, which a successful result does
        // not have.
        ASSERT_FALSE(result.has_value()) << c.name;
        EXPECT_EQ(result.error().GetCode(), static_cast<int>(c.code)) << c.name;
        EXPECT_EQ(result.error().GetFormattedMessage().StdString(), c.message) << c.name;
        EXPECT_EQ(result.error().GetReason().StdString(), c.reason) << c.name;
    }
    // Checked once after all the refusals, including those that fail during or after a transcode:
    // none may leave a file behind.
    EXPECT_TRUE(FileNames(temp.Path()).empty());

    // With TMPDIR naming a folder that does not exist, the transcode cannot start. The same file
    // was refused above for its three channels, so this also shows that the temporary file is
    // opened before the channels are judged.
    XqTest::EnvScope nowhere{"TMPDIR", temp.Join("missing")};
    const auto noTemp = Load(threeFlac);
    ASSERT_FALSE(noTemp.has_value());
    EXPECT_EQ(noTemp.error().GetFormattedMessage().StdString(),
              "Failed to open temp file during decoding: " + threeFlac);
}

// A read that fails at the first block, in either mode, names its cause in the system's words
// rather than calling the file one without audio.
TEST_F(LoadReferenceAudioTest, AReadThatFailsAtTheFirstBlockNamesItsCause)
{
    // 16-bit mono whose samples start 8 bytes before 1 MiB: a stream's buffer of any power of two
    // up to that ends short of the first block, whose read then reaches the descriptor, which
    // stands for a folder by then.
    std::string b;
    // Appends the low `n` bytes of `v`, lowest first, as RIFF fields require: 8000 in two bytes
    // becomes 0x40, 0x1F.
    auto le = [&b](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            b.push_back(static_cast<char>(v >> (8 * i)));
    };
    // The headers take 52 bytes: 12 for RIFF and WAVE, 24 for the format chunk and 8 each for the
    // JUNK and data headers. A padding of 1 MiB less 60 therefore puts the first sample at 1 MiB
    // less 8.
    const std::uint32_t pad = (1u << 20) - 60;
    const std::uint32_t dataBytes = 2 * 8000;
    b += "RIFF";
    // The RIFF size counts everything after its own field: the WAVE tag, the format chunk, the
    // padding chunk, and the data header with its samples.
    le(4 + 24 + 8 + pad + 8 + dataBytes, 4);
    b += "WAVEfmt ";
    // In order: PCM tag, one channel, 8000 frames and 16000 bytes per second, 2 bytes per frame,
    // 16 bits per sample.
    le(16, 4), le(1, 2), le(1, 2), le(8000, 4), le(16000, 4), le(2, 2), le(16, 2);
    b += "JUNK";
    le(pad, 4);
    b += std::string(pad, '\0');
    b += "data";
    le(dataBytes, 4);
    ASSERT_EQ(b.size(), (1u << 20) - 8);
    for (std::uint32_t i = 0; i < dataBytes; ++i)
        b.push_back(static_cast<char>(i * 37));
    const std::string path = sources.Join("unreadable.wav");
    std::ofstream(path, std::ios::binary) << b;
    for (const PeakSelectionMode mode : {PeakSelectionMode::First, PeakSelectionMode::Loudest}) {
        LoadReferenceAudioOptions options;
        options.mode = mode;
        // The swap happens inside the status call, once the loader has the file open. Each load
        // opens the path afresh, so the second mode starts with a working descriptor again.
        duringStatus = [&] { ReadsFailFrom(path, sources.Path()); };
        const auto result = Load(path, options);
        ASSERT_FALSE(result.has_value()) << static_cast<int>(mode);
        const std::string reason = result.error().GetReason().StdString();
        EXPECT_EQ(result.error().GetCode(), static_cast<int>(FileLoadError::LoadError)) << reason;
        EXPECT_EQ(result.error().GetFormattedMessage().StdString(), "Failed to load file: " + reason);
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(reason.rfind("The file could not be read (", 0), 0u) << reason;
        EXPECT_TRUE(reason.ends_with(": Is a directory)")) << reason;
    }
    EXPECT_TRUE(FileNames(temp.Path()).empty());
}

// Mono WAV of 64 frames whose samples are the byte pattern i * 37; `tag` 0xFFFE makes it extensible.
std::string OddWav(std::uint16_t tag, std::uint16_t bits, std::uint16_t container)
{
    std::string b;
    auto le = [&b](std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i)
            b.push_back(static_cast<char>(v >> (8 * i)));
    };
    // Space per sample follows the container, not the valid bits: 20-bit samples in a 24-bit
    // container take 3 bytes each.
    const std::uint32_t bytes = container / 8;
    // The extensible format chunk adds a 2-byte size field and a 22-byte extension to the plain 16
    // bytes.
    const std::uint32_t fmtSize = tag == 0xFFFE ? 40 : 16;
    b += "RIFF";
    le(4 + 8 + fmtSize + 8 + 64 * bytes, 4);
    b += "WAVEfmt ";
    le(fmtSize, 4);
    // The last field holds the valid bits in a plain header but the container size in an
    // extensible one, where the valid bits move into the extension. A plain 13-bit file thus shows
    // its 16-bit container only through the 2 bytes per frame.
    le(tag, 2), le(1, 2), le(8000, 4), le(8000 * bytes, 4), le(bytes, 2), le(tag == 0xFFFE ? container : bits, 2);
    if (tag == 0xFFFE) {
        // The extension: its size, the valid bits, the channel mask, then the sub-format
        // identifier, which begins with the PCM tag 1.
        le(22, 2), le(bits, 2), le(4, 4), le(1, 4), le(0, 2), le(0x10, 2);
        // The explicit length is needed because the text contains zero bytes, and without it the
        // string would end after the first character.
        b += std::string("\x80\x00\x00\xAA\x00\x38\x9B\x71", 8);
    }
    b += "data";
    le(64 * bytes, 4);
    for (std::uint32_t i = 0; i < 64 * bytes; ++i)
        b.push_back(static_cast<char>(i * 37 + (i % bytes == 0 ? 0 : 1)));
    return b;
}

// The single-file load and the folder load's way in (the factory with its fallback) read the
// same WAV variants alike, and as libsndfile does where it reads them.
TEST_F(LoadReferenceAudioTest, BothWaysInReadEveryWavVariantAlike)
{
    // `oracle` says whether the samples are also compared with libsndfile's. For mu-law only the
    // two ways in are compared with each other.
    const struct {
        const char* name;
        std::uint16_t tag, bits, container;
        bool oracle;
    } cases[] = {{"13-bit", 1, 13, 16, true},
                 {"20-bit", 1, 20, 24, true},
                 {"extensible 12-bit", 0xFFFE, 12, 16, true},
                 {"mu-law", 7, 8, 8, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = sources.Join(std::string(c.name) + ".wav");
        std::ofstream(path, std::ios::binary) << OddWav(c.tag, c.bits, c.container);
        const auto loaded = Load(path);
        ASSERT_TRUE(loaded.has_value()) << loaded.error().GetReason().StdString();
        const std::vector<float> single = Interleaved(*loaded.value());
        ASSERT_EQ(single.size(), 64u);

        auto opened = Audio::Decode::OpenDecoderWithFallback(FilePath(path.c_str()));
        ASSERT_TRUE(opened) << opened.error().GetFormattedMessage().StdString();
        std::vector<float> folder(64);
        std::uint32_t n = 0;
        // `n` receives the number of frames delivered, and the file is mono, so 64 frames fill the
        // 64 floats exactly.
        ASSERT_TRUE(opened.value().stream->ReadFloatInterleaved(64, folder.data(), n));
        EXPECT_EQ(n, 64u);
        EXPECT_EQ(single, folder);
        if (c.oracle) {
            EXPECT_EQ(single, ReadBack(path));
        }
    }
}

TEST_F(LoadReferenceAudioTest, WavLoadsWholeWithoutTemporaryFiles)
{
    // Exactly 5 s of stereo. Together with the refusal of 220499 frames in the refusals test this
    // shows that the minimum length is inclusive.
    const std::vector<float> samples = Noise(2 * 220500, 0.8f, 3);
    const std::string path = Float("stereo.wav", 2, 44100, samples);
    LoadReferenceAudioOptions atLeast5;
    atLeast5.minSeconds = 5.0f;
    // Starts above the limit checked later, so the test fails if the hook never runs. The hook
    // keeps the smallest count seen over all status calls.
    std::size_t filesDuringCopy = 99;
    duringStatus = [&] { filesDuringCopy = std::min(filesDuringCopy, FileNames(temp.Path()).size()); };
    const auto result = Load(path, atLeast5);
    ASSERT_TRUE(result.has_value()) << result.error().GetFormattedMessage().StdString();
    const Tavi::AudioCache& cache = *result.value();
    EXPECT_EQ(cache.GetChannelConfig(), DSP::kConfigStereo);
    EXPECT_EQ(cache.GetSamplingRate(), 44100.0f);
    EXPECT_EQ(Interleaved(cache), samples);
    // One status call per block of 1024 frames, rounded up: 215 full blocks hold 220160 frames and
    // the remaining 340 make the 216th call. No extra call follows the last block.
    EXPECT_EQ(statusCalls, (220500 + 1023) / 1024);
    // Only the clip's own scratch file, never a transcode.
    EXPECT_LE(filesDuringCopy, 1u);
    EXPECT_TRUE(FileNames(temp.Path()).empty());
}

TEST_F(LoadReferenceAudioTest, FlacGoesThroughATemporaryWavThatIsGoneAfterwards)
{
    const std::string path = sources.Join("song.flac");
    ASSERT_TRUE(Write(path, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 48000, Noise(2 * 30000, 0.7f, 4)));
    bool sawTranscode = false;
    // The transcode exists only while the load is running, so it has to be looked for from inside
    // a status call.
    duringStatus = [&] {
        for (const std::string& name : FileNames(temp.Path())) {
            // "song" and ".wav" are 8 characters, so a longer name means something stands between
            // the source's stem and the extension.
            sawTranscode = sawTranscode || (name.rfind("song", 0) == 0 && name.size() > 8 &&
                                            name.compare(name.size() - 4, 4, ".wav") == 0);
        }
    };
    const auto result = Load(path);
    ASSERT_TRUE(result.has_value()) << result.error().GetFormattedMessage().StdString();
    EXPECT_TRUE(sawTranscode);
    EXPECT_TRUE(FileNames(temp.Path()).empty());
    EXPECT_EQ(result.value()->GetSamplingRate(), 48000.0f);
    const std::vector<float> expected = ReadBack(path);
    const std::vector<float> loaded = Interleaved(*result.value());
    ASSERT_EQ(loaded.size(), expected.size());
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        // One step of 16-bit audio is about 0.00003, so this tolerance allows for float rounding
        // but not for a sample that is off by one step.
        ASSERT_NEAR(loaded[i], expected[i], 1e-6f) << i;
    }
}

TEST_F(LoadReferenceAudioTest, FirstModeKeepsTheStartUpToTheLongestStretch)
{
    const std::vector<float> samples = Noise(3 * 8000, 0.5f, 5);
    const std::string path = Float("mono.wav", 1, 8000, samples);
    // One second is 8000 of the file's 24000 frames, and the kept part must be exactly the first
    // 8000.
    LoadReferenceAudioOptions oneSecond;
    oneSecond.maxSeconds = 1.0f;
    const auto cut = Load(path, oneSecond);
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(cut.value()->GetChannelConfig(), DSP::kConfigMono);
    EXPECT_EQ(Interleaved(*cut.value()), std::vector<float>(samples.begin(), samples.begin() + 8000));

    LoadReferenceAudioOptions tenSeconds;
    // A limit beyond the end of the file gives the whole file, without padding up to the 80000
    // frames it would allow.
    tenSeconds.maxSeconds = 10.0f;
    const auto whole = Load(path, tenSeconds);
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(Interleaved(*whole.value()), samples);
}

// Zeros with a full-scale square burst over [begin, end): the smoothed envelope peaks on the
// burst's last frame.
std::vector<float> Burst(std::size_t frames, std::size_t begin, std::size_t end, float rest)
{
    std::vector<float> out(frames, rest);
    for (std::size_t i = begin; i < end; ++i) {
        // The sign flips on every frame while the magnitude stays at 1, so the burst is equally
        // loud throughout and the envelope can keep rising until it ends.
        out[i] = (i & 1) != 0 ? 1.0f : -1.0f;
    }
    return out;
}

TEST_F(LoadReferenceAudioTest, LoudestModeKeepsTheWindowEndingAtTheEnvelopePeak)
{
    const std::size_t rate = 8000;
    struct Case {
        const char* name;
        std::vector<float> samples;
        std::size_t first;
        std::size_t count;
    };
    // At 8000 Hz the window is 8000 frames. The middle burst ends at frame 20000, so frames 12000
    // to 19999 are kept. The early burst ends at 4000, less than a window from the start, so the
    // window begins at 0 and keeps its full length. Even loudness puts the peak on the last frame
    // and keeps 32000 to 39999. Half a second of silence fits the window and is returned whole,
    // although longer silence is refused in this mode.
    const Case cases[] = {
        {"burst in the middle", Burst(5 * rate, 2 * rate, 2 * rate + rate / 2, 0.0f), 2 * rate + rate / 2 - rate, rate},
        {"burst in the first window", Burst(5 * rate, rate / 4, rate / 2, 0.0f), 0, rate},
        {"even loudness ends at the end", std::vector<float>(5 * rate, 0.25f), 4 * rate, rate},
        {"silence no longer than the window", std::vector<float>(rate / 2), 0, rate / 2},
    };
    LoadReferenceAudioOptions oneSecond;
    oneSecond.maxSeconds = 1.0f;
    oneSecond.mode = PeakSelectionMode::Loudest;
    for (const Case& c : cases) {
        // Each case overwrites the same file, so its result has to be compared before the next
        // case begins.
        const std::string path = Float("loud.wav", 1, static_cast<int>(rate), c.samples);
        const auto result = Load(path, oneSecond);
        ASSERT_TRUE(result.has_value()) << c.name;
        const auto first = c.samples.begin() + static_cast<std::ptrdiff_t>(c.first);
        EXPECT_EQ(Interleaved(*result.value()),
                  std::vector<float>(first, first + static_cast<std::ptrdiff_t>(c.count)))
            << c.name;
    }
}

TEST_F(LoadReferenceAudioTest, CancelStopsAtABlockBoundary)
{
    const std::string path = Float("long.wav", 2, 8000, Noise(2 * 5 * 8000, 0.5f, 6));
    // The third status call answers Cancel, so two blocks of 1024 frames have been copied by then.
    // Those 2048 frames come back as a success, and no further status call is made.
    cancelAt = 3;
    const auto copied = Load(path);
    ASSERT_TRUE(copied.has_value());
    EXPECT_EQ(copied.value()->GetNumSamples(), 2 * 1024);
    EXPECT_EQ(statusCalls, 3);

    LoadReferenceAudioOptions loudest;
    loudest.maxSeconds = 1.0f;
    loudest.mode = PeakSelectionMode::Loudest;
    // The same cancel during the search for the loudest part gives an error instead, because no
    // window has been chosen yet. Its text is the one for silence, although the file holds noise.
    const auto scanned = Load(path, loudest);
    ASSERT_FALSE(scanned.has_value());
    EXPECT_EQ(scanned.error().GetFormattedMessage().StdString(), "Failed to load file: Reference audio was silent");
}

TEST_F(LoadReferenceAudioTest, AFileShorterThanItsHeaderEndsWithWhatItHolds)
{
    // 16-bit mono at 8000 Hz; the data chunk claims 4000 frames and holds 1500.
    std::vector<std::uint8_t> bytes;
    const auto put = [&](std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) {
            bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
    };
    // Copies exactly four characters, so the terminating zero of the literal stays out of the
    // file.
    const auto text = [&](const char* s) { bytes.insert(bytes.end(), s, s + 4); };
    text("RIFF");
    // The header states the claimed size too: 36 bytes of headers after this field plus 8000 bytes
    // for 4000 frames.
    put(36 + 8000, 4);
    text("WAVE");
    text("fmt ");
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(8000, 4);
    put(16000, 4);
    put(2, 2);
    put(16, 2);
    text("data");
    put(8000, 4);
    // Only 3000 bytes of samples follow. Their values run from 1000 to 2499, so the part that
    // exists is not silent.
    for (int i = 0; i < 1500; ++i) {
        put(static_cast<std::uint16_t>(1000 + i), 2);
    }
    const std::string path = sources.Join("cut.wav");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    for (const PeakSelectionMode mode : {PeakSelectionMode::First, PeakSelectionMode::Loudest}) {
        LoadReferenceAudioOptions options;
        options.mode = mode;
        // 0.25 s is 2000 frames, more than the 1500 present but fewer than the 4000 claimed.
        // Copying from the start therefore runs past the real end, and the loudest mode sees a
        // clip longer than its window.
        options.maxSeconds = 0.25f;
        const auto result = Load(path, options);
        // Either outcome is accepted: a clip of 1 to 1500 frames or a load error. What may not
        // happen is an empty clip or one with more frames than the file holds.
        if (result.has_value()) {
            EXPECT_LE(result.value()->GetNumSamples(), 1500);
            EXPECT_GT(result.value()->GetNumSamples(), 0);
        } else {
            EXPECT_EQ(result.error().GetCode(), static_cast<int>(FileLoadError::LoadError));
        }
    }
}

} // namespace

} // namespace LoadReferenceAudioTests
