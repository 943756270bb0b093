#include "dsp/blocks/RunningSum.h"
#include "dsp/meters/SpectrumAverager.h"
#include "tools/testsupport/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <span>
#include <vector>

using namespace DSP;

TEST(SpectrumAverager, RealtimeInfiniteAndWindowed)
{
    auto realtime = MakeAverager(0.0f, 60.0f, 3);
    ASSERT_EQ(realtime->size(), 3u);
    EXPECT_EQ(realtime->Process(1, 7.5f), 7.5f);

    auto infinite = MakeAverager(std::nullopt, 60.0f, 1);
    EXPECT_EQ(infinite->Process(0, 1.0f), 1.0f);
    EXPECT_EQ(infinite->Process(0, 2.0f), 1.5f);
    EXPECT_EQ(infinite->Process(0, 3.0f), 2.0f);
    // The compensated mean of many small values stays exact where a plain float sum drifts.
    auto longMean = MakeAverager(std::nullopt, 60.0f, 1);
    float mean = 0.0f;
    for (int i = 0; i < 2000000; ++i) {
        mean = longMean->Process(0, 0.1f);
    }
    EXPECT_NEAR(mean, 0.1f, 1e-6f);

    // N = 1: the weighted sum is the input.
    auto one = MakeAverager(1.0f / 60.0f, 60.0f, 1);
    for (float v : {1.0f, 4.0f, 2.0f}) {
        EXPECT_NEAR(one->Process(0, v), v, 1e-5f);
    }

    // 1 s at 60 per second: N = 60, a steady input settles at about 0.54 and an input that stops
    // counts for exactly 60 updates.
    auto windowed = MakeAverager(1.0f, 60.0f, 2);
    std::vector<float> in = {1.0f, 0.0f}, out(2);
    for (int i = 0; i < 120; ++i) {
        windowed->Process(in, out);
    }
    EXPECT_NEAR(out[0], 0.54f, 0.01f);
    EXPECT_NEAR(out[1], 0.0f, 1e-7f);
    const double alpha = 1.0 - std::pow(0.25f, 1.0f / 60.0f);
    const double settled = (1.0 - std::pow(1.0 - alpha, 60.0)) / (alpha * 60.0);
    EXPECT_NEAR(out[0], settled, 1e-4);
    in[0] = 0.0f;
    auto apart = MakeAverager(1.0f, 60.0f, 2);
    XqTest::AllocationCounter counter;
    for (int i = 0; i < 59; ++i) {
        windowed->Process(in, out);
    }
    EXPECT_GT(out[0], 0.001f);
    windowed->Process(in, out);
    EXPECT_NEAR(out[0], 0.0f, 1e-5f);
    // Feeding values apart from the others allocates nothing either.
    apart->Process(in, out);
    apart->Process(1, 1.0f);
    apart->Process(std::span<const float>(in).first(1), out);
    EXPECT_EQ(counter.Count(), 0u);

    // 1.01 s at 60 per second rounds up to 61: the step stops counting one update later.
    auto up = MakeAverager(1.01f, 60.0f, 1);
    for (int i = 0; i < 100; ++i) {
        up->Process(0, 1.0f);
    }
    for (int i = 0; i < 59; ++i) {
        up->Process(0, 0.0f);
    }
    EXPECT_GT(up->Process(0, 0.0f), 0.001f);
    EXPECT_NEAR(up->Process(0, 0.0f), 0.0f, 1e-5f);
}

// The set keeps every value's state side by side; each value must still give bit for bit what one
// averager of its own gives (a windowed sum per value, a compensated mean per value), whether the
// values are always fed all at once (past the ring's end) or also one at a time and in part, out of
// step.
TEST(SpectrumAverager, EachValueMatchesAnAveragerOfItsOwn)
{
    constexpr std::uint32_t kCount = 37;
    struct Case {
        std::optional<float> window;
        float rate;
    };
    const Case cases[] = {{std::nullopt, 60.0f}, {0.0f, 60.0f}, {1.0f / 60.0f, 60.0f}, {1.01f, 60.0f},
                          {0.5f, 30.0f},         {2.0f, 0.0f},  {1e-9f, 60.0f}};
    for (const bool apart : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(apart ? "apart" : "together");
            auto set = MakeAverager(c.window, c.rate, kCount);
            ASSERT_EQ(set->size(), kCount);
            std::vector<RunningSum<float>> sums;
            std::vector<float> sum(kCount, 0.0f), compensation(kCount, 0.0f);
            std::vector<std::int64_t> updates(kCount, 0);
            float scale = 0.0f;
            if (c.window && *c.window > 0.0f) {
                const float rate = c.rate > 0.0f ? c.rate : 60.0f;
                const auto n = static_cast<std::uint32_t>(std::ceil(*c.window * rate));
                scale = static_cast<float>(n);
                sums.assign(kCount, RunningSum<float>(n, 0.0f, 0.25f));
            }
            auto expect = [&](std::size_t i, float x) {
                if (!c.window) {
                    ++updates[i];
                    return CompensatedAdd(sum[i], compensation[i], x) / static_cast<float>(updates[i]);
                }
                return sums.empty() ? x : sums[i].Process(x) / scale;
            };
            std::mt19937 random(7);
            std::uniform_real_distribution<float> value(-20.0f, 100.0f);
            std::vector<float> in(kCount), out(kCount);
            for (int update = 0; update < 300; ++update) {
                for (float& v : in) {
                    v = value(random);
                }
                if (apart && update % 11 == 2) {
                    // Fewer values than the set holds: the rest stay where they are.
                    set->Process(std::span<const float>(in).first(kCount - 4), out);
                    for (std::size_t i = 0; i < kCount - 4; ++i) {
                        ASSERT_EQ(out[i], expect(i, in[i])) << i << " at " << update;
                    }
                    continue;
                }
                if (apart && update % 7 == 3) {
                    // Only some values, one at a time: their windows move on, the others' do not.
                    for (std::size_t i = update % 5; i < kCount; i += 3) {
                        ASSERT_EQ(set->Process(i, in[i]), expect(i, in[i])) << i << " at " << update;
                    }
                    continue;
                }
                set->Process(in, out);
                for (std::size_t i = 0; i < kCount; ++i) {
                    ASSERT_EQ(out[i], expect(i, in[i])) << i << " at " << update;
                }
            }
        }
}

// A row fed again and again: once a whole window of updates changed nothing, Repeat stands for
// feeding the last row again (the averagers fed value by value, which never repeat, give the same outputs bit for
// bit), and after new rows both go on alike. A repeat asked too early is refused.
TEST(SpectrumAverager, RepeatingARowAtRestIsFeedingIt)
{
    for (const std::optional<float> window :
         {std::optional<float>(0.0f), std::optional<float>(0.1f), std::optional<float>(0.25f),
          std::optional<float>(1.0f), std::optional<float>(2.5f), std::optional<float>()}) {
        SCOPED_TRACE(window ? *window : -1.0f);
        constexpr std::uint32_t kCount = 40;
        auto rows = MakeAverager(window, 40.0f, kCount);
        auto values = MakeAverager(window, 40.0f, kCount);
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> level(0.0f, 1.0f);
        std::vector<float> row(kCount), out(kCount, 0.0f), expected(kCount);
        const auto feedValues = [&] {
            for (std::uint32_t i = 0; i < kCount; ++i)
                expected[i] = values->Process(i, row[i]);
        };
        for (int k = 0; k < 30; ++k) {
            for (float& v : row)
                v = level(rng);
            rows->Process(row, out);
            feedValues();
        }
        for (float& v : row)
            v = level(rng);
        rows->Process(row, out);
        feedValues();
        // Realtime passes rows through; the others have a window of updates to go.
        EXPECT_EQ(rows->Repeat(), window && *window == 0.0f);
        int repeated = 0;
        for (int k = 0; k < 20000; ++k) {
            if (rows->Repeat())
                ++repeated;
            else
                rows->Process(row, out);
            feedValues();
            ASSERT_EQ(out, expected) << k;
        }
        if (window && *window == 0.0f)
            EXPECT_EQ(repeated, 20000);
        else if (window)
            EXPECT_GT(repeated, 1000);
        else
            EXPECT_EQ(repeated, 0);
        for (int k = 0; k < 100; ++k) {
            for (float& v : row)
                v = level(rng);
            rows->Process(row, out);
            feedValues();
            ASSERT_EQ(out, expected) << "after the rest, " << k;
        }
    }
}

TEST(SpectrumAverager, UntrustedWindowsAndCurves)
{
    EXPECT_EQ(MakeAverager(-3.0f, 60.0f, 1)->Process(0, 2.0f), 2.0f);
    EXPECT_EQ(MakeAverager(NAN, 60.0f, 1)->Process(0, 2.0f), 2.0f);
    EXPECT_EQ(MakeAverager(1.0f, 0.0f, 4)->size(), 4u); // rate 0 counts as 60

    struct Case {
        std::vector<float> positions, values, at, expected;
    };
    const Case cases[] = {
        {{100, 200}, {0, 10}, {50, 150, 250}, {-5, 5, 15}},
        {{}, {}, {1, 2}, {0, 0}},
        {{5}, {3}, {1, 9}, {3, 3}},
        {{1, 1, 2}, {4, 6, 8}, {1, 1.5f, 3}, {4, 7, 10}},
        {{0, 10, 20}, {0, 10, 0}, {-10, 5, 15, 30}, {-10, 5, 5, -10}},
    };
    for (const Case& c : cases) {
        std::vector<float> out(c.at.size(), 99.0f);
        InterpolateCurve(c.at, c.positions, c.values, out);
        for (std::size_t i = 0; i < out.size(); ++i) {
            EXPECT_FLOAT_EQ(out[i], c.expected[i]) << i;
        }
    }
    EXPECT_EQ(MapLinear(1, 2, 1, 5, 7), 2.0f);
    EXPECT_EQ(MapLinear(0, 0, 2, 4, 1), 2.0f);
}
