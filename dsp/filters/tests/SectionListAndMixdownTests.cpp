/*
 * Checks coefficient lists, which are split into second- and first-order sections, normalised,
 * combined and compared, and the averaging of several channels into one. The list tests work with
 * small exact numbers, so results are compared without a tolerance. The mixdown tests prefill or
 * reuse buffers to show what is written, including when output and input share memory.
 */
#include "dsp/filters/MonoMixdown.h"
#include "dsp/filters/SectionCoefficients.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace SectionListAndMixdownTests {

namespace {

TEST(SectionCoefficients, SectionsShapesAndEquality)
{
    std::vector<double> ten(12, 1.0);
    // Ten values split into a section of six and a remainder of four, a biquad followed by a
    // first-order section.
    const SectionCoefficients cascade(ten.data(), 10);
    ASSERT_EQ(cascade.GetSectionCount(), 2u);
    EXPECT_EQ(cascade.GetSection(0).size(), 6u);
    EXPECT_EQ(cascade.GetSection(1).size(), 4u);
    for (std::uint32_t n : {4u, 6u}) {
        EXPECT_TRUE(SectionCoefficients::ByShape(ten.data(), n).IsCascade());
    }
    for (std::uint32_t n : {5u, 12u}) {
        EXPECT_FALSE(SectionCoefficients::ByShape(ten.data(), n).IsCascade());
    }
    EXPECT_FALSE(SectionCoefficients(ten.data(), 6) == SectionCoefficients::ByShape(ten.data(), 5));
    // The numbers are the same twelve, but one list is a single block of twelve and the other a
    // cascade of two biquads, so shape takes part in equality.
    EXPECT_FALSE(SectionCoefficients::ByShape(ten.data(), 12) == SectionCoefficients(ten.data(), 12));
    std::vector<double> nan{1, NAN, 0, 1, 0, 0};
    // NaN differs from itself, so a list containing one is not even equal to a list built from the
    // same data.
    EXPECT_FALSE(SectionCoefficients(nan.data(), 6) == SectionCoefficients(nan.data(), 6));
}

TEST(SectionCoefficients, NormaliseAndCombineFirstOrderPairs)
{
    const std::vector<double> section{2, 4, 6, 2, 1, 0.5, 3, 6, 3, 1.5};
    // Each section is divided by its own a0: the fourth value, 2, for the biquad and the third
    // value, 3, for the first-order section.
    const SectionCoefficients n = SectionCoefficients(section.data(), 10).Normalised();
    EXPECT_EQ(n.GetCoefficients(), (std::vector<double>{1, 2, 3, 1, 0.5, 0.25, 1, 2, 1, 0.5}));
    // Five values are not a cascade and have no a0 to divide by here; the result keeps the length
    // but is all zeros.
    EXPECT_EQ(SectionCoefficients::ByShape(section.data(), 5).Normalised().GetCoefficients(),
              std::vector<double>(5, 0.0));

    const std::vector<double> a{1, 2, 1, 0.5}, b{3, 4, 1, 0.25}, biquad{1, 0, 0, 1, 0, 0};
    const std::vector<SectionCoefficients> lists{
        SectionCoefficients::ByShape(a.data(), 4), SectionCoefficients(biquad.data(), 6),
        SectionCoefficients::ByShape(b.data(), 4), SectionCoefficients::ByShape(a.data(), 4)};
    // The pair multiplies as polynomials: (1 + 2z)(3 + 4z) gives 3, 10, 8 and (1 + 0.5z)(1 +
    // 0.25z) gives 1, 0.75, 0.125.
    const SectionCoefficients combined = SectionCoefficients::Combine(lists);
    // The biquad first, then the product of the first two first-order sections, then the last one.
    EXPECT_EQ(combined.GetCoefficients(),
              (std::vector<double>{1, 0, 0, 1, 0, 0, 3, 10, 8, 1, 0.75, 0.125, 1, 2, 1, 0.5}));
    EXPECT_TRUE(combined.IsCascade());
}

TEST(MonoMixdown, PlanarAverages)
{
    std::vector<float> a{1, 2, 3}, b{-1, -2, -3}, out(3, 9.0f);
    const float* two[2] = {a.data(), b.data()};
    DSP::MixToMono(2, 3, two, out.data());
    EXPECT_EQ(out, (std::vector<float>{0, 0, 0}));
    const float* one[1] = {a.data()};
    DSP::MixToMono(1, 3, one, a.data());
    EXPECT_EQ(a, (std::vector<float>{1, 2, 3}));
    DSP::MixToMono(0, 3, nullptr, out.data());
    EXPECT_EQ(out, (std::vector<float>{0, 0, 0}));
}

TEST(MonoMixdown, InterleavedBoundsAndInPlace)
{
    // The output is shorter than the input: only its length is written.
    const std::vector<float> in{1, 3, 5, 7, 9, 11};
    std::vector<float> out(2, -1.0f);
    DSP::MixInterleavedToMono(2, in, out);
    EXPECT_EQ(out, (std::vector<float>{2, 6}));
    std::vector<float> mono(2, -1.0f);
    DSP::MixInterleavedToMono(1, in, mono);
    EXPECT_EQ(mono, (std::vector<float>{1, 3}));
    // The buffer still holds 1 and 3 from the call before, so the zeros show that it is cleared
    // and not left alone.
    DSP::MixInterleavedToMono(0, in, mono);
    EXPECT_EQ(mono, (std::vector<float>{0, 0}));
    std::vector<float> shared{1, 3, 5, 7, 9, 11};
    // The output lies over the start of the input. Frame f is written at f but read from 3f
    // onwards, so going forwards no unread sample is overwritten: 1, 3, 5 give 3 and 7, 9, 11 give
    // 9.
    DSP::MixInterleavedToMono(3, shared, std::span<float>(shared.data(), 2));
    EXPECT_EQ(shared[0], 3.0f);
    EXPECT_EQ(shared[1], 9.0f);
}

} // namespace

} // namespace SectionListAndMixdownTests
