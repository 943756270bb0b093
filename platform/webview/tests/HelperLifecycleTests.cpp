/*
 * Runs the web view host against real child processes, using a Python script that speaks the frame
 * protocol and misbehaves as its mode says. FakeHelper writes the script, makes the X windows and
 * configures the runtime; the host's Show then starts the process, and its frames take effect
 * while the task loop runs. The tests wait with RunUntil and then check both the host's state and
 * whether the process is really gone. One test needs no X server, since its paths must not start
 * anything.
 */
#include "platform/webview/HelperFrames.h"
#include "tools/testsupport/TempFolder.h"

#include "WebHelperFixture.h"
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

namespace {

using namespace WebHelperTest;
using Host = OqWebView::OqWebView;
namespace WV = XqPlatform::WebView;

// A stand-in helper in Python: answers like the real one as FAKE_MODE says, over descriptor 3.
constexpr const char* kFakeHelper = R"(#!/usr/bin/python3
import msgpack, os, signal, struct, sys, time
fd = 3
mode = os.environ.get('FAKE_MODE', 'ready')
def send(obj=None, raw=None):
    body = raw if raw is not None else msgpack.packb(obj)
    os.write(fd, struct.pack('>I', len(body)) + body)
def read():
    head = b''
    while len(head) < 4:
        part = os.read(fd, 4 - len(head))
        if not part: return None
        head += part
    n = struct.unpack('>I', head)[0]
    body = b''
    while len(body) < n:
        part = os.read(fd, n - len(body))
        if not part: return None
        body += part
    return msgpack.unpackb(body)
read()  # init
if mode == 'silent':
    while read() is not None: pass
    sys.exit(0)
if mode == 'hostile':
    send(raw=b'\xdf\xff\xff\xff\xff')                      # a map announcing 2^32 - 1 entries
    send(raw=b'\x91' * 100 + b'\x00')                      # nesting beyond the bound
    send({'t': 'title', 'title': 12})                      # a wrong type
    send({'t': 'ready', 'plug': 'x'})
send({'t': 'ready', 'plug': int(os.environ['FAKE_PLUG'])})
if mode == 'hostile':
    send({'t': 'title', 'title': 'accepted'})
if mode == 'hang':
    signal.signal(signal.SIGTERM, signal.SIG_IGN)
    while read() is not None: pass
    while True: time.sleep(1)
if mode == 'huge':
    os.write(fd, struct.pack('>I', 0xfffffff0))
while read() is not None: pass
)";

// Tests declare this first, so their runtime and host are destroyed before the loop, windows and
// folder they use. Within it, the windows come after the X server and so are destroyed while it
// still runs.
struct FakeHelper {
    X11Test::XvfbServer xvfb;
    XqTest::TempFolder folder;
    TaskLoop loop;
    std::unique_ptr<ParentWindow> parent;
    std::unique_ptr<ParentWindow> plug;

    // Writes the script and makes new windows on each call, replacing the previous ones, so a host
    // from an earlier call must be gone by then. The default limit of a minute keeps a slow Python
    // start from looking like a helper that does not answer.
    std::shared_ptr<WV::HelperWebRuntime> Runtime(const std::string& mode,
                                                  std::uint64_t startTimeoutMs = 60000)
    {
        const std::string path = folder.Join("helper.py");
        // The temporary stream is closed at the end of this statement, so the script is complete
        // on disk before anything can start it.
        std::ofstream(path) << kFakeHelper;
        // The script is started as a program through its first line, which needs the execute
        // permission.
        chmod(path.c_str(), 0755);
        parent = std::make_unique<ParentWindow>(xvfb.Display(), 200, 100);
        plug = std::make_unique<ParentWindow>(xvfb.Display(), 10, 10);
        WV::HelperWebRuntime::Config config;
        config.helperPath = path;
        config.post = loop.Poster();
        config.display = xvfb.Display();
        config.startTimeoutMs = startTimeoutMs;
        // The script makes no window itself; its ready frame reports the id of the one made here.
        config.environment = {"FAKE_MODE=" + mode, "FAKE_PLUG=" + std::to_string(plug->Id())};
        return std::make_shared<WV::HelperWebRuntime>(config);
    }

    // A host on the runtime, shown in the parent window.
    std::unique_ptr<Host> ShownHost(const std::shared_ptr<WV::HelperWebRuntime>& runtime)
    {
        // The host comes back before it is created: the helper's ready frame is handled only once
        // the caller runs the loop.
        Host::Options options;
        options.runtime = runtime;
        auto host = std::make_unique<Host>(options);
        host->Show(parent->Id());
        return host;
    }
};

// Signal 0 delivers nothing and only checks that the process exists. An uncollected zombie still
// exists for kill, so true means that the process has ended and has also been waited for.
bool Gone(int pid)
{
    return kill(pid, 0) != 0 && errno == ESRCH;
}

TEST(WebHelperLifecycleThreaded, AKilledHelperLeavesTheViewEmptyAndTheNextShowStartsAnother)
{
    FakeHelper f;
    if (f.xvfb.Display().empty())
        GTEST_SKIP() << "Xvfb did not start";
    auto runtime = f.Runtime("ready");
    const auto shown = f.ShownHost(runtime);
    Host& host = *shown;
    ASSERT_TRUE(f.loop.RunUntil([&] { return host.IsCreated(); }));
    ASSERT_EQ(runtime->GetHelperProcesses().size(), 1u);
    // The id is kept now because the runtime no longer lists the process once it has died.
    const int first = runtime->GetHelperProcesses()[0];
    kill(first, SIGKILL);
    ASSERT_TRUE(f.loop.RunUntil([&] { return !host.IsCreated(); }));
    EXPECT_TRUE(runtime->GetHelperProcesses().empty());
    EXPECT_TRUE(Gone(first));
    // The same host and runtime are used again, so a dead helper must not leave either of them
    // unusable.
    host.Show(f.parent->Id());
    ASSERT_TRUE(f.loop.RunUntil([&] { return host.IsCreated(); }));
    ASSERT_EQ(runtime->GetHelperProcesses().size(), 1u);
    EXPECT_NE(runtime->GetHelperProcesses()[0], first);
}

TEST(WebHelperLifecycleThreaded, DestroyingTheHostLeavesNoHelperEvenAHangingOne)
{
    FakeHelper f;
    if (f.xvfb.Display().empty())
        GTEST_SKIP() << "Xvfb did not start";
    // In this mode the script ignores SIGTERM and sleeps on after its descriptor closes, so
    // neither a polite signal nor the end of the stream makes it leave.
    auto runtime = f.Runtime("hang");
    auto host = f.ShownHost(runtime);
    ASSERT_TRUE(f.loop.RunUntil([&] { return host->IsCreated(); }));
    const int pid = runtime->GetHelperProcesses().at(0);
    // The loop is not run after this, so the process must be ended and collected before the
    // destructor returns.
    host.reset();
    EXPECT_TRUE(runtime->GetHelperProcesses().empty());
    // Collected already: no zombie and no process is left.
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);
    EXPECT_TRUE(Gone(pid));
}

TEST(WebHelperLifecycleThreaded, AHelperThatDoesNotAnswerInTimeIsKilledAndShowRetries)
{
    FakeHelper f;
    if (f.xvfb.Display().empty())
        GTEST_SKIP() << "Xvfb did not start";
    // The script reads the first frame and never answers, so only the limit of 1000 ms can end the
    // wait.
    auto runtime = f.Runtime("silent", 1000);
    const auto shown = f.ShownHost(runtime);
    Host& host = *shown;
    // The process is already listed although the loop has not run: Show starts it directly, and
    // only its answer comes later.
    ASSERT_EQ(runtime->GetHelperProcesses().size(), 1u);
    const int pid = runtime->GetHelperProcesses()[0];
    ASSERT_TRUE(f.loop.RunUntil([&] { return runtime->GetHelperProcesses().empty(); }));
    EXPECT_FALSE(host.IsCreated());
    EXPECT_TRUE(Gone(pid));
    // Giving up on one helper must not block the next attempt, which again starts a process within
    // the call.
    host.Show(f.parent->Id());
    EXPECT_EQ(runtime->GetHelperProcesses().size(), 1u);
}

TEST(WebHelperLifecycleThreaded, HostileFramesAreDroppedAndAnOversizedOneEndsTheHelper)
{
    FakeHelper f;
    if (f.xvfb.Display().empty())
        GTEST_SKIP() << "Xvfb did not start";
    {
        // Four bad frames come before the valid ready frame: a huge map, deep nesting, a numeric
        // title and a ready frame whose plug is text. Each has a correct length, so the stream
        // stays in step and only that frame is dropped. Ending the helper at the first one would
        // mean that "accepted" never arrives.
        auto runtime = f.Runtime("hostile");
        const auto shown = f.ShownHost(runtime);
        Host& host = *shown;
        // The helper's frames reach the host only when the loop runs.
        std::vector<std::string> titles;
        host.SetTitleChangedHandler([&](std::string_view t) { titles.emplace_back(t); });
        ASSERT_TRUE(f.loop.RunUntil([&] { return !titles.empty(); }));
        EXPECT_TRUE(host.IsCreated());
        EXPECT_EQ(titles, std::vector<std::string>{"accepted"});
    }
    // The earlier host and runtime had to leave their scope first, since this call replaces the
    // windows. In this mode the script sends a valid ready frame and then the bare length
    // 0xfffffff0. No body follows, so the length alone must end the helper.
    auto runtime = f.Runtime("huge");
    const auto shown = f.ShownHost(runtime);
    Host& host = *shown;
    ASSERT_TRUE(f.loop.RunUntil([&] { return host.IsCreated(); }));
    ASSERT_TRUE(f.loop.RunUntil([&] { return !host.IsCreated(); }));
    EXPECT_TRUE(runtime->GetHelperProcesses().empty());
}

TEST(WebHelperLifecycleThreaded, AScriptTooLongForAFrameFailsWithoutReachingTheHelper)
{
    FakeHelper f;
    if (f.xvfb.Display().empty())
        GTEST_SKIP() << "Xvfb did not start";
    auto runtime = f.Runtime("ready");
    const auto host = f.ShownHost(runtime);
    ASSERT_TRUE(f.loop.RunUntil([&] { return host->IsCreated(); }));
    // Left empty so that a callback that has not run can be told from one that reported a failure.
    std::optional<Host::JavaScriptResult> result;
    // The script text alone fills the whole bound, so with the map and the kind around it the
    // frame must exceed it.
    host->RunJavaScript(std::string(WV::kMaxFrameBytes, ' '), [&](Host::JavaScriptResult r) { result = r; });
    // The failure is not reported from inside the call; it comes through the loop, so a caller
    // never meets its callback while still in RunJavaScript.
    EXPECT_FALSE(result);
    ASSERT_TRUE(f.loop.RunUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result, Host::JavaScriptResult::Failure);
    // Only this script fails; the helper and the view stay usable.
    EXPECT_TRUE(host->IsCreated());
}

TEST(WebHelperLifecycleThreaded, OnlyAProgramFileByAbsolutePathIsStarted)
{
    TaskLoop loop;
    // A bare name, a relative path, a directory and an absolute path with no file behind it. The
    // bare name must not be looked up in PATH.
    for (const std::string path : {"VeltraneWebHelper", "relative/helper", "/", "/nonexistent/helper"}) {
        WV::HelperWebRuntime::Config config;
        config.helperPath = path;
        config.post = loop.Poster();
        auto runtime = std::make_shared<WV::HelperWebRuntime>(config);
        Host::Options options;
        options.runtime = runtime;
        Host host(options);
        host.Show(1);
        EXPECT_TRUE(runtime->GetHelperProcesses().empty()) << path;
        // The failure arrives later, as every completion does.
        loop.RunPending();
        // Running the pending tasks has delivered the failure by now, and it must leave the host
        // uncreated.
        EXPECT_FALSE(host.IsCreated());
    }
}

} // namespace
