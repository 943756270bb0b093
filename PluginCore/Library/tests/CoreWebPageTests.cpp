#include "PluginCore/Context/PlumblineContextBase.h"
#include "PluginCore/Plugin/Plugin.h"
#include "PluginCore/ProductConstants.h"
#include "glass/core/Window.h"
#include "glass/web/ConnectWebViewToKVC.h"
#include "glass/web/WebView.h"
#include "glass/web/tests/WebViewOnX11.h"
#include "tools/corehost/CoreHost.h"
#include "tools/testsupport/IsolatedRegistry.h"
#include "tools/testsupport/PythonServer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

extern "C" std::int32_t PluginCoreCallback(std::uint32_t version, std::uint32_t selector, std::uint32_t thread,
                                           PluginCoreInstance* instance, void* data);

namespace CoreWebPageTests {

namespace {

constexpr const char* kGainPath = "dsp.EQ.Band 0 Gain";
constexpr std::uint32_t kGainIndex = 15; // "EQ Band 0 Gain" among the instance's parameters

// Subscribes to a band's gain and to the streamed audio meter, sets the gain to 6.5 dB after the
// first change it sees and then tries to switch analytics on. It starts when the bridge says it
// is ready or, failing that, when it has loaded, and keeps its title up to date with what it got.
std::string Page()
{
    return std::string(R"(<!doctype html>
<html><head><meta charset="utf-8"><title>start</title><script>)") + WebTest::kLiteScript + R"(
const gain = ')" + kGainPath + R"(';
const stream = ')" + std::string(PluginCore::kMeterStreamPath.View()) + R"(';
let started = false, gainEvents = 0, streamEvents = 0, results = 0;
const start = how => {
  if (started) return;
  started = true;
  send([0, {kvcPath: gain, type: 'float'}]);
  send([0, {kvcPath: stream, type: 'DataStreamResult'}]);
  note('sent');
};
window.rkvcReady = () => start('ready');
window.addEventListener('load', () => start('load'));
window.receiveRKVCMessage = text => {
  const [kind, r] = dec(text);
  if (kind === 0) note('subscribed ' + r.kvcPath + ' ' + (r.metaData !== null));
  if (kind === 1 && r.kvcPath === gain) {
    note('event ' + floatOf(r.eventData));
    if (++gainEvents === 1) send([3, {kvcPath: gain, type: 'float', value: float(6.5)}]);
  }
  if (kind === 1 && r.kvcPath === stream) {
    results += unpack(r.eventData).length;
    if (++streamEvents === 3) note('streamed ' + (results >= 3));
  }
  if (kind === 3) {
    note('set ' + r.kvcPath + ' ' + r.success);
    if (r.kvcPath === gain)
      send([3, {kvcPath: 'options.analyticsEnabled', type: 'bool', value: new Uint8Array([1])}]);
  }
};
</script></head><body></body></html>)";
}

// One instance made through the core's entry, as a host makes it, and a web view in a Glass
// window whose page the bridge connects to the instance's value tree.
class CoreInstanceWebPageOnX11Threaded : public WebTest::WebViewOnX11 {
protected:
    void SetUp() override
    {
        WebViewOnX11::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        XqTest::IsolatedRegistryRoots();
        host = std::make_unique<CoreHost>(&PluginCoreCallback, "/opt/test/libVeltraneCore.so", std::cout);
        instance = std::make_unique<CoreHost::Instance>(*host, 48000.0f, 2);
        plugin = dynamic_cast<Plugin*>(FromCoreInstance(instance->Handle()));
        ASSERT_NE(plugin, nullptr);
        auto* context = dynamic_cast<Context::PlumblineContextBase*>(plugin->GetContext());
        ASSERT_NE(context, nullptr);
        tree = context->GetValueTree().get();
        ASSERT_NE(tree, nullptr);

        window = std::make_shared<Glass::Window>(Glass::View::Rect(40, 30, 320, 200), canvas, nullptr,
                                                 Glass::Window::Options{});
        view = Glass::View::Make<Glass::WebView>(Glass::View::Rect(0, 0, 320, 200), Settings());
        publisher = Glass::ConnectWebViewToKVC(view, *tree);
        view->SetTitleChangedHandler([this](std::string_view t) { title = t; });
        window->GetRootView()->SetFlexEnabled(false);
        window->GetRootView()->AddChild(view);
        window->Show();
    }
    void TearDown() override
    {
        publisher.reset();
        view.reset();
        window.reset();
        instance.reset();
        host.reset();
        WebViewOnX11::TearDown();
    }
    bool Has(const std::string& text) const { return title.find(text) != std::string::npos; }
    // While waiting, the host plays a sine through the instance and gives it its idle time.
    bool PlayUntil(const std::function<bool()>& done)
    {
        return DispatchFor(done, 60, [this] {
            constexpr std::uint32_t kBlock = 512;
            std::vector<float> left(kBlock), right(kBlock);
            for (std::uint32_t i = 0; i < kBlock; ++i) {
                const double t = static_cast<double>(position + i) / 48000.0;
                left[i] = right[i] = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * 997.0 * t));
            }
            float* channels[2] = {left.data(), right.data()};
            instance->ProcessBlock(channels, kBlock, static_cast<double>(position));
            position += kBlock;
            plugin->onIdle();
        });
    }

    std::unique_ptr<CoreHost> host;
    std::unique_ptr<CoreHost::Instance> instance;
    Plugin* plugin = nullptr;
    Controller::KeyValueCoding* tree = nullptr;
    std::shared_ptr<RKVCLite::Publisher> publisher;
    std::string title;
    std::uint64_t position = 0;
};

// The page of the embedded scheme follows a parameter that the host changes, sets it so that the
// host reads the new value back, receives the streamed meter's results and may not touch options.
TEST_F(CoreInstanceWebPageOnX11Threaded, AnEmbeddedPageReachesTheInstanceThroughTheBridge)
{
    ServePage("webtest/core.html", Page());
    view->Navigate("resource://embedded/webtest/core.html");
    const std::string subscribed = std::string("subscribed ") + std::string(PluginCore::kMeterStreamPath.View());
    ASSERT_TRUE(PlayUntil([&] { return Has(subscribed); })) << "title: " << title;

    instance->SetAuxParameter(kGainIndex, 3.0f);
    ASSERT_TRUE(PlayUntil([&] { return Has("set options.analyticsEnabled") && Has("streamed"); }))
        << "title: " << title;
    // The meter's results come in between, whenever the stream has some.
    std::string flow = title;
    const std::size_t streamed = flow.find(" streamed ");
    ASSERT_NE(streamed, std::string::npos);
    EXPECT_EQ(flow.substr(streamed, 14), " streamed true");
    flow.erase(streamed, 14);
    const std::string gain = kGainPath;
    EXPECT_EQ(flow, "sent subscribed " + gain + " true subscribed " + std::string(PluginCore::kMeterStreamPath.View()) +
                        " true event 3 event 6.5 set " + gain + " true set options.analyticsEnabled false");
    EXPECT_FLOAT_EQ(instance->GetAuxParameter(kGainIndex), 6.5f);
    EXPECT_FALSE(tree->LookupKeyPath("options.analyticsEnabled").GetAs<Controller::BoolParam>()->GetValue());
}

// The same page from a local web server talks to the same bridge and hears nothing back.
TEST_F(CoreInstanceWebPageOnX11Threaded, ThePageFromAWebServerGetsNoReply)
{
    const std::string page = ServePage("served/core.html", Page());
    const std::string script = profile.Join("server.py");
    std::ofstream(script) << "import http.server, sys\n"
                             "page = open(sys.argv[1], 'rb').read()\n"
                             "class H(http.server.BaseHTTPRequestHandler):\n"
                             "    def do_GET(self):\n"
                             "        self.send_response(200)\n"
                             "        self.send_header('Content-Type', 'text/html; charset=utf-8')\n"
                             "        self.end_headers()\n"
                             "        self.wfile.write(page)\n"
                             "    def log_message(self, *a): pass\n"
                             "s = http.server.HTTPServer(('127.0.0.1', 0), H)\n"
                             "print(s.server_address[1], flush=True)\n"
                             "s.serve_forever()\n";
    XqTest::PythonServer server(script, {page});
    ASSERT_TRUE(server.IsRunning());
    view->Navigate(server.BaseUrl() + "/core.html");
    ASSERT_TRUE(PlayUntil([&] { return Has("sent"); })) << "title: " << title;
    instance->SetAuxParameter(kGainIndex, 3.0f);
    // Scripts reach the page in order: a reply to what it sent would come before this one ends.
    ASSERT_TRUE(RunScript(*view, "note('checked')"));
    ASSERT_TRUE(PlayUntil([&] { return Has("checked"); })) << "title: " << title;
    EXPECT_EQ(title, "sent checked");
    EXPECT_FLOAT_EQ(instance->GetAuxParameter(kGainIndex), 3.0f);
}

} // namespace

} // namespace CoreWebPageTests
