/*
 * Checks the decoder adapter that clips read through, once with a FLAC file open and once with
 * nothing open. Positions and counts are in frames while buffers hold interleaved samples, so
 * indexes into them are multiplied by the channel count. The first test uses one codec from start
 * to end, and its later steps rely on the stream still being open after refused calls.
 */
#include "audio/clip/XqAudioCodec.h"
#include "tools/testsupport/TempFolder.h"

#include "ClipFixtures.h"
#include <gtest/gtest.h>

namespace {

using namespace ClipFixture;
using Neuron::Codec::XqAudioDecoder;

TEST(XqAudioCodec, ReadsAFlacStreamAsAClipDecoder)
{
    XqTest::TempFolder folder;
    const std::string path = folder.Join("a.flac");
    const auto expected = MakeWithSoundfile(path, "FLAC", "PCM_24", 2, 22050, 3000);
    // 3000 stereo frames make 6000 interleaved samples.
    ASSERT_EQ(expected.size(), 6000u);
    XqAudioDecoder codec;
    ASSERT_TRUE(codec.Open(FilePath(path.c_str())));
    EXPECT_EQ(codec.GetKind(), 4);
    EXPECT_EQ(codec.GetChannelCount(), 2u);
    EXPECT_EQ(codec.GetSamplingRate(), 22050.0f);
    EXPECT_EQ(codec.GetFrameCount(), 3000u);
    // Both start with values the file can't give, so the checks prove that they were written.
    int bits = 0;
    bool isFloat = true;
    codec.GetSampleFormat(&bits, &isFloat);
    EXPECT_EQ(bits, 24);
    EXPECT_FALSE(isFloat);
    EXPECT_GT(codec.GetFileSize(), 0u);
    EXPECT_EQ(codec.GetPath()->StdString(), path);

    std::vector<double> d(2 * 500);
    // Frame 2100 is sample 4200 in the expected data. The match can be exact because a double
    // holds 24-bit samples without rounding.
    ASSERT_TRUE(codec.ReadDoubleInterleaved(2100, 500, d.data(), nullptr));
    EXPECT_TRUE(std::equal(d.begin(), d.end(), expected.begin() + 4200));
    // The stream delivers what is left; the rest of the destination is untouched.
    std::vector<float> f(2 * 500, 9.0f);
    // From frame 2900 only 100 are left, which is 200 samples: f[199] is the last one written and
    // f[200] keeps its 9. The call still returns true, so it gives no sign of the shortfall.
    ASSERT_TRUE(codec.ReadFloatInterleaved(2900, 500, f.data(), nullptr));
    EXPECT_EQ(f[199], static_cast<float>(expected.back()));
    EXPECT_EQ(f[200], 9.0f);
    // Read up to the end, the same read says how much was there and zeroes the rest.
    std::fill(f.begin(), f.end(), 9.0f);
    std::uint32_t delivered = 0;
    ASSERT_TRUE(codec.ReadFloatInterleavedUpTo(2900, 500, f.data(), delivered, nullptr));
    EXPECT_EQ(delivered, 100u);
    EXPECT_EQ(f[199], static_cast<float>(expected.back()));
    EXPECT_TRUE(std::all_of(f.begin() + 200, f.end(), [](float v) { return v == 0.0f; }));
    std::vector<double> whole(2 * 500);
    // With enough frames left, this read delivers all 500 and matches the plain one.
    ASSERT_TRUE(codec.ReadDoubleInterleavedUpTo(2100, 500, whole.data(), delivered, nullptr));
    EXPECT_EQ(delivered, 500u);
    EXPECT_EQ(whole, d);
    int error = -1;
    // The file has 3000 frames, so a start at 3001 lies beyond the end and fails, unlike a read
    // that merely runs out.
    EXPECT_FALSE(codec.ReadFloatInterleaved(3001, 1, f.data(), &error));

    // A second open is refused and keeps the decoder.
    auto again = codec.Open(FilePath(path.c_str()));
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error()->GetCode(), 2);
    EXPECT_EQ(again.error()->GetCategory().StdString(), "XqAudioCodec Error");
    EXPECT_EQ(again.error()->GetFormattedMessage().StdString(), "Open(): Codec already open");
    EXPECT_TRUE(codec.IsOpen());

    auto commit = codec.Commit();
    ASSERT_FALSE(commit);
    EXPECT_EQ(commit.error()->GetCode(), 0);
    EXPECT_EQ(commit.error()->GetFormattedMessage().StdString(),
              "Call to WriteFloatInterleaved() in a file not open for writing.");
    // An open codec refuses Create with code 2, the same as a second Open.
    auto create = codec.Create(FilePath(folder.Join("b.wav").c_str()), codec.GetFormat());
    ASSERT_FALSE(create);
    EXPECT_EQ(create.error()->GetCode(), 2);

    Save(folder.Join("junk.bin"), Bytes(64, 'j'));
    // Unlike Open, Reopen gives up the current stream first: after a failure the codec is closed,
    // and a later Reopen can start from that state.
    EXPECT_EQ(codec.Reopen(folder.Join("junk.bin").c_str()).code, 1);
    EXPECT_FALSE(codec.IsOpen());
    EXPECT_EQ(codec.Reopen(path.c_str()).code, 0);
    EXPECT_TRUE(codec.IsOpen());
}

TEST(XqAudioCodec, WithoutAStream)
{
    // Nothing has been opened, so the getters must answer with an empty path and zero frames.
    XqAudioDecoder codec;
    EXPECT_FALSE(codec.IsOpen());
    EXPECT_FALSE(codec.GetPath());
    EXPECT_EQ(codec.GetFrameCount(), 0u);
    float f[4] = {1, 1, 1, 1};
    EXPECT_TRUE(codec.ReadFloatInterleaved(0, 4, f, nullptr)); // no channels: nothing written
    auto none = codec.Open(FilePath("/nonexistent/file.xyz"));
    ASSERT_FALSE(none);
    // Code 1 means that no decoder was found, as opposed to 2 for a codec already open.
    EXPECT_EQ(none.error()->GetCode(), 1);
    EXPECT_EQ(none.error()->GetFormattedMessage().StdString(),
              "Open(): Codec could not find a suitable decoder.");
    auto write = codec.WriteFloatInterleaved(1, f);
    ASSERT_FALSE(write);
    EXPECT_EQ(write.error()->GetCode(), 0);
    // With nothing open, Create gets past the already-open refusal and fails for want of an
    // encoder.
    auto create = codec.Create(FilePath("/tmp/x.wav"), Audio::WaveFormat{2, 2, 44100, false, 0});
    ASSERT_FALSE(create);
    EXPECT_EQ(create.error()->GetFormattedMessage().StdString(),
              "Create(): Codec could not create a suitable encoder.");
}

} // namespace
