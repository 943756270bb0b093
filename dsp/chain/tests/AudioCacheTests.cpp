/*
 * Tests a cache of multichannel float audio held in fixed-size blocks, in memory or in an unnamed
 * temporary file, together with its msgpack byte form and the reader that loops or bounds it. Most
 * tests write numbered frames from Planar at chosen positions, often across a block edge, and
 * compare what is read back exactly. The oracle tests hand the same data to Python and compare its
 * numbers instead. Form, Block and Record build byte forms field by field, so that the decoder can
 * be given input that Serialize would not produce.
 */
#include "XqBase/Util/MsgpackRecord.h"
#include "dsp/chain/AudioCache.h"
#include "dsp/chain/AudioCacheReader.h"
#include "dsp/chain/tests/CacheSamples.h"
#include "tools/testsupport/EnvScope.h"
#include "tools/testsupport/NumpyOracle.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace AudioCacheTests {

namespace {

using Tavi::AudioCache;
using ChainTest::ReadPlanar;
namespace Mp = Util::Msgpack;

// Planar test audio: frame f of channel c is a distinct value.
struct Planar {
    // Quarter steps at this size are exact in float, so tests may compare with equality.
    // Neighbouring channels start 1000 apart, which keeps their values apart for the first 4000
    // frames. The pointers refer to this object's own vectors, so a copy would still point into
    // the original.
    Planar(std::uint32_t channels, std::uint32_t frames) : data(channels, std::vector<float>(frames))
    {
        for (std::uint32_t c = 0; c < channels; ++c) {
            for (std::uint32_t f = 0; f < frames; ++f)
                data[c][f] = static_cast<float>(c + 1) * 1000.0f + static_cast<float>(f) * 0.25f;
            pointers.push_back(data[c].data());
        }
    }
    // Frames [from, from + count) as a read-only view.
    DSP::MultichannelBufferView<const float> View(std::uint32_t from, std::uint32_t count) const
    {
        // Nothing checks the range: from + count must not exceed the frames given to the
        // constructor.
        std::vector<const float*> p;
        for (const float* q : pointers)
            p.push_back(q + from);
        return DSP::MultichannelBufferView<const float>(static_cast<std::uint32_t>(p.size()), count, p.data());
    }
    std::vector<std::vector<float>> data;
    std::vector<const float*> pointers;
};

// Lines the channels up one after another, the order numpy's ravel gives a (channels x frames)
// array. Widening float to double loses nothing, so results can be compared exactly with the
// numbers Python prints.
std::vector<double> Flatten(const std::vector<std::vector<float>>& planar)
{
    std::vector<double> out;
    for (const auto& channel : planar)
        out.insert(out.end(), channel.begin(), channel.end());
    return out;
}

TEST(AudioCache, BlocksFollowTheChannelCountAndCoverTheCapacity)
{
    struct Case {
        DSP::ChannelConfig config;
        std::int64_t frames;
        std::int64_t framesPerBlock;
        std::size_t blocks;
    };
    // A block holds 16000000 samples shared among the channels, rounded down to whole frames:
    // 16000000 / 3 gives 5333333 and 16000000 / 24 gives 666666. The block count rounds up, so one
    // frame more than a block needs two, while zero or negative lengths need none.
    const Case cases[] = {
        {DSP::kConfigMono, 16000000, 16000000, 1}, {DSP::kConfigMono, 16000001, 16000000, 2},
        {DSP::kConfigStereo, 8000001, 8000000, 2}, {DSP::kConfigLRC, 1, 5333333, 1},
        {DSP::kConfigDiscrete24, 700000, 666666, 2}, {DSP::kConfigStereo, 0, 8000000, 0},
        {DSP::kConfigStereo, -5, 8000000, 0},
    };
    for (const Case& c : cases) {
        const AudioCache cache(44100.0f, c.config, c.frames);
        EXPECT_EQ(cache.GetFramesPerBlock(), c.framesPerBlock) << c.frames;
        EXPECT_EQ(cache.GetNumBlocks(), c.blocks) << c.frames;
        EXPECT_EQ(cache.GetCapacity(), c.framesPerBlock * static_cast<std::int64_t>(c.blocks));
        EXPECT_EQ(cache.GetNumSamples(), 0);
    }
    // The last block is whole: its final frame can be written and read back.
    AudioCache stereo(48000.0f, DSP::kConfigStereo, 8000001);
    // The cache was asked for 8000001 frames but has two blocks of 8000000, so frame 15999999 is
    // still inside. GetNumSamples is the end of the furthest write, not the number of frames
    // written: this single frame takes it to 16000000.
    const Planar one(2, 1);
    stereo.Append(one.View(0, 1), 15999999);
    EXPECT_EQ(stereo.GetNumSamples(), 16000000);
    EXPECT_EQ(ChainTest::SampleAt(stereo, 1, 15999999), 2000.0f);
    // A layout without channels has no frames per block, so construction throws.
    EXPECT_THROW(AudioCache(48000.0f, DSP::kConfigNone, 100), std::invalid_argument);
}

// Chunked planar writes across the edge of the first block read back, in other chunks, as numpy's
// placement of the same data into a silent (channels x window) array.
TEST(AudioCacheOracle, PlanarWritesAcrossABlockEdgeReadBackAsNumpyPlacesThem)
{
    // Ten thousand frames more than one three-channel block makes a second block, so there is room
    // on both sides of the edge.
    AudioCache cache(48000.0f, DSP::kConfigLRC, 5333333 + 10000);
    const std::int64_t edge = cache.GetFramesPerBlock();
    const Planar audio(3, 5000);
    // The 5000 frames go in as four chunks of 1234 and one of 64. The third starts at 2468, which
    // is 32 frames before the edge, so a single Append has to split between blocks.
    for (std::uint32_t at = 0; at < 5000; at += 1234)
        cache.Append(audio.View(at, std::min<std::uint32_t>(1234, 5000 - at)), edge - 2500 + at);
    EXPECT_EQ(cache.GetNumSamples(), edge + 2500);

    std::vector<std::vector<float>> read(3);
    // Reading in steps of 777 makes the read chunks cross the edge at another place than the
    // writes did: the fourth covers window frames 2331 to 3107, with the edge at 3000.
    for (std::int64_t at = edge - 3000; at < edge + 3000; at += 777) {
        const auto part = ReadPlanar(cache, at, std::min<std::int64_t>(777, edge + 3000 - at));
        for (std::size_t c = 0; c < 3; ++c)
            read[c].insert(read[c].end(), part[c].begin(), part[c].end());
    }
    // The window starts 3000 frames before the edge and the audio 2500 before it, so the data
    // belongs at columns 500 to 5499 with silence on both sides.
    const std::string script = std::string(XqTest::kNumpyPrelude) +
                               "d = L[0].reshape(3, 5000).astype(np.float32)\n"
                               "w = np.zeros((3, 6000), dtype=np.float32)\n"
                               "w[:, 500:5500] = d\n"
                               "out(w)\n";
    const std::vector<double> expected = XqTest::RunNumberOracle(script, XqTest::NumberLines({Flatten(audio.data)}));
    EXPECT_EQ(Flatten(read), expected);
}

// Writes and reads outside the capacity are clipped and zero-filled; the frame count never passes
// the capacity, and a view of another channel count writes nothing.
TEST(AudioCache, AppendAndReadOutsideTheCapacityClipAndFillWithSilence)
{
    AudioCache cache(48000.0f, DSP::kConfigDiscrete24, 700000);
    const std::int64_t capacity = cache.GetCapacity();
    ASSERT_EQ(capacity, 2 * 666666);
    const Planar audio(24, 1000);

    // The first 400 frames fall before the start and are dropped, so source frame 400 lands at
    // cache frame 0 and the count becomes 600.
    cache.Append(audio.View(0, 1000), -400);
    EXPECT_EQ(cache.GetNumSamples(), 600);
    EXPECT_EQ(ChainTest::SampleAt(cache, 23, 0), audio.data[23][400]);
    cache.Append(audio.View(0, 10), 0);
    EXPECT_EQ(cache.GetNumSamples(), 600) << "overwriting below the count leaves it";
    EXPECT_EQ(ChainTest::SampleAt(cache, 3, 9), audio.data[3][9]);
    // Frame 10 lies just past the overwrite and still holds the first write's source frame 10 +
    // 400 = 410.
    EXPECT_EQ(ChainTest::SampleAt(cache, 3, 10), audio.data[3][410]);

    // Only 300 of the 1000 frames fit, so the last frame of the cache is source frame 299.
    cache.Append(audio.View(0, 1000), capacity - 300);
    EXPECT_EQ(cache.GetNumSamples(), capacity);
    EXPECT_EQ(ChainTest::SampleAt(cache, 5, capacity - 1), audio.data[5][299]);
    cache.Append(audio.View(0, 1000), capacity);
    // Adding the view's 1000 frames to this start would overflow 64 bits, and the smallest value
    // on the next line cannot be negated. Clipping has to cope with both and leave the count
    // alone.
    cache.Append(audio.View(0, 1000), std::numeric_limits<std::int64_t>::max());
    cache.Append(audio.View(0, 1000), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(cache.GetNumSamples(), capacity);

    // Reads that straddle both ends: silence outside, the written frames inside.
    const auto tail = ReadPlanar(cache, capacity - 2, 5);
    EXPECT_EQ(tail[7], (std::vector<float>{audio.data[7][298], audio.data[7][299], 0.0f, 0.0f, 0.0f}));
    const auto head = ReadPlanar(cache, -2, 3);
    EXPECT_EQ(head[0], (std::vector<float>{0.0f, 0.0f, audio.data[0][0]}));
    // Frames 600 up to the late write at capacity - 300 lie below the count but were never
    // written, and they read as silence.
    EXPECT_EQ(ReadPlanar(cache, 700, 2)[1], (std::vector<float>{0.0f, 0.0f})) << "never written";
    EXPECT_EQ(cache.ViewAt(capacity).frames, 0u);
    // A view ends at its block's edge. Frame 666665 is the last of the first block, so just one
    // frame can be seen from there even though the cache continues.
    EXPECT_EQ(cache.ViewAt(666665).frames, 1u);

    AudioCache stereo(48000.0f, DSP::kConfigStereo, 100);
    const Planar mono(1, 10);
    // The mismatched view stores no samples, yet the count still moves to 20 + 10 = 30, and those
    // frames read as silence.
    stereo.Append(mono.View(0, 10), 20);
    EXPECT_EQ(stereo.GetNumSamples(), 30);
    EXPECT_EQ(ReadPlanar(stereo, 20, 10), std::vector<std::vector<float>>(2, std::vector<float>(10, 0.0f)));
}

TEST(AudioCache, OnsetSearchFindsTheFirstFrameStrictlyAboveTheThreshold)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::vector<std::vector<float>> channels;
        std::optional<std::int64_t> expected;
    };
    // The threshold is 0.5 throughout. A sample counts by its magnitude, so -0.7 is found, while
    // exactly 0.5 or -0.5 is not above it and NaN never is. With several channels the earliest
    // frame wins whichever channel has it: 0.9 at frame 5 and 0.7 at frame 3 give 3.
    const Case cases[] = {
        {{{0.1f, 0.5f, 0.6f}}, 2},
        {{{0, 0, 0, 0, 0, 0.9f, 0}, {0, 0, 0, 0.7f, 0, 0, 0}}, 3},
        {{{0.1f, -0.7f}}, 1},
        {{{nan, 0.2f, nan}}, std::nullopt},
        {{{0.5f, -0.5f}, {0.0f, 0.0f}}, std::nullopt},
        {{{}}, std::nullopt},
        {{{0, 0, 0, 0.51f}, {0, 0.6f, 0, 0}, {0.8f, 0, 0, 0}}, 0},
    };
    for (const Case& c : cases) {
        std::vector<const float*> pointers;
        for (const auto& channel : c.channels)
            pointers.push_back(channel.data());
        // The frame count comes from the first channel, so each case needs at least one channel
        // and all its channels must have the same length.
        const DSP::MultichannelBufferView<const float> view(static_cast<std::uint32_t>(pointers.size()),
                                                            static_cast<std::uint32_t>(c.channels[0].size()),
                                                            pointers.data());
        EXPECT_EQ(Tavi::FindFirstSampleAbove(view, 0.5f), c.expected) << c.channels[0].size();
    }
}

// Turns plain char, which may be signed, into unsigned bytes so that values above 0x7f compare
// equal to the hex literals.
std::vector<unsigned char> Bytes(const std::vector<char>& v)
{
    return std::vector<unsigned char>(v.begin(), v.end());
}

TEST(AudioCache, ByteFormIsExact)
{
    AudioCache mono(48000.0f, DSP::kConfigMono, 3);
    const std::vector<float> samples{0.5f, -0.25f, 1.0f};
    const float* p = samples.data();
    mono.Append(DSP::MultichannelBufferView<const float>(1, 3, &p), 0);
    // The expected form is spelled out by hand, so any change of key order, key name or number
    // width shows up here. 0x84 opens a map of four entries, and 0xad announces the 13 letters of
    // the first key.
    std::vector<unsigned char> expected{0x84, 0xad};
    const auto text = [&](const char* s) { expected.insert(expected.end(), s, s + std::strlen(s)); };
    text("channelConfig");
    expected.insert(expected.end(), {0x00, 0xaa});
    text("numSamples");
    expected.insert(expected.end(), {0x03, 0xac});
    text("samplingRate");
    // The whole rate 48000 is written as a 16-bit integer, 0xbb80, and not as a float.
    expected.insert(expected.end(), {0xcd, 0xbb, 0x80, 0xa6});
    text("blocks");
    expected.insert(expected.end(), {0x91, 0x82, 0xab});
    text("numChannels");
    expected.insert(expected.end(), {0x01, 0xa7});
    text("rawData");
    // Three mono floats make 0x0c = 12 bytes, least significant byte first: 0.5 is 00 00 00 3f.
    // Only the frames in use are stored, not the whole block.
    expected.insert(expected.end(), {0xc4, 0x0c, 0, 0, 0, 0x3f, 0, 0, 0x80, 0xbe, 0, 0, 0x80, 0x3f});
    EXPECT_EQ(Bytes(mono.Serialize()), expected);

    // A fractional rate is a float 32; an empty cache has an empty block array.
    const auto empty = Bytes(AudioCache(44100.5f, DSP::kConfigStereo, 0).Serialize());
    // Only the end of the form is compared. 0xca introduces the float 44100.5, whose bits are
    // 0x472c4480, and 0x90 is an array of no elements.
    const std::vector<unsigned char> tail{0xac, 's', 'a', 'm', 'p', 'l', 'i', 'n', 'g', 'R', 'a', 't', 'e',
                                          0xca, 0x47, 0x2c, 0x44, 0x80, 0xa6, 'b', 'l', 'o', 'c', 'k', 's', 0x90};
    ASSERT_GE(empty.size(), tail.size());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), empty.end() - static_cast<std::ptrdiff_t>(tail.size())));
    // The byte just before the rate's key is the value of numSamples, which precedes it.
    EXPECT_EQ(empty[empty.size() - tail.size() - 1], 0x00) << "numSamples 0";
}

TEST(AudioCache, ByteFormRoundTripsAcrossBlocksAndRefusesCountsItCannotCarry)
{
    // Five frames more than a stereo block gives a second block, so the byte form has to carry
    // two.
    AudioCache stereo(32000.0f, DSP::kConfigStereo, 8000000 + 5);
    const Planar audio(2, 8);
    // The eight frames cover 7999996 to 8000003, four on each side of the edge, and set the count
    // to 8000004. The later write at 17 leaves it there.
    stereo.Append(audio.View(0, 8), 7999996);
    stereo.Append(audio.View(0, 3), 17);
    const std::vector<char> bytes = stereo.Serialize();
    ASSERT_FALSE(bytes.empty());
    const auto back = AudioCache::Deserialize(bytes.data(), bytes.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetChannelConfig(), DSP::kConfigStereo);
    EXPECT_EQ(back->GetSamplingRate(), 32000.0f);
    EXPECT_EQ(back->GetNumSamples(), 8000004);
    EXPECT_EQ(ReadPlanar(*back, 7999990, 20), ReadPlanar(stereo, 7999990, 20));
    EXPECT_EQ(ReadPlanar(*back, 15, 6), ReadPlanar(stereo, 15, 6));
    // shared_from_this throws unless a shared_ptr owns the object, so this shows that Deserialize
    // hands out a cache with shared ownership.
    EXPECT_NO_THROW((void)back->shared_from_this());

    // Frames only in the first of two blocks: the form has no place for the empty second block.
    AudioCache early(32000.0f, DSP::kConfigStereo, 8000005);
    early.Append(audio.View(0, 8), 0);
    // An empty result is how Serialize reports that it cannot represent the cache.
    EXPECT_TRUE(early.Serialize().empty());

    // A count past 31 bits is refused rather than cut (the blocks take address space only).
    std::unique_ptr<AudioCache> huge;
    try {
        // Held by pointer because the construction may throw inside the try block while the cache
        // is used after it. Failing to reserve the memory skips the rest of the test instead of
        // failing it.
        huge = std::make_unique<AudioCache>(32000.0f, DSP::kConfigMono, (std::int64_t{1} << 31) + 1);
    } catch (const std::bad_alloc&) {
        GTEST_SKIP() << "no address space for a cache of 2^31 frames";
    }
    const Planar one(1, 1);
    // Index 2^31 is the first whose resulting count, 2^31 + 1, clearly exceeds the signed 32-bit
    // maximum of 2^31 - 1.
    huge->Append(one.View(0, 1), std::int64_t{1} << 31);
    EXPECT_EQ(huge->GetNumSamples(), (std::int64_t{1} << 31) + 1);
    EXPECT_TRUE(huge->Serialize().empty());
}

// The open files of this process that lie in `folder` (a file without a name shows its folder).
std::vector<std::string> OpenFilesIn(const std::string& folder)
{
    std::vector<std::string> found;
    // Linux lists each open descriptor here as a symbolic link to its file. A file that has been
    // unlinked keeps its folder in the link's text, which is why matching by prefix still finds
    // it.
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
        // The added slash keeps a sibling folder whose name merely begins the same from matching.
        // A descriptor that can no longer be read is skipped.
        if (!error && target.rfind(folder + "/", 0) == 0)
            found.push_back(target);
    }
    return found;
}

// A cache kept in a file holds what the same writes leave in memory, bit for bit, wherever it is
// read (across a block edge, before the start, past the count and the capacity) and in its byte
// form; the file has no name in the temporary folder and is closed with the cache.
TEST(AudioCache, InAFileReadsAsTheSameCacheInMemory)
{
    XqTest::TempFolder temp;
    // Set before the cache is created, since the cache looks up the temporary folder while it
    // opens its file.
    const XqTest::EnvScope tmp("TMPDIR", temp.Path());
    const std::int64_t frames = 8000000 + 3000;
    // Starts at a value other than 0, so the check below proves that success writes 0.
    int error = -1;
    auto onDisk = AudioCache::InTemporaryFile(32000.0f, DSP::kConfigStereo, frames, error);
    ASSERT_TRUE(onDisk) << std::strerror(error);
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(onDisk->IsInFile());
    AudioCache inMemory(32000.0f, DSP::kConfigStereo, frames);
    EXPECT_EQ(onDisk->GetCapacity(), inMemory.GetCapacity());

    // Frames everywhere but a gap never written, and the first block filled to its end.
    const Planar audio(2, 4096);
    for (AudioCache* cache : {onDisk.get(), &inMemory}) {
        for (std::int64_t at = 0; at < frames; at += 4096) {
            // Leaves out the chunks at 16384, 20480, 24576 and 28672, so frames 16384 to 32767 are
            // never written and must read as silence from the file too.
            if (at > 3 * 4096 && at < 8 * 4096)
                continue;
            cache->Append(
                audio.View(0, static_cast<std::uint32_t>(std::min<std::int64_t>(4096, frames - at))), at);
        }
        // Seven frames from source frame 5 overwrite 7999997 to 8000003, three before the block
        // edge and four after it.
        cache->Append(audio.View(5, 7), 8000000 - 3);
    }
    EXPECT_EQ(onDisk->GetNumSamples(), frames);
    EXPECT_EQ(onDisk->GetWriteError(), 0);
    struct Span {
        std::int64_t start, count;
    };
    // In turn: before the start, over a chunk boundary, across the unwritten gap, over the block
    // edge and past the count, past the count alone, past the capacity, and an empty read.
    for (const Span span :
         {Span{-5, 20}, Span{4090, 12}, Span{3 * 4096, 6 * 4096}, Span{8000000 - 4000, 9000},
          Span{frames - 10, 30}, Span{onDisk->GetCapacity() - 4, 8}, Span{0, 0}}) {
        SCOPED_TRACE(span.start);
        EXPECT_EQ(ReadPlanar(*onDisk, span.start, span.count), ReadPlanar(inMemory, span.start, span.count));
    }
    // Checks against the source as well, because the comparison above would miss a mistake shared
    // by both kinds of cache.
    EXPECT_EQ(ReadPlanar(*onDisk, 8000000 - 3, 7)[1],
              std::vector<float>(audio.data[1].begin() + 5, audio.data[1].begin() + 12));
    // A cache in a file cannot be viewed in place, so callers have to copy the frames out by
    // reading.
    EXPECT_EQ(onDisk->ViewAt(0).frames, 0u) << "no frames in memory to view";
    EXPECT_EQ(onDisk->Serialize(), inMemory.Serialize());

    EXPECT_TRUE(std::filesystem::is_empty(temp.Path()));
    // The folder looks empty while one descriptor into it is open: the file exists without a name.
    EXPECT_EQ(OpenFilesIn(temp.Path()).size(), 1u);
    // The weak pointer shows that nothing else keeps the cache alive, so the descriptor's
    // disappearance follows from its destruction.
    const std::weak_ptr<const AudioCache> gone = onDisk;
    onDisk.reset();
    EXPECT_TRUE(gone.expired());
    EXPECT_TRUE(OpenFilesIn(temp.Path()).empty());
}

// Where no file can be had (here: the temporary folder cannot be made) no cache is made, and the
// reason is given.
TEST(AudioCache, InAFileThatCannotBeHadGivesNoCacheAndTheReason)
{
    XqTest::TempFolder temp;
    const XqTest::EnvScope tmp("TMPDIR", temp.Join("missing"));
    // Starts at 0, so a different value afterwards proves that the failure was reported.
    int error = 0;
    EXPECT_FALSE(AudioCache::InTemporaryFile(44100.0f, DSP::kConfigStereo, 1000, error));
    EXPECT_NE(error, 0);
}

// What python3-msgpack reads from the form: the four fields, and per block the planar samples.
TEST(AudioCacheOracle, ByteFormIsReadByPythonMsgpack)
{
    AudioCache cache(44100.0f, DSP::kConfigLRC, 40);
    const Planar audio(3, 40);
    cache.Append(audio.View(0, 40), 0);
    const std::vector<char> bytes = cache.Serialize();
    // The reshape uses each block's own channel count and lets numpy work out the frames, which
    // gives 40 per channel only if the raw data holds just the frames in use.
    const std::string script = "import sys, msgpack, numpy as np\n"
                               "d = msgpack.unpackb(sys.stdin.buffer.read(), raw=False)\n"
                               "print(d['channelConfig'], d['numSamples'], d['samplingRate'], len(d['blocks']))\n"
                               "b = d['blocks'][0]\n"
                               "a = np.frombuffer(b['rawData'], dtype='<f4').reshape(b['numChannels'], -1)\n"
                               "print(' '.join(repr(float(x)) for x in np.ravel(a)))\n";
    const auto lines = XqTest::RunNumberOracleLines(script, std::string(bytes.begin(), bytes.end()));
    ASSERT_EQ(lines.size(), 2u);
    // The printed fields in order: the layout LRC as 3, 40 frames, the rate 44100 and one block.
    EXPECT_EQ(lines[0], (std::vector<double>{3, 40, 44100, 1}));
    EXPECT_EQ(lines[1], Flatten(audio.data));
}

// One hostile or odd byte form per case, built field by field.
std::vector<char> Form(const std::function<void(Mp::Writer&)>& write)
{
    // Finish is called before the bytes are returned, so each case needs to supply only its
    // fields.
    std::vector<char> out;
    Mp::Writer w(out);
    write(w);
    w.Finish();
    return out;
}

// A block record whose raw data is `bytes` bytes of 0.5f samples.
void Block(Mp::Writer& w, std::int64_t channels, std::size_t bytes)
{
    w.MapHeader(2);
    w.Key("numChannels");
    w.Signed(channels);
    w.Key("rawData");
    // Rounds up to whole floats so that Bin has enough bytes to read: 7 bytes need (7 + 3) / 4 = 2
    // samples.
    const std::vector<float> samples((bytes + 3) / 4, 0.5f);
    w.Bin(samples.data(), bytes);
}

// Writes the four fields in the order Serialize uses but checks none of them against the others,
// so the counts and block sizes may contradict each other. Each block is given as its channel
// count and its number of raw bytes.
std::vector<char> Record(std::int64_t config, std::int64_t numSamples, std::vector<std::pair<std::int64_t, std::size_t>> blocks)
{
    return Form([&](Mp::Writer& w) {
        w.MapHeader(4);
        w.Key("channelConfig");
        w.Signed(config);
        w.Key("numSamples");
        w.Signed(numSamples);
        w.Key("samplingRate");
        w.Float(48000.0f);
        w.Key("blocks");
        w.ArrayHeader(blocks.size());
        for (const auto& [channels, bytes] : blocks)
            Block(w, channels, bytes);
    });
}

TEST(AudioCache, DecodingRefusesHostileFormsAndToleratesHarmlessOnes)
{
    struct Case {
        const char* what;
        std::vector<char> bytes;
        bool accepted;
    };
    // Two channels of two frames at 4 bytes each make the 16 bytes. Dropping the last one leaves
    // the raw data shorter than its header says.
    std::vector<char> truncated = Record(1, 2, {{2, 16}});
    truncated.pop_back();
    std::vector<char> trailing = Record(1, 2, {{2, 16}});
    // Both bytes follow a complete map. 0xc1 is no valid msgpack type, so acceptance shows that
    // the decoder does not interpret what comes after the map.
    trailing.insert(trailing.end(), {'\xc1', '\x00'});
    // Sizes must agree with the count. Seven mono bytes hold one frame and 3 spare bytes, which is
    // accepted, while 16 stereo bytes hold two frames and are refused when the count says one.
    const Case cases[] = {
        {"plain stereo", Record(1, 2, {{2, 16}}), true},
        {"trailing bytes", trailing, true},
        {"three odd trailing bytes", Record(0, 1, {{1, 7}}), true},
        {"keys in another order and an extra key",
         Form([](Mp::Writer& w) {
             // The blocks come before the count and the layout, so the decoder cannot rely on
             // knowing either when it meets them. The unknown key must be skipped along with its
             // value.
             w.MapHeader(5);
             w.Key("blocks");
             w.ArrayHeader(1);
             Block(w, 1, 8);
             w.Key("extra");
             w.Nil();
             w.Key("samplingRate");
             w.Float(44100.5f);
             w.Key("numSamples");
             w.Signed(2);
             w.Key("channelConfig");
             w.Unsigned(0);
         }),
         true},
        {"not a map", Form([](Mp::Writer& w) { w.ArrayHeader(0); }), false},
        {"an integer key",
         Form([](Mp::Writer& w) {
             w.MapHeader(1);
             w.Signed(1);
             w.Signed(1);
         }),
         false},
        {"rawData not a bin",
         Form([](Mp::Writer& w) {
             // The count is a plain 0 so that the text in place of binary data is the part being
             // tested, even though its four letters are as long as one float.
             w.MapHeader(2);
             w.Key("numSamples");
             w.Signed(0);
             w.Key("blocks");
             w.ArrayHeader(1);
             w.MapHeader(2);
             w.Key("numChannels");
             w.Signed(1);
             w.Key("rawData");
             w.Text("abcd");
         }),
         false},
        {"truncated", truncated, false},
        {"empty", {}, false},
        {"negative count", Record(1, -1, {}), false},
        {"zero-channel layout", Record(43, 0, {}), false},
        {"layout out of range", Record(-1, 0, {}), false},
        {"count beyond the frames carried", Record(0, std::numeric_limits<std::int32_t>::max(), {{1, 16}}), false},
        {"count beyond 31 bits", Record(0, std::int64_t{1} << 31, {}), false},
        {"more blocks than the count needs", Record(0, 1, {{1, 4}, {1, 4}}), false},
        {"a block past the count", Record(1, 1, {{2, 16}}), false},
        {"a block without channels", Record(1, 0, {{0, 0}}), false},
        {"a rate that is no number",
         Form([](Mp::Writer& w) {
             w.MapHeader(1);
             w.Key("samplingRate");
             // NaN fails every comparison, so a range test written as a rejection of low and high
             // values would let it through.
             w.Float(std::numeric_limits<float>::quiet_NaN());
         }),
         false},
        // A header that announces four billion blocks in a few bytes.
        {"huge array header", {'\x81', '\xa6', 'b', 'l', 'o', 'c', 'k', 's', '\xdd', '\xff', '\xff', '\xff', '\xff'}, false},
    };
    for (const Case& c : cases) {
        const auto cache = AudioCache::Deserialize(c.bytes.data(), c.bytes.size());
        // Refusal is a null result; the case's name tells which row failed.
        EXPECT_EQ(static_cast<bool>(cache), c.accepted) << c.what;
    }
    // A missing channel stays silent, extra stored channels are ignored.
    const std::vector<char> fewer = Record(1, 2, {{1, 8}});
    const auto cache = AudioCache::Deserialize(fewer.data(), fewer.size());
    ASSERT_TRUE(cache);
    EXPECT_EQ(ReadPlanar(*cache, 0, 2), (std::vector<std::vector<float>>{{0.5f, 0.5f}, {0.0f, 0.0f}}));
}

TEST(AudioCacheReader, CyclicReadsRepeatTheAudioAndBoundedReadsStopAtItsEnd)
{
    auto cache = std::make_shared<AudioCache>(48000.0f, DSP::kConfigMono, 100);
    const std::vector<float> samples{1, 2, 3, 4, 5};
    const float* p = samples.data();
    cache->Append(DSP::MultichannelBufferView<const float>(1, 5, &p), 0);
    // The reader's length of 12 is longer than the 5 frames of audio; left out, the length is the
    // cache's count.
    const Tavi::AudioCacheReader reader(cache, 12);
    EXPECT_EQ(reader.GetLength(), 12);
    EXPECT_EQ(Tavi::AudioCacheReader(cache).GetLength(), 5);

    std::vector<float> out(12, -1.0f);
    float* q = out.data();
    reader.ReadCyclic(DSP::MultichannelBufferView<float>(1, 12, &q), 3);
    // Frame i of the output is audio frame (3 + i) mod 5, so reading starts at the value 4 and
    // wraps after 5.
    EXPECT_EQ(out, (std::vector<float>{4, 5, 1, 2, 3, 4, 5, 1, 2, 3, 4, 5}));
    std::fill(out.begin(), out.end(), -1.0f);
    reader.ReadBounded(DSP::MultichannelBufferView<float>(1, 6, &q), 2);
    // Three frames remain from position 2, and the rest of the six-frame view is filled with
    // silence. The other six values keep -1, which shows that nothing is written past the view.
    EXPECT_EQ(out, (std::vector<float>{3, 4, 5, 0, 0, 0, -1, -1, -1, -1, -1, -1}));

    // Blocks cover the reader's length in order; a cancel stops before the block is used.
    std::vector<std::vector<float>> blocks;
    // Copies the samples out so that the blocks can be compared after the loop has ended.
    const auto collect = [&](const DSP::MultichannelBufferView<float>& b) {
        blocks.emplace_back(b.pointers[0], b.pointers[0] + b.frames);
    };
    const auto proceed = [] { return Tavi::CancelTaskStatus::Continue; };
    reader.ForEachBlock(1, proceed, collect, Tavi::AudioCacheReader::Wrap::Cyclic, 5);
    // The length of 12 splits into 5 + 5 + 2, with the last block shortened instead of running
    // past it.
    EXPECT_EQ(blocks, (std::vector<std::vector<float>>{{1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, {1, 2}}));
    blocks.clear();
    reader.ForEachBlock(1, proceed, collect, Tavi::AudioCacheReader::Wrap::Bounded, 8);
    // The bounded form still covers all 12 frames as 8 + 4: the audio ends after five, and the
    // second block is all silence.
    EXPECT_EQ(blocks, (std::vector<std::vector<float>>{{1, 2, 3, 4, 5, 0, 0, 0}, {0, 0, 0, 0}}));
    blocks.clear();
    int asked = 0;
    // The callback is asked before each block. The first answer lets one block through and the
    // second cancels, leaving one of the three blocks of 4.
    reader.ForEachBlock(
        1, [&] { return ++asked == 2 ? Tavi::CancelTaskStatus::Cancel : Tavi::CancelTaskStatus::Continue; }, collect,
        Tavi::AudioCacheReader::Wrap::Cyclic, 4);
    EXPECT_EQ(blocks.size(), 1u);

    // A cache with no frames reads as silence rather than dividing by its length.
    const Tavi::AudioCacheReader silent(std::make_shared<AudioCache>(48000.0f, DSP::kConfigMono, 10), 4);
    silent.ReadCyclic(DSP::MultichannelBufferView<float>(1, 4, &q), 7);
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 4), std::vector<float>(4, 0.0f));
}

} // namespace

} // namespace AudioCacheTests
