/*
 * Tests the conversions between slider positions and values, first with examples worked by hand
 * and then with about 100000 random points. The random points go through the conversions here and,
 * as text, through a Python script whose answers are compared with them. Small wrappers hide the
 * argument order and the choice between signed and unsigned positions. The points, the script's
 * reply and the table of configurations are matched purely by order, so the three must stay in
 * step.
 */
#include "controller/SliderScale.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/ConfiguredPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace SliderScaleTests {

namespace {

using UI::SliderScaleType;
using Type = SliderScaleType;
using URange = value_range<std::uint32_t>;
using FRange = value_range<float>;

float P2V(Type t, std::uint32_t p, URange pr, FRange vr, float ratio = 50)
{
    return UI::ScalePositionToValue(t, p, ratio, pr, vr);
}
std::uint32_t V2P(Type t, float v, URange pr, FRange vr, float ratio = 50)
{
    return UI::ScaleValueToPosition(t, v, ratio, pr, vr);
}

TEST(SliderScale, DocumentedExamples)
{
    EXPECT_FLOAT_EQ(0.0f, P2V(Type::Linear, 50, {0, 100}, {-1, 1}));
    // The exact result is 1.25 / 2 * 100 = 62.5, so this also fixes that a half rounds up.
    EXPECT_EQ(63u, V2P(Type::Linear, 0.25f, {0, 100}, {-1, 1}));

    // The range 20 to 20000 spans three decades and the slider has three steps, so each step
    // multiplies the value by ten.
    EXPECT_FLOAT_EQ(20.0f, P2V(Type::Log, 0, {0, 3}, {20, 20000}));
    EXPECT_NEAR(200.0f, P2V(Type::Log, 1, {0, 3}, {20, 20000}), 0.01f);
    EXPECT_NEAR(2000.0f, P2V(Type::Log, 2, {0, 3}, {20, 20000}), 0.1f);
    EXPECT_FLOAT_EQ(20000.0f, P2V(Type::Log, 3, {0, 3}, {20, 20000}));
    // A lower bound of zero has no logarithm, yet both ends of the slider must still give the
    // exact bounds.
    EXPECT_FLOAT_EQ(0.0f, P2V(Type::Log, 0, {0, 100}, {0, 10}));
    EXPECT_FLOAT_EQ(10.0f, P2V(Type::Log, 100, {0, 100}, {0, 10}));

    const FRange ratio{0.25f, 4.0f};
    EXPECT_FLOAT_EQ(1.0f, P2V(Type::RatioLinear, 50, {0, 100}, ratio));
    EXPECT_FLOAT_EQ(4.0f, P2V(Type::RatioLinear, 100, {0, 100}, ratio));
    EXPECT_FLOAT_EQ(0.25f, P2V(Type::RatioLinear, 0, {0, 100}, ratio));
    // Below the centre the reciprocal is what moves evenly: from 1 / 0.25 = 4 at position 0 to 1
    // at position 50. Halfway it is 2.5, and 1 / 2.5 = 0.4.
    EXPECT_FLOAT_EQ(0.4f, P2V(Type::RatioLinear, 25, {0, 100}, ratio));
    EXPECT_EQ(25u, V2P(Type::RatioLinear, 0.4f, {0, 100}, ratio));
    // A ratio scale cannot represent zero or negative values, so these inputs end at the lowest
    // position instead of failing.
    EXPECT_EQ(0u, V2P(Type::RatioLinear, -1.0f, {0, 100}, {-2, 4}));
    EXPECT_EQ(0u, V2P(Type::RatioLog, 0.0f, {0, 100}, {-2, 4}));

    // The root keeps the sign: the ends -4 and 4 become -2 and 2, a quarter of the way is -1, and
    // squaring with the sign kept gives -1.
    EXPECT_FLOAT_EQ(-1.0f, P2V(Type::SquareRoot, 25, {0, 100}, {-4, 4}));
    EXPECT_EQ(75u, V2P(Type::SquareRoot, 1.0f, {0, 100}, {-4, 4}));

    // Zero sits where the two sides meet. 100 covers two decades and 1000 covers three, which fits
    // 2 / (2 + 3) = 40 percent.
    EXPECT_EQ(40u, V2P(Type::MirroredLog, 0.0f, {0, 100}, {-100, 1000}));
    EXPECT_FLOAT_EQ(0.0f, P2V(Type::MirroredLog, 40, {0, 100}, {-100, 1000}));
    // A range that does not contain zero gives 0 in both directions, whatever the position.
    for (std::uint32_t p : {0u, 30u, 100u})
        EXPECT_EQ(0.0f, P2V(Type::MirroredLog, p, {0, 100}, {1, 10}));
    EXPECT_EQ(0u, V2P(Type::MirroredLog, 5.0f, {0, 100}, {1, 10}));
    EXPECT_EQ(0.0f, P2V(static_cast<Type>(42), 30, {0, 100}, {1, 10})) << "unknown types act as Mirrored Log";

    // With signed positions these types answer 0 both ways. Other types do work with signed
    // ranges, as the Linear check below and the signed rows of the configuration table show.
    for (Type t : {Type::RatioLinear, Type::SquareRoot, static_cast<Type>(9)}) {
        EXPECT_EQ(0.0f, UI::ScalePositionToValue(t, 10, 50, value_range<std::int32_t>{-100, 100}, {-4, 4}));
        EXPECT_EQ(0, UI::ScaleValueToPosition(t, 1.0f, 50, value_range<std::int32_t>{-100, 100}, {-4, 4}));
    }
    EXPECT_EQ(-50, UI::ScaleValueToPosition(Type::Linear, -0.5f, 50, value_range<std::int32_t>{-100, 100},
                                            {-1, 1}));
    EXPECT_STREQ("Ratio - Linear", UI::kSliderScaleTypeNames[2]);
    EXPECT_STREQ("Mirrored Log", UI::kSliderScaleTypeNames[7]);
}

// Positions are kept as 64-bit integers so that one field can hold both signed and unsigned 32-bit
// bounds. The rows are filled in by position, so the order of the fields matters, and each lower
// bound must not exceed its upper bound because random distributions are built from them.
struct Config {
    Type type;
    float ratio;
    std::int64_t p0, p1;
    float v0, v1;
    bool isSigned;
};

const Config kConfigs[] = {
    {Type::Linear, 50, 0, 100, -1, 1, false},
    {Type::Log, 50, 0, 1000, 20, 20000, false},
    {Type::Log, 50, 0, 500, 0, 10, false},
    {Type::RatioLinear, 50, 0, 100, 0.25f, 4, false},
    {Type::RatioLog, 30, 0, 200, 0.1f, 10, false},
    {Type::SquareRoot, 50, 0, 100, -4, 4, false},
    {Type::CubeRoot, 50, 0, 300, -8, 27, false},
    {Type::QuarticRoot, 50, 10, 410, 0, 16, false},
    {Type::MirroredLog, 50, 0, 100, -100, 1000, false},
    {Type::MirroredLog, 50, 0, 1000, 0, 100, false},
    {Type::MirroredLog, 50, 0, 600, -50, 0, false},
    {Type::Linear, 50, -500, 500, -1, 1, true},
    {Type::RatioLog, 60, -300, 300, 0.5f, 8, true},
    {Type::MirroredLog, 50, -100, 100, -10, 10, true},
    {Type::CubeRoot, 50, -50, 250, -1, 1, true},
};

// Narrows the 64-bit positions to the type named by isSigned, which selects the matching version
// of the conversion. A negative bound in a row not marked signed would wrap to a huge unsigned
// number.
float P2VAny(const Config& c, std::int64_t p)
{
    if (c.isSigned)
        return UI::ScalePositionToValue(c.type, static_cast<std::int32_t>(p), c.ratio,
                                        value_range<std::int32_t>{std::int32_t(c.p0), std::int32_t(c.p1)},
                                        {c.v0, c.v1});
    return UI::ScalePositionToValue(c.type, static_cast<std::uint32_t>(p), c.ratio,
                                    URange{std::uint32_t(c.p0), std::uint32_t(c.p1)}, {c.v0, c.v1});
}

std::int64_t V2PAny(const Config& c, float v)
{
    if (c.isSigned)
        return UI::ScaleValueToPosition(c.type, v, c.ratio,
                                        value_range<std::int32_t>{std::int32_t(c.p0), std::int32_t(c.p1)},
                                        {c.v0, c.v1});
    return UI::ScaleValueToPosition(c.type, v, c.ratio, URange{std::uint32_t(c.p0), std::uint32_t(c.p1)},
                                    {c.v0, c.v1});
}

// 10^5 points over all configurations: positions to values and back, values to positions, each
// against the numpy implementation.
TEST(SliderScale, RoundTripsAndNumpyAgreeOverManyPoints)
{
    // With 15 configurations this is 100000 / 15 + 1 = 6667 points each, 100005 in total. The
    // added one makes up for the integer division.
    constexpr int kPointsPerConfig = 100000 / (sizeof(kConfigs) / sizeof(kConfigs[0])) + 1;
    // A fixed seed makes a failure repeatable with the same standard library.
    std::mt19937 rng(7);
    std::ostringstream input;
    struct Batch {
        std::vector<std::int64_t> positions;
        std::vector<float> mine;
        std::vector<float> values;
        std::vector<std::int64_t> minePositions;
    };
    std::vector<Batch> batches;
    for (const Config& c : kConfigs) {
        Batch b;
        std::uniform_int_distribution<std::int64_t> pos(c.p0, c.p1);
        // Reaches a tenth of the range past both ends, for example -1.2 to 1.2 for -1 to 1, so
        // values outside the range are compared too.
        std::uniform_real_distribution<float> val(c.v0 - 0.1f * (c.v1 - c.v0), c.v1 + 0.1f * (c.v1 - c.v0));
        for (int i = 0; i < kPointsPerConfig; ++i) {
            b.positions.push_back(pos(rng));
            b.mine.push_back(P2VAny(c, b.positions.back()));
            b.values.push_back(val(rng));
            b.minePositions.push_back(V2PAny(c, b.values.back()));
        }
        char header[160];
        // Nine significant digits are enough for a float to survive the trip through text
        // unchanged, so both sides compute from the same inputs. Each configuration sends three
        // lines: its settings, the positions and the values.
        std::snprintf(header, sizeof header, "config %d %.9g %lld %lld %.9g %.9g %d\n", int(c.type), c.ratio,
                      (long long)c.p0, (long long)c.p1, c.v0, c.v1, c.isSigned ? 1 : 0);
        input << header << "p";
        for (auto p : b.positions)
            input << ' ' << p;
        input << "\nv";
        char buf[32];
        for (float v : b.values) {
            std::snprintf(buf, sizeof buf, " %.9g", v);
            input << buf;
        }
        input << '\n';
        batches.push_back(std::move(b));
    }
    const auto result = XqTest::RunPythonFile(std::string(XqTest::TestDir()) + "/scale_oracle.py", {}, input.str());
    // Stops here if the script failed, since its output could not be matched to the points.
    ASSERT_EQ(0, result.exitCode) << result.err;
    std::istringstream out(result.out);
    for (std::size_t k = 0; k < batches.size(); ++k) {
        const Config& c = kConfigs[k];
        const Batch& b = batches[k];
        SCOPED_TRACE("config " + std::to_string(k));
        std::string line;
        ASSERT_TRUE(std::getline(out, line));
        std::istringstream values(line);
        int exactPositions = 0, roundTripFailures = 0, valueMismatches = 0;
        for (std::size_t i = 0; i < b.positions.size(); ++i) {
            double expected;
            ASSERT_TRUE(values >> expected);
            // The tolerance is relative for large values and absolute for small ones: 0.2 at
            // 20000, but 0.00001 for anything up to 1.
            if (std::fabs(expected - b.mine[i]) > 1e-5 * std::max(1.0, std::fabs(expected)))
                ++valueMismatches;
            // A value converts back to the position it came from, up to rounding.
            if (std::llabs(V2PAny(c, b.mine[i]) - b.positions[i]) > 1)
                ++roundTripFailures;
        }
        ASSERT_TRUE(std::getline(out, line));
        std::istringstream positions(line);
        int farPositions = 0;
        for (std::size_t i = 0; i < b.values.size(); ++i) {
            long long expected;
            ASSERT_TRUE(positions >> expected);
            // A result that differs by exactly one step goes into neither counter. It is tolerated
            // here, and the last check limits how often it may happen.
            if (expected == b.minePositions[i])
                ++exactPositions;
            else if (std::llabs(expected - b.minePositions[i]) > 1)
                ++farPositions;
        }
        EXPECT_EQ(0, valueMismatches);
        EXPECT_EQ(0, roundTripFailures);
        EXPECT_EQ(0, farPositions);
        // Allows one inexact position in a thousand: of 6667 values at least 6661 must match
        // exactly.
        EXPECT_GE(exactPositions, int(b.values.size()) - int(b.values.size()) / 1000);
    }
}

} // namespace

} // namespace SliderScaleTests
