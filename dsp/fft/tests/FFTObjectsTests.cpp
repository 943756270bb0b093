/*
 * Checks the FFT classes against NumPy through an external script, by running the inverse on the
 * forward result, and by asking for sizes they have to refuse. Real spectra are stored as
 * interleaved real and imaginary values, so n samples need 2 * (n / 2 + 1) numbers. Inputs are
 * seeded noise or fixed formulas, so a failure repeats on the next run. The real-length test sends
 * all its inputs to one script run and then walks the flat output.
 */
#include "dsp/fft/FFTImpl.h"
#include "dsp/fft/RealFFT.h"
#include "dsp/fft/tests/OracleSupport.h"
#include "tools/testsupport/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using FftTest::Noise;

// The order is the smallest k with 2^k >= n, with 0 mapped to order 0. 1000 lies between 512 and
// 1024 and gives 10, while 1025 just passes 1024 and gives 11.
TEST(FFTOrder, SmallestCoveringPower)
{
    EXPECT_EQ(DSP::FFTOrder(0), 0u);
    EXPECT_EQ(DSP::FFTOrder(1), 0u);
    EXPECT_EQ(DSP::FFTOrder(1000), 10u);
    EXPECT_EQ(DSP::FFTOrder(1024), 10u);
    EXPECT_EQ(DSP::FFTOrder(1025), 11u);
    IPP::FFTImpl_Float fft(0, 1000);
    EXPECT_EQ(fft.GetLength(), 1024u);
}

TEST(FFTImpl, UnsupportedOrderIsRefused)
{
    // x holds four floats, so Forward has to return its negative status before it touches a
    // transform's worth of data.
    IPP::FFTImpl_Float fft(40, 0);
    EXPECT_FALSE(fft.IsValid());
    float x[4] = {};
    EXPECT_LT(fft.Forward(x, x), 0);
}

// CCS bins of every length against numpy.fft.rfft, and the inverse of the forward.
TEST(RealFFT, MatchesNumpyAndRoundTrips)
{
    const unsigned lengths[] = {1, 2, 6, 7, 8, 64, 100, 1000, 1024, 4096, 4097};
    std::vector<std::vector<double>> inputs;
    for (unsigned n : lengths) {
        auto x = Noise(n, n);
        inputs.emplace_back(x.begin(), x.end());
    }
    // Each spectrum becomes re, im, re, im and so on, joined in the order of lengths. The index at
    // below therefore moves on by 2 * bins per length.
    const std::string script = std::string(FftTest::kPrelude) +
                               "r = []\n"
                               "for x in L:\n"
                               "    X = np.fft.rfft(x)\n"
                               "    r += list(np.column_stack([X.real, X.imag]).ravel())\n"
                               "out(r)\n";
    const auto expected = FftTest::Oracle(script, FftTest::Lines(inputs));
    std::size_t at = 0;
    for (std::size_t t = 0; t < std::size(lengths); ++t) {
        const unsigned n = lengths[t];
        const unsigned bins = n / 2 + 1;
        DSP::RealFFT fft(n);
        EXPECT_EQ(fft.IsPowerOfTwo(), (n & (n - 1)) == 0);
        std::vector<float> x(inputs[t].begin(), inputs[t].end());
        std::vector<float> spectrum(2 * bins + 2, 0.0f);
        std::vector<float> back(n, 0.0f);
        {
            // The buffers are built before this scope, so the count covers just the two
            // transforms.
            XqTest::AllocationCounter counter;
            fft.Forward(x.data(), spectrum.data());
            fft.Inverse(spectrum.data(), back.data());
            EXPECT_EQ(counter.Count(), 0u);
        }
        // Rounding error grows with the length: n = 1024 allows 2e-5 * 32 * 11 = 0.00704. The
        // factor 2 inside the logarithm keeps the tolerance above zero for n = 1.
        const double tol = 2e-5 * std::sqrt(static_cast<double>(n)) * std::log2(2.0 * n);
        ASSERT_LE(at + 2 * bins, expected.size());
        for (unsigned k = 0; k < 2 * bins; ++k) {
            EXPECT_NEAR(spectrum[k], expected[at + k], tol) << "n=" << n << " k=" << k;
        }
        at += 2 * bins;
        // The DC bin of a real signal has no imaginary part. A packed layout that stores another
        // value in this slot would fail here.
        EXPECT_NEAR(spectrum[1], 0.0f, tol);
        for (unsigned i = 0; i < n; ++i) {
            EXPECT_NEAR(back[i], x[i], 1e-5) << "n=" << n;
        }
    }
}

TEST(RealFFT, SizesAndCopies)
{
    DSP::RealFFT empty(0);
    EXPECT_EQ(empty.GetSize(), 0u);
    empty.SetSize(0);
    EXPECT_EQ(empty.GetSize(), 0u);

    // Bluestein's convolution needs at least 2n - 1 points, rounded up to a power of two: 11
    // becomes 16 for n = 6, and n = 1 needs one point. Forward returns the bin count n / 2 + 1,
    // which is 4 for both 6 and 7.
    DSP::BluesteinFFT six(6);
    EXPECT_EQ(six.GetFFTLength(), 16u);
    float x6[6] = {1, 2, 3, 4, 5, 6};
    float s6[8];
    EXPECT_EQ(six.Forward(x6, s6), 4u);
    EXPECT_NEAR(s6[0], 21.0f, 1e-4);
    DSP::BluesteinFFT seven(7);
    float x7[7] = {1, 0, 0, 0, 0, 0, 0};
    float s7[8];
    EXPECT_EQ(seven.Forward(x7, s7), 4u);
    DSP::BluesteinFFT one(1);
    EXPECT_EQ(one.GetFFTLength(), 1u);
    float x1 = 3.5f;
    float s1[2];
    EXPECT_EQ(one.Forward(&x1, s1), 1u);
    EXPECT_NEAR(s1[0], 3.5f, 1e-6);

    DSP::RealFFT a(512);
    DSP::RealFFT b(600);
    // The target changes from a power of two to a general length, so the assignment has to replace
    // the kind of transform as well as the size.
    a = b;
    EXPECT_EQ(a.GetSize(), 600u);
    EXPECT_FALSE(a.IsPowerOfTwo());
    float in[600];
    for (int i = 0; i < 600; ++i) {
        in[i] = static_cast<float>(i % 7);
    }
    float sa[602];
    float sb[602];
    a.Forward(in, sa);
    b.Forward(in, sb);
    for (int i = 0; i < 602; ++i) {
        EXPECT_EQ(sa[i], sb[i]);
    }
}

TEST(FFTImpl, ComplexAndDoubleRoundTrip)
{
    IPP::FFTImpl_Complex_Float cf(0, 64);
    std::vector<IPP::Complex_Float> c(64), C(64), back(64);
    for (int i = 0; i < 64; ++i) {
        c[i] = {std::sin(0.3f * i), std::cos(0.7f * i)};
    }
    cf.Forward(c.data(), C.data());
    cf.Inverse(C.data(), back.data());
    for (int i = 0; i < 64; ++i) {
        EXPECT_NEAR(back[i].re, c[i].re, 1e-5);
        EXPECT_NEAR(back[i].im, c[i].im, 1e-5);
    }
    DSP::FFTImpl<double> fd(256);
    std::vector<double> x(256), X(258), y(256);
    for (int i = 0; i < 256; ++i) {
        x[i] = std::sin(0.01 * i * i);
    }
    fd.Forward(x.data(), X.data());
    fd.Inverse(X.data(), y.data());
    for (int i = 0; i < 256; ++i) {
        EXPECT_NEAR(y[i], x[i], 1e-12);
    }
}

} // namespace

namespace {

// Split real and imaginary arrays against numpy.fft.fft, and back.
TEST(FFTStates, SplitComplexMatchesNumpy)
{
    auto state = IPP::AllocateFFTState<IPP::FFTState_Complex_Double>(5);
    ASSERT_TRUE(state);
    EXPECT_FALSE(IPP::AllocateFFTState<IPP::FFTState_Complex_Double>(40));
    std::vector<std::uint8_t> work(state->workBufferSize + 64);
    // Moves up to the next 64-byte boundary, for which the vector has 64 spare bytes. An address
    // with remainder 16 moves by 48; the outer modulo turns a move of 64 into 0.
    void* aligned = work.data() + (64 - reinterpret_cast<std::uintptr_t>(work.data()) % 64) % 64;
    const auto re = FftTest::Noise(32, 1), im = FftTest::Noise(32, 2);
    std::vector<double> r(re.begin(), re.end()), i(im.begin(), im.end()), outRe(32), outIm(32), backRe(32),
        backIm(32);
    IPP::Forward(*state, r.data(), i.data(), outRe.data(), outIm.data(), aligned);
    IPP::Inverse(*state, outRe.data(), outIm.data(), backRe.data(), backIm.data(), aligned);
    // The script prints the 32 real parts first and then the 32 imaginary parts, hence want[32 +
    // k] below.
    const auto want =
        FftTest::Oracle(std::string(FftTest::kPrelude) +
                            "X = np.fft.fft(L[0] + 1j * L[1])\nout(np.concatenate([X.real, X.imag]))\n",
                        FftTest::Lines({r, i}));
    ASSERT_EQ(want.size(), 64u);
    for (int k = 0; k < 32; ++k) {
        EXPECT_NEAR(outRe[k], want[k], 1e-12);
        EXPECT_NEAR(outIm[k], want[32 + k], 1e-12);
        EXPECT_NEAR(backRe[k], r[k], 1e-14);
        EXPECT_NEAR(backIm[k], i[k], 1e-14);
    }
    auto single = IPP::AllocateFFTState<IPP::FFTState_Complex_Float>(3);
    ASSERT_TRUE(single);
}

} // namespace
