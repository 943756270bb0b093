/*
 * Checks how values are merged from one preset model into another and how a slider position is
 * mapped onto a start and end value. The merge tests build a fresh source and target in which each
 * entry singles out one rule, merge them under a mode, and compare the whole outcome. The mapping
 * tests take hand-worked cases first, then a table of rows that a NumPy script computes again in
 * single precision.
 */
#include "PluginCore/Preset/PresetDSPInterfaceBase.h"
#include "PluginCore/Preset/PresetText.h"
#include "tools/testsupport/NumpyOracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace PresetMergeTests {

namespace {

using namespace Preset;
using String = XqCore::Private::String;
using Model = ::Preset::Preset;

// The literal's type picks the variant alternative: 5u makes an unsigned parameter and 1.0f a
// float. A literal without its suffix would make another kind, which the merge passes over.
template <class T> PresetParam<T> Param(T value, const char* category)
{
    PresetParam<T> p;
    p.tValue = checked_value<T>(value);
    p.idPresetCategory = category;
    return p;
}

// Sets both control ids at once, so one helper covers three outcomes: a bound float and a bound
// bool keep their values, while a bound unsigned is still copied.
template <class T> PresetParam<T> Bound(T value, const char* category)
{
    PresetParam<T> p = Param(value, category);
    p.iSliderID = checked_value<std::uint32_t>(1u);
    p.iCheckBoxID = checked_value<std::uint32_t>(2u);
    return p;
}

// Categories: the source lists A active and B inactive, the target the other way round.
Model Source()
{
    Model s;
    s.params.emplace(ParamKey{"E", "F"}, Param(1.0f, "A"));
    s.params.emplace(ParamKey{"E", "FS"}, Param(1.0f, "A"));
    s.params.emplace(ParamKey{"E", "B"}, Param(true, "B"));
    s.params.emplace(ParamKey{"E", "BC"}, Param(true, "B"));
    s.params.emplace(ParamKey{"E", "U"}, Param(5u, "A"));
    // A bool here but a float in the target, to test a key that matches while the kind does not.
    s.params.emplace(ParamKey{"E", "K"}, Param(true, "A"));
    // Has no partner in the target, and must not be added there.
    s.params.emplace(ParamKey{"E", "New"}, Param(1.0f, "A"));
    // W is unknown to the target but its category A is listed, so mode 1 adds it. Z belongs to C,
    // which neither model lists, and never crosses over.
    s.extraBytes = {{"N", {{4}, ""}}, {"W", {{5}, "A"}}, {"X", {{1}, "A"}}, {"Y", {{2}, "B"}}, {"Z", {{3}, "C"}}};
    s.bActivePresetCategories = {{"A", true}, {"B", false}};
    return s;
}

Model Target()
{
    Model t;
    t.params.emplace(ParamKey{"E", "F"}, Param(0.0f, "A"));
    t.params.emplace(ParamKey{"E", "FS"}, Bound(0.0f, "A"));
    t.params.emplace(ParamKey{"E", "B"}, Param(false, "B"));
    t.params.emplace(ParamKey{"E", "BC"}, Bound(false, "B"));
    t.params.emplace(ParamKey{"E", "U"}, Bound(0u, "A"));
    t.params.emplace(ParamKey{"E", "K"}, Param(0.0f, "A"));
    // The categories TX and TY differ from the source's on purpose: a replaced block takes the new
    // bytes but keeps the target's category, so X ends as byte 1 under TX.
    t.extraBytes = {{"Q", {{9}, "A"}}, {"X", {{9}, "TX"}}, {"Y", {{9}, "TY"}}};
    t.bActivePresetCategories = {{"A", false}, {"B", true}};
    t.sliders.push_back(HyperSlider("S", 1, 0, 1, 0, 0, 0, 0, false));
    return t;
}

TEST(MergePresetValues, EachModeCopiesUnderItsCategoryRule)
{
    struct Case {
        std::uint32_t mode;
        bool emptySourceCategories;
        float f;
        bool b;
        unsigned int u;
        ExtraBytesMap blocks;
    };
    const ExtraBytesMap unchanged = Target().extraBytes;
    // Modes 0 and 7 ignore categories. Mode 1 follows the source's list, where A is on and B off,
    // so F becomes 1 and B stays false. Mode 2 follows the target's list, where it is the reverse,
    // so F stays 0 and B becomes true.
    const Case cases[] = {
        {0, false, 1.0f, true, 5u, unchanged},
        {7, false, 1.0f, true, 5u, unchanged},
        // Only a category's presence in the source counts for blocks; new blocks are added.
        {1, false, 1.0f, false, 5u, {{"Q", {{9}, "A"}}, {"W", {{5}, "A"}}, {"X", {{1}, "TX"}}, {"Y", {{2}, "TY"}}}},
        // An empty filter map filters nothing.
        {1, true, 1.0f, true, 5u, unchanged},
        {2, false, 0.0f, true, 0u, {{"Q", {{9}, "A"}}, {"X", {{9}, "TX"}}, {"Y", {{2}, "TY"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.emptySourceCategories ? " without categories" : ""));
        Model source = Source();
        if (c.emptySourceCategories)
            source.bActivePresetCategories.clear();
        // Rebuilt for each case because the merge changes the target in place.
        Model target = Target();
        MergePresetValues(source, target, c.mode);
        const auto& p = target.params;
        EXPECT_EQ(std::get<PresetParam<float>>(p.at({"E", "F"})).tValue, checked_value<float>(c.f));
        EXPECT_EQ(std::get<PresetParam<float>>(p.at({"E", "FS"})).tValue, checked_value<float>(0.0f))
            << "a slider-bound float keeps its value";
        EXPECT_EQ(std::get<PresetParam<bool>>(p.at({"E", "B"})).tValue, checked_value<bool>(c.b));
        EXPECT_EQ(std::get<PresetParam<bool>>(p.at({"E", "BC"})).tValue, checked_value<bool>(false))
            << "a check-box-bound bool keeps its value";
        EXPECT_EQ(std::get<PresetParam<unsigned int>>(p.at({"E", "U"})).tValue, checked_value<unsigned int>(c.u));
        // Compares the whole parameter, so a change of kind or category would show up as well as a
        // change of value.
        EXPECT_EQ(p.at({"E", "K"}), PresetParamVariant(Param(0.0f, "A"))) << "another kind is passed over";
        EXPECT_EQ(p.size(), 6u) << "nothing is added";
        EXPECT_EQ(target.extraBytes, c.blocks);
        EXPECT_EQ(target.bActivePresetCategories, Target().bActivePresetCategories);
        EXPECT_EQ(target.sliders, Target().sliders);
    }
}

TEST(MergePresetValues, CopiesPresenceWithTheValue)
{
    Model source = Source();
    // The target starts with a valid 0. An absent source value is not skipped; it makes the
    // target's value absent too.
    std::get<PresetParam<unsigned int>>(source.params.at({"E", "U"})).tValue = {};
    Model target = Target();
    MergePresetValues(source, target, 0);
    EXPECT_FALSE(std::get<PresetParam<unsigned int>>(target.params.at({"E", "U"})).tValue.valid);
}

// Varies just the range and the position; the current value fills two neighbouring constructor
// arguments, and the rest is fixed.
HyperSlider Slider(float min, float max, float current)
{
    return HyperSlider("S", 1, min, max, 0.0f, current, current, 0, false);
}

TEST(MapSliderValue, NamedCases)
{
    EXPECT_EQ(MapSliderValue(Slider(2.0f, 2.0f, 2.0f), 3.0f, 9.0f, 0), 3.0f);
    // Scale 3 interpolates between logarithms: halfway from 10 to 1000 is the square root of 10 *
    // 1000, which is 100. The tolerance allows for rounding in log and exp.
    EXPECT_NEAR(MapSliderValue(Slider(0.0f, 1.0f, 0.5f), 10.0f, 1000.0f, 3), 100.0f, 1e-3f);
    // Worked through: 0.25 * (4.5 - 0.5) + 0.5 = 1.5.
    EXPECT_EQ(MapSliderValue(Slider(0.0f, 1.0f, 0.25f), 0.5f, 4.5f, 3), 1.5f) << "a start below 1 maps linearly";
    EXPECT_EQ(MapSliderValue(Slider(0.0f, 4.0f, 4.0f), 2.0f, 8.0f, 3), 8.0f);
    EXPECT_EQ(MapSliderValue(Slider(3.0f, 3.0f, 3.0f), 2.0f, 8.0f, 3), 2.0f) << "one point: the start";
    // A scale with no mapping gives 0, not the start value 1.
    EXPECT_EQ(MapSliderValue(Slider(0.0f, 1.0f, 0.5f), 1.0f, 2.0f, 7), 0.0f);
    // The position is 0 / 0 here, and the NaN passes through the squaring to the result.
    EXPECT_TRUE(std::isnan(MapSliderValue(Slider(1.0f, 1.0f, 1.0f), 0.0f, 1.0f, 1))) << "squared does not test the range";
}

TEST(MapSliderValue, MatchesASinglePrecisionOracle)
{
    // Each row: scale, min, max, current, start, end.
    const std::vector<std::vector<double>> rows = {
        {0, 0, 1, 0.3, -6, 6},    {0, -10, 10, 2.5, 100, 0},  {1, 0, 1, 0.3, -6, 6},    {1, 20, 20000, 440, 0, 1},
        {2, 0, 1, 0.3, -6, 6},    {2, -1, 1, -0.5, 0, 100},   {3, 0, 1, 0.3, 20, 20000}, {3, -24, 24, 6, 1, 16},
        {3, 0, 127, 64, 1000, 1}, {3, 0, 1, 0.7, 1, 1},       {2, 0, 1, 0, 5, 7},        {1, 5, 1, 2, 0.25, 8},
    };
    // Turns the rows into six columns, the shape the script zips back into one tuple per row.
    std::vector<std::vector<double>> columns(6);
    for (const auto& r : rows)
        for (std::size_t i = 0; i < 6; ++i)
            columns[i].push_back(r[i]);
    // The inputs are cast to float32 so that the script rounds as the float code does. Besides the
    // result for the row's own scale, it works out the squared and the root curve for every row,
    // so the direct functions are tested on all of them. Two rows by hand: scale 2 over -1..1 at
    // -0.5 gives t = 0.25, root 0.5, and 50 on 0..100; scale 1 over the reversed range 5..1 at 2
    // gives t = 0.75, and 0.5625 * 7.75 + 0.25 = 4.609375.
    const std::string script = std::string(XqTest::kNumpyPrelude) + R"(
f = np.float32
def safelog(x):
    return f(-1e35) if f(-1e-36) < x < f(1e-36) else np.log(x)
res, sq, sr = [], [], []
with np.errstate(all='ignore'):
    for k, mn, mx, cur, s, e in zip(*[a.astype(np.float32) for a in L]):
        t = (cur - mn) / (mx - mn)
        lin = s if mn == mx else t * (e - s) + s
        if k == 0: v = lin
        elif k == 1: v = (t * t) * (e - s) + s
        elif k == 2: v = np.sqrt(t + f(0)) * (e - s) + s
        elif s >= 1 and e >= 1:
            ls, le = safelog(s), safelog(e)
            if mn != mx: ls = t * (le - ls) + ls
            v = np.exp(ls)
        else: v = lin
        res.append(v); sq.append((t * t) * (e - s) + s); sr.append(np.sqrt(t + f(0)) * (e - s) + s)
out(res); out(sq); out(sr)
)";
    const auto expected = XqTest::RunNumberOracleLines(script, XqTest::NumberLines(columns));
    // These have to be ASSERTs, since the loop below indexes into the lines without checking.
    ASSERT_EQ(expected.size(), 3u);
    ASSERT_EQ(expected[0].size(), rows.size());
    // Relative above 1 and absolute below: a wanted 20000 allows 0.02, a wanted 0.25 allows
    // 0.000001. A NaN on either side fails, so the table needs rows with finite results, which
    // rules out an empty range.
    const auto near = [](double got, double want) { return std::abs(got - want) <= 1e-6 * std::max(1.0, std::abs(want)); };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& r = rows[i];
        const float mn = float(r[1]), mx = float(r[2]), cur = float(r[3]), s = float(r[4]), e = float(r[5]);
        SCOPED_TRACE(testing::Message() << "row " << i);
        EXPECT_PRED2(near, MapSliderValue(Slider(mn, mx, cur), s, e, std::uint32_t(r[0])), expected[0][i]);
        EXPECT_PRED2(near, MapValueSquared(cur, mn, mx, s, e), expected[1][i]);
        // The flag picks the curve: true has to agree with MapValueSquared, false with the root
        // column.
        EXPECT_PRED2(near, MapValueSquaredOrRoot(cur, mn, mx, s, e, true), expected[1][i]);
        EXPECT_PRED2(near, MapValueSquaredOrRoot(cur, mn, mx, s, e, false), expected[2][i]);
    }
}

} // namespace

} // namespace PresetMergeTests
