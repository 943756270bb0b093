/*
 * These tests check the sliding-window maximum, quantile and sum and the exponential smoother bank
 * by feeding them one input or one frame at a time. For the maximum and the quantile, a numpy
 * script computes the same windows independently, and results must match exactly, ties included.
 * The sum is compared with a directly written weighted sum, and the smoothers with their closed
 * formula. Further cases cover start values, empty windows, restarts and the rule that a reserved
 * quantile window doesn't allocate again.
 */
#include "dsp/blocks/RunningExps.h"
#include "dsp/blocks/RunningMax.h"
#include "dsp/blocks/RunningQuant.h"
#include "dsp/blocks/RunningSum.h"
#include "tools/testsupport/AllocationCounter.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <vector>

namespace {

// Values from a small set, so that ties are frequent.
std::vector<float> TiedValues(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(-4, 4);
    std::vector<float> v(n);
    for (float& x : v) {
        // Only the nine values from -2 to 2 in steps of 0.5 occur. They are exact in binary, so
        // the text sent to Python and back restores them and the tests can compare for equality.
        x = static_cast<float>(d(rng)) * 0.5f;
    }
    return v;
}

// numpy oracle: sliding max and rank-r values over the last N inputs, slots before the first
// input holding the start value.
std::vector<float> Oracle(const char* kind, std::uint32_t n, float start, const std::vector<float>& x)
{
    // Padding with n - 1 start values gives one full window, and so one result, for each input.
    // The rank is (n - 1) / 2 rounded half up: for n = 100 that is 49.5, so index 50 of the sorted
    // window, the upper of the two middle values.
    static const char* kScript = R"(
import sys, numpy as np
kind, n, start = sys.argv[1], int(sys.argv[2]), np.float32(sys.argv[3])
x = np.array(sys.stdin.read().split(), dtype=np.float32)
pad = np.concatenate([np.full(max(n, 1) - 1, start, dtype=np.float32), x])
w = np.lib.stride_tricks.sliding_window_view(pad, max(n, 1))
if kind == 'max':
    out = w.max(axis=1)
else:
    r = int(np.floor(abs((n - 1) * 0.5) + 0.5)) * (1 if n >= 1 else -1)
    out = np.sort(w, axis=1)[:, r]
print(' '.join(repr(float(v)) for v in out))
)";
    std::ostringstream in;
    in.precision(9);
    for (float v : x) {
        in << v << ' ';
    }
    const XqTest::PythonResult r =
        XqTest::RunPython(kScript, {kind, std::to_string(n), std::to_string(start)}, in.str());
    // ASSERT can't be used in a function that returns a value, so a failed script only records an
    // error here. Callers check the number of results before indexing them.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::istringstream out(r.out);
    std::vector<float> result;
    double v = 0;
    while (out >> v) {
        result.push_back(static_cast<float>(v));
    }
    return result;
}

} // namespace

TEST(RunningMax, MatchesNumpySlidingWindowWithTies)
{
    for (std::uint32_t n : {1u, 2u, 3u, 50u, 173u, 500u}) {
        const std::vector<float> x = TiedValues(1500, n);
        const std::vector<float> expected = Oracle("max", n, -1000000.0f, x);
        ASSERT_EQ(expected.size(), x.size());
        RunningMaxs<float> maxs;
        maxs.Resize(2, n, -1000000.0f);
        for (std::size_t i = 0; i < x.size(); ++i) {
            // The second lane gets the negated signal, so state shared between lanes would disturb
            // the first one, which is compared. The start value lies far below the inputs and
            // never becomes the maximum.
            const float in[2] = {x[i], -x[i]};
            float out[2];
            maxs.Process(in, out);
            ASSERT_EQ(out[0], expected[i]) << "N " << n << " input " << i;
        }
    }
}

TEST(RunningMax, SmallWindowsAndRestart)
{
    struct Case {
        std::uint32_t length;
        std::vector<float> in, out;
    };
    const Case cases[] = {
        {3, {1, 5, 2, 0, 0}, {1, 5, 5, 5, 2}},
        {2, {3, 1, 2}, {3, 3, 2}},
        {3, {5, 1, 1, 1}, {5, 5, 5, 1}},
        {0, {4, -1, 2}, {4, 0, 2}}, // window 1; fill 0 never shows once replaced
        {1, {-3, 7}, {-3, 7}},
    };
    for (const Case& c : cases) {
        RunningMax<float> m;
        m.Reset(c.length, 0.0f);
        for (std::size_t i = 0; i < c.in.size(); ++i) {
            // Lengths 0 and 1 both mean a window of one sample, so the input itself is expected,
            // negative values included, although the start value is 0.
            const float expected = c.length <= 1 ? c.in[i] : c.out[i];
            EXPECT_EQ(m.Process(c.in[i]), expected) << c.length << " at " << i;
        }
    }
    // A copy continues independently; a second Resize discards history.
    RunningMaxs<float> maxs;
    maxs.Resize(1, 4, 0.0f);
    float v = 9.0f, out = 0.0f;
    maxs.Process(&v, &out);
    // The copy takes the 9 along in its history, so the maximum stays 9 when 1 goes in.
    RunningMax<float> copy = maxs[0];
    EXPECT_EQ(copy.Process(1.0f), 9.0f);
    maxs.Resize(1, 4, 0.0f);
    v = 1.0f;
    maxs.Process(&v, &out);
    EXPECT_EQ(out, 1.0f);
    maxs.Resize(0, 4, 0.0f);
    EXPECT_EQ(maxs.GetCount(), 0u);
    maxs.Process(&v, &out); // writes nothing
}

TEST(RunningQuant, MedianMatchesNumpyWithTies)
{
    for (std::int32_t n : {1, 3, 50, 51, 100, 150, 333, 500}) {
        const std::vector<float> x = TiedValues(2000, static_cast<unsigned>(n) + 7);
        const std::vector<float> expected = Oracle("quant", static_cast<std::uint32_t>(n), 0.0f, x);
        ASSERT_EQ(expected.size(), x.size());
        RunningQuant<float> q;
        // The storage is reserved before the counter is created. From there on inserting,
        // resetting and changing the window length, up to 500 here, must not allocate.
        q.Reserve(1000);
        q.Reinitialise(n, 0.0f, -1e38f);
        XqTest::AllocationCounter counter;
        for (std::size_t i = 0; i < x.size(); ++i) {
            ASSERT_EQ(q.Insert(x[i]), expected[i]) << "N " << n << " input " << i;
        }
        q.Reset();
        q.Reinitialise(std::min(n + 3, 500), 0.0f, -1e38f);
        EXPECT_EQ(counter.Count(), 0u) << "N " << n;
    }
}

TEST(RunningQuant, DefaultsStartValuesAndEmptyWindow)
{
    RunningQuant<float> q; // N = 100, q = 0.5: r = 50
    int firstReal = 0;
    for (int i = 1; i <= 60 && firstReal == 0; ++i) {
        // The window starts full of zeros. After i inputs the lowest 100 - i places still hold 0,
        // so index 50 shows a 3 once i reaches 50. With 150 slots the index is 75, and 75 inputs
        // are needed.
        if (q.Insert(3.0f) != 0.0f) {
            firstReal = i;
        }
    }
    EXPECT_EQ(firstReal, 50);
    q.Reinitialise(150, 0.0f, -1e38f);
    firstReal = 0;
    for (int i = 1; i <= 100 && firstReal == 0; ++i) {
        if (q.Insert(2.0f) != 0.0f) {
            firstReal = i;
        }
    }
    EXPECT_EQ(firstReal, 75);
    // With length 0 there is nothing to rank, and Insert returns the third argument whatever the
    // input is.
    q.Reinitialise(0, 0.0f, -1e38f);
    EXPECT_EQ(q.Insert(5.0f), -1e38f);
    // For length 4 the rank 1.5 rounds up to 2, and index 2 of 1, 2, 3, 4 is 3.
    q.Init(4, 0.0f, 1e38f); // even window: the upper middle value
    for (float v : {1.0f, 2.0f, 3.0f}) {
        q.Insert(v);
    }
    EXPECT_EQ(q.Insert(4.0f), 3.0f);
}

TEST(RunningSumFloat, WindowedSumsAndEndWeight)
{
    RunningSum<float> one(1, 0.0f, 0.25f);
    for (float v : {1.0f, 5.0f, -2.0f}) {
        EXPECT_NEAR(one.Process(v), v, 1e-5f);
    }
    // numpy recurrence of the weighted sum.
    const std::uint32_t n = 60;
    RunningSum<float> s(n, 0.0f, 0.25f);
    // Each step back multiplies the weight by 0.25^(1/60), so it falls from 1 for the newest
    // sample to about 0.26 for the oldest of the 60.
    const double alpha = 1.0 - static_cast<double>(std::pow(0.25f, 1.0f / 60.0f));
    std::vector<float> x = TiedValues(400, 3);
    for (std::size_t i = 0; i < x.size(); ++i) {
        double expected = 0.0;
        for (std::size_t j = 0; j < n && j <= i; ++j) {
            expected += std::pow(1.0 - alpha, static_cast<double>(j)) * x[i - j];
        }
        ASSERT_NEAR(s.Process(x[i]), expected, 1e-3) << i;
    }
    // For constant input the mean weight is close to (1 - 0.25) / ln 4, about 0.541. Feeding twice
    // the window length makes sure that the start values have left it.
    RunningSum<float> steady(600, 0.0f, 0.25f);
    float last = 0.0f;
    for (int i = 0; i < 1200; ++i) {
        last = steady.Process(1.0f) / 600.0f;
    }
    EXPECT_NEAR(last, 0.54f, 0.01f);
}

TEST(RunningExps, BankCoefficientAndStep)
{
    RunningExps<float> bank;
    bank.Setup(3.0f, 21.533203125f, 0.0f);
    ASSERT_EQ(bank.GetCount(), 2049u);
    // The time constant in steps is the product of the first two arguments, 3 * 21.533203125 =
    // 64.599609375.
    EXPECT_NEAR(bank.GetCoefficient(), 1.0 - std::exp(-1.0 / 64.599609375), 1e-7);
    std::vector<float> v(2049, 1.0f);
    float state = 0.0f;
    for (int i = 0; i < 65; ++i) {
        // Process overwrites its buffer with the smoothed values, so the input has to be set to 1
        // again before each step. After 65 steps, about one time constant, the state is near
        // 0.634.
        std::fill(v.begin(), v.end(), 1.0f);
        bank.Process(v.data(), 2049);
        state = v[2048];
    }
    EXPECT_NEAR(state, 1.0f - std::exp(-65.0f / 64.6f), 2e-3f);
    // A time of 0 turns smoothing off: the input 7 comes out at once instead of a mix with the
    // start value 2. Reset then brings back that start value.
    bank.Setup(0.0f, 21.5f, 2.0f);
    v.assign(2049, 7.0f);
    bank.Process(v.data(), 2049);
    EXPECT_EQ(v[5], 7.0f);
    bank.Reset();
    EXPECT_EQ(bank.GetState(5), 2.0f);
}
