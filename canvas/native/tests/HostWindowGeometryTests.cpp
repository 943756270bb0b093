/*
 * Checks how a host window's rectangle becomes saved text and comes back. The first tests call the
 * pure steps directly: formatting, parsing and clamping to size limits. The later ones go through
 * a fixture that saves and loads with a settings store in an isolated registry, under a host name
 * taken from the running test. There a saved client size gains the window decorations, and a
 * loaded rectangle is fitted first and limited afterwards.
 */
#include "canvas/native/HostWindowGeometry.h"

#include "XqBase/common/ConfigFileImpl.h"
#include "canvas/native/tests/HeadlessFixture.h"
#include "tools/testsupport/IsolatedRegistry.h"

#include <gtest/gtest.h>

using UI::Rect;
using UI::Native::HostWindowGeometry;
using UI::Native::PlatformSupport;
using UI::Native::SizeLimits;

TEST(HostWindowGeometry, SavedTextRoundTripsAndNamesItsValues)
{
    // Rect takes left, right, top, bottom with inclusive edges, so 899 - 100 + 1 gives 800 and 649
    // - 50 + 1 gives 600, while the text pairs the corners as (left,top)-(right,bottom).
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
    // The text holds the size twice, as corners and as width x height, and both must agree: 109 -
    // 10 + 1 is 100, but 110 gives 101. Wide spacing and a lost closing bracket are tolerated, a
    // lost opening bracket is not. In the last row the width would wrap around to 2 in 32-bit
    // arithmetic and seem to match, so it must be refused.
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
    // Clamping keeps the left and top edges and moves the others: a minimum width of 200 puts the
    // right edge at 3 + 200 - 1 = 202.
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

namespace {

using XqCore::Private::ConfigFileImpl;
using XqCore::Private::String;

class HostWindowGeometryStore : public NativeTest::HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        XqTest::IsolatedRegistryRoots();
        // A fresh host name per test keeps the tests apart in the shared store.
        host = String(std::string("Host ") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }

    // A store object per call, as separate instances see it.
    static ConfigFileImpl Store() { return ConfigFileImpl(String("SOFTWARE/Korvane")); }

    HostWindowGeometry::Loaded Load(const Rect& defaultRect, bool positionOnly, const SizeLimits& limits = {},
                                    std::function<Rect(const Rect&)> fit = {})
    {
        return HostWindowGeometry::Load(Store(), host, defaultRect, positionOnly, limits, decoration, fit);
    }
    void Save(const HostWindowGeometry::Closing& closing, bool managed = true)
    {
        HostWindowGeometry::Save(Store(), host, managed, closing, decoration);
    }
    std::string Saved(const char* value)
    {
        // The fallback text tells a value that was never written from one that was.
        return Store().GetString(HostWindowGeometry::ValueName(host, value), String("unset")).StdString();
    }

    // Empty when the value is not stored.
    std::optional<bool> SavedBool(const char* value)
    {
        // Two reads with opposite fallbacks: a stored value comes back the same from both, while a
        // missing one yields false and then true.
        const String name = HostWindowGeometry::ValueName(host, value);
        const bool a = Store().GetBool(name, false);
        return a == Store().GetBool(name, true) ? std::optional<bool>(a) : std::nullopt;
    }

    String host;
    HostWindowGeometry::Decoration decoration;  // resizable: 8 around, 31 above at 96 DPI
    const Rect defaultRect{0, 299, 0, 199};
};

} // namespace

TEST_F(HostWindowGeometryStore, RestoresWhatTheLastInstanceSaved)
{
    EXPECT_EQ(Load(defaultRect, false).window, defaultRect);

    Save({.normal = {100, 899, 50, 649}, .client = {784, 569}, .maximized = true});
    EXPECT_EQ(Saved("Geometry"), "[(100,50)-(899,649) 800x600]");
    const auto loaded = Load(defaultRect, false);
    EXPECT_EQ(loaded.window, (Rect{100, 899, 50, 649}));
    EXPECT_TRUE(loaded.maximized);

    // Position only: the saved corner with the default size, and never maximized.
    const auto moved = Load(defaultRect, true);
    // The right edge is 100 + 300 - 1 = 399 and the bottom 50 + 200 - 1 = 249.
    EXPECT_EQ(moved.window, (Rect{100, 399, 50, 249}));
    EXPECT_FALSE(moved.maximized);

    // Corners 101 wide beside a stated width of 100: the text is refused as a whole and the
    // default rectangle is used, not a repaired one.
    ASSERT_TRUE(Store().SetString(HostWindowGeometry::ValueName(host, "Geometry"), String("[(10,20)-(110,69) 100x50]")));
    EXPECT_EQ(Load(defaultRect, false).window, defaultRect);
}

TEST_F(HostWindowGeometryStore, OnlyAManagedWindowSavesItsRectangle)
{
    Save({.normal = {100, 899, 50, 649}, .client = {784, 569}}, false);
    EXPECT_EQ(Saved("Geometry"), "unset");
    // A stored false, not a missing value: the flag is written even for an unmanaged window, while
    // the rectangle is skipped both there and in full screen.
    EXPECT_EQ(SavedBool("FullScreen"), false);
    Save({.normal = {100, 899, 50, 649}, .client = {784, 569}, .fullScreen = true});
    EXPECT_EQ(Saved("Geometry"), "unset");
    EXPECT_EQ(SavedBool("FullScreen"), true);
}

TEST_F(HostWindowGeometryStore, SizesAreSavedAsAt96Dpi)
{
    // The outer size is the client plus the decorations at 96 DPI: 400 + 8 + 8 = 416 and 300 + 31
    // + 8 = 339.
    const HostWindowGeometry::Closing at96{.normal = {50, 465, 60, 398}, .client = {400, 300}};
    Save(at96);
    const std::string saved96 = Saved("Geometry");
    // At 144 DPI the native outer size in logical units comes out differently; the saved text does not.
    Save({.normal = {50, 462, 60, 386}, .client = {400, 300}, .dpi = 144});
    EXPECT_EQ(Saved("Geometry"), saved96);
    EXPECT_EQ(saved96, "[(50,60)-(465,398) 416x339]");
}

TEST_F(HostWindowGeometryStore, LimitsApplyToTheClientAreaAfterFitting)
{
    Save({.normal = {0, 115, 0, 138}, .client = {100, 100}});  // a 100 x 100 client at 96 DPI
    // Stands in for fitting to a monitor. It cuts the outer width from 116 to 106, so the client
    // is 90 wide; the minimum of 120 then gives 120 + 16 = 136 outside, right edge 135. Limits
    // applied before the fit would end at 125.
    const auto shrink = [](const Rect& r) { return Rect{r.left, r.right - 10, r.top, r.bottom}; };
    // Only maxima that the window meets: nothing changes.
    EXPECT_EQ(Load(defaultRect, false, {.maxWidth = 500, .maxHeight = 500}).window, (Rect{0, 115, 0, 138}));
    // The fitted client is 90 wide; the minimum brings it back to 120.
    EXPECT_EQ(Load(defaultRect, false, {.minWidth = 120}, shrink).window, (Rect{0, 135, 0, 138}));
    // 50 + 39 rows of decoration make 89, so the bottom edge is 88.
    EXPECT_EQ(Load(defaultRect, false, {.maxHeight = 50}).window, (Rect{0, 115, 0, 88}));
}
