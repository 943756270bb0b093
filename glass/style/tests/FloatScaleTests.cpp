#include "glass/style/EnumLookups.h"
#include "glass/style/FloatScale.h"

#include "PluginCore/ViewEnumerations.h"
#include "tools/testsupport/AllocationCounter.h"
#include "glass/style/tests/PythonFloats.h"
#include "tools/testsupport/Python.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>
#include <sstream>

namespace FloatScaleTests {

using Glass::FloatScale;
using Range = value_range<float>;

// numpy float32 formulas of every kind, written from the mappings' definitions. Input lines:
// "<scale text> <min> <max>" then a line of values and a line of positions (float32 bits);
// output: the bits of ToNormalized over the values, then of FromNormalized over the positions.
constexpr const char* kScaleOracle = R"PY(
import sys, numpy as np
np.seterr(all='ignore')
f = np.float32
def bits(a): return ' '.join(str(int(x)) for x in np.array(a, dtype=np.float32).view(np.uint32))
def floats(l): return [f(x) for x in np.array([int(x) for x in l.split()], dtype=np.uint32).view(np.float32)]
def width(r): return r[1] - r[0] if r[1] >= r[0] else f(0)
def R(x, a, b): return (x - a[0]) / width(a) * width(b) + b[0]
U = (f(0), f(1))
def E(x, b, src, dst): return R(np.exp(R(x, src, (f(0), b))), (f(1), np.exp(b)), dst)
def L(x, b, src, dst): return R(np.log(R(x, src, (f(1), np.exp(b)))), (f(0), b), dst)
def octave(r):
    eps = f(1e-6)
    return (eps - r[0], eps, width(r) + eps) if r[0] < eps else (f(0), r[0], r[1])
def simple(name):
    if name == 'linear': return (lambda v, r: R(v, r, U), lambda p, r: R(p, U, r))
    if name == 'equal_octave':
        def to(v, r):
            s, lo, hi = octave(r); return (np.log2(v + s) - np.log2(lo)) / (np.log2(hi) - np.log2(lo))
        def fr(p, r):
            s, lo, hi = octave(r); return lo * np.exp2((np.log2(hi) - np.log2(lo)) * p) - s
        return (to, fr)
    kind, value = name.split('_'); a = f(float(value))
    if kind == 'power': return (lambda v, r: R(R(v, r, U) ** (f(1) / a), U, U), lambda p, r: R(R(p, U, U) ** a, U, r))
    if kind == 'log': return (lambda v, r: E(v, a, r, U), lambda p, r: L(p, a, U, r))
    if kind == 'exp': return (lambda v, r: L(v, a, r, U), lambda p, r: E(p, a, U, r))
def scale(text):
    if not text.startswith('piecewise['): return simple(text)
    parts = text[len('piecewise['):-1].split(',', 1)
    base = simple(parts[0])
    entries = [(f(float(q)), f(float(v)), simple(s)) for q, v, s in
               (e.strip('()').split(',') for e in parts[1].split('),('))]
    def segments(r):
        n = len(entries)
        for i in range(n + 1):
            sc = base if i == 0 else entries[i - 1][2]
            pos = (f(0) if i == 0 else entries[i - 1][0], f(1) if i == n else entries[i][0])
            val = (r[0] if i == 0 else R(entries[i - 1][1], U, r), r[1] if i == n else R(entries[i][1], U, r))
            yield sc, pos, val
    def to(v, r):
        for sc, pos, val in segments(r):
            if val[0] <= v <= val[1]: return R(sc[0](v, val), U, pos)
        return f(0)
    def fr(p, r):
        for sc, pos, val in segments(r):
            if pos[0] <= p <= pos[1]: return sc[1](R(p, pos, U), val)
        return r[0]
    return (to, fr)
lines = sys.stdin.read().splitlines()
for i in range(0, len(lines), 3):
    text, lo, hi = lines[i].split()
    r = (f(float(lo)), f(float(hi)))
    to, fr = scale(text)
    print(bits([to(v, r) for v in floats(lines[i + 1])]))
    print(bits([fr(p, r) for p in floats(lines[i + 2])]))
)PY";

std::string Bits(const std::vector<float>& values)
{
    std::string line;
    for (const float v : values)
        line += std::to_string(std::bit_cast<std::uint32_t>(v)) + " ";
    return line;
}

std::vector<float> FromBits(const std::string& line)
{
    std::istringstream in(line);
    std::vector<float> values;
    std::uint32_t b;
    while (in >> b)
        values.push_back(std::bit_cast<float>(b));
    return values;
}

// Relative 1e-6 of the result, or of the range's magnitude where the range's minimum is added back.
void ExpectClose(float actual, float expected, const std::string& what, float scale = 1.0f)
{
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << what << ": " << actual;
    } else if (std::isinf(expected)) {
        EXPECT_EQ(actual, expected) << what;
    } else {
        EXPECT_LE(std::fabs(actual - expected), 1e-6f * std::max(std::fabs(expected), scale))
            << what << ": " << actual << " vs " << expected;
    }
}

TEST(FloatScaleMappings, AgreeWithNumpyFloat32)
{
    const std::vector<FloatScale> scales = {
        FloatScale(),
        FloatScale::EqualOctaveScale(),
        FloatScale::PowerScale(2),
        FloatScale::PowerScale(0.5f),
        FloatScale::LogScale(10),
        FloatScale::LogScale(2.8f),
        FloatScale::ExpScale(10),
        FloatScale::ExpScale(2.8f),
        FloatScale::PiecewiseScale(FloatScale(), {{{0.25f, 0.25f}, FloatScale::EqualOctaveScale()}}),
        FloatScale::PiecewiseScale(FloatScale::PowerScale(2), {{{0.5f, 0.2f}, FloatScale::LogScale(10)},
                                                              {{0.75f, 0.9f}, FloatScale()}}),
        // Entries out of order: a segment with reversed bounds holds nothing.
        FloatScale::PiecewiseScale(FloatScale(), {{{0.9f, 0.1f}, FloatScale::ExpScale(2)},
                                                  {{0.1f, 0.9f}, FloatScale::EqualOctaveScale()}}),
    };
    const std::vector<Range> ranges = {{20, 20000}, {0, 20000}, {0, 100}, {0, 1}, {-5, 5}, {3, 3}, {10, 2}};
    std::string input;
    std::vector<std::pair<std::vector<float>, std::vector<float>>> grids;
    for (const FloatScale& scale : scales) {
        for (const Range& r : ranges) {
            std::vector<float> values, positions;
            for (int i = -5; i <= 45; ++i)
                values.push_back(r.min + (r.max - r.min) * static_cast<float>(i) / 40.0f);
            for (int i = -4; i <= 24; ++i)
                positions.push_back(static_cast<float>(i) / 20.0f);
            values.push_back(std::nanf(""));
            positions.push_back(std::nanf(""));
            input += fmt::format("{} {} {}\n{}\n{}\n", scale.GetName(), r.min, r.max, Bits(values), Bits(positions));
            grids.emplace_back(values, positions);
        }
    }
    const XqTest::PythonResult python = XqTest::RunPython(kScaleOracle, {}, input);
    ASSERT_EQ(python.exitCode, 0) << python.err;
    std::istringstream lines(python.out);
    std::size_t g = 0;
    for (const FloatScale& scale : scales) {
        for (const Range& r : ranges) {
            const auto& [values, positions] = grids[g++];
            std::string line;
            std::getline(lines, line);
            const std::vector<float> to = FromBits(line);
            std::getline(lines, line);
            const std::vector<float> from = FromBits(line);
            ASSERT_EQ(to.size(), values.size());
            ASSERT_EQ(from.size(), positions.size());
            const std::string where = fmt::format("{} on [{}, {}]", scale.GetName(), r.min, r.max);
            for (std::size_t i = 0; i < values.size(); ++i)
                ExpectClose(scale.ToNormalized(values[i], r), to[i], fmt::format("{} value {}", where, values[i]));
            for (std::size_t i = 0; i < positions.size(); ++i)
                ExpectClose(scale.FromNormalized(positions[i], r), from[i],
                            fmt::format("{} position {}", where, positions[i]),
                            std::max({1.0f, std::fabs(r.min), std::fabs(r.max)}));
        }
    }
}

TEST(FloatScaleMappings, KnownPoints)
{
    const FloatScale octave = FloatScale::EqualOctaveScale();
    EXPECT_NEAR(octave.ToNormalized(20, {20, 20000}), 0, 1e-6);
    EXPECT_NEAR(octave.ToNormalized(20000, {20, 20000}), 1, 1e-6);
    EXPECT_NEAR(octave.ToNormalized(632.4555f, {20, 20000}), 0.5, 1e-6);
    EXPECT_NEAR(octave.FromNormalized(0.5f, {20, 20000}), 632.46, 0.01);
    EXPECT_NEAR(octave.ToNormalized(0, {0, 20000}), 0, 1e-6);
    EXPECT_NEAR(octave.ToNormalized(1, {0, 20000}), 0.5825, 1e-4);
    EXPECT_NEAR(octave.ToNormalized(1000, {0, 20000}), 0.8737, 1e-4);
    EXPECT_NEAR(octave.FromNormalized(0.5f, {0, 20000}), 0.14142, 1e-4);

    EXPECT_NEAR(FloatScale().ToNormalized(15, {0, 10}), 1.5, 1e-6);
    EXPECT_NEAR(FloatScale().FromNormalized(-0.5f, {0, 10}), -5, 1e-6);
    const FloatScale square = FloatScale::PowerScale(2);
    EXPECT_NEAR(square.ToNormalized(25, {0, 100}), 0.5, 1e-6);
    EXPECT_NEAR(square.FromNormalized(0.5f, {0, 100}), 25, 1e-4);
    EXPECT_TRUE(std::isnan(square.ToNormalized(-1, {0, 100})));
    EXPECT_EQ(FloatScale::PowerScale(0).FromNormalized(0.3f, {0, 100}), 100);

    EXPECT_NEAR(FloatScale::LogScale(10).ToNormalized(0.5f, {0, 1}), 0.00669, 1e-5);
    EXPECT_NEAR(FloatScale::LogScale(10).FromNormalized(0.5f, {0, 1}), 0.93069, 1e-5);
    EXPECT_NEAR(FloatScale::ExpScale(10).ToNormalized(0.5f, {0, 1}), 0.93069, 1e-5);
    EXPECT_NEAR(FloatScale::ExpScale(10).FromNormalized(0.5f, {0, 1}), 0.00669, 1e-5);
    for (const float b : {0.0f, -2.0f}) {
        EXPECT_TRUE(std::isnan(FloatScale::LogScale(b).ToNormalized(0.5f, {0, 1})));
        EXPECT_TRUE(std::isnan(FloatScale::ExpScale(b).FromNormalized(0.5f, {0, 1})));
    }
    // An empty range: the value maps to its minimum; the linear position divides by zero.
    EXPECT_EQ(FloatScale().FromNormalized(0.7f, {5, 5}), 5);
    EXPECT_EQ(FloatScale::LogScale(2).FromNormalized(0.7f, {5, 1}), 5);
    EXPECT_TRUE(std::isinf(FloatScale().ToNormalized(6, {5, 5})));

    const FloatScale pieces =
        FloatScale::PiecewiseScale(FloatScale(), {{{0.25f, 0.25f}, FloatScale::EqualOctaveScale()}});
    EXPECT_NEAR(pieces.ToNormalized(5015, {20, 20000}), 0.25, 1e-6);
    EXPECT_NEAR(pieces.ToNormalized(10000, {20, 20000}), 0.6242, 1e-4);
    EXPECT_NEAR(pieces.FromNormalized(0.625f, {20, 20000}), 10015, 1);
    EXPECT_EQ(pieces.ToNormalized(19, {20, 20000}), 0);
    EXPECT_EQ(pieces.ToNormalized(std::nanf(""), {20, 20000}), 0);
    EXPECT_EQ(pieces.FromNormalized(1.5f, {20, 20000}), 20);
    EXPECT_EQ(pieces.FromNormalized(std::nanf(""), {20, 20000}), 20);
}

TEST(FloatScaleMappings, AllocateNothing)
{
    const std::vector<FloatScale> scales = {
        FloatScale(), FloatScale::EqualOctaveScale(), FloatScale::PowerScale(2), FloatScale::LogScale(3),
        FloatScale::ExpScale(3),
        FloatScale::PiecewiseScale(FloatScale(), {{{0.25f, 0.25f}, FloatScale::EqualOctaveScale()},
                                                  {{0.5f, 0.75f}, FloatScale::PowerScale(2)}})};
    float sum = 0;
    XqTest::AllocationCounter counter;
    for (const FloatScale& scale : scales)
        for (float v = 20; v < 20000; v += 997)
            sum += scale.ToNormalized(v, {20, 20000}) + scale.FromNormalized(v / 20000, {20, 20000});
    EXPECT_EQ(counter.Count(), 0u);
    EXPECT_TRUE(std::isfinite(sum));
}

TEST(FloatScaleValue, CopiesAndMoves)
{
    FloatScale pieces = FloatScale::PiecewiseScale(FloatScale(), {{{0.5f, 0.5f}, FloatScale::PowerScale(2)}});
    EXPECT_TRUE(pieces.IsPiecewise());
    const FloatScale copy = pieces;
    const FloatScale moved = std::move(pieces);
    EXPECT_EQ(moved.GetName(), copy.GetName());
    EXPECT_TRUE(moved.IsPiecewise());
    EXPECT_TRUE(pieces.GetName().empty()); // NOLINT: the moved-from state is specified
    EXPECT_THROW(pieces.ToNormalized(1, {0, 1}), std::bad_function_call);
    EXPECT_EQ(copy.ToNormalized(75, {0, 100}), moved.ToNormalized(75, {0, 100}));

    const FloatScale base = FloatScale::PowerScale(3);
    const FloatScale same = FloatScale::PiecewiseScale(base, {});
    EXPECT_EQ(same.GetName(), "power_3.000000");
    EXPECT_FALSE(same.IsPiecewise());
    EXPECT_EQ(same.ToNormalized(8, {0, 64}), base.ToNormalized(8, {0, 64}));
    EXPECT_EQ(FloatScale::PiecewiseScale(FloatScale(), {}).GetName(), "linear");
}

TEST(FloatScaleText, Names)
{
    EXPECT_EQ(FloatScale().GetName(), "linear");
    EXPECT_EQ(FloatScale::EqualOctaveScale().GetName(), "equal_octave");
    EXPECT_EQ(FloatScale::PowerScale(2).GetName(), "power_2.000000");
    EXPECT_EQ(FloatScale::PowerScale(0.5f).GetName(), "power_0.500000");
    EXPECT_EQ(FloatScale::ExpScale(10).GetName(), "exp_10.000000");
    EXPECT_EQ(FloatScale::LogScale(10).GetName(), "log_10.000000");
    EXPECT_EQ(FloatScale::LogScale(2.8f).GetName(), "log_2.800000");
    EXPECT_EQ(FloatScale::PiecewiseScale(FloatScale(), {{{0.25f, 0.25f}, FloatScale::EqualOctaveScale()}}).GetName(),
              "piecewise[linear,(0.25,0.25,equal_octave)]");
    EXPECT_EQ(FloatScale::PiecewiseScale(FloatScale(), {{{1e-5f, 1}, FloatScale()}}).GetName(),
              "piecewise[linear,(1e-05,1,linear)]");
}

// Parameters against Python's '%f' on random values, and read back to those six decimals.
TEST(FloatScaleText, ParametersAgreeWithPython)
{
    std::mt19937 rng(108);
    const std::vector<float> values = GlassStyleTest::RandomMagnitudes(rng, 300, -7, 6);
    const std::vector<std::string> lines = GlassStyleTest::PythonLinesPerFloat(values, "    print('%f' % v)\n");
    ASSERT_FALSE(lines.empty());
    auto line = lines.begin();
    for (const float v : values) {
        const std::string expected = *line++;
        EXPECT_EQ(FloatScale::PowerScale(v).GetName(), "power_" + expected);
        EXPECT_EQ(FloatScale::ExpScale(v).GetName(), "exp_" + expected);
        const std::optional<FloatScale> back = FloatScale::MakeFromString("log_" + expected);
        ASSERT_TRUE(back) << expected;
        // Six decimals read back through the style number terminal, to its precision.
        const double written = std::stod(expected);
        EXPECT_NEAR(std::stod(back->GetName().substr(4)), written, 3e-7 * std::fabs(written) + 1e-6) << expected;
        ExpectClose(back->ToNormalized(0.5f, {0, 1}), FloatScale::LogScale(std::stof(expected)).ToNormalized(0.5f, {0, 1}),
                    expected);
    }
}

TEST(FloatScaleText, Reads)
{
    const struct {
        const char* text;
        const char* name; // null: no scale
    } cases[] = {
        {"linear", "linear"},
        {"equal_octave", "equal_octave"},
        {"power_2", "power_2.000000"},
        {"power_2.0", "power_2.000000"},
        {"power_2.000000", "power_2.000000"},
        {"power_+2e0", "power_2.000000"},
        {"power_.5", "power_0.500000"},
        {"power_+0.5", "power_0.500000"},
        {"power_5e-1", "power_0.500000"},
        {"power_-2", "power_-2.000000"},
        {"log_0", "log_0.000000"},
        {"power_1e-7", "power_0.000000"},
        {"exp_10", "exp_10.000000"},
        {"log_10", "log_10.000000"},
        {"linear ", "linear"},
        {"linearity", "linear"},
        {"power_2x", "power_2.000000"},
        {"piecewise[linear,(0.25,0.25,equal_octave)]", "piecewise[linear,(0.25,0.25,equal_octave)]"},
        {"piecewise[power_2,(0.5,0.2,log_10),(0.75,0.9,linear)]",
         "piecewise[power_2.000000,(0.5,0.2,log_10.000000),(0.75,0.9,linear)]"},
        {"piecewise[linear,(.5,1e-1,linear)]", "piecewise[linear,(0.5,0.1,linear)]"},
        {"piecewise[linear,(0.5,0.5,linear)]xyz", "piecewise[linear,(0.5,0.5,linear)]"},
        {"piecewise[linear,(0.9,0.1,linear),(0.1,0.9,linear)]", "piecewise[linear,(0.9,0.1,linear),(0.1,0.9,linear)]"},
        {"Linear", nullptr},
        {"LOG_2", nullptr},
        {"Power_2", nullptr},
        {" linear", nullptr},
        {"power_", nullptr},
        {"power_x", nullptr},
        {"power_ 2", nullptr},
        {"power_nan", nullptr},
        {"exp_inf", nullptr},
        {"log_1e39", nullptr},
        {"piecewise[linear]", nullptr},
        {"piecewise[linear,]", nullptr},
        {"piecewise[linear,(0,0,linear),]", nullptr},
        {"piecewise[linear,(0,0,linear)", nullptr},
        {"piecewise[linear, (0,0,linear)]", nullptr},
        {"piecewise[linear,(0,0)]", nullptr},
        {"piecewise[linear,(0,0,linear,1)]", nullptr},
        {"piecewise[piecewise[linear,(0,0,linear)],(0.5,0.5,linear)]", nullptr},
        {"piecewise[linear,(0.5,0.5,piecewise[linear,(0,0,linear)])]", nullptr},
        {"(0.5,0.5,linear)", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        const std::optional<FloatScale> scale = FloatScale::MakeFromString(c.text);
        ASSERT_EQ(scale.has_value(), c.name != nullptr) << c.text;
        if (scale) {
            EXPECT_EQ(scale->GetName(), c.name) << c.text;
        }
    }
    const std::optional<FloatScale> read = FloatScale::MakeFromString("piecewise[power_2,(0.5,0.2,log_10)]");
    const FloatScale made = FloatScale::PiecewiseScale(FloatScale::PowerScale(2), {{{0.5f, 0.2f}, FloatScale::LogScale(10)}});
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->IsPiecewise());
    for (const float v : {20.0f, 3000.0f, 9000.0f, 15000.0f})
        EXPECT_EQ(read->ToNormalized(v, {20, 20000}), made.ToNormalized(v, {20, 20000})) << v;
}

TEST(RulerViewOrientationNames, LookUps)
{
    using Glass::RulerViewOrientation;
    EXPECT_EQ(Glass::FindNameIndex<RulerViewOrientation>("bottom"), 0u);
    EXPECT_EQ(Glass::FindNameIndex<RulerViewOrientation>("BOTTOM"), 0u);
    EXPECT_EQ(Glass::FindNameIndex<RulerViewOrientation>("Bottom"), 0u);
    EXPECT_EQ(Glass::FindNameIndex<RulerViewOrientation>("right"), 3u);
    for (const char* text : std::initializer_list<const char*>{"Bottom ", " Bottom", "Botto", "Bottoms", "", nullptr})
        EXPECT_EQ(Glass::FindNameIndex<RulerViewOrientation>(text), std::nullopt) << (text ? text : "null");
    EXPECT_EQ(Glass::FindValueIndex<RulerViewOrientation>(2), 2u);
    EXPECT_STREQ(Glass::ToName(RulerViewOrientation::Left), "Left");
    EXPECT_STREQ(Glass::ToName(static_cast<RulerViewOrientation>(3)), "Right");
    EXPECT_EQ(Glass::FindValueIndex<RulerViewOrientation>(4), std::nullopt);
    EXPECT_EQ(Glass::FindValueIndex<RulerViewOrientation>(-1), std::nullopt);
    EXPECT_EQ(Glass::ToName(static_cast<RulerViewOrientation>(4)), nullptr);
    EXPECT_EQ(Glass::ToName(static_cast<RulerViewOrientation>(-1)), nullptr);
}

TEST(RulerViewOrientationNames, VisibleFraction)
{
    const Glass::ScaledFloatInterval linear{FloatScale(), {0, 100}};
    EXPECT_FLOAT_EQ(Glass::NormalizedValue(25, linear), 0.25f);
    EXPECT_FLOAT_EQ(Glass::VisibleFraction(25, linear, {0, 1}), 0.25f);
    EXPECT_FLOAT_EQ(Glass::VisibleFraction(25, linear, {0.5f, 1}), -0.5f);
    EXPECT_FLOAT_EQ(Glass::VisibleFraction(150, linear, {0, 1}), 1.5f);
    EXPECT_FLOAT_EQ(Glass::VisibleFraction(75, linear, {0.5f, 1}), 0.5f);
    const Glass::ScaledFloatInterval octave{FloatScale::EqualOctaveScale(), {20, 20000}};
    EXPECT_NEAR(Glass::VisibleFraction(632.4555f, octave, {0.25f, 0.75f}), 0.5f, 1e-5);
    // A window without width gives 0 rather than a non-finite position.
    EXPECT_EQ(Glass::VisibleFraction(25, linear, {0.5f, 0.5f}), 0.0f);
    EXPECT_EQ(Glass::VisibleFraction(25, linear, {0.75f, 0.25f}), 0.0f);
    EXPECT_EQ(Glass::VisibleFraction(25, linear, {std::nanf(""), 1}), 0.0f);
}

TEST(RemapValueRange, UsesTheWidthRule)
{
    EXPECT_FLOAT_EQ(Glass::RemapValueRange(5, {0, 10}, {100, 200}), 150);
    EXPECT_FLOAT_EQ(Glass::RemapValueRange(0.5f, {0, 1}, {10, 0}), 10); // inverted target: width 0
    EXPECT_TRUE(std::isinf(Glass::RemapValueRange(6, {5, 5}, {0, 1})));
    EXPECT_TRUE(std::isnan(Glass::RemapValueRange(5, {5, 5}, {0, 1})));
    EXPECT_FLOAT_EQ(Glass::RemapValueRange(1, {0, 2}, {1, std::nanf("")}), 1); // a NaN bound: width 0
}

} // namespace FloatScaleTests
