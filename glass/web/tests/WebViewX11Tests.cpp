/*
 * Shows web views in windows on an X11 server and judges them by what can be seen from outside:
 * the title the page sets and the pixels of screenshots. A test serves its page under an embedded
 * resource name, points a view at it, shows the window and then waits with DispatchFor on a
 * condition, because loading, layout and window changes take effect later than the calls that
 * start them. The fixture base supplies the canvas, window, view and peer connection that the
 * tests share. The pages are green and the window is not, so probes on both sides of a corner tell
 * where the page lies.
 */
#include "canvas/core/Frame.h"
#include "glass/core/Window.h"
#include "glass/web/ConnectWebViewToKVC.h"
#include "glass/web/WebView.h"

#include "ValueTree.h"
#include "WebViewOnX11.h"
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace WebViewX11Tests {

namespace {

// Subscribes to "Gain", reports each event in the title, sets "Gain" to 0.75 after the first event
// and tries "options.consent".
const std::string kPage = std::string(R"(<!doctype html>
<html><head><meta charset="utf-8"><title>start</title>
<style>html,body{margin:0;height:100%;background:#00ff00}</style>
<script>)") + WebTest::kLiteScript + R"(
let events = 0;
window.receiveRKVCMessage = text => {
  const [kind, r] = dec(text);
  if (kind === 0) note('subscribed');
  if (kind === 1) {
    note('event ' + floatOf(r.eventData));
    if (++events === 1) { send([3, {kvcPath: 'Gain', type: 'float', value: float(0.75)}]); }
  }
  if (kind === 3) {
    note('set ' + r.kvcPath + ' ' + r.success);
    if (r.kvcPath === 'Gain') send([3, {kvcPath: 'options.consent', type: 'bool', value: new Uint8Array([1])}]);
  }
};
let ready = 0;
window.rkvcReady = () => { if (ready++ === 0) send([0, {kvcPath: 'Gain', type: 'float'}]); };
</script></head><body></body></html>)";

class WebViewThreadedOnX11 : public WebTest::WebViewOnX11 {
protected:
    void SetUp() override
    {
        // A fatal GoogleTest failure or a skip only returns from the function that raised it, so
        // the base's outcome has to be asked for before the page is served.
        WebViewOnX11::SetUp();
        if (!IsSkipped() && !HasFatalFailure())
            ServePage("webtest/bridge.html", kPage);
    }
};

TEST_F(WebViewThreadedOnX11, AnEmbeddedPageReadsWritesAndFollowsTheValueTree)
{
    // Declared before the publisher, so it is destroyed after it: the connection never outlives
    // the tree it was made from.
    WebTest::ValueTree tree;
    window = std::make_shared<Glass::Window>(Glass::View::Rect(40, 30, 320, 200), canvas, nullptr,
                                             Glass::Window::Options{});
    view = Glass::View::Make<Glass::WebView>(Glass::View::Rect(20, 10, 200, 120), Settings());
    const auto publisher = Glass::ConnectWebViewToKVC(view, tree.root);
    std::string title;
    // Set before Navigate, so that no title the page reports is missed.
    view->SetTitleChangedHandler([&](std::string_view t) { title = t; });
    view->Navigate("resource://embedded/webtest/bridge.html");
    // Without flex layout the view keeps the frame it was given, and the pixel positions below
    // rest on that frame.
    window->GetRootView()->SetFlexEnabled(false);
    window->GetRootView()->AddChild(view);
    window->Show();

    // The value may change only once the page has subscribed; an earlier change would not give the
    // sequence of events that the exact title below expects.
    ASSERT_TRUE(DispatchFor([&] { return title == "subscribed"; }, 60)) << "title: " << title;
    tree.gain.SetValue(0.5f);
    // The reply about "options.consent" is the last link of the chain: 0.5 reaches the page, the
    // page writes 0.75, gets that event and the reply to its write, and only then tries the
    // consent. Once this text appears, everything before it has happened.
    ASSERT_TRUE(DispatchFor([&] { return title.find("set options.consent") != std::string::npos; }, 60))
        << "title: " << title;
    // The whole text is compared, so the order counts too: the event for 0.75 arrives before the
    // reply to the write that caused it. The page writes on its first event only, or its own
    // change would make it write again.
    EXPECT_EQ(title, "subscribed event 0.5 event 0.75 set Gain true set options.consent false");
    EXPECT_EQ(tree.gain.GetValue(), 0.75f);
    EXPECT_FALSE(tree.consent.GetValue());

    // The page covers the view's rectangle in the window: green inside, the window's own colour
    // just outside.
    const auto handle = static_cast<std::uint32_t>(
        reinterpret_cast<std::uintptr_t>(window->GetFrame()->GetHostWindowHandle()));
    const int width = 320, height = 200;
    // One pixel as alpha, red, green, blue from the top byte down: the page's #00ff00, fully
    // opaque.
    constexpr std::uint32_t green = 0xff00ff00u;
    std::vector<std::uint32_t> shot;
    const auto grab = [&] { shot = Screenshot(handle, width, height); };
    // Rows lie one after the other, so at(21, 11) reads element 11 * 320 + 21 = 3541. An empty
    // screenshot has no such element, hence the test for empty() before each use while waiting.
    const auto at = [&](int x, int y) { return shot[static_cast<std::size_t>(y) * width + x]; };
    // The view at (20, 10) with size 200 by 120 covers x 20 to 219 and y 10 to 129. The probes lie
    // one pixel inside two opposite corners. Each try takes a new screenshot, because the title
    // can change before the page is on screen.
    ASSERT_TRUE(DispatchFor(
        [&] {
            grab();
            return !shot.empty() && at(21, 11) == green && at(218, 128) == green;
        },
        30))
        << std::hex << (shot.empty() ? 0u : at(21, 11));
    EXPECT_NE(at(18, 8), green);
    EXPECT_NE(at(222, 132), green);

    // Moved and resized, the page follows at the next layout.
    view->SetFrame(Glass::View::Rect(100, 60, 150, 100));
    // The new rectangle covers x 100 to 249 and y 60 to 159. Its first probe was green before the
    // move as well, so the other two decide: (248, 158) lay outside the old rectangle, and (30,
    // 20) lies only in the old one and must have lost the page.
    ASSERT_TRUE(DispatchFor(
        [&] {
            grab();
            return !shot.empty() && at(101, 61) == green && at(248, 158) == green && at(30, 20) != green;
        },
        30))
        << std::hex << (shot.empty() ? 0u : at(101, 61));
    EXPECT_NE(at(98, 58), green);
    EXPECT_NE(at(252, 162), green);
    SaveForReview(shot, width, height, 1, "glass-webview");
}

// Moved and resized from outside, as a user or a window manager would, the editor's window takes
// the page along: it stays over the view, which the window's layout keeps 20 pixels inside.
TEST_F(WebViewThreadedOnX11, ThePageFollowsMovesAndResizesOfItsWindow)
{
    window = std::make_shared<Glass::Window>(Glass::View::Rect(40, 30, 320, 200), canvas, nullptr,
                                             Glass::Window::Options{});
    // The 1 by 1 frame is only a start. Growth fills the window and the margins take 20 from each
    // edge, which leaves 280 by 160 of 320 by 200.
    view = Glass::View::Make<Glass::WebView>(Glass::View::Rect(0, 0, 1, 1), Settings());
    view->GetFlex().SetFlexGrow(1);
    for (const Glass::FlexEdge::Value edge : {Glass::FlexEdge::Left, Glass::FlexEdge::Top, Glass::FlexEdge::Right,
                                       Glass::FlexEdge::Bottom})
        view->GetFlex().SetMargin(edge, 20);
    view->Navigate("resource://embedded/webtest/bridge.html");
    window->GetRootView()->AddChild(view);
    window->Show();

    // Screenshots of the root window show the page where it really is on the screen; one of the
    // editor's window could not tell whether the page had moved with it.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(peer)).data->root;
    const auto handle = static_cast<std::uint32_t>(
        reinterpret_cast<std::uintptr_t>(window->GetFrame()->GetHostWindowHandle()));
    constexpr int kScreenWidth = 800, kScreenHeight = 600;
    constexpr std::uint32_t green = 0xff00ff00u;
    std::vector<std::uint32_t> shot;
    const auto at = [&](int x, int y) { return shot[static_cast<std::size_t>(y) * kScreenWidth + x]; };
    // The page covers exactly the rectangle, in screen pixels.
    const auto covers = [&](int left, int top, int right, int bottom) {
        shot = Screenshot(root, kScreenWidth, kScreenHeight);
        return !shot.empty() && at(left, top) == green && at(right - 1, bottom - 1) == green &&
               at(left - 1, top - 1) != green && at(right, bottom) != green;
    };
    // Window position plus margin gives 40 + 20 = 60 and 30 + 20 = 50; the far edges are 40 + 320
    // - 20 = 340 and 30 + 200 - 20 = 210.
    ASSERT_TRUE(DispatchFor([&] { return covers(60, 50, 340, 210); }, 60));

    const std::uint32_t moved[] = {300, 250};
    // The values are read in the order of the mask's bits, x before y. The request waits in the
    // connection's buffer until the flush, without which the wait below could run out.
    xcb_configure_window(peer, handle, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, moved);
    xcb_flush(peer);
    // The size is unchanged, so the rectangle only shifts: 300 + 20 = 320 and 250 + 20 = 270, up
    // to 600 and 430.
    ASSERT_TRUE(DispatchFor([&] { return covers(320, 270, 600, 430); }, 30));
    // This point lay under the page before the move; nothing green may stay behind.
    EXPECT_NE(at(100, 100), green);

    const std::uint32_t resized[] = {400, 300};
    xcb_configure_window(peer, handle, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, resized);
    xcb_flush(peer);
    // The top left corner stays while the far edges follow the new size: 300 + 400 - 20 = 680 and
    // 250 + 300 - 20 = 530.
    ASSERT_TRUE(DispatchFor([&] { return covers(320, 270, 680, 530); }, 30));
    SaveForReview(shot, kScreenWidth, kScreenHeight, 1, "glass-webview-moved");
}

// Every window at scale 2: the desktop's setting at 192 DPI, without RandR monitors.
class WebViewAtScale2ThreadedOnX11 : public WebTest::WebViewOnX11 {
protected:
    // Set in the constructor, which GoogleTest runs before SetUp, so the values stand when the
    // base sets up. The usual 96 DPI is scale 1, so 192 is scale 2.
    WebViewAtScale2ThreadedOnX11()
    {
        serverDpi = 192;
        serverScreen = "1600x1200x24";
        serverRandr = false;
    }
};

// The page lays out in the view's logical size, also when that shrinks, and draws at the window's
// device resolution: its canvas of device pixels, one black column every other pixel, shows
// unscaled over the view's rectangle at twice its logical coordinates.
TEST_F(WebViewAtScale2ThreadedOnX11, ThePageCoversTheViewAtDeviceResolution)
{
    // The title is set at the end of draw, so a title with the expected size also means that the
    // canvas was redrawn for it. At ratio 2 and width 200 the canvas has 400 by 40 device pixels,
    // with its odd columns black.
    ServePage("webtest/scale.html", R"(<!doctype html><html><head><title>start</title>
<style>html,body{margin:0;height:100%;background:#00ff00;overflow:hidden}canvas{display:block}</style></head>
<body><canvas id=c></canvas><script>
const c = document.getElementById('c');
const draw = () => {
  const r = devicePixelRatio;
  c.width = innerWidth * r; c.height = 20 * r;
  c.style.width = innerWidth + 'px'; c.style.height = '20px';
  const g = c.getContext('2d');
  g.fillStyle = '#00ff00'; g.fillRect(0, 0, c.width, c.height);
  g.fillStyle = '#000000';
  for (let x = 1; x < c.width; x += 2) g.fillRect(x, 0, 1, c.height);
  document.title = innerWidth + 'x' + innerHeight + ' ' + r;
};
addEventListener('resize', draw);
draw();
</script></body></html>)");
    window = std::make_shared<Glass::Window>(Glass::View::Rect(40, 30, 320, 200), canvas, nullptr,
                                             Glass::Window::Options{});
    view = Glass::View::Make<Glass::WebView>(Glass::View::Rect(20, 10, 200, 120), Settings());
    std::string title;
    view->SetTitleChangedHandler([&](std::string_view t) { title = t; });
    view->Navigate("resource://embedded/webtest/scale.html");
    window->GetRootView()->SetFlexEnabled(false);
    window->GetRootView()->AddChild(view);
    window->Show();
    // All device coordinates below are logical ones times 2, so another scale ends the test here.
    ASSERT_EQ(window->GetFrame()->GetScaleFactor(), 2.0f);
    ASSERT_TRUE(DispatchFor([&] { return title == "200x120 2"; }, 60)) << title;

    const auto handle = static_cast<std::uint32_t>(
        reinterpret_cast<std::uintptr_t>(window->GetFrame()->GetHostWindowHandle()));
    const int width = 640, height = 400;
    constexpr std::uint32_t green = 0xff00ff00u, black = 0xff000000u;
    std::vector<std::uint32_t> shot;
    const auto at = [&](int x, int y) { return shot[static_cast<std::size_t>(y) * width + x]; };
    // Doubled, the view covers x 40 to 439 and y 20 to 259. Column 40 is the canvas's column 0,
    // green, and column 41 its first black one.
    ASSERT_TRUE(DispatchFor(
        [&] {
            shot = Screenshot(handle, width, height);
            return !shot.empty() && at(40, 20) == green && at(439, 259) == green && at(41, 21) == black;
        },
        30))
        << std::hex << (shot.empty() ? 0u : at(40, 20));
    EXPECT_NE(at(39, 19), green);
    EXPECT_NE(at(440, 260), green);
    // Row 40 is the canvas's row 20, within its 40 rows. The canvas starts at the even column 40,
    // so odd window columns are odd canvas columns. Any rescaling would blend neighbours or shift
    // the pattern and fail at some x.
    for (int x = 40; x < 440; ++x)
        ASSERT_EQ(at(x, 40), x % 2 ? black : green) << x;
    SaveForReview(shot, width, height, 2, "glass-webview");

    // Smaller than the web kit's own default window, the page still lays out in the view's size.
    view->SetFrame(Glass::View::Rect(20, 10, 120, 60));
    EXPECT_TRUE(DispatchFor([&] { return title == "120x60 2"; }, 30)) << title;
}

} // namespace

} // namespace WebViewX11Tests
