#include "canvas/draw/Bitmap.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

using UI::Bmp::Bitmap;

// Rows of a copy must reach the copy's planes: writing through them leaves the original alone,
// and they stay valid when the original goes.
TEST(Bitmap, CopiesAndMovesKeepRowsInTheirOwnPlanes)
{
    auto original = std::make_unique<Bitmap>();
    original->Resize(3, 2, true);
    original->rowG[1][2] = 7.0f;

    Bitmap copy(*original);
    Bitmap assigned;
    assigned = *original;
    for (Bitmap* b : {&copy, &assigned}) {
        ASSERT_EQ(b->rowR.size(), 2u);
        ASSERT_EQ(b->rowA.size(), 2u);
        EXPECT_EQ(b->rowG[1], b->G.data() + 3);
        EXPECT_EQ(b->rowG[1][2], 7.0f);
        b->rowR[0][0] = 1.0f;
        b->rowA[1][1] = 2.0f;
    }
    EXPECT_EQ(original->R[0], 0.0f);
    EXPECT_EQ(original->A[4], 0.0f);
    original.reset();
    EXPECT_EQ(copy.rowA[1][1], 2.0f);

    Bitmap moved(std::move(copy));
    EXPECT_EQ(moved.rowG[1], moved.G.data() + 3);
    EXPECT_EQ(moved.rowR[0][0], 1.0f);

    Bitmap noAlpha;
    noAlpha.Resize(2, 2, false);
    assigned = noAlpha;
    EXPECT_FALSE(assigned.HasAlpha());
    EXPECT_TRUE(assigned.rowA.empty());
    EXPECT_EQ(assigned.rowB[1], assigned.B.data() + 2);
}

} // namespace
