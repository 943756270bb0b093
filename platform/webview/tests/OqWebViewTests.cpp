/*
 * Drives the web view host without a browser. FakeWebRuntime records each requested creation, and
 * Complete(i) finishes the i-th one and returns its controller, so a test decides when, in which
 * order and whether creation succeeds. The controller logs what the host asks of it and plays the
 * page's part by posting messages, pressing keys, loading documents and requesting resources. The
 * tests compare those logs with the calls made on the host, before and after creation. The last
 * two check the module key and the injected script on their own.
 */
#include "platform/webview/FakeWebRuntime.h"
#include "platform/webview/OqWebView.h"
#include "platform/webview/PagePolicy.h"
#include "tools/testsupport/EnvScope.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace {

using OqWebView::Bounds;
using XqPlatform::WebView::FakeWebController;
using XqPlatform::WebView::FakeWebRuntime;
using XqPlatform::WebView::HandlerStatus;
using XqPlatform::WebView::KeyMessage;
using XqPlatform::WebView::PixelRect;
using Host = OqWebView::OqWebView;

// A document on the embedded resource host, whose messages count without any entry in
// allowedOrigins.
constexpr std::string_view kPage = "resource://embedded/index.html";

// Owns the runtime and the files that the provider serves. The provider captures this fixture, so
// each test declares it before the host.
struct HostFixture {
    std::shared_ptr<FakeWebRuntime> runtime = std::make_shared<FakeWebRuntime>();
    std::map<std::string, std::string> archive;

    Host::Options MakeOptions(std::int32_t mode = 1)
    {
        Host::Options options;
        options.userDataFolder = "/data/Korvane/WebKit";
        options.spaceForwardingMode = mode;
        options.runtime = runtime;
        // Returns a view into the stored string, valid as long as that archive entry is left
        // alone. A missing file and an empty one both give an empty span, so the host cannot tell
        // them apart.
        options.resourceProvider = [this](std::string_view path) -> std::span<const char> {
            const auto found = archive.find(std::string(path));
            if (found == archive.end())
                return {};
            return {found->second.data(), found->second.size()};
        };
        return options;
    }
};

TEST(WebViewHost, RecordsMadeBeforeCreationAreAppliedAfterIt)
{
    // Each kind of call is made twice before creation with different values, to show that only the
    // last one counts. Show(7) starts the single creation; the Hide after it only changes what is
    // applied later.
    HostFixture f;
    Host host(f.MakeOptions());
    host.Navigate("resource://embedded/a.html");
    host.SetBounds({1, 2, 30, 40});
    host.Show(7);
    host.Hide();
    host.Navigate("resource://embedded/b.html");
    host.SetBounds({10, 20, 300, 400});
    ASSERT_EQ(f.runtime->creations.size(), 1u);
    EXPECT_EQ(f.runtime->creations[0].parent, 7u);
    EXPECT_EQ(f.runtime->creations[0].settings.userDataFolder,
              "/data/Korvane/WebKit/" + OqWebView::ModulePathKey(OqWebView::ModuleFileName()));
    EXPECT_EQ(f.runtime->creations[0].settings.schemeName, "resource");

    const auto control = f.runtime->Complete(0);
    ASSERT_TRUE(host.IsCreated());
    EXPECT_EQ(control->visibleLog, std::vector<bool>{false});
    // Bounds go in as position and size and come out as edges: 10 + 300 = 310 and 20 + 400 = 420.
    // The first bounds never reach the controller.
    EXPECT_EQ(control->boundsLog, (std::vector<PixelRect>{{10, 20, 310, 420}}));
    EXPECT_EQ(control->navigations, std::vector<std::string>{"resource://embedded/b.html"});
    EXPECT_EQ(control->background, 0u);
    EXPECT_EQ(control->rasterizationScale, 1.0);

    // Afterwards every call acts at once; Show without a window hides without destroying.
    host.Show(7);
    host.Show(std::nullopt);
    EXPECT_EQ(control->visibleLog, (std::vector<bool>{false, true, false}));
    EXPECT_TRUE(host.IsCreated());
    // Another window moves the existing controller instead of creating a second one.
    host.Show(9);
    EXPECT_EQ(control->parent, 9u);
    EXPECT_EQ(f.runtime->creations.size(), 1u);
}

TEST(WebViewHost, TheProfileLivesBelowTheXdgDataFolderOnePerModule)
{
    HostFixture f;
    const XqTest::EnvScope data("XDG_DATA_HOME", "/home/u/.data");
    auto options = f.MakeOptions();
    // An empty folder selects the default, which is XDG_DATA_HOME, then "/Korvane/WebKit/", then
    // the key of this module's path.
    options.userDataFolder.clear();
    Host host(options);
    host.Show(7);
    EXPECT_EQ(f.runtime->creations.at(0).settings.userDataFolder,
              "/home/u/.data/Korvane/WebKit/" + OqWebView::ModulePathKey(OqWebView::ModuleFileName()));
    // Different module paths give different keys, so two modules in one program do not share a
    // profile folder.
    EXPECT_NE(OqWebView::ModulePathKey("/a/one.so"), OqWebView::ModulePathKey("/a/two.so"));
}

TEST(WebViewHost, ShowAfterHideBeforeCreationClearsTheHiddenRequest)
{
    HostFixture f;
    Host host(f.MakeOptions());
    // The opposite order to the first test: here Show comes last, so the view must start visible.
    host.Hide();
    host.Show(7);
    const auto control = f.runtime->Complete(0);
    EXPECT_EQ(control->visibleLog, std::vector<bool>{true});
    // Nothing was recorded for bounds or address, so nothing is sent, not even an empty rectangle.
    EXPECT_TRUE(control->boundsLog.empty());
    EXPECT_TRUE(control->navigations.empty());
}

TEST(WebViewHost, DestroyedDuringCreationCreatesNothing)
{
    HostFixture f;
    auto host = std::make_unique<Host>(f.MakeOptions());
    host->Navigate("resource://embedded/a.html");
    host->Show(7);
    // The creation is still pending when the host goes, so its completion runs with no host left
    // to use.
    host.reset();
    const auto control = f.runtime->Complete(0);
    ASSERT_TRUE(control);
    EXPECT_TRUE(control->navigations.empty());
    EXPECT_TRUE(control->visibleLog.empty());
    EXPECT_FALSE(control->messageHandler);
    // The test's own pointer is the only owner left, so a controller that arrives too late is not
    // kept alive.
    EXPECT_EQ(control.use_count(), 1);
}

TEST(WebViewHost, FailedCreationRetriesOnTheNextShowAndTheFirstControllerWins)
{
    HostFixture f;
    Host host(f.MakeOptions());
    host.Navigate("resource://embedded/a.html");
    host.Show(7);
    f.runtime->Complete(0, false);
    EXPECT_FALSE(host.IsCreated());
    // While no controller exists, each Show starts another creation. With the failed one that
    // makes three, at indexes 0, 1 and 2.
    host.Show(7);
    host.Show(7);
    ASSERT_EQ(f.runtime->creations.size(), 3u);
    // Completed in reverse order: the creation at index 2 was started last but finishes first and
    // wins. The later arrival gets no address and no handler, and the host lets go of it.
    const auto first = f.runtime->Complete(2);
    const auto second = f.runtime->Complete(1);
    EXPECT_TRUE(host.IsCreated());
    EXPECT_EQ(first->navigations.size(), 1u);
    EXPECT_TRUE(second->navigations.empty());
    EXPECT_FALSE(second->messageHandler);
    EXPECT_EQ(second.use_count(), 1);
}

TEST(WebViewHost, AFailedProcessEmptiesTheViewAndTheNextShowCreatesAgain)
{
    HostFixture f;
    Host host(f.MakeOptions());
    host.Navigate("resource://embedded/a.html");
    host.Show(7);
    const auto control = f.runtime->Complete(0);
    control->FailProcess();
    EXPECT_FALSE(host.IsCreated());
    std::optional<Host::JavaScriptResult> result;
    host.RunJavaScript("1", [&](Host::JavaScriptResult r) { result = r; });
    // Without a controller the callback runs inside the call, so the result is there without any
    // further step.
    EXPECT_EQ(result, Host::JavaScriptResult::Failure);
    host.Show(7);
    ASSERT_EQ(f.runtime->creations.size(), 2u);
    // The address outlives the failed controller and is applied to the new one, although Navigate
    // was called only once.
    EXPECT_EQ(f.runtime->Complete(1)->navigations, std::vector<std::string>{"resource://embedded/a.html"});
}

TEST(WebViewHost, RunJavaScriptBeforeCreationFailsAtOnceAndNeverRuns)
{
    HostFixture f;
    Host host(f.MakeOptions());
    host.Show(7);
    std::vector<Host::JavaScriptResult> results;
    host.RunJavaScript("early()", [&](Host::JavaScriptResult r) { results.push_back(r); });
    ASSERT_EQ(results, std::vector<Host::JavaScriptResult>{Host::JavaScriptResult::Failure});
    const auto control = f.runtime->Complete(0);
    // The early script is not queued for later: its callback has already reported the failure, and
    // running it now would contradict that.
    EXPECT_TRUE(control->scripts.empty());

    host.RunJavaScript("ok()", [&](Host::JavaScriptResult r) { results.push_back(r); });
    host.RunJavaScript("throws()", [&](Host::JavaScriptResult r) { results.push_back(r); });
    ASSERT_EQ(control->scripts.size(), 2u);
    EXPECT_EQ(control->scripts[1].text, "throws()");
    EXPECT_EQ(results.size(), 1u);
    // The scripts finish in reverse order to show that each callback belongs to its own script.
    // "throws()" reports Failure first and "ok()" reports Success after it, behind the Failure of
    // "early()".
    control->CompleteScript(1, false);
    control->CompleteScript(0, true);
    EXPECT_EQ(results, (std::vector<Host::JavaScriptResult>{Host::JavaScriptResult::Failure,
                                                            Host::JavaScriptResult::Failure,
                                                            Host::JavaScriptResult::Success}));
}

TEST(WebViewHost, MessagesCountOnlyAsTextFromTheTopFrameOfAnAllowedDocument)
{
    HostFixture f;
    auto options = f.MakeOptions();
    // Compared as an origin: a message from the same host with the explicit port 443 and the path
    // /chat is accepted, since 443 is the default for https.
    options.allowedOrigins = {"https://assistant.example.org/"};
    Host host(options);
    host.Show(7);
    const auto control = f.runtime->Complete(0);
    std::vector<std::string> received;
    // With no handler set the message is lost, not held back: "before a handler" is missing from
    // the expected list.
    control->PostString(std::string(kPage), "before a handler");
    host.SetMessageHandler([&](std::string_view text) { received.emplace_back(text); });

    control->PostString(std::string(kPage), "hello");
    control->PostString("https://assistant.example.org:443/chat", "assistant");
    // The trailing space makes this differ from the reserved text, so it is delivered like any
    // other message and posts no key. The source has no path, which is accepted too.
    control->PostString("resource://embedded", "oqwebview-fwd-spacebar ");
    control->PostMessage({std::string(kPage), true, std::nullopt});          // an object
    control->PostMessage({std::string(kPage), false, std::string("frame")}); // an inner frame
    control->PostString("http://127.0.0.1:8000/", "elsewhere");
    control->PostString("resource://other/x.html", "other host");
    // Starts with the allowed host name but continues it, so a plain prefix comparison would
    // wrongly let it in.
    control->PostString("https://assistant.example.org.evil/", "look-alike");
    EXPECT_EQ(received, (std::vector<std::string>{"hello", "assistant", "oqwebview-fwd-spacebar "}));
    EXPECT_TRUE(f.runtime->postedKeys.empty());
}

TEST(WebViewHost, TheReservedMessageSendsSpaceThroughTheModesParentLevels)
{
    // One mode with the window that must receive the key and whether a key-up follows the
    // key-down.
    struct Case {
        std::int32_t mode;
        std::uint32_t window;
        bool keyUp;
    };
    // 7 -> 6 -> 5 -> 4 -> 3 -> 2 -> 1
    for (const Case c : {Case{1, 7, true}, Case{0, 7, true}, Case{2, 6, false}, Case{3, 5, true},
                         Case{4, 5, false}, Case{5, 4, true}, Case{6, 2, true}, Case{99, 7, true}}) {
        // With the chain starting at 7, mode 2 goes up one parent to 6, modes 3 and 4 two to 5,
        // mode 5 three to 4, and mode 6 five to 2. Modes 2 and 4 send only the key-down. The
        // unknown mode 99 acts like mode 1 and stays at 7.
        SCOPED_TRACE(c.mode);
        HostFixture f;
        for (std::uint32_t w = 7; w > 1; --w)
            f.runtime->parents[w] = w - 1;
        Host host(f.MakeOptions(1));
        // Replaces the mode from the options, which still works because no creation has begun.
        host.SetSpaceForwardingMode(c.mode);
        // The reserved text is consumed by the host, so it must not also reach the program's
        // handler.
        host.SetMessageHandler([](std::string_view) { ADD_FAILURE() << "reserved message delivered"; });
        host.Show(7);
        // A mode set after creation began changes nothing.
        host.SetSpaceForwardingMode(6);
        // Had the later mode 6 counted, the key would go to window 2 in each case; only the case
        // that asks for mode 6 expects that.
        const auto control = f.runtime->Complete(0);
        control->PostString(std::string(kPage), "oqwebview-fwd-spacebar");
        std::vector<FakeWebRuntime::PostedKey> expected{{c.window, {KeyMessage::Kind::KeyDown, 32, 0, 0}}};
        if (c.keyUp)
            expected.push_back({c.window, {KeyMessage::Kind::KeyUp, 32, 0, 0}});
        ASSERT_EQ(f.runtime->postedKeys.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(f.runtime->postedKeys[i].window, expected[i].window);
            EXPECT_EQ(f.runtime->postedKeys[i].message, expected[i].message);
        }
    }
}

TEST(WebViewHost, DomContentLoadedRunsTheListenerAndTellsTheProgramExceptInModeZero)
{
    for (const std::int32_t mode : {1, 0}) {
        SCOPED_TRACE(mode);
        HostFixture f;
        Host host(f.MakeOptions(mode));
        int loaded = 0;
        host.SetDocumentLoadedHandler([&] { ++loaded; });
        host.Show(7);
        const auto control = f.runtime->Complete(0);
        // Mode 0 does not merely ignore the event: the host registers no handler for it, so the
        // program's document handler stays silent as well.
        EXPECT_EQ(static_cast<bool>(control->domHandler), mode != 0);
        control->LoadDocument();
        // A second load must bring a second script, because a listener added to one document does
        // not exist in the next.
        control->LoadDocument();
        EXPECT_EQ(loaded, mode != 0 ? 2 : 0);
        ASSERT_EQ(control->scripts.size(), mode != 0 ? 2u : 0u);
        if (mode != 0) {
            EXPECT_EQ(control->scripts[0].text, OqWebView::MakeSpaceForwardingScript());
        }
    }
}

TEST(WebViewHost, TitleFocusAndModifierKeysReachTheProgram)
{
    HostFixture f;
    Host host(f.MakeOptions());
    std::vector<std::string> titles;
    std::vector<Host::MoveFocusType> focusOut;
    host.SetTitleChangedHandler([&](std::string_view t) { titles.emplace_back(t); });
    host.SetMoveFocusHandler([&](Host::MoveFocusType type) {
        focusOut.push_back(type);
        return true;
    });
    // Dropped, not remembered: the focus log below begins with Previous, which was asked for after
    // creation.
    host.MoveFocus(Host::MoveFocusType::Next); // nothing to focus yet
    host.Show(7);
    const auto control = f.runtime->Complete(0);
    control->ChangeTitle("Chat");
    EXPECT_EQ(titles, std::vector<std::string>{"Chat"});

    host.MoveFocus(Host::MoveFocusType::Previous);
    host.MoveFocus(Host::MoveFocusType::Next);
    using Reason = XqPlatform::WebView::FocusReason;
    EXPECT_EQ(control->focusLog, (std::vector<Reason>{Reason::Previous, Reason::Next}));
    EXPECT_EQ(control->RequestFocusOut(Reason::Next), true);
    // Only Next and Previous are moves that the program can act on. Programmatic is refused
    // without calling the handler, which would have returned true, so focusOut holds two entries
    // and not three.
    EXPECT_EQ(control->RequestFocusOut(Reason::Programmatic), false);
    EXPECT_EQ(control->RequestFocusOut(Reason::Previous), true);
    EXPECT_EQ(focusOut,
              (std::vector<Host::MoveFocusType>{Host::MoveFocusType::Next, Host::MoveFocusType::Previous}));

    using Kind = KeyMessage::Kind;
    // A true result means that the host took the key and posted it on. Keys 16, 18 and 92 are
    // taken when they go down, while key 16 coming up and key 65 stay with the page, which makes
    // three posted keys.
    EXPECT_EQ(control->PressKey({Kind::KeyDown, 16, 50, 0}), true);
    EXPECT_EQ(control->PressKey({Kind::SystemKeyDown, 18, 64, 8}), true);
    EXPECT_EQ(control->PressKey({Kind::KeyUp, 16, 50, 1}), false);
    EXPECT_EQ(control->PressKey({Kind::KeyDown, 65, 38, 0}), false);
    EXPECT_EQ(control->PressKey({Kind::KeyDown, 92, 134, 0}), true);
    ASSERT_EQ(f.runtime->postedKeys.size(), 3u);
    EXPECT_EQ(f.runtime->postedKeys[1].window, 7u);
    // The message is passed on with all its fields unchanged and keeps its system kind.
    EXPECT_EQ(f.runtime->postedKeys[1].message, (KeyMessage{Kind::SystemKeyDown, 18, 64, 8}));
}

TEST(WebViewHost, BoundsScaleWithTheParentsDpiWhenAsked)
{
    HostFixture f;
    // 144 / 96 gives a factor of 1.5.
    f.runtime->dpi[7] = 144;
    auto options = f.MakeOptions();
    options.scaleBoundsForDpi = true;
    Host host(options);
    host.SetBounds({10.2f, 0, 100, 50.5f});
    host.Show(7);
    const auto control = f.runtime->Complete(0);
    // The left edge is 10.2 * 1.5 = 15.3, rounded to 15; the right edge is 110.2 * 1.5 = 165.3,
    // rounded to 165; the bottom is 50.5 * 1.5 = 75.75, rounded to 76.
    EXPECT_EQ(control->boundsLog, (std::vector<PixelRect>{{15, 0, 165, 76}}));
    // The host sets no rasterization scale when bounds follow the DPI; without that option the
    // first test sees 1.0.
    EXPECT_FALSE(control->rasterizationScale);

    // A DPI of 0 counts as a factor of 1, so an unknown value does not shrink the view to nothing.
    // Halves round away from zero: -0.5 becomes -1 and 2.5 becomes 3.
    EXPECT_EQ(OqWebView::ToPixelBounds(OqWebView::WindowScaleFactor(0, true), {-0.5f, 2.5f, 1.5f, 1}),
              (PixelRect{-1, 3, 1, 4}));
    // With scaling off the DPI is ignored altogether.
    EXPECT_EQ(OqWebView::WindowScaleFactor(144, false), 1.0f);
}

// The control draws at the whole part of its window's scale when bounds follow the DPI, else at 1.
TEST(WebViewHost, TheControlDrawsAtTheWindowsWholeScale)
{
    // One window DPI, whether bounds follow it, and the scale that the creation must ask for.
    struct Case {
        int dpi;
        bool scaled;
        int deviceScale;
    };
    // 192 / 96 is 2 and 288 / 96 is 3, while 144 / 96 is 1.5 and is cut to 1. A DPI of 0 gives 1,
    // and so does 192 when bounds do not follow the DPI.
    for (const Case c : {Case{192, true, 2}, Case{144, true, 1}, Case{288, true, 3}, Case{0, true, 1},
                         Case{192, false, 1}}) {
        HostFixture f;
        // Must be set before Show, because the scale is part of the settings handed over when
        // creation starts. The creation is therefore never completed here.
        f.runtime->dpi[7] = c.dpi;
        auto options = f.MakeOptions();
        options.scaleBoundsForDpi = c.scaled;
        Host host(options);
        host.Show(7);
        ASSERT_EQ(f.runtime->creations.size(), 1u);
        EXPECT_EQ(f.runtime->creations[0].settings.deviceScale, c.deviceScale) << c.dpi << " " << c.scaled;
    }
}

TEST(WebViewHost, ResourceRequestsAreAnsweredFromTheProvider)
{
    HostFixture f;
    // "empty.css" exists but has no content, and "img/a b.png" has a space that a URI can only
    // carry escaped.
    f.archive = {
        {"index.html", "<p>hi</p>"}, {"img/a b.png", "PNG"}, {"empty.css", ""}, {"ui/app.mjs", "export{}"}};
    auto host = std::make_unique<Host>(f.MakeOptions());
    host->Show(7);
    const auto control = f.runtime->Complete(0);

    struct Case {
        std::string_view uri;
        HandlerStatus status;
        std::string_view contentType; // empty: no response
        std::string_view body;
    };
    // InvalidArgument means that the URI itself is refused; Unexpected means that it was accepted
    // but the provider had nothing for it. The query and fragment are cut off, so
    // "ui/app.mjs?v=3#top" finds "ui/app.mjs". Escapes are decoded before the path is checked, so
    // "%2e%2e" is refused as "..". The scheme must match in case, and the content type follows
    // from the extension.
    for (const Case& c : {
             Case{"resource://embedded/index.html", HandlerStatus::Ok, "text/html", "<p>hi</p>"},
             Case{"resource://embedded/ui/app.mjs?v=3#top", HandlerStatus::Ok, "text/javascript", "export{}"},
             Case{"resource://embedded/img/a%20b.png", HandlerStatus::Ok, "image/png", "PNG"},
             Case{"resource://embedded/missing.html", HandlerStatus::Unexpected, "", ""},
             Case{"resource://embedded/empty.css", HandlerStatus::Unexpected, "", ""},
             Case{"resource://embedded/", HandlerStatus::Unexpected, "", ""},
             Case{"resource://embedded/%2e%2e/secret", HandlerStatus::InvalidArgument, "", ""},
             Case{"resource://embedded//etc/passwd", HandlerStatus::InvalidArgument, "", ""},
             Case{"resource://embedded/a%5cb", HandlerStatus::InvalidArgument, "", ""},
             Case{"resource://embedded/a%00b", HandlerStatus::InvalidArgument, "", ""},
             Case{"resource://embedded/bad%zzescape", HandlerStatus::InvalidArgument, "", ""},
             Case{"resource://other/x.html", HandlerStatus::InvalidArgument, "", ""},
             Case{"resource://embedde", HandlerStatus::InvalidArgument, "", ""},
             Case{"RESOURCE://embedded/index.html", HandlerStatus::InvalidArgument, "", ""},
         }) {
        SCOPED_TRACE(c.uri);
        const auto reply = control->RequestResource(c.uri);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, c.status);
        // A response exists only on success; otherwise the status alone carries the result.
        ASSERT_EQ(reply->response.has_value(), !c.contentType.empty());
        if (reply->response) {
            EXPECT_EQ(reply->response->status, 200);
            EXPECT_EQ(reply->response->reason, "OK");
            EXPECT_EQ(reply->response->headers, "Content-Type: " + std::string(c.contentType));
            EXPECT_EQ(std::string_view(reply->response->body.data(), reply->response->body.size()), c.body);
        }
    }
    // The controller outlives the host here, and its request handler can still be called. It must
    // then answer Ok without a response and not reach for the host or its provider.
    host.reset();
    const auto gone = control->RequestResource("resource://embedded/index.html");
    EXPECT_EQ(gone->status, HandlerStatus::Ok);
    EXPECT_FALSE(gone->response);
}

TEST(WebViewHost, ModulePathKeyIsZlibsCrc32)
{
    const std::vector<std::string> texts = {"123456789", "", "/usr/lib/vst3/a.so", std::string(300, 'x')};
    // Each text ends with a newline, so the empty one survives as an empty line. Python's split
    // leaves one empty piece after the last newline, which [:-1] removes.
    std::string input;
    for (const auto& t : texts)
        input += t + "\n";
    const auto python = XqTest::RunPython("import sys, zlib\nfor l in sys.stdin.read().split('\\n')[:-1]:\n  "
                                          "  print('%x' % zlib.crc32(l.encode()))",
                                          {}, input);
    ASSERT_EQ(python.exitCode, 0) << python.err;
    // Python prints one line per text in the same order. The format %x pads nothing, so the empty
    // text, whose checksum is 0, must give the key "0".
    std::istringstream lines(python.out);
    for (const auto& t : texts) {
        std::string expected;
        std::getline(lines, expected);
        EXPECT_EQ(OqWebView::ModulePathKey(t), expected) << t;
    }
    // The well-known check value of CRC-32, which holds without relying on the Python run.
    EXPECT_EQ(OqWebView::ModulePathKey("123456789"), "cbf43926");
    EXPECT_FALSE(OqWebView::ModuleFileName().empty());
}

TEST(WebViewHost, ListenerScriptIsBuiltAroundTheProbe)
{
    const std::string script = OqWebView::MakeSpaceForwardingScript();
    // Position 0 means that the script begins with this text, with nothing in front of the
    // listener.
    EXPECT_EQ(
        script.find("window.addEventListener('keydown',e=>{const t=e.target,d=!!(t&&(t.closest?.('input,"),
        0u);
    // The probe stands before the call that cancels the key, so in a page without postMessage the
    // space key keeps its normal effect. The capture option lets the listener see the key before
    // handlers on elements inside the page.
    EXPECT_NE(
        script.find("reduce((e,t)=>e||t)&&window?.chrome?.webview?.postMessage&&(e.preventDefault(),"
                    "e.stopPropagation(),window?.chrome?.webview?.postMessage('oqwebview-fwd-spacebar'))},"
                    "{capture:!0});"),
        std::string::npos);
    // The argument replaces the probe in both places, the condition and the call. Everything
    // before the first "window?.chrome" must stay the same, so the expected text reuses that part
    // of the default script.
    EXPECT_EQ(OqWebView::MakeSpaceForwardingScript("P"),
              std::string(script.substr(0, script.find("window?.chrome"))) +
                  "P&&(e.preventDefault(),e.stopPropagation(),"
                  "P('oqwebview-fwd-spacebar'))},{capture:!0});");
}

} // namespace
