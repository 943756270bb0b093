/*
 * Checks how FloatScale maps values in a range to positions and back, how scales are named and
 * parsed, and how the related enum lookups and range helpers treat edge cases. The widest test
 * feeds grids of inputs to a Python script, which reads a scale's name, evaluates the same formula
 * in float64 and returns the interval a float32 result may fall in. Inputs and bounds cross the
 * process boundary as integer bit patterns, three lines in and two lines out per case, so both
 * sides must walk scales and ranges in the same order. The remaining tests pin hand-computed
 * points, allocation, copy and move behaviour, text forms and boundary results.
 */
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

// The mappings' formulas evaluated in float64, each with the set of results a float32 evaluation of
// the same formula can give. Every float32 operation is followed by its rounding: + - * / are
// correctly rounded, within 2^-24 of their result (plus 2^-149 where it is subnormal), the same on
// every IEEE 754 processor; glibc's float exp, exp2, log, log2 and pow are within one ulp (2^-23 of
// their result) whichever code path the processor selects. The oracle carries each quantity
// as an interval holding every value those roundings allow, so the bound grows with the formula's
// condition: widest where it subtracts nearly equal logarithms (an equal-octave segment a tenth of
// an octave wide loses about five decimal digits) or reads near a pole. A NaN flag marks where a
// rounded operand can leave a function's domain. Segment choice is a comparison with segment bounds
// made of + and * alone, so the oracle makes those bounds in float32 itself, as every processor
// does, and picks the same segment. Input lines: "<scale text> <min> <max>" then a line of values and
// a line of positions (float32 bits); output: per value, then per position, four float64 bit
// patterns: the low and high end of the bound, 1 when NaN is possible, the float64 result.
constexpr const char* kScaleOracle = R"PY(
import sys, math, numpy as np
np.seterr(all='ignore')
f32 = np.float32
inf = math.inf
F32MAX = float(np.finfo(np.float32).max)
SLACK = 1 + 2.0 ** -20   # the float64 evaluation's own rounding, far below float32's
BASIC = 2.0 ** -24 * SLACK
LIBM = 2.0 ** -23 * SLACK
TINY = 2.0 ** -149

class V:
    # lo..hi: the non-NaN results float32 can give (empty when lo > hi); nan: NaN possible; x: float64
    def __init__(s, lo, hi, nan, x): s.lo, s.hi, s.nan, s.x = lo, hi, nan, x
    def empty(s): return s.lo > s.hi
    def has(s, v): return not s.empty() and s.lo <= v <= s.hi

def P(v):
    v = float(v)
    return V(inf, -inf, True, v) if math.isnan(v) else V(v, v, False, v)

ANY = lambda x: V(-inf, inf, True, x)

def rounded(lo, hi, nan, x, rel, exact=False):
    if lo > hi: return V(inf, -inf, nan, x)
    if exact and lo == hi and math.isfinite(lo) and float(f32(lo)) == lo:
        return V(lo, hi, nan, x)
    if math.isfinite(lo): lo = min(lo - rel * abs(lo) - TINY, F32MAX)
    if math.isfinite(hi): hi = max(hi + rel * abs(hi) + TINY, -F32MAX)
    if hi > F32MAX: hi = inf
    if lo < -F32MAX: lo = -inf
    return V(lo, hi, nan, x)

def binary(op, a, b):
    x = float(op(np.float64(a.x), np.float64(b.x)))
    if op is np.subtract and a is b and not a.nan and math.isfinite(a.lo) and math.isfinite(a.hi):
        return P(0)
    nan = a.nan or b.nan
    if a.empty() or b.empty(): return V(inf, -inf, nan, x)
    if op is np.divide:
        if b.lo < 0 < b.hi: return ANY(x)
        if a.has(0) and b.has(0): nan = True
    unbounded = lambda v: v.lo == -inf or v.hi == inf
    if op is np.multiply and (a.has(0) and unbounded(b) or b.has(0) and unbounded(a)): nan = True
    corners = [float(op(np.float64(p), np.float64(q))) for p in (a.lo, a.hi) for q in (b.lo, b.hi)]
    if any(math.isnan(c) for c in corners):
        return V(inf, -inf, True, x) if a.lo == a.hi and b.lo == b.hi else ANY(x)
    # A correctly rounded operation on exact operands whose result float32 holds gives that result.
    return rounded(min(corners), max(corners), nan, x, BASIC, exact=True)

add = lambda a, b: binary(np.add, a, b)
sub = lambda a, b: binary(np.subtract, a, b)
mul = lambda a, b: binary(np.multiply, a, b)
div = lambda a, b: binary(np.divide, a, b)

calls = {}
def increasing(fn, a, domain=-inf, again=True):
    # A call on one exact operand gives one result however often it is made: the same object, whose
    # difference with itself is 0.
    if again and a.lo == a.hi and not a.nan:
        key = (fn, a.lo)
        if key not in calls: calls[key] = increasing(fn, a, domain, False)
        return calls[key]
    x = float(fn(np.float64(a.x)))
    nan, lo, hi = a.nan, a.lo, a.hi
    if not a.empty() and lo < domain:
        nan, lo = True, domain
    if lo > hi: return V(inf, -inf, nan, x)
    return rounded(float(fn(np.float64(lo))), float(fn(np.float64(hi))), nan, x, LIBM)

exp = lambda a: increasing(np.exp, a)
exp2 = lambda a: increasing(np.exp2, a)
log = lambda a: increasing(np.log, a, 0.0)
log2 = lambda a: increasing(np.log2, a, 0.0)

def power(a, e):
    # The exponents here are exact: 1 / 2 and 1 / 0.5.
    assert e.lo == e.hi and not e.nan
    k = e.lo
    x = float(np.power(np.float64(a.x), k))
    if a.empty(): return V(inf, -inf, a.nan, x)
    lo, hi, nan = a.lo, a.hi, a.nan
    if k == math.floor(k):
        if k < 0 and lo <= 0 <= hi: return ANY(x)
        ends = [lo, hi] + ([0.0] if lo < 0 < hi else [])
    else:
        # A finite negative base has no real power; -inf has one.
        nan = nan or (lo < 0 and hi > -inf)
        ends = ([-inf] if lo == -inf else []) + ([max(lo, 0.0), hi] if hi >= 0 else [])
        if not ends: return V(inf, -inf, nan, x)
    points = [float(np.power(np.float64(p), k)) for p in ends]
    return rounded(min(points), max(points), nan, x, LIBM)

def width(r):
    # max >= min ? max - min : 0, where rounding may tip the comparison either way
    lo, hi = r
    d = sub(hi, lo)
    if not lo.nan and not hi.nan and hi.lo >= lo.hi: return d
    x = d.x if hi.x >= lo.x else 0.0
    if lo.empty() or hi.empty() or hi.hi < lo.lo: return V(0.0, 0.0, False, x)
    return V(min(0.0, d.lo), max(0.0, d.hi), False, x)

def R(x, a, b): return add(mul(div(sub(x, a[0]), width(a)), width(b)), b[0])
U = (P(0), P(1))
def E(x, b, src, dst): return R(exp(R(x, src, (P(0), b))), (P(1), exp(b)), dst)
def L(x, b, src, dst): return R(log(R(x, src, (P(1), exp(b)))), (P(0), b), dst)
def octave(r):
    eps = P(f32(1e-6))
    return (sub(eps, r[0]), eps, add(width(r), eps)) if r[0].x < eps.x else (P(0), r[0], r[1])
def simple(name):
    if name == 'linear': return (lambda v, r: R(v, r, U), lambda p, r: R(p, U, r))
    if name == 'equal_octave':
        def to(v, r):
            s, lo, hi = octave(r); return div(sub(log2(add(v, s)), log2(lo)), sub(log2(hi), log2(lo)))
        def fr(p, r):
            s, lo, hi = octave(r); return sub(mul(lo, exp2(mul(sub(log2(hi), log2(lo)), p))), s)
        return (to, fr)
    kind, value = name.split('_'); a = P(f32(float(value)))
    if kind == 'power':
        return (lambda v, r: R(power(R(v, r, U), div(P(1), a)), U, U), lambda p, r: R(power(R(p, U, U), a), U, r))
    if kind == 'log': return (lambda v, r: E(v, a, r, U), lambda p, r: L(p, a, U, r))
    if kind == 'exp': return (lambda v, r: L(v, a, r, U), lambda p, r: E(p, a, U, r))
def bound32(q, r):
    w = r[1] - r[0] if r[1] >= r[0] else f32(0)
    return (q - f32(0)) / f32(1) * w + r[0]
def scale(text):
    if not text.startswith('piecewise['):
        to, fr = simple(text)
        return (lambda v, r: to(P(v), (P(r[0]), P(r[1]))), lambda p, r: fr(P(p), (P(r[0]), P(r[1]))))
    parts = text[len('piecewise['):-1].split(',', 1)
    base = simple(parts[0])
    entries = [(f32(float(q)), f32(float(v)), simple(s)) for q, v, s in
               (e.strip('()').split(',') for e in parts[1].split('),('))]
    def segments(r):
        n = len(entries)
        for i in range(n + 1):
            sc = base if i == 0 else entries[i - 1][2]
            pos = (f32(0) if i == 0 else entries[i - 1][0], f32(1) if i == n else entries[i][0])
            val = (r[0] if i == 0 else bound32(entries[i - 1][1], r), r[1] if i == n else bound32(entries[i][1], r))
            yield sc, pos, val
    def to(v, r):
        for sc, pos, val in segments(r):
            if val[0] <= v <= val[1]: return R(sc[0](P(v), (P(val[0]), P(val[1]))), U, (P(pos[0]), P(pos[1])))
        return P(0)
    def fr(p, r):
        for sc, pos, val in segments(r):
            if pos[0] <= p <= pos[1]: return sc[1](R(P(p), (P(pos[0]), P(pos[1])), U), (P(val[0]), P(val[1])))
        return P(r[0])
    return (to, fr)
def floats(l): return [f32(x) for x in np.array([int(x) for x in l.split()], dtype=np.uint32).view(np.float32)]
def bits(vs):
    out = []
    for v in vs:
        out += [v.lo, v.hi, 1.0 if v.nan else 0.0, v.x]
    return ' '.join(str(int(b)) for b in np.array(out, dtype=np.float64).view(np.uint64))
lines = sys.stdin.read().splitlines()
for i in range(0, len(lines), 3):
    text, lo, hi = lines[i].split()
    r = (f32(float(lo)), f32(float(hi)))
    to, fr = scale(text)
    print(bits([to(v, r) for v in floats(lines[i + 1])]))
    print(bits([fr(p, r) for p in floats(lines[i + 2])]))
)PY";

// Writes the float32 bit patterns as decimal integers, so 1.0f becomes "1065353216 ". No digits
// are lost on the way to Python, and NaN needs no spelling of its own. The trailing space is
// harmless because the script splits on whitespace.
std::string Bits(const std::vector<float>& values)
{
    std::string line;
    for (const float v : values)
        line += std::to_string(std::bit_cast<std::uint32_t>(v)) + " ";
    return line;
}

// The results float32 may give for one input: [low, high], NaN where `nanPossible`; `exact` is the
// formula's float64 value.
struct Bound {
    // The oracle sends low as +inf and high as -inf when no number is acceptable; the range check
    // then fails for every non-NaN result.
    double low = 0;
    double high = 0;
    // Can be set together with a non-empty interval: near the edge of a logarithm's domain,
    // rounding may tip the argument either way, so both a number and NaN are accepted.
    bool nanPossible = false;
    // Used in failure messages only; the pass or fail decision rests on the other three fields.
    double exact = 0;
};

// Reverses the script's bits(): four float64 patterns make one Bound, so a line of 208 integers
// yields 52 bounds. The caller has to compare the count with its inputs, because a short or empty
// line gives fewer bounds and no error here.
std::vector<Bound> BoundsFromBits(const std::string& line)
{
    std::istringstream in(line);
    std::vector<Bound> bounds;
    std::uint64_t b[4];
    // Extraction runs left to right and the loop ends at the first read that fails, so an
    // incomplete last group is dropped instead of becoming a Bound with stale entries.
    while (in >> b[0] >> b[1] >> b[2] >> b[3])
        bounds.push_back({std::bit_cast<double>(b[0]), std::bit_cast<double>(b[1]), std::bit_cast<double>(b[2]) != 0,
                          std::bit_cast<double>(b[3])});
    return bounds;
}

// Passes when the float32 result is one that rounding could have produced. The message shows the
// result, the float64 value and the permitted interval, which tells a slightly exceeded bound from
// a wrong formula.
void ExpectWithin(float actual, const Bound& bound, const std::string& what)
{
    // NaN needs its own branch: it compares false with both ends, so the interval test would
    // reject it even where the oracle permits it.
    if (std::isnan(actual)) {
        EXPECT_TRUE(bound.nanPossible) << what << ": NaN, float64 formula " << bound.exact;
    } else {
        // The float widens to double without rounding, so the comparison adds no error. Where the
        // oracle's bound passes the largest float32 it becomes infinite, and an overflowed result
        // is then accepted.
        EXPECT_TRUE(bound.low <= actual && actual <= bound.high)
            << what << ": " << fmt::format("{:.9g}", actual) << ", float64 formula " << fmt::format("{:.9g}", bound.exact)
            << ", float32 rounding allows [" << fmt::format("{:.9g}, {:.9g}", bound.low, bound.high) << "]"
            << (bound.nanPossible ? " or NaN" : "");
    }
}

// Relative 1e-6 of the result, or of the magnitude `scale` where it is larger.
void ExpectClose(float actual, float expected, const std::string& what, float scale = 1.0f)
{
    // An expected NaN demands a NaN; the difference below would be NaN and could not satisfy any
    // tolerance.
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << what << ": " << actual;
    } else if (std::isinf(expected)) {
        // Infinities are compared for equality, sign included, since subtracting equal infinities
        // gives NaN.
        EXPECT_EQ(actual, expected) << what;
    } else {
        // With the default scale of 1 the tolerance never drops below 1e-6: an expected 0.5 allows
        // 1e-6, an expected 200 allows 2e-4. A NaN result fails, as its comparison is false.
        EXPECT_LE(std::fabs(actual - expected), 1e-6f * std::max(std::fabs(expected), scale))
            << what << ": " << actual << " vs " << expected;
    }
}

// Works in two passes: the first builds the inputs and keeps them in grids, the second replays
// them through FloatScale beside the bounds. One Python process serves all 77 combinations of 11
// scales and 7 ranges, so the interpreter starts once.
TEST(FloatScaleMappings, AgreeWithFloat64FormulasWithinFloat32Rounding)
{
    // The script rebuilds a scale from its name alone, so a parameter added here must survive
    // being printed with six decimals, as 2.8f does. Power parameters also need a reciprocal that
    // float32 holds exactly: 1/2 and 1/0.5 do, while 1/3 would trip the assertion in the script's
    // power().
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
    // Besides ordinary ranges these cover a minimum of 0 and a negative minimum, where
    // equal-octave shifts its input to keep the logarithm's argument positive at the minimum, an
    // empty range and a reversed one. The last two have width 0, so position formulas divide by
    // zero and the oracle must predict the infinity or NaN.
    const std::vector<Range> ranges = {{20, 20000}, {0, 20000}, {0, 100}, {0, 1}, {-5, 5}, {3, 3}, {10, 2}};
    std::string input;
    std::vector<std::pair<std::vector<float>, std::vector<float>>> grids;
    for (const FloatScale& scale : scales) {
        for (const Range& r : ranges) {
            std::vector<float> values, positions;
            // The 51 steps overshoot the range by an eighth of its width at both ends: {0, 100} is
            // sampled from -12.5 to 112.5. This shows that simple scales extrapolate and piecewise
            // ones do not. For {10, 2} the samples descend from 11 to 1.
            for (int i = -5; i <= 45; ++i)
                values.push_back(r.min + (r.max - r.min) * static_cast<float>(i) / 40.0f);
            // Positions run from -0.2 to 1.2 in steps of 0.05, so they too leave the normalized
            // interval on both sides.
            for (int i = -4; i <= 24; ++i)
                positions.push_back(static_cast<float>(i) / 20.0f);
            // One NaN goes at the end of both lists, which makes 52 values and 30 positions per
            // case.
            values.push_back(std::nanf(""));
            positions.push_back(std::nanf(""));
            // Three lines per case, matching the script's step of 3. The header is split on
            // whitespace into exactly three fields, so a scale name must not contain a space. The
            // bounds print in shortest round-trip form and read back as the same float32.
            input += fmt::format("{} {} {}\n{}\n{}\n", scale.GetName(), r.min, r.max, Bits(values), Bits(positions));
            grids.emplace_back(values, positions);
        }
    }
    // The script reads its input to the end before it prints anything, so the whole batch is
    // assembled first.
    const XqTest::PythonResult python = XqTest::RunPython(kScaleOracle, {}, input);
    // Stops here on a failed run, since every later comparison would only report missing output;
    // the interpreter's error text is shown instead.
    ASSERT_EQ(python.exitCode, 0) << python.err;
    std::istringstream lines(python.out);
    // Counts through grids in the order the first pass filled it. Both nested loops must keep
    // scales outside and ranges inside, or results would be held against another case's bounds.
    std::size_t g = 0;
    for (const FloatScale& scale : scales) {
        for (const Range& r : ranges) {
            const auto& [values, positions] = grids[g++];
            std::string line;
            // The output holds the value bounds first and the position bounds second, so the two
            // reads cannot be swapped.
            std::getline(lines, line);
            const std::vector<Bound> to = BoundsFromBits(line);
            std::getline(lines, line);
            const std::vector<Bound> from = BoundsFromBits(line);
            // Guards the indexing below and shows when the output has slipped out of step with the
            // inputs.
            ASSERT_EQ(to.size(), values.size());
            ASSERT_EQ(from.size(), positions.size());
            const std::string where = fmt::format("{} on [{}, {}]", scale.GetName(), r.min, r.max);
            for (std::size_t i = 0; i < values.size(); ++i)
                ExpectWithin(scale.ToNormalized(values[i], r), to[i], fmt::format("{} value {}", where, values[i]));
            for (std::size_t i = 0; i < positions.size(); ++i)
                ExpectWithin(scale.FromNormalized(positions[i], r), from[i],
                             fmt::format("{} position {}", where, positions[i]));
        }
    }
}

// Fixed numbers worked out by hand, independent of the Python formulas, so an error shared by both
// implementations would still show.
TEST(FloatScaleMappings, KnownPoints)
{
    const FloatScale octave = FloatScale::EqualOctaveScale();
    EXPECT_NEAR(octave.ToNormalized(20, {20, 20000}), 0, 1e-6);
    EXPECT_NEAR(octave.ToNormalized(20000, {20, 20000}), 1, 1e-6);
    // Half way in octaves is the geometric mean: sqrt(20 * 20000) = 632.4555.
    EXPECT_NEAR(octave.ToNormalized(632.4555f, {20, 20000}), 0.5, 1e-6);
    EXPECT_NEAR(octave.FromNormalized(0.5f, {20, 20000}), 632.46, 0.01);
    // A minimum below 1e-6 cannot go into a logarithm as it is, so the formula shifts the range to
    // start at 1e-6. The middle position then reads back as sqrt(1e-6 * 20000) = 0.14142, and a
    // value of 1 already sits at 19.93 / 34.22 = 0.5825.
    EXPECT_NEAR(octave.ToNormalized(0, {0, 20000}), 0, 1e-6);
    EXPECT_NEAR(octave.ToNormalized(1, {0, 20000}), 0.5825, 1e-4);
    EXPECT_NEAR(octave.ToNormalized(1000, {0, 20000}), 0.8737, 1e-4);
    EXPECT_NEAR(octave.FromNormalized(0.5f, {0, 20000}), 0.14142, 1e-4);

    // Nothing is clamped: 15 on {0, 10} lands at 1.5, and position -0.5 goes back to -5.
    EXPECT_NEAR(FloatScale().ToNormalized(15, {0, 10}), 1.5, 1e-6);
    EXPECT_NEAR(FloatScale().FromNormalized(-0.5f, {0, 10}), -5, 1e-6);
    const FloatScale square = FloatScale::PowerScale(2);
    // The exponent applies on the way from position to value, and its reciprocal on the way back:
    // sqrt(25 / 100) = 0.5, and 0.5 squared times 100 is 25.
    EXPECT_NEAR(square.ToNormalized(25, {0, 100}), 0.5, 1e-6);
    EXPECT_NEAR(square.FromNormalized(0.5f, {0, 100}), 25, 1e-4);
    // The value lies below the minimum, so its fraction is -0.01, which has no real square root.
    EXPECT_TRUE(std::isnan(square.ToNormalized(-1, {0, 100})));
    // With exponent 0 the power is 1 for whatever position is given, so the result is the maximum.
    EXPECT_EQ(FloatScale::PowerScale(0).FromNormalized(0.3f, {0, 100}), 100);

    // To a position, the log scale computes (e^5 - 1) / (e^10 - 1) = 0.00669; back, ln(1 + 0.5 *
    // (e^10 - 1)) / 10 = 0.93069. The exp scale uses the same two formulas in the opposite
    // directions, hence the mirrored numbers.
    EXPECT_NEAR(FloatScale::LogScale(10).ToNormalized(0.5f, {0, 1}), 0.00669, 1e-5);
    EXPECT_NEAR(FloatScale::LogScale(10).FromNormalized(0.5f, {0, 1}), 0.93069, 1e-5);
    EXPECT_NEAR(FloatScale::ExpScale(10).ToNormalized(0.5f, {0, 1}), 0.93069, 1e-5);
    EXPECT_NEAR(FloatScale::ExpScale(10).FromNormalized(0.5f, {0, 1}), 0.00669, 1e-5);
    // A parameter of 0 or less leaves the inner range {0, b} with width 0, so the exponential is
    // e^0 = 1 and the final step divides 1 - 1 by a width of 0.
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
    // The entry puts the break at a quarter of the value range: 20 + 0.25 * 19980 = 5015. Above it
    // the equal-octave segment fills positions 0.25 to 1, so 10000 gives 0.25 + 0.75 * 0.4989 =
    // 0.6242, and position 0.625, the middle of that segment, gives sqrt(5015 * 20000) = 10015.
    EXPECT_NEAR(pieces.ToNormalized(5015, {20, 20000}), 0.25, 1e-6);
    EXPECT_NEAR(pieces.ToNormalized(10000, {20, 20000}), 0.6242, 1e-4);
    EXPECT_NEAR(pieces.FromNormalized(0.625f, {20, 20000}), 10015, 1);
    // Piecewise scales do not extrapolate. An input that no segment contains, NaN included because
    // it fails both comparisons, falls back to position 0 or to the range's minimum.
    EXPECT_EQ(pieces.ToNormalized(19, {20, 20000}), 0);
    EXPECT_EQ(pieces.ToNormalized(std::nanf(""), {20, 20000}), 0);
    EXPECT_EQ(pieces.FromNormalized(1.5f, {20, 20000}), 20);
    EXPECT_EQ(pieces.FromNormalized(std::nanf(""), {20, 20000}), 20);
}

// Covers every kind of scale, with two entries in the piecewise one, in both directions.
TEST(FloatScaleMappings, AllocateNothing)
{
    const std::vector<FloatScale> scales = {
        FloatScale(), FloatScale::EqualOctaveScale(), FloatScale::PowerScale(2), FloatScale::LogScale(3),
        FloatScale::ExpScale(3),
        FloatScale::PiecewiseScale(FloatScale(), {{{0.25f, 0.25f}, FloatScale::EqualOctaveScale()},
                                                  {{0.5f, 0.75f}, FloatScale::PowerScale(2)}})};
    float sum = 0;
    // Constructed after the scales so that building them stays out of the count.
    XqTest::AllocationCounter counter;
    for (const FloatScale& scale : scales)
        for (float v = 20; v < 20000; v += 997)
            sum += scale.ToNormalized(v, {20, 20000}) + scale.FromNormalized(v / 20000, {20, 20000});
    // Read before the last expectation; sum gathers the results so that the calls have a use and
    // cannot be dropped.
    EXPECT_EQ(counter.Count(), 0u);
    EXPECT_TRUE(std::isfinite(sum));
}

TEST(FloatScaleValue, CopiesAndMoves)
{
    FloatScale pieces = FloatScale::PiecewiseScale(FloatScale(), {{{0.5f, 0.5f}, FloatScale::PowerScale(2)}});
    EXPECT_TRUE(pieces.IsPiecewise());
    // Copied before the move, so it serves as the reference for what the moved-to object must
    // still do.
    const FloatScale copy = pieces;
    const FloatScale moved = std::move(pieces);
    EXPECT_EQ(moved.GetName(), copy.GetName());
    EXPECT_TRUE(moved.IsPiecewise());
    EXPECT_TRUE(pieces.GetName().empty()); // NOLINT: the moved-from state is specified
    // A moved-from scale has lost its mapping as well as its name: calling it throws what an empty
    // std::function throws.
    EXPECT_THROW(pieces.ToNormalized(1, {0, 1}), std::bad_function_call);
    // 75 lies in the second segment, from 50 to 100, so the entry's own scale must have been
    // carried over too: 0.5 + 0.5 * sqrt(0.5) = 0.8536.
    EXPECT_EQ(copy.ToNormalized(75, {0, 100}), moved.ToNormalized(75, {0, 100}));

    const FloatScale base = FloatScale::PowerScale(3);
    // With no entries the result is the base scale itself, without a piecewise wrapper in its name
    // or its behaviour.
    const FloatScale same = FloatScale::PiecewiseScale(base, {});
    EXPECT_EQ(same.GetName(), "power_3.000000");
    EXPECT_FALSE(same.IsPiecewise());
    EXPECT_EQ(same.ToNormalized(8, {0, 64}), base.ToNormalized(8, {0, 64}));
    EXPECT_EQ(FloatScale::PiecewiseScale(FloatScale(), {}).GetName(), "linear");
}

// Names double as the input format of MakeFromString and of the oracle script, so a change in
// spelling affects both. Parameters use six fixed decimals.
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
    // Break points print in a short general form, not with six decimals: 1e-5f appears as 1e-05
    // and 1 without a fraction.
    EXPECT_EQ(FloatScale::PiecewiseScale(FloatScale(), {{{1e-5f, 1}, FloatScale()}}).GetName(),
              "piecewise[linear,(1e-05,1,linear)]");
}

// Parameters against Python's '%f' on random values, and read back to those six decimals.
TEST(FloatScaleText, ParametersAgreeWithPython)
{
    // The fixed seed keeps the sample the same from run to run, so a failure can be repeated.
    std::mt19937 rng(108);
    const std::vector<float> values = GlassStyleTest::RandomMagnitudes(rng, 300, -7, 6);
    const std::vector<std::string> lines = GlassStyleTest::PythonLinesPerFloat(values, "    print('%f' % v)\n");
    // The loop dereferences this iterator once per value, so an empty result has to end the test
    // here.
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
        // Drops the "log_" prefix before comparing. The relative part allows for float rounding
        // and the 1e-6 for the last printed decimal: for 2.5 the tolerance is 1.75e-6.
        EXPECT_NEAR(std::stod(back->GetName().substr(4)), written, 3e-7 * std::fabs(written) + 1e-6) << expected;
        // Compares the mapping as well as the name. A parameter written as 0.000000 gives NaN on
        // both sides, which ExpectClose accepts.
        ExpectClose(back->ToNormalized(0.5f, {0, 1}), FloatScale::LogScale(std::stof(expected)).ToNormalized(0.5f, {0, 1}),
                    expected);
    }
}

TEST(FloatScaleText, Reads)
{
    // The cases set out the grammar. Matching is case-sensitive and anchored at the start, but
    // text after a complete scale is ignored, so "linearity" reads as linear. Inside a piecewise
    // scale no spaces are allowed, at least one entry is required, and neither the base nor an
    // entry may itself be piecewise. Numbers must be finite in float32, so 1e39 is refused, while
    // 1e-7 is accepted and merely prints as 0.000000.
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
        // Ties the presence of a scale to a non-null name, so the string comparison below never
        // receives a null pointer.
        ASSERT_EQ(scale.has_value(), c.name != nullptr) << c.text;
        if (scale) {
            EXPECT_EQ(scale->GetName(), c.name) << c.text;
        }
    }
    // Equal names would not prove equal mappings, so the results are compared too. The break lies
    // at 20 + 0.2 * 19980 = 4016, which puts 20 and 3000 in the power segment and 9000 and 15000
    // in the log segment.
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
    // Name lookup ignores case but needs the whole string: added spaces, a missing letter or an
    // extra one find nothing.
    EXPECT_EQ(Glass::FindNameIndex<RulerViewOrientation>("bottom"), 0u);
    EXPECT_EQ(Glass::FindNameIndex<RulerViewOrientation>("BOTTOM"), 0u);
    EXPECT_EQ(Glass::FindNameIndex<RulerViewOrientation>("Bottom"), 0u);
    EXPECT_EQ(Glass::FindNameIndex<RulerViewOrientation>("right"), 3u);
    // The element type is spelled out because nullptr has a type of its own and a bare braced list
    // would not deduce one. The message replaces a null pointer with a word, as streaming a null
    // char pointer is undefined.
    for (const char* text : std::initializer_list<const char*>{"Bottom ", " Bottom", "Botto", "Bottoms", "", nullptr})
        EXPECT_EQ(Glass::FindNameIndex<RulerViewOrientation>(text), std::nullopt) << (text ? text : "null");
    EXPECT_EQ(Glass::FindValueIndex<RulerViewOrientation>(2), 2u);
    EXPECT_STREQ(Glass::ToName(RulerViewOrientation::Left), "Left");
    EXPECT_STREQ(Glass::ToName(static_cast<RulerViewOrientation>(3)), "Right");
    // Valid values run from 0 to 3. One step beyond either end must give an empty result or a null
    // name, not the nearest entry.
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
    // The result is relative to the visible window and not clamped: (0.25 - 0.5) / (1 - 0.5) =
    // -0.5, left of the window.
    EXPECT_FLOAT_EQ(Glass::VisibleFraction(25, linear, {0.5f, 1}), -0.5f);
    EXPECT_FLOAT_EQ(Glass::VisibleFraction(150, linear, {0, 1}), 1.5f);
    EXPECT_FLOAT_EQ(Glass::VisibleFraction(75, linear, {0.5f, 1}), 0.5f);
    const Glass::ScaledFloatInterval octave{FloatScale::EqualOctaveScale(), {20, 20000}};
    // The scale is applied before the window: the value sits at 0.5 in octaves, which is the
    // middle of 0.25 to 0.75.
    EXPECT_NEAR(Glass::VisibleFraction(632.4555f, octave, {0.25f, 0.75f}), 0.5f, 1e-5);
    // A window without width gives 0 rather than a non-finite position.
    EXPECT_EQ(Glass::VisibleFraction(25, linear, {0.5f, 0.5f}), 0.0f);
    // A reversed window and one with a NaN bound count as having no width either.
    EXPECT_EQ(Glass::VisibleFraction(25, linear, {0.75f, 0.25f}), 0.0f);
    EXPECT_EQ(Glass::VisibleFraction(25, linear, {std::nanf(""), 1}), 0.0f);
}

TEST(RemapValueRange, UsesTheWidthRule)
{
    // Takes the fraction in the source range and applies it to the target: 5 / 10 * 100 + 100 =
    // 150.
    EXPECT_FLOAT_EQ(Glass::RemapValueRange(5, {0, 10}, {100, 200}), 150);
    EXPECT_FLOAT_EQ(Glass::RemapValueRange(0.5f, {0, 1}, {10, 0}), 10); // inverted target: width 0
    // Only the source width is a divisor. With an empty source, 6 gives 1 / 0, an infinity, and 5
    // gives 0 / 0, a NaN; an empty target simply returns its minimum for a finite fraction.
    EXPECT_TRUE(std::isinf(Glass::RemapValueRange(6, {5, 5}, {0, 1})));
    EXPECT_TRUE(std::isnan(Glass::RemapValueRange(5, {5, 5}, {0, 1})));
    EXPECT_FLOAT_EQ(Glass::RemapValueRange(1, {0, 2}, {1, std::nanf("")}), 1); // a NaN bound: width 0
}

} // namespace FloatScaleTests
