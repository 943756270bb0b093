/*
 * Checks how a prototype low-pass filter is designed and dealt out to the phases of a polyphase
 * filter. The expected delays, tap counts and single taps follow from splitting the distance to
 * the prototype's centre into whole input samples and a remainder. One more phase than requested
 * is stored, so phase 4 of 4 repeats the taps of phase 0 with the delay one lower. Plain sinc
 * prototypes and centres near or below zero are covered too.
 */
#include "dsp/blocks/PolyphaseDesign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace {

using namespace DSP;

TEST(PolyphaseDesign, FourPhases)
{
    PolyphaseDesignParams p;
    p.phases = 4;
    const PolyphaseFilter f = DesignPolyphaseFilter(p);
    EXPECT_EQ(f.phases, 4u);
    EXPECT_EQ(f.delay, 8);
    EXPECT_EQ(f.tail, 10);
    ASSERT_EQ(f.phaseList.size(), 5u);
    // The prototype has 65 taps with its centre at 32. Phase i splits 32 - i into 4 * delay + r:
    // 32 gives 8 and 0, 31 gives 7 and 3, 28 gives 7 and 0.
    const std::int32_t delays[5] = {8, 7, 7, 7, 7};
    // Phase i takes every fourth tap from r on: r = 0 takes 0 to 64, which is 17 taps, and r = 3
    // takes 3 to 63, which is 16.
    const std::size_t sizes[5] = {17, 16, 16, 16, 17};
    double sum = 0;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(f.phaseList[i].delay, delays[i]) << i;
        EXPECT_EQ(f.phaseList[i].taps.size(), sizes[i]) << i;
        // The first four phases hold each prototype tap once; phase 4 would count those of phase 0
        // again.
        if (i < 4) {
            sum += std::accumulate(f.phaseList[i].taps.begin(), f.phaseList[i].taps.end(), 0.0);
        }
    }
    EXPECT_NEAR(sum, 4.0, 1e-5);
    EXPECT_EQ(f.phaseList[4].taps, f.phaseList[0].taps);
    // Phase offsets r are 0, 3, 2, 1, 0: phase 1 starts at prototype tap 3.
    const std::vector<float> h = DesignWindowedSincPrototype(4, 65, 1.0f, 12.0f);
    EXPECT_EQ(f.phaseList[1].taps[0], h[3]);
    EXPECT_EQ(f.phaseList[3].taps[1], h[5]);
    EXPECT_EQ(GetPolyphaseDelay(4, 65), std::make_pair(8, 0));
    EXPECT_EQ(GetPolyphaseTail(4, 65), 10);

    PolyphaseFilter moved(std::move(const_cast<PolyphaseFilter&>(f)));
    EXPECT_EQ(moved.phaseList.size(), 5u);
    EXPECT_TRUE(f.phaseList.empty());
}

TEST(PolyphaseDesign, ResamplerBankAndPlainSinc)
{
    PolyphaseDesignParams p;
    p.phases = 256;
    p.taps = 2049;
    p.tapsGiven = true;
    const PolyphaseFilter f = DesignPolyphaseFilter(p);
    EXPECT_EQ(f.phaseList.size(), 257u);
    // The centre of 2049 taps is 1024, and 1024 / 256 = 4.
    EXPECT_EQ(f.delay, 4);
    EXPECT_EQ(f.tail, 6);

    const std::vector<float> s = DesignSincPrototype(1, 21, 1.0f);
    EXPECT_EQ(s[10], 1.0f);
    for (int k = 0; k < 21; ++k) {
        if (k != 10) {
            EXPECT_NEAR(s[k], 0.0f, 1e-6f) << k;
        }
    }
    // With two phases the zeros fall on every second tap from the centre: k = 6 gives x = pi and a
    // value of 0.
    const std::vector<float> half = DesignSincPrototype(2, 9, 1.0f);
    for (int k = 0; k < 9; ++k) {
        const double x = (k - 4) * M_PI / 2;
        EXPECT_NEAR(half[k], k == 4 ? 1.0 : std::sin(x) / x, 1e-6) << k;
    }
}

TEST(PolyphaseDesign, CentreBelowThePhaseCount)
{
    // Each tap holds its own index, so a tap's value tells where it was read, and the range check
    // below becomes an index check.
    std::vector<float> h(9);
    std::iota(h.begin(), h.end(), 0.0f);
    const PolyphaseFilter f = SplitIntoPhases(4, h.data(), 9, 1);
    ASSERT_EQ(f.phaseList.size(), 5u);
    // b - i below 0 wraps into the previous input sample instead of indexing before the taps.
    EXPECT_EQ(f.phaseList[2].delay, -1);
    EXPECT_EQ(f.phaseList[2].taps.front(), 3.0f);
    for (const PolyphasePhase& phase : f.phaseList) {
        for (float t : phase.taps) {
            EXPECT_GE(t, 0.0f);
            EXPECT_LE(t, 8.0f);
        }
    }
    const PolyphaseFilter negative = SplitIntoPhases(4, h.data(), 9, -5);
    EXPECT_EQ(negative.delay, 0);
}

} // namespace
