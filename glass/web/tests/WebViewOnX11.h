#pragma once

#include "XqBase/Util/ResourceManager.h"
#include "canvas/core/SimpleTimer.h"
#include "glass/core/tests/GlassOnX11.h"
#include "glass/web/WebView.h"
#include "platform/webview/HelperWebRuntime.h"
#include "tools/testsupport/ConfiguredPaths.h"
#include "tools/testsupport/PrivateBus.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace WebTest {

// The lite protocol spoken by a page with a msgpack coder of its own: `send(message)` posts one
// request, `dec(text)` reads one reply or event from its base64 text and `unpack(bytes)` one
// msgpack value, `float(f)` gives a float's value bytes and `note(text)` appends to the title,
// which the test reads.
inline constexpr const char* kLiteScript = R"(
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
const unpack = b => {
  const view = new DataView(b.buffer, b.byteOffset, b.byteLength);
  let i = 0;
  const take = n => { const s = b.slice(i, i + n); i += n; return s; };
  const text8 = n => new TextDecoder().decode(take(n));
  const u16 = () => { i += 2; return view.getUint16(i - 2); };
  const u32 = () => { i += 4; return view.getUint32(i - 4); };
  const list = n => Array.from({length: n}, get);
  const map = n => { const o = {}; for (; n > 0; --n) { const k = get(); o[k] = get(); } return o; };
  function get() {
    const t = b[i++];
    if (t < 0x80) return t;
    if (t >= 0xe0) return t - 256;
    if ((t & 0xf0) === 0x80) return map(t & 15);
    if ((t & 0xf0) === 0x90) return list(t & 15);
    if ((t & 0xe0) === 0xa0) return text8(t & 31);
    switch (t) {
      case 0xc0: return null;
      case 0xc2: return false;
      case 0xc3: return true;
      case 0xc4: return take(b[i++]);
      case 0xc5: return take(u16());
      case 0xc6: return take(u32());
      case 0xca: i += 4; return view.getFloat32(i - 4);
      case 0xcb: i += 8; return view.getFloat64(i - 8);
      case 0xcc: return b[i++];
      case 0xcd: return u16();
      case 0xce: return u32();
      case 0xd9: return text8(b[i++]);
      case 0xda: return text8(u16());
      case 0xdc: return list(u16());
      case 0xde: return map(u16());
    }
    throw new Error('type ' + t);
  }
  return get();
};
const dec = text => unpack(Uint8Array.from(atob(text), c => c.charCodeAt(0)));
const float = f => new Uint8Array(new Float32Array([f]).buffer);
const floatOf = bytes => new Float32Array(bytes.slice().buffer)[0];
const send = m => window.chrome.webview.postMessage(enc(m));
const log = [];
const note = s => { log.push(s); document.title = log.join(' '); };
)";

// A Glass window on a virtual X server of the test's own for web views, their helper on a private
// session bus and profile. Pages written with ServePage are served through the resource
// manager's development override folder, ahead of the archive.
class WebViewOnX11 : public GlassTest::GlassOnX11 {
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

        XqPlatform::WebView::HelperWebRuntime::Config config;
        config.helperPath = helper;
        config.display = server->Display();
        config.post = [ui = std::this_thread::get_id()](std::function<void()> task) {
            UI::TimerTickSource* source = UI::GetTimerTickSource();
            return source && source->Post(ui, std::move(task));
        };
        config.environment = {"DBUS_SESSION_BUS_ADDRESS=" + bus->Address(), "NO_AT_BRIDGE=1",
                              "XDG_RUNTIME_DIR=" + profile.Path(), "HOME=" + profile.Path(),
                              "XDG_DATA_HOME=" + profile.Join("data")};
        // As the X11 services give their own runtime: a page draws at its window's scale, and
        // the desktop's DPI setting does not zoom it again.
        config.windowDpi = [](XqPlatform::WebView::WindowHandle window) {
            return UI::Native::GetWindowDpi(UI::Native::ToNative(window));
        };
        config.desktopDpi = platform->GetDesktopDpi();
        runtime = std::make_shared<XqPlatform::WebView::HelperWebRuntime>(config);
    }
    void TearDown() override
    {
        view.reset();
        window.reset();
        runtime.reset();
        Util::ResourceManager::Instance().SetOverrideFolder(XqCore::Private::String());
        GlassOnX11::TearDown();
    }
    // Written below the override folder, so it is served as "resource://embedded/<path>"; returns
    // the file's own path. The folder is set again each time: a plug-in instance made meanwhile
    // applies its own settings.
    std::string ServePage(const std::string& path, const std::string& text)
    {
        const std::filesystem::path file = std::filesystem::path(profile.Join("override")) / path;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
        Util::ResourceManager::Instance().SetOverrideFolder(XqCore::Private::String(profile.Join("override")));
        return file.string();
    }
    // The helper starts and loads on a machine that may be busy: limits are generous. `step`
    // runs once per turn of the loop.
    bool DispatchFor(const std::function<bool()>& done, int seconds, const std::function<void()>& step = {})
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            if (step)
                step();
            platform->WaitAndDispatch(step ? 5 : 20);
        }
        return true;
    }
    // Runs a script in the page and waits for its outcome; false when it failed or never ended.
    bool RunScript(Glass::WebView& target, const std::string& script)
    {
        const auto result = std::make_shared<std::optional<Glass::WebView::JavaScriptResult>>();
        target.RunJavaScript(script, [result](Glass::WebView::JavaScriptResult r) { *result = r; });
        return DispatchFor([&] { return result->has_value(); }, 30) &&
               *result == Glass::WebView::JavaScriptResult::Success;
    }
    Glass::WebView::Settings Settings() const { return {{}, runtime}; }

    std::unique_ptr<XqTest::PrivateBus> bus;
    XqTest::TempFolder profile;
    std::shared_ptr<XqPlatform::WebView::HelperWebRuntime> runtime;
    std::shared_ptr<Glass::WebView> view;
};

} // namespace WebTest
