/*
 * Exercises Clip as a whole: opening sources, reading through its timeline, temp files,
 * consolidation and the replacement of files. The ClipTest fixture makes one noise file and
 * supplies options that point to its error stack and temp folder. Tests adjust those options,
 * construct a Clip, look at the error stack, since the constructor returns nothing, and then
 * compare what is read with the samples soundfile gave. Sources and temp files live in separate
 * folders, so the temp files can be counted.
 */
#include "audio/clip/Clip.h"
#include "tools/testsupport/TempFolder.h"

#include "ClipFixtures.h"
#include <dirent.h>
#include <gtest/gtest.h>

#include <cerrno>

namespace {

using namespace ClipFixture;
using Neuron::Clip;
using Neuron::ClipOptions;
using Neuron::EditList;
using XqCore::Private::String;

// Names beginning with a dot are skipped, which covers "." and "..". A folder that cannot be
// opened gives an empty list, and the order is whatever the directory returns.
std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir)) {
            if (e->d_name[0] != '.')
                names.push_back(e->d_name);
        }
        closedir(dir);
    }
    return names;
}

// One error stack serves the clips made from Options(), so an error recorded by one would still be
// there when a later clip in the same test is checked.
struct ClipTest : ::testing::Test {
    XqTest::TempFolder sources;
    XqTest::TempFolder temp;
    Neuron::ErrorStack errors{String("Clip")};
    std::string wav; // 2000 frames of stereo 16-bit noise
    std::vector<double> samples;

    void SetUp() override
    {
        wav = sources.Join("noise.wav");
        samples = MakeWithSoundfile(wav, "WAV", "PCM_16", 2, 44100, 2000);
        // 2000 frames of 2 channels. A failed soundfile run gives an empty vector and ends the
        // test here.
        ASSERT_EQ(samples.size(), 4000u);
    }
    ClipOptions Options()
    {
        ClipOptions o;
        // The clip is given the address of the fixture's stack, which outlives clips local to a
        // test body.
        o.errorStack = &errors;
        o.tempFolder = FolderPath(String(temp.Path().c_str()));
        return o;
    }
    // Every frame of version 0 in blocks of at most 1024, each read after a seek.
    template <class T> std::vector<T> ReadAll(Clip& clip, std::uint32_t block = 1024)
    {
        auto reader = clip.CreateReader(0);
        const std::uint32_t channels = clip.GetEditList()->GetChannelCount();
        std::vector<T> out;
        std::vector<T> buffer(block * channels);
        // The loop ends on a failed read or on one that delivers nothing. A failure therefore
        // gives a short vector, which the callers' comparisons catch. For 2000 frames and blocks
        // of 1024 the reads deliver 1024 and 976, and the seek to 2048 gives 0.
        for (std::uint64_t at = 0;; at += block) {
            reader->Seek(at);
            std::uint32_t got = 0;
            if (!clip.ReadInterleaved(*reader, block, buffer.data(), &got, nullptr) || got == 0)
                break;
            // The last block may be partly filled, so only the delivered frames are copied.
            out.insert(out.end(), buffer.begin(), buffer.begin() + got * channels);
        }
        return out;
    }
};

TEST_F(ClipTest, ReadsTheFileThroughEitherDecoder)
{
    // Kind 2 asks for the WAV clip decoder; without a kind the codec opens the file.
    for (const std::optional<std::int32_t> kind :
         {std::optional<std::int32_t>(2), std::optional<std::int32_t>()}) {
        SCOPED_TRACE(kind ? "WAV clip decoder" : "codec");
        ClipOptions o = Options();
        o.path = FilePath(wav.c_str());
        o.formatKind = kind;
        Clip clip(o);
        ASSERT_FALSE(errors.HasError()) << errors.GetMessage().StdString();
        // The kind asked for and the kind reported are numbered differently: option 2 yields a
        // decoder of kind 1, and the codec reports 4.
        EXPECT_EQ(clip.GetSourceKind(), kind ? 1 : 4);
        EXPECT_EQ(clip.GetChannelCount(), 2u);
        EXPECT_EQ(clip.GetLength(0), 2000u);
        EXPECT_EQ(clip.GetSampleRate(0), 44100.0f);
        EXPECT_EQ(clip.GetChannelLayout(), DSP::kConfigStereo);
        int bits = 0;
        // Starts as true, so the false expected below must come from the call.
        bool isFloat = true;
        clip.GetFormat(0, &bits, &isFloat);
        EXPECT_EQ(bits, 16);
        EXPECT_FALSE(isFloat);
        EXPECT_EQ(ReadAll<double>(clip), samples);
        // 333 does not divide 2000: six full blocks reach frame 1998 and the last one holds 2
        // frames.
        const auto floats = ReadAll<float>(clip, 333);
        ASSERT_EQ(floats.size(), samples.size());
        for (std::size_t i = 0; i < floats.size(); ++i)
            ASSERT_EQ(floats[i], static_cast<float>(samples[i])) << i;

        // 1024 frames asked 100 before the end.
        auto reader = clip.CreateReader(0);
        // Unlike a decoder, the clip shortens a read that runs over the end and reports the frames
        // it delivered. At the end itself a read succeeds with 0 frames, so callers must look at
        // `got` to stop.
        reader->Seek(1900);
        std::vector<float> block(2048, 7.0f);
        std::uint32_t got = 0;
        EXPECT_TRUE(clip.ReadInterleaved(*reader, 1024, block.data(), &got, nullptr));
        EXPECT_EQ(got, 100u);
        EXPECT_EQ(reader->GetPosition(), 2000u);
        EXPECT_TRUE(clip.ReadInterleaved(*reader, 1024, block.data(), &got, nullptr));
        EXPECT_EQ(got, 0u);
        // Version 5 does not exist, and its length is 0.
        EXPECT_EQ(clip.GetLength(5), 0u);
    }
}

TEST_F(ClipTest, StartPositionAndEntriesShapeTheTimeline)
{
    // The single path at frame 1000: silence, then the whole file.
    Clip late(&errors, 3, FilePath(wav.c_str()), FolderPath(String(temp.Path().c_str())), 2, 1000, nullptr,
              {});
    ASSERT_FALSE(errors.HasError());
    auto reader = late.CreateReader(0);
    // 1000 frames of silence and 2000 of audio. The fill value 5 shows that the silence is really
    // written to the buffer.
    std::vector<double> out(3000 * 2, 5.0);
    std::uint32_t got = 0;
    ASSERT_TRUE(late.ReadInterleaved(*reader, 3000, out.data(), &got, nullptr));
    EXPECT_EQ(got, 3000u);
    EXPECT_EQ(std::count(out.begin(), out.begin() + 2000, 0.0), 2000);
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), out.begin() + 2000));

    // Two entries at one start: both decoders are made, the later one is heard.
    const std::string quiet = sources.Join("quiet.wav");
    // Seed 7 gives other noise than the default seed of noise.wav; with equal samples the test
    // could not tell which entry was heard.
    const auto other = MakeWithSoundfile(quiet, "WAV", "PCM_16", 2, 44100, 2000, 7);
    ClipOptions o = Options();
    o.formatKind = 2;
    o.files = {{FilePath(wav.c_str()), 0, 0, 0, false}, {FilePath(quiet.c_str()), 0, 0, 0, false}};
    Clip both(o);
    EXPECT_EQ(both.GetDecoderCount(), 2u);
    EXPECT_EQ(ReadAll<double>(both), other);

    // A decoder whose channel count is not the clip's fails every read that reaches it.
    o = Options();
    o.path = FilePath(wav.c_str());
    o.formatKind = 2;
    // Sets the clip to one channel while the file has two. The mismatch shows up as a failed read.
    o.useChannelCount = true;
    o.channelCount = 1;
    Clip mono(o);
    auto monoReader = mono.CreateReader(0);
    EXPECT_FALSE(mono.ReadInterleaved(*monoReader, 10, out.data(), &got, nullptr));
}

TEST_F(ClipTest, ClipsWithoutFiles)
{
    XqTest::TempFolder data;
    const std::string dataPath = data.Join("raw");
    // Four floats, or 16 bytes, which are two stereo frames of raw data.
    std::vector<float> raw{0.25f, -0.5f, 0.75f, 1.0f};
    Save(dataPath, Bytes(reinterpret_cast<std::uint8_t*>(raw.data()),
                         reinterpret_cast<std::uint8_t*>(raw.data()) + 16));
    for (const bool withData : {false, true}) {
        ClipOptions o = Options();
        o.channelCount = 2;
        o.sampleRate = 96000.0f;
        o.length = 300;
        o.useLength = true;
        if (withData)
            o.dataPath = FilePath(dataPath.c_str());
        Clip clip(o);
        ASSERT_FALSE(errors.HasError());
        // Without a path the clip reports kind 2, the silent decoder's, or 3 when a data file is
        // given.
        EXPECT_EQ(clip.GetSourceKind(), withData ? 3 : 2);
        EXPECT_EQ(clip.GetLength(0), 300u);
        EXPECT_EQ(clip.GetSampleRate(0), 96000.0f);
        EXPECT_EQ(clip.GetChannelCount(), 2u);
        // The length comes from the options, not from segments. With none on the timeline, the
        // read below succeeds and delivers 0 frames, replacing the 9 in `got`.
        EXPECT_TRUE(clip.GetEditList()->GetVersion(0).segments.empty());
        auto reader = clip.CreateReader(0);
        float f[4];
        std::uint32_t got = 9;
        EXPECT_TRUE(clip.ReadInterleaved(*reader, 2, f, &got, nullptr));
        EXPECT_EQ(got, 0u);
        if (withData) {
            // Data-file audio placed on the timeline reads in both precisions.
            EditList::Version v = clip.GetEditList()->GetVersion(0);
            // Frames 0 and 1 come from the start of the data file and frame 2 is silence.
            v.segments = {{0, 2, EditList::kDataFile, 0}, {2, 1, EditList::kSilence, 0}};
            clip.GetEditList()->ReplaceVersions({v}, 0);
            double d[6];
            // The reader made before the replacement sees the new version. It still stands at 0,
            // since the earlier read delivered nothing.
            ASSERT_TRUE(clip.ReadInterleaved(*reader, 3, d, &got, nullptr));
            EXPECT_EQ(got, 3u);
            // These values are exact in float, so the doubles can be compared for equality.
            EXPECT_EQ(std::vector<double>(d, d + 6), (std::vector<double>{0.25, -0.5, 0.75, 1.0, 0, 0}));
        }
    }
    ClipOptions o = Options();
    o.channelCount = 13;
    Clip wide(o);
    EXPECT_EQ(wide.GetChannelLayout(), 31u);
    o.channelCount = 6;
    Clip six(o);
    // A layout is accepted when its channel count fits the clip's six. The stereo clip below
    // refuses a 5.1 layout and keeps the one it had.
    EXPECT_TRUE(six.SetChannelLayout(DSP::kConfig51Film));
    EXPECT_EQ(six.GetChannelLayout(), DSP::kConfig51Film);
    Clip stereo(&errors, std::nullopt, FilePath(wav.c_str()), FolderPath(String(temp.Path().c_str())), 2,
                std::nullopt, nullptr, {});
    EXPECT_FALSE(stereo.SetChannelLayout(DSP::kConfig51));
    EXPECT_EQ(stereo.GetChannelLayout(), DSP::kConfigStereo);
}

TEST_F(ClipTest, LayoutChannelCounts)
{
    // Several layouts share a count: 3, 4, 44 and 21 have three channels. 43 and 59 give 0.
    const std::pair<std::uint32_t, std::uint32_t> counts[] = {
        {0, 1},   {1, 2},   {2, 2},   {3, 3},   {4, 3},   {44, 3},  {5, 4},   {6, 4},   {7, 5},   {45, 5},
        {8, 6},   {46, 6},  {47, 6},  {48, 6},  {9, 7},   {10, 7},  {49, 7},  {12, 8},  {13, 8},  {50, 8},
        {11, 9},  {52, 9},  {14, 10}, {51, 10}, {15, 11}, {53, 11}, {16, 12}, {54, 12}, {17, 13}, {55, 13},
        {18, 14}, {56, 14}, {19, 15}, {57, 15}, {20, 16}, {58, 16}, {21, 3},  {42, 24}, {43, 0},  {59, 0}};
    for (const auto& [layout, channels] : counts)
        EXPECT_EQ(Clip::LayoutChannels(layout), channels) << layout;
    // Not a full inverse of the table above, as one layout is picked for a count. Counts without a
    // layout, such as 0 and 25, give 43.
    const std::pair<std::uint32_t, std::uint32_t> defaults[] = {
        {1, 0},   {2, 1},   {3, 3},   {4, 6},   {5, 7},   {6, 8},   {7, 9},   {8, 12},  {9, 11}, {10, 14},
        {11, 15}, {12, 16}, {13, 31}, {14, 32}, {15, 19}, {16, 20}, {17, 35}, {24, 42}, {0, 43}, {25, 43}};
    for (const auto& [channels, layout] : defaults)
        EXPECT_EQ(Clip::DefaultLayout(channels), layout) << channels;
}

TEST_F(ClipTest, TempFileLivesWithTheClipUnlessKept)
{
    for (const bool keep : {false, true}) {
        std::string name;
        {
            // The inner scope destroys the clip before the folder is listed again, since it is the
            // destructor that removes the file.
            ClipOptions o = Options();
            o.id = 42;
            Clip clip(o);
            ASSERT_NE(clip.GetTempFile(), nullptr);
            name = clip.GetTempFile()->GetPath().GetFileName().StdString();
            // The clip's id is part of the file name, between fixed text at the start and ".tmp"
            // at the end.
            EXPECT_EQ(name.rfind("RiZevivu.42.", 0), 0u) << name;
            EXPECT_EQ(name.substr(name.size() - 4), ".tmp");
            EXPECT_EQ(FilesIn(temp.Path()).size(), 1u);
            clip.SetKeepTempFile(keep);
        }
        // The count of 1 in the second round also needs the first round's file to be gone.
        EXPECT_EQ(FilesIn(temp.Path()).size(), keep ? 1u : 0u);
        if (keep)
            std::remove(temp.Join(name).c_str());
    }
}

TEST_F(ClipTest, OpenFailuresAreRecorded)
{
    // Both files hold the same bytes, yet they fail differently through the codec: the .wav name
    // leads to a RIFF error, the .bin name to no decoder at all.
    Save(sources.Join("text.wav"), Bytes(40, 'x'));
    Save(sources.Join("text.bin"), Bytes(40, 'x'));
    struct Case {
        const char* name;
        ClipOptions options;
        const char* message;
        std::uint32_t code;
    };
    std::vector<Case> cases;
    // Failures to open a file carry the system's error number, while failures to decode have code
    // 0 and differ by message. The prefix "Decode error: " appears with the WAV clip decoder but
    // not with the codec.
    cases.push_back({"temp folder missing", Options(), "Opening temp file", ENOENT});
    cases.back().options.tempFolder = FolderPath(String(temp.Join("none").c_str()));
    cases.push_back({"data file missing", Options(), "Opening data file", ENOENT});
    cases.back().options.dataPath = FilePath(sources.Join("none").c_str());
    cases.push_back({"bad WAV", Options(), "Decode error: Invalid RIFF header", 0});
    cases.back().options.path = FilePath(sources.Join("text.wav").c_str());
    cases.back().options.formatKind = 2;
    cases.push_back({"bad WAV through the codec", Options(), "Invalid RIFF header", 0});
    cases.back().options.path = FilePath(sources.Join("text.wav").c_str());
    cases.push_back({"nothing decodes", Options(), "Open(): Codec could not find a suitable decoder.", 0});
    cases.back().options.path = FilePath(sources.Join("text.bin").c_str());
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh stack for each case keeps one failure from being taken for the next. It is
        // declared before the clip and so outlives it.
        Neuron::ErrorStack stack{String("Clip")};
        c.options.errorStack = &stack;
        Clip clip(c.options);
        EXPECT_TRUE(stack.HasError());
        EXPECT_EQ(stack.GetMessage().StdString(), c.message);
        EXPECT_EQ(stack.GetCode(), c.code);
        // Whatever stopped, the clip answers safely.
        EXPECT_EQ(clip.GetVersionCount(), 0u);
        EXPECT_EQ(clip.CreateReader(0), nullptr);
        EXPECT_FALSE(clip.Consolidate(nullptr, nullptr, nullptr));
    }
    // Failed clips remove the temp files they made.
    EXPECT_TRUE(FilesIn(temp.Path()).empty());
}

// Records the reported progress and can ask for a stop. With cancelAfter = 0 it cancels once the
// first value has come in; a negative value never cancels.
struct Progress : Neuron::DecodeProgress {
    std::vector<float> values;
    int cancelAfter = -1;
    bool IsCancelled() override { return cancelAfter >= 0 && int(values.size()) > cancelAfter; }
    void SetProgress(float f) override { values.push_back(f); }
    void SetStatus(const String&) override {}
};

TEST_F(ClipTest, ConsolidationMovesEverySourceIntoTheTempFile)
{
    ClipOptions o = Options();
    o.path = FilePath(wav.c_str());
    o.formatKind = 2;
    // Puts silence in front of the file, so the timeline has a segment of silence and then the
    // file's segment.
    o.startPosition = 100;
    Clip clip(o);
    ASSERT_FALSE(errors.HasError());
    // Taken before consolidation, because afterwards the same reads go to the temp file and must
    // give the same samples.
    const auto before = ReadAll<float>(clip);
    Progress progress;
    bool cancelled = false;
    ASSERT_TRUE(clip.Consolidate(&progress, &cancelled, nullptr));
    EXPECT_FALSE(cancelled);
    EXPECT_TRUE(clip.IsConsolidated());
    for (const auto& s : clip.GetEditList()->GetVersion(0).segments)
        EXPECT_TRUE(s.source == EditList::kTempFile || s.source == EditList::kSilence);
    // The file's frames, whatever its start on the timeline.
    EXPECT_EQ(clip.GetTempFile()->GetSize(), 2000u * 2 * 4);
    EXPECT_EQ(ReadAll<float>(clip), before);
    ASSERT_FALSE(progress.values.empty());
    EXPECT_TRUE(std::is_sorted(progress.values.begin(), progress.values.end()));
    // Consolidating again succeeds, although nothing is left to move.
    EXPECT_TRUE(clip.Consolidate(nullptr, nullptr, nullptr));

    // Cancelled: false, and the segments stay as they were.
    Clip again(o);
    Progress stop;
    stop.cancelAfter = 0;
    // `cancelled` tells a stop by the user from a failure, as both return false. It was false
    // before this call.
    EXPECT_FALSE(again.Consolidate(&stop, &cancelled, nullptr));
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(again.IsConsolidated());
    // Segment 0 is the silence, and segment 1 still names the first decoder as its source.
    EXPECT_EQ(again.GetEditList()->GetVersion(0).segments[1].source, 0);

    // Without a temp file there is nowhere to put the audio, so consolidation fails.
    o.createTempFile = false;
    Clip without(o);
    EXPECT_FALSE(without.Consolidate(nullptr, nullptr, nullptr));
}

TEST_F(ClipTest, TempFilesAndSourcesAreReplaced)
{
    ClipOptions o = Options();
    o.path = FilePath(wav.c_str());
    o.formatKind = 2;
    o.id = 1;
    Clip clip(o);
    // Consolidating first fills the temp file, so that its size and content matter in the checks
    // that follow.
    ASSERT_TRUE(clip.Consolidate(nullptr, nullptr, nullptr));
    const FilePath first = clip.GetTempFile()->GetPath();

    // A copy of another size is refused; an equal copy is taken and the old file stays.
    XqTest::TempFolder copies;
    Save(copies.Join("small"), Bytes(10, 0));
    EXPECT_FALSE(clip.SwitchTempFile(FilePath(copies.Join("small").c_str())));
    EXPECT_EQ(clip.GetTempFile()->GetPath(), first);
    std::vector<std::uint8_t> bytes(clip.GetTempFile()->GetSize());
    ASSERT_TRUE(clip.GetTempFile()->Read(bytes, 0u, nullptr));
    Save(copies.Join("same"), bytes);
    EXPECT_TRUE(clip.SwitchTempFile(FilePath(copies.Join("same").c_str())));
    EXPECT_TRUE(Neuron::File::Exists(first));

    // An edit history whose temp-file audio lies outside the file is refused.
    EditList::Version version = clip.GetEditList()->GetVersion(0);
    EditList::Version tooLong = version;
    // Four times the frames need far more than the 10 bytes of the file offered with this history.
    tooLong.segments.back().length *= 4;
    EXPECT_FALSE(clip.AdoptEditState(FilePath(copies.Join("small").c_str()), {tooLong}, std::nullopt));
    EXPECT_TRUE(clip.AdoptEditState(FilePath(first.GetString()), {version, version}, std::nullopt));
    EXPECT_EQ(clip.GetVersionCount(), 2u);
    // Adopting a state deletes the temp file used until then, whereas SwitchTempFile left the old
    // one in place. That is why `first` could be adopted again.
    EXPECT_FALSE(Neuron::File::Exists(FilePath(copies.Join("same").c_str())));

    EXPECT_EQ(clip.ReopenSource(FilePath(wav.c_str()), 5).message.StdString(), "Unsupported file format");
    EXPECT_EQ(clip.ReopenSource(FilePath(wav.c_str()), 2).code, 0);
    // The source can be reopened without naming a path, and the clip is open afterwards.
    EXPECT_EQ(clip.ReopenSource(FilePath(), 2).code, 0);
    EXPECT_TRUE(clip.IsOpen());
    clip.Close();
    EXPECT_FALSE(clip.IsOpen());

    EXPECT_FALSE(clip.DetachSource(FilePath(), nullptr)); // no data file to re-open
    // The call returned false, yet the source has been replaced: the clip now reports the silent
    // kind with length 0 and keeps its two channels.
    EXPECT_EQ(clip.GetSourceKind(), 2);
    EXPECT_EQ(clip.GetChannelCount(), 2u);
    EXPECT_EQ(clip.GetSourceLength(), 0u);

    auto* buffers = clip.GetRealtimeProcessBuffers();
    ASSERT_NE(buffers, nullptr);
    EXPECT_EQ(buffers->GetName().StdString(), "Clip 1 Realtime Process Buffers");
    // The channels lie in one block, 100000 samples apart.
    EXPECT_EQ(buffers->GetChannels(4)[1] - buffers->GetChannels(4)[0], 100000);
    // A second call returns the same object, so the buffers are made once and a caller must not
    // treat them as its own copy.
    EXPECT_EQ(clip.GetRealtimeProcessBuffers(), buffers);
    o.allowRealtimeBuffers = false;
    Clip plain(o);
    EXPECT_EQ(plain.GetRealtimeProcessBuffers(), nullptr);
    // Lets the clip delete the adopted temp file when it is destroyed.
    clip.SetKeepTempFile(false);
}

} // namespace
