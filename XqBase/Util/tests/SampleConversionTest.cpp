/*
 * Checks the conversions between float samples and 8, 16, 24 and 32 bit integers, the dithered
 * narrowing of doubles to float, a buffer of interleaved frames and a recorder of error paths.
 * Conversion results are turned into hex text and compared with what a numpy script prints for the
 * same input. The dither tests start two copies of one generator state, run two forms of the
 * narrowing on them and compare results bit by bit. That works only while both forms draw equally
 * many numbers in the same order, since one extra draw shifts what follows.
 */
#include "XqBase/Util/SampleConversion.h"

#include "XqBase/Util/ClipErrorContext.h"
#include "XqBase/Util/InterleavedFrameBuffer.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <bit>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace SampleConversionTest {

namespace {

// Writes two lowercase digits per byte in memory order, the form Python's bytes.hex() gives. The
// scripts ask for little-endian arrays, so wider samples agree on a little-endian machine.
std::string Hex(const void* p, std::size_t n)
{
    std::string out;
    // Two digits and the terminator.
    char b[3];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02x", static_cast<const uint8_t*>(p)[i]);
        out += b;
    }
    return out;
}

TEST(SampleConversion, FloatToIntegerAndBackMatchNumpy)
{
    // The fixed seed makes a failure repeatable, and the range beyond -1 to 1 sends part of the
    // values through clipping.
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> dist(-1.3f, 1.3f);
    std::vector<float> x(997);
    for (auto& v : x) {
        v = dist(rng);
    }
    // Exact halves, limits and near-limits in every form.
    const float specials[] = {-1.0f,      1.0f,         0.0f,         -0.0f,          0.5f / 128,
                              1.5f / 128, 0.5f / 32768, 2.5f / 32768, 0.5f / 8388608, -0.5f / 8388608,
                              0.9999999f, 0.99999994f,  -1.0000001f,  127.5f / 128};
    // Replaces the first 14 random values; the rest stay random.
    std::memcpy(x.data(), specials, sizeof specials);
    std::ostringstream text;
    for (float v : x) {
        char b[40];
        // The %a form is exact hexadecimal, so float.fromhex in the script gets the same bits,
        // with no decimal rounding between.
        std::snprintf(b, sizeof b, "%a\n", static_cast<double>(v));
        text << b;
    }
    // The reference works in double and prints nine lines: five integer forms, then four
    // conversions back. Rounding differs by form: np.rint takes halves to the even neighbour, so
    // 0.5/128 gives 128 and 1.5/128 gives 130 in 8 bits, while the 24 bit form takes halves away
    // from zero, so 0.5/8388608 gives 1. Its upper clip matters too: 0.99999994 would scale to
    // 8388607.5 and round to 8388608, one past the largest 24 bit value.
    const char* script = R"(
import sys, numpy as np
x = np.array([float.fromhex(l) for l in sys.stdin.read().split()], dtype=np.float32)
d = x.astype(np.float64)
u8 = (np.rint(np.clip(128 * d, -128, 127)) + 128).astype(np.uint8)
s16 = np.clip(np.rint(32768 * d), -32768, 32767).astype('<i2')
c = np.clip(x, np.float32(-1), np.float32(0.9999999)).astype(np.float64) * 8388608
s24v = np.trunc(np.where(c >= 0, c + 0.5, c - 0.5)).astype('<i4')
s24 = s24v.astype('<u4').view(np.uint8).reshape(-1, 4)[:, :3].tobytes()
s32 = np.clip(np.rint(2147483648 * d), -2147483648, 2147483647).astype('<i4')
print(u8.tobytes().hex()); print(s16.tobytes().hex()); print(s24.hex()); print(s32.tobytes().hex()); print(s24v.tobytes().hex())
print(((u8.astype(np.float32) - 128) / np.float32(128)).astype('<f4').tobytes().hex())
print((s16.astype(np.float32) / np.float32(32768)).astype('<f4').tobytes().hex())
print((s24v.astype(np.float32) / np.float32(8388608)).astype('<f4').tobytes().hex())
print((s32.astype(np.float64) / 2147483648).astype('<f4').tobytes().hex())
)";
    const auto py = XqTest::RunPython(script, {}, text.str());
    // Stops here if the script failed, because the lines read below would then be empty; its error
    // output goes into the message.
    ASSERT_EQ(py.exitCode, 0) << py.err;
    std::istringstream lines(py.out);
    // Filled in the order the script prints, so these indexes and the print calls must change
    // together.
    std::string expect[9];
    for (auto& e : expect) {
        std::getline(lines, e);
    }
    const auto n = static_cast<uint32_t>(x.size());
    // Packed 24 bit samples take three bytes each, hence 3 * n here and in the comparison.
    std::vector<uint8_t> u8(n), s24(3 * n);
    std::vector<int16_t> s16(n);
    std::vector<int32_t> s32(n), s24in32(n);
    Util::ConvertFloatToInteger(n, x.data(), u8.data(), Util::kSampleU8);
    Util::ConvertFloatToInteger(n, x.data(), s16.data(), Util::kSampleS16);
    Util::ConvertFloatToInteger(n, x.data(), s24.data(), Util::kSampleS24);
    Util::ConvertFloatToInteger(n, x.data(), s32.data(), Util::kSampleS32);
    Util::ConvertFloatToS24In32(n, x.data(), s24in32.data());
    EXPECT_EQ(Hex(u8.data(), n), expect[0]);
    EXPECT_EQ(Hex(s16.data(), 2 * n), expect[1]);
    EXPECT_EQ(Hex(s24.data(), 3 * n), expect[2]);
    EXPECT_EQ(Hex(s32.data(), 4 * n), expect[3]);
    EXPECT_EQ(Hex(s24in32.data(), 4 * n), expect[4]);

    std::vector<float> back(n);
    Util::ConvertIntegerToFloat(n, u8.data(), back.data(), Util::kSampleU8);
    EXPECT_EQ(Hex(back.data(), 4 * n), expect[5]);
    Util::ConvertIntegerToFloat(n, s16.data(), back.data(), Util::kSampleS16);
    EXPECT_EQ(Hex(back.data(), 4 * n), expect[6]);
    Util::ConvertIntegerToFloat(n, s24.data(), back.data(), Util::kSampleS24);
    EXPECT_EQ(Hex(back.data(), 4 * n), expect[7]);
    // Both 24 bit layouts hold the same numbers, so they share one expected line.
    Util::ConvertS24In32ToFloat(n, s24in32.data(), back.data());
    EXPECT_EQ(Hex(back.data(), 4 * n), expect[7]);
    Util::ConvertIntegerToFloat(n, s32.data(), back.data(), Util::kSampleS32);
    EXPECT_EQ(Hex(back.data(), 4 * n), expect[8]);
}

// Fixed cases whose results can be worked out by hand, with no Python needed.
TEST(SampleConversion, EdgeValues)
{
    const float in[3] = {-1.0f, 0.0f, 1.0f};
    uint8_t u8[3];
    Util::ConvertFloatToU8(3, in, u8);
    // 1.0 scales to 128, is clipped to 127 and moved up by 128 to 255; 0.0 lands on 128, which is
    // 80 in hex.
    EXPECT_EQ(Hex(u8, 3), "0080ff");
    const uint8_t bytes[2] = {0, 255};
    float f[2];
    Util::ConvertU8ToFloat(2, bytes, f);
    EXPECT_EQ(f[0], -1.0f);
    // 255 lies 127 above the midpoint, and 127/128 is 0.9921875, so full scale does not come back
    // as 1.0.
    EXPECT_EQ(f[1], 0.9921875f);
    uint8_t p24[6];
    const float ends[2] = {1.0f, -1.0f};
    Util::ConvertFloatToS24(2, ends, p24);
    // Lowest byte first: ffff7f is 8388607 and 000080 is -8388608.
    EXPECT_EQ(Hex(p24, 6), "ffff7f000080");
    EXPECT_EQ(Util::FloatToS24(0.5f / 8388608), 1);
    // Only the low 24 bits count. The first word has bit 23 set, so it reads as -8388608 though
    // its top byte is zero; the second reads as 8388607 whatever its top byte holds.
    const int32_t words[2] = {0x00800000, 0x7F7FFFFF};
    Util::ConvertS24In32ToFloat(2, words, f);
    EXPECT_EQ(f[0], -1.0f);
    EXPECT_EQ(f[1], 0.99999988f);
    const float nan[1] = {NAN};
    // Starts away from zero, so the 0 expected for NaN must have been written by the conversion.
    int16_t s16 = 7;
    Util::ConvertFloatToS16(1, nan, &s16);
    EXPECT_EQ(s16, 0);
    // Unknown types convert nothing.
    float untouched = 5.0f;
    Util::ConvertIntegerToFloat(1, bytes, &untouched, 9);
    EXPECT_EQ(untouched, 5.0f);
}

TEST(SampleConversion, GeneratorMatchesReferenceAndDitherStaysWithinItsStep)
{
    Util::Xoshiro128PlusState s{1, 2, 3, 4};
    std::string ours;
    for (int i = 0; i < 20; ++i) {
        ours += std::to_string(Util::NextUInt32(s)) + " ";
    }
    // Python integers do not wrap, so the script masks sums and shifts to 32 bits. A number is
    // output from the state before that round changes it. The blank added after the join matches
    // the one that ends the text built above.
    const auto py = XqTest::RunPython(R"(
s = [1, 2, 3, 4]
M = 0xFFFFFFFF
out = []
for _ in range(20):
    out.append((s[0] + s[3]) & M)
    t = (s[1] << 9) & M
    s[2] ^= s[0]; s[3] ^= s[1]; s[1] ^= s[2]; s[0] ^= s[3]; s[2] ^= t
    s[3] = ((s[3] << 11) | (s[3] >> 21)) & M
print(' '.join(map(str, out)) + ' ')
)");
    ASSERT_EQ(py.exitCode, 0) << py.err;
    EXPECT_EQ(ours + "\n", py.out);

    // Two equal states: the first call on one of them must leave it unchanged, or the results for
    // 1.0 below would differ.
    Util::Xoshiro128PlusState a{9, 8, 7, 6}, b = a;
    EXPECT_EQ(Util::DitheredNarrow(a, 1e-31), 0.0f);
    EXPECT_EQ(a.s0, 9u); // nothing drawn
    const float r1 = Util::DitheredNarrow(a, 1.0), r2 = Util::DitheredNarrow(b, 1.0);
    EXPECT_EQ(r1, r2);
    // The floats from 1.0 upwards are 2^-23 apart, about 1.19e-7, so this allows roughly two
    // steps.
    EXPECT_NEAR(r1, 1.0f, 2.5e-7f);
    // Over many draws: within 1.25 steps, centred on x.
    Util::Xoshiro128PlusState g{123, 456, 789, 1011};
    std::mt19937_64 rng(4);
    std::uniform_real_distribution<double> dist(-4.0, 4.0);
    double sumError = 0;
    for (int i = 0; i < 20000; ++i) {
        const double x = dist(rng);
        const float y = Util::DitheredNarrow(g, x);
        int e;
        // frexp puts the mantissa in 0.5 to 1, so e - 24 is the exponent of the float's last bit.
        // For 3.0, e is 2 and the step is 2^-22.
        std::frexp(static_cast<float>(x), &e);
        const double step = std::ldexp(1.0, e - 24);
        EXPECT_LE(std::fabs(y - x), 1.3 * step + step) << x;
        // Counting the error in steps gives large and small values the same weight in the mean.
        sumError += (y - x) / step;
    }
    EXPECT_LT(std::fabs(sumError / 20000), 0.05);
    EXPECT_TRUE(std::isinf(Util::DitheredNarrow(g, 1e300)));
    EXPECT_EQ(Util::DitheredNarrow(g, NAN), 0.0f);
}

// The narrowing's exponent arithmetic on bits gives what frexp and ldexp give, over magnitudes from
// just above the cut-off to beyond float range, both signs and values that round up to a power of two.
TEST(DitheredNarrow, SameAsFrexpAndLdexp)
{
    // The narrowing written out with library calls, as the yardstick for the bit arithmetic. The
    // negated comparison also catches NaN, which returns 0 like the tiny values. These exits and
    // the one for infinity come before the draws, so they leave the state alone.
    auto reference = [](Util::Xoshiro128PlusState& state, double x) {
        if (!(std::fabs(x) > 1e-30))
            return 0.0f;
        const float f = static_cast<float>(x);
        if (!std::isfinite(f))
            return f;
        int e = 0;
        const float mf = std::frexp(f, &e);
        // The rounding error of the narrowing, measured on the mantissa scale. It is at most
        // 2^-25, so the factor below runs from 0.56 to about 1.25 steps.
        const double d = std::fabs(static_cast<double>(mf) - std::ldexp(x, -e));
        const double step = std::ldexp(1.0, e - 24);
        // Two separate statements fix which draw comes first; inside one expression the order
        // would be open.
        const float u1 = Util::NextFloat(state);
        const float u2 = Util::NextFloat(state);
        return static_cast<float>(x + (static_cast<double>(u2) - static_cast<double>(u1)) * step * (0.56 + 23000000.0 * d));
    };
    Util::Xoshiro128PlusState ours{1, 2, 3, 4}, theirs = ours;
    std::mt19937_64 rng(9);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-100, 130);
    for (int i = 0; i < 200000; ++i) {
        // The exponents pass both ends: 2^-100 is about 7.9e-31, below the cut-off, and 2^130 is
        // beyond the float range.
        double x = std::ldexp(mantissa(rng), exponent(rng));
        if (i % 7 == 0)
            x = std::nextafter(std::ldexp(1.0, exponent(rng)), 0.0) * (i % 2 ? 1 : -1);
        // The first double above the cut-off, which must still draw. It replaces the value chosen
        // above when i divides by both 7 and 11.
        if (i % 11 == 0)
            x = (i % 2 ? 1.0 : -1.0) * std::nextafter(1e-30, 1.0);
        const float a = Util::DitheredNarrow(ours, x);
        const float b = reference(theirs, x);
        // Comparing bits tells 0.0 from -0.0, which == would not. The states are not compared
        // here, but a missing or extra draw would show in later values.
        ASSERT_EQ(std::bit_cast<std::uint32_t>(a), std::bit_cast<std::uint32_t>(b)) << x;
    }
}

// The block form, in its build for this processor and in the baseline one, against the per-sample
// one: the same bits and the same state afterwards, for runs that all draw, runs broken by values
// that draw nothing (zero, tiny, NaN, beyond float range), values from 1e-30 to beyond 1e38 and just
// below powers of two (which round up to the next float exponent), and lengths around the block
// form's chunks and its generator lanes of 32 and 128 values.
TEST(DitheredNarrow, BlockSameAsPerSample)
{
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> dist(-2.0, 2.0);
    std::uniform_int_distribution<int> exponent(-99, 127);
    // None of these six draws: the first four return 0 and the last two an infinity. -1e-30 sits
    // exactly on the cut-off, which counts as too small.
    const double breaks[] = {0.0, 1e-31, -1e-30, NAN, 1e300, -INFINITY};
    for (const auto kernels : {XqPlatform::Vector::Kernels::Best, XqPlatform::Vector::Kernels::Baseline})
        for (const std::uint32_t count : {0u, 3u, 32u, 64u, 65u, 95u, 255u, 256u, 257u, 1023u, 1024u, 1030u, 1115u, 2300u}) {
            // 0 puts in no break values, 1 makes the whole run of them, and 97 spaces them out. As
            // 97 leaves 1 when divided by 6, successive breaks step through the table in turn.
            for (const int every : {0, 1, 97}) {
                std::vector<double> x(count);
                for (std::uint32_t i = 0; i < count; ++i) {
                    x[i] = every != 0 && i % every == 0 ? breaks[i % 6] : dist(rng);
                    if (every == 0 && i % 3 != 0) {
                        // The lowest power, 2^-99, is about 1.58e-30, so a value just below it is
                        // still above the cut-off and draws.
                        x[i] = i % 5 == 0
                                   ? std::nextafter(std::ldexp(x[i] < 0 ? -1.0 : 1.0, exponent(rng)), 0.0)
                                   : std::ldexp(x[i], exponent(rng));
                    }
                }
                Util::Xoshiro128PlusState block{11, 22, 33, 44}, single = block;
                // One element more than the run, set to 7, shows whether the block form writes
                // past its count.
                std::vector<float> y(count + 1, 7.0f);
                Util::DitheredNarrowBlock(block, x.data(), y.data(), count, kernels);
                for (std::uint32_t i = 0; i < count; ++i) {
                    const float r = Util::DitheredNarrow(single, x[i]);
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(y[i]), std::bit_cast<std::uint32_t>(r))
                        << count << " " << every << " " << i
                        << (kernels == XqPlatform::Vector::Kernels::Baseline ? " baseline" : "");
                }
                EXPECT_EQ(y[count], 7.0f);
                // Equal states mean that a caller can go on with either form and get the same
                // numbers.
                EXPECT_EQ(block.s0, single.s0);
                EXPECT_EQ(block.s1, single.s1);
                EXPECT_EQ(block.s2, single.s2);
                EXPECT_EQ(block.s3, single.s3);
            }
        }
}

// Several runs on one state, in both builds, against the per-sample form over the runs in turn: run
// lengths whose ends fall inside a chunk of the runs together, runs shorter than a chunk, and a
// value that draws nothing in the chunk that spans two runs.
TEST(DitheredNarrow, RunsSameAsPerSampleInTurn)
{
    std::mt19937_64 rng(6);
    std::uniform_real_distribution<double> dist(-1.5, 1.5);
    // zeroAt counts through the runs in turn, and ~0u matches no position. With two runs of 1115,
    // 1200 is value 85 of the second; with three runs of 700, 1399 is the last value of the
    // second.
    struct Case {
        std::uint32_t runs, count, zeroAt;
    };
    const Case cases[] = {{2, 1114, ~0u}, {2, 1115, 1200}, {3, 700, 1399}, {2, 90, ~0u},
                          {5, 3, 7},      {1, 1030, ~0u},  {2, 0, ~0u}};
    for (const auto kernels : {XqPlatform::Vector::Kernels::Best, XqPlatform::Vector::Kernels::Baseline})
        for (const Case& k : cases) {
            std::vector<std::vector<double>> x(k.runs, std::vector<double>(k.count));
            std::vector<std::vector<float>> y(k.runs, std::vector<float>(k.count + 1, 7.0f));
            std::vector<const double*> sources;
            std::vector<float*> destinations;
            for (std::uint32_t r = 0; r < k.runs; ++r) {
                for (std::uint32_t i = 0; i < k.count; ++i)
                    x[r][i] = r * k.count + i == k.zeroAt ? 0.0 : dist(rng);
                // The outer and inner vectors have their final sizes already, so the pointers
                // collected here stay valid.
                sources.push_back(x[r].data());
                destinations.push_back(y[r].data());
            }
            Util::Xoshiro128PlusState runs{5, 6, 7, 8}, single = runs;
            Util::DitheredNarrowRuns(runs, sources.data(), destinations.data(), k.runs, k.count, kernels);
            // Going run by run with one state sets the rule: a run's draws begin where those of
            // the run before ended.
            for (std::uint32_t r = 0; r < k.runs; ++r) {
                for (std::uint32_t i = 0; i < k.count; ++i) {
                    const float expected = Util::DitheredNarrow(single, x[r][i]);
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(y[r][i]), std::bit_cast<std::uint32_t>(expected))
                        << k.runs << "x" << k.count << " run " << r << " value " << i
                        << (kernels == XqPlatform::Vector::Kernels::Baseline ? " baseline" : "");
                }
                EXPECT_EQ(y[r][k.count], 7.0f);
            }
            EXPECT_EQ(runs.s0, single.s0);
            EXPECT_EQ(runs.s1, single.s1);
            EXPECT_EQ(runs.s2, single.s2);
            EXPECT_EQ(runs.s3, single.s3);
        }
}

// Follows one buffer through filling, partial reading and a write that needs both the moved
// remainder and more room. The default frame takes 4 bytes, so 1024 frames fill 4096 bytes.
TEST(InterleavedFrameBuffer, CompactsThenGrows)
{
    Util::InterleavedFrameBuffer fb;
    std::vector<uint8_t> frames(2000 * 4);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        frames[i] = static_cast<uint8_t>(i * 7);
    }
    fb.Write(frames.data(), 1024);
    EXPECT_EQ(fb.buffer.size(), 4096u);
    EXPECT_EQ(fb.writeOffset, 4096u);
    std::vector<uint8_t> out(1000 * 4);
    EXPECT_EQ(fb.Read(out.data(), 1000), 1000u);
    EXPECT_EQ(out[5], frames[5]);
    // 24 frames, 96 bytes, are still unread. They move to the front, and 96 + 8000 = 8096 bytes
    // need a buffer grown to 8192.
    fb.Write(frames.data(), 2000);
    EXPECT_EQ(fb.readOffset, 0u);
    EXPECT_EQ(fb.buffer.size(), 8192u);
    EXPECT_EQ(fb.writeOffset, 8096u);
    EXPECT_EQ(fb.GetAvailableFrames(), 2024u);
    std::vector<uint8_t> all(2024 * 4);
    // Asking for more than is there returns what is there, and the target holds just those 2024
    // frames.
    EXPECT_EQ(fb.Read(all.data(), 5000), 2024u);
    EXPECT_EQ(std::memcmp(all.data(), frames.data() + 4000, 96), 0); // the 24 moved frames first
    EXPECT_EQ(std::memcmp(all.data() + 96, frames.data(), 8000), 0);
    EXPECT_EQ(fb.Read(all.data(), 1), 0u);

    Util::InterleavedFrameBuffer mono;
    mono.channels = 1;
    mono.bytesPerSample = 3;
    const uint8_t one[3] = {1, 2, 3};
    mono.Write(one, 1);
    uint8_t got[3];
    EXPECT_EQ(mono.Read(got, 4), 1u);
    EXPECT_EQ(Hex(got, 3), "010203");
    // With no channels a frame has no size; the write stores nothing and the count is 0.
    mono.channels = 0;
    mono.Write(one, 1);
    EXPECT_EQ(mono.GetAvailableFrames(), 0u);
}

// Steps form a path, and Pop removes a step only if it is the last one. The first error freezes
// path, message and code, so the later SetError, Push and Pop change nothing in the text.
TEST(ClipErrorContext, FirstErrorAndPath)
{
    Neuron::ClipErrorContext c("Clip");
    c.Push("Decoding file");
    c.Push("Opening temp file");
    c.Pop("Decoding file"); // not the last step
    c.Pop("Opening temp file");
    c.Push("Reading");
    c.Pop("Reading");
    EXPECT_EQ(c.ToText().StdString(), "Clip:Decoding file");
    c.SetError("Opening temp file", 0x80070002u);
    c.SetError("later", 5);
    c.Push("ignored");
    c.Pop("Decoding file");
    EXPECT_EQ(c.ToText().StdString(), "Clip:Decoding file:Opening temp file:0x80070002");
    EXPECT_EQ(c.GetCode(), 0x80070002u);

    // An empty name is left out with its colon, and code 0 adds no number at the end.
    Neuron::ClipErrorContext unnamed("");
    unnamed.Push("Step");
    unnamed.SetError("bad", 0);
    EXPECT_EQ(unnamed.ToText().StdString(), "Step:bad");
    Neuron::ClipErrorContext bare("");
    bare.SetError("bad", 255);
    EXPECT_EQ(bare.ToText().StdString(), "bad:0xFF");
}

} // namespace

} // namespace SampleConversionTest
