// Throughput and first-byte latency of a 1 MB script through the embedded-resource scheme (the
// editor answers each request over the helper's socket) against the same file read by the same
// WebKitGTK from file://. The page times each load itself (resource timing) and reports through
// its title, which reaches the editor from pages of any origin.

#include "platform/webview/HelperWebRuntime.h"
#include "platform/webview/OqWebView.h"
#include "platform/webview/tests/WebHelperFixture.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

using Host = OqWebView::OqWebView;
namespace WV = XqPlatform::WebView;

// 1,048,576 bytes, used both to build the script and to report throughput.
constexpr std::size_t kFileBytes = 1 << 20;

// measure() adds a script element and reports through the title once it has loaded or failed. The
// counter makes successive titles differ, so each load causes a title change; removing the element
// keeps the head from growing with the iterations.
constexpr const char* kPage = R"(<!doctype html><title>ready</title><script>
let n = 0;
function measure(name, id) {
  const s = document.createElement('script');
  // A new address every time, so no load comes from a cache.
  s.src = name + '?' + id;
  ++n;
  s.onload = () => { document.title = 'done ' + n; s.remove(); };
  s.onerror = () => { document.title = 'failed ' + n; };
  document.head.appendChild(s);
}
</script>)";

// Everything the four benchmarks share. As long as `why` is empty the host is ready for Open;
// otherwise setup stopped early and host may be null.
struct Session {
    std::unique_ptr<X11Test::XvfbServer> xvfb;
    std::unique_ptr<XqTest::PrivateBus> bus;
    WebHelperTest::TaskLoop loop;
    std::shared_ptr<WV::HelperWebRuntime> runtime;
    std::unique_ptr<WebHelperTest::ParentWindow> parent;
    std::unique_ptr<Host> host;
    std::string folder;
    // The resource provider hands out views into big, tiny and page, so these strings must not
    // change or move while the host can still ask for them.
    std::string big;
    std::string tiny = ";";
    std::string page = kPage;
    std::string title;
    std::string why;
    // Counts each call of the resource provider, including those for the page itself and for
    // unknown paths.
    std::int64_t requests = 0;
    // Grows across all benchmarks and never restarts, unlike the page's own counter, so a script
    // address is not reused after the page is opened again.
    std::int64_t loads = 0;

    Session()
    {
        char pattern[] = "/tmp/xqbench-webview-XXXXXX";
        if (!mkdtemp(pattern)) {
            why = "no temporary folder";
            return;
        }
        folder = pattern;
        // One JavaScript comment: two characters at each end and kFileBytes - 4 between them,
        // exactly kFileBytes in all. It leaves nothing to execute, so the load is almost purely
        // transfer.
        big = "/*" + std::string(kFileBytes - 4, 'x') + "*/";
        // The files hold the same strings that the provider serves, so both routes deliver
        // identical bytes.
        std::ofstream(folder + "/bench.html") << page;
        std::ofstream(folder + "/big.js") << big;
        std::ofstream(folder + "/tiny.js") << tiny;
        xvfb = std::make_unique<X11Test::XvfbServer>();
        bus = std::make_unique<XqTest::PrivateBus>(folder);
        if (xvfb->Display().empty() || bus->Address().empty()) {
            why = "Xvfb or dbus-daemon did not start";
            return;
        }
        WV::HelperWebRuntime::Config config;
        config.helperPath = XQ_WEB_HELPER;
        config.post = loop.Poster();
        config.display = xvfb->Display();
        config.environment = {"DBUS_SESSION_BUS_ADDRESS=" + bus->Address(), "NO_AT_BRIDGE=1",
                              "HOME=" + folder, "XDG_RUNTIME_DIR=" + folder};
        runtime = std::make_shared<WV::HelperWebRuntime>(config);
        parent = std::make_unique<WebHelperTest::ParentWindow>(xvfb->Display(), 200, 100);
        Host::Options options;
        options.runtime = runtime;
        options.userDataFolder = folder + "/profile";
        // Returns a view without copying, and an empty one for an unknown path. The comparisons
        // are exact, so they expect the path without the query that measure() appends.
        options.resourceProvider = [this](std::string_view path) -> std::span<const char> {
            ++requests;
            if (path == "bench.html")
                return {page.data(), page.size()};
            if (path == "big.js")
                return {big.data(), big.size()};
            if (path == "tiny.js")
                return {tiny.data(), tiny.size()};
            return {};
        };
        host = std::make_unique<Host>(options);
        host->SetTitleChangedHandler([this](std::string_view t) { title = std::string(t); });
        host->SetBounds({0, 0, 200, 100});
        host->Show(parent->Id());
    }
    // The host goes before the runtime it was given, and the folder last, since the helper's home
    // and profile lie in it. The parent window, bus and X server are released after this body.
    ~Session()
    {
        host.reset();
        runtime.reset();
        if (!folder.empty())
            std::system(("rm -rf '" + folder + "'").c_str());
    }

    bool Open(const std::string& url)
    {
        // Without this, a "ready" left from an earlier page would end the wait before the new page
        // had loaded.
        title.clear();
        host->Navigate(url);
        return loop.RunUntil([&] { return title == "ready"; });
    }
};

Session& Shared()
{
    // Created by the first benchmark that runs and shared by the rest; a failed setup is kept too,
    // and makes each of them skip.
    static Session session;
    return session;
}

// One load of `name` per iteration, timed by the editor from the script that starts it to the title
// that reports it: the same fixed round trip on both sides.
void Load(benchmark::State& state, bool scheme, const std::string& name, std::size_t bytes)
{
    Session& s = Shared();
    if (!s.why.empty()) {
        state.SkipWithError(s.why.c_str());
        return;
    }
    // The scripts are named relative to the page, so the page's address also decides whether they
    // come through the scheme or from the file.
    if (!s.Open(scheme ? "resource://embedded/bench.html" : "file://" + s.folder + "/bench.html")) {
        state.SkipWithError("the page did not load");
        return;
    }
    // Read after Open, so the request for the page does not count towards requests_per_load.
    const std::int64_t requestsBefore = s.requests;
    for (auto _ : state) {
        // The wait below accepts a title starting with "done " whatever its number, so the
        // previous one has to be cleared first.
        s.title.clear();
        const auto start = std::chrono::steady_clock::now();
        s.host->RunJavaScript("measure('" + name + "', " + std::to_string(++s.loads) + ")",
                              [](Host::JavaScriptResult) {});
        // Waiting for either outcome lets a failed load end at once instead of at the timeout; the
        // second test then tells failure from success.
        if (!s.loop.RunUntil(
                [&] { return s.title.rfind("done ", 0) == 0 || s.title.rfind("failed", 0) == 0; }) ||
            s.title.rfind("done ", 0) != 0) {
            state.SkipWithError("the load did not finish");
            return;
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    // The rate covers the whole measured span, including the fixed cost of starting the script and
    // receiving the title.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
    // Each load through the scheme reaches the editor: nothing is served from a cache.
    if (scheme)
        state.counters["requests_per_load"] =
            static_cast<double>(s.requests - requestsBefore) / static_cast<double>(state.iterations());
}

void Megabyte(benchmark::State& state, bool scheme)
{
    Load(state, scheme, "big.js", kFileBytes);
}

// First-byte latency: a one-byte file, all request and no transfer.
void FirstByte(benchmark::State& state, bool scheme)
{
    // The byte count must match the length of `tiny`. With so little data, the time per iteration
    // is the figure to read, not the throughput.
    Load(state, scheme, "tiny.js", 1);
}

} // namespace

// Each script is registered once per route under the same settings, so Scheme and FileUrl results
// can be compared pairwise.
BENCHMARK_CAPTURE(Megabyte, Scheme, true)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK_CAPTURE(Megabyte, FileUrl, false)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK_CAPTURE(FirstByte, Scheme, true)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK_CAPTURE(FirstByte, FileUrl, false)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
