#include "XqBase/Util/ResourceManager.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "canvas/core/SimpleTimer.h"
#include "canvas/x11/PlatformSupportX11.h"
#include "glass/core/Window.h"
#include "glass/core/tests/GlassOnX11.h"
#include "glass/web/ConnectWebViewToKVC.h"
#include "glass/web/WebView.h"
#include "platform/webview/HelperWebRuntime.h"
#include "tools/testsupport/ConfiguredPaths.h"
#include "tools/testsupport/PrivateBus.h"
#include "tools/testsupport/TempFolder.h"
#include "tools/testsupport/XvfbServer.h"

#include "ValueTree.h"
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

namespace WebViewX11Tests {

namespace {

namespace WV = XqPlatform::WebView;

// Speaks the lite protocol with a msgpack coder of its own: subscribes to "Gain", reports each
// event in the title, sets "Gain" to 0.75 after the first event and tries "options.consent".
constexpr const char* kPage = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>start</title>
<style>html,body{margin:0;height:100%;background:#00ff00}</style>
<script>
const enc = v => {
  const out = [];
  const str = s => { const b = new TextEncoder().encode(s); out.push(0xd9, b.length, ...b); };
  const put = v => {
    if (typeof v === 'number') out.push(v);
    else if (typeof v === 'string') str(v);
    else if (v instanceof Uint8Array) out.push(0xc4, v.length, ...v);
    else if (Array.isArray(v)) { out.push(0x90 | v.length); v.forEach(put); }
    else { const k = Object.keys(v); out.push(0x80 | k.length); k.forEach(n => { str(n); put(v[n]); }); }
  };
  put(v);
  return btoa(String.fromCharCode(...out));
};
const dec = text => {
  const b = Uint8Array.from(atob(text), c => c.charCodeAt(0));
  let i = 0;
  const get = () => {
    const t = b[i++];
    if (t < 0x80) return t;
    if ((t & 0xf0) === 0x90) return Array.from({length: t & 15}, get);
    if ((t & 0xf0) === 0x80) { const o = {}; for (let n = t & 15; n > 0; --n) { const k = get(); o[k] = get(); } return o; }
    if ((t & 0xe0) === 0xa0) { const s = b.slice(i, i + (t & 31)); i += t & 31; return new TextDecoder().decode(s); }
    if (t === 0xd9) { const n = b[i++]; const s = b.slice(i, i + n); i += n; return new TextDecoder().decode(s); }
    if (t === 0xc4) { const n = b[i++]; const s = b.slice(i, i + n); i += n; return s; }
    if (t === 0xc0) return null;
    if (t === 0xc2) return false;
    if (t === 0xc3) return true;
    throw new Error('type ' + t);
  };
  return get();
};
const float = f => new Uint8Array(new Float32Array([f]).buffer);
const send = m => window.chrome.webview.postMessage(enc(m));
const log = [];
const note = s => { log.push(s); document.title = log.join(' '); };
let events = 0;
window.receiveRKVCMessage = text => {
  const [kind, r] = dec(text);
  if (kind === 0) note('subscribed');
  if (kind === 1) {
    note('event ' + new Float32Array(r.eventData.slice().buffer)[0]);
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

// A Glass window on a virtual X server of the test's own with a web view over its root, its
// helper on a private session bus and profile.
class WebViewThreadedOnX11 : public GlassTest::GlassOnX11 {
protected:
    void SetUp() override
    {
        const char* helper = XqTest::FindConfiguredPath("XQ_WEB_HELPER");
        if (!helper)
            GTEST_SKIP() << "the web helper was not built";
        GlassOnX11::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        bus = std::make_unique<XqTest::PrivateBus>(profile.Path());
        if (bus->Address().empty())
            GTEST_SKIP() << "dbus-daemon did not start";

        WV::HelperWebRuntime::Config config;
        config.helperPath = helper;
        config.display = server->Display();
        config.post = [ui = std::this_thread::get_id()](std::function<void()> task) {
            UI::TimerTickSource* source = UI::GetTimerTickSource();
            return source && source->Post(ui, std::move(task));
        };
        config.environment = {"DBUS_SESSION_BUS_ADDRESS=" + bus->Address(), "NO_AT_BRIDGE=1",
                              "XDG_RUNTIME_DIR=" + profile.Path(), "HOME=" + profile.Path(),
                              "XDG_DATA_HOME=" + profile.Join("data")};
        runtime = std::make_shared<WV::HelperWebRuntime>(config);

        // The page is served through the development override ahead of the archive.
        std::filesystem::create_directories(profile.Join("override/webtest"));
        std::ofstream(profile.Join("override/webtest/bridge.html")) << kPage;
        Util::ResourceManager::Instance().SetOverrideFolder(
            XqCore::Private::String(profile.Join("override")));
    }
    void TearDown() override
    {
        view.reset();
        window.reset();
        runtime.reset();
        Util::ResourceManager::Instance().SetOverrideFolder(XqCore::Private::String());
        GlassOnX11::TearDown();
    }
    // The helper starts and loads on a machine that may be busy: limits are generous.
    bool DispatchFor(const std::function<bool()>& done, int seconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            platform->WaitAndDispatch(20);
        }
        return true;
    }

    std::unique_ptr<XqTest::PrivateBus> bus;
    XqTest::TempFolder profile;
    std::shared_ptr<WV::HelperWebRuntime> runtime;
    std::shared_ptr<Glass::WebView> view;
};

TEST_F(WebViewThreadedOnX11, AnEmbeddedPageReadsWritesAndFollowsTheValueTree)
{
    WebTest::ValueTree tree;
    window = std::make_shared<Glass::Window>(Glass::View::Rect(40, 30, 320, 200), canvas, nullptr,
                                             Glass::Window::Options{});
    view = Glass::View::Make<Glass::WebView>(Glass::View::Rect(20, 10, 200, 120),
                                             Glass::WebView::Settings{{}, runtime});
    const auto publisher = Glass::ConnectWebViewToKVC(view, tree.root);
    std::string title;
    view->SetTitleChangedHandler([&](std::string_view t) { title = t; });
    view->Navigate("resource://embedded/webtest/bridge.html");
    window->GetRootView()->SetFlexEnabled(false);
    window->GetRootView()->AddChild(view);
    window->Show();

    ASSERT_TRUE(DispatchFor([&] { return title == "subscribed"; }, 60)) << "title: " << title;
    tree.gain.SetValue(0.5f);
    ASSERT_TRUE(DispatchFor([&] { return title.find("set options.consent") != std::string::npos; }, 60))
        << "title: " << title;
    EXPECT_EQ(title, "subscribed event 0.5 event 0.75 set Gain true set options.consent false");
    EXPECT_EQ(tree.gain.GetValue(), 0.75f);
    EXPECT_FALSE(tree.consent.GetValue());

    // The page covers the view's rectangle in the window: green inside, the window's own colour
    // just outside.
    const auto handle = static_cast<std::uint32_t>(
        reinterpret_cast<std::uintptr_t>(window->GetFrame()->GetHostWindowHandle()));
    const int width = 320, height = 200;
    constexpr std::uint32_t green = 0xff00ff00u;
    std::vector<std::uint32_t> shot;
    const auto grab = [&] { shot = Screenshot(handle, width, height); };
    const auto at = [&](int x, int y) { return shot[static_cast<std::size_t>(y) * width + x]; };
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

} // namespace

} // namespace WebViewX11Tests
