#include "canvas/native/HostWindowGeometry.h"

#include <gtest/gtest.h>

using UI::Rect;
using UI::Native::HostWindowGeometry;
using UI::Native::SizeLimits;

TEST(HostWindowGeometry, SavedTextRoundTripsAndNamesItsValues)
{
    EXPECT_EQ(HostWindowGeometry::Format({100, 899, 50, 649}).StdString(), "[(100,50)-(899,649) 800x600]");
    for (const Rect& r : {Rect{100, 899, 50, 649}, Rect{-1920, -1, -20, 1059}, Rect{5, 5, 7, 7}})
        EXPECT_EQ(HostWindowGeometry::Parse(HostWindowGeometry::Format(r)), r);
    EXPECT_EQ(HostWindowGeometry::ValueName(XqCore::Private::String("Main Window HostWindow"), "Geometry").StdString(),
              "HostWindowGeometry/Main Window HostWindow.Geometry");
    // An unnamed host's values begin with the point.
    EXPECT_EQ(HostWindowGeometry::ValueName(XqCore::Private::String(""), "Maximized").StdString(),
              "HostWindowGeometry/.Maximized");
}

TEST(HostWindowGeometry, SavedTextThatDisagreesIsIgnored)
{
    struct Case {
        const char* text;
        std::optional<Rect> expected;
    } cases[] = {
        {"[(10,20)-(109,69) 100x50]", Rect{10, 109, 20, 69}},
        {"[(10,20)-(109,69)   100x50", Rect{10, 109, 20, 69}},
        {"[(10,20)-(110,69) 100x50]", std::nullopt},  // right does not match the width
        {"[(10,20)-(109,70) 100x50]", std::nullopt},
        {"[(10,20)-(9,69) 0x50]", std::nullopt},       // empty
        {"[(10,20)-(109,69) 100x]", std::nullopt},     // five fields
        {"", std::nullopt},
        {"(10,20)-(109,69) 100x50", std::nullopt},
        {"[(99999999999,20)-(109,69) 100x50]", std::nullopt},
        {"[(2147483647,0)-(-2147483648,0) 2x1]", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HostWindowGeometry::Parse(XqCore::Private::String(c.text)), c.expected) << c.text;
}

TEST(HostWindowGeometry, ClientSizeMeetsTheMinimumsThenTheMaximums)
{
    const Rect client{3, 102, 4, 53};  // 100 x 50
    struct Case {
        SizeLimits limits;
        Rect expected;
    } cases[] = {
        {{}, client},
        {{.minWidth = 200, .minHeight = 80}, {3, 202, 4, 83}},
        {{.maxWidth = 60, .maxHeight = 20}, {3, 62, 4, 23}},
        {{.minWidth = 50, .maxHeight = 50}, client},
        // A maximum below the minimum wins, as it is applied last.
        {{.minWidth = 300, .maxWidth = 250}, {3, 252, 4, 53}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HostWindowGeometry::ClampClientRect(client, c.limits), c.expected) << &c - cases;
}
