/*
 * Opens the chat tray in a window on an X server and lets its web view load two pages from a small
 * local HTTP server, whose titles tell which page has arrived. The test builds its own settings,
 * UI state and feature flag and hangs them on the canvas, where the tray looks values up by key
 * path. Loading and painting happen in their own time, so titles and pixels are awaited through
 * DispatchFor with a limit.
 */
#include "PluginCore/Context/PlumblineUIState.h"
#include "controller/EnumParam.h"
#include "controller/SerializedParamsHolder.h"
#include "editor/main/ChatTray.h"
#include "glass/core/Flex.h"
#include "glass/core/FlexItemView.h"
#include "glass/web/tests/WebViewOnX11.h"
#include "tools/testsupport/IsolatedRegistry.h"
#include "tools/testsupport/PythonServer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

using XqCore::Private::String;

// Each path is a page titled after it: "/local" and "/dev".
constexpr const char* kServer =
    "import http.server\n"
    "class H(http.server.BaseHTTPRequestHandler):\n"
    "    def do_GET(self):\n"
    "        page = ('<!doctype html><title>%s page</title>' % self.path.strip('/')).encode()\n"
    "        self.send_response(200); self.send_header('Content-Type', 'text/html')\n"
    "        self.end_headers(); self.wfile.write(page)\n"
    "    def log_message(self, *a): pass\n"
    "s = http.server.HTTPServer(('127.0.0.1', 0), H)\n"
    "print(s.server_address[1], flush=True)\n"
    "s.serve_forever()\n";

class ChatTrayOnX11Threaded : public WebTest::WebViewOnX11 {};

// A developer's editor: the tray is open on the local deployment, served by the test, and
// switching to the development one loads that page in the same, visible web view.
TEST_F(ChatTrayOnX11Threaded, SwitchingTheSourceWhileOpenNavigatesTheVisiblePage)
{
    const std::string script = profile.Join("server.py");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // script before Python reads it.
    std::ofstream(script) << kServer;
    XqTest::PythonServer pages(script, {});
    // The script binds port 0, so the system picks a free port and the script prints it. The base
    // URL therefore depends on the running server, and the addresses are stored only after this
    // check.
    ASSERT_TRUE(pages.IsRunning());

    // The inner parentheses make this a comma expression: the registry roots are isolated first,
    // that result is dropped, and the string alone is the constructor's argument.
    XqCore::Private::ConfigFileImpl settings{
        (XqTest::IsolatedRegistryRoots(), "SOFTWARE/Korvane/ChatTrayOnX11")};
    // Without this setting the source would read back as Production and the two stored addresses
    // would not count.
    settings.SetBool(String("EnableDebugTransport"), true);
    settings.SetString(String(UI::ChatTray::kLocalAddressKey), String(pages.BaseUrl() + "/local"));
    settings.SetString(String(UI::ChatTray::kDevelopmentAddressKey), String(pages.BaseUrl() + "/dev"));
    Context::PlumblineUIState ui{String("Plumb Line UI"), &settings};
    auto* source = Controller::GetParam<Controller::EnumParam>(ui, String("oq-agent-webview-source"));
    ASSERT_NE(source, nullptr);
    source->SetValue(UI::ChatTray::Local);
    ASSERT_EQ(source->GetValue(), static_cast<unsigned>(UI::ChatTray::Local));
    Controller::SerializedParamsHolder feature("feature");
    feature.RegisterBoolParam("OqAgentFeatureFlag", true);
    canvas->AddChild("Plumb Line UI", Controller::KVCAny(static_cast<Controller::KVCObject*>(&ui)));
    canvas->AddChild("feature", Controller::KVCAny(static_cast<Controller::KVCObject*>(&feature)));
    // Off the canvas again before they go, however the test ends.
    const std::shared_ptr<void> unregister(nullptr, [this](void*) {
        // A shared_ptr with a deleter runs it even when it holds null, so this happens on a failed
        // ASSERT's early return too. It is declared after `ui` and `feature` and before the tray,
        // so it runs once the tray is gone and while both objects still exist.
        canvas->RemoveChild(String("Plumb Line UI"));
        canvas->RemoveChild(String("feature"));
    });
    Controller::BoolParamMemory show{false};

    window = std::make_shared<Glass::Window>(Glass::View::Rect(40, 30, 500, 300), canvas, nullptr,
                                             Glass::Window::Options{});
    const std::shared_ptr<Glass::View> root = window->GetRootView();
    root->GetFlex().SetFlexDirection(Glass::FlexDirection::Row);
    auto body = Glass::View::Make<Glass::FlexItemView>(Glass::View::Rect(0, 0, 100, 100));
    // The body takes what the tray leaves of the row: 500 - 350 = 150, so the tray's column starts
    // at x = 150.
    body->GetFlex().SetFlexGrow(1.0f);
    root->AddChild(body);
    UI::ChatTray::Inputs inputs;
    inputs.valueTree = canvas.get();
    inputs.root = root;
    inputs.trays.showAssistant = &show;
    inputs.settings = &settings;
    inputs.runtime = runtime;
    UI::ChatTray tray(std::move(inputs));
    std::string title;
    // Set before the tray is shown, so that the first page's title is not missed.
    tray.GetWebView()->SetTitleChangedHandler([&](std::string_view t) { title = t; });
    window->Show();
    show.SetValue(true);
    ASSERT_TRUE(tray.IsAttached());

    ASSERT_TRUE(DispatchFor([&] { return title == "local page"; }, 60)) << "title: " << title;
    source->SetValue(UI::ChatTray::Development);
    ASSERT_TRUE(DispatchFor([&] { return title == "dev page"; }, 60)) << "title: " << title;

    // The page lies in the tray's column at the window's right edge.
    const auto handle = static_cast<std::uint32_t>(
        reinterpret_cast<std::uintptr_t>(window->GetFrame()->GetHostWindowHandle()));
    std::vector<std::uint32_t> shot;
    const auto white = [&](int x, int y) {
        // Pixels lie row by row, 500 to a row: (160, 10) is index 10 * 500 + 160 = 5160. The mask
        // drops the top byte, leaving the colour.
        return (shot[static_cast<std::size_t>(y) * 500 + x] & 0xFFFFFFu) == 0xFFFFFFu;
    };
    // The title can change before the page is painted, so screenshots are taken until both points,
    // near opposite corners of the column, are white. The empty check must come first because
    // white() indexes the shot.
    ASSERT_TRUE(DispatchFor(
        [&] {
            shot = Screenshot(handle, 500, 300);
            return !shot.empty() && white(160, 10) && white(490, 280);
        },
        30));
    EXPECT_FALSE(white(140, 10)) << "left of the 350-wide tray is the editor's own";
    SaveForReview(shot, 500, 300, 1, "chat-tray-dev-page");
    show.SetValue(false);
    EXPECT_FALSE(tray.IsAttached());
}

} // namespace
