/*
 * Drives host windows through their life on the headless platform: creation, placement, painting,
 * activation and closing, with geometry passing through a settings store. Monitors, decorations,
 * DPI and renderer mode are set before the window they concern is created, because creation reads
 * them. Painting is asynchronous: an invalidation posts a message, dispatching it draws the frame,
 * and the tests then read the fake window's pixels. Hosts made one after another in a test share
 * the fixture's canvas and host name, so a later host can load what an earlier one saved.
 */
#include "canvas/native/HostWindowHeadless.h"

#include "XqBase/common/ConfigFileImpl.h"
#include "canvas/core/Application.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/OverlayWindow.h"
#include "canvas/core/Window.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/draw/DrawContext.h"
#include "canvas/native/VeruzorAruzovFallbackImpl.h"
#include "canvas/native/tests/HeadlessFixture.h"
#include "tools/testsupport/IsolatedRegistry.h"

#include <gtest/gtest.h>

using UI::Point;
using UI::Rect;
using UI::Native::HostWindow;
using UI::Native::HostWindowStyle;
using UI::Native::PlatformSupport;
using XqCore::Private::ConfigFileImpl;
using XqCore::Private::String;

namespace {

class Fill : public UI::Window {
public:
    Fill(UI::Frame* frame, Rect rect, std::uint32_t color) : UI::Window(frame, nullptr, String("Fill")), m_color(color)
    {
        // SetGeometry wants a width and height where Rect has inclusive edges: {2, 5, 1, 2}
        // becomes 4 x 2 at (2, 1).
        SetGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    }
    void Draw(UI::DrawContext& dc) override { dc.FillRect(GetLocalRect(), UI::DrawContext::DrawMode::Fill, m_color, 255); }

private:
    std::uint32_t m_color;
};

// A translucent layer over a rectangle of the client, in `colour` at alpha 96.
class Veil : public UI::OverlayWindow {
public:
    Veil(UI::Frame* frame, Rect r) : UI::OverlayWindow(frame, nullptr, String("Veil"), Layered)
    {
        SetGeometry(r.left, r.top, r.Width(), r.Height());
    }
    void DrawLayer(UI::DrawContext& dc) override
    {
        dc.FillRect(GetLocalRect(), UI::DrawContext::DrawMode::Fill, colour, 96);
    }
    // Public so that a test can change the layer's look between two repaints.
    std::uint32_t colour = 0x2060A0u;
};

class HostWindowTest : public NativeTest::HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        XqTest::IsolatedRegistryRoots();
        name = String(std::string("Host ") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }

    // Null settings make the host fall back to the application's store, if there is an
    // application.
    std::unique_ptr<HostWindow> Make(ConfigFileImpl* settings)
    {
        return PlatformSupport::CreateHostWindow(&canvas, name, nullptr, settings);
    }
    std::string Saved(const char* value)
    {
        return store.GetString(UI::Native::HostWindowGeometry::ValueName(name, value), String("unset")).StdString();
    }

    // Hosts keep working with this canvas while they live. They are locals of the test bodies, so
    // they are gone before the fixture's members are destroyed.
    UI::Canvas canvas;
    ConfigFileImpl store{String("SOFTWARE/Korvane")};
    String name;
    const Rect defaultRect{0, 299, 0, 199};  // client 284 x 161 under the default decorations
};

} // namespace

TEST_F(HostWindowTest, GeometryOutlivesTheInstanceThroughTheSettingsStore)
{
    {
        auto host = Make(&store);
        host->LoadGeometry(nullptr, String("Title"), defaultRect, true, {}, false);
        ASSERT_NE(host->GetHandle(), nullptr);
        EXPECT_EQ(host->GetWindowRect(), defaultRect);
        EXPECT_EQ(host->GetClientRect(), (Rect{0, 283, 0, 160}));
        EXPECT_EQ(host->GetFrame()->GetSize(), (UI::Size{284, 161}));
        EXPECT_TRUE(host->IsActive());
        host->SetWindowRect(100, 50, 800, 600);
        host->SetMaximized(true);
        // Closing is what writes the geometry; the handle is gone afterwards though the host
        // object still exists.
        host->RequestClose();
        EXPECT_EQ(host->GetHandle(), nullptr);
    }
    // The restored rectangle is saved, not the maximized one.
    EXPECT_EQ(Saved("Geometry"), "[(100,50)-(899,649) 800x600]");
    EXPECT_TRUE(store.GetBool(UI::Native::HostWindowGeometry::ValueName(name, "Maximized"), false));
    {
        auto host = Make(&store);
        host->LoadGeometry(nullptr, String("Title"), defaultRect, false, {}, false);
        EXPECT_EQ(host->GetNormalRect(), (Rect{100, 899, 50, 649}));
        EXPECT_TRUE(host->IsMaximized());
        // The saved maximized state does not show the window: the host was loaded with visibility
        // off and stays hidden.
        EXPECT_FALSE(host->IsVisible());
    }
    {
        // Position only: the saved corner with the default size, restored.
        auto host = Make(&store);
        host->LoadGeometry(nullptr, String("Title"), defaultRect, false, {}, true);
        EXPECT_EQ(host->GetWindowRect(), (Rect{100, 399, 50, 249}));
        EXPECT_FALSE(host->IsMaximized());
    }
    // Destroying the host saves as closing does; a host made by Create saves nothing.
    auto plain = Make(&store);
    plain->Create(nullptr, nullptr, String("Plain"), {5, 104, 5, 104}, true, {}, false);
    plain.reset();
    // Written by the position-only host when its scope ended. Had the plain host saved too, the
    // text would start at its own corner, (5,5).
    EXPECT_EQ(Saved("Geometry"), "[(100,50)-(399,249) 300x200]");
}

TEST_F(HostWindowTest, SavedSizesAreLogicalAtEveryDpi)
{
    // Without a sizing frame: 3 around and 23 above at 96 DPI, 5 and 35 at 144, so the logical
    // client of one outer rectangle differs between the two.
    HostWindowStyle fixed;
    fixed.resizable = false;
    UI::Native::SetDpiScalingEnabled(true);
    // Has to precede LoadGeometry, since the value applies to windows created from then on.
    platform->SetNewWindowDpi(144);
    auto high = Make(&store);
    high->LoadGeometry(nullptr, String("T"), defaultRect, true, fixed, false);
    // The scale factor is 2 and not 144 / 96 = 1.5, so it cannot be used to turn native sizes into
    // logical ones.
    EXPECT_EQ(high->GetScaleFactor(), 2.0f);
    // 300 x 200 logical is 450 x 300 native. Taking off 5 + 5 columns leaves 440, and 440 / 1.5
    // rounds down to 293; taking off 35 + 5 + 5 rows leaves 255, and 255 / 1.5 is 170.
    EXPECT_EQ(high->GetClientRect(), (Rect{0, 292, 0, 169}));
    high.reset();
    const std::string at144 = Saved("Geometry");

    platform->SetNewWindowDpi(96);
    store.SetString(UI::Native::HostWindowGeometry::ValueName(name, "Geometry"), String(""));
    auto low = Make(&store);
    low->LoadGeometry(nullptr, String("T"), defaultRect, true, fixed, false);
    EXPECT_EQ(low->GetScaleFactor(), 1.0f);
    // Gives this window the logical client measured at 144 DPI; the default rectangle would leave
    // 294 x 171 here. With 96 DPI decorations the outer size is 293 + 6 = 299 by 170 + 29 = 199,
    // the text both hosts must save.
    low->SetClientSize({293, 170});
    low.reset();
    EXPECT_EQ(Saved("Geometry"), at144);
    EXPECT_EQ(at144, "[(0,0)-(298,198) 299x199]");
}

TEST_F(HostWindowTest, WithoutAStoreNothingIsReadOrWritten)
{
    auto host = Make(nullptr);
    host->LoadGeometry(nullptr, String("Title"), defaultRect, true, {}, false);
    // With neither a store nor an application to supply one, LoadGeometry does not even create the
    // window.
    EXPECT_EQ(host->GetHandle(), nullptr);
    // The application's store stands in for a missing one.
    ::Application application(String("Co"), String("Product"), String("SOFTWARE/Korvane"));
    auto linked = Make(nullptr);
    linked->LoadGeometry(nullptr, String("Title"), defaultRect, true, {}, false);
    EXPECT_NE(linked->GetHandle(), nullptr);
    linked->Close();
    EXPECT_EQ(Saved("Geometry"), "[(0,0)-(299,199) 300x200]");
}

TEST_F(HostWindowTest, CloseRunsVetoClosingDetachAndDestroyInOrder)
{
    std::vector<std::string> log;
    auto host = Make(&store);
    host->CloseRequestedSignal.Connect(*host, [&] { log.push_back("requested"); });
    host->ClosingSignal.Connect(*host, [&](HostWindow*) { log.push_back("closing"); });
    // Reads the frame's handle inside the handler, because the order matters here: listeners are
    // told while the frame is still attached and can still reach its native window.
    host->DetachingSignal.Connect(*host, [&](HostWindow* h) {
        log.push_back(std::string("detaching, frame ") + (h->GetFrame()->GetHostWindowHandle() ? "attached" : "detached"));
    });
    host->DestroyedSignal.Connect(*host, [&](HostWindow*) { log.push_back("destroyed"); });
    host->Create(nullptr, nullptr, String("T"), defaultRect, true, {}, false);
    auto* frame = host->GetFrame();
    EXPECT_EQ(frame->GetHostWindow(), host.get());

    bool veto = true;
    // A second listener on the same signal. The veto is given by calling CancelClose while the
    // request is being signalled, so the logging listener still runs and records the request.
    host->CloseRequestedSignal.Connect(*host, [&] {
        if (veto)
            host->CancelClose();
    });
    host->RequestClose();
    EXPECT_EQ(log, std::vector<std::string>{"requested"});
    EXPECT_NE(host->GetHandle(), nullptr);
    // A vetoed close must leave no closing state behind, or the next request could not run the
    // full sequence.
    EXPECT_FALSE(host->IsClosing());

    veto = false;
    log.clear();
    // Kept because the host forgets its handle on closing, and the test still has to ask the
    // platform whether that window exists.
    void* native = host->GetHandle();
    // The posted message takes the same path as RequestClose, veto included, but nothing happens
    // until it is dispatched.
    platform->PostWindowMessage(native, UI::Native::CloseHostWindowMessage, 0, 0);
    platform->DispatchPostedMessages();
    EXPECT_EQ(log, (std::vector<std::string>{"requested", "closing", "detaching, frame attached", "destroyed"}));
    EXPECT_EQ(host->GetHandle(), nullptr);
    EXPECT_FALSE(platform->IsWindow(native));
    EXPECT_EQ(frame->GetHostWindowHandle(), nullptr);
    EXPECT_FALSE(host->IsVisible());
    // Only the application's main window ends the message loop.
    EXPECT_EQ(platform->GetQuitCode(), std::nullopt);

    ::Application application(String("Co"), String("Product"), String("SOFTWARE/Korvane"));
    auto main = Make(nullptr);
    main->Create(nullptr, nullptr, String("Main"), defaultRect, true, {}, false);
    // The handle exists only after Create, and must be registered before the close for the host to
    // be recognised as the main window.
    application.SetMainWindowHandle(main->GetHandle());
    main->RequestClose();
    EXPECT_EQ(platform->GetQuitCode(), 0);
}

TEST_F(HostWindowTest, CreateMakesChildrenBorderlessAndFitsTopLevelWindowsToTheMonitor)
{
    // The usable pixels run from 0 to 1023 across and 0 to 737 down. The window's right edge at
    // 1199 is 176 too far, so it moves left from 900 to 724 with its size unchanged.
    platform->SetMonitors({{0, 0, 1024, 738}});
    auto host = Make(nullptr);
    HostWindowStyle style;
    host->Create(nullptr, nullptr, String("T"), {900, 1199, 10, 209}, false, style, true);
    EXPECT_EQ(host->GetWindowRect(), (Rect{724, 1023, 10, 209}));
    EXPECT_FALSE(host->IsVisible());
    EXPECT_FALSE(host->GetStyle().borderless);
    // A second creation is ignored.
    void* first = host->GetHandle();
    host->Create(nullptr, nullptr, String("T"), defaultRect, true, style, true);
    EXPECT_EQ(host->GetHandle(), first);

    auto child = Make(nullptr);
    child->Create(nullptr, first, String("C"), {900, 1199, 10, 209}, false, style, true);
    EXPECT_TRUE(child->GetStyle().borderless);
    EXPECT_EQ(child->GetWindowRect(), (Rect{900, 1199, 10, 209}));  // not fitted
    EXPECT_EQ(child->GetClientRect(), (Rect{0, 299, 0, 199}));       // no decorations

    // Too tall for the work area: clamped, unless the window keeps its size, which only moves it.
    const Rect tall{900, 1199, 600, 1499};
    auto clamped = Make(nullptr);
    clamped->Create(nullptr, nullptr, String("T"), tall, false, style, true);
    EXPECT_EQ(clamped->GetWindowRect(), (Rect{724, 1023, 0, 737}));
    auto kept = Make(nullptr);
    // Must be set before Create, which does the fitting. All 900 rows are kept from the top edge
    // down, so 162 of them hang below the work area.
    kept->SetKeepsSize(true);
    kept->Create(nullptr, nullptr, String("T"), tall, false, style, true);
    EXPECT_EQ(kept->GetWindowRect(), (Rect{724, 1023, 0, 899}));
}

// The renderer mode picks the window's compositor when it is created; the frame attaches to it,
// and layered windows never get the software one.
TEST_F(HostWindowTest, RendererModeChoosesTheSoftwareCompositor)
{
    struct Case {
        int mode;
        bool layered;
        bool compositor;
    };
    for (const Case& c : {Case{HostWindow::NoRendererMode, false, false}, Case{HostWindow::OpenGLRendererMode, false, true},
                          Case{HostWindow::SoftwareRendererMode, false, true},
                          Case{HostWindow::SoftwareRendererMode, true, false}}) {
        auto host = Make(nullptr);
        // Set before Create, where the choice is made. OpenGL mode also ends up with the software
        // compositor on this platform.
        host->SetRendererMode(c.mode);
        HostWindowStyle style;
        style.layered = c.layered;
        host->Create(nullptr, nullptr, String("T"), defaultRect, false, style, false);
        // The cast gives null both for no renderer and for one of another type, so the rows
        // without a compositor accept either.
        auto* renderer = dynamic_cast<UI::Native::VeruzorAruzovFallbackImpl*>(host->GetSmoothAnimationRenderer());
        EXPECT_EQ(renderer != nullptr, c.compositor) << c.mode << c.layered;
        // Compared in the rows without a compositor as well: the frame and the host must agree
        // whatever the choice was.
        EXPECT_EQ(host->GetFrame()->GetAnimationRenderer(), host->GetSmoothAnimationRenderer());
        if (renderer) {
            EXPECT_EQ(renderer->GetFrameRate(), 30.0f);
        }
        host->Destroy(true);
    }
}

TEST(FitRectToMonitor, MovesAndClampsIntoTheNearestWorkArea)
{
    // This test has no fixture, so it installs its own services here and has to put fresh ones
    // back at the end.
    auto headless = std::make_unique<UI::Native::PlatformSupportFactoryHeadless>();
    auto* platform = headless.get();
    UI::Native::SetPlatformSupport(std::move(headless));
    struct Case {
        // Position gives way before size. In the last row 2000 columns cannot fit and are cut to
        // 1024, while the 400 rows can, so they only move up to 738 - 400 = 338.
        Rect in, out;
    } cases[] = {
        {{10, 309, 10, 209}, {10, 309, 10, 209}},       // inside
        {{900, 1199, 10, 209}, {724, 1023, 10, 209}},   // out on the right
        {{-50, 249, -20, 179}, {0, 299, 0, 199}},       // out on the left and top
        {{100, 2099, 600, 999}, {0, 1023, 338, 737}},   // wider and out below
    };
    platform->SetMonitors({{0, 0, 1024, 738}});
    for (const Case& c : cases)
        EXPECT_EQ(UI::Native::FitRectToMonitor(c.in, nullptr), c.out) << c.in.left;
    // Mostly on the second monitor.
    platform->SetMonitors({{0, 0, 1024, 738}, {1024, 0, 2048, 768}});
    // Columns 1000 to 1023 lie on the first monitor, 24 of the 400, so the second one wins and the
    // window moves right to 1024. The bottom goes from 799 to 767, and the top follows to 668.
    EXPECT_EQ(UI::Native::FitRectToMonitor({1000, 1399, 700, 799}, nullptr), (Rect{1024, 1423, 668, 767}));
    platform->SetMonitors({});
    // Without a monitor there is nothing to fit to, and the rectangle comes back unchanged.
    EXPECT_EQ(UI::Native::FitRectToMonitor({900, 1199, 10, 209}, nullptr), (Rect{900, 1199, 10, 209}));
    UI::Native::SetPlatformSupport(std::make_unique<UI::Native::PlatformSupportFactoryHeadless>());
}

TEST_F(HostWindowTest, ClientSizeLimitsFollowTheMenuBar)
{
    auto host = Make(nullptr);
    host->Create(nullptr, nullptr, String("T"), defaultRect, true, {}, false);
    int changes = 0;
    host->SizeLimitsChangedSignal.Connect(*host, [&] { ++changes; });
    // Maxima alone are left to the window system.
    host->SetSizeLimits(std::nullopt, std::nullopt, 100, 100);
    EXPECT_EQ(changes, 1);
    ASSERT_NE(host->GetMenuBar(), nullptr);
    // The client shrinks from 161 to 141 rows while the outer rectangle stays put, as no minimum
    // asks for more. The maximum of 100 does not resize the window here either.
    EXPECT_EQ(host->GetClientRect(), (Rect{0, 283, 0, 140}));  // the bar takes 20
    EXPECT_EQ(host->GetWindowRect(), defaultRect);

    host->SetSizeLimits(std::nullopt, 161, std::nullopt, std::nullopt);
    EXPECT_EQ(host->GetMinimumHeight(), 161);
    // Once the bar has been rebuilt the minimum holds for the client below it: 141 rows become
    // 161, and the window grows by the same 20 to end at 219.
    host->GetMenuBar()->AcceleratorsRebuilt();
    EXPECT_EQ(host->GetClientRect(), (Rect{0, 283, 0, 160}));
    EXPECT_EQ(host->GetWindowRect(), (Rect{0, 299, 0, 219}));
    EXPECT_EQ(static_cast<UI::Native::HostWindowHeadless&>(*host).GetMenuBarHandle(),
              host->GetMenuBar()->GetNativeHandle());

    // An explicit client size is taken as given, even below the minimum height of 161. Outside
    // that is 50 + 16 = 66 columns and 40 + 39 + 20 = 99 rows, the last 20 being the menu bar.
    host->SetClientSize({50, 40});
    EXPECT_EQ(host->GetClientRect(), (Rect{0, 49, 0, 39}));
    EXPECT_EQ(host->GetWindowRect(), (Rect{0, 65, 0, 98}));
}

TEST_F(HostWindowTest, UpdatesPaintTheFrameIntoTheNativeWindowOncePerRequest)
{
    // Without decorations the client covers the whole window, so the 8 x 4 rectangle gives exactly
    // the 32 pixels checked below.
    platform->SetDecorations({.caption = 0, .toolCaption = 0, .menu = 0, .border = 0, .resizeBorder = 0});
    auto host = Make(nullptr);
    new Fill(host->GetFrame(), {2, 5, 1, 2}, 0x123456);
    host->Create(nullptr, nullptr, String("T"), {10, 17, 20, 23}, true, {}, false);
    // Attaching asked for one update; more requests while it is pending post nothing.
    host->RequestUpdate();
    host->GetFrame()->InvalidateRect(nullptr, {0, 7, 0, 3}, true);
    EXPECT_EQ(platform->PostedMessageCount(), 1u);
    // Empties the log of the calls made during creation, so that the counts below cover the
    // dispatched paint alone.
    platform->TakeCallLog();
    EXPECT_EQ(platform->DispatchPostedMessages(), 1);
    const auto log = platform->TakeCallLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "GetDC"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "ReleaseDC"), 1);

    const auto fake = platform->GetWindow(host->GetHandle());
    ASSERT_TRUE(fake);
    EXPECT_EQ(fake->clientOrigin, (Point{10, 20}));
    ASSERT_EQ(fake->pixels.size(), 32u);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool inside = x >= 2 && x <= 5 && y >= 1 && y <= 2;
            // The top byte is masked off, as only the colour is compared; pixels outside the
            // filled window are expected to be black.
            EXPECT_EQ(fake->pixels[static_cast<std::size_t>(y * 8 + x)] & 0xFFFFFFu, inside ? 0x123456u : 0u)
                << x << "," << y;
        }
    // Dispatching must clear the pending mark. If it stayed set, this request would be swallowed
    // and the window would never paint again.
    host->RequestUpdate();
    EXPECT_EQ(platform->PostedMessageCount(), 1u);
}

TEST_F(HostWindowTest, ThePresentedClientHoldsTheWholeFrameAtTheWindowsScale)
{
    // A 40 x 30 client with its bottom-right quarter filled: at every DPI the quarter reaches the
    // presented client's far corner and covers a quarter of it, give or take a pixel's edge.
    platform->SetDecorations({.caption = 0, .toolCaption = 0, .menu = 0, .border = 0, .resizeBorder = 0});
    UI::Native::SetDpiScalingEnabled(true);
    // Runs on the early return of a failed ASSERT as well, so scaling does not stay on.
    struct Restore {
        ~Restore() { UI::Native::SetDpiScalingEnabled(false); }
    } restore;
    // 100 DPI gives a scale of about 1.04 and a client of about 41.7 x 31.3, which cannot be whole
    // pixels; hence the tolerances of one.
    for (const int dpi : {96, 100, 144, 192}) {
        SCOPED_TRACE(dpi);
        platform->SetNewWindowDpi(dpi);
        auto host = Make(nullptr);
        new Fill(host->GetFrame(), {20, 39, 15, 29}, 0x123456);
        host->Create(nullptr, nullptr, String("T"), {0, 39, 0, 29}, true, {}, false);
        host->RequestUpdate();
        platform->DispatchPostedMessages();
        const auto fake = platform->GetWindow(host->GetHandle());
        ASSERT_TRUE(fake);
        const int width = fake->clientSize.width;
        const int height = fake->clientSize.height;
        const float scale = static_cast<float>(dpi) / 96.0f;
        EXPECT_NEAR(width, 40 * scale, 1.0f);
        EXPECT_NEAR(height, 30 * scale, 1.0f);
        ASSERT_EQ(fake->pixels.size(), static_cast<std::size_t>(width) * height);
        const auto at = [&](int x, int y) { return fake->pixels[static_cast<std::size_t>(y * width + x)] & 0xFFFFFFu; };
        // A frame drawn too small would leave this corner black, and one drawn too large would
        // still fill it; the pixel count below catches the second case.
        EXPECT_EQ(at(width - 1, height - 1), 0x123456u);
        EXPECT_EQ(at(0, 0), 0u);
        EXPECT_EQ(at(width - 1, 0), 0u);
        EXPECT_EQ(at(0, height - 1), 0u);
        const auto filled = std::count_if(fake->pixels.begin(), fake->pixels.end(),
                                          [](std::uint32_t p) { return (p & 0xFFFFFFu) == 0x123456u; });
        // The filled quarter has two inner edges, together (width + height) / 2 long. Being off by
        // one pixel along both changes the count by that much, plus one for their corner.
        EXPECT_NEAR(static_cast<double>(filled), width * height / 4.0, (width + height) / 2.0 + 1.0);
    }
}

TEST_F(HostWindowTest, PartialRepaintsShowTranslucentLayersOnceAtFractionalScales)
{
    // A translucent layer over the whole client, composited by the software renderer. Between
    // the scales of 1 and 2 the back buffer is resampled into the window, so a window pixel at a
    // repainted area's edge also reads back-buffer pixels beside it: those must hold the layer
    // blended once, as a fresh repaint of everything shows it.
    platform->SetDecorations({.caption = 0, .toolCaption = 0, .menu = 0, .border = 0, .resizeBorder = 0});
    UI::Native::SetDpiScalingEnabled(true);
    struct Restore {
        ~Restore() { UI::Native::SetDpiScalingEnabled(false); }
    } restore;
    const Rect client{0, 39, 0, 29};
    for (const int dpi : {100, 144}) {
        SCOPED_TRACE(dpi);
        platform->SetNewWindowDpi(dpi);
        auto host = Make(nullptr);
        host->SetRendererMode(HostWindow::SoftwareRendererMode);
        new Fill(host->GetFrame(), client, 0x102030);
        host->Create(nullptr, nullptr, String("T"), client, true, {}, false);
        // The test says nothing about compositing unless the software renderer is really in use,
        // so a missing one stops it here.
        ASSERT_NE(dynamic_cast<UI::Native::VeruzorAruzovFallbackImpl*>(host->GetSmoothAnimationRenderer()), nullptr);
        // Made once the frame has its renderer, as the editor's layers are.
        new Veil(host->GetFrame(), client);
        // Dispatches right after invalidating, so anything invalidated earlier and still pending
        // is painted in the same update.
        const auto repaint = [&](const Rect& r) {
            host->GetFrame()->InvalidateRect(nullptr, r, true);
            platform->DispatchPostedMessages();
        };
        repaint(client);
        const auto before = platform->GetWindow(host->GetHandle());
        ASSERT_TRUE(before);
        // A copy, kept as the reference while the window is painted again. A layer blended twice
        // would show clearly: over 0x30 the low byte 0xA0 at alpha 96 gives about 90 the first
        // time and about 116 the second.
        const std::vector<std::uint32_t> fresh = before->pixels;
        ASSERT_FALSE(fresh.empty());
        // Areas ending between window pixels; two crossing strips painted in one update.
        repaint({0, 11, 0, 29});
        // Left pending, so it is painted together with the next strip. The two cross in columns 20
        // to 21 of rows 14 to 15, where the layer must still be blended once.
        host->GetFrame()->InvalidateRect(nullptr, {0, 39, 14, 15}, false);
        repaint({20, 21, 0, 29});
        // The first area again: a layer that built up with repeated painting would be darker or
        // lighter here than in the reference.
        repaint({0, 11, 0, 29});
        const auto fake = platform->GetWindow(host->GetHandle());
        ASSERT_TRUE(fake);
        ASSERT_EQ(fake->pixels.size(), fresh.size());
        const int width = fake->clientSize.width;
        int differing = 0;
        // The counter moves only for pixels that differ, because the comparison comes first. The
        // first three are reported in detail and the rest are just counted.
        for (std::size_t i = 0; i < fresh.size(); ++i)
            if ((fake->pixels[i] & 0xFFFFFFu) != (fresh[i] & 0xFFFFFFu) && differing++ < 3)
                ADD_FAILURE() << "window pixel " << i % width << "," << i / width << ": " << std::hex
                              << fake->pixels[i] << " after partial repaints, " << fresh[i] << " fresh";
        EXPECT_EQ(differing, 0);
        host->Destroy(true);
    }
}

TEST_F(HostWindowTest, ChangedLayersShowWithoutRepaintingTheWindowsUnderThem)
{
    // A translucent layer over a window: when only the layer changes, the window under it is not
    // drawn again, and the client shows the new layer blended once over it, as a repaint of
    // everything shows it, at the scales where the back buffer is copied and where it is resampled.
    class Counted : public Fill {
    public:
        using Fill::Fill;
        // Counts the call and then paints as Fill does, so the pixels stay comparable with a
        // normal repaint.
        void Draw(UI::DrawContext& dc) override
        {
            ++draws;
            Fill::Draw(dc);
        }
        int draws = 0;
    };
    platform->SetDecorations({.caption = 0, .toolCaption = 0, .menu = 0, .border = 0, .resizeBorder = 0});
    UI::Native::SetDpiScalingEnabled(true);
    struct Restore {
        ~Restore() { UI::Native::SetDpiScalingEnabled(false); }
    } restore;
    const Rect client{0, 39, 0, 29};
    for (const int dpi : {96, 100}) {
        SCOPED_TRACE(dpi);
        platform->SetNewWindowDpi(dpi);
        auto host = Make(nullptr);
        host->SetRendererMode(HostWindow::SoftwareRendererMode);
        auto* under = new Counted(host->GetFrame(), client, 0x102030);
        host->Create(nullptr, nullptr, String("T"), client, true, {}, false);
        // Smaller than the client, 30 x 20 inside 40 x 30, so the comparison covers pixels under
        // the layer, beside it and along its edges.
        auto* veil = new Veil(host->GetFrame(), {5, 34, 5, 24});
        host->GetFrame()->InvalidateRect(nullptr, client, true);
        platform->DispatchPostedMessages();
        // Taken after a full repaint, so later draws can only come from the layer's change. It
        // must be above zero, or an unchanged count would prove nothing.
        const int draws = under->draws;
        ASSERT_GT(draws, 0);

        veil->colour = 0xC04010u;
        veil->Invalidate();
        // Handling one message may post another, so this repeats until the queue is empty, but at
        // most three times so that a window that keeps asking for updates cannot hang the test.
        for (int i = 0; i < 3 && platform->PostedMessageCount() > 0; ++i)
            platform->DispatchPostedMessages();
        EXPECT_EQ(under->draws, draws);
        const auto changed = platform->GetWindow(host->GetHandle());
        ASSERT_TRUE(changed);
        // Copied before the full repaint below, which produces the picture to compare it with.
        const std::vector<std::uint32_t> shown = changed->pixels;

        host->GetFrame()->InvalidateRect(nullptr, client, true);
        platform->DispatchPostedMessages();
        const auto fresh = platform->GetWindow(host->GetHandle());
        ASSERT_TRUE(fresh);
        ASSERT_EQ(shown.size(), fresh->pixels.size());
        const int width = fresh->clientSize.width;
        int differing = 0;
        for (std::size_t i = 0; i < shown.size(); ++i)
            if ((shown[i] & 0xFFFFFFu) != (fresh->pixels[i] & 0xFFFFFFu) && differing++ < 3)
                ADD_FAILURE() << "window pixel " << i % width << "," << i / width << ": " << std::hex << shown[i]
                              << " after the layer changed, " << fresh->pixels[i] << " repainted";
        EXPECT_EQ(differing, 0);
        host->Destroy(true);
    }
}

TEST_F(HostWindowTest, BlitCopiesTheSourceClippedToBothSides)
{
    void* window = platform->CreateNativeWindow({.clientSize = {4, 3}});
    UI::Native::DIBSection bitmap({3, 3}, 1.0f);
    ASSERT_NE(bitmap.bits, nullptr);
    // Numbers the pixels from 1 row by row, so the value found in the window tells which source
    // pixel was copied: row 1, column 1 is index 4 and holds 5.
    for (int i = 0; i < 9; ++i)
        bitmap.bits[i] = 0xFF000000u | static_cast<std::uint32_t>(i + 1);
    // Rows 1-2, columns 1-2 of the bitmap to (2, 1) + (1, 1): only the top-left pixel lands.
    EXPECT_EQ(PlatformSupport::BlitBitmapToDevice(bitmap, nullptr, window, {1, 1}, {1, 2, 1, 2}, {2, 1}), 1);
    std::vector<std::uint32_t> expected(12, 0u);
    // The target starts at column 2 + 1 = 3 and row 1 + 1 = 2, the last pixel of the 4 x 3 client,
    // so the other three source pixels fall outside.
    expected[2 * 4 + 3] = 0xFF000005u;
    EXPECT_EQ(platform->GetWindow(window)->pixels, expected);
    // With neither a device nor a window there is no target, and the call returns 0.
    EXPECT_EQ(PlatformSupport::BlitBitmapToDevice(bitmap, nullptr, nullptr, {}, {0, 2, 0, 2}, {}), 0);
}

TEST_F(HostWindowTest, ActivationMovesBetweenHostsWithOneSignalEach)
{
    auto a = Make(nullptr);
    auto b = Make(nullptr);
    int aOn = 0, aOff = 0, bOn = 0;
    a->ActivatedSignal.Connect(*a, [&] { ++aOn; });
    a->DeactivatedSignal.Connect(*a, [&] { ++aOff; });
    b->ActivatedSignal.Connect(*b, [&] { ++bOn; });
    a->Create(nullptr, nullptr, String("A"), defaultRect, true, {}, false);
    // The window was already created visible, so showing it must not signal a second activation;
    // the count for `a` is still one below.
    a->Show(true);
    b->Create(nullptr, nullptr, String("B"), defaultRect, true, {}, false);
    EXPECT_EQ(std::tuple(aOn, aOff, bOn), std::tuple(1, 1, 1));
    EXPECT_TRUE(b->IsActive());
    EXPECT_FALSE(a->HasFocus());
    // From here `b` refuses focus: its own SetFocus does nothing, and `a` stays active.
    b->SetTakesFocus(false);
    a->SetFocus();
    EXPECT_TRUE(a->HasFocus());
    b->SetFocus();
    EXPECT_TRUE(a->IsActive());
}

TEST_F(HostWindowTest, PlatformMakesMenusAndPreparesPopups)
{
    auto menu = PlatformSupport::CreateMenu();
    auto popup = std::shared_ptr<UI::Native::PopupMenu>(PlatformSupport::CreatePopupMenu());
    ASSERT_TRUE(menu && popup);
    EXPECT_NE(menu->GetNativeHandle(), popup->GetNativeHandle());
    int chosen = 0;
    Trackable listener;
    // Commands are matched by number. 42 has a listener and is reported as handled, while 43 has
    // none and returns false, so a caller can pass it on.
    menu->GetCommandSignal(42)->Connect(listener, [&] { ++chosen; });
    EXPECT_TRUE(menu->HandleCommand(42));
    EXPECT_FALSE(menu->HandleCommand(43));
    EXPECT_EQ(chosen, 1);
    auto host = Make(nullptr);
    PlatformSupport::PreparePopupHostWindow(host.get());
    const auto log = platform->TakeCallLog();
    // The last entry is enough, as the call under test is the latest one made to the platform.
    EXPECT_EQ(log.back(), "PreparePopupHostWindow");
}

// The frame reads the held modifiers and Caps Lock through its host from the platform services.
TEST_F(HostWindowTest, FramesReadKeysThroughTheHost)
{
    auto host = Make(nullptr);
    host->Create(nullptr, nullptr, String("T"), {10, 109, 20, 119}, true, {}, false);
    UI::Frame& frame = *host->GetFrame();
    std::vector<bool> tabs;
    frame.TabSignal().Connect(frame, [&](bool shift) { tabs.push_back(shift); });
    // Key 9 is Tab. Both events carry the same arguments, and only the platform's key state
    // changes between them, so the reported shift can come from nowhere else.
    frame.handleKeyboardMessage(UI::KeyDown, 9, {}, 0, false);
    platform->SetKeys({.shift = true});
    frame.handleKeyboardMessage(UI::KeyDown, 9, {}, 0, false);
    EXPECT_EQ(tabs, (std::vector<bool>{false, true}));
    EXPECT_EQ(host->GetHeldModifiers(), unsigned(UI::ShiftModifier));
    // Replaces the whole key state: shift is no longer held, and Caps Lock is reported separately
    // and not as part of the modifier mask.
    platform->SetKeys({.control = true, .alt = true, .capsLock = true});
    EXPECT_EQ(host->GetHeldModifiers(), unsigned(UI::ControlModifier | UI::AltModifier));
    EXPECT_TRUE(host->IsCapsLockOn());
}
