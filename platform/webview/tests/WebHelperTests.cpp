/*
 * Runs the real web helper on a private X server and D-Bus daemon and drives it through the host
 * object, as an editor would. Pages come from an in-memory archive or, in one test, from a local
 * HTTP server. Their messages, titles and script results arrive as tasks that run on the test's
 * thread while it waits in RunUntil, so a test must wait before it checks them. Keys are injected
 * with xdotool and observed on the parent window's own X connection. The fixture is started first,
 * then the parent window and the host are made, and handlers are set before the page is shown.
 */
#include "platform/shell/Process.h"
#include "tools/testsupport/ConfiguredPaths.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/PythonServer.h"
#include "tools/testsupport/TempFolder.h"

#include "WebHelperFixture.h"
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

using namespace WebHelperTest;
using Host = OqWebView::OqWebView;
namespace WV = XqPlatform::WebView;

// The red background is what the screenshot looks for. The text field sits at 150,60 so that it
// covers none of the sampled points, which are 40,70 and two corners in page coordinates.
constexpr const char* kIndex = R"(<!doctype html>
<html><head><title>Embedded</title><meta charset="utf-8">
<style>html,body{margin:0;height:100%;background:#ff0000}input{position:absolute;left:150px;top:60px}</style>
<script src="app.js"></script></head>
<body><input id="field"></body></html>)";

// Each step awaits the one before it, so the messages have a fixed order and "done" is the last.
// The object posted first must never reach the handler, which takes only strings. In the escape
// step the encoded slash keeps "%2e%2e%2f" from being resolved by the page, so the request goes
// out with the escapes still in it.
constexpr const char* kApp = R"(
const post = m => window.chrome.webview.postMessage(m);
const type = async u => { try { return (await fetch(u)).headers.get('Content-Type'); } catch (e) { return 'network error'; } };
const load = (tag, attrs) => new Promise(res => { const e = document.createElement(tag); Object.assign(e, attrs); e.onload = () => res('loaded'); e.onerror = () => res('error'); document.head.appendChild(e); });
document.addEventListener('DOMContentLoaded', async () => {
  post({not: 'a string'});
  post('page ' + document.contentType);
  post('script ' + await type('app.js'));
  // Modules run only when they come as JavaScript.
  post('module ' + await load('script', {type: 'module', src: 'mod.mjs'}) + ' ' + window.moduleRan);
  post('text module ' + await load('script', {type: 'module', src: 'mod.txt'}));
  post('missing ' + await type('missing.js'));
  post('escape ' + await type('a/%2e%2e%2fsecret.js'));
  post('done');
});
)";

// Declare this before the host in a test: the resource provider and the task poster hold pointers
// into it, so it has to be destroyed after the host and must not be moved.
struct RealHelper {
    std::unique_ptr<X11Test::XvfbServer> xvfb;
    std::unique_ptr<XqTest::PrivateBus> bus;
    XqTest::TempFolder profile;
    TaskLoop loop;
    std::shared_ptr<WV::HelperWebRuntime> runtime;
    // Tests may replace entries before showing a page, since the provider looks a path up when it
    // is asked. The list below notes the paths asked for, including those not found.
    std::map<std::string, std::string> archive{{"index.html", kIndex},
                                               {"app.js", kApp},
                                               {"secret.js", "post('secret ran')"},
                                               {"mod.mjs", "window.moduleRan = 1"},
                                               {"mod.txt", "post('text ran')"}};
    std::vector<std::string> asked;

    // Empty when it is ready, else why not.
    std::string Start()
    {
        // The order matters: the helper's configuration needs the display name and the bus
        // address, so both servers must be up before the runtime is made.
        xvfb = std::make_unique<X11Test::XvfbServer>();
        if (xvfb->Display().empty())
            return "Xvfb did not start";
        bus = std::make_unique<XqTest::PrivateBus>(profile.Path());
        if (bus->Address().empty())
            return "dbus-daemon did not start";
        const char* helper = XqTest::FindConfiguredPath("XQ_WEB_HELPER");
        if (!helper)
            return "the web helper was not built (no WebKitGTK development files)";
        WV::HelperWebRuntime::Config config;
        config.helperPath = helper;
        config.post = loop.Poster();
        config.display = xvfb->Display();
        // Home and runtime folder point into the temporary profile, which keeps the helper's files
        // apart from those of the user running the tests. NO_AT_BRIDGE stops GTK from connecting
        // to the accessibility bus.
        config.environment = {"DBUS_SESSION_BUS_ADDRESS=" + bus->Address(), "NO_AT_BRIDGE=1",
                              "XDG_RUNTIME_DIR=" + profile.Path(), "HOME=" + profile.Path()};
        runtime = std::make_shared<WV::HelperWebRuntime>(config);
        return {};
    }

    // Shows the archive's index.html over the whole parent and waits for its document; `loaded`
    // counts the documents loaded from then on.
    bool ShowIndex(Host& host, const ParentWindow& parent, float width, float height, int& loaded)
    {
        host.SetDocumentLoadedHandler([&loaded] { ++loaded; });
        host.SetBounds({0, 0, width, height});
        host.Navigate("resource://embedded/index.html");
        host.Show(parent.Id());
        return loop.RunUntil([&loaded] { return loaded >= 1; });
    }

    Host::Options Options()
    {
        Host::Options options;
        options.userDataFolder = profile.Join("Korvane/WebKit");
        options.runtime = runtime;
        options.resourceProvider = [this](std::string_view path) -> std::span<const char> {
            asked.emplace_back(path);
            const auto found = archive.find(std::string(path));
            if (found == archive.end())
                return {};
            // The span views the archive's own string, so an entry must not change while a page is
            // being served from it.
            return {found->second.data(), found->second.size()};
        };
        return options;
    }
};

// This has to be a macro because GTEST_SKIP returns from the function it stands in; inside a
// helper function the test itself would carry on. A machine without Xvfb, dbus-daemon or the
// helper skips the test with the reason.
#define START_OR_FAIL(helper)                                                                                \
    if (const std::string why = (helper).Start(); !why.empty())                                              \
    GTEST_SKIP() << why

TEST(WebHelperThreaded, AnEmbeddedPageTalksToTheEditorAndShowsInItsWindow)
{
    RealHelper h;
    START_OR_FAIL(h);
    ParentWindow parent(h.xvfb->Display(), 400, 300);
    Host host(h.Options());
    std::vector<std::string> messages, titles;
    int loaded = 0;
    host.SetMessageHandler([&](std::string_view m) { messages.emplace_back(m); });
    host.SetTitleChangedHandler([&](std::string_view t) { titles.emplace_back(t); });
    host.SetDocumentLoadedHandler([&] { ++loaded; });
    host.SetBounds({20, 30, 200, 100});
    host.Navigate("resource://embedded/index.html");
    host.Show(parent.Id());
    ASSERT_TRUE(h.loop.RunUntil([&] {
        return std::find(messages.begin(), messages.end(), "done") != messages.end();
    })) << "messages so far: "
        << messages.size() << ", created " << host.IsCreated();
    // The exact list also shows what did not arrive: the posted object, and any message from
    // secret.js or mod.txt. A missing file appears to fetch as a network error, not as an empty
    // reply.
    EXPECT_EQ(messages, (std::vector<std::string>{"page text/html", "script text/javascript",
                                                  "module loaded 1", "text module error",
                                                  "missing network error", "escape network error", "done"}));
    // The encoded parent path must be turned away before the provider is asked, not merely fail to
    // be found there.
    EXPECT_TRUE(std::none_of(h.asked.begin(), h.asked.end(),
                             [](const std::string& p) { return p.find("..") != std::string::npos; }));
    EXPECT_EQ(titles, std::vector<std::string>{"Embedded"});
    EXPECT_EQ(loaded, 1);

    // Scripts report their outcome.
    std::vector<Host::JavaScriptResult> results;
    host.RunJavaScript("1 + 1", [&](Host::JavaScriptResult r) { results.push_back(r); });
    host.RunJavaScript("throw new Error('no')", [&](Host::JavaScriptResult r) { results.push_back(r); });
    // Results come back in the order the scripts were sent, so the success is expected before the
    // thrown error.
    ASSERT_TRUE(h.loop.RunUntil([&] { return results.size() == 2; }));
    EXPECT_EQ(results, (std::vector<Host::JavaScriptResult>{Host::JavaScriptResult::Success,
                                                            Host::JavaScriptResult::Failure}));

    // The page shows at its bounds inside the parent: red there, the parent's white around it.
    int width = 0, height = 0;
    std::vector<std::uint32_t> shot;
    const auto at = [&](int x, int y) { return shot[static_cast<std::size_t>(y) * width + x]; };
    // A loaded document may not be painted yet, so screenshots are repeated until the page's red
    // shows. The emptiness check comes first because a failed capture gives no pixels to index.
    ASSERT_TRUE(h.loop.RunUntil(
        [&] {
            shot = parent.Screenshot(width, height);
            return !shot.empty() && at(60, 100) == 0xff0000;
        },
        20000))
        << "pixel inside the page: " << std::hex << (shot.empty() ? 0 : at(60, 100));
    // Bounds of 20,30 with size 200 by 100 cover x 20 to 219 and y 30 to 129. The points 21,31 and
    // 219,129 lie just inside, 19,29 and 221,131 just outside. The parent sits at the root's
    // corner, so screen and parent coordinates agree.
    EXPECT_EQ(at(21, 31), 0xff0000u);
    EXPECT_EQ(at(219, 129), 0xff0000u);
    EXPECT_EQ(at(19, 29), 0xffffffu);
    EXPECT_EQ(at(221, 131), 0xffffffu);
    EXPECT_EQ(at(300, 200), 0xffffffu);
    // The picture is only an aid, so the conversion's result is not checked and a Python without
    // PIL does not fail the test. P6 wants raw red, green, blue bytes straight after the header.
    const std::string ppm = h.profile.Join("shot.ppm");
    if (FILE* f = std::fopen(ppm.c_str(), "wb")) {
        std::fprintf(f, "P6 %d %d 255\n", width, height);
        for (const std::uint32_t p : shot) {
            const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16),
                                          static_cast<unsigned char>(p >> 8), static_cast<unsigned char>(p)};
            std::fwrite(rgb, 1, 3, f);
        }
        std::fclose(f);
        // For a person to look at, beside the test program in the build tree.
        const std::string png =
            std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/webview-shot.png";
        XqTest::RunPython("import sys\nfrom PIL import Image\nImage.open(sys.argv[1]).save(sys.argv[2])",
                          {ppm, png});
        std::printf("screenshot: %s\n", png.c_str());
    }

    // Space on the page's body reaches the editor's window; in the text field it stays in the page.
    ASSERT_TRUE(FocusPage(host, h.loop));
    // Empties the queue, so that only keys sent from here on are counted.
    parent.TakeKeys();
    ASSERT_TRUE(h.xvfb->Xdotool("key space"));
    std::vector<std::pair<bool, int>> keys;
    // Press and release may arrive in separate polls, and each TakeKeys call removes what it
    // returns, so they are gathered until both are there.
    ASSERT_TRUE(h.loop.RunUntil(
        [&] {
            auto more = parent.TakeKeys();
            keys.insert(keys.end(), more.begin(), more.end());
            return keys.size() >= 2;
        },
        20000));
    EXPECT_TRUE(keys[0].first);
    EXPECT_FALSE(keys[1].first);
    EXPECT_EQ(keys[0].second, keys[1].second);

    bool focused = false;
    host.RunJavaScript("document.getElementById('field').focus()",
                       [&](Host::JavaScriptResult) { focused = true; });
    ASSERT_TRUE(h.loop.RunUntil([&] { return focused; }));
    ASSERT_TRUE(h.xvfb->Xdotool("key space"));
    messages.clear();
    // The 300 ms delay lets the typed space land in the field before its value is read, and gives
    // a key wrongly passed to the parent time to show up in the last check.
    host.RunJavaScript("setTimeout(()=>post('field [' + document.getElementById('field').value + ']'), 300)",
                       [](Host::JavaScriptResult) {});
    ASSERT_TRUE(h.loop.RunUntil([&] { return !messages.empty(); }));
    EXPECT_EQ(messages[0], "field [ ]");
    EXPECT_TRUE(parent.TakeKeys().empty());
}

TEST(WebHelperThreaded, APageFromElsewherePostsInVain)
{
    RealHelper h;
    START_OR_FAIL(h);
    const std::string script = h.profile.Join("server.py");
    // Port 0 lets the system pick a free port. It is printed and flushed at once because
    // serve_forever does not return. The page changes its title after posting, so the title proves
    // that the post ran without throwing.
    std::ofstream(script)
        << ("import http.server, sys\n"
            "page = b\"<!doctype html><title>outside</title><script>window.chrome.webview.postMessage('from "
            "http');"
            "document.title='posted'</script>\"\n"
            "class H(http.server.BaseHTTPRequestHandler):\n"
            "    def do_GET(self):\n"
            "        self.send_response(200); self.send_header('Content-Type', 'text/html'); "
            "self.end_headers()\n"
            "        self.wfile.write(page)\n"
            "    def log_message(self, *a): pass\n"
            "s = http.server.HTTPServer(('127.0.0.1', 0), H)\nprint(s.server_address[1], "
            "flush=True)\ns.serve_forever()\n");
    XqTest::PythonServer server(script, {});
    ASSERT_TRUE(server.IsRunning());
    ParentWindow parent(h.xvfb->Display(), 300, 200);
    Host host(h.Options());
    std::vector<std::string> messages, titles;
    host.SetMessageHandler([&](std::string_view m) { messages.emplace_back(m); });
    host.SetTitleChangedHandler([&](std::string_view t) { titles.emplace_back(t); });
    host.SetBounds({0, 0, 300, 200});
    host.Navigate(server.BaseUrl() + "/");
    host.Show(parent.Id());
    ASSERT_TRUE(
        h.loop.RunUntil([&] { return std::find(titles.begin(), titles.end(), "posted") != titles.end(); }));
    // A round trip through the page after the post gives a message that did get through the chance
    // to arrive before the list is checked.
    bool ran = false;
    host.RunJavaScript("0", [&](Host::JavaScriptResult) { ran = true; });
    ASSERT_TRUE(h.loop.RunUntil([&] { return ran; }));
    EXPECT_TRUE(messages.empty());
}

TEST(WebHelperThreaded, PagesLeaveOnlyForAllowedPlacesAndTheSystemBrowserOpensTheWeb)
{
    RealHelper h;
    START_OR_FAIL(h);
    // A stand-in for the system's opener that notes what it was asked to open.
    const std::string opened = h.profile.Join("opened.txt");
    const std::string opener = h.profile.Join("opener.sh");
    // The script appends, so the file keeps every request in order and an extra or repeated one
    // would show at the end.
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened << "'\n";
    chmod(opener.c_str(), 0755);
    XqPlatform::SetOpenCommand(opener);
    h.archive["index.html"] =
        "<!doctype html><title>First</title><a id=web href='https://example.invalid/x'>web</a>"
        "<a id=file href='file:///etc/hostname'>file</a><a id=next href='next.html'>next</a>";
    h.archive["next.html"] = "<!doctype html><title>Second</title>";
    ParentWindow parent(h.xvfb->Display(), 300, 200);
    Host host(h.Options());
    std::vector<std::string> titles;
    int loaded = 0;
    host.SetTitleChangedHandler([&](std::string_view t) { titles.emplace_back(t); });
    ASSERT_TRUE(h.ShowIndex(host, parent, 300, 200, loaded));

    // True only when the script ran to its end: an outcome that never came leaves the optional
    // empty, which is unequal to Success. For a click it says nothing about where the link led.
    const auto run = [&](const std::string& script) {
        std::optional<Host::JavaScriptResult> result;
        host.RunJavaScript(script, [&](Host::JavaScriptResult r) { result = r; });
        EXPECT_TRUE(h.loop.RunUntil([&] { return result.has_value(); }));
        return result == Host::JavaScriptResult::Success;
    };
    EXPECT_TRUE(run("document.getElementById('web').click()"));
    EXPECT_TRUE(run("document.getElementById('file').click()"));
    // The opener is a process of its own, so the file is polled. Comparing the whole line also
    // rides out a file that is missing or only partly written.
    EXPECT_TRUE(h.loop.RunUntil([&] {
        std::ifstream in(opened);
        std::string line;
        return std::getline(in, line) && line == "https://example.invalid/x";
    }));
    // Neither left the page.
    std::vector<std::string> said;
    host.SetMessageHandler([&](std::string_view m) { said.emplace_back(m); });
    EXPECT_TRUE(run("window.chrome.webview.postMessage(document.title + ' ' + location.href)"));
    EXPECT_TRUE(h.loop.RunUntil([&] { return !said.empty(); }, 5000));
    EXPECT_EQ(said, std::vector<std::string>{"First xq-resource://embedded/index.html"});

    // A reload and a link inside the archive: each document once.
    EXPECT_TRUE(run("location.reload()"));
    ASSERT_TRUE(h.loop.RunUntil([&] { return loaded == 2; }));
    EXPECT_TRUE(run("document.getElementById('next').click()"));
    ASSERT_TRUE(h.loop.RunUntil([&] { return loaded == 3; }));
    // Title and load are reported separately, so the title is waited for too. The reload reports
    // "First" a second time, hence three titles.
    ASSERT_TRUE(h.loop.RunUntil([&] { return !titles.empty() && titles.back() == "Second"; }));
    EXPECT_EQ(titles, (std::vector<std::string>{"First", "First", "Second"}));
    // Read after all navigation is over: the file link and the links inside the archive must have
    // left no line here.
    std::ifstream in(opened);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    EXPECT_EQ(lines, std::vector<std::string>{"https://example.invalid/x"});
    // The command is set outside the fixture and would otherwise go on naming a script that
    // vanishes with the profile folder.
    XqPlatform::SetOpenCommand({});
}

TEST(WebHelperThreaded, ModifierKeysTypedInThePageReachTheEditorsWindow)
{
    RealHelper h;
    START_OR_FAIL(h);
    h.archive["index.html"] = "<!doctype html><title>Keys</title><body>";
    ParentWindow parent(h.xvfb->Display(), 300, 200);
    Host host(h.Options());
    int loaded = 0;
    ASSERT_TRUE(h.ShowIndex(host, parent, 300, 200, loaded));
    ASSERT_TRUE(FocusPage(host, h.loop));
    parent.TakeKeys();
    ASSERT_TRUE(h.xvfb->Xdotool("keydown Shift_L"));
    std::vector<std::pair<bool, int>> keys;
    ASSERT_TRUE(h.loop.RunUntil([&] {
        auto more = parent.TakeKeys();
        keys.insert(keys.end(), more.begin(), more.end());
        return !keys.empty();
    }));
    // Lets go of the key so that Shift does not stay down in the X server. Only the press has been
    // waited for, so the release is not checked.
    ASSERT_TRUE(h.xvfb->Xdotool("keyup Shift_L"));
    EXPECT_TRUE(keys[0].first);
    // Xvfb's keyboard map puts Shift_L on key code 50.
    EXPECT_EQ(keys[0].second, 50);
}

TEST(WebHelperThreaded, TabOutOfThePageAsksTheEditorToMoveTheFocus)
{
    RealHelper h;
    START_OR_FAIL(h);
    h.archive["index.html"] = "<!doctype html><title>Focus</title><input id=a><input id=b>";
    ParentWindow parent(h.xvfb->Display(), 300, 200);
    Host host(h.Options());
    std::vector<Host::MoveFocusType> out;
    // Collects the directions over the whole test, so the second half waits for a size of 2 and
    // looks at the last entry.
    host.SetMoveFocusHandler([&](Host::MoveFocusType type) {
        out.push_back(type);
        return true;
    });
    int loaded = 0;
    ASSERT_TRUE(h.ShowIndex(host, parent, 300, 200, loaded));
    ASSERT_TRUE(FocusPage(host, h.loop));
    bool focused = false;
    // Field b is the last stop in the page, so Tab has nowhere left to go inside it. From field a,
    // the first, Shift+Tab leaves the other way.
    host.RunJavaScript("document.getElementById('b').focus()",
                       [&](Host::JavaScriptResult) { focused = true; });
    ASSERT_TRUE(h.loop.RunUntil([&] { return focused; }));
    ASSERT_TRUE(h.xvfb->Xdotool("key Tab"));
    ASSERT_TRUE(h.loop.RunUntil([&] { return !out.empty(); }, 20000));
    EXPECT_EQ(out, std::vector<Host::MoveFocusType>{Host::MoveFocusType::Next});

    // The Tab above was meant to leave the page, so it is given the focus again before the
    // backward direction is tried.
    ASSERT_TRUE(FocusPage(host, h.loop));
    focused = false;
    host.RunJavaScript("document.getElementById('a').focus()",
                       [&](Host::JavaScriptResult) { focused = true; });
    ASSERT_TRUE(h.loop.RunUntil([&] { return focused; }));
    ASSERT_TRUE(h.xvfb->Xdotool("key shift+Tab"));
    ASSERT_TRUE(h.loop.RunUntil([&] { return out.size() == 2; }, 20000));
    EXPECT_EQ(out.back(), Host::MoveFocusType::Previous);
}

} // namespace
