/*
 * Drives the platform support functions against headless windows whose DPI, position, size and
 * handler the tests choose. The static PlatformSupport calls answer from the installed support
 * object, so what a test sets on platform is what they report. The tests cover style bits,
 * scaling, rectangle conversion, pointer and key state, messages, window lookup and the replacing
 * of the support object. Destroyed windows and unavailable data lead to plain fallbacks such as 0,
 * null, 96 DPI or an unchanged rectangle.
 */
#include "canvas/native/tests/HeadlessFixture.h"

#include <algorithm>

using namespace UI::Native;
using NativeTest::HeadlessTest;
using UI::Point;
using UI::Rect;

TEST(HostWindowStyles, MapsEachStyleToItsTraits)
{
    // clip is part of each expected style except that of the borderless top-level window, which is
    // a bare Popup and gets ToolWindowStyle without asking for it. The first row shows that
    // resizable, minimizeBox and maximizeBox are on by default.
    const std::uint32_t clip = ClipSiblings | ClipChildren;
    const std::uint32_t framed = clip | Popup | Caption | SystemMenu;
    struct Case {
        HostWindowStyle style;
        bool child;
        WindowStyles expected;
    } cases[] = {
        {{}, false, {framed | ThickFrame | MinimizeBox | MaximizeBox, 0}},
        {{.resizable = false, .minimizeBox = false, .maximizeBox = false}, false, {framed, 0}},
        {{.layered = true}, true, {clip | Child | Visible, LayeredStyle}},
        // A child ignores its decoration flags.
        {{.borderless = true, .resizable = true}, true, {clip | Child | Visible, 0}},
        // Borderless drops even the clip traits and every box.
        {{.borderless = true, .resizable = true, .minimizeBox = true, .maximizeBox = true, .layered = true},
         false,
         {Popup, ToolWindowStyle | LayeredStyle}},
        {{.toolWindow = true, .resizable = false, .maximizeBox = false}, false,
         {framed | MinimizeBox, ToolWindowStyle}},
        // A maximize box needs a resizable window.
        {{.resizable = false, .minimizeBox = false}, false, {framed, 0}},
    };
    // The address difference gives the row's index. It works because c is a reference into the
    // array and not a copy.
    for (const Case& c : cases)
        EXPECT_EQ(GetHostWindowStyles(c.style, c.child), c.expected) << "style " << &c - cases;
}

TEST_F(HeadlessTest, DpiIsFixedAt96WhileScalingIsOff)
{
    NativeWindow window = platform->CreateNativeWindow({.dpi = 144});
    // A DPI of 0 means that the window's value is not known. It must fall back to 96, as a scale
    // factor of 0 would ruin later divisions.
    NativeWindow unknown = platform->CreateNativeWindow({.dpi = 0});
    EXPECT_EQ(GetWindowDpi(window), 96);
    EXPECT_EQ(GetWindowScaleFactor(window), 1.0f);
    // The platform is not even asked.
    const auto log = platform->TakeCallLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "GetDpiForWindow"), 0);

    // From here the window's own DPI counts: 144 / 96 = 1.5.
    SetDpiScalingEnabled(true);
    EXPECT_EQ(GetWindowDpi(window), 144);
    EXPECT_EQ(GetWindowScaleFactor(window), 1.5f);
    EXPECT_EQ(GetWindowDpi(unknown), 96);
    EXPECT_EQ(GetWindowScaleFactor(unknown), 1.0f);
}

TEST_F(HeadlessTest, WindowRectAddsDecorationsInTheWindowsUnits)
{
    // Caption 23 and border 3 at 96 DPI.
    const HostWindowStyle captioned{.resizable = false};
    // Rect holds left, right, top, bottom with inclusive edges, so this is 100 x 50. At 96 DPI the
    // top moves up by caption and border, 23 + 3 = 26.
    const Rect client{0, 99, 0, 49};
    SetDpiScalingEnabled(true);
    EXPECT_EQ(PlatformSupport::GetWindowRectForClientRect(client, false, captioned, nullptr), (Rect{-3, 102, -26, 52}));

    // At 144 DPI: 150 x 75 physical, border 5 and caption 35 there, then back through 1/1.5.
    NativeWindow window = platform->CreateNativeWindow({.dpi = 144});
    // The outer size is 160 x 120 physical, which is 107 x 80 after dividing by 1.5 and rounding.
    // The corner -5, -40 becomes -3, -27. Right is then -3 + 107 - 1 = 103 and bottom -27 + 80 - 1
    // = 52. Scaling the edges one by one would round differently.
    EXPECT_EQ(PlatformSupport::GetWindowRectForClientRect(client, false, captioned, window), (Rect{-3, 103, -27, 52}));

    // A borderless window has no decorations; a menu bar adds only above.
    EXPECT_EQ(PlatformSupport::GetWindowRectForClientRect(client, false, {.borderless = true}, nullptr), client);
    // The menu bar is 20 units high, and the other three edges stay where they are.
    EXPECT_EQ(PlatformSupport::GetWindowRectForClientRect(client, true, {.borderless = true}, nullptr),
              (Rect{0, 99, -20, 49}));

    // When the platform cannot supply decoration sizes, both directions return the rectangle as it
    // came, whatever the window's DPI.
    platform->SetDecorationsAvailable(false);
    EXPECT_EQ(PlatformSupport::GetWindowRectForClientRect(client, false, captioned, window), client);
    EXPECT_EQ(PlatformSupport::GetClientRectForWindowRect(client, false, captioned, window), client);
}

TEST_F(HeadlessTest, ClientRectUndoesWindowRectAt96Dpi)
{
    const HostWindowStyle styles[] = {{}, {.toolWindow = true}, {.resizable = false}, {.borderless = true}};
    // Includes negative coordinates and, as edges are inclusive, a rectangle of a single unit.
    // Exact undoing is asked for at 96 DPI, where no division has to round.
    const Rect rects[] = {{0, 99, 0, 49}, {-40, 300, 17, 18}, {5, 5, 5, 5}};
    NativeWindow window = platform->CreateNativeWindow({.dpi = 96});
    for (const HostWindowStyle& style : styles)
        for (const Rect& r : rects)
            for (bool menu : {false, true})
                for (NativeWindow w : {window, NativeWindow{}}) {
                    const Rect outer = PlatformSupport::GetWindowRectForClientRect(r, menu, style, w);
                    EXPECT_EQ(PlatformSupport::GetClientRectForWindowRect(outer, menu, style, w), r);
                }
}

TEST_F(HeadlessTest, PointerAndOriginInFrameUnits)
{
    SetDpiScalingEnabled(true);
    NativeWindow window = platform->CreateNativeWindow({.clientOrigin = {100, 200}, .dpi = 144});
    NativeTest::HandleHost host(window);
    UI::Frame frame(nullptr);
    frame.SetHostWindow(&host);
    frame.AttachToHost(window, nullptr);
    frame.SetPaintOffset({10, 5});
    UI::Frame detached(nullptr);

    platform->SetCursorPosition(Point{250, 350});
    // Screen to frame: 250, 350 less the client origin is 150, 150, divided by 1.5 is 100, 100,
    // less the paint offset is 90, 95. The frame's origin goes the other way: 100, 200 divided by
    // 1.5 is 67, 133 rounded, and adding the offset gives 77, 138.
    EXPECT_EQ(PlatformSupport::GetMousePositionInFrame(frame), (Point{90, 95}));
    EXPECT_EQ(PlatformSupport::GetFrameScreenOrigin(frame), (Point{77, 138}));
    EXPECT_EQ(PlatformSupport::GetMousePositionInFrame(detached), (Point{0, 0}));
    EXPECT_EQ(PlatformSupport::GetFrameScreenOrigin(detached), (Point{0, 0}));

    // Left of and above the client area: rounding away from zero on the negative side.
    platform->SetCursorPosition(Point{97, 200});
    EXPECT_EQ(PlatformSupport::GetMousePositionInFrame(frame), (Point{-12, -5}));

    platform->SetCursorPosition(std::nullopt);
    EXPECT_EQ(PlatformSupport::GetMousePositionInFrame(frame), (Point{0, 0}));

    // The cursor is available again first, so the zeros below come from the destroyed window
    // alone.
    platform->SetCursorPosition(Point{250, 350});
    platform->DestroyNativeWindow(window);
    EXPECT_EQ(PlatformSupport::GetMousePositionInFrame(frame), (Point{0, 0}));
    EXPECT_EQ(PlatformSupport::GetFrameScreenOrigin(frame), (Point{0, 0}));
}

TEST_F(HeadlessTest, KeyQueriesAndPlatformRect)
{
    EXPECT_EQ(PlatformSupport::GetPlatformRect().Width(), 0);
    EXPECT_EQ(PlatformSupport::GetPlatformRect().Height(), 0);

    EXPECT_FALSE(PlatformSupport::IsWindowsKeyDown());
    platform->SetKeys({.rightSuper = true});
    EXPECT_TRUE(PlatformSupport::IsWindowsKeyDown());
    EXPECT_FALSE(PlatformSupport::IsShiftKeyDown());
    // SetKeys replaces the whole key state, so this also releases the right Super key, as the
    // Windows key check below expects.
    platform->SetKeys({.shift = true, .capsLock = true});
    EXPECT_TRUE(PlatformSupport::IsSecondaryShiftKeyDown());
    EXPECT_TRUE(PlatformSupport::IsCapsLockOn());
    EXPECT_FALSE(PlatformSupport::IsWindowsKeyDown());
    EXPECT_FALSE(PlatformSupport::IsControlKeyDown());
}

TEST_F(HeadlessTest, PostedMessagesArriveInOrderOnDispatch)
{
    std::vector<unsigned> seen;
    // Declared before it is assigned because the handler captures it by reference. The handler
    // reads it when a message arrives, and by then it holds the new window.
    NativeWindow window{};
    window = platform->CreateNativeWindow({.handler = [&](unsigned m, std::uint32_t w, std::intptr_t l) {
        seen.push_back(m);
        if (m == 1)
            PlatformSupport::PostWindowMessage(window, 3, 0, 0);
        return static_cast<std::intptr_t>(w) + l;
    }});
    EXPECT_TRUE(PlatformSupport::PostWindowMessage(window, 1, 0, 0));
    EXPECT_TRUE(PlatformSupport::PostWindowMessage(window, 2, 0, 0));
    EXPECT_TRUE(seen.empty());
    // Three, though two were posted from outside: the handler posts 3 while 1 is being delivered.
    // It joins the end of the queue, behind 2, and the same call still delivers it.
    EXPECT_EQ(platform->DispatchPostedMessages(), 3);
    EXPECT_EQ(seen, (std::vector<unsigned>{1, 2, 3}));

    // Sending skips the queue and returns the handler's result, here the sum of both parameters.
    EXPECT_EQ(PlatformSupport::SendWindowMessage(window, 9, 40, 2), 42);
    // Messages for a window that goes away are dropped; a gone window takes no more.
    EXPECT_TRUE(PlatformSupport::PostWindowMessage(window, 4, 0, 0));
    platform->DestroyNativeWindow(window);
    EXPECT_EQ(platform->DispatchPostedMessages(), 0);
    EXPECT_FALSE(PlatformSupport::PostWindowMessage(window, 5, 0, 0));
    EXPECT_EQ(PlatformSupport::SendWindowMessage(window, 9, 40, 2), 0);
    // 1, 2, 3 and the sent 9. Neither the dropped 4 nor the refused 5 reached the handler.
    EXPECT_EQ(seen.size(), 4u);
}

TEST_F(HeadlessTest, WindowAtPointAndActiveWindow)
{
    NativeWindow below = platform->CreateNativeWindow({.clientOrigin = {0, 0}, .clientSize = {100, 100}});
    NativeWindow above = platform->CreateNativeWindow({.clientOrigin = {50, 50}, .clientSize = {100, 100}});
    EXPECT_EQ(PlatformSupport::GetNativeWindowAtPoint({10, 10}), below);
    // The windows overlap here, and the one created later is on top. It starts at 50 and is 100
    // wide, so x = 150 is already outside.
    EXPECT_EQ(PlatformSupport::GetNativeWindowAtPoint({60, 60}), above);
    EXPECT_EQ(PlatformSupport::GetNativeWindowAtPoint({150, 60}), nullptr);

    EXPECT_EQ(PlatformSupport::GetActiveNativeWindow(), nullptr);
    platform->SetActiveWindow(above);
    EXPECT_EQ(PlatformSupport::GetActiveNativeWindow(), above);
    // Destroying the active window must also clear it, or the query would return a handle to a
    // window that is gone.
    platform->DestroyNativeWindow(above);
    EXPECT_EQ(PlatformSupport::GetActiveNativeWindow(), nullptr);
}

namespace {

class CountedSupport : public PlatformSupportFactoryHeadless {
public:
    // The count lives in the test, because it is read after the object itself has been deleted.
    // The counter must therefore outlive the object.
    explicit CountedSupport(int* deletions) : m_deletions(deletions) {}
    ~CountedSupport() override { ++*m_deletions; }

private:
    int* m_deletions;
};

} // namespace

TEST_F(HeadlessTest, SetDeletesTheReplacedObjectAndSwapDeletesNothing)
{
    int deletions = 0;
    // Deletes the support object that was installed until now, so the fixture's platform pointer
    // must not be used in the rest of this test.
    SetPlatformSupport(std::make_unique<CountedSupport>(&deletions));
    PlatformSupportFactoryImpl* mine = new CountedSupport(&deletions);
    PlatformSupportFactoryImpl* theirs = mine;
    // Afterwards mine is installed and theirs holds the object installed before. The second swap
    // reverses this, so the test owns mine again and has to delete it itself.
    SwapPlatformSupport(theirs);
    EXPECT_EQ(GetPlatformSupport(), mine);
    EXPECT_EQ(deletions, 0);
    SwapPlatformSupport(theirs);
    EXPECT_EQ(theirs, mine);
    delete theirs;
    EXPECT_EQ(deletions, 1);
    // Deletes the first counted object, which brings the count to 2. It also leaves an ordinary
    // support object installed, so nothing points at the local counter once the test returns.
    SetPlatformSupport(std::make_unique<PlatformSupportFactoryHeadless>());
    EXPECT_EQ(deletions, 2);
}
