/*
 * Checks the dynamic equalizer from its parts up to the whole element: the static gain curve and
 * its smoothing, the integer running sum, the fast tangent, the filter kernels, then the complete
 * processor. Curve, smoother and filter results are compared with numpy or scipy models run as
 * scripts, which take settings as arguments and some of them signals on standard input, and print
 * numbers back. Side-by-side code paths must match one-by-one runs bit for bit, so those tests use
 * exact equality. The element tests share a fixture that sends parameters to a host-backed
 * processor and then runs stereo audio through it in blocks.
 */
#include "dsp/eq/BandGainComputer.h"
#include "dsp/eq/BandKernels.h"
#include "dsp/eq/DynamicEQ.h"
#include "dsp/eq/RunningSumInt.h"
#include "dsp/eq/tests/EqualizerTestHost.h"
#include "tools/testsupport/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <span>
#include <limits>
#include <vector>

namespace DynamicEQTests {

namespace {

using namespace DSP::Shared::DynamicEQ;
// Several tests hold sample counts and a script argument worked out for this rate, such as 96
// samples for 2 ms and 480 for 10 ms, so changing it means changing those too.
constexpr float kRate = 48000.0f;

// An independent model of the static curve: lines through (T, low) and (0, high), with the sine
// knee, evaluated by numpy on the table's levels.
const char* kCurveScript = R"PY(
import sys, numpy as np
T0, G, S, knee, mode, linked, lf = [float(a) for a in sys.argv[1:8]]
T = -(lf*abs(G)) if linked > 0.5 else T0
if mode == 0:
    low, high = (G, G+T if G+T > S else S) if G >= 0 else (S, S+T if S+T > G else G)
else:
    low = S if G >= 0 else G
    high = G if G >= 0 else S
    if T == 0: high = low
w = min(abs(T), knee); ks, ke = T-w, T+w
i = np.arange(4096, dtype=np.float64); m = (i/1024.0)**2
db = np.where(m < 1e-20, -400.0, 20*np.log10(np.maximum(m, 1e-300)))
out = []
for x in np.minimum(0.0, db):
    if T == 0: r = high if low == 0 else low
    elif ks >= x: r = low
    else:
        L = (x-T)/(0-T)*(high-low)+low
        if x >= ke: r = L
        else:
            d = x-ks; D = high-low
            r = low - D/(2*T)*d + np.sin(d*(np.pi/2)/knee)*(D/T)*(knee/np.pi)
            if low > high: r = min(r, low) if x < T else (min(r, L) if x > T else r)
            else: r = max(r, low) if x < T else (max(r, L) if x > T else r)
    out.append(0.0 if r < -400 else 10**(r/20))
print(" ".join(repr(v) for v in out))
)PY";

// The settings of one table comparison, in dB where they are levels or gains. With linked set, the
// script ignores threshold and uses -(linkFactor * |gain|): the linked case with gain -12 and
// factor 2 gets a threshold of -24.
struct CurveCase {
    float threshold, gain, staticGain, knee;
    std::uint32_t mode;
    bool linked;
    float linkFactor;
};

TEST(BandGainComputer, TableMatchesIndependentCurve)
{
    // The cases reach different branches of the script. Threshold -20 with gain -6 ends at the
    // full -6 dB at 0 dBFS, while threshold -3 with gain -6 stops at -3, because the cut may not
    // exceed the distance from threshold to full scale. Threshold 0 in mode 1 collapses the curve
    // to a flat line.
    const CurveCase cases[] = {
        {-20, -6, 0, 0, 0, false, 1}, {-3, -6, 0, 0, 0, false, 1},   {-3, -6, 0, 10, 0, false, 1},
        {-30, 6, 0, 4, 0, false, 1},  {-24, 9, -3, 0, 1, false, 1},  {0, 6, 0, 0, 1, false, 1},
        {0, -12, 0, 6, 0, true, 2},   {-40, -10, 2, 8, 1, false, 1},
    };
    for (const CurveCase& c : cases) {
        BandGainComputer gc(kRate);
        gc.SetThreshold(c.threshold);
        gc.SetGain(c.gain);
        gc.SetStaticGain(c.staticGain);
        gc.SetKnee(c.knee);
        gc.SetExpansionMode(c.mode);
        gc.SetLinkFactor(c.linkFactor);
        gc.SetLinkedThreshold(c.linked);
        // The script reads its arguments by position, so this order must stay threshold, gain,
        // static gain, knee, mode, linked flag, link factor.
        const auto expected = EqTest::Scipy(
            kCurveScript, {std::to_string(c.threshold), std::to_string(c.gain), std::to_string(c.staticGain),
                           std::to_string(c.knee), std::to_string(c.mode), c.linked ? "1" : "0",
                           std::to_string(c.linkFactor)});
        // Fatal on purpose: a failed script or short output would otherwise lead the loop below to
        // index past the end of the expected values.
        ASSERT_EQ(expected.size(), 4096u);
        // The tolerance is absolute for gains up to 1 and relative above, so a boost of 9 dB,
        // about 2.8, is allowed 5.6e-4.
        for (std::size_t i = 0; i < 4096; ++i)
            ASSERT_NEAR(gc.table[i], expected[i], 2e-4 * std::max(1.0, expected[i]))
                << "threshold " << c.threshold << " gain " << c.gain << " entry " << i;
    }
}

TEST(BandGainComputer, SteadyStateGainsFollowTheCurve)
{
    BandGainComputer gc(kRate);
    gc.SetThreshold(-30.0f);
    gc.SetGain(-9.0f);
    gc.SetKnee(6.0f);
    // One computer serves all levels, so each run starts from the gain the last one reached, and
    // 4000 samples let it settle. The top level, +24 dBFS, lands near table position 4077, just
    // inside the 4096 entries.
    for (float dbfs = -60.0f; dbfs <= 24.0f; dbfs += 3.0f) {
        std::vector<float> level(4000, std::pow(10.0f, dbfs / 20.0f)), g(4000);
        std::vector<std::int32_t> s(4000);
        gc.Process(level, g, s);
        // Worked point: at -15 dBFS the level is past the knee, which ends at -24, so the line
        // from (-30, 0) to (0, -9) gives 15/30 of -9, that is -4.5 dB.
        const float expectDb = GainAtLevelDb(-30.0f, -9.0f, 0.0f, 6.0f, dbfs, 0);
        EXPECT_NEAR(20.0f * std::log10(g.back()), expectDb, 0.02f) << dbfs;
    }
}

TEST(BandGainComputer, ObviousFaultsStayInsideTheTable)
{
    BandGainComputer gc(kRate);
    gc.SetThreshold(-20.0f);
    gc.SetGain(-6.0f);
    const float inf = std::numeric_limits<float>::infinity();
    // No attack or release time is set, and the checks expect each gain to equal its table entry
    // at once, so neighbouring samples can swing between the two ends of the table without
    // affecting one another.
    std::vector<float> level = {std::nanf(""), inf, -inf, -1.0f, 0.0f, 1e30f};
    std::vector<float> g(level.size());
    std::vector<std::int32_t> s(level.size());
    gc.Process(level, g, s);
    for (float v : g)
        EXPECT_TRUE(std::isfinite(v));
    // NaN and negative levels count as silence and read entry 0. Infinity is held to the top of
    // the table, where entry 4094 is the last one used as a lower neighbour.
    EXPECT_FLOAT_EQ(g[0], gc.table[0]);
    EXPECT_FLOAT_EQ(g[3], gc.table[0]);
    EXPECT_FLOAT_EQ(g[1], gc.table[4094]);
}

TEST(BandGainComputer, SettersAndSmoothing)
{
    BandGainComputer gc(kRate);
    gc.SetGain(-6.0f);
    EXPECT_FLOAT_EQ(gc.smoothedGain, std::pow(10.0f, -6.0f / 20.0f)); // reset pending: no ramp
    // Mode 2 is out of range and must leave the earlier value 1 in place instead of being stored
    // or clamped to something new.
    gc.SetExpansionMode(1);
    gc.SetExpansionMode(2);
    EXPECT_EQ(gc.mode, 1u);
    // A time of zero means a coefficient of 1, so one step covers the whole distance to the target
    // and no division by zero samples shows up.
    gc.SetAttack(0.0f);
    EXPECT_EQ(gc.attackCoefficient, 1.0f);
    // 10 ms at 48 kHz is 480 samples, and the one-pole coefficient is 1 - exp(-1/480).
    gc.SetRelease(10.0f);
    EXPECT_NEAR(gc.releaseCoefficient, 1.0 - std::exp(-1.0 / 480.0), 1e-7);
    // Silence maps to entry 0: the low gain of the curve.
    gc.SetExpansionMode(0);
    // The gain has to rise here from the -6 dB start to the curve's low end. Zero release makes
    // that rise immediate, so eight samples are enough for an exact comparison.
    gc.SetRelease(0.0f);
    gc.SetThreshold(-20.0f);
    std::vector<float> level(8, 0.0f), g(8);
    std::vector<std::int32_t> s(8);
    gc.Process(level, g, s);
    EXPECT_FALSE(gc.resetPending);
    EXPECT_FLOAT_EQ(g.back(), gc.table[0]);
}

// The gain computer one frame after another as it ran before its smoothers went side by side.
float ReferenceGains(BandGainComputer& gc, const std::vector<float>& levels, std::vector<float>& gains)
{
    // The starting state is read from the computer but never written back; the final state is
    // returned instead. The caller relies on this when it copies or reruns the same computer
    // afterwards from an unchanged state.
    float smoothed = gc.smoothedGain;
    const float* t = gc.table.data();
    for (std::size_t k = 0; k < levels.size(); ++k) {
        // The test below is written as a negation so that NaN, for which every comparison is
        // false, is caught together with negative levels.
        float level = levels[k];
        if (!(level >= 0.0f))
            level = 0.0f;
        // The table is spaced by the square root of the level: 0.25 gives position 512, full scale
        // 1024 and a level of 4 gives 2048. This spends more entries on quiet levels than even
        // spacing would.
        float root = std::sqrt(level) * 1024.0f;
        if (!(root < 4096.0f))
            root = 4096.0f;
        std::int32_t i = static_cast<std::int32_t>(root);
        float f = root - static_cast<float>(i);
        // Positions from 4095 up, including the clamped 4096, use entry 4094 with no fraction.
        // Without this, reading entry i + 1 would run past the table.
        if (i >= 4095) {
            i = 4094;
            f = 0.0f;
        }
        // The weighted form of the interpolation matters, since an algebraically equal version
        // could round differently and break the bit-for-bit comparison.
        const float target = (1.0f - f) * t[i] + f * t[i + 1];
        // A rising gain uses the release coefficient and a falling one the attack coefficient;
        // when target and state are equal the choice has no effect.
        const float c = target > smoothed ? gc.releaseCoefficient : gc.attackCoefficient;
        smoothed += (target - smoothed) * c;
        // Tiny values are cut to zero long before they could decay into the slow denormal range.
        if (smoothed < 1e-18f)
            smoothed = 0.0f;
        gains[k] = smoothed;
    }
    return smoothed;
}

// Several computers side by side give what each gave alone, bit for bit, states included, with
// levels that rise, fall and go out of range.
TEST(BandGainComputer, SeveralTogetherEqualOneByOne)
{
    constexpr std::uint32_t kCount = 19; // more than one group of side-by-side computers
    constexpr std::uint32_t kFrames = 700;
    std::vector<BandGainComputer> alone, together;
    std::vector<std::vector<float>> levels(kCount, std::vector<float>(kFrames));
    for (std::uint32_t j = 0; j < kCount; ++j) {
        // Both lists get identical settings, so a difference later can come only from how they are
        // run. The reference gc is used just until the next append, which may move the elements.
        for (auto* list : {&alone, &together}) {
            BandGainComputer& gc = list->emplace_back(kRate);
            gc.SetThreshold(-40.0f + 2.0f * static_cast<float>(j));
            gc.SetGain(j % 2 ? 6.0f : -9.0f);
            gc.SetAttack(1.0f + static_cast<float>(j));
            gc.SetRelease(20.0f + 5.0f * static_cast<float>(j));
        }
        const auto noise = EqTest::Noise(kFrames, 30 + j);
        // The second half is 60 times louder than the first, and each computer's level is scaled
        // by its own number, so the computers follow different paths through the table and between
        // attack and release.
        for (std::uint32_t i = 0; i < kFrames; ++i)
            levels[j][i] = std::abs(noise[i]) * (i < kFrames / 2 ? 0.05f : 3.0f) * static_cast<float>(j + 1);
        // The faulty samples sit at a different frame for each computer, so while one handles NaN
        // its neighbours handle infinity, a negative or an ordinary level. A value leaking across
        // computers would show.
        levels[j][j] = std::nanf("");
        levels[j][j + 1] = -1.0f;
        levels[j][j + 2] = std::numeric_limits<float>::infinity();
    }
    std::vector<std::vector<float>> expected(kCount, std::vector<float>(kFrames)), got = expected;
    std::vector<std::vector<std::int32_t>> scratch(kCount, std::vector<std::int32_t>(kFrames));
    BandGainComputer* computers[kCount];
    const float* in[kCount];
    float* out[kCount];
    std::int32_t* ints[kCount];
    std::vector<float> last(kCount);
    for (std::uint32_t j = 0; j < kCount; ++j) {
        last[j] = ReferenceGains(alone[j], levels[j], expected[j]);
        // Pointers into the vector are taken only now that it has stopped growing; earlier ones
        // could dangle after a reallocation.
        computers[j] = &together[j];
        in[j] = levels[j].data();
        out[j] = got[j].data();
        ints[j] = scratch[j].data();
    }
    BandGainComputer::ProcessSeveral(computers, kCount, kFrames, in, out, ints);
    for (std::uint32_t j = 0; j < kCount; ++j) {
        ASSERT_EQ(got[j], expected[j]) << "computer " << j;
        EXPECT_EQ(together[j].smoothedGain, last[j]);
        EXPECT_FALSE(together[j].resetPending);
    }
    // One computer alone is the same as one of several.
    BandGainComputer single = alone[0];
    std::vector<float> gains(kFrames), reference(kFrames);
    const float expectedLast = ReferenceGains(alone[0], levels[0], reference);
    single.Process(levels[0], gains, scratch[0]);
    EXPECT_EQ(gains, reference);
    EXPECT_EQ(single.smoothedGain, expectedLast);
}

// A falling gain moves with the attack time, a rising one with the release time. The level steps
// from silence to full scale and back, so the cut arrives at the attack's pace and leaves at the
// release's; numpy runs the one-pole recurrence, in single precision like the smoother, on the
// two table gains the steps reach.
TEST(BandGainComputer, AttackShapesTheFallAndReleaseTheRise)
{
    const char* script = R"PY(
import sys, numpy as np
fs, attack, release = [float(a) for a in sys.argv[1:4]]
lines = sys.stdin.read().splitlines()
start, quiet, loud = [float(v) for v in lines[0].split()]
levels = np.array([float(v) for v in lines[1].split()])
f = np.float32
ca, cr = f(1 - np.exp(-1 / (attack * 1e-3 * fs))), f(1 - np.exp(-1 / (release * 1e-3 * fs)))
s, quiet, loud, out = f(start), f(quiet), f(loud), []
for level in levels:
    t = loud if level > 0 else quiet
    s = f(s + f(f(t - s) * (cr if t > s else ca)))
    out.append(float(s))
print(" ".join(repr(v) for v in out))
)PY";
    BandGainComputer gc(kRate);
    gc.SetThreshold(-20.0f);
    gc.SetGain(-12.0f);
    gc.SetAttack(2.0f);
    gc.SetRelease(40.0f);
    // Silence reads entry 0 (no cut), full scale entry 1024 (the whole cut).
    const float quiet = gc.table[0], loud = gc.table[1024];
    // The threshold lies deeper than the cut, -20 against -12, so the curve reaches the full -12
    // dB at 0 dBFS. These checks pin both ends before the script takes them as its targets.
    ASSERT_NEAR(quiet, 1.0f, 1e-6f);
    ASSERT_NEAR(loud, std::pow(10.0f, -12.0f / 20.0f), 1e-5f);
    // This must be read before any processing, since the script has to start from the same gain as
    // the smoother.
    const float start = gc.smoothedGain;

    // Each passage is long enough to settle: 19200 samples are ten release times of 1920, 960
    // samples are ten attack times of 96, and the last 9600 are five release times.
    std::vector<float> levels(19200, 0.0f);
    levels.insert(levels.end(), 960, 1.0f);
    levels.insert(levels.end(), 9600, 0.0f);
    std::vector<float> gains(levels.size());
    std::vector<std::int32_t> scratch(levels.size());
    // Feeding blocks of 512 also shows that the smoothed gain carries over between calls, because
    // the script runs the whole signal in one pass.
    for (std::size_t at = 0; at < levels.size(); at += 512) {
        const std::size_t n = std::min<std::size_t>(512, levels.size() - at);
        gc.Process(std::span(levels).subspan(at, n), std::span(gains).subspan(at, n),
                   std::span(scratch).subspan(at, n));
    }
    std::vector<double> in(levels.begin(), levels.end());
    const auto expected = EqTest::Scipy(script, {"48000", "2", "40"}, XqTest::NumberLines({{start, quiet, loud}, in}));
    ASSERT_EQ(expected.size(), gains.size());
    for (std::size_t k = 0; k < gains.size(); ++k)
        ASSERT_NEAR(gains[k], expected[k], 1e-6) << "sample " << k;
    // Both time constants show: 2 ms into the loud passage the cut is 63 % there, 40 ms after
    // it the gain has risen 63 % of the way back.
    const double cut = quiet - loud;
    // loudEnd is the last loud sample, index 20159. After 96 attack steps, at index 19295, the cut
    // should be 0.632 of about 0.749, which leaves a gain near 0.53.
    const std::size_t loudStart = 19200, loudEnd = 19200 + 960 - 1;
    EXPECT_NEAR(quiet - gains[loudStart + 96 - 1], cut * (1 - std::exp(-1.0)), 0.01 * cut);
    EXPECT_NEAR(gains[loudEnd + 1920] - gains[loudEnd], (quiet - gains[loudEnd]) * (1 - std::exp(-1.0)), 0.01 * cut);
}

TEST(RunningSumInt, ExactWindow)
{
    // Before Setup the object has no window and hands its input straight through.
    RunningSumInt empty;
    EXPECT_EQ(empty.Process(0.25f), 0.25f);
    RunningSumInt r;
    // With a window of four, the output at index 4 sums inputs 1 to 4, that is 1 + 0 + 0 + 0 = 1,
    // since the first 1 has just dropped out.
    r.Setup(4, 1.0f, 0.0f);
    const float in[] = {1, 1, 0, 0, 0, 0};
    const float out[] = {1, 2, 2, 2, 1, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(r.Process(in[i]), out[i]) << i;
    RunningSumInt w;
    // A window of 96 over two alternating values holds 48 of each wherever it stands, so the right
    // sum is known exactly. After ten million steps a floating-point accumulator would have
    // gathered rounding error; the integer sum must show none.
    w.Setup(96, 1.0f, 0.0f);
    float last = 0.0f;
    for (int i = 0; i < 10000000; ++i)
        last = w.Process(i % 2 ? 0.7f : 0.3f);
    // Repeats the rounding of a sample to an integer, so the expected sum is built from the same
    // quantised steps as the real one.
    const auto q = [&](float x) { return static_cast<std::int64_t>(std::nearbyint(x * w.GetScale())); };
    EXPECT_EQ(w.GetSum(), 48 * (q(0.3f) + q(0.7f)));
    EXPECT_EQ(last, static_cast<float>(w.GetSum()) * w.GetInverseScale());
    EXPECT_EQ(w.Reset(), 0.0f);
}

TEST(FastTan, ErrorBound)
{
    // The range stops just short of pi/2, where the tangent grows without bound. The limit is
    // relative, with a tiny absolute floor for x = 0; at 1.55 the tangent is about 48, so an error
    // near 1.1e-3 passes.
    for (double x = 0.0; x <= 1.55; x += 1e-4) {
        const double t = std::tan(x);
        EXPECT_LE(std::fabs(FastTan(x) - t), 2.3e-5 * std::max(t, 1e-12) + 1e-12) << x;
    }
}

// The trapezoidal state-variable section with mix (m0, m1, m2), damping k and tuning g is the
// bilinear transform of (m0 s^2 + m1 s + m2) / (s^2 + k s + 1).
const char* kSvfScript = R"PY(
import sys, numpy as np, scipy.signal as ss
m0, m1, m2, k, g = [float(a) for a in sys.argv[1:6]]
x = np.array([float(v) for v in sys.stdin.read().split()])
p = lambda a, b, c: np.array([1,-2,1])*a + np.array([1,0,-1])*b + np.array([1,2,1])*c
b = p(m0, m1*g, m2*g*g); a = p(1.0, k*g, g*g)
print(" ".join(repr(v) for v in ss.lfilter(b/a[0], a/a[0], x)))
)PY";

// Pairs a kernel with the formula for its coefficients. The array from prototype must keep the
// order m0, m1, m2, k, g, because it is passed on to the script as positional arguments.
struct KernelCase {
    const char* name;
    // One signature covers all kernels: the lambdas capture the frequency or tuning themselves,
    // and the pass filters ignore the last pointer, the gain.
    std::function<void(std::uint32_t, const float*, float*, SvfState&, const float*, const float*)> run;
    // (m0, m1, m2, k, g) of a constant q and amplitude a at tuning g0.
    std::function<std::array<double, 5>(double q, double a, double g0)> prototype;
};

TEST(BandKernels, ConstantSettingsEqualTheBilinearPrototype)
{
    const float f = 1500.0f, qv = 1.7f, av = 1.4f;
    // The prototype is built on the same approximate tangent as the pass kernels receive. The
    // exact tangent may differ by up to 2.3e-5 relative, which is more than the 1e-6 tolerance
    // used below.
    const double g0 = FastTan(f * 3.141592653589793 / kRate);
    const KernelCase cases[] = {
        {"bell",
         [&](auto n, auto in, auto out, auto& s, auto q, auto a) { ProcessBell(n, in, out, f, s, q, a); },
         [](double q, double a, double g) {
             // At the centre frequency the response is m1 / k = a * a, so a is the square root of
             // the linear gain: 1.4 gives 1.96, about +5.8 dB. Here k is 1 / (1.7 * 1.4), roughly
             // 0.42.
             const double k = 1 / (q * a);
             return std::array<double, 5>{1, a * a * k, 1, k, g};
         }},
        {"proportional",
         [&](auto n, auto in, auto out, auto& s, auto q, auto a) {
             ProcessProportionalQ(n, in, out, f, s, q, a);
         },
         [](double q, double a, double g) {
             // For a boost the factor becomes 1 / (a * a), so the damping falls and the peak
             // narrows as gain grows; for a cut it is 1 and k stays 1 / q. With q 1.7 and a 1.4, k
             // is about 0.30.
             const double k = (1 / q) * std::min(1 / a, a) / a;
             return std::array<double, 5>{1, a * a * k, 1, k, g};
         }},
        {"high shelf",
         [&](auto n, auto in, auto out, auto& s, auto q, auto a) {
             ProcessHighShelf(n, in, out, f, s, q, a);
         },
         [](double q, double a, double g) {
             // The gain is m2 = 1 at zero frequency and m0 = a^4 at the top, so for shelves a is
             // the fourth root of the linear gain. The tuning shifts by a here and by 1 / a in the
             // low shelf, which mirrors it.
             return std::array<double, 5>{a * a * a * a, a * a / q, 1, 1 / q, g * a};
         }},
        {"low shelf",
         [&](auto n, auto in, auto out, auto& s, auto q, auto a) { ProcessLowShelf(n, in, out, f, s, q, a); },
         [](double q, double a, double g) {
             return std::array<double, 5>{1, a * a / q, a * a * a * a, 1 / q, g / a};
         }},
        {"high pass",
         [&](auto n, auto in, auto out, auto& s, auto q, auto) { ProcessHighPass(n, in, out, g0, s, q); },
         [](double q, double, double g) {
             return std::array<double, 5>{1, 0, 0, 1 / q, g};
         }},
        {"low pass",
         [&](auto n, auto in, auto out, auto& s, auto q, auto) { ProcessLowPass(n, in, out, g0, s, q); },
         [](double q, double, double g) {
             return std::array<double, 5>{0, 0, 1, 1 / q, g};
         }},
    };
    const std::uint32_t n = 3000;
    const auto x = EqTest::Noise(n, 3);
    const std::vector<float> q(n, qv), a(n, av);
    for (const KernelCase& c : cases) {
        SvfState state(kRate, 1);
        std::vector<float> y(n);
        c.run(n, x.data(), y.data(), state, q.data(), a.data());
        const auto p = c.prototype(qv, av, g0);
        std::vector<std::string> args;
        for (double v : p) {
            std::ostringstream s;
            // Seventeen significant digits let a double survive the trip through text unchanged;
            // std::to_string keeps six decimals, too coarse for this tolerance.
            s.precision(17);
            s << v;
            args.push_back(s.str());
        }
        const auto expected = EqTest::Scipy(kSvfScript, args, EqTest::Join(x));
        ASSERT_EQ(expected.size(), n) << c.name;
        double peak = 0.0, err = 0.0;
        // The first 500 frames are left out, and the error is judged against the peak of the
        // expected output, so samples near zero do not demand an impossible relative precision.
        for (std::uint32_t i = 500; i < n; ++i) {
            peak = std::max(peak, std::fabs(expected[i]));
            err = std::max(err, std::fabs(y[i] - expected[i]));
        }
        EXPECT_LT(err, 1e-6 * peak) << c.name;

        // One-, two- and three-channel records agree channel for channel.
        for (std::uint32_t C : {2u, 3u}) {
            SvfState multi(kRate, C);
            std::vector<float> in(n * C), out(n * C);
            // The last channel carries the original signal while the others carry half-size
            // copies, each shifted by a further 7 frames. Any mixing between channels would then
            // change the last one, which is compared exactly with a mono run.
            for (std::uint32_t i = 0; i < n; ++i)
                for (std::uint32_t ch = 0; ch < C; ++ch)
                    in[i * C + ch] = ch == C - 1 ? x[i] : 0.5f * x[(i + ch * 7) % n];
            c.run(n, in.data(), out.data(), multi, q.data(), a.data());
            SvfState mono(kRate, 1);
            std::vector<float> lastIn(n), lastOut(n);
            for (std::uint32_t i = 0; i < n; ++i)
                lastIn[i] = in[i * C + C - 1];
            c.run(n, lastIn.data(), lastOut.data(), mono, q.data(), a.data());
            for (std::uint32_t i = 0; i < n; ++i)
                ASSERT_EQ(out[i * C + C - 1], lastOut[i]) << c.name << " C=" << C << " frame " << i;
        }
    }
}

// Sections filtered together, each a frame behind the one before, give what the kernels give band
// by band, bit for bit, states included: every one-section shape, twice, with moving Q and gain,
// over two calls of odd lengths on interleaved stereo.
TEST(BandKernels, SectionsTogetherEqualBandByBand)
{
    const SvfSection sections[] = {SvfSection::kBell,     SvfSection::kProportionalQ, SvfSection::kHighShelf,
                                   SvfSection::kLowShelf, SvfSection::kHighPass,      SvfSection::kLowPass};
    constexpr std::uint32_t kBands = 12;
    constexpr std::uint32_t kFrames = 301;
    const auto x = EqTest::Noise(2 * kFrames, 5);
    std::vector<SvfState> alone, together;
    std::vector<std::vector<float>> q(kBands, std::vector<float>(kFrames)), a = q;
    std::vector<float> f(kBands);
    for (std::uint32_t b = 0; b < kBands; ++b) {
        alone.emplace_back(kRate, 2);
        together.emplace_back(kRate, 2);
        // The frequencies double for nine bands and then start again low: band 0 is at 40 Hz, band
        // 8 at 10296 Hz and band 9 at 103 Hz.
        f[b] = 40.0f * static_cast<float>(1u << (b % 9)) + 7.0f * static_cast<float>(b);
        for (std::uint32_t i = 0; i < kFrames; ++i) {
            q[b][i] = 0.5f + 0.002f * static_cast<float>(i) + 0.3f * static_cast<float>(b % 3);
            // The gain moves between 0.6 and 1.4, so bands pass through both cuts and boosts
            // within a run.
            a[b][i] = 0.6f + 0.8f * std::abs(std::sin(0.01f * static_cast<float>(i * (b + 1))));
        }
    }
    std::vector<float> expected = x, got = x;
    // The second call continues from the filter states the first one left, so a state not stored
    // back at the end of a call would show up as a mismatch from frame 113 on.
    for (const auto& [from, n] : {std::pair{0u, 113u}, std::pair{113u, kFrames - 113u}}) {
        std::vector<std::vector<SvfMix>> mixes(kBands, std::vector<SvfMix>(n));
        SvfState* states[kBands];
        const SvfMix* mixTable[kBands];
        for (std::uint32_t b = 0; b < kBands; ++b) {
            const SvfSection section = sections[b % 6];
            const float* qb = q[b].data() + from;
            const float* ab = a[b].data() + from;
            // Input and output are the same buffer, so each band filters what the band before it
            // wrote. This is the serial chain that the combined run has to reproduce.
            float* io = expected.data() + 2 * from;
            const double g = FastTan(static_cast<double>(f[b]) * alone[b].radiansPerHertz);
            switch (section) {
            case SvfSection::kBell:
                ProcessBell(n, io, io, f[b], alone[b], qb, ab);
                break;
            case SvfSection::kProportionalQ:
                ProcessProportionalQ(n, io, io, f[b], alone[b], qb, ab);
                break;
            case SvfSection::kHighShelf:
                ProcessHighShelf(n, io, io, f[b], alone[b], qb, ab);
                break;
            case SvfSection::kLowShelf:
                ProcessLowShelf(n, io, io, f[b], alone[b], qb, ab);
                break;
            case SvfSection::kHighPass:
                ProcessHighPass(n, io, io, g, alone[b], qb);
                break;
            case SvfSection::kLowPass:
                ProcessLowPass(n, io, io, g, alone[b], qb);
                break;
            }
            // Turns the per-frame Q and gain into per-frame coefficients for the combined run,
            // from the same tuning g that the pass kernels above were given.
            FillSvfMixes(section, n, g, qb, ab, mixes[b].data());
            states[b] = &together[b];
            mixTable[b] = mixes[b].data();
        }
        // Counting starts here because the coefficient vectors above allocate by design; only the
        // combined run itself must not.
        XqTest::AllocationCounter counter;
        ProcessSvfRun(n, got.data() + 2 * from, states, mixTable, kBands);
        EXPECT_EQ(counter.Count(), 0u);
    }
    ASSERT_EQ(got, expected);
    for (std::uint32_t b = 0; b < kBands; ++b) {
        EXPECT_EQ(together[b].s1, alone[b].s1) << "band " << b;
        EXPECT_EQ(together[b].s2, alone[b].s2) << "band " << b;
    }
}

TEST(BandKernels, UnityGainPassesAndBandShelfChannelsAgree)
{
    const std::uint32_t n = 2048;
    const auto x = EqTest::Noise(n, 4);
    const std::vector<float> q(n, 0.9f), one(n, 1.0f);
    std::vector<float> y(n);
    SvfState s(kRate, 1);
    // With a gain of 1 the bell's m1 equals k, so numerator and denominator are the same and the
    // filter must return its input up to rounding.
    ProcessBell(n, x.data(), y.data(), 800.0f, s, q.data(), one.data());
    for (std::uint32_t i = 0; i < n; ++i)
        ASSERT_NEAR(y[i], x[i], 1e-6f);
    BandShelfState bs(kRate, 1);
    ProcessBandShelf(n, x.data(), y.data(), 800.0f, std::sqrt(0.5), bs, q.data(), one.data());
    for (std::uint32_t i = 0; i < n; ++i)
        ASSERT_NEAR(y[i], x[i], 1e-5f);
    // Boosted band shelf, three channels vs one.
    const std::vector<float> a(n, 1.5f);
    BandShelfState three(kRate, 3), mono(kRate, 1);
    std::vector<float> in(3 * n), out(3 * n), m(n);
    for (std::uint32_t i = 0; i < n; ++i)
        in[3 * i] = in[3 * i + 1] = in[3 * i + 2] = x[i];
    ProcessBandShelf(n, in.data(), out.data(), 800.0f, std::sqrt(0.5), three, q.data(), a.data());
    ProcessBandShelf(n, x.data(), m.data(), 800.0f, std::sqrt(0.5), mono, q.data(), a.data());
    for (std::uint32_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(out[3 * i + c], m[i]);
    // Zero or NaN settings stay finite.
    std::vector<float> bad(n, 0.0f);
    // In a recursive filter a single NaN would stay in the state and spoil all later samples, so
    // checking the whole output shows that the kernel kept it out.
    bad[5] = std::nanf("");
    SvfState z(kRate, 1);
    ProcessBell(n, x.data(), y.data(), 800.0f, z, bad.data(), bad.data());
    for (float v : y)
        ASSERT_TRUE(std::isfinite(v));
}

// A processor with its host, ready to run. The host is declared before eq because eq is built with
// its address and must be destroyed first.
struct Fixture {
    explicit Fixture(std::uint32_t bands = 8, DynamicEQ::Options options = {})
        : eq(&host, kRate, DSP::kConfigStereo, bands, std::move(options))
    {
        // The size is known only once eq exists, so the reservation comes after its construction
        // and before the first block.
        host.ReserveProcessingMemory(eq.GetTotalMemoryRequirement());
    }
    // T has to be given explicitly to suit the parameter: the tests use float for values, bool for
    // switches and unsigned int for choices.
    template <class T> void Set(std::uint32_t kind, std::uint32_t band, T v)
    {
        (void)eq.SetParamValueOnThread<T>(DSP::UIThread, eq.GetParamIndex(kind, band), v);
    }
    // Works in place and takes the length from l alone, so r must be at least as long. Each block
    // opens its own process call scope, and the last block may be shorter.
    void Process(std::vector<float>& l, std::vector<float>& r, std::uint32_t block = 512)
    {
        for (std::size_t at = 0; at < l.size(); at += block) {
            const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(block, l.size() - at));
            float* ch[2] = {l.data() + at, r.data() + at};
            DSP::ProcessCallScope call(host, nullptr);
            eq.ProcessInPlace(n, ch);
        }
    }
    EqTest::GestureHost host;
    DynamicEQ eq;
};

TEST(DynamicEQElement, ParameterTable)
{
    Fixture f(8);
    EXPECT_EQ(f.eq.GetNumParams(), 5u + 24u * 8u);
    // Five shared parameters come first, then groups of one kind across all bands: the index is 5
    // + kind * bands + band. Band 3's gain, kind 1 and zero-based band 2, is 5 + 8 + 2 = 15.
    EXPECT_EQ(f.eq.GetParamIndexForID(XqCore::Private::String("Band 3 Gain")), 5u + 8u + 2u);
    EXPECT_EQ(f.eq.GetParamIndexForID(XqCore::Private::String("Band 1 Saturation Asymmetry")), 5u + 21u * 8u);
    EXPECT_NE(f.eq.GetParamIndexForID(XqCore::Private::String("Band 2 Shape Overriden")),
              DSP::ElementDispatcher::kNoParamIndex);
    // Defaults are delivered: Q 2 reaches the smoother, the effective frequency is set.
    EXPECT_EQ(f.eq.GetBand(0).qSmoother.current, 2.0f);
    EXPECT_EQ(f.eq.GetBand(4).effectiveFrequency, 1000.0f);
    // Frequencies outside the working range are accepted as settings but clamped for the filter:
    // 10 Hz ends up as 20 Hz and 30 kHz as 20 kHz.
    f.Set<float>(DynamicEQ::kFrequency, 1, 10.0f);
    f.Set<float>(DynamicEQ::kFrequency, 2, 30000.0f);
    std::vector<float> l(64), r(64);
    f.Process(l, r);
    EXPECT_EQ(f.eq.GetBand(1).effectiveFrequency, 20.0f);
    EXPECT_EQ(f.eq.GetBand(2).effectiveFrequency, 20000.0f * 0.99f > 23760.0f ? 23760.0f : 20000.0f);
    EXPECT_NEAR(DynamicEQ::AutoAttack(1000.0f), 10.0f, 1e-5f);
    EXPECT_NEAR(DynamicEQ::AutoAttack(50.0f), 2.0f, 1e-5f);
    EXPECT_NEAR(DynamicEQ::AutoAttack(20000.0f), 20.0f, 1e-5f);
    EXPECT_NEAR(DynamicEQ::AutoRelease(1000.0f), 36.46f, 0.01f);
}

TEST(DynamicEQElement, FreshElementPassesAudioWithoutNaN)
{
    Fixture f;
    auto l = EqTest::Noise(48000, 1), r = EqTest::Noise(48000, 2);
    // Processing overwrites l and r, so the input is copied first for the comparison.
    const auto l0 = l, r0 = r;
    f.Process(l, r);
    for (std::size_t i = 0; i < l.size(); ++i) {
        ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i])) << i;
        ASSERT_NEAR(l[i], l0[i], 2e-5f) << i;
        ASSERT_NEAR(r[i], r0[i], 2e-5f) << i;
    }
}

TEST(DynamicEQElement, DynamicCutReducesLoudBand)
{
    Fixture f(1);
    f.Set<float>(DynamicEQ::kGain, 0, -12.0f);
    // Without unlinking, the threshold would follow from the gain and the -40 dB set next would
    // not apply.
    f.Set<bool>(DynamicEQ::kLinkThreshold, 0, false);
    f.Set<float>(DynamicEQ::kThreshold, 0, -40.0f);
    std::vector<float> l(48000), r(48000);
    for (std::size_t i = 0; i < l.size(); ++i)
        l[i] = r[i] = 0.5f * std::sin(2.0f * 3.1415927f * 1000.0f * i / kRate);
    f.Process(l, r);
    double e = 0.0;
    // Just the last 8000 samples are measured, well after the attack has settled. At -9 dB the
    // line from (-40, 0) to (0, -12) gives a cut of about 9.3 dB, inside the accepted 4 to 12.5
    // dB.
    for (std::size_t i = 40000; i < 48000; ++i)
        e += l[i] * l[i];
    const double rmsDb = 10.0 * std::log10(e / 8000.0);
    // Input RMS is -9 dBFS; a compressing cut of up to 12 dB pulls it well down.
    EXPECT_LT(rmsDb, -9.0 - 4.0);
    EXPECT_GT(rmsDb, -9.0 - 12.5);
}

TEST(DynamicEQElement, ShapeChangeFadesOutHoldsAndFadesIn)
{
    Fixture f(1);
    std::vector<float> l(4800, 1.0f), r(4800, 1.0f);
    f.Set<float>(DynamicEQ::kFrequency, 0, 20000.0f);
    // With the band disabled a constant input of 1 comes out as 1, so whatever the output does
    // after the shape change is the fade itself.
    f.Set<bool>(DynamicEQ::kEnable, 0, false);
    f.Process(l, r);
    f.Set<unsigned int>(DynamicEQ::kShape, 0, 5);
    std::vector<float> a(48000, 1.0f), b(48000, 1.0f);
    f.Process(a, b, 480);
    // Fade-out of 4800 samples: every sample below 1 and above 0 until the silence.
    std::size_t i = 0;
    while (i < a.size() && a[i] > 0.0f)
        ++i;
    EXPECT_NEAR(static_cast<double>(i), 4800.0, 2.0);
    std::size_t j = i;
    while (j < a.size() && a[j] == 0.0f)
        ++j;
    // The silence lasts 9600 samples, 200 ms, with a tolerance of one 480-sample block plus one
    // sample. The fades on either side are held to two samples.
    EXPECT_NEAR(static_cast<double>(j - i), 9600.0, 481.0);
    std::size_t k = j;
    while (k < a.size() && a[k] < 1.0f)
        ++k;
    EXPECT_NEAR(static_cast<double>(k - j), 2400.0, 2.0);
    EXPECT_EQ(f.eq.GetBand(0).filter.shape, 5);
}

TEST(DynamicEQElement, TriggerDuringSilenceRestartsIt)
{
    Fixture f(1);
    std::vector<float> l(4800, 1.0f), r(4800, 1.0f);
    f.Set<bool>(DynamicEQ::kEnable, 0, false);
    f.Process(l, r);
    f.Set<unsigned int>(DynamicEQ::kShape, 0, 5);
    std::vector<float> a(9600, 1.0f), b(9600, 1.0f);
    f.Process(a, b, 480); // fade-out and 4800 samples of silence
    EXPECT_EQ(a.back(), 0.0f);
    // The band is halfway through its 9600 samples of silence here. If the second change did not
    // restart it, only about 4800 silent samples would follow.
    f.Set<unsigned int>(DynamicEQ::kShape, 0, 6);
    std::vector<float> c(48000, 1.0f), d(48000, 1.0f);
    f.Process(c, d, 480);
    std::size_t silent = 0;
    while (silent < c.size() && c[silent] == 0.0f)
        ++silent;
    // The silence starts over: a full 9600 samples after the re-trigger.
    EXPECT_NEAR(static_cast<double>(silent), 9600.0, 481.0);
    EXPECT_EQ(f.eq.GetBand(0).filter.shape, 6);
}

TEST(DynamicEQElement, NoAllocationWhileProcessingWithCommands)
{
    Fixture f;
    auto l = EqTest::Noise(4096, 5), r = EqTest::Noise(4096, 6);
    f.Process(l, r);
    for (int round = 0; round < 4; ++round) {
        // All these changes are sent without processing in between, so they are waiting when the
        // counted calls begin and applying them, shape changes included, falls under the
        // no-allocation check.
        for (std::uint32_t b = 0; b < 8; ++b) {
            f.Set<float>(DynamicEQ::kGain, b, -3.0f - round);
            f.Set<float>(DynamicEQ::kQ, b, 1.0f + round);
            f.Set<unsigned int>(DynamicEQ::kShape, b, (b + round) % 14);
        }
        f.Set<float>(DynamicEQ::kAmount, 0, 20.0f * round);
        float* ch[2] = {l.data(), r.data()};
        DSP::ProcessCallScope call(f.host, nullptr);
        // Created after the settings and the call scope so that their own allocations are not
        // counted. The two calls then cover a long block and a short odd one.
        XqTest::AllocationCounter counter;
        f.eq.ProcessInPlace(4096, ch);
        f.eq.ProcessInPlace(17, ch);
        EXPECT_EQ(counter.Count(), 0u) << round;
    }
    for (float v : l)
        ASSERT_TRUE(std::isfinite(v));
}

TEST(DynamicEQElement, DetectionBandBeyondTheBandsIsIgnored)
{
    Fixture f(2);
    f.Set<unsigned int>(DynamicEQ::kDetectionBand, 0, 1);
    // Band number 20 lies far beyond the two bands that exist, and it must not lead to a read
    // outside them.
    f.Set<unsigned int>(DynamicEQ::kDetectionBand, 1, 20);
    std::vector<float> l = EqTest::Noise(1024, 9), r = EqTest::Noise(1024, 10);
    f.Process(l, r);
    for (float v : l)
        ASSERT_TRUE(std::isfinite(v));
}

TEST(DynamicEQElement, LearningDeliversThreshold)
{
    // Declared before the fixture because the sink captures it by reference, so it outlives the
    // processor that calls the sink.
    std::vector<std::pair<std::uint32_t, float>> learned;
    DynamicEQ::Options o;
    o.learnedThresholdSink = [&](std::uint32_t b, float t) { learned.emplace_back(b, t); };
    Fixture f(1, o);
    f.Set<unsigned int>(DynamicEQ::kLevelMode, 0, 2);
    f.Set<unsigned int>(DynamicEQ::kDetectionMode, 0, 2);
    f.Set<float>(DynamicEQ::kRelativeThresholdDown, 0, -3.0f);
    f.Set<bool>(DynamicEQ::kEnableLearning, 0, true);
    std::vector<float> l(8192, 0.5f), r(8192, 0.5f);
    f.Process(l, r);
    // Fatal if no threshold arrived, since the next lines read the first entry.
    ASSERT_FALSE(learned.empty());
    EXPECT_EQ(learned[0].first, 0u);
    // The learned threshold is the measured level plus the relative offset: a constant 0.5 is
    // -6.02 dB, and with -3 added the result is about -9.02 dB.
    EXPECT_NEAR(learned[0].second, 20.0f * std::log10(0.5f) - 3.0f, 0.1f);
}

} // namespace

} // namespace DynamicEQTests
