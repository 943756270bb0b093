/*
 * Drives the bridge between a web view and a key-value tree through a fake web runtime, so that
 * both directions can be compared as text. Requests are encoded, turned to base64 by Python and
 * posted as if by the page; the answers are read from the scripts the fake control records. A
 * scene has to be attached before it has a control, and most tests then connect and clear the
 * recorded scripts, which drops what connecting has already run. The last test also swaps the
 * global timer tick source for a manual loop, so that it decides when a worker's changes reach the
 * UI thread.
 */
#include "XqBase/common/Base64.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "canvas/core/SimpleTimer.h"
#include "glass/core/Window.h"
#include "glass/web/ConnectWebViewToKVC.h"
#include "glass/web/WebView.h"
#include "messaging/LiteMessages.h"
#include "messaging/PublishDelegate.h"
#include "platform/webview/FakeWebRuntime.h"
#include "tools/testsupport/Python.h"

#include "ValueTree.h"
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace WebViewBridgeTests {

namespace {

using Glass::View;
using Glass::WebView;
using XqPlatform::WebView::FakeWebController;
using XqPlatform::WebView::FakeWebRuntime;
namespace In = RKVCLite::SubscriberToPublisherMessages;
namespace Out = RKVCLite::PublisherToSubscriberMessages;

constexpr std::string_view kPage = "resource://embedded";
// Calls the page's hook at once in a complete document and from the load event in one still
// loading; a page without the hook is left alone. Compared character by character with what the
// bridge runs.
constexpr std::string_view kReady =
    "if(document.readyState === 'complete') {if (window.rkvcReady) {window.rkvcReady();} } else { "
    "window.addEventListener('load', () => {if (window.rkvcReady) {window.rkvcReady();}})}";
// The base64 text goes between these two as a JavaScript string literal. Its alphabet has neither
// quotes nor backslashes, so nothing needs escaping.
constexpr std::string_view kBefore = "if (window.receiveRKVCMessage) {window.receiveRKVCMessage(\"";
constexpr std::string_view kAfter = "\")}";

std::string Hex(const std::vector<char>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (char c : bytes) {
        // Through unsigned char, because a plain char may be signed: 0xff has to give 15 and 15 as
        // indices, not a negative one.
        out += digits[static_cast<unsigned char>(c) >> 4];
        out += digits[static_cast<unsigned char>(c) & 15];
    }
    return out;
}

// Python's base64 of each hex argument, one a line.
std::vector<std::string> PythonBase64(const std::vector<std::string>& hex)
{
    const auto python = XqTest::RunPython(
        "import sys, base64\nfor h in sys.argv[1:]: print(base64.b64encode(bytes.fromhex(h)).decode())", hex);
    EXPECT_EQ(python.exitCode, 0) << python.err;
    std::vector<std::string> lines;
    std::string line;
    // Python's print ends each result with a line feed, so a line counts only once that is seen; a
    // tail without one is not returned.
    for (char c : python.out) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    return lines;
}

std::string Base64Of(const In::Message& request)
{
    // One argument gives one line; at() throws when Python printed none, so that no empty request
    // is posted by mistake.
    return PythonBase64({Hex(RKVCLite::EncodeMessage(request))}).at(0);
}

std::vector<char> FloatBytes(float v)
{
    const auto bytes = RKVCLite::RemoteParams_details::FloatParamInfo::EncodeValue(v);
    return std::vector<char>(bytes.begin(), bytes.end());
}

// One web view filling a window, on a fake runtime, and the tree it is connected to. The view
// starts outside the window, so a test chooses whether to connect before or after Attach.
struct BridgeScene {
    std::shared_ptr<FakeWebRuntime> runtime = std::make_shared<FakeWebRuntime>();
    std::shared_ptr<UI::Canvas> canvas = std::make_shared<UI::Canvas>();
    std::shared_ptr<Glass::Window> window;
    std::shared_ptr<WebView> view;
    std::shared_ptr<FakeWebController> control;
    WebTest::ValueTree tree;

    BridgeScene()
    {
        window = std::make_shared<Glass::Window>(View::Rect(0, 0, 400, 300), canvas, nullptr,
                                                 Glass::Window::Options{});
        window->Show();
        view = View::Make<WebView>(View::Rect(0, 0, 400, 300), WebView::Settings{{}, runtime});
    }
    // Runs before any member is destroyed, so the view, whose callbacks hold the publisher, is let
    // go while the tree still exists.
    ~BridgeScene()
    {
        view.reset();
        window.reset();
    }
    // Entering the window starts the creation of the control, which the fake leaves pending until
    // Complete. Without a creation the control stays null, which the first test checks for.
    void Attach()
    {
        window->GetRootView()->AddChild(view);
        if (!control && !runtime->creations.empty())
            control = runtime->Complete(0);
    }
    // Leaves out the view's own space-forwarding script, so that what remains comes from the
    // bridge. Tests that count the control's scripts directly clear them first instead.
    std::vector<std::string> Scripts() const
    {
        std::vector<std::string> texts;
        if (control)
            for (const auto& script : control->scripts)
                if (script.text != OqWebView::MakeSpaceForwardingScript())
                    texts.push_back(script.text);
        return texts;
    }
};

TEST(WebViewBridge, ReadinessRunsAtConnectionAndOnEveryLoadedDocument)
{
    // The literal is joined from two pieces; the length catches a space lost or added at the seam.
    EXPECT_EQ(kReady.size(), 178u);
    {
        // Before the view is in a window the first run has nowhere to go.
        BridgeScene scene;
        const auto publisher = Glass::ConnectWebViewToKVC(scene.view, scene.tree.root);
        scene.Attach();
        ASSERT_TRUE(scene.control);
        EXPECT_TRUE(scene.Scripts().empty());
        // The run at connection failed outside the window, so two loads give exactly two scripts.
        scene.control->LoadDocument();
        scene.control->LoadDocument();
        EXPECT_EQ(scene.Scripts(), (std::vector<std::string>{std::string(kReady), std::string(kReady)}));
    }
    {
        BridgeScene scene;
        scene.Attach();
        // Loaded before anything is connected, so the single script expected below can only come
        // from the connection itself.
        scene.control->LoadDocument();
        const auto publisher = Glass::ConnectWebViewToKVC(scene.view, scene.tree.root);
        EXPECT_EQ(scene.Scripts(), std::vector<std::string>{std::string(kReady)});
    }
}

// Three requests, three replies in the same order: Gain is read as its initial 0.25, then set to
// 0.5 with success, and the protected option refuses the change and stays false.
TEST(WebViewBridge, RepliesReachThePageAsTheTemplateFilledWithBase64)
{
    BridgeScene scene;
    scene.Attach();
    const auto publisher = Glass::ConnectWebViewToKVC(scene.view, scene.tree.root);
    scene.control->scripts.clear();

    scene.control->PostString(std::string(kPage), Base64Of(In::Get{"Gain", "float"}));
    scene.control->PostString(std::string(kPage), Base64Of(In::Set{"Gain", "float", FloatBytes(0.5f)}));
    scene.control->PostString(std::string(kPage), Base64Of(In::Set{"options.consent", "bool", {'\1'}}));

    const std::vector<std::string> expected = PythonBase64({
        Hex(RKVCLite::EncodeMessage(Out::Message(Out::GetResult{"Gain", FloatBytes(0.25f)}))),
        Hex(RKVCLite::EncodeMessage(Out::Message(Out::SetResult{"Gain", true}))),
        Hex(RKVCLite::EncodeMessage(Out::Message(Out::SetResult{"options.consent", false}))),
    });
    ASSERT_EQ(expected.size(), 3u);
    std::vector<std::string> scripts;
    for (const std::string& b64 : expected)
        scripts.push_back(std::string(kBefore) + b64 + std::string(kAfter));
    EXPECT_EQ(scene.Scripts(), scripts);
    EXPECT_EQ(scene.tree.gain.GetValue(), 0.5f);
    EXPECT_FALSE(scene.tree.consent.GetValue());

    EXPECT_EQ(Glass::MakeReceiveMessageScript(""), std::string(kBefore) + std::string(kAfter));
}

// A line feed inside the base64 is skipped, while a carriage return, space or tab makes the whole
// message go unanswered.
TEST(WebViewBridge, OnlyLineFeedsAreForgivenInIncomingText)
{
    const std::string get = Base64Of(In::Get{"Gain", "float"});
    // Long enough for the two insertions below to fall at separate places inside the text.
    ASSERT_GT(get.size(), 8u);
    struct Case {
        char inserted;
        bool answered;
    };
    for (const Case c : {Case{'\n', true}, Case{'\r', false}, Case{' ', false}, Case{'\t', false}}) {
        // A new scene for each case, so that the script counts do not add up.
        BridgeScene scene;
        scene.Attach();
        const auto publisher = Glass::ConnectWebViewToKVC(scene.view, scene.tree.root);
        scene.control->scripts.clear();
        std::string text = get;
        text.insert(4, 1, c.inserted);
        // The size already includes the first insertion, so the last four characters stay
        // together. With 24 characters the first goes in at 4, the second at 21 of the 25 there
        // are by then.
        text.insert(text.size() - 4, 1, c.inserted);
        scene.control->PostString(std::string(kPage), text);
        // An empty text gets no reply, so the one script expected for the line feed answers the
        // request above.
        scene.control->PostString(std::string(kPage), "");
        // The inserted character is printed as a number, since white space would not show in the
        // message.
        EXPECT_EQ(scene.control->scripts.size(), c.answered ? 1u : 0u) << int(c.inserted);
    }
}

// The scene allows no origins besides the embedded resources. The request is valid in itself, so
// only the origin stops it: there is no reply, not even a refusal, and Gain keeps 0.25.
TEST(WebViewBridge, PagesOfOtherOriginsReachNoPublisher)
{
    BridgeScene scene;
    scene.Attach();
    const auto publisher = Glass::ConnectWebViewToKVC(scene.view, scene.tree.root);
    scene.control->scripts.clear();
    scene.control->PostString("http://127.0.0.1:8000/",
                              Base64Of(In::Set{"Gain", "float", FloatBytes(0.75f)}));
    EXPECT_TRUE(scene.Scripts().empty());
    EXPECT_EQ(scene.tree.gain.GetValue(), 0.25f);
}

TEST(WebViewBridge, ThePublisherOutlivesTheCallerButNeverTheView)
{
    BridgeScene scene;
    scene.Attach();
    // The returned pointer is gone at the end of this statement; from here on only the view's
    // callbacks keep the publisher alive.
    std::weak_ptr<RKVCLite::Publisher> weak = Glass::ConnectWebViewToKVC(scene.view, scene.tree.root);
    ASSERT_FALSE(weak.expired());
    scene.control->scripts.clear();
    scene.control->PostString(std::string(kPage), Base64Of(In::Get{"Gain", "float"}));
    EXPECT_EQ(scene.control->scripts.size(), 1u);

    // A second connection replaces the callbacks: the first publisher goes with them.
    std::shared_ptr<RKVCLite::Publisher> second = Glass::ConnectWebViewToKVC(scene.view, scene.tree.root);
    EXPECT_TRUE(weak.expired());
    scene.control->scripts.clear();
    scene.control->PostString(std::string(kPage), Base64Of(In::Subscribe{"Gain", "float"}));
    scene.tree.gain.SetValue(0.5f);
    // Subscribing and one change make two scripts in all, the count that must still hold once the
    // view is gone.
    ASSERT_EQ(scene.control->scripts.size(), 2u);

    // The view gone, later events have nowhere to go and do no harm.
    const std::shared_ptr<FakeWebController> control = scene.control;
    const std::weak_ptr<WebView> view = scene.view;
    scene.view->RemoveFromParent();
    scene.view.reset();
    // Also shows that neither the callbacks nor the publisher own the view, which would otherwise
    // keep itself alive.
    ASSERT_TRUE(view.expired());
    scene.tree.gain.SetValue(0.75f);
    EXPECT_EQ(control->scripts.size(), 2u);
}

// The events one page script carries, in order: path and float value.
std::vector<std::pair<std::string, float>> EventsOf(const std::vector<std::string>& scripts)
{
    std::vector<std::pair<std::string, float>> events;
    for (const std::string& script : scripts) {
        // Skips scripts outside the message template, such as the readiness script.
        if (!script.starts_with(kBefore) || !script.ends_with(kAfter))
            continue;
        const std::string_view text =
            std::string_view(script).substr(kBefore.size(), script.size() - kBefore.size() - kAfter.size());
        // Text that does not decode, replies of other kinds and values that are not four bytes
        // long are passed over, so a damaged event shows up as a missing entry in the caller's
        // comparison.
        const std::optional<std::vector<char>> bytes = Util::Base64Decode<char>(text);
        const auto message = bytes ? RKVCLite::DecodeResponse(*bytes) : std::nullopt;
        const Out::Event* event = message ? std::get_if<Out::Event>(&*message) : nullptr;
        if (!event || event->eventData.size() != 4)
            continue;
        float value = 0;
        // Copied, since the byte buffer gives no promise of a float's alignment.
        std::memcpy(&value, event->eventData.data(), 4);
        events.emplace_back(event->kvcPath, value);
    }
    return events;
}

// A value that a worker thread changes reaches the page on the UI thread only, every change in
// the order made, interleaved with what the UI thread sends meanwhile; the view gone, the worker's
// later events are dropped without harm.
TEST(WebViewBridgeThreaded, EventsFromAWorkerReachThePageOnTheUIThreadInOrder)
{
    UI::ManualTimerTickSource loop;
    UI::TimerTickSource* const previous = UI::GetTimerTickSource();
    // Global state, put back at the end. Use EXPECT, not ASSERT, inside the block: a failed ASSERT
    // returns at once and would leave the source pointing at a dead loop.
    UI::SetTimerTickSource(&loop);
    {
        BridgeScene scene;
        // Both ranges reach 1000, which holds the worker's values, 400 at most, and the local
        // counter, which stays below 1000.
        Controller::FloatParamMemory worked{0.0f, {0.0f, 1000.0f}}, local{0.0f, {0.0f, 1000.0f}};
        Controller::KeyValueCodingMap root;
        root.emplace("Worked", Controller::KVCAny(static_cast<Controller::KVCObject*>(&worked)));
        root.emplace("Local", Controller::KVCAny(static_cast<Controller::KVCObject*>(&local)));
        scene.Attach();
        const auto publisher = Glass::ConnectWebViewToKVC(scene.view, root);
        scene.control->PostString(std::string(kPage), Base64Of(In::Subscribe{"Worked", "float"}));
        scene.control->PostString(std::string(kPage), Base64Of(In::Subscribe{"Local", "float"}));
        // Drops what connecting and subscribing have sent, so that the first event read is the
        // first change.
        scene.control->scripts.clear();

        // The worker alone: nothing reaches the page before the UI thread's loop comes round.
        std::thread first([&] {
            for (int i = 1; i <= 50; ++i)
                worked.SetValue(static_cast<float>(i));
        });
        // All 50 changes are made by now, so an empty list shows that they wait for the loop and
        // are not merely late.
        first.join();
        EXPECT_TRUE(scene.Scripts().empty());
        loop.RunPosted();
        std::vector<float> expected;
        for (int i = 1; i <= 50; ++i)
            expected.push_back(static_cast<float>(i));
        std::vector<float> fromWorker;
        for (const auto& [path, value] : EventsOf(scene.Scripts()))
            fromWorker.push_back(value);
        EXPECT_EQ(fromWorker, expected);

        // Both at once: the UI thread's own events go straight out or after what is queued.
        scene.control->scripts.clear();
        constexpr int kChanges = 300;
        std::atomic<int> made{0};
        std::thread worker([&] {
            for (int i = 1; i <= kChanges; ++i) {
                worked.SetValue(static_cast<float>(100 + i));
                // Stored after the change, so a count of 300 seen by the UI thread means that
                // every change has been made, though perhaps not yet delivered.
                made.store(i);
            }
        });
        int localChanges = 0;
        while (made.load() < kChanges) {
            // Runs 1 to 999, then 0, then 1 again: neighbouring values differ, so each call is a
            // real change.
            local.SetValue(static_cast<float>(++localChanges % 1000));
            loop.RunPosted();
            std::this_thread::yield();
        }
        worker.join();
        // Delivers what the worker queued after the last turn of the loop above.
        loop.RunPosted();

        fromWorker.clear();
        int fromUI = 0;
        for (const auto& [path, value] : EventsOf(scene.Scripts())) {
            if (path == "Worked")
                fromWorker.push_back(value);
            else
                ++fromUI;
        }
        expected.clear();
        // 101 to 400, apart from the first round's 1 to 50, so a leftover from that round would be
        // noticed.
        for (int i = 1; i <= kChanges; ++i)
            expected.push_back(static_cast<float>(100 + i));
        EXPECT_EQ(fromWorker, expected);
        // Only the number is compared, since how many turns the loop gets depends on scheduling.
        // It holds even at zero, when the worker finishes first.
        EXPECT_EQ(fromUI, localChanges);

        // Queued for a view that has gone: dropped when the loop comes round.
        const std::shared_ptr<FakeWebController> control = scene.control;
        const std::size_t before = control->scripts.size();
        std::thread late([&] { worked.SetValue(0.5f); });
        // Joined before the view is removed, so the change is made while the view still exists and
        // only its delivery comes too late.
        late.join();
        scene.view->RemoveFromParent();
        scene.view.reset();
        loop.RunPosted();
        EXPECT_EQ(control->scripts.size(), before);
    }
    // After the scene has been destroyed and before the loop goes out of scope.
    UI::SetTimerTickSource(previous);
}

} // namespace

} // namespace WebViewBridgeTests
