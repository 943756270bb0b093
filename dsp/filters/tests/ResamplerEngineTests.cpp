/*
 * Checks the sample-rate converter from the outside: which settings it accepts, how many frames a
 * call moves, where the output lands in time, and how it behaves on NaN input, after a reset and
 * on several threads. Make builds an engine, or yields an empty pointer on refusal. Stream then
 * drives it call by call, asking for the coming call's frame count before Process, and gathers the
 * output. Conversions() is the shared table of rates, modes and blocks that many of the tests walk
 * through. The reported latency ties output frames to input time in the alignment tests.
 */
#include "dsp/filters/ResamplerEngine.h"
#include "dsp/filters/XqResamplerImpl.h"
#include "tools/testsupport/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

namespace ResamplerEngineTests {

namespace {

using namespace XqResampler;

// Engines come from Create through an out pointer and go back through Destroy, so a plain delete
// must not be used on them. unique_ptr calls this for non-null pointers only, so a refused engine
// needs no special case.
struct EngineDeleter {
    void operator()(ResamplerEngine* e) const { ResamplerEngine::Destroy(e); }
};
using EnginePtr = std::unique_ptr<ResamplerEngine, EngineDeleter>;

// The pointer starts null and the result of Create is not looked at: a refusal shows only as an
// empty EnginePtr, which the tests read as a bool.
EnginePtr Make(std::uint32_t in, std::uint32_t out, std::uint32_t channels, BufferingMode mode,
               std::uint32_t block, const FilterParams& params = GetDefaultFilterParams())
{
    ResamplerEngine* e = nullptr;
    ResamplerEngine::Create(0, &e, in, out, channels, mode, block, params);
    return EnginePtr(e);
}

FilterParams WithLength(std::uint32_t length)
{
    FilterParams p = GetDefaultFilterParams();
    p.length = length;
    return p;
}

FilterParams WithPhase(float phase)
{
    FilterParams p = GetDefaultFilterParams();
    p.phase = phase;
    return p;
}

// Streams `frames` input frames of signal(t) through an engine, one call at a time, and returns
// each channel's output (channel c carries signal(t) * (c + 1)).
template <typename Sample>
std::vector<std::vector<double>> Stream(ResamplerEngine& e, std::uint32_t channels, BufferingMode mode,
                                        std::uint32_t block, std::uint64_t frames,
                                        const std::function<double(std::uint64_t)>& signal)
{
    // In FixedInput the input holds `block` frames and the output up to `max`; in FixedOutput it
    // is the other way round. Sizing both sides to the larger of the two lets the same buffers
    // serve either mode.
    std::vector<std::vector<Sample>> in(channels), out(channels);
    const std::uint32_t max = e.GetMaxFrameCount();
    for (std::uint32_t c = 0; c < channels; ++c) {
        in[c].resize(std::max(block, max));
        out[c].resize(std::max(block, max));
    }
    std::vector<const Sample*> ip(channels);
    std::vector<Sample*> op(channels);
    for (std::uint32_t c = 0; c < channels; ++c) {
        ip[c] = in[c].data();
        op[c] = out[c].data();
    }
    std::vector<std::vector<double>> result(channels);
    std::uint64_t t = 0;
    while (t < frames) {
        // The count belongs to the next Process call, so it has to be read again on each round,
        // before that call moves the stream on.
        const std::uint32_t n = e.GetBlockFrameCount(0);
        // Any mode other than FixedInput is driven as fixed output, with `block` frames out and n
        // frames in.
        const std::uint32_t inFrames = mode == FixedInput ? block : n;
        const std::uint32_t outFrames = mode == FixedInput ? n : block;
        for (std::uint32_t c = 0; c < channels; ++c) {
            for (std::uint32_t j = 0; j < inFrames; ++j) {
                in[c][j] = static_cast<Sample>(signal(t + j) * (c + 1));
            }
        }
        e.Process(ip.data(), op.data());
        for (std::uint32_t c = 0; c < channels; ++c) {
            result[c].insert(result[c].end(), out[c].begin(), out[c].begin() + outFrames);
        }
        // Only whole calls are made, so the last one may run past `frames` and the result is as
        // long as the calls make it. A block of 0 would leave t where it is and the loop would not
        // end, so callers pass a nonzero block.
        t += inFrames;
    }
    return result;
}

// One row of the acceptance table: `change` edits a fresh copy of the default settings, so a
// refusal can be put down to the one field it touches.
struct Accept {
    std::string name;
    std::function<void(FilterParams&)> change;
    bool accepted;
};

// Float bounds are probed with nextafter, the closest representable value outside the range, so a
// check that is off by even one step fails. The NaN rows matter because every ordered comparison
// with NaN is false: a check that only asks whether a value is below the minimum or above the
// maximum would let NaN through.
TEST(ResamplerEngine, CreateAcceptsTheBoundsAndRefusesOneStepBeyond)
{
    const std::vector<Accept> table = {
        {"defaults", [](FilterParams&) {}, true},
        {"length 4000", [](FilterParams& p) { p.length = 4000; }, true},
        {"length 4001", [](FilterParams& p) { p.length = 4001; }, false},
        {"maxCoefficients 10000", [](FilterParams& p) { p.maxCoefficients = 10000; }, true},
        {"maxCoefficients 9999", [](FilterParams& p) { p.maxCoefficients = 9999; }, false},
        {"maxCoefficients 2000000", [](FilterParams& p) { p.maxCoefficients = 2000000; }, true},
        {"maxCoefficients 2000001", [](FilterParams& p) { p.maxCoefficients = 2000001; }, false},
        {"cutoff 0.5", [](FilterParams& p) { p.cutoff = 0.5f; }, true},
        {"cutoff below 0.5", [](FilterParams& p) { p.cutoff = std::nextafter(0.5f, 0.0f); }, false},
        {"cutoff 2", [](FilterParams& p) { p.cutoff = 2.0f; }, true},
        {"cutoff above 2", [](FilterParams& p) { p.cutoff = std::nextafter(2.0f, 3.0f); }, false},
        {"attenuation 50", [](FilterParams& p) { p.attenuation = 50.0f; }, true},
        {"attenuation below 50", [](FilterParams& p) { p.attenuation = std::nextafter(50.0f, 0.0f); }, false},
        {"attenuation 200", [](FilterParams& p) { p.attenuation = 200.0f; }, true},
        {"attenuation above 200", [](FilterParams& p) { p.attenuation = std::nextafter(200.0f, 300.0f); },
         false},
        {"phase 0", [](FilterParams& p) { p.phase = 0.0f; }, true},
        {"phase below 0", [](FilterParams& p) { p.phase = -1e-7f; }, false},
        {"phase 1", [](FilterParams& p) { p.phase = 1.0f; }, true},
        {"phase above 1", [](FilterParams& p) { p.phase = std::nextafter(1.0f, 2.0f); }, false},
        {"NaN cutoff", [](FilterParams& p) { p.cutoff = std::numeric_limits<float>::quiet_NaN(); }, false},
        {"NaN phase", [](FilterParams& p) { p.phase = std::numeric_limits<float>::quiet_NaN(); }, false},
    };
    for (const Accept& row : table) {
        FilterParams p = GetDefaultFilterParams();
        row.change(p);
        EXPECT_EQ(static_cast<bool>(Make(44100, 48000, 2, FixedOutput, 256, p)), row.accepted) << row.name;
    }
}

// Zero rates are refused, while zero channels, a zero block and a mode value of 7 are accepted. In
// the huge pair the rates are consecutive integers, which share no factor, so the ratio does not
// reduce and would keep over four billion phases.
TEST(ResamplerEngine, CreateRefusesZeroRatesAndConversionsBeyondTheBound)
{
    EXPECT_FALSE(Make(0, 48000, 2, FixedOutput, 256));
    EXPECT_FALSE(Make(48000, 0, 2, FixedOutput, 256));
    EXPECT_TRUE(Make(44100, 48000, 0, FixedOutput, 256));
    EXPECT_TRUE(Make(44100, 48000, 2, FixedInput, 0));
    EXPECT_TRUE(Make(44100, 48000, 2, static_cast<BufferingMode>(7), 256));
    // Huge reduced terms, channel counts, blocks and down-ratios would need gigabytes.
    EXPECT_FALSE(Make(4294967295u, 4294967294u, 2, FixedOutput, 1024));
    EXPECT_FALSE(Make(44100, 48000, 1000000, FixedInput, 1024));
    EXPECT_FALSE(Make(44100, 48000, 2, FixedInput, 2000000000u));
    // With a window of about 2 * length * in / out input frames, this asks for 2 * 4000 * 768000,
    // about 6.1 billion taps for one output.
    EXPECT_FALSE(Make(768000, 1, 1, FixedOutput, 1024, WithLength(4000)));
    // Here the output is what explodes: 1024 input frames would become about 4.1 * 10^12 output
    // frames in one call.
    EXPECT_FALSE(Make(1, 4000000000u, 1, FixedInput, 1024));
    // The null result address is left alone; Destroy ignores null.
    ResamplerEngine::Create(0, nullptr, 44100, 48000, 2, FixedOutput, 256, GetDefaultFilterParams());
    ResamplerEngine::Destroy(nullptr);
}

// Attenuation follows 100 + 100 * q, so 0.7 gives 170. Quality is clamped to 0..1 first: -3 gives
// the row of 0 and 7 the row of 1. The other fields stay the same at every quality tried.
TEST(ResamplerEngine, QualityMapping)
{
    struct Row {
        float q;
        std::uint32_t length;
        float attenuation;
    };
    for (const Row& r : {Row{0.5f, 106, 150.0f}, Row{0.7f, 176, 170.0f}, Row{1.0f, 300, 200.0f},
                         Row{0.0f, 0, 100.0f}, Row{-3.0f, 0, 100.0f}, Row{7.0f, 300, 200.0f}}) {
        const FilterParams p = ComputeFilterParams(r.q);
        EXPECT_EQ(p.length, r.length) << r.q;
        EXPECT_FLOAT_EQ(p.attenuation, r.attenuation) << r.q;
        EXPECT_EQ(p.maxCoefficients, 500000u);
        EXPECT_FLOAT_EQ(p.cutoff, 1.0f);
        EXPECT_FLOAT_EQ(p.phase, 1.0f);
    }
    const FilterParams d = GetDefaultFilterParams();
    EXPECT_EQ(d.length, 60u);
    EXPECT_EQ(d.maxCoefficients, 500000u);
    EXPECT_FLOAT_EQ(d.attenuation, 175.0f);
}

// With equal rates there is nothing to filter, so the latency is zero and each call moves 64
// frames on both sides, whichever branch Stream takes for the mode.
TEST(ResamplerEngine, EqualRatesCopyUnchangedInEveryMode)
{
    for (std::uint32_t mode : {0u, 1u, 5u}) {
        EnginePtr e = Make(48000, 48000, 2, static_cast<BufferingMode>(mode), 64);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->GetLatency(), 0u);
        EXPECT_EQ(e->GetMaxFrameCount(), 64u);
        EXPECT_EQ(e->GetBlockFrameCount(3), 64u);
        const auto out = Stream<float>(*e, 2, static_cast<BufferingMode>(mode), 64, 640, [](std::uint64_t t) {
            return std::sin(0.01 * static_cast<double>(t));
        });
        for (std::uint64_t t = 0; t < 640; ++t) {
            // Channel 1 carries twice the signal. The product is formed in double and then rounded
            // to float, in the same order as in Stream, so exact equality is a fair demand.
            ASSERT_EQ(out[1][t], static_cast<float>(std::sin(0.01 * static_cast<double>(t)) * 2));
        }
    }
}

// One conversion to test: rates in Hz, the side that has the constant `block`, the filter
// settings, and a name for failure messages.
struct Conversion {
    std::uint32_t in;
    std::uint32_t out;
    BufferingMode mode;
    std::uint32_t block;
    FilterParams params;
    std::string name;
};

// The rows aim at different paths. For example, 44100 and 48001 share no factor, so 48001 phases
// of about 120 taps would need some 5.8 million coefficients against the default limit of 500000,
// and the phases are thinned. In the 22050 to 44100 row the first stage's doubling already reaches
// the output rate, which leaves the second stage a copy.
std::vector<Conversion> Conversions()
{
    return {
        {44100, 48000, FixedOutput, 1024, GetDefaultFilterParams(), "44.1-48 out"},
        {44100, 48000, FixedInput, 1024, GetDefaultFilterParams(), "44.1-48 in two-stage"},
        {44100, 48000, FixedInput, 1000, WithLength(31), "44.1-48 in single"},
        {48000, 32000, FixedOutput, 1024, GetDefaultFilterParams(), "48-32 out"},
        {96000, 48000, FixedOutput, 1024, GetDefaultFilterParams(), "96-48 out"},
        {44100, 96000, FixedOutput, 1024, GetDefaultFilterParams(), "44.1-96 out"},
        {48000, 44100, FixedOutput, 1024, GetDefaultFilterParams(), "48-44.1 out"},
        {48000, 96000, FixedInput, 300, WithLength(20), "48-96 in single"},
        {48000, 32000, FixedInput, 512, ComputeFilterParams(0.7f), "48-32 in q0.7"},
        {96000, 44100, FixedOutput, 1024, GetDefaultFilterParams(), "96-44.1 out"},
        {96000, 44100, FixedInput, 1024, GetDefaultFilterParams(), "96-44.1 in two-stage"},
        {8000, 44100, FixedOutput, 100, GetDefaultFilterParams(), "8-44.1 out"},
        {44100, 48001, FixedOutput, 512, GetDefaultFilterParams(), "44.1-48.001 thinned"},
        {44100, 48000, FixedOutput, 1024, WithPhase(0.5f), "44.1-48 intermediate phase"},
        {48000, 44100, FixedOutput, 7, GetDefaultFilterParams(), "48-44.1 block 7"},
        {22050, 44100, FixedInput, 1024, GetDefaultFilterParams(), "22.05-44.1 in, second stage a copy"},
    };
}

TEST(ResamplerEngine, BlockFrameCountsRepeatAndMatchTheRatio)
{
    for (const Conversion& c : Conversions()) {
        EnginePtr e = Make(c.in, c.out, 1, c.mode, c.block, c.params);
        ASSERT_TRUE(e) << c.name;
        const std::uint32_t g = std::gcd(c.in, c.out);
        const std::uint64_t L = c.out / g;
        const std::uint64_t M = c.in / g;
        // After this many calls the variable side has moved a whole number of blocks and the
        // counts start over. For 44100 to 48000, L is 160 and M is 147: 147 FixedInput calls take
        // 147 * 1024 frames and give 160 * 1024, while FixedOutput needs 160 calls for the same
        // exchange.
        std::uint64_t period = c.mode == FixedInput ? M : L;
        std::uint64_t total = 0;
        for (std::uint64_t k = 0; k < period; ++k) {
            // The argument looks k calls ahead without processing anything, so a whole period can
            // be read from a fresh engine.
            const std::uint32_t n = e->GetBlockFrameCount(static_cast<std::uint32_t>(k));
            EXPECT_LE(n, e->GetMaxFrameCount()) << c.name;
            EXPECT_EQ(n, e->GetBlockFrameCount(static_cast<std::uint32_t>(k + period))) << c.name;
            total += n;
        }
        // The sum is exact for the thinned ratio as well: approximating the phases must not let
        // the frame counts drift from in / out.
        EXPECT_EQ(total, c.mode == FixedInput ? c.block * L : c.block * M) << c.name;
    }
    EnginePtr e = Make(44100, 48000, 1, FixedOutput, 1024);
    std::uint64_t sum = 0;
    for (std::uint32_t k = 0; k < 160; ++k) {
        sum += e->GetBlockFrameCount(k);
    }
    EXPECT_EQ(sum, 147u * 1024u);
}

TEST(ResamplerEngine, FixedOutputReadsExactlyTheAnnouncedFrames)
{
    // Input frames beyond the announced count are NaN: reading one would poison the output.
    for (const Conversion& c : Conversions()) {
        if (c.mode != FixedOutput) {
            continue;
        }
        EnginePtr e = Make(c.in, c.out, 1, c.mode, c.block, c.params);
        ASSERT_TRUE(e);
        const std::uint32_t max = e->GetMaxFrameCount();
        // The extra frame leaves room for a NaN behind the input even in a call that asks for the
        // full maximum.
        std::vector<double> in(max + 1), out(c.block);
        const double* ip = in.data();
        double* op = out.data();
        for (int call = 0; call < 200; ++call) {
            const std::uint32_t n = e->GetBlockFrameCount(0);
            for (std::uint32_t j = 0; j <= max; ++j) {
                // The sine jumps between calls, which does no harm here because only finiteness is
                // checked.
                in[j] = j < n ? std::sin(0.1 * (call * 1000 + j)) : std::numeric_limits<double>::quiet_NaN();
            }
            e->Process(&ip, &op);
            for (std::uint32_t j = 0; j < c.block; ++j) {
                ASSERT_TRUE(std::isfinite(out[j])) << c.name << " call " << call;
            }
        }
    }
}

TEST(ResamplerEngine, NonFiniteInputReachesOnlyTheOutputsWhoseWindowsHoldIt)
{
    // One NaN in one call: some outputs are NaN, and once the filter has passed it, none.
    for (const Conversion& c : Conversions()) {
        EnginePtr e = Make(c.in, c.out, 2, c.mode, c.block, c.params);
        ASSERT_TRUE(e) << c.name;
        const std::uint32_t max = std::max(c.block, e->GetMaxFrameCount());
        std::vector<double> in(max), out(max), right(max);
        // Both channels read the same input, so the NaN reaches both. Only the left output is
        // counted below, while the right one is checked for having recovered.
        const double* ip[2] = {in.data(), in.data()};
        double* op[2] = {out.data(), right.data()};
        int poisoned = 0;
        // Small blocks get more calls, so that about 409600 frames pass on the fixed side whatever
        // the block: 408 calls at 1024, 58522 at 7. That leaves ample time for the NaN to leave
        // the history before the last four calls, which must be finite.
        const int calls = 400 * 1024 / static_cast<int>(c.block) + 8;
        for (int call = 0; call < calls; ++call) {
            const std::uint32_t n = e->GetBlockFrameCount(0);
            const std::uint32_t inFrames = c.mode == FixedInput ? c.block : n;
            const std::uint32_t outFrames = c.mode == FixedInput ? n : c.block;
            for (std::uint32_t j = 0; j < inFrames; ++j) {
                in[j] = std::sin(0.01 * (call * 1000 + j));
            }
            // A call that takes no input would not read in[0], so the NaN is placed only when
            // there is a frame to carry it.
            if (call == 2 && inFrames != 0) {
                in[inFrames / 2] = std::numeric_limits<double>::quiet_NaN();
            }
            e->Process(ip, op);
            for (std::uint32_t j = 0; j < outFrames; ++j) {
                poisoned += std::isfinite(out[j]) ? 0 : 1;
                if (call >= calls - 4) {
                    ASSERT_TRUE(std::isfinite(out[j]) && std::isfinite(right[j])) << c.name << " call " << call;
                }
            }
        }
        EXPECT_GT(poisoned, 0) << c.name;
        if (c.mode == FixedOutput && c.params.phase == 1.0f) {
            // A single-stage linear-phase window spans about 2 * length * max(1, in / out) input
            // frames; the outputs that hold one frame number about that times out / in.
            const double ratio = static_cast<double>(c.out) / c.in;
            const double window = 2.0 * c.params.length * std::max(1.0, 1.0 / ratio) + 8.0;
            // The limit is twice the estimate plus a margin. For 96000 to 48000 at length 60 the
            // window is 2 * 60 * 2 + 8 = 248 input frames, so about 124 outputs hold the NaN and
            // up to 263 are tolerated.
            EXPECT_LT(poisoned, 2.0 * window * ratio + 16.0) << c.name;
        }
    }
}

TEST(ResamplerEngineThreaded, ConvertersOnSeveralThreadsMatchOneAlone)
{
    // Converters of one ratio share designs and transform states; each keeps its own buffers.
    const auto signal = [](std::uint64_t t) { return 0.4 * std::sin(0.013 * static_cast<double>(t)); };
    for (const Conversion& c : {Conversion{96000, 48000, FixedOutput, 1024, GetDefaultFilterParams(), "96-48"},
                                Conversion{44100, 48000, FixedOutput, 1024, GetDefaultFilterParams(), "44.1-48"}}) {
        EnginePtr alone = Make(c.in, c.out, 2, c.mode, c.block, c.params);
        ASSERT_TRUE(alone) << c.name;
        const auto expected = Stream<float>(*alone, 2, c.mode, c.block, 40000, signal);
        std::vector<std::vector<std::vector<double>>> results(4);
        std::vector<std::thread> threads;
        for (std::size_t t = 0; t < results.size(); ++t) {
            // Each engine is created inside its thread, so that building the shared designs runs
            // concurrently too, not just processing. The results vector has its full size before
            // the first thread starts and each thread writes only its own element, so no lock is
            // needed; t is captured by value because the loop goes on changing it.
            threads.emplace_back([&, t] {
                EnginePtr e = Make(c.in, c.out, 2, c.mode, c.block, c.params);
                // A refused engine leaves this thread's result empty, and the comparison after the
                // joins reports it.
                if (e) {
                    results[t] = Stream<float>(*e, 2, c.mode, c.block, 40000, signal);
                }
            });
        }
        for (std::thread& t : threads) {
            t.join();
        }
        for (std::size_t t = 0; t < results.size(); ++t) {
            EXPECT_EQ(results[t], expected) << c.name << " thread " << t;
        }
    }
}

TEST(ResamplerEngine, EmptyChannelsAndBlocksProcessNothing)
{
    for (BufferingMode mode : {FixedInput, FixedOutput}) {
        EnginePtr none = Make(44100, 48000, 0, mode, 256);
        ASSERT_TRUE(none);
        // The casts choose the float overload of Process, since a bare nullptr would fit the
        // double one equally well. With no channels the pointer arrays are not to be read.
        none->Process(static_cast<const float* const*>(nullptr), static_cast<float* const*>(nullptr));
        EnginePtr empty = Make(44100, 48000, 1, mode, 0);
        ASSERT_TRUE(empty);
        EXPECT_EQ(empty->GetBlockFrameCount(0), 0u);
        float x = 0.0f;
        float y = 7.0f;
        const float* ip = &x;
        float* op = &y;
        empty->Process(&ip, &op);
        // The 7 is a marker: an empty block must leave the caller's output as it was.
        EXPECT_EQ(y, 7.0f);
    }
}

TEST(ResamplerEngine, FixedInputWritesExactlyTheAnnouncedFrames)
{
    for (const Conversion& c : Conversions()) {
        if (c.mode != FixedInput) {
            continue;
        }
        EnginePtr e = Make(c.in, c.out, 2, c.mode, c.block, c.params);
        ASSERT_TRUE(e);
        const std::uint32_t max = e->GetMaxFrameCount();
        std::vector<double> a(c.block, 0.25), b(c.block, -0.25), oa(max + 1), ob(max + 1);
        const double* in[2] = {a.data(), b.data()};
        double* out[2] = {oa.data(), ob.data()};
        for (int call = 0; call < 40; ++call) {
            const std::uint32_t n = e->GetBlockFrameCount(0);
            // The output is filled with NaN again before each call, so a finite value proves a
            // write by this call and not by an earlier one. The input is finite throughout, so a
            // NaN within the first n frames means a frame was skipped.
            std::fill(oa.begin(), oa.end(), std::numeric_limits<double>::quiet_NaN());
            e->Process(in, out);
            for (std::uint32_t j = 0; j < n; ++j) {
                ASSERT_FALSE(std::isnan(oa[j])) << c.name << " call " << call;
            }
            for (std::uint32_t j = n; j <= max; ++j) {
                ASSERT_TRUE(std::isnan(oa[j])) << c.name << " call " << call;
            }
        }
    }
}

// A band-limited sine comes out as the same sine, delayed by the reported latency: output frame k
// carries input time (k - latency) * in / out. Misalignment, a wrong latency, a frame read past
// the caller's input or a block-boundary glitch all show as a large error.
TEST(ResamplerEngine, SineArrivesAlignedByTheReportedLatency)
{
    for (const Conversion& c : Conversions()) {
        for (bool floats : {false, true}) {
            EnginePtr e = Make(c.in, c.out, 2, c.mode, c.block, c.params);
            ASSERT_TRUE(e);
            // The tone sits at 4% of the lower of the two rates, well inside the pass band either
            // way. For 96000 to 44100 that is 1764 Hz, given here in radians per input frame.
            const double w = 2.0 * std::numbers::pi * 0.04 * std::min(c.in, c.out) / c.in;
            const auto signal = [w](std::uint64_t t) { return 0.5 * std::sin(w * static_cast<double>(t)); };
            const std::uint64_t frames = std::max<std::uint64_t>(20000, 40ull * c.block);
            const auto out = floats ? Stream<float>(*e, 2, c.mode, c.block, frames, signal)
                                    : Stream<double>(*e, 2, c.mode, c.block, frames, signal);
            const double latency = e->GetLatency();
            const double step = static_cast<double>(c.in) / c.out;
            double err = 0.0;
            double ref = 0.0;
            // Skips the latency and another 4000 outputs, so the filter's start from an empty
            // history does not count as error.
            const std::size_t start = static_cast<std::size_t>(latency) + 4000;
            const std::size_t end = out[1].size() - 10;
            ASSERT_GT(end, start + 1000) << c.name;
            for (std::size_t k = start; k < end; ++k) {
                const double expected = 0.5 * std::sin(w * (static_cast<double>(k) - latency) * step) * 2;
                err += (out[1][k] - expected) * (out[1][k] - expected);
                ref += expected * expected;
            }
            const double db = 10.0 * std::log10(err / ref);
            const bool thinned = e->IsRatioApproximated();
            const bool nonLinear = c.params.phase < 1.0f;
            // Limits are on error energy relative to the signal, so -100 dB is an amplitude error
            // of about 1 in 100000. Thinned phases are slightly misplaced and get -80. Below phase
            // 1 the filter delays frequencies unequally, so one whole-frame latency cannot line
            // the sine up as closely, and -35 has to do.
            const double limit = thinned ? -80.0 : (nonLinear ? -35.0 : -100.0);
            EXPECT_LT(db, limit) << c.name << (floats ? " float" : " double");
            if (std::getenv("XQ_VERBOSE") != nullptr) {
                std::printf("%-28s %s %7.1f dB latency %u\n", c.name.c_str(), floats ? "float " : "double",
                            db, e->GetLatency());
            }
        }
    }
}

// FixedOutput upsampling by more than two doubles the rate on half-band phases and makes the rest
// with a short filter, in place of one long polyphase filter per output: on tones across the pass
// band its output stays within -150 dB of the single stage's, aligned by the two latencies.
TEST(ResamplerEngine, DoublingStageMatchesTheSingleStage)
{
    struct Row {
        std::uint32_t in, out, block;
    };
    for (const Row& r : {Row{44100, 96000, 1024}, Row{8000, 44100, 100}, Row{48000, 192000, 512}}) {
        EnginePtr split = Make(r.in, r.out, 2, FixedOutput, r.block);
        ASSERT_TRUE(split);
        // The tag asks for the one-stage filter at the same rates and settings, as the yardstick.
        // This engine is a local object, so it ends with the scope and does not go through
        // Destroy.
        XqResamplerImpl single(XqResamplerImpl::SingleStage{}, r.in, r.out, 2, r.block, FixedOutput,
                               GetDefaultFilterParams());
        const double nyquist = 0.5 * std::min(r.in, r.out);
        const auto signal = [&](std::uint64_t t) {
            double v = 0.0;
            // Tones are fractions of half the lower rate: at 44100 to 96000, 0.8 is 17640 Hz.
            // Adding f as a phase keeps them from all starting at zero together.
            for (const double f : {0.011, 0.13, 0.37, 0.61, 0.8}) {
                v += 0.15 * std::sin(2.0 * std::numbers::pi * f * nyquist / r.in * static_cast<double>(t) + f);
            }
            return v;
        };
        const std::uint64_t frames = std::max<std::uint64_t>(30000, 40ull * r.block);
        const auto a = Stream<double>(*split, 2, FixedOutput, r.block, frames, signal);
        const auto b = Stream<double>(single, 2, FixedOutput, r.block, frames, signal);
        const std::size_t la = split->GetLatency();
        const std::size_t lb = single.GetLatency();
        double err = 0.0;
        double ref = 0.0;
        // Index k + la in one output and k + lb in the other stand for the same input time. The
        // margin is added on the left because the sizes are unsigned and a subtraction on the
        // right could wrap.
        for (std::size_t k = 4000; k + std::max(la, lb) + 10 < std::min(a[1].size(), b[1].size()); ++k) {
            const double d = a[1][k + la] - b[1][k + lb];
            err += d * d;
            ref += b[1][k + lb] * b[1][k + lb];
        }
        ASSERT_GT(ref, 0.0);
        const double db = 10.0 * std::log10(err / ref);
        EXPECT_LT(db, -150.0) << r.in << " -> " << r.out;
        if (std::getenv("XQ_VERBOSE") != nullptr) {
            std::printf("%u -> %u: %.1f dB, latency %zu (single stage %zu)\n", r.in, r.out, db, la, lb);
        }
    }
}

TEST(ResamplerEngine, ImpulseArrivesAtRatioTimesTimePlusLatency)
{
    for (const Conversion& c : Conversions()) {
        if (c.params.phase < 1.0f) {
            continue;
        }
        EnginePtr e = Make(c.in, c.out, 1, c.mode, c.block, c.params);
        ASSERT_TRUE(e);
        const std::uint32_t g = std::gcd(c.in, c.out);
        const std::uint64_t M = c.in / g;
        const std::uint64_t L = c.out / g;
        // Rounds up to a multiple of M beyond 3000, so the peak falls on an output frame and not
        // between two. For 44100 to 48000, t is 147 * 21 = 3087 and the peak belongs at 3360 plus
        // the latency.
        const std::uint64_t t = M * (3000 / M + 1); // t * out / in is a whole frame
        const auto out = Stream<double>(*e, 1, c.mode, c.block, t + 20000,
                                        [t](std::uint64_t s) { return s == t ? 1.0 : 0.0; });
        std::size_t peak = 0;
        for (std::size_t k = 0; k < out[0].size(); ++k) {
            if (std::fabs(out[0][k]) > std::fabs(out[0][peak])) {
                peak = k;
            }
        }
        EXPECT_EQ(peak, t * L / M + e->GetLatency()) << c.name;
    }
}

TEST(ResamplerEngine, ResetRepeatsTheOutputBitForBit)
{
    for (const Conversion& c : Conversions()) {
        EnginePtr e = Make(c.in, c.out, 2, c.mode, c.block, c.params);
        ASSERT_TRUE(e);
        const auto noise = [](std::uint64_t t) {
            // A repeatable, noise-like sequence: it depends on t alone, so each run sees the same
            // input.
            return std::sin(static_cast<double>(t * t % 9973) * 0.7) * 0.3;
        };
        const auto first = Stream<float>(*e, 2, c.mode, c.block, 5000, noise);
        e->Reset();
        // Comparing whole vectors also checks their lengths, so Reset has to restart the sequence
        // of frame counts as well as clear the history. Initialize with unchanged settings is held
        // to the same standard below.
        const auto second = Stream<float>(*e, 2, c.mode, c.block, 5000, noise);
        EXPECT_EQ(first, second) << c.name;
        e->Initialize(c.params);
        EXPECT_EQ(Stream<float>(*e, 2, c.mode, c.block, 5000, noise), first) << c.name;
    }
}

TEST(ResamplerEngine, ThinnedPhasesAreReported)
{
    EnginePtr thinned = Make(44100, 48001, 1, FixedOutput, 256);
    ASSERT_TRUE(thinned);
    EXPECT_TRUE(thinned->IsRatioApproximated());
    EnginePtr exact = Make(44100, 48000, 1, FixedOutput, 256);
    EXPECT_FALSE(exact->IsRatioApproximated());
    // The two-stage path answers for its second stage (88200 to 48001 Hz is thinned too).
    EnginePtr twoStage = Make(44100, 48001, 1, FixedInput, 256);
    ASSERT_TRUE(twoStage);
    EXPECT_TRUE(twoStage->IsRatioApproximated());
    EXPECT_FALSE(Make(44100, 48000, 1, FixedInput, 256)->IsRatioApproximated());
}

TEST(ResamplerEngine, InitializeWithRefusedSettingsKeepsTheFilter)
{
    EnginePtr e = Make(44100, 48000, 1, FixedOutput, 256);
    const std::uint32_t latency = e->GetLatency();
    FilterParams bad = GetDefaultFilterParams();
    bad.length = 100000;
    e->Initialize(bad);
    // Latency stands in for the filter here, since it grows with the length: the refused length of
    // 100000 must leave it alone, and the valid 200 must still take effect afterwards on the same
    // engine.
    EXPECT_EQ(e->GetLatency(), latency);
    e->Initialize(WithLength(200));
    EXPECT_GT(e->GetLatency(), latency);
}

TEST(ResamplerEngine, ProcessDoesNotAllocate)
{
    for (const Conversion& c : Conversions()) {
        EnginePtr e = Make(c.in, c.out, 2, c.mode, c.block, c.params);
        const std::uint32_t size = std::max(c.block, e->GetMaxFrameCount());
        std::vector<float> a(size, 0.1f), b(size, 0.2f), oa(size), ob(size);
        std::vector<double> da(size, 0.1), db(size, 0.2), doa(size), dob(size);
        const float* in[2] = {a.data(), b.data()};
        float* out[2] = {oa.data(), ob.data()};
        const double* din[2] = {da.data(), db.data()};
        double* dout[2] = {doa.data(), dob.data()};
        // Counting starts only once the engine and all buffers exist, so their own allocations
        // stay out of it. Both sample types and Reset are covered by the count.
        XqTest::AllocationCounter counter;
        for (int i = 0; i < 20; ++i) {
            (void)e->GetBlockFrameCount(0);
            e->Process(in, out);
            e->Process(din, dout);
        }
        e->Reset();
        EXPECT_EQ(counter.Count(), 0u) << c.name;
    }
}

} // namespace

} // namespace ResamplerEngineTests
