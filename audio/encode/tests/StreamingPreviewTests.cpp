/*
 * Drives a streaming preview through writing, reading back and closing, and checks its state at
 * each stage. The first test writes a second of tones and compares the decoded audio by
 * correlation, since the result need not match sample for sample. The second shows that a
 * three-channel layout fails at construction and stays failed.
 */
#include "audio/encode/StreamingPreview.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

using Audio::StreamingPreview;

namespace {

constexpr double kPi = 3.14159265358979323846;

float Tone(int channel, std::uint32_t frame)
{
    // The frame number is absolute, so the phase runs on across blocks. The two channels differ in
    // pitch, which would expose a swap.
    return 0.5f * static_cast<float>(std::sin(2 * kPi * (channel ? 660.0 : 440.0) * frame / 48000.0));
}

} // namespace

TEST(StreamingPreviewTest, EncodesAfterSilenceAndReadsBack)
{
    StreamingPreview preview(48000.0f, 2, 1000);
    ASSERT_EQ(preview.GetState(), StreamingPreview::Idle);
    const std::string path = preview.GetPath().ToNativeString().StdString();
    EXPECT_NE(path.find("streamingpreview"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(path)); // the name is reserved at once
    preview.Start();
    ASSERT_EQ(preview.GetState(), StreamingPreview::Writing);
    // Time counts in units of 100 ns: 1024 / 48000 s is 213333 units, rounded down.
    EXPECT_EQ(preview.GetSampleTime(), 213333); // 1024 silent frames

    std::vector<float> left(1000), right(1000);
    float* channels[] = {left.data(), right.data()};
    for (std::uint32_t block = 0; block < 48; ++block) {
        for (std::uint32_t i = 0; i < 1000; ++i) {
            left[i] = Tone(0, block * 1000 + i);
            right[i] = Tone(1, block * 1000 + i);
        }
        preview.Write(DSP::MultichannelBufferView<float>(2, 1000, channels));
        if (block == 0) {
            EXPECT_EQ(preview.GetSampleTime(), 213333 + 208333);
        }
    }
    preview.Finish();
    ASSERT_EQ(preview.GetState(), StreamingPreview::Writing);

    preview.OpenPreview();
    ASSERT_EQ(preview.GetState(), StreamingPreview::Previewing);
    std::vector<float> decodedLeft, decodedRight;
    for (int block = 0; block < 60; ++block) {
        // The filler of 7 lies outside the tone's range, so samples that ReadPreview leaves
        // untouched would show up.
        std::fill(left.begin(), left.end(), 7.0f);
        std::fill(right.begin(), right.end(), 7.0f);
        preview.ReadPreview(DSP::MultichannelBufferView<float>(2, 1000, channels));
        decodedLeft.insert(decodedLeft.end(), left.begin(), left.end());
        decodedRight.insert(decodedRight.end(), right.begin(), right.end());
    }
    // The silence first, then the tone where it was written; past the end only zeros.
    for (std::uint32_t i = 0; i < 900; ++i)
        ASSERT_LT(std::abs(decodedLeft[i]), 1e-3f) << i;
    double ab = 0, aa = 0, bb = 0;
    // Both edges of the tone are left out, and 1024 skips the leading silence. Dividing by the two
    // energies makes the measure independent of gain, so it judges shape and alignment.
    for (std::uint32_t i = 5000; i < 45000; ++i) {
        ab += decodedRight[1024 + i] * Tone(1, i);
        aa += decodedRight[1024 + i] * decodedRight[1024 + i];
        bb += Tone(1, i) * Tone(1, i);
    }
    EXPECT_GT(ab / std::sqrt(aa * bb), 0.99);
    // The extra 2048 frames allow for a tail after the last written sample.
    for (std::size_t i = 1024 + 48000 + 2048; i < decodedLeft.size(); ++i)
        ASSERT_EQ(decodedLeft[i], 0.0f) << i;

    preview.ClosePreview();
    EXPECT_EQ(preview.GetState(), StreamingPreview::Idle);
    std::filesystem::remove(path);
}

TEST(StreamingPreviewTest, UnsupportedLayoutsFailForGood)
{
    StreamingPreview preview(48000.0f, 3, 512);
    EXPECT_EQ(preview.GetState(), StreamingPreview::Failed);
    // Neither call may lead out of the failed state.
    preview.Start();
    preview.OpenPreview();
    EXPECT_EQ(preview.GetState(), StreamingPreview::Failed);
    EXPECT_TRUE(preview.GetPath().IsEmpty());
}
