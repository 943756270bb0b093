/*
 * Tests how a window's design interface converts between parent-relative and frame coordinates,
 * and how it looks up children by name. Rectangles are written left, right, top, bottom with
 * inclusive far edges.
 */
#include "canvas/core/tests/WindowFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace CanvasTest;
using XqCore::Private::String;

TEST(DesignGeometry, EdgesAndExtentsInFrameCoordinates)
{
    Scene s;
    auto* root = new TestWindow(&s.frame, nullptr, "root", {10, 209, 20, 219}, 0);
    auto* w = new TestWindow(&s.frame, root, "w", {5, 44, 7, 26}, 0);
    Vuzizi::DesignInterface& d = *w->GetDesignInterface();
    // The parent's origin (10, 20) is added: 10+5=15, 10+44=54, 20+7=27, 20+26=46.
    EXPECT_EQ(d.GetFrameRect(), (Rect{15, 54, 27, 46}));
    EXPECT_EQ(std::tuple(d.GetFrameEdge(0), d.GetFrameEdge(1)), std::tuple(15, 27));
    // Axis 0 is horizontal; another number, here 7, acts as vertical.
    EXPECT_EQ(std::tuple(d.GetFarFrameEdge(0), d.GetFarFrameEdge(7)), std::tuple(54, 46));
    // Inclusive edges count both ends: 54-15+1=40 and 46-27+1=20.
    EXPECT_EQ(std::tuple(d.GetExtent(0), d.GetExtent(1)), std::tuple(40, 20));

    // Moving the near edge keeps the extent, so the next element can be placed from it.
    d.SetNearEdgeFromFrame(100, 0);
    d.SetNearEdgeFromFrame(3, 1);
    EXPECT_EQ(d.GetFrameRect(), (Rect{100, 139, 3, 22}));
    // Back in parent coordinates: 100-10=90 and 3-20=-17.
    EXPECT_EQ(w->GetRect(), (Rect{90, 129, -17, 2}));

    // A far edge one below the near edge means an extent of 0.
    auto* empty = new TestWindow(&s.frame, root, "empty", {0, -1, 0, -1}, 0);
    EXPECT_EQ(std::tuple(empty->GetDesignInterface()->GetExtent(0), empty->GetDesignInterface()->GetExtent(1)),
              std::tuple(0, 0));
}

TEST(DesignGeometry, ChildrenAreFoundByTheirExactName)
{
    Scene s;
    auto* root = new TestWindow(&s.frame, nullptr, "root");
    auto* gain = new TestWindow(&s.frame, root, "Gain");
    new TestWindow(&s.frame, root, "gain2");
    Vuzizi::DesignInterface& d = *root->GetDesignInterface();
    EXPECT_EQ(d.FindChildByName(String("Gain")), gain->GetDesignInterface());
    EXPECT_EQ(d.FindChildByName(String("gain")), nullptr);
    EXPECT_EQ(d.FindChildByName(String("Gai")), nullptr);
    EXPECT_EQ(d.FindChildByName(String("")), nullptr);
}

} // namespace
