#include "XqBase/common/UniformRandom.h"

#include <gtest/gtest.h>

#include <ctime>
#include <vector>

TEST(UniformRandom, SameSeedSameValuesWithinBounds)
{
    Util::UniformRandom a({0.0f, 1.0f}, false, 1234u);
    Util::UniformRandom b({0.0f, 1.0f}, false, 1234u);
    std::vector<float> va(1000), vb(1000);
    a.Fill(va);
    b.Fill(vb);
    EXPECT_EQ(va, vb);
    double sum = 0;
    for (float v : va) {
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
        sum += v;
    }
    // Roughly uniform: the mean of 1000 draws is near one half.
    EXPECT_NEAR(sum / 1000, 0.5, 0.05);
    Util::UniformRandom c({0.0f, 1.0f}, false, 1235u);
    EXPECT_NE(c.Next(), vb.front());

    Util::UniformRandom shifted({-3.0f, -2.0f}, false, 7u);
    float out[64];
    shifted.Generate(64, out);
    for (float v : out) {
        EXPECT_GE(v, -3.0f);
        EXPECT_LE(v, -2.0f);
    }
}

TEST(UniformRandom, SeedAndEmptyFill)
{
    const std::time_t before = std::time(nullptr);
    Util::UniformRandom timed({0.0f, 1.0f});
    const std::time_t after = std::time(nullptr);
    EXPECT_GE(timed.GetSeed(), static_cast<std::uint32_t>(before));
    EXPECT_LE(timed.GetSeed(), static_cast<std::uint32_t>(after));

    Util::UniformRandom a({0.0f, 1.0f}, false, 5u);
    Util::UniformRandom b({0.0f, 1.0f}, false, 5u);
    std::vector<float> empty;
    a.Fill(empty);
    a.Generate(0, nullptr);
    EXPECT_EQ(a.Next(), b.Next());

    Util::UniformRandom none({0.25f, 1.0f}, true, 9u);
    EXPECT_FALSE(none.HasGenerator());
    EXPECT_EQ(none.GetSeed(), 9u);
    EXPECT_EQ(none.Next(), 0.25f);
}
