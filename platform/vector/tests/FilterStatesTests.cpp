/*
 * Checks recursive and finite filters against arithmetic done independently of the library. Each
 * test asks for the byte size, allocates that much, has the init call set a state or spec pointer
 * using that memory, then filters. The memory vectors therefore have to stay alive and unresized
 * until the last filter call. Refused arguments are checked by their status codes.
 */
#include "platform/vector/FilterStates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

namespace V = XqPlatform::Vector;

// A direct form of order 2 and the same section as a biquad give the same output, which equals
// the difference equation evaluated by hand.
TEST(FilterStates, IirFormsAgreeWithDifferenceEquation)
{
    const double taps[6] = {0.3, 0.2, 0.1, 2.0, -0.6, 0.2}; // a0 = 2: normalised
    int directBytes = 0, biquadBytes = 0;
    ASSERT_EQ(V::IirGetStateSize<double>(V::IirForm::Direct, 2, &directBytes), V::Status::Ok);
    ASSERT_EQ(V::IirGetStateSize<double>(V::IirForm::BiQuad, 1, &biquadBytes), V::Status::Ok);
    std::vector<unsigned char> m1(directBytes), m2(biquadBytes);
    V::IirState<double>* direct = nullptr;
    V::IirState<double>* biquad = nullptr;
    ASSERT_EQ(V::IirInit<double>(V::IirForm::Direct, &direct, taps, 2, nullptr, m1.data()), V::Status::Ok);
    ASSERT_EQ(V::IirInit<double>(V::IirForm::BiQuad, &biquad, taps, 1, nullptr, m2.data()), V::Status::Ok);
    std::vector<double> x(50), a(50), b(50);
    for (int i = 0; i < 50; ++i) {
        // sin(0) is 0, so the added 1.0 makes the first sample nonzero and the output starts at
        // 0.3 * 1 / 2 = 0.15.
        x[i] = std::sin(0.37 * i) + (i == 0 ? 1.0 : 0.0);
    }
    // Splitting the direct run at 20 shows that its state carries over between calls; the biquad
    // gets all 50 samples at once.
    V::Iir(x.data(), a.data(), 20, direct);
    V::Iir(x.data() + 20, a.data() + 20, 30, direct);
    V::Iir(x.data(), b.data(), 50, biquad);
    double y1 = 0, y2 = 0, x1 = 0, x2 = 0;
    for (int i = 0; i < 50; ++i) {
        const double y = (0.3 * x[i] + 0.2 * x1 + 0.1 * x2 + 0.6 * y1 - 0.2 * y2) / 2.0;
        EXPECT_NEAR(a[i], y, 1e-12) << i;
        EXPECT_NEAR(b[i], y, 1e-12) << i;
        // Shift the older value first, or x2 would receive the current sample.
        x2 = x1;
        x1 = x[i];
        y2 = y1;
        y1 = y;
    }
    EXPECT_EQ(V::IirGetStateSize<float>(V::IirForm::Direct, 0, &directBytes), V::Status::SizeError);
    EXPECT_EQ(V::IirGetStateSize<float>(V::IirForm::BiQuad, V::kMaxIirOrder + 1, &directBytes),
              V::Status::SizeError);
}

TEST(FilterStates, FirInPlaceAndRefusals)
{
    const float taps[3] = {0.5f, 0.25f, 0.125f};
    int specBytes = 0, bufferBytes = 0;
    ASSERT_EQ(V::FirSRGetSize(3, 4, &specBytes, &bufferBytes), V::Status::Ok);
    std::vector<unsigned char> memory(specBytes);
    V::FirSpec<float>* fftSpec = nullptr;
    ASSERT_EQ(V::FirSRInit(taps, 3, &fftSpec, memory.data()), V::Status::Ok);
    // History runs oldest first: the 2 is the sample just before data[0], so data[0] becomes 2 +
    // 0.5 + 0.125 = 2.625.
    float history[2] = {1.0f, 2.0f}, next[2] = {};
    float data[4] = {4.0f, 0.0f, 0.0f, 8.0f};
    ASSERT_EQ(V::FirSR(data, data, 4, fftSpec, history, next, nullptr), V::Status::Ok);
    EXPECT_FLOAT_EQ(data[0], 0.5f * 4 + 0.25f * 2 + 0.125f * 1);
    EXPECT_FLOAT_EQ(data[1], 0.25f * 4 + 0.125f * 2);
    EXPECT_FLOAT_EQ(data[2], 0.125f * 4);
    EXPECT_FLOAT_EQ(data[3], 0.5f * 8);
    // The new history holds the last two inputs, 0 and 8, although in-place filtering has
    // overwritten them with 0.5 and 4.
    EXPECT_EQ(next[0], 0.0f);
    EXPECT_EQ(next[1], 8.0f);
    EXPECT_EQ(V::FirSR(data, data, 4, fftSpec, history, history, nullptr), V::Status::BadArgumentError);
    EXPECT_EQ(V::FirSRGetSize(0, 4, &specBytes, &bufferBytes), V::Status::SizeError);
    EXPECT_EQ(V::FirMRGetSize(8, 0, 1, 4, &specBytes, &bufferBytes), V::Status::SizeError);
}

} // namespace
