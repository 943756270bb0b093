// 1,000 Get requests of one parameter, from a page in a Glass web view to an instance made through
// the core's entry and back (base64 both ways, the helper's socket, the UI thread's loop), beside
// the same lite requests answered by a publisher over the same value tree called directly in
// process: the difference is the transport's cost. The page times nothing itself; the editor
// times from the script that starts the run to the title that reports its end.

#include "PluginCore/Context/PlumblineContextBase.h"
#include "PluginCore/Plugin/Plugin.h"
#include "XqBase/Util/ResourceManager.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/DpiScaling.h"
#include "canvas/core/Frame.h"
#include "canvas/core/SimpleTimer.h"
#include "canvas/native/PlatformSupportHeadless.h"
#include "canvas/x11/PlatformSupportX11.h"
#include "glass/core/Window.h"
#include "glass/web/ConnectWebViewToKVC.h"
#include "glass/web/WebView.h"
#include "messaging/LiteMessages.h"
#include "messaging/LitePublisher.h"
#include "platform/webview/HelperWebRuntime.h"
#include "tools/corehost/CoreHost.h"
#include "tools/testsupport/PrivateBus.h"
#include "tools/testsupport/XvfbServer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Declared by hand with C linkage; the session hands its address to CoreHost, so the signature
// must match the definition.
extern "C" std::int32_t PluginCoreCallback(std::uint32_t version, std::uint32_t selector, std::uint32_t thread,
                                           PluginCoreInstance* instance, void* data);

namespace {

namespace WV = XqPlatform::WebView;

// Gets per iteration. Both benchmarks send this many, and Report divides by it to get the cost of
// one round trip.
constexpr int kGets = 1000;
constexpr const char* kPath = "dsp.EQ.Band 0 Gain";

// run(n) sends one Get, and the next one only when the reply to the last has come; the title says
// when all n have been answered.
constexpr const char* kPage = R"(<!doctype html><title>start</title><script>
const enc = (path) => {
  const out = [0x92, 2, 0x82];
  const str = s => { const b = new TextEncoder().encode(s); out.push(0xd9, b.length, ...b); };
  str('kvcPath'); str(path); str('type'); str('float');
  return btoa(String.fromCharCode(...out));
};
let request = '', left = 0, run = 0;
window.receiveRKVCMessage = text => {
  // A GetResult is an array of two whose first element is 2.
  if (atob(text).charCodeAt(1) !== 2) return;
  if (--left > 0) window.chrome.webview.postMessage(request);
  else document.title = 'done ' + run;
};
window.start = (path, n) => {
  request = enc(path);
  left = n;
  ++run;
  window.chrome.webview.postMessage(request);
};
window.rkvcReady = () => { document.title = 'ready'; };
</script>)";

// The whole environment of both benchmarks: private X server and bus, web helper runtime, plugin
// instance, and a window whose page talks to the instance's value tree. A non-empty `why` means
// that setup stopped early and later members may be null, so it must be checked before anything
// else is used.
struct Session {
    std::string folder;
    std::unique_ptr<X11Test::XvfbServer> xvfb;
    std::unique_ptr<XqTest::PrivateBus> bus;
    // Borrowed: ownership moves to SetPlatformSupport. Stays null if setup ends before the X
    // connection, which the destructor tests.
    UI::Native::PlatformSupportFactoryX11* platform = nullptr;
    std::shared_ptr<WV::HelperWebRuntime> runtime;
    // Handed to CoreHost, so it is declared before host and destroyed after it.
    std::ostringstream log;
    std::unique_ptr<CoreHost> host;
    std::unique_ptr<CoreHost::Instance> instance;
    // Borrowed from the plugin's context, so the session must not use it once the instance is
    // gone.
    Controller::KeyValueCoding* tree = nullptr;
    std::shared_ptr<UI::Canvas> canvas;
    std::shared_ptr<Glass::Window> window;
    std::shared_ptr<Glass::WebView> view;
    std::shared_ptr<RKVCLite::Publisher> publisher;
    // The page's latest title, written by the title handler and read by the conditions given to
    // RunUntil.
    std::string title;
    // Number of runs started. It must stay in step with the page's own `run` counter, because the
    // awaited title is built from it: the third start ends with "done 3".
    int runs = 0;
    std::string why;

    // Each step uses what the earlier ones set up, and the first failure records its reason in
    // `why` and returns. The destructor still runs on such a partial session.
    Session()
    {
        char pattern[] = "/tmp/xqbench-webbridge-XXXXXX";
        if (!mkdtemp(pattern)) {
            why = "no temporary folder";
            return;
        }
        // mkdtemp has filled in the pattern in place. Assigned only on success, so the destructor
        // has nothing to delete otherwise.
        folder = pattern;
        // The instance's settings and caches stay in the run's own folder.
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
            // Each variable gets a folder of the same name. They are set before the instance is
            // created, since a process that has already read its environment would not notice.
            std::filesystem::create_directories(folder + "/" + name);
            ::setenv(name, (folder + "/" + name).c_str(), 1);
        }
        ::setenv("XQ_REGISTRY_USER_ROOT", (folder + "/user").c_str(), 1);
        ::setenv("XQ_REGISTRY_MACHINE_ROOT", (folder + "/machine").c_str(), 1);

        xvfb = std::make_unique<X11Test::XvfbServer>();
        bus = std::make_unique<XqTest::PrivateBus>(folder);
        if (xvfb->Display().empty() || bus->Address().empty()) {
            why = "Xvfb or dbus-daemon did not start";
            return;
        }
        auto x11 = UI::Native::PlatformSupportFactoryX11::Connect(xvfb->Display().c_str());
        if (!x11) {
            why = "no connection to the X server";
            return;
        }
        // Taken before the move below, which leaves x11 null.
        platform = x11.get();
        UI::Native::SetPlatformSupport(std::move(x11));

        WV::HelperWebRuntime::Config config;
        config.helperPath = XQ_WEB_HELPER;
        config.display = xvfb->Display();
        // Tasks are posted back to the thread that builds the session, whose id is captured here.
        // It is therefore also the thread that has to call RunUntil. Returns false when there is
        // no tick source to take the task.
        config.post = [ui = std::this_thread::get_id()](std::function<void()> task) {
            UI::TimerTickSource* source = UI::GetTimerTickSource();
            return source && source->Post(ui, std::move(task));
        };
        config.environment = {"DBUS_SESSION_BUS_ADDRESS=" + bus->Address(), "NO_AT_BRIDGE=1", "HOME=" + folder,
                              "XDG_RUNTIME_DIR=" + folder, "XDG_DATA_HOME=" + folder + "/data"};
        runtime = std::make_shared<WV::HelperWebRuntime>(config);

        try {
            // Only CoreHost::Error is turned into a skip reason; an exception of another type
            // leaves the constructor.
            host = std::make_unique<CoreHost>(&PluginCoreCallback, "/opt/bench/libVeltraneCore.so", log);
            instance = std::make_unique<CoreHost::Instance>(*host, 48000.0f, 2);
        } catch (const CoreHost::Error& error) {
            why = error.message;
            return;
        }
        // Goes from the C handle to the C++ plugin, its context and its value tree. Each cast can
        // give null, and each later step passes that on, so the single test of `tree` covers them
        // all.
        auto* plugin = dynamic_cast<Plugin*>(FromCoreInstance(instance->Handle()));
        auto* context = plugin ? dynamic_cast<Context::PlumblineContextBase*>(plugin->GetContext()) : nullptr;
        tree = context ? context->GetValueTree().get() : nullptr;
        if (!tree) {
            why = "the instance has no value tree";
            return;
        }

        canvas = std::make_shared<UI::Canvas>();
        // Served through the development override folder, set after the instance and the canvas
        // applied their settings.
        std::filesystem::create_directories(folder + "/override/bench");
        // The temporary stream closes at the end of this statement, so the page is complete on
        // disk before the view navigates to it.
        std::ofstream(folder + "/override/bench/bridge.html") << kPage;
        // The path after "embedded/" in the address below matches the file's path inside this
        // folder.
        Util::ResourceManager::Instance().SetOverrideFolder(XqCore::Private::String(folder + "/override"));
        window = std::make_shared<Glass::Window>(Glass::View::Rect(0, 0, 200, 100), canvas, nullptr,
                                                 Glass::Window::Options{});
        view = Glass::View::Make<Glass::WebView>(Glass::View::Rect(0, 0, 200, 100),
                                                 Glass::WebView::Settings{{}, runtime});
        // The publisher and the title handler are both in place before Navigate, so neither the
        // page's first message nor its "ready" title can arrive too early.
        publisher = Glass::ConnectWebViewToKVC(view, *tree);
        view->SetTitleChangedHandler([this](std::string_view t) { title = t; });
        view->Navigate("resource://embedded/bench/bridge.html");
        window->GetRootView()->SetFlexEnabled(false);
        window->GetRootView()->AddChild(view);
        window->Show();
        // The title becomes "ready" only when rkvcReady is called in the page, so this waits for
        // the bridge and not merely for the document.
        if (!RunUntil([&] { return title == "ready"; }))
            why = "the page did not load";
    }
    // Tears down from the users to what they use: the publisher works on the tree, so it goes
    // before the instance, and the view goes before the runtime it was given. The X server and the
    // bus are members without a reset here, so they outlast this body.
    ~Session()
    {
        publisher.reset();
        view.reset();
        window.reset();
        canvas.reset();
        instance.reset();
        host.reset();
        runtime.reset();
        // Replaces the X11 platform while the X server is still running; `platform` must not be
        // used afterwards.
        if (platform)
            UI::Native::SetPlatformSupport(std::make_unique<UI::Native::PlatformSupportFactoryHeadless>());
        Util::ResourceManager::Instance().SetOverrideFolder(XqCore::Private::String());
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }

    // Dispatches window-system events on the calling thread until done() holds, or gives up after
    // 60 seconds. The condition is tested first, so one that already holds returns true without
    // dispatching. Needs a non-null platform.
    bool RunUntil(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            platform->WaitAndDispatch(10);
        }
        return true;
    }
};

Session& Shared()
{
    // Built on the first call and kept until the program exits, so the costly setup happens once,
    // outside the timed loops. A failed setup is not retried: each benchmark then skips with the
    // same reason.
    static Session session;
    return session;
}

// `seconds`: the time all iterations took.
void Report(benchmark::State& state, double seconds)
{
    const double gets = static_cast<double>(state.iterations()) * kGets;
    if (gets <= 0 || seconds <= 0)
        return;
    // Two iterations that take 0.5 s together are 2000 Gets: 4000 round trips per second, 0.25 ms
    // each.
    state.counters["round_trips_per_s"] = gets / seconds;
    state.counters["ms_per_round_trip"] = seconds * 1000.0 / gets;
}

// From the page through the bridge and back, one request in flight at a time.
void Gets_Bridge(benchmark::State& state)
{
    Session& s = Shared();
    if (!s.why.empty()) {
        state.SkipWithError(s.why.c_str());
        return;
    }
    double seconds = 0;
    for (auto _ : state) {
        // Numbering the runs makes each awaited title unique, so the title left by the previous
        // run cannot end this wait.
        const std::string done = "done " + std::to_string(++s.runs);
        const auto start = std::chrono::steady_clock::now();
        // The script's own result is ignored: start() returns after posting the first request,
        // long before the last reply.
        s.view->RunJavaScript("start('" + std::string(kPath) + "', " + std::to_string(kGets) + ")",
                              [](Glass::WebView::JavaScriptResult) {});
        if (!s.RunUntil([&] { return s.title == done; })) {
            state.SkipWithError("the page's requests were not all answered");
            return;
        }
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        seconds += elapsed;
        // Only the span from starting the script to seeing the title is reported; the
        // registration's UseManualTime makes the library use it.
        state.SetIterationTime(elapsed);
    }
    Report(state, seconds);
}

// The same requests, encoded once, handed to a publisher over the same tree; its replies are
// counted where the bridge would encode them for the page.
void Gets_Direct(benchmark::State& state)
{
    Session& s = Shared();
    if (!s.why.empty()) {
        state.SkipWithError(s.why.c_str());
        return;
    }
    // Declared before the publisher, whose callback refers to them, so they outlive it.
    std::size_t replies = 0, bytes = 0;
    const auto publisher = RKVCLite::Publisher::Create(s.tree, [&](array_ref<char> message) {
        ++replies;
        bytes += message.size();
    });
    // Must name the same path and type as the page's enc(), or the two benchmarks would no longer
    // compare the same request.
    const RKVCLite::LiteBytes request = RKVCLite::EncodeMessage(
        RKVCLite::SubscriberToPublisherMessages::Message(RKVCLite::SubscriberToPublisherMessages::Get{kPath, "float"}));
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kGets; ++i)
            publisher->ReceiveMessageFromSubscriber(array_ref<char>(request.data(), request.size()));
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        seconds += elapsed;
        state.SetIterationTime(elapsed);
    }
    // Three iterations must give exactly 3000 replies. The check follows the loop directly, so it
    // relies on each reply being delivered before ReceiveMessageFromSubscriber returns.
    if (replies != static_cast<std::size_t>(state.iterations()) * kGets)
        state.SkipWithError("a request went unanswered");
    benchmark::DoNotOptimize(bytes);
    Report(state, seconds);
}

} // namespace

// The bridge gets the longer minimum of accumulated manual time, one second against half a second.
BENCHMARK(Gets_Bridge)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(Gets_Direct)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
