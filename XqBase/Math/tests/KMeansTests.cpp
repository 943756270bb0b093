/*
 * Checks the clustering code from its random draws up to complete runs. Draws and single tree
 * steps are compared with independent Python calculations, and the three-dimensional path is
 * compared with the general one. Tests of whole runs cover empty clusters, early stops, non-finite
 * points and log output. Random state belongs to a thread, so tests either start a new thread or
 * reseed before they compare sequences.
 */
#include "XqBase/Math/ClusteringSupport.h"
#include "XqBase/Math/KMeans.h"
#include "XqBase/Math/detail/ClusteringDetail.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <thread>

namespace {

// Reads tokens as text and converts them with strtod, because stream extraction into a double does
// not accept the "nan" that Python prints for an empty cluster's centre. When the stream runs out,
// the remaining values become 0.
std::vector<double> ReadNumbers(std::istream& in, std::size_t count)
{
    std::vector<double> v(count);
    for (double& x : v) {
        std::string token;
        in >> token;
        x = std::strtod(token.c_str(), nullptr);
    }
    return v;
}

// Compares bytes instead of using isnan, since the invalid mark is one exact pattern and other
// NaNs must not pass for it.
bool IsInvalid(const double* centre, int d)
{
    for (int i = 0; i < d * 8; ++i) {
        if (reinterpret_cast<const unsigned char*>(centre)[i] != 0xFF)
            return false;
    }
    return true;
}

// Runs f on a fresh thread, whose generators are still in their starting state, and returns its
// result. The result type must be default-constructible, and an exception escaping f would end the
// process.
template <typename F> auto OnNewThread(F f)
{
    decltype(f()) result{};
    std::thread([&] { result = f(); }).join();
    return result;
}

} // namespace

TEST(ClusteringRandom, UniformDrawsMatchAnIndependentGenerator)
{
    // numpy's MT19937 with the classic seeding gives the raw 32-bit outputs; the multiply-and-
    // shift rule with rejection is written out in Python.
    const char* script = R"PY(
import numpy as np
g = np.random.MT19937(0); g._legacy_seeding(82764918)
def draw(lo, hi):
    x = int(g.random_raw())
    if lo == 0 and hi == 2**32 - 1:
        return x
    m = hi - lo + 1
    p = x * m
    if (p & 0xFFFFFFFF) < m:
        t = (2**32 - m) % m
        while (p & 0xFFFFFFFF) < t:
            x = int(g.random_raw()); p = x * m
    return lo + (p >> 32)
ranges = [(0, 9), (0, 999), (5, 7), (0, 2**31 + 4), (0, 0), (0, 2**32 - 1), (0, 3 * 2**30)] * 30
print(' '.join(str(draw(lo, hi)) for lo, hi in ranges))
)PY";
    const auto r = XqTest::RunPython(script);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::mt19937 generator(82764918);
    std::ostringstream ours;
    // Both sides make the same 210 draws from one continuous sequence, so a single extra or
    // missing rejection shifts everything after it. For {0, 2147483652}, m is 2147483653 and the
    // threshold 2147483643, so about half of the raw outputs are rejected. {0, 0} still uses up
    // one output, and the full range returns the output unchanged because its size does not fit in
    // 32 bits.
    const std::pair<std::uint32_t, std::uint32_t> ranges[] = {
        {0, 9}, {0, 999}, {5, 7}, {0, 2147483652}, {0, 0}, {0, 0xFFFFFFFF}, {0, 3221225472}};
    for (int round = 0; round < 30; ++round) {
        for (const auto& [lo, hi] : ranges)
            ours << Util::detail::UniformInt(generator, lo, hi) << ' ';
    }
    std::string expected = r.out;
    // Python's print ends with a newline and our list with a space; both are cut before the
    // comparison.
    while (!expected.empty() && expected.back() == '\n')
        expected.pop_back();
    std::string actual = ours.str();
    actual.pop_back();
    EXPECT_EQ(actual, expected);
}

TEST(ClusteringThreaded, EveryThreadStartsTheSameSequences)
{
    auto firstDraws = [] {
        std::vector<int> v;
        for (int i = 0; i < 5; ++i)
            v.push_back(Util::RandomIndex(1000));
        Util::SeedRuntimeRandom(25);
        for (int i = 0; i < 3; ++i)
            v.push_back(Util::RuntimeRandom());
        return v;
    };
    // Two new threads are compared, not the test's own thread, whose sequences other tests may
    // already have advanced.
    const auto a = OnNewThread(firstDraws);
    const auto b = OnNewThread(firstDraws);
    EXPECT_EQ(a, b);
    // This is the seed a new thread's index generator starts from, so the first draw can be
    // predicted without seeding.
    std::mt19937 fresh(82764918);
    EXPECT_EQ(a[0], static_cast<int>(Util::detail::UniformInt(fresh, 0, 999)));
    // The 15-bit sequence: state * 214013 + 2531011, bits 16..30.
    std::uint32_t state = 25;
    // The state wraps modulo 2^32. From 25 it becomes 25 * 214013 + 2531011 = 7881336, whose bits
    // 16 to 30 give 120 as the first value.
    for (int i = 0; i < 3; ++i) {
        state = state * 214013u + 2531011u;
        EXPECT_EQ(a[5 + static_cast<std::size_t>(i)], static_cast<int>((state >> 16) & 32767u));
    }
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(Util::RandomIndex(1), 0);
    // An empty range also yields 0.
    EXPECT_EQ(Util::RandomIndex(0), 0);
    EXPECT_GE(Util::GetElapsedSeconds(), 0.0);
}

// One step over the tree against a brute-force step in numpy (exponent 2): assignments,
// moved centres, empty clusters turned invalid, and the cost.
TEST(KMeansTree, StepMatchesBruteForce)
{
    // The set has 470 points, and the first ten occur three times. Eight centres are copies of
    // points; the ninth, at 1e6, attracts none and becomes NaN after the first step. The script
    // sets distances to such centres to infinity, because argmin would otherwise pick the NaN.
    // Values are printed with repr so that they survive the trip through text exactly.
    const char* script = R"PY(
import numpy as np
rng = np.random.default_rng(7)
pts = rng.uniform(0, 255, (400, 3))
pts = np.vstack([pts, pts[:60], pts[:10]])   # duplicates share leaves
C = np.vstack([pts[[3, 77, 150, 201, 333, 12, 5, 99]], [[1e6, 1e6, 1e6]]])
def step(C):
    valid = ~np.isnan(C[:, 0])
    d2 = ((pts[:, None, :] - C[None, :, :]) ** 2).sum(-1)
    d2[:, ~valid] = np.inf
    a = d2.argmin(1)
    cost = d2[np.arange(len(pts)), a].sum()
    N = np.full_like(C, np.nan)
    for i in range(len(C)):
        if (a == i).any():
            N[i] = pts[a == i].mean(0)
    return a, cost, N
out = [len(pts), len(C)] + list(pts.ravel()) + list(C.ravel())
a1, c1, N1 = step(C)
a2, c2, N2 = step(N1)
out += list(a1) + [c1] + list(N1.ravel()) + list(a2) + [c2] + list(N2.ravel())
print(' '.join(repr(float(x)) for x in out))
)PY";
    const auto r = XqTest::RunPython(script);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream in(r.out);
    const auto header = ReadNumbers(in, 2);
    const int n = static_cast<int>(header[0]), k = static_cast<int>(header[1]);
    const auto points = ReadNumbers(in, static_cast<std::size_t>(n) * 3);
    auto centres = ReadNumbers(in, static_cast<std::size_t>(k) * 3);

    KMeansTree tree(n, 3, points.data(), 2);
    // The reads must follow the order in which the script prints: assignments, cost, then moved
    // centres for each step. The second step starts from the centres our first step produced,
    // including the invalid one.
    for (int stepIndex = 0; stepIndex < 2; ++stepIndex) {
        const auto assignmentsExpected = ReadNumbers(in, static_cast<std::size_t>(n));
        const double costExpected = ReadNumbers(in, 1)[0];
        const auto centresExpected = ReadNumbers(in, static_cast<std::size_t>(k) * 3);
        std::vector<int> assignments(static_cast<std::size_t>(n), -1);
        const double cost = tree.RunStep(k, centres.data(), assignments.data());
        // The tree adds up the cost in a different order from numpy, so the tolerance is relative
        // to the cost.
        EXPECT_NEAR(cost, costExpected, 1e-9 * costExpected) << "step " << stepIndex;
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(assignments[static_cast<std::size_t>(i)],
                      static_cast<int>(assignmentsExpected[static_cast<std::size_t>(i)]))
                << "point " << i;
        for (int c = 0; c < k; ++c) {
            const double* got = centres.data() + c * 3;
            if (std::isnan(centresExpected[static_cast<std::size_t>(c) * 3])) {
                EXPECT_TRUE(IsInvalid(got, 3)) << "centre " << c;
                continue;
            }
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(got[j], centresExpected[static_cast<std::size_t>(c) * 3 + j], 1e-9)
                    << "centre " << c;
        }
    }
}

// Three-dimensional points take their own code path; the same points with a fourth coordinate
// of zero go through the general one and must give bit-identical seeds, steps and assignments,
// for every exponent.
TEST(KMeansTree, ThreeDimensionsMatchTheGeneralPath)
{
    std::vector<double> p3, p4;
    for (int i = 0; i < 3000; ++i) {
        const double v[3] = {double(i * 37 % 256), double(i * 101 % 199) * 0.5, double((i / 7) % 64) * 4.0};
        p3.insert(p3.end(), v, v + 3);
        p4.insert(p4.end(), {v[0], v[1], v[2], 0.0});
    }
    for (const int exponent : {2, 4, 8}) {
        constexpr int k = 24;
        KMeansTree t3(3000, 3, p3.data(), exponent), t4(3000, 4, p4.data(), exponent);
        std::vector<double> c3(k * 3), c4(k * 4);
        // Both generators are reset before each of the two seedings, so that both trees see the
        // same draws.
        Util::SeedRandomIndex(3);
        Util::SeedRuntimeRandom(3);
        const double seed3 = t3.SeedPlusPlus(k, c3.data());
        Util::SeedRandomIndex(3);
        Util::SeedRuntimeRandom(3);
        const double seed4 = t4.SeedPlusPlus(k, c4.data());
        ASSERT_EQ(seed3, seed4) << "exponent " << exponent;
        EXPECT_GT(seed3, 0.0);
        // The different fill values make an assignment that neither tree writes show up as a
        // mismatch.
        std::vector<int> a3(3000, -1), a4(3000, -2);
        for (int step = 0; step < 4; ++step) {
            EXPECT_EQ(t3.RunStep(k, c3.data(), a3.data()), t4.RunStep(k, c4.data(), a4.data()))
                << "exponent " << exponent << " step " << step;
            ASSERT_EQ(a3, a4) << "exponent " << exponent << " step " << step;
            // Only the three shared coordinates are compared, with strides of 3 and 4. An empty
            // cluster would fail here, since NaN does not equal itself, so the data has to keep
            // all 24 clusters occupied.
            for (int c = 0; c < k; ++c)
                for (int j = 0; j < 3; ++j)
                    ASSERT_EQ(c3[c * 3 + j], c4[c * 4 + j]) << "exponent " << exponent << " centre " << c;
        }
    }
}

TEST(KMeansThreaded, FewerDistinctPointsThanCentresLeaveInvalidCentres)
{
    std::vector<double> points;
    // Thirty points take only three distinct values, so two of the five centres must end up
    // without points.
    for (int i = 0; i < 30; ++i) {
        const double v = (i % 3) * 100.0;
        points.insert(points.end(), {v, v + 1, v + 2});
    }
    // The fill value is not the invalid pattern, so a centre that is never written cannot pass as
    // invalid.
    std::vector<double> centres(5 * 3, -2000.0);
    std::vector<int> assignments(30, -1);
    const double cost = OnNewThread([&] {
        Util::SeedRuntimeRandom(25);
        return RunKMeansPlusPlus(30, 5, 3, points.data(), 2, centres.data(), assignments.data(), 0, nullptr,
                                 nullptr);
    });
    // Every point coincides with its centre, so the cost is exactly 0.
    EXPECT_EQ(cost, 0.0);
    int valid = 0;
    std::vector<double> firsts;
    for (int c = 0; c < 5; ++c) {
        if (IsInvalid(&centres[static_cast<std::size_t>(c) * 3], 3))
            continue;
        ++valid;
        firsts.push_back(centres[static_cast<std::size_t>(c) * 3]);
    }
    EXPECT_EQ(valid, 3);
    // Which centre gets which value depends on the seeding, so the values are sorted first.
    std::sort(firsts.begin(), firsts.end());
    EXPECT_EQ(firsts, (std::vector<double>{0.0, 100.0, 200.0}));
    // Each point must be assigned to a valid centre at its own position.
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(centres[static_cast<std::size_t>(assignments[static_cast<std::size_t>(i)]) * 3],
                  (i % 3) * 100.0);
}

TEST(KMeansThreaded, AttemptsStatusAndProgress)
{
    std::vector<double> points;
    for (int i = 0; i < 200; ++i) {
        const double base = (i % 4) * 50.0;
        points.insert(points.end(), {base + (i * 37 % 11) * 0.1, base + (i * 17 % 7) * 0.1, base});
    }
    std::vector<double> centres(4 * 3, 7.0);
    std::vector<int> assignments(200, 9);
    // With no attempts the result is -1 and both output arrays keep their fill values.
    EXPECT_EQ(RunKMeansPlusPlus(200, 4, 3, points.data(), 0, centres.data(), assignments.data(), 0, nullptr,
                                nullptr),
              -1.0);
    EXPECT_EQ(centres, std::vector<double>(12, 7.0));
    EXPECT_EQ(assignments, std::vector<int>(200, 9));
    // An invalid k is reported by throwing an int, even when no outputs are requested.
    EXPECT_THROW(RunKMeansPlusPlus(200, 0, 3, points.data(), 1, nullptr, nullptr, 0, nullptr, nullptr), int);

    std::vector<float> fractions;
    // Stop after the first of five attempts gives one call with 0 / 5 = 0 and a result of 0, so 0
    // here means stopped, not a perfect fit.
    const double stopped =
        RunKMeansPlusPlus(200, 4, 3, points.data(), 5, centres.data(), assignments.data(), 0, [&](float f) {
            fractions.push_back(f);
            return XqBase::KMeansStatus::Stop;
        });
    EXPECT_EQ(stopped, 0.0);
    EXPECT_EQ(fractions, std::vector<float>{0.0f});
    EXPECT_NE(centres, std::vector<double>(12, 7.0)); // the first attempt's result stays
    for (int a : assignments)
        EXPECT_TRUE(a >= 0 && a < 4);

    std::vector<float> percents;
    auto progress = [](void* context, float percent) {
        static_cast<std::vector<float>*>(context)->push_back(percent);
        return false; // ignored
    };
    // The unary plus turns the captureless lambda into the function pointer that this overload
    // takes. Percentages are counted from the attempt's index, so four attempts report 0, 25, 50
    // and 75 but never 100.
    const double best =
        RunKMeansPlusPlus(200, 4, 3, points.data(), 4, centres.data(), nullptr, 0, +progress, &percents);
    EXPECT_EQ(percents, (std::vector<float>{0.0f, 25.0f, 50.0f, 75.0f}));
    EXPECT_GT(best, 0.0);

    const double uniform =
        RunKMeansUniformSeeds(200, 4, 3, points.data(), 3, centres.data(), assignments.data());
    EXPECT_GT(uniform, 0.0);
    // Uniform seeding caps k at n: centres beyond n stay untouched.
    std::vector<double> few(4 * 3, -2000.0);
    RunKMeansUniformSeeds(2, 4, 3, points.data(), 1, few.data(), nullptr);
    // With n = 2 only centres 0 and 1 are written; indices 6 and 11 are the first value of centre
    // 2 and the last of centre 3.
    EXPECT_EQ(few[6], -2000.0);
    EXPECT_EQ(few[11], -2000.0);
}

// Non-finite points must not make the seeding or the iterations run forever.
TEST(KMeansThreaded, NonFiniteInputEnds)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> points = {1, 2, 3, nan, 5, 6, 7, 8, 9, inf, 1, 1, 4, 4, 4, nan, nan, nan};
    std::vector<double> centres(4 * 3);
    std::vector<int> assignments(10, -1);
    // Three of the six points have a NaN or infinite coordinate. The cost is not checked, only
    // that the call returns and that each of the six assignments names one of the three centres.
    RunKMeansPlusPlus(6, 3, 3, points.data(), 2, centres.data(), assignments.data(), 0, nullptr, nullptr);
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(assignments[static_cast<std::size_t>(i)] >= 0 &&
                    assignments[static_cast<std::size_t>(i)] < 3);

    std::vector<double> allNan(30, nan);
    // When every point is NaN, the cost is NaN too, for both kinds of seeding.
    EXPECT_TRUE(std::isnan(
        RunKMeansPlusPlus(10, 4, 3, allNan.data(), 2, centres.data(), nullptr, 0, nullptr, nullptr)));
    EXPECT_TRUE(std::isnan(RunKMeansUniformSeeds(10, 3, 3, allNan.data(), 2, centres.data(), nullptr)));
    // Points that are themselves the invalid-centre pattern leave no valid centre at all.
    std::vector<double> invalidPattern(30);
    std::memset(invalidPattern.data(), 0xFF, invalidPattern.size() * sizeof(double));
    EXPECT_TRUE(std::isnan(RunKMeansPlusPlus(10, 3, 3, invalidPattern.data(), 1, centres.data(),
                                             assignments.data(), 0, nullptr, nullptr)));
}

TEST(KMeansThreaded, ProgressLinesGoToTheirLists)
{
    std::ostringstream everything, runsOnly;
    // The flag decides whether a stream also gets the line for each iteration; both streams get
    // the run lines. Streams are registered by address, so the lists must be cleared before these
    // locals go out of scope.
    Util::AddClusteringLogStream(&everything, true);
    Util::AddClusteringLogStream(&runsOnly, false);
    std::vector<double> points = {0, 0, 0, 1, 1, 1, 10, 10, 10, 11, 11, 11};
    RunKMeansPlusPlus(4, 2, 3, points.data(), 2, nullptr, nullptr, 0, nullptr, nullptr);
    Util::ClearClusteringLogStreams();
    const std::string all = everything.str(), runs = runsOnly.str();
    // rfind with position 0 tests whether the text starts with this prefix.
    EXPECT_EQ(all.rfind("Running k-means++...\nDone preprocessing...\n", 0), 0u) << all;
    EXPECT_NE(all.find("Completed iteration #1, cost="), std::string::npos);
    EXPECT_EQ(runs.find("Completed iteration"), std::string::npos);
    EXPECT_NE(runs.find("Completed run: cost="), std::string::npos);
    EXPECT_NE(runs.find("Aggregate info over 2 runs:\n  Cost: min="), std::string::npos) << runs;
    EXPECT_EQ(runs.substr(runs.size() - 2), "\n\n");

    // After the lists are cleared, another run must leave both texts unchanged.
    RunKMeansPlusPlus(4, 2, 3, points.data(), 1, nullptr, nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(everything.str(), all);
    EXPECT_EQ(runsOnly.str(), runs);
}
