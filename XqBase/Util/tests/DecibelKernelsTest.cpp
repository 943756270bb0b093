/*
 * Compares the decibel kernels with float64 results that numpy computes from the same float32
 * inputs. The exact array conversions work in lanes of four with a tail for the rest, so edge
 * values are placed in both parts and counts are chosen around the lane size. The fast
 * approximations are checked for exact results at chosen points, for their behaviour at the
 * limits, and for their worst error over random inputs. One test also makes sure that the array
 * kernels do not allocate.
 */
#include "XqBase/Util/DecibelKernels.h"

#include "tools/testsupport/AllocationCounter.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// float64 reference of the exact array conversions, computed by numpy from the float32 inputs.
std::vector<double> NumpyReference(const std::vector<float>& in, const char* expression)
{
    std::ostringstream text;
    // Nine significant digits are enough for a float32 to read back as the same value, so numpy
    // works on the very inputs the kernel gets.
    text.precision(9);
    for (float v : in) {
        text << v << '\n';
    }
    // The expression is evaluated with x as the float64 input array and must give one result per
    // input. Converting to a Python float before repr makes each line a plain number that reads
    // back to the same double.
    const std::string script = std::string("import sys, numpy as np\n"
                                           "x = np.array([float(l) for l in sys.stdin if l.strip()], "
                                           "dtype=np.float32).astype(np.float64)\n"
                                           "y = ") +
                               expression +
                               "\n"
                               "sys.stdout.write('\\n'.join(repr(float(v)) for v in y))\n";
    const auto result = XqTest::RunPython(script, {}, text.str());
    // The ASSERT macros need a void function, so a failed script is recorded here and the callers
    // check the number of results.
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::vector<double> out;
    std::istringstream lines(result.out);
    std::string line;
    while (std::getline(lines, line)) {
        out.push_back(std::stod(line));
    }
    return out;
}

// A fixed seed per caller keeps the inputs the same from run to run with a given standard library.
std::vector<float> RandomValues(std::size_t n, float lo, float hi, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(lo, hi);
    std::vector<float> v(n);
    for (auto& x : v) {
        x = dist(rng);
    }
    return v;
}

// Covers no input, tails without a lane (1 and 3), one full lane (4), and a lane or many lanes
// followed by a single tail element: 2049 is 512 * 4 + 1.
const uint32_t kCounts[] = {0, 1, 3, 4, 5, 2049};

TEST(DecibelKernels, AmpToDBArrayMatchesNumpyInPlaceAndOutOfPlace)
{
    auto input = RandomValues(2049, 0.0f, 10.0f, 1);
    // Edge values in both the lane part and the tail part.
    const float specials[] = {0.0f, 1.0f, 10.0f, 1e-30f, 1e-20f, 1e-10f, 0.5f, 1e-38f};
    // The specials are mirrored at both ends. With count 2049, index 2048 is the whole tail and
    // gets the first of them, 0.0.
    for (std::size_t i = 0; i < std::size(specials); ++i) {
        input[i] = specials[i];
        input[2048 - i] = specials[i];
    }
    for (uint32_t count : kCounts) {
        std::vector<float> in(input.begin(), input.begin() + count);
        // The floor of 1e-20 turns silence into -400 dB instead of minus infinity.
        const auto ref = NumpyReference(in, "20*np.log10(np.maximum(x, 1e-20))");
        ASSERT_EQ(ref.size(), count);
        // The -1 fill makes an element that the kernel did not write stand out.
        std::vector<float> out(count, -1.0f), inPlace = in;
        DSP::AmpToDBArray(count, in.data(), out.data());
        DSP::AmpToDBArray(count, inPlace.data(), inPlace.data());
        for (uint32_t i = 0; i < count; ++i) {
            // The tolerance grows with the magnitude, as float rounding does: at -400 dB it is
            // 2e-5 + 4e-4.
            EXPECT_NEAR(out[i], ref[i], 2e-5 + 1e-6 * std::fabs(ref[i])) << "count " << count << " i " << i;
            EXPECT_EQ(out[i], inPlace[i]);
        }
    }
}

TEST(DecibelKernels, DBToAmpArrayMatchesNumpyInPlaceAndOutOfPlace)
{
    auto input = RandomValues(2049, -420.0f, 100.0f, 2);
    // The cut to zero lies strictly below -400, so -400 itself still converts to about 1e-20 while
    // -400.5 gives 0. 760 dB is 10^38, close to the largest float.
    const float specials[] = {-400.0f, -400.5f, 0.0f, -399.99f, 20.0f, -1000.0f, 760.0f, 6.0206f};
    for (std::size_t i = 0; i < std::size(specials); ++i) {
        input[i] = specials[i];
        input[2048 - i] = specials[i];
    }
    for (uint32_t count : kCounts) {
        std::vector<float> in(input.begin(), input.begin() + count);
        // Lanes clamp the exponent at 88.376; the reference does the same.
        const auto ref = NumpyReference(
            in, "np.where(x < -400, 0.0, np.exp(np.minimum(x*np.log(10)/20, 88.3762626647949)))");
        ASSERT_EQ(ref.size(), count);
        std::vector<float> out(count, -1.0f), inPlace = in;
        DSP::DBToAmpArray(count, in.data(), out.data());
        DSP::DBToAmpArray(count, inPlace.data(), inPlace.data());
        for (uint32_t i = 0; i < count; ++i) {
            // An exact zero is handled first, since the ratio test below would divide by it.
            if (ref[i] == 0.0) {
                EXPECT_EQ(out[i], 0.0f) << in[i];
            } else if (std::isinf(out[i])) {
                EXPECT_GT(ref[i], 3e38) << in[i]; // only the tail may overflow
            } else {
                // A relative error is used because the amplitudes span dozens of powers of ten.
                EXPECT_NEAR(out[i] / ref[i], 1.0, 2e-5) << "count " << count << " i " << i << " x " << in[i];
            }
            EXPECT_EQ(out[i], inPlace[i]);
        }
    }
}

TEST(DecibelKernels, ExactConversionEdgeValues)
{
    // Same values through the lanes (first four) and the tail (fifth).
    for (uint32_t lane : {0u, 4u}) {
        // Just one element changes per step; the others stay at 1, so a result in the wrong place
        // would show.
        float in[5] = {1, 1, 1, 1, 1}, out[5];
        in[lane] = 0.0f;
        DSP::AmpToDBArray(5, in, out);
        EXPECT_NEAR(out[lane], -399.99997f, 1e-3f);
        in[lane] = 1.0f;
        DSP::AmpToDBArray(5, in, out);
        EXPECT_EQ(out[lane], 0.0f);
        in[lane] = -400.0f;
        DSP::DBToAmpArray(5, in, out);
        EXPECT_NEAR(out[lane], 1e-20f, 1e-25f);
        in[lane] = -400.5f;
        DSP::DBToAmpArray(5, in, out);
        EXPECT_EQ(out[lane], 0.0f);
        in[lane] = 0.0f;
        DSP::DBToAmpArray(5, in, out);
        EXPECT_NEAR(out[lane], 1.0f, 1e-7f);
    }
    // Custom records.
    float in[5] = {-10, -5, 0, 1, -10}, out[5];
    // With these parameters inputs below -6 become 7, and the rest go through exp with factor 1:
    // -10 gives 7 and -5 gives exp(-5).
    DSP::DBToAmpArray(5, in, out, DSP::DBToAmpParams{-6.0f, 7.0f, 1.0f});
    EXPECT_EQ(out[0], 7.0f);
    EXPECT_EQ(out[4], 7.0f);
    EXPECT_NEAR(out[1], std::exp(-5.0f), 1e-6f);
    EXPECT_NEAR(out[3], std::exp(1.0f), 1e-5f);
    float amps[5] = {0, 0.5f, 1, 2, 0};
    // Factor 1 leaves the natural logarithm, and the floor 0.25 turns an input of 0 into
    // log(0.25), about -1.386.
    DSP::AmpToDBArray(5, amps, out, DSP::AmpToDBParams{1.0f, 0.25f});
    EXPECT_NEAR(out[0], std::log(0.25f), 1e-6f);
    EXPECT_NEAR(out[4], std::log(0.25f), 1e-6f);
    EXPECT_NEAR(out[3], std::log(2.0f), 1e-6f);
    // The floor alone is given here: 0 is raised to 0.5 before the logarithm, while 1 is above it
    // and gives exactly 0.
    DSP::LogArray(5, amps, out, DSP::LogParams{0.5f});
    EXPECT_NEAR(out[0], std::log(0.5f), 1e-6f);
    EXPECT_EQ(out[2], 0.0f);
}

TEST(DecibelKernels, FastFunctionsExactPointsAndLimits)
{
    EXPECT_EQ(DSP::FastAmpToDB(0.0f), -400.0f);
    EXPECT_EQ(DSP::FastAmpToDB(-0.0f), -400.0f);
    EXPECT_EQ(DSP::FastAmpToDBFine(0.0f), -400.0f);
    EXPECT_EQ(DSP::FastAmpToDB(1.0f), 0.0f);
    // Doubling the amplitude adds one to log2, so 2 and 0.5 must give plus and minus the same
    // constant, bit for bit.
    EXPECT_EQ(DSP::FastAmpToDB(2.0f), DSP::kLog2ToDB);
    EXPECT_EQ(DSP::FastAmpToDB(0.5f), -DSP::kLog2ToDB);
    EXPECT_NEAR(DSP::kLog2ToDB, 6.0206f, 1e-4f);
    EXPECT_NEAR(DSP::kDBToLog2, 0.1660964f, 1e-6f);
    EXPECT_EQ(DSP::kDBToLog2, std::log2(10.0f) / 20.0f);
    // Powers of two are exact in both accuracies, subnormal-free range.
    for (int k = -125; k <= 127; ++k) {
        const float x = std::ldexp(1.0f, k);
        EXPECT_EQ(DSP::FastLog2(x), static_cast<float>(k)) << k;
        EXPECT_EQ(DSP::FastLog2Fine(x), static_cast<float>(k)) << k;
        EXPECT_EQ(DSP::FastAmpToDBFine(x), static_cast<float>(k) * DSP::kLog2ToDB) << k;
    }
    EXPECT_NEAR(DSP::FastDBToAmp(-400.0f), 1e-20f, 2e-21f);
    EXPECT_EQ(DSP::FastDBToAmp(-401.0f), 0.0f);
    EXPECT_EQ(DSP::FastDBToAmp(0.0f), 1.0f);
    EXPECT_EQ(DSP::FastDBToAmpFine(0.0f), 1.0f);
    // -3: n = -4 with fraction 1, so P(1) / 16.
    EXPECT_EQ(DSP::FastExp2(-3.0f), (1.0f + 0.6934787f + 0.23392968f + 0.07211338f) / 16.0f);
    EXPECT_TRUE(std::isinf(DSP::FastExp2(128.0f)));
    EXPECT_TRUE(std::isinf(DSP::FastExp2Fine(1e9f)));
    // The cut to zero comes at -126, although 2^-126 is still a normal float.
    EXPECT_EQ(DSP::FastExp2(-126.0f), 0.0f);
    EXPECT_EQ(DSP::FastExp2(-1e9f), 0.0f);
    EXPECT_TRUE(std::isnan(DSP::FastExp2(NAN)));

    float in[3] = {0.0f, 1.0f, 4.0f}, out[3];
    DSP::FastAmpToDBArray(3, in, out);
    EXPECT_EQ(out[0], -400.0f);
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_EQ(out[2], 2.0f * DSP::kLog2ToDB);
}

TEST(DecibelKernels, ArrayKernelsDoNotAllocate)
{
    std::vector<float> spectrum(2049, 0.25f), out(2049);
    // Created after both vectors, so that their own allocations stay out of the count.
    XqTest::AllocationCounter counter;
    DSP::AmpToDBArray(2049, spectrum.data(), out.data());
    DSP::DBToAmpArray(2049, out.data(), out.data());
    DSP::FastAmpToDBArray(2049, spectrum.data(), out.data());
    DSP::LogArray(2049, spectrum.data(), out.data(), DSP::LogParams{});
    EXPECT_EQ(counter.Count(), 0u);
    // The last kernel to write out was LogArray, so the final element, which is in the tail, holds
    // log(0.25).
    EXPECT_NEAR(out[2048], std::log(0.25f), 1e-6f);
}

TEST(DecibelKernels, FastFunctionsApproximateNumpy)
{
    // The range stays well above the floor, so the approximation itself is measured and not the
    // clamp.
    const auto amps = RandomValues(500, 1e-6f, 100.0f, 3);
    const auto log2Ref = NumpyReference(amps, "np.log2(x)");
    const auto dbs = RandomValues(500, -120.0f, 30.0f, 4);
    const auto ampRef = NumpyReference(dbs, "10**(x/20)");
    ASSERT_EQ(log2Ref.size(), 500u);
    ASSERT_EQ(ampRef.size(), 500u);
    double worstCoarse = 0, worstFine = 0, worstExpCoarse = 0, worstExpFine = 0;
    for (int i = 0; i < 500; ++i) {
        // Logarithms are judged by absolute error and amplitudes by relative error. The two match
        // in meaning, since a fixed error in a logarithm is a fixed ratio in the amplitude.
        worstCoarse = std::max(worstCoarse, std::fabs(DSP::FastLog2(amps[i]) - log2Ref[i]));
        worstFine = std::max(worstFine, std::fabs(DSP::FastLog2Fine(amps[i]) - log2Ref[i]));
        worstExpCoarse = std::max(worstExpCoarse, std::fabs(DSP::FastDBToAmp(dbs[i]) / ampRef[i] - 1));
        worstExpFine = std::max(worstExpFine, std::fabs(DSP::FastDBToAmpFine(dbs[i]) / ampRef[i] - 1));
    }
    // An error of 5e-3 in log2 is about 0.03 dB.
    EXPECT_LT(worstCoarse, 5e-3);
    EXPECT_LT(worstFine, 5e-5);
    EXPECT_LT(worstExpCoarse, 5e-3);
    EXPECT_LT(worstExpFine, 5e-5);
    EXPECT_LT(worstFine, worstCoarse);
    EXPECT_LT(worstExpFine, worstExpCoarse);
}

} // namespace
