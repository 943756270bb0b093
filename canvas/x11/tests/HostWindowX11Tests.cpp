/*
 * Runs host windows on a virtual X display and judges them by what an independent second
 * connection, `peer`, reads back: properties, geometry, pixels and selections. The fixture keeps
 * one server for the suite, while each test gets its own platform, canvas and peer. A typical test
 * makes a host, acts through the host, the peer or xdotool, and dispatches the platform's events
 * on its own thread until a condition holds, because X requests take effect later. The desktop
 * scale test starts a server for each case, and the work area and fitting calculations run without
 * one. Tests skip when the server or a tool lacks what they need.
 */
#include "canvas/x11/HostWindowX11.h"

#include "canvas/core/CanFocus.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/Window.h"
#include "canvas/draw/DrawContext.h"
#include "canvas/draw/PresentedDrawContext.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/x11/PlatformSupportX11.h"
#include "canvas/x11/ShmPresentationDevice.h"
#include "canvas/x11/X11Clipboard.h"
#include "canvas/x11/tests/X11OwnerFixture.h"
#include "tools/testsupport/XvfbServer.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/events/WakeEvent.h"
#include "PluginCore/CanvasConstants.h"

#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>
// The XKB protocol header names a field after a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-keysyms.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using UI::Point;
using UI::Rect;
using UI::Native::HostWindowStyle;
using UI::Native::HostWindowX11;
using UI::Native::PlatformSupportFactoryX11;
using XqCore::Private::String;

namespace {

// A rectangle of one colour whose pixels a screenshot can predict exactly. Presses on it are noted
// in its own coordinates and taken.
class Fill : public UI::Window {
public:
    Fill(UI::Frame* frame, Rect rect, std::uint32_t color) : UI::Window(frame, nullptr, String("Fill")), m_color(color)
    {
        SetGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    }
    void Draw(UI::DrawContext& dc) override { dc.FillRect(GetLocalRect(), UI::DrawContext::DrawMode::Fill, m_color, 255); }
    void Repaint(std::uint32_t color)
    {
        // The colour is set before the invalidation and reaches the server at a later paint, so
        // callers have to dispatch before they look for it.
        m_color = color;
        Invalidate();
    }
    bool OnLeftMouseDown(Point p, int) override
    {
        clicks.push_back(p);
        return true;
    }
    std::vector<Point> clicks;

private:
    std::uint32_t m_color;
};

// Takes the keys while focused and notes their codes.
class KeyCatcher : public UI::Window, public Vuzizi::CanFocus {
public:
    explicit KeyCatcher(UI::Frame* frame) : UI::Window(frame, nullptr, String("Keys")) { SetGeometry(0, 0, 10, 10); }
    bool OnKeyDown(int key, int modifiers, bool) override
    {
        // The repeat flag is dropped and the key counts as handled, so a held key would appear as
        // several equal entries.
        downs.push_back({key, modifiers});
        return true;
    }
    bool AcceptsFocus() override { return true; }
    bool IsFocusLeaf() override { return true; }
    std::vector<std::pair<int, int>> downs;
};

struct PointerRecord {
    int kind;
    Point at;
    unsigned modifiers;
    float wheelX, wheelY;
    bool operator==(const PointerRecord& o) const
    {
        // Exact comparison of the floats holds because the expected wheel steps are whole
        // multiples of 120.
        return kind == o.kind && at == o.at && modifiers == o.modifiers && wheelX == o.wheelX && wheelY == o.wheelY;
    }
};

// The test library uses this to print the records when two lists differ.
std::ostream& operator<<(std::ostream& os, const PointerRecord& r)
{
    return os << "{" << r.kind << " (" << r.at.x << "," << r.at.y << ") m" << r.modifiers << " " << r.wheelX << ","
              << r.wheelY << "}";
}

// Notes every pointer message the host hands over, moves aside, and lets it through.
class RecordingFrame : public UI::Frame {
public:
    using UI::Frame::Frame;
    bool InterceptMouseMessage(UI::MouseMessage kind, Point at, unsigned modifiers, float x, float y) override
    {
        // One pointer movement may arrive as any number of move messages, so they are left out of
        // the compared list and just the last place is kept. Returning false lets the message go
        // on to the canvas windows.
        if (kind != UI::MouseMove)
            pointer.push_back({kind, at, modifiers, x, y});
        else
            lastMove = at;
        return false;
    }
    std::vector<PointerRecord> pointer;
    Point lastMove;
};

class X11HostWindowThreadedTest : public ::testing::Test {
protected:
    // The server outlives the single tests, so whatever one leaves on it, such as a root property
    // or a changed key mapping, is seen by those after it.
    static void SetUpTestSuite() { server = new X11Test::XvfbServer(); }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    void SetUp() override
    {
        if (server->Display().empty())
            GTEST_SKIP() << "Xvfb is not available or did not start; the X11 host windows are not tested";
        auto x11 = PlatformSupportFactoryX11::Connect(server->Display().c_str());
        ASSERT_TRUE(x11);
        // Ownership moves to the global platform support in the next step; this plain pointer
        // stays valid until TearDown replaces it.
        platform = x11.get();
        UI::Native::SetPlatformSupport(std::move(x11));
        // With scaling off, logical units and pixels are the same, so the fixture's tests can
        // compare geometry directly.
        UI::Native::SetDpiScalingEnabled(false);
        // The test's own view of the display, independent of the code under test.
        peer = xcb_connect(server->Display().c_str(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(peer));
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped or failed SetUp, when either pointer may still be
        // null. Hosts are locals of the tests, so they are gone before the platform is dropped
        // below.
        if (peer)
            xcb_disconnect(peer);
        if (platform)
            UI::Native::SetPlatformSupport(nullptr);
    }

    std::unique_ptr<HostWindowX11> Make(UI::Frame* frame = nullptr)
    {
        auto host = platform->CreateHostWindow(&canvas, String("Host"), frame, nullptr);
        // The cast is unchecked and rests on the factory being the X11 one, whose host windows are
        // of this type.
        return std::unique_ptr<HostWindowX11>(static_cast<HostWindowX11*>(host.release()));
    }
    // Dispatches until the condition holds or ten seconds have passed (a loaded machine is slow).
    bool DispatchUntil(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The condition is tested before the first dispatch, so one that already holds costs
        // nothing and handles no event. Each turn waits up to 20 ms, which bounds how late a
        // change made by the peer is noticed.
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            platform->WaitAndDispatch(20);
        }
        return true;
    }
    void Settle()
    {
        // For changes that offer no condition to wait on: the server first catches up with the
        // platform's requests, then a few short turns handle the events that came of them.
        platform->Sync();
        for (int i = 0; i < 5; ++i)
            platform->WaitAndDispatch(10);
    }

    std::uint32_t Atom(const char* name)
    {
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(peer, xcb_intern_atom(peer, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const std::uint32_t atom = r->atom;
        std::free(r);
        return atom;
    }
    // A property's bytes as the peer reads them.
    std::string Property(std::uint32_t window, const char* name)
    {
        // At most 1024 units of four bytes are read, 4096 bytes from the start. A property that
        // does not exist gives an empty string, the same as one of no length.
        xcb_get_property_reply_t* r =
            xcb_get_property_reply(peer, xcb_get_property(peer, 0, window, Atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
        std::string bytes;
        if (r)
            bytes.assign(static_cast<const char*>(xcb_get_property_value(r)),
                         static_cast<std::size_t>(xcb_get_property_value_length(r)));
        std::free(r);
        return bytes;
    }
    std::vector<std::uint32_t> Words(std::uint32_t window, const char* name)
    {
        const std::string bytes = Property(window, name);
        // Properties of 32-bit items arrive as packed four-byte words, so they can be copied
        // whole; a rest shorter than four bytes is dropped.
        std::vector<std::uint32_t> words(bytes.size() / 4);
        if (!words.empty())
            std::memcpy(words.data(), bytes.data(), words.size() * 4);
        return words;
    }
    std::uint32_t MakePeerWindow(Rect r)
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(peer)).data;
        const std::uint32_t id = xcb_generate_id(peer);
        xcb_create_window(peer, XCB_COPY_FROM_PARENT, id, screen->root, static_cast<std::int16_t>(r.left),
                          static_cast<std::int16_t>(r.top), static_cast<std::uint16_t>(r.Width()),
                          static_cast<std::uint16_t>(r.Height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          0, nullptr);
        xcb_map_window(peer, id);
        // The reply shows that the server has made and mapped the window, so the platform's
        // connection can name it in its requests right after this returns.
        std::free(xcb_get_input_focus_reply(peer, xcb_get_input_focus(peer), nullptr));
        return id;
    }
    // The window's pixels (low 24 bits) as the server holds them.
    std::vector<std::uint32_t> Screenshot(std::uint32_t window, int width, int height)
    {
        xcb_get_image_reply_t* r = xcb_get_image_reply(
            peer, xcb_get_image(peer, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, static_cast<std::uint16_t>(width),
                                static_cast<std::uint16_t>(height), ~0u),
            nullptr);
        std::vector<std::uint32_t> pixels;
        // A window that is not viewable gives an error and no image. The result is then empty and
        // differs from an expected picture, so a waiting test just tries again.
        if (r) {
            const auto* data = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(r));
            pixels.assign(data, data + width * height);
            // The top byte of each pixel is not part of the colour, and its value is of no account
            // in these comparisons.
            for (auto& p : pixels)
                p &= 0xFFFFFFu;
        }
        std::free(r);
        return pixels;
    }

    static X11Test::XvfbServer* server;
    PlatformSupportFactoryX11* platform = nullptr;
    xcb_connection_t* peer = nullptr;
    UI::Canvas canvas;
};

X11Test::XvfbServer* X11HostWindowThreadedTest::server = nullptr;

TEST_F(X11HostWindowThreadedTest, TopLevelWindowCarriesWhatWindowManagersRead)
{
    const std::uint32_t owner = MakePeerWindow({0, 49, 0, 49});
    auto host = Make();
    HostWindowStyle style;
    style.resizable = false;
    style.toolWindow = true;
    style.topmost = true;
    host->Create(reinterpret_cast<void*>(static_cast<std::uintptr_t>(owner)), nullptr, String("Mix \xC3\xA9tude"),
                 {40, 239, 30, 179}, false, style, false);
    ASSERT_TRUE(host->GetHandle());
    platform->Sync();
    const std::uint32_t w = host->GetWindowId();
    EXPECT_EQ(Property(w, "_NET_WM_NAME"), "Mix \xC3\xA9tude");
    EXPECT_EQ(Property(w, "WM_NAME"), "Mix \xC3\xA9tude");
    // The property holds two strings, each with its NUL, 5 + 5 = 10 bytes. The explicit length
    // keeps the literal from ending at the first NUL.
    EXPECT_EQ(Property(w, "WM_CLASS"), std::string("Host\0Host\0", 10));
    EXPECT_EQ(Words(w, "WM_PROTOCOLS"), std::vector<std::uint32_t>{Atom("WM_DELETE_WINDOW")});
    EXPECT_EQ(Words(w, "WM_TRANSIENT_FOR"), std::vector<std::uint32_t>{owner});
    EXPECT_EQ(Words(w, "_NET_WM_WINDOW_TYPE"), std::vector<std::uint32_t>{Atom("_NET_WM_WINDOW_TYPE_UTILITY")});
    // An owner inside another window (an embedded editor) stands for its top level.
    {
        const std::uint32_t inner = xcb_generate_id(peer);
        xcb_create_window(peer, XCB_COPY_FROM_PARENT, inner, owner, 0, 0, 20, 20, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        // The inner window has to exist before the platform, on another connection, looks up which
        // top-level window it belongs to.
        std::free(xcb_get_input_focus_reply(peer, xcb_get_input_focus(peer), nullptr));
        auto owned = Make();
        owned->Create(reinterpret_cast<void*>(static_cast<std::uintptr_t>(inner)), nullptr, String("Owned"),
                      {40, 239, 30, 179}, false, style, false);
        ASSERT_TRUE(owned->GetHandle());
        platform->Sync();
        EXPECT_EQ(Words(owned->GetWindowId(), "WM_TRANSIENT_FOR"), std::vector<std::uint32_t>{owner});
    }
    EXPECT_EQ(Words(w, "_NET_WM_STATE"), std::vector<std::uint32_t>{Atom("_NET_WM_STATE_ABOVE")});
    // Not resizable: the minimum and maximum sizes are the window's size (flags, then x, y, w, h,
    // min w, min h, max w, max h).
    const auto hints = Words(w, "WM_NORMAL_HINTS");
    ASSERT_EQ(hints.size(), 18u);
    // The flags 16 and 32 say that the minimum and the maximum size are given; a window manager
    // ignores the numbers without them.
    EXPECT_EQ(hints[0] & 48u, 48u);
    // The edges are inclusive, so {40, 239, 30, 179} is 239 - 40 + 1 = 200 wide and 179 - 30 + 1 =
    // 150 high, once as minimum and once as maximum.
    EXPECT_EQ(std::vector<std::uint32_t>(hints.begin() + 5, hints.begin() + 9),
              (std::vector<std::uint32_t>{200, 150, 200, 150}));
    // A title change marks modified documents.
    host->SetTitle(String("Mix"), true);
    platform->Sync();
    EXPECT_EQ(Property(w, "_NET_WM_NAME"), "Mix*");
    host->SetTopmost(false, false);
    platform->Sync();
    // ABOVE was the one state set, so taking it away leaves the property empty or removed; Words
    // does not tell these apart.
    EXPECT_TRUE(Words(w, "_NET_WM_STATE").empty());
}

// Whether the window is iconic is asked at every idle round: it is read once, then again only after
// WM_STATE changes, so asking sends the server nothing meanwhile.
TEST_F(X11HostWindowThreadedTest, TheIconicStateFollowsWmStateWithoutARequestPerQuestion)
{
    auto host = Make();
    host->Create(nullptr, nullptr, String("Top"), {0, 99, 0, 99}, true, {}, false);
    ASSERT_TRUE(host->GetHandle());
    Settle();
    EXPECT_FALSE(host->IsMinimized());
    // A request's sequence number counts the requests sent before it.
    const auto next = [&] { return xcb_no_operation(platform->GetConnection()).sequence; };
    const unsigned before = next();
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(host->IsMinimized());
    EXPECT_EQ(next() - before, 1u) << "requests sent while nothing changed";

    const std::uint32_t atom = Atom("WM_STATE");
    // WM_STATE holds the state, 3 for iconic and 1 for normal, and then an icon window, 0 here for
    // none. The peer writes it as a window manager would.
    for (const std::uint32_t state : {3u, 1u}) {
        const std::uint32_t words[2] = {state, 0};
        xcb_change_property(peer, XCB_PROP_MODE_REPLACE, host->GetWindowId(), atom, atom, 32, 2, words);
        xcb_flush(peer);
        EXPECT_TRUE(DispatchUntil([&] { return host->IsMinimized() == (state == 3); })) << "WM_STATE " << state;
    }
    // A manager that deletes the property before writing it again is followed too.
    xcb_delete_property(peer, host->GetWindowId(), atom);
    const std::uint32_t iconic[2] = {3, 0};
    xcb_change_property(peer, XCB_PROP_MODE_REPLACE, host->GetWindowId(), atom, atom, 32, 2, iconic);
    xcb_flush(peer);
    EXPECT_TRUE(DispatchUntil([&] { return host->IsMinimized(); })) << "WM_STATE deleted, then iconic";
    host->Destroy(true);
}

TEST_F(X11HostWindowThreadedTest, PopupsBypassTheManagerAndChildrenLiveInTheirParent)
{
    auto popup = Make();
    HostWindowStyle borderless;
    borderless.borderless = true;
    popup->Create(nullptr, nullptr, String("Tip"), {5, 24, 5, 14}, false, borderless, false);
    ASSERT_TRUE(popup->GetHandle());
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(peer, xcb_get_window_attributes(peer, popup->GetWindowId()), nullptr);
    ASSERT_TRUE(attributes);
    // Override-redirect keeps a window manager from placing or framing the popup.
    EXPECT_TRUE(attributes->override_redirect);
    std::free(attributes);
    // The first word, 2, says that the decorations field is given, and the 0 in that field asks
    // for no frame.
    EXPECT_EQ(Words(popup->GetWindowId(), "_MOTIF_WM_HINTS"), (std::vector<std::uint32_t>{2, 0, 0, 0, 0}));

    const std::uint32_t parent = MakePeerWindow({100, 499, 100, 399});
    auto child = Make();
    child->Create(nullptr, reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent)), String("Editor"),
                  {0, 299, 0, 199}, true, {}, false);
    ASSERT_TRUE(child->GetHandle());
    // This call takes a place and a size, unlike Create, which takes inclusive edges: 320 by 240
    // at (10, 20) is the rectangle {10, 329, 20, 259} read back below.
    child->SetWindowRect(10, 20, 320, 240);
    platform->Sync();
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(peer, xcb_query_tree(peer, child->GetWindowId()), nullptr);
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->parent, parent);
    std::free(tree);
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(peer, xcb_get_geometry(peer, child->GetWindowId()), nullptr);
    ASSERT_TRUE(g);
    EXPECT_EQ((Rect{g->x, g->x + g->width - 1, g->y, g->y + g->height - 1}), (Rect{10, 329, 20, 259}));
    std::free(g);
    EXPECT_EQ(child->GetFrame()->GetSize(), (UI::Size{320, 240}));
    // The origin is in root coordinates: the parent's corner (100, 100) plus the child's place
    // (10, 20).
    EXPECT_EQ(child->GetClientOrigin(), (Point{110, 120}));
    EXPECT_EQ(child->GetContainerRect(), (Rect{100, 499, 100, 399}));

    // The parent going away ends the host's window without the host destroying it.
    int destroyed = 0;
    child->DestroyedSignal.Connect(*child, [&](UI::Native::HostWindow*) { ++destroyed; });
    // The server destroys the windows inside a destroyed window as well, so the host learns of its
    // end from an event. It then has to clear its handle and send the signal once.
    xcb_destroy_window(peer, parent);
    xcb_flush(peer);
    EXPECT_TRUE(DispatchUntil([&] { return destroyed == 1; }));
    EXPECT_FALSE(child->GetHandle());
}

// Presenting through a shared-segment surface and through image requests split to a small limit
// gives the same pixels: what the frame drew, where it drew it, for the whole window and for the
// dirty rectangles of later paints.
class X11PresentTest : public X11HostWindowThreadedTest, public ::testing::WithParamInterface<bool> {};

TEST_P(X11PresentTest, TheServerShowsTheFramePixels)
{
    const bool shared = GetParam();
    // This comes before the host is made, because its back buffer is chosen to suit. The request
    // limit further down splits a picture: a row is 100 * 4 = 400 bytes, so 4096 bytes hold at
    // most ten of the 70 rows.
    platform->SetSharedMemoryEnabled(shared);
    if (shared && !platform->UsesSharedMemory())
        GTEST_SKIP() << "the server offers no MIT-SHM";
    if (!shared)
        platform->SetImageRequestLimit(4096);  // a few rows per request
    auto host = Make();
    new Fill(host->GetFrame(), {0, 99, 0, 69}, 0x203040);
    auto* box = new Fill(host->GetFrame(), {13, 57, 9, 40}, 0xC08010);
    // The corner starts in the background's colour, so the first picture does not show it and the
    // later repaint of it is a change of its own.
    auto* corner = new Fill(host->GetFrame(), {90, 99, 60, 69}, 0x203040);
    host->Create(nullptr, nullptr, String("Paint"), {0, 99, 0, 69}, true, {}, false);
    ASSERT_TRUE(host->GetHandle());
    auto* backBuffer = dynamic_cast<UI::PresentedDrawContext*>(host->GetBackBuffer());
    ASSERT_NE(backBuffer, nullptr);
    EXPECT_EQ(backBuffer->IsReady(), shared) << "the shared surface only with shared memory";
    std::vector<std::uint32_t> expected(100 * 70, 0x203040);
    // The expected picture is kept as 100 pixels to a row with inclusive edges, like the
    // rectangles of the windows. Each step updates it and compares the whole window, which also
    // catches pixels changed outside a dirty rectangle.
    const auto paint = [&](Rect r, std::uint32_t colour) {
        for (int y = r.top; y <= r.bottom; ++y)
            for (int x = r.left; x <= r.right; ++x)
                expected[static_cast<std::size_t>(y * 100 + x)] = colour;
    };
    paint({13, 57, 9, 40}, 0xC08010);
    EXPECT_TRUE(DispatchUntil([&] { return Screenshot(host->GetWindowId(), 100, 70) == expected; }));

    // Two dirty rectangles of a later paint, one of them at the window's corner.
    box->Repaint(0x10A0F0);
    corner->Repaint(0xF0F0F0);
    paint({13, 57, 9, 40}, 0x10A0F0);
    // The two rectangles do not touch, so joining them into one area would still give this
    // picture, but leaving one out would not.
    paint({90, 99, 60, 69}, 0xF0F0F0);
    EXPECT_TRUE(DispatchUntil([&] { return Screenshot(host->GetWindowId(), 100, 70) == expected; }));

    // An exposure repaints what the server lost.
    xcb_clear_area(peer, 1, host->GetWindowId(), 0, 0, 100, 70);
    xcb_flush(peer);
    // The clearing asks the server for exposure events; handling them is what brings the pixels
    // back, as no canvas window is invalidated here.
    Settle();
    EXPECT_TRUE(DispatchUntil([&] { return Screenshot(host->GetWindowId(), 100, 70) == expected; }));
}

INSTANTIATE_TEST_SUITE_P(SharedAndPlain, X11PresentTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "SharedMemory" : "ImageRequests"; });

// The shared-segment device does not wait for the server at a show: a segment that the server
// dropped is reported Lost at a later show all the same, and a new surface then shows the frame.
TEST_F(X11HostWindowThreadedTest, ASharedSegmentTheServerDroppedIsReportedAndReplaced)
{
    if (!platform->UsesSharedMemory())
        GTEST_SKIP() << "the server offers no MIT-SHM";
    using Device = UI::Native::PresentationDevice;
    // Replies and errors go to the connection that sent the request, so the device's errors arrive
    // on its own connection and not in the platform's dispatch.
    xcb_connection_t* own = xcb_connect(server->Display().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(own));
    const std::uint32_t window = MakePeerWindow({0, 99, 0, 69});
    {
        UI::Native::ShmPresentationDevice device(own);
        ASSERT_TRUE(device.Reset(reinterpret_cast<UI::Native::WindowHandle>(static_cast<std::uintptr_t>(window))));
        ASSERT_EQ(device.CreateSurface({100, 70}), Device::SurfaceResult::Ready);
        UI::Native::DIBSection buffer({100, 70}, 1.0f);
        // Uploads a picture of one colour and shows it; a refused upload counts as Failed and
        // shows nothing. The fill covers stride * 70 elements, since a row of the buffer may be
        // longer than the 100 visible pixels.
        const auto frame = [&](std::uint32_t colour) {
            std::fill_n(buffer.bits, static_cast<std::size_t>(buffer.stride) * 70, 0xFF000000u | colour);
            return device.Upload(buffer, {0, 99, 0, 69}) ? device.Show({0, 0}) : Device::ShowResult::Failed;
        };
        const auto shows = [&](std::uint32_t colour) {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            // No dispatch is needed here: the peer made the window and the device draws straight
            // into it, so repeated screenshots are enough.
            while (Screenshot(window, 100, 70) != std::vector<std::uint32_t>(100 * 70, colour))
                if (std::chrono::steady_clock::now() > end)
                    return false;
            return true;
        };
        EXPECT_EQ(frame(0x102030), Device::ShowResult::Done);
        EXPECT_EQ(frame(0x405060), Device::ShowResult::Done);
        EXPECT_TRUE(shows(0x405060));

        // Another client frees the segment's name on the server.
        const std::uint32_t segment = device.GetSegment();
        ASSERT_NE(segment, 0u);
        // The extension lets a client detach a segment by its name even if another one attached
        // it. The round trip after it makes sure the name is gone before the next frame uses it.
        xcb_shm_detach(peer, segment);
        std::free(xcb_get_input_focus_reply(peer, xcb_get_input_focus(peer), nullptr));
        Device::ShowResult result = Device::ShowResult::Done;
        // A show returns before the server has judged it, so the error of the first frame may come
        // to light at the second or third. Three frames are the most it may take.
        for (int i = 0; i < 3 && result != Device::ShowResult::Lost; ++i)
            result = frame(0x708090);
        EXPECT_EQ(result, Device::ShowResult::Lost);
        EXPECT_FALSE(device.HasSurface());
        ASSERT_EQ(device.CreateSurface({100, 70}), Device::SurfaceResult::Ready);
        // The new surface has a segment of its own name; using the old one again would only fail
        // once more.
        EXPECT_NE(device.GetSegment(), segment);
        EXPECT_EQ(frame(0xA0B0C0), Device::ShowResult::Done);
        EXPECT_TRUE(shows(0xA0B0C0));
    }
    // The device uses this connection until the end of the block above, so the disconnect has to
    // come after it.
    xcb_disconnect(own);
}

TEST_F(X11HostWindowThreadedTest, PointerInputReachesTheFrameInLogicalUnits)
{
    // The recording frame is handed to the host, so it stands where the host's own frame would and
    // sees messages before the canvas windows do.
    auto* frame = new RecordingFrame(&canvas);
    auto host = Make(frame);
    auto* target = new Fill(frame, {20, 79, 10, 59}, 0x808080);
    host->Create(nullptr, nullptr, String("Pointer"), {50, 249, 60, 209}, true, {}, false);
    Settle();
    if (!server->Xdotool("mousemove --window " + std::to_string(host->GetWindowId()) + " 30 40"))
        GTEST_SKIP() << "xdotool is not available";
    Settle();
    ASSERT_TRUE(frame->IsPointerInsideHost());
    ASSERT_TRUE(server->Xdotool("click 1"));
    // Two quick presses: a double click; the third press starts over.
    ASSERT_TRUE(server->Xdotool("click --repeat 3 --delay 60 3"));
    // Buttons 4 to 7 are how X reports the wheel: up, down, left and right. Each press becomes one
    // wheel message, of 120 or -120 in y for the first two and -120 or 120 in x for the others,
    // and the releases give none.
    ASSERT_TRUE(server->Xdotool("keydown shift click 4 click 5 click 6 click 7 keyup shift"));
    ASSERT_TRUE(server->Xdotool("mousedown 2 mousemove --window " + std::to_string(host->GetWindowId()) + " 35 44 mouseup 2"));
    using R = PointerRecord;
    // Modifiers include the button just pressed, 1 for left, 2 for middle and 4 for right, while a
    // release no longer counts its own; 16 is Shift. The second of the three right presses is a
    // double click in place of a down, and the third is a plain down again.
    const std::vector<R> expected{
        {UI::LeftMouseDown, {30, 40}, 1, 0, 0},
        {UI::LeftMouseUp, {30, 40}, 0, 0, 0},
        {UI::RightMouseDown, {30, 40}, 4, 0, 0},
        {UI::RightMouseUp, {30, 40}, 0, 0, 0},
        {UI::RightMouseDoubleClick, {30, 40}, 4, 0, 0},
        {UI::RightMouseUp, {30, 40}, 0, 0, 0},
        {UI::RightMouseDown, {30, 40}, 4, 0, 0},
        {UI::RightMouseUp, {30, 40}, 0, 0, 0},
        {UI::MouseWheel, {30, 40}, 16, 0, 120},
        {UI::MouseWheel, {30, 40}, 16, 0, -120},
        {UI::MouseWheel, {30, 40}, 16, -120, 0},
        {UI::MouseWheel, {30, 40}, 16, 120, 0},
        {UI::MiddleMouseDown, {30, 40}, 2, 0, 0},
        {UI::MiddleMouseUp, {35, 44}, 0, 0, 0},
    };
    EXPECT_TRUE(DispatchUntil([&] { return frame->pointer.size() >= expected.size(); }));
    EXPECT_EQ(frame->pointer, expected);
    // The click reached the canvas window under it, in its own coordinates.
    ASSERT_FALSE(target->clicks.empty());
    // The click at (30, 40) in the host is (10, 30) in the window whose corner is (20, 10).
    EXPECT_EQ(target->clicks.front(), (Point{10, 30}));

    // With the capture the window follows the pointer beyond its edges, in its own coordinates.
    host->TakeCapture();
    // Without --window the place is on the root: (400, 300) less the host's corner (50, 60) is
    // (350, 240), beyond its 200 by 150 pixels.
    ASSERT_TRUE(server->Xdotool("mousemove 400 300"));
    EXPECT_TRUE(DispatchUntil([&] { return frame->lastMove == Point{350, 240}; }));
    host->ReleaseCapture();
    ASSERT_TRUE(server->Xdotool("mousemove 700 500"));
    EXPECT_TRUE(DispatchUntil([&] { return !frame->IsPointerInsideHost(); }));
}

TEST_F(X11HostWindowThreadedTest, KeysArriveAsVirtualKeysAndTypedTextAsUtf8)
{
    auto host = Make();
    auto* keys = new KeyCatcher(host->GetFrame());
    std::vector<std::string> typed;
    host->TextInputSignal.Connect(*host, [&](const String& text) { typed.push_back(text.StdString()); });
    host->Create(nullptr, nullptr, String("Keys"), {0, 99, 0, 99}, true, {}, false);
    // The tool's keys go to the window that has the X focus, so they may only be sent once the
    // host has it. The canvas focus set next then decides which window inside the frame gets them.
    ASSERT_TRUE(DispatchUntil([&] { return host->HasFocus(); }));
    host->GetFrame()->SetFocusWindow(keys, 1);

    // A keycode without symbols gets é, as a layout that has the key would.
    const xcb_setup_t* setup = xcb_get_setup(peer);
    xcb_get_keyboard_mapping_reply_t* map = xcb_get_keyboard_mapping_reply(
        peer, xcb_get_keyboard_mapping(peer, setup->min_keycode, static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1)),
        nullptr);
    ASSERT_TRUE(map);
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
    int spare = 0;
    // The search runs from the highest keycode down and takes the first one whose symbols are all
    // 0. The symbols lie in one array, keysyms_per_keycode of them for each keycode, counted from
    // min_keycode.
    for (int k = setup->max_keycode; k >= setup->min_keycode && !spare; --k) {
        bool empty = true;
        for (int i = 0; i < map->keysyms_per_keycode; ++i)
            empty = empty && syms[(k - setup->min_keycode) * map->keysyms_per_keycode + i] == 0;
        if (empty)
            spare = k;
    }
    std::free(map);
    ASSERT_NE(spare, 0);
    const xcb_keysym_t eacute[2] = {XKB_KEY_eacute, XKB_KEY_Eacute};
    xcb_change_keyboard_mapping(peer, 1, static_cast<xcb_keycode_t>(spare), 2, eacute);
    xcb_flush(peer);
    // The platform has to hear of the new mapping before the key is pressed, or the keycode would
    // still mean nothing to it.
    Settle();

    if (!server->Xdotool("key Return KP_Enter a shift+a F5 Escape eacute"))
        GTEST_SKIP() << "xdotool is not available";
    // The keypad's Enter has a code of its own, 0x1000, apart from Return's 13. Shift arrives as
    // key 16 with no modifiers, because its press is reported before it counts as held; the A
    // after it carries 16.
    const std::vector<std::pair<int, int>> expected{{13, 0}, {0x1000, 0}, {'A', 0}, {16, 0}, {'A', 16}, {0x74, 0}, {27, 0}};
    // One more key than listed is awaited, that of the accented letter. Its code is left
    // unchecked, and its text is what matters below.
    EXPECT_TRUE(DispatchUntil([&] { return keys->downs.size() >= expected.size() + 1; }));
    ASSERT_GE(keys->downs.size(), expected.size());
    const std::vector<std::pair<int, int>> first(keys->downs.begin(),
                                                 keys->downs.begin() + static_cast<long>(expected.size()));
    EXPECT_EQ(first, expected);
    // Return, F5, Escape and Shift add no text, so control characters do not reach the text
    // signal.
    EXPECT_EQ(typed, (std::vector<std::string>{"a", "A", "\xC3\xA9"}));
}

TEST_F(X11HostWindowThreadedTest, AWindowManagerCloseRunsTheVetoableCloseSequence)
{
    auto host = Make();
    host->Create(nullptr, nullptr, String("Close"), {0, 99, 0, 99}, true, {}, false);
    const std::uint32_t window = host->GetWindowId();
    int requests = 0, destroyed = 0;
    host->CloseRequestedSignal.Connect(*host, [&] {
        // The first request is vetoed and the second let through, so both ways out of the same
        // sequence are covered.
        if (++requests == 1)
            host->CancelClose();
    });
    host->DestroyedSignal.Connect(*host, [&](UI::Native::HostWindow*) { ++destroyed; });
    auto askToClose = [&] {
        xcb_client_message_event_t e{};
        // This is the message a window manager sends when the user closes a window: a WM_PROTOCOLS
        // client message with the protocol's atom in word 0. The window stays until the program
        // itself destroys it.
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = window;
        e.type = Atom("WM_PROTOCOLS");
        e.data.data32[0] = Atom("WM_DELETE_WINDOW");
        xcb_send_event(peer, 0, window, 0, reinterpret_cast<const char*>(&e));
        xcb_flush(peer);
    };
    askToClose();
    ASSERT_TRUE(DispatchUntil([&] { return requests == 1; }));
    EXPECT_TRUE(host->GetHandle());
    askToClose();
    ASSERT_TRUE(DispatchUntil([&] { return destroyed == 1; }));
    EXPECT_FALSE(host->GetHandle());
    platform->Sync();
    xcb_get_window_attributes_reply_t* gone =
        xcb_get_window_attributes_reply(peer, xcb_get_window_attributes(peer, window), nullptr);
    // Asking for the attributes of a destroyed window fails and gives no reply, which shows that
    // the window has gone from the server and not just from the host.
    EXPECT_EQ(gone, nullptr);
    std::free(gone);
}

} // namespace

namespace {

// A way of making a window stop showing, and of showing it again.
struct HideCase {
    const char* name;
    std::function<void()> hide, show;
};

// Every change the frame hears of whether it is shown.
struct ShownLog {
    explicit ShownLog(UI::Frame& frame)
    {
        // The callback keeps a pointer to this object, so the log has to stay where it is for as
        // long as the connection lives.
        frame.ShownByHostSignal().Connect(token, [this](bool showing) { seen.push_back(showing); });
    }
    std::vector<bool> seen;
    Trackable token;
};

// Counts the times the frame draws it.
class PaintCounter : public UI::Window {
public:
    PaintCounter(UI::Frame* frame, Rect rect) : UI::Window(frame, nullptr, String("Counter"))
    {
        SetGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    }
    void Draw(UI::DrawContext& dc) override
    {
        ++paints;
        dc.FillRect(GetLocalRect(), UI::DrawContext::DrawMode::Fill, 0x3060C0, 255);
    }
    int paints = 0;
};

// An embedded window that asks for a repaint after every turn of the loop, as an animation does:
// it is painted at most once per frame of the display, the loop is not ready again the moment a
// frame was asked for, and nothing is painted while the window is unmapped, inside an unmapped
// parent or wholly covered; it paints again once it shows.
TEST_F(X11HostWindowThreadedTest, FramesFollowTheDisplayAndStopWhileTheWindowShowsNothing)
{
    const std::uint32_t parent = MakePeerWindow({0, 199, 0, 149});
    auto host = Make();
    auto* counter = new PaintCounter(host->GetFrame(), {0, 199, 0, 149});
    host->Create(nullptr, reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent)), String("Frames"),
                 {0, 199, 0, 149}, true, {}, false);
    ASSERT_TRUE(host->GetHandle());
    ASSERT_TRUE(DispatchUntil([&] { return counter->paints > 0; }));
    // These are the descriptors an outside event loop would watch for the platform. If one of them
    // were readable right after a frame was asked for, such a loop would spin.
    const int descriptors[] = {platform->GetConnectionDescriptor(), platform->GetPostedMessageDescriptor(),
                               platform->GetTimerDescriptor()};
    const auto ready = [&] {
        // A timeout of 0 asks without waiting, so this tells whether the platform has work at this
        // moment.
        return XqPlatform::Events::WaitForReadable({descriptors[0], descriptors[1], descriptors[2]}, 0);
    };
    // Animates until `done` holds or `ms` milliseconds have passed; the paints meanwhile.
    const auto animateUntil = [&](const std::function<bool()>& done, int ms) {
        const int before = counter->paints;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done() && std::chrono::steady_clock::now() < end) {
            // Asking again at each turn keeps a repaint wanted all the time, so the number of
            // paints shows the pace the platform sets and not that of the requests.
            counter->Invalidate();
            platform->WaitAndDispatch(2);
        }
        return counter->paints - before;
    };
    const auto animate = [&](int ms) { return animateUntil([] { return false; }, ms); };

    // Asked right after a frame, the next one waits for its time.
    ASSERT_TRUE(DispatchUntil([&] { return !ready(); }));
    const int painted = counter->paints;
    counter->Invalidate();
    // This turn may paint the first request at once. The second one then falls inside the same
    // frame's time and must not make the loop ready, though it has to be painted later.
    platform->DispatchEvents();
    counter->Invalidate();
    EXPECT_FALSE(ready()) << "the loop is ready again at once";
    EXPECT_TRUE(DispatchUntil([&] { return counter->paints > painted; }));

    const unsigned period = platform->GetFramePeriod();
    ASSERT_GE(period, 2u);
    const auto start = std::chrono::steady_clock::now();
    const int frames = animate(600);
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GT(frames, 0);
    // At a period of 16 ms, 600 ms hold 37 whole periods, and the 2 leaves room for a frame at
    // either end, so 39 would pass. The elapsed time is measured because a slow machine may
    // overrun the 600.
    EXPECT_LE(frames, elapsed / period + 2) << "in " << elapsed << " ms at a period of " << period << " ms";

    // The frame hears each change of whether it is shown, so what draws for it can rest.
    ShownLog log(*host->GetFrame());
    std::vector<bool>& shown = log.seen;
    std::uint32_t cover = 0;
    // The three ways differ in what the window can notice: its parent is unmapped, it is unmapped
    // itself, or it stays mapped with another window over it. The cover is made on the root over
    // the parent's exact rectangle, and destroying it uncovers the window again.
    const HideCase cases[] = {
        {"the parent unmapped", [&] { xcb_unmap_window(peer, parent); }, [&] { xcb_map_window(peer, parent); }},
        {"the window unmapped", [&] { host->Hide(); }, [&] { host->Show(false); }},
        {"the window covered",
         [&] {
             cover = MakePeerWindow({0, 199, 0, 149});
         },
         [&] { xcb_destroy_window(peer, cover); }},
    };
    for (const HideCase& c : cases) {
        c.hide();
        xcb_flush(peer);
        // Hiding through the host is a request on the platform's connection, which the peer's
        // flush does not push out.
        platform->Sync();
        // The first frames may still go out until the window is seen hidden, which a loaded
        // machine may see well after the check's period, but never more than the frames of a few
        // periods.
        const int unseen = animateUntil([&] { return !host->GetFrame()->IsShownByHost(); }, 30000);
        EXPECT_FALSE(host->GetFrame()->IsShownByHost()) << c.name;
        EXPECT_LE(unseen, 4 * static_cast<int>(HostWindowX11::kViewableCheckMs / period) + 2) << c.name;
        // A repaint is asked for at each turn for 400 ms and none may come: the requests are held
        // back, not merely slowed down.
        EXPECT_EQ(animate(400), 0) << c.name;
        EXPECT_EQ(shown, std::vector<bool>{false}) << c.name;
        const int hidden = counter->paints;
        c.show();
        xcb_flush(peer);
        EXPECT_GT(animateUntil([&] { return counter->paints > hidden; }, 30000), 0) << c.name << ", then shown again";
        EXPECT_TRUE(host->GetFrame()->IsShownByHost()) << c.name;
        EXPECT_EQ(shown, (std::vector<bool>{false, true})) << c.name << ", then shown again";
        // The log starts empty for the next case, so each case has to report one false and one
        // true, without repeats.
        shown.clear();
        // Index 200 * 75 + 100 is the pixel in the middle of the 200 by 150 window. A paint that
        // was counted but never reached the server would fail here.
        EXPECT_TRUE(DispatchUntil([&] { return Screenshot(host->GetWindowId(), 200, 150)[200 * 75 + 100] == 0x3060C0; }))
            << c.name;
    }
}

// A host hides its editor by unmapping its own top-level window, two levels above the editor's,
// or moves the editor's parent into a window it does not show: the frame hears it from the events
// at once, with no paint asked for to look, and the window lets go of its back buffer and the
// display's surface; shown again, it is painted whole.
TEST_F(X11HostWindowThreadedTest, AWindowAboveThatStopsShowingHidesTheWindowAtOnceAndItsPixelsGo)
{
    const std::uint32_t top = MakePeerWindow({0, 199, 0, 149});
    // An unmapped window of the same size serves as the place where the editor's parent is out of
    // sight: windows inside it are not viewable, even though they stay mapped.
    const std::uint32_t elsewhere = MakePeerWindow({0, 199, 0, 149});
    xcb_unmap_window(peer, elsewhere);
    const std::uint32_t parent = xcb_generate_id(peer);
    xcb_create_window(peer, XCB_COPY_FROM_PARENT, parent, top, 0, 0, 200, 150, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(peer, parent);
    // The parent exists on the server before the window is made in it and looks up its ancestors.
    std::free(xcb_get_input_focus_reply(peer, xcb_get_input_focus(peer), nullptr));
    auto host = Make();
    auto* counter = new PaintCounter(host->GetFrame(), {0, 199, 0, 149});
    host->Create(nullptr, reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent)), String("Above"),
                 {0, 199, 0, 149}, true, {}, false);
    ASSERT_TRUE(host->GetHandle());
    // Unlike the animating loop of the test before, this one never invalidates. Whatever changes
    // while it runs comes from events and not from a paint that happened to look.
    const auto waitFor = [&](const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < end)
            platform->WaitAndDispatch(20);
        return done();
    };
    ASSERT_TRUE(waitFor([&] { return counter->paints > 0; }));
    // The buffer object may be missing or may have no memory behind it; either way the window
    // holds no pixels.
    const auto holdsPixels = [&] {
        const std::shared_ptr<UI::Native::DIBSection> pixels = host->GetBackBuffer()->GetPixelBuffer();
        return pixels && pixels->bits;
    };
    ASSERT_TRUE(holdsPixels());
    ShownLog log(*host->GetFrame());
    std::vector<bool>& shown = log.seen;
    const HideCase cases[] = {
        {"the top-level window unmapped", [&] { xcb_unmap_window(peer, top); }, [&] { xcb_map_window(peer, top); }},
        {"the parent moved into a window not shown", [&] { xcb_reparent_window(peer, parent, elsewhere, 0, 0); },
         [&] { xcb_reparent_window(peer, parent, top, 0, 0); }},
    };
    for (const HideCase& c : cases) {
        c.hide();
        xcb_flush(peer);
        EXPECT_TRUE(waitFor([&] { return !host->GetFrame()->IsShownByHost(); })) << c.name;
        EXPECT_EQ(shown, std::vector<bool>{false}) << c.name;
        EXPECT_FALSE(holdsPixels()) << c.name;
        const int hidden = counter->paints;
        c.show();
        xcb_flush(peer);
        // No repaint was asked for, so the count can rise only if the window asks for its own
        // paint when it shows again. It has to, since its pixels were let go.
        EXPECT_TRUE(waitFor([&] { return counter->paints > hidden; })) << c.name << ", then shown again";
        EXPECT_EQ(shown, (std::vector<bool>{false, true})) << c.name << ", then shown again";
        EXPECT_TRUE(holdsPixels()) << c.name << ", then shown again";
        EXPECT_TRUE(waitFor([&] { return Screenshot(host->GetWindowId(), 200, 150)[200 * 75 + 100] == 0x3060C0; }))
            << c.name;
        shown.clear();
    }
}

TEST_F(X11HostWindowThreadedTest, TheMessageLoopDeliversPostedMessagesUntilAQuitRequest)
{
    auto host = Make();
    host->Create(nullptr, nullptr, String("Loop"), {0, 9, 0, 9}, false, {}, false);
    std::vector<std::uint32_t> seen;
    // The handler is registered for the listed message number alone. Asking to quit from inside it
    // shows that the loop ends after a message and not in the middle of one.
    host->SetMessageHandler(
        [&](std::uint32_t wParam, std::intptr_t) -> std::intptr_t {
            seen.push_back(wParam);
            if (wParam == 2)
                platform->PostQuitMessage(7);
            return 0;
        },
        {0xC100});
    EXPECT_TRUE(platform->PostWindowMessage(host->GetHandle(), 0xC100, 1, 0));
    EXPECT_TRUE(platform->PostWindowMessage(host->GetHandle(), 0xC100, 2, 0));
    // Both messages were posted before the loop began, so the loop has to find them waiting. It
    // returns the number given to the quit request, and the order of posting is kept.
    EXPECT_EQ(platform->RunMessageLoop(), 7);
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{1, 2}));
}

} // namespace

namespace {

TEST_F(X11HostWindowThreadedTest, LayeredWindowsHaveAnAlphaChannel)
{
    if (!platform->GetAlphaVisual())
        GTEST_SKIP() << "the server has no depth-32 visual";
    // The window has depth 32, so the top byte of a pixel is real alpha. The probe at (3, 2) lies
    // inside the fill {2, 7, 1, 4}, and unlike Screenshot the single pixel is read with that byte
    // intact.
    auto host = Make();
    new Fill(host->GetFrame(), {2, 7, 1, 4}, 0x336699);
    HostWindowStyle style;
    style.layered = true;
    host->Create(nullptr, nullptr, String("Layered"), {10, 29, 10, 19}, true, style, false);
    ASSERT_TRUE(host->GetHandle());
    EXPECT_TRUE(host->HasAlpha());
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(peer, xcb_get_geometry(peer, host->GetWindowId()), nullptr);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->depth, 32);
    std::free(g);
    // The filled pixels arrive opaque, with the alpha byte the window keeps.
    auto pixelAt = [&](int x, int y) {
        xcb_get_image_reply_t* r = xcb_get_image_reply(
            peer, xcb_get_image(peer, XCB_IMAGE_FORMAT_Z_PIXMAP, host->GetWindowId(), static_cast<std::int16_t>(x),
                                static_cast<std::int16_t>(y), 1, 1, ~0u),
            nullptr);
        std::uint32_t p = 0;
        if (r)
            std::memcpy(&p, xcb_get_image_data(r), 4);
        std::free(r);
        return p;
    };
    EXPECT_TRUE(DispatchUntil([&] { return pixelAt(3, 2) == 0xFF336699u; })) << std::hex << pixelAt(3, 2);
}

} // namespace

namespace {

// The peer answers requests for the CLIPBOARD selection it owns until one asks for text.
void AnswerOneRequest(xcb_connection_t* peer, std::uint32_t utf8, const std::string& text)
{
    // Runs on a thread of its own, because the reader blocks on the test's thread until it has its
    // answer. Other events of the peer are thrown away, and a broken connection ends the loop
    // through a null event.
    while (xcb_generic_event_t* event = xcb_wait_for_event(peer)) {
        const bool request = (event->response_type & 0x7F) == XCB_SELECTION_REQUEST;
        if (request) {
            const auto* r = reinterpret_cast<const xcb_selection_request_event_t*>(event);
            xcb_selection_notify_event_t notify{};
            notify.response_type = XCB_SELECTION_NOTIFY;
            notify.requestor = r->requestor;
            notify.selection = r->selection;
            notify.target = r->target;
            notify.time = r->time;
            // None is the refusal, so a reader that first asks for another target gets an answer
            // at once and can go on to the text. For text the property is written first and named
            // afterwards, since the reader fetches it as soon as it is notified.
            notify.property = XCB_ATOM_NONE;
            if (r->target == utf8) {
                xcb_change_property(peer, XCB_PROP_MODE_REPLACE, r->requestor, r->property, utf8, 8,
                                    static_cast<std::uint32_t>(text.size()), text.data());
                notify.property = r->property;
            }
            xcb_send_event(peer, 0, r->requestor, 0, reinterpret_cast<const char*>(&notify));
            xcb_flush(peer);
        }
        // The target is read before the event is freed; the decision to return is taken after it.
        const bool wantsText = request && reinterpret_cast<const xcb_selection_request_event_t*>(event)->target == utf8;
        std::free(event);
        if (wantsText)
            return;
    }
}

TEST_F(X11HostWindowThreadedTest, TheClipboardIsTheDisplaysSelection)
{
    namespace Clip = Platform::Clipboard;
    const std::uint32_t curve = Clip::RegisterFormat(u"Xq Curve Data");
    // A data type of the canvas travels under the one maker prefix, as every build names it.
    const std::uint32_t preset = PluginCore::ClipboardFormatOfDataType("Preset");
    // Text in the clipboard is UTF-8 with a closing NUL. On the display it travels without: the
    // peer below gets four bytes, and the text read from the peer at the end has its NUL added.
    const std::vector<std::uint8_t> text{'h', 0xC3, 0xA9, '!', 0};
    const std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> items{
        {Clip::kTextFormat, text}, {curve, {1, 2, 3}}, {preset, {'p', 'r'}}};
    ASSERT_TRUE(Clip::Replace(items));

    // Another program asks for our text and our private format while we dispatch.
    const std::uint32_t requestor = MakePeerWindow({0, 0, 0, 0});
    auto ask = [&](const char* target) {
        xcb_convert_selection(peer, requestor, Atom("CLIPBOARD"), Atom(target), Atom("PEER_PROP"), XCB_CURRENT_TIME);
        xcb_flush(peer);
        xcb_generic_event_t* event = nullptr;
        // The answer comes from the platform on this very thread, so the wait has to dispatch
        // while it polls the peer. Events other than the notification are freed and passed over.
        EXPECT_TRUE(DispatchUntil([&] {
            event = xcb_poll_for_event(peer);
            if (event && (event->response_type & 0x7F) != XCB_SELECTION_NOTIFY) {
                std::free(event);
                event = nullptr;
            }
            return event != nullptr;
        }));
        std::free(event);
        // The owner has written the property before it sends the notification, so it can be read
        // now. Each question reuses the same property and replaces the last answer.
        return Property(requestor, "PEER_PROP");
    };
    EXPECT_EQ(ask("UTF8_STRING"), "h\xC3\xA9!");
    EXPECT_EQ(ask("Xq Curve Data"), std::string("\x01\x02\x03", 3));
    EXPECT_EQ(ask("application/x-com.korvane.datatypes.Preset"), "pr");

    // Once the peer owns the selection, reading asks it.
    const std::uint32_t clipboard = Atom("CLIPBOARD");
    xcb_set_selection_owner(peer, requestor, clipboard, XCB_CURRENT_TIME);
    xcb_flush(peer);
    // Until the platform has handled the loss of the selection it would answer the read from its
    // own data, without asking the peer.
    ASSERT_TRUE(DispatchUntil([&] { return !platform->GetClipboard().OwnsSelection(); }));
    // From here to the join the peer's connection belongs to the answering thread; used here as
    // well, it could lose the request event to the wrong reader.
    std::thread answer(AnswerOneRequest, peer, Atom("UTF8_STRING"), std::string("caf\xC3\xA9"));
    const auto read = Clip::GetData(Clip::kTextFormat);
    answer.join();
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, (std::vector<std::uint8_t>{'c', 'a', 'f', 0xC3, 0xA9, 0}));
}

} // namespace

namespace {

TEST_F(X11HostWindowThreadedTest, FocusMovesBetweenWindowsWithOneSignalEach)
{
    auto first = Make();
    auto second = Make();
    auto* keys = new KeyCatcher(first->GetFrame());
    std::vector<std::string> log;
    first->ActivatedSignal.Connect(*first, [&] { log.push_back("first on"); });
    first->DeactivatedSignal.Connect(*first, [&] { log.push_back("first off"); });
    second->ActivatedSignal.Connect(*second, [&] { log.push_back("second on"); });
    first->Create(nullptr, nullptr, String("One"), {0, 99, 0, 99}, true, {}, false);
    ASSERT_TRUE(DispatchUntil([&] { return first->HasFocus(); }));
    first->GetFrame()->SetFocusWindow(keys, 1);
    second->Create(nullptr, nullptr, String("Two"), {200, 299, 0, 99}, true, {}, false);
    ASSERT_TRUE(DispatchUntil([&] { return second->HasFocus() && !first->HasFocus(); }));
    // The frame that lost the focus gets its focused window back with the focus.
    EXPECT_EQ(first->GetFrame()->GetFocusWindow(), nullptr);
    first->SetFocus();
    ASSERT_TRUE(DispatchUntil([&] { return first->HasFocus(); }));
    EXPECT_EQ(first->GetFrame()->GetFocusWindow(), keys);
    // The loss is signalled before the gain, and each change appears once, although several focus
    // events may stand behind one move.
    EXPECT_EQ(log, (std::vector<std::string>{"first on", "first off", "second on", "first on"}));
    EXPECT_TRUE(first->IsActive());
    EXPECT_FALSE(second->IsActive());
}

} // namespace

namespace {

TEST_F(X11HostWindowThreadedTest, CursorsAreMadeOncePerImageAndThePointerMovesWhereAsked)
{
    using UI::Cursor;
    const std::uint32_t beam = platform->GetCursor(Cursor(Cursor::HBeam));
    EXPECT_NE(beam, 0u);
    EXPECT_EQ(platform->GetCursor(Cursor(Cursor::HBeam)), beam);
    // Each plane has one bit for each pixel, so 16 by 16 takes 16 * 16 / 8 = 32 bytes.
    const std::vector<std::uint8_t> andPlane(32, 0x00), xorPlane(32, 0xF0);
    const std::uint32_t pen = platform->GetCursor(Cursor("x11 pen", {16, 16}, {2, 2}, andPlane, xorPlane,
                                                         Cursor::PlusMark, {4, 4}));
    EXPECT_NE(pen, 0u);
    EXPECT_NE(pen, beam);
    // The name alone is enough the second time, because the image was stored under it by the call
    // above. An unknown name such as "512" further down gives the arrow instead.
    EXPECT_EQ(platform->GetCursor(Cursor(std::string("x11 pen"))), pen);
    // One image for both hands; shapes without an image of their own show the arrow.
    EXPECT_EQ(platform->GetCursor(Cursor(Cursor::HandGrabClosed)), platform->GetCursor(Cursor(Cursor::HandGrabOpen)));
    EXPECT_EQ(platform->GetCursor(Cursor(Cursor::Lasso)), platform->GetCursor(Cursor()));
    EXPECT_EQ(platform->GetCursor(Cursor(std::string("512"))), platform->GetCursor(Cursor()));

    Cursor::SetPosition({123, 45});
    // The move is a request on the platform's connection. The peer asks over another one, so the
    // server has to have handled the move first.
    platform->Sync();
    xcb_query_pointer_reply_t* pointer =
        xcb_query_pointer_reply(peer, xcb_query_pointer(peer, xcb_setup_roots_iterator(xcb_get_setup(peer)).data->root),
                                nullptr);
    ASSERT_TRUE(pointer);
    EXPECT_EQ(pointer->root_x, 123);
    EXPECT_EQ(pointer->root_y, 45);
    std::free(pointer);
    EXPECT_EQ(Cursor::GetPosition(), (Point{123, 45}));
}

} // namespace

namespace {

// Lock keys are read from the server when asked, not from the last event.
TEST_F(X11HostWindowThreadedTest, ScrollLockStateIsReadFromTheServer)
{
    if (!server->Xdotool("keydown Scroll_Lock"))
        GTEST_SKIP() << "xdotool is not available";
    // Nothing is dispatched between the key and the question, so a state kept from events would
    // still be the old one.
    EXPECT_TRUE(platform->IsScrollLockKeyDown());
    ASSERT_TRUE(server->Xdotool("keyup Scroll_Lock"));
    EXPECT_FALSE(platform->IsScrollLockKeyDown());

    // The indicator, as another client of the display switches it.
    const std::uint32_t atom = Atom("Scroll Lock");
    const auto setIndicator = [&](bool on) {
        // The server accepts the extension's other requests from a client only after it has
        // announced itself with this one.
        xcb_xkb_use_extension_reply_t* use =
            xcb_xkb_use_extension_reply(peer, xcb_xkb_use_extension(peer, 1, 0), nullptr);
        std::free(use);
        // The checked form keeps a refusal with its cookie and out of the peer's event queue.
        // Whether the switch worked is then read back, because a server may accept the request and
        // still leave the light alone.
        xcb_void_cookie_t cookie = xcb_xkb_set_named_indicator_checked(
            peer, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_LED_CLASS_DFLT_XI_CLASS, XCB_XKB_ID_DFLT_XI_ID, atom, 1, on, 0, 0, 0,
            0, 0, 0, 0, 0, 0);
        std::free(xcb_request_check(peer, cookie));
        xcb_xkb_get_named_indicator_reply_t* state = xcb_xkb_get_named_indicator_reply(
            peer,
            xcb_xkb_get_named_indicator(peer, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_LED_CLASS_DFLT_XI_CLASS,
                                        XCB_XKB_ID_DFLT_XI_ID, atom),
            nullptr);
        const bool isOn = state && state->found && state->on;
        std::free(state);
        return isOn == on;
    };
    if (!setIndicator(true))
        GTEST_SKIP() << "the server does not let clients switch the Scroll Lock indicator";
    EXPECT_TRUE(platform->IsScrollLockOn());
    ASSERT_TRUE(setIndicator(false));
    EXPECT_FALSE(platform->IsScrollLockOn());
}

} // namespace

namespace {

// Work areas: the monitor that shows most of a rectangle (the nearest when none does), cut to
// the desktop's work area when a window manager publishes one.
TEST(X11WorkArea, TheMonitorShowingMostOfTheRectangleCutToTheDesktop)
{
    using UI::Native::DeviceRect;
    // Right and bottom edges are exclusive here, so the two monitors meet at 400 without sharing a
    // column.
    const std::vector<DeviceRect> monitors{{0, 0, 400, 600}, {400, 0, 800, 600}};
    const DeviceRect desktop{0, 20, 800, 580};
    struct Case {
        DeviceRect rect;
        DeviceRect area;
    };
    // The rectangle from 350 to 420 has 50 columns on the left monitor and 20 on the right, so the
    // left one wins. Those at 900 and -300 touch neither and go to the nearer one. Each result
    // loses the 20 rows at the top and bottom that the desktop keeps for itself.
    for (const Case& c : {Case{{450, 100, 550, 200}, {400, 20, 800, 580}}, Case{{350, 100, 420, 200}, {0, 20, 400, 580}},
                          Case{{900, 10, 950, 40}, {400, 20, 800, 580}}, Case{{-300, 10, -200, 40}, {0, 20, 400, 580}}})
        EXPECT_EQ(PlatformSupportFactoryX11::PickWorkArea(monitors, desktop, c.rect), c.area) << c.rect.left;
    // A desktop area off the monitor leaves the monitor whole.
    EXPECT_EQ(PlatformSupportFactoryX11::PickWorkArea(monitors, DeviceRect{900, 0, 1000, 100}, {10, 10, 20, 20}),
              (DeviceRect{0, 0, 400, 600}));
}

// The server's monitors as RandR reports them, and its published work area.
TEST_F(X11HostWindowThreadedTest, WorkAreaReadsTheServersMonitorsAndDesktop)
{
    using UI::Native::DeviceRect;
    const std::vector<DeviceRect> monitors = platform->GetMonitors();
    ASSERT_FALSE(monitors.empty());
    EXPECT_EQ(monitors.front(), (DeviceRect{0, 0, 800, 600}));
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(peer)).data;
    const char* name = "_NET_WORKAREA";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(peer, xcb_intern_atom(peer, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    ASSERT_NE(atom, nullptr);
    // The property gives a place and a size, while the result has edges: 20 + 560 = 580 at the
    // bottom.
    const std::uint32_t area[4] = {0, 20, 800, 560};
    xcb_change_property(peer, XCB_PROP_MODE_REPLACE, screen->root, atom->atom, XCB_ATOM_CARDINAL, 32, 4, area);
    xcb_flush(peer);
    std::free(xcb_get_input_focus_reply(peer, xcb_get_input_focus(peer), nullptr)); // a round trip
    EXPECT_EQ(platform->GetMonitorWorkArea({10, 10, 100, 100}), (DeviceRect{0, 20, 800, 580}));
    // The root window is shared by the suite's tests, so a work area left on it would change what
    // later ones read.
    xcb_delete_property(peer, screen->root, atom->atom);
    xcb_flush(peer);
    std::free(atom);
}


// Two monitors side by side, 96 and 192 DPI, defined on the test server for the test's length.
class TwoMonitors {
public:
    explicit TwoMonitors(xcb_connection_t* peer) : m_peer(peer)
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(peer)).data->root;
        xcb_randr_query_version_reply_t* version =
            xcb_randr_query_version_reply(peer, xcb_randr_query_version(peer, 1, 5), nullptr);
        // Monitors can be defined by clients from RandR 1.5 on. With less, m_ok stays false and no
        // name is recorded, so the destructor deletes nothing.
        const bool supported = version && (version->major_version > 1 || version->minor_version >= 5);
        std::free(version);
        if (!supported)
            return;
        // The left one takes the screen's output, so the server's automatic monitor steps aside.
        xcb_randr_get_screen_resources_current_reply_t* resources = xcb_randr_get_screen_resources_current_reply(
            peer, xcb_randr_get_screen_resources_current(peer, m_root), nullptr);
        std::vector<xcb_randr_output_t> outputs;
        if (resources) {
            const xcb_randr_output_t* o = xcb_randr_get_screen_resources_current_outputs(resources);
            outputs.assign(o, o + xcb_randr_get_screen_resources_current_outputs_length(resources));
            std::free(resources);
        }
        // The density follows from the size claimed: 400 pixels on 106 mm are 400 * 25.4 / 106,
        // about 96 DPI, and on 53 mm about 192. The right monitor has no output of its own.
        m_ok = Set("XQ-LEFT", 0, 106, outputs) && Set("XQ-RIGHT", 400, 53, {});
    }
    ~TwoMonitors()
    {
        for (xcb_atom_t name : m_names)
            xcb_randr_delete_monitor(m_peer, m_root, name);
        // The round trip makes sure the server has dropped the monitors before the caller goes on;
        // the connection must therefore still be open when this object dies.
        std::free(xcb_get_input_focus_reply(m_peer, xcb_get_input_focus(m_peer), nullptr));
    }
    bool ok() const { return m_ok; }

private:
    bool Set(const char* name, int x, std::uint32_t widthMm, const std::vector<xcb_randr_output_t>& outputs)
    {
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            m_peer, xcb_intern_atom(m_peer, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        if (!atom)
            return false;
        m_names.push_back(atom->atom);
        // The request carries the monitor's record followed by its outputs.
        std::vector<std::uint8_t> record(sizeof(xcb_randr_monitor_info_t) + outputs.size() * sizeof(xcb_randr_output_t));
        auto* info = reinterpret_cast<xcb_randr_monitor_info_t*>(record.data());
        info->name = atom->atom;
        info->primary = x == 0;
        info->automatic = 0;
        info->nOutput = static_cast<std::uint16_t>(outputs.size());
        info->x = static_cast<std::int16_t>(x);
        info->y = 0;
        info->width = 400;
        info->height = 600;
        info->width_in_millimeters = widthMm;
        info->height_in_millimeters = widthMm * 3 / 2;
        if (!outputs.empty())
            std::memcpy(record.data() + sizeof(xcb_randr_monitor_info_t), outputs.data(),
                        outputs.size() * sizeof(xcb_randr_output_t));
        std::free(atom);
        // Sent by hand: the generated request of this libxcb miscounts its length.
        std::uint8_t header[8] = {};
        // The first four bytes, with the opcodes and the length, are filled in by xcb when it
        // sends; the root window follows them.
        std::memcpy(header + 4, &m_root, 4);
        // xcb may use the two entries in front of the vector it is given, so the first two stay
        // free and the call receives parts + 2 with a count of 2.
        struct iovec parts[4];
        parts[2].iov_base = header;
        parts[2].iov_len = sizeof header;
        parts[3].iov_base = record.data();
        parts[3].iov_len = record.size();
        xcb_protocol_request_t request{2, &xcb_randr_id, XCB_RANDR_SET_MONITOR, 1};
        const xcb_void_cookie_t cookie{xcb_send_request(m_peer, XCB_REQUEST_CHECKED, parts + 2, &request)};
        // Waits for the server's verdict, so a refused monitor shows up here as an error and not
        // as a puzzling layout later.
        xcb_generic_error_t* error = xcb_request_check(m_peer, cookie);
        const bool accepted = error == nullptr;
        std::free(error);
        return accepted;
    }

    xcb_connection_t* m_peer;
    xcb_window_t m_root = 0;
    std::vector<xcb_atom_t> m_names;
    bool m_ok = false;
};

// Windows draw at the scale the desktop names (Xft.dpi, 96 for 1, to the nearest quarter step),
// whatever size the screen or its monitors claim, and at 1 without it: a top-level window on
// either monitor, a window inside another program's window, and a window that either owns or that
// program's window owns, each made and moved about. The DPI read without a kept connection is the
// same. The windows of a canvas that keeps a scale of its own (an editor at its host's) draw at
// that one, also when made after another canvas took another scale, as does what is placed over
// the other program's window that holds one of them.
TEST(X11DesktopScaleThreaded, EveryWindowDrawsAtTheDesktopsScaleWhateverTheMonitorsSay)
{
    // Steps are a quarter of 96, that is 24 DPI: 130 / 96 is 1.35 and goes down to 1.25, 110 / 96
    // is 1.15 and goes up to 1.25, 140 / 96 is 1.46 and goes up to 1.5. Results stay between 1 and
    // 4, and a value that is no number counts as none. When canvasDpi is set, `scale` is the
    // canvas's and not the desktop's.
    const struct Case {
        const char* name;
        const char* xftDpi; // null: no resource database
        int screenDpi;
        bool randr;
        bool monitorsOf96And192; // two monitors whose sizes say 96 and 192 DPI
        float scale;
        int canvasDpi = 0; // the DPI the windows' canvas keeps; 0: none
        int otherCanvasDpi = 0; // that of another canvas with a window made before them; 0: none
    } cases[] = {
        {"Xft.dpi 96, RandR saying 96", "96", 96, true, false, 1.0f},
        {"Xft.dpi 144, RandR saying 96", "144", 96, true, false, 1.5f},
        {"Xft.dpi 192, RandR saying 96", "192", 96, true, false, 2.0f},
        {"Xft.dpi 192 over monitors whose sizes say 96 and 192", "192", 96, true, true, 2.0f},
        {"no Xft.dpi over monitors whose sizes say 96 and 192", nullptr, 96, true, true, 1.0f},
        {"no Xft.dpi on a screen whose size says 192, without RandR", nullptr, 192, false, false, 1.0f},
        {"Xft.dpi 96 on a screen whose size says 192, without RandR", "96", 192, false, false, 1.0f},
        {"Xft.dpi 130, the nearest quarter step", "130", 96, true, false, 1.25f},
        {"Xft.dpi 110, the nearest quarter step above it", "110", 96, true, false, 1.25f},
        {"Xft.dpi 140, the nearest quarter step above it", "140", 96, true, false, 1.5f},
        {"Xft.dpi 72, below scale 1", "72", 96, true, false, 1.0f},
        {"Xft.dpi 1000, above scale 4", "1000", 96, true, false, 4.0f},
        {"Xft.dpi that is no number", "large", 192, false, false, 1.0f},
        {"a canvas at 2 after another took 1", "96", 96, true, false, 2.0f, 192, 96},
        {"a canvas at 1 after another took 2, on a desktop at 1.5", "144", 96, true, false, 1.0f, 96, 192},
        {"a canvas of the desktop's scale after another took 2", "96", 96, true, false, 1.0f, 0, 192},
    };
    for (const Case& c : cases) {
        // Each case needs a server of its own, as the screen's size and the presence of RandR are
        // settled when it starts.
        X11Test::XvfbServer server(c.screenDpi, "800x600x24", c.randr);
        if (server.Display().empty())
            GTEST_SKIP() << "Xvfb is not available or did not start";
        if (c.xftDpi) {
            ASSERT_TRUE(server.SetDesktopDpi(c.xftDpi)) << c.name << ": xprop could not set the resource";
        }
        xcb_connection_t* peer = xcb_connect(server.Display().c_str(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(peer));
        std::optional<TwoMonitors> monitors;
        if (c.monitorsOf96And192) {
            monitors.emplace(peer);
            ASSERT_TRUE(monitors->ok()) << "the server does not let monitors be defined";
        }
        // The platform connects after the resource and the monitors are in place, so it finds them
        // from the start and no case depends on a later change being noticed.
        X11Test::InstalledScaledPlatform installed(server.Display());
        ASSERT_TRUE(installed.get());
        PlatformSupportFactoryX11* platform = installed.get();
        if (c.monitorsOf96And192) {
            std::vector<int> dpis;
            for (const auto& m : platform->GetMonitorInfo())
                dpis.push_back(m.dpi);
            // Proves that the platform does see two different densities; otherwise a scale that
            // ignores them would prove nothing.
            ASSERT_EQ(dpis, (std::vector<int>{96, 192})) << c.name;
        }
        // A canvas with a scale of its own says nothing about the desktop's, so those cases leave
        // this comparison out.
        if (!c.canvasDpi) {
            EXPECT_EQ(PlatformSupportFactoryX11::GetDesktopDpiOf(server.Display().c_str()),
                      static_cast<int>(c.scale * 96))
                << c.name;
        }
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(peer)).data;
        const std::uint32_t parent = xcb_generate_id(peer);
        xcb_create_window(peer, XCB_COPY_FROM_PARENT, parent, screen->root, 0, 0, 500, 500, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_map_window(peer, parent);
        std::free(xcb_get_input_focus_reply(peer, xcb_get_input_focus(peer), nullptr));

        UI::Canvas canvas;
        UI::Canvas other;
        if (c.canvasDpi)
            PlatformSupportFactoryX11::SetDrawingDpi(canvas, c.canvasDpi);
        std::vector<std::unique_ptr<HostWindowX11>> hosts;
        // `owner` is the window the new one belongs to and `in` the one it is placed inside;
        // either may be null or 0. Edges are inclusive, so the window is 100 by 80 logical units,
        // and `hosts` keeps it alive until the end of the case.
        const auto makeOf = [&](UI::Canvas& of, UI::Native::NativeWindow owner, std::uint32_t in, int x, int y) {
            auto made = platform->CreateHostWindow(&of, String("Scaled"), new UI::Frame(&of), nullptr);
            hosts.emplace_back(static_cast<HostWindowX11*>(made.release()));
            HostWindowStyle tool;
            tool.toolWindow = true;
            hosts.back()->Create(owner, UI::Native::ToNative(in), String("Scaled"), {x, x + 99, y, y + 79}, true,
                                 tool, false);
            return hosts.back().get();
        };
        const auto make = [&](HostWindowX11* owner, std::uint32_t in, int x, int y) {
            return makeOf(canvas, owner ? owner->GetHandle() : nullptr, in, x, y);
        };
        HostWindowX11* ofOther = nullptr;
        // The other canvas sets its scale and makes its window before the windows under test, so a
        // scale remembered for the whole platform, not for each canvas, would show up in them.
        if (c.otherCanvasDpi) {
            PlatformSupportFactoryX11::SetDrawingDpi(other, c.otherCanvasDpi);
            ofOther = makeOf(other, nullptr, 0, 300, 300);
        }
        const auto pixels = [&](HostWindowX11* host) {
            xcb_get_geometry_reply_t* g =
                xcb_get_geometry_reply(peer, xcb_get_geometry(peer, host->GetWindowId()), nullptr);
            const std::pair<int, int> size = g ? std::pair<int, int>{g->width, g->height} : std::pair<int, int>{0, 0};
            std::free(g);
            return size;
        };
        // At scale 1 and 2, 20 is on the left monitor and 250 on the right one.
        HostWindowX11* left = make(nullptr, 0, 20, 150);
        HostWindowX11* right = make(nullptr, 0, 250, 20);
        HostWindowX11* embedded = make(nullptr, parent, 0, 0);
        HostWindowX11* ofEmbedded = make(embedded, 0, 20, 20);
        HostWindowX11* ofRight = make(right, 0, 20, 30);
        HostWindowX11* ofParent = makeOf(canvas, UI::Native::ToNative(parent), 0, 40, 40);
        // Sizes on the server are logical sizes times the scale: at 1.25, 100 by 80 becomes 125 by
        // 100 pixels.
        const std::pair<int, int> expected{static_cast<int>(std::lround(100 * c.scale)),
                                           static_cast<int>(std::lround(80 * c.scale))};
        const struct {
            const char* name;
            HostWindowX11* host;
        } windows[] = {{"on the left", left},
                       {"on the right", right},
                       {"inside another program's window", embedded},
                       {"owned by that one", ofEmbedded},
                       {"owned by the one on the right", ofRight},
                       {"owned by the other program's window", ofParent}};
        for (const auto& w : windows) {
            ASSERT_TRUE(w.host->GetHandle()) << c.name << ", " << w.name;
            EXPECT_EQ(UI::Native::GetWindowScaleFactor(w.host->GetHandle()), c.scale) << c.name << ", " << w.name;
            // The drawing itself knows two scales, 1 and 2: a window at 1.25 or 1.5 also reports 2
            // here, while its size in pixels follows the finer step.
            EXPECT_EQ(w.host->GetScaleFactor(), c.scale > 1.0f ? 2.0f : 1.0f) << c.name << ", " << w.name;
            EXPECT_EQ(pixels(w.host), expected) << c.name << ", " << w.name;
        }
        // The window belongs to the peer, so the platform has no host for it. It still has to take
        // the scale of the canvas with windows in it or owned by it.
        EXPECT_EQ(UI::Native::GetWindowScaleFactor(UI::Native::ToNative(parent)), c.scale)
            << c.name << ", the other program's window";
        if (ofOther) {
            const float scale = static_cast<float>(c.otherCanvasDpi) / 96.0f;
            EXPECT_EQ(UI::Native::GetWindowScaleFactor(ofOther->GetHandle()), scale) << c.name << ", the other's";
            EXPECT_EQ(pixels(ofOther), std::make_pair(static_cast<int>(100 * scale), static_cast<int>(80 * scale)))
                << c.name << ", the other's";
        }
        // Moved across to the other monitor, as a user would, a window keeps its scale.
        const std::uint32_t to[] = {520, 300};
        // The peer moves the window behind the host's back, in pixels on the root, so the host
        // learns of it from an event alone.
        xcb_configure_window(peer, left->GetWindowId(), XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, to);
        xcb_flush(peer);
        // The move has been handled once the window's logical place follows it.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (left->GetWindowRect().left == 20 && std::chrono::steady_clock::now() < end)
            platform->WaitAndDispatch(20);
        ASSERT_NE(left->GetWindowRect().left, 20) << c.name << ": the move was not seen";
        EXPECT_EQ(UI::Native::GetWindowScaleFactor(left->GetHandle()), c.scale) << c.name << ", moved";
        EXPECT_EQ(pixels(left), expected) << c.name << ", moved";
        // The order matters: the hosts go while the platform is still installed, and the monitors
        // are deleted over the peer's connection before that is closed.
        hosts.clear();
        monitors.reset();
        xcb_disconnect(peer);
    }
}

// The scale a window of a given size can take on an area: the largest quarter step up to the
// asked one at which it fits, never below 1.
TEST(X11DesktopScale, TheLargestQuarterStepThatFits)
{
    // A size fits when it, times dpi / 96, stays within the area. For 1020 by 675 in 1920 by 1080,
    // scale 2 is 2040 wide and 1.75 is 1181 high, so 1.5 with 1530 by 1013 remains, which is 144.
    // An area that is one pixel narrower than needed costs a whole step of 24, as 1529 and 3199
    // show.
    const struct {
        int dpi, width, height;
        UI::Native::DeviceRect area;
        int fits;
    } cases[] = {
        {192, 1020, 675, {0, 0, 1920, 1080}, 144},   // 1.75 would be 1181 pixels high
        {192, 1020, 675, {0, 0, 3840, 2160}, 192},
        {192, 800, 600, {0, 0, 1920, 1080}, 168},    // 1400 x 1050
        {192, 800, 600, {0, 40, 1920, 1080}, 144},   // below a panel of 40 pixels
        {144, 1020, 675, {0, 0, 1530, 1013}, 144},   // exactly
        {144, 1020, 675, {0, 0, 1529, 1013}, 120},
        {192, 1020, 675, {0, 0, 640, 480}, 96},      // nothing fits: scale 1
        {96, 1020, 675, {0, 0, 640, 480}, 96},
        {384, 800, 600, {0, 0, 3200, 2400}, 384},
        {384, 800, 600, {0, 0, 3199, 2400}, 360},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlatformSupportFactoryX11::FittingDpi(c.dpi, c.width, c.height, c.area), c.fits)
            << c.dpi << " " << c.width << "x" << c.height << " in " << c.area.right - c.area.left << "x"
            << c.area.bottom - c.area.top;
}

} // namespace
