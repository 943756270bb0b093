/*
 * Drives the assistant's key-value node as its web page would and checks what the node publishes
 * back. Requests are packed, sent through a remote-value publisher and answered before the call
 * returns, while the state document is read from the node itself. An analysis takes more steps:
 * the request registers with the recorder, played blocks fill a window, a background task analyses
 * it, and Update() brings the result into the document. The fixture owns the recorder, store and
 * parameters that the controller reaches through pointers and callbacks, so tests change them
 * directly and watch the node follow.
 */
#include "PluginCore/Context/Store.h"
#include "XqBase/Util/MsgpackRecord.h"
#include "XqBase/common/ConfigFileImpl.h"
#include "assistant/OqAgentController.h"
#include "controller/BoolParam.h"
#include "controller/ParamMemoryStorage.h"
#include "dsp/host/PluginElementHost.h"
#include "messaging/LiteMessages.h"
#include "messaging/LitePublisher.h"
#include "targets/PlumblineTargetList.h"
#include "targets/TargetComparisonReport.h"
#include "tasks/TaskQueue.h"
#include "tools/testsupport/IsolatedRegistry.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Controller::OqAgentController;
using Json = nlohmann::json;
using XqCore::Private::String;
using Connections = std::vector<Context::ConnectionSelection>;
namespace In = RKVCLite::SubscriberToPublisherMessages;
namespace Out = RKVCLite::PublisherToSubscriberMessages;

// The caller owns the parameter. The fixture hands raw pointers to these parameters to the
// controller, so they have to live as long as it does.
template <class T> std::unique_ptr<Controller::Param<T>> MemoryParam(T initial)
{
    return std::make_unique<Controller::Param<T>>(Controller::MakeParamMemoryStorage<T>(std::move(initial)));
}

// The writer appends to the local buffer it was given, and Finish() has to run before that buffer
// is returned. A callback may write a malformed or unexpected payload on purpose.
std::vector<char> Packed(const std::function<void(Util::Msgpack::Writer&)>& write)
{
    std::vector<char> out;
    Util::Msgpack::Writer w(out);
    write(w);
    w.Finish();
    return out;
}

std::vector<char> PackedText(const std::string& text)
{
    return Packed([&](Util::Msgpack::Writer& w) { w.Text(text); });
}

// The page's side of the node: requests through the remote-value publisher, as the web view sends them.
class Page {
public:
    // The map stores a plain pointer to the node, so the node must outlive the page. The publisher
    // in turn keeps the address of the map and a callback bound to this object, so a Page has to
    // stay where it was built.
    explicit Page(Controller::KeyValueCoding& node)
    {
        m_root.emplace("oqagent", Controller::KVCAny(static_cast<Controller::KVCObject*>(&node)));
        // A response that does not decode is dropped here, which Only() then sees as a missing
        // reply.
        m_publisher = RKVCLite::Publisher::Create(&m_root, [this](array_ref<char> bytes) {
            if (auto reply = RKVCLite::DecodeResponse(bytes))
                m_replies.push_back(std::move(*reply));
        });
    }
    // False covers both a refused write and a reply that is missing or of another kind.
    bool Set(const std::string& key, const std::string& text)
    {
        const auto reply = Only<Out::SetResult>(In::Set{"oqagent." + key, "string", PackedText(text)});
        return reply && reply->success;
    }
    // Nothing means the mutation was refused or not answered with a mutation result. An empty
    // vector is different: the request was accepted and returned no bytes.
    std::optional<std::vector<char>> Run(const std::string& key, std::vector<char> arg)
    {
        const auto reply = Only<Out::RunMutationResult>(In::RunMutation{"oqagent." + key, 9, std::move(arg)});
        return reply ? reply->ret : std::nullopt;
    }

private:
    // Replies are collected while the publisher handles the message, so there is no waiting. Old
    // replies are cleared first, and exactly one reply of type R must arrive: two replies count as
    // a failure just as none does.
    template <class R> std::optional<R> Only(const In::Message& request)
    {
        m_replies.clear();
        m_publisher->ReceiveMessageFromSubscriber(RKVCLite::EncodeMessage(request));
        if (m_replies.size() != 1 || !std::holds_alternative<R>(m_replies[0]))
            return std::nullopt;
        return std::get<R>(m_replies[0]);
    }

    // Declared before the publisher, which holds its address, so that the page lets go of the
    // publisher before the map is destroyed.
    Controller::KeyValueCodingMap m_root;
    std::shared_ptr<RKVCLite::Publisher> m_publisher;
    std::vector<Out::Message> m_replies;
};

// Declaration order matters here: the controller comes after the parameters, recorder and store it
// was given, and the page after the controller, so destruction runs from the user to what it uses.
class OqAgentThreadedTest : public ::testing::Test {
protected:
    OqAgentThreadedTest() { XqTest::IsolatedRegistryRoots(); }

    // Builds the recorder and store first, since the controller is wired to them, and the page
    // last, since it needs the node. The default window of 0.01 s at 48000 Hz is 480 frames, the
    // length of one Play() block; tests that need a real analysis ask for 1 s.
    void Make(float windowSeconds = 0.01f)
    {
        recorder = std::make_shared<Tavi::CircularAudioRecorder>(
            &host, 48000.0f, DSP::kConfigStereo, "Analysis Circular Audio Recorder",
            Tavi::CircularAudioRecorder::Options{windowSeconds, -40.0f});
        store = std::make_shared<XqBase::Store>(std::make_shared<Controller::KeyValueCodingMap>());
        // Actions of other types are ignored, so the list holds just the texts the reader below
        // turned into actions.
        store->AddHandler([this](const boost::any& action, XqBase::State) {
            if (const auto* text = boost::any_cast<std::string>(&action))
                dispatched.push_back(*text);
        });
        // The recorder and the curve are passed as callbacks, so a test can fill in the curve long
        // after the controller was built and the next document will use it.
        controller = std::make_unique<OqAgentController>(
            &settings, queue, [this] { return recorder.get(); }, nullptr, store, selected.get(),
            [this] { return curve; }, connections.get(), currentConnection.get(),
            // A stand-in for the analytics layer's reader: a payload of one text is an action.
            [](array_ref<char> bytes) -> std::optional<boost::any> {
                // A payload that does not decode as one text yields no action, which is how the
                // send-analytics test gets its refusal.
                auto text = Util::Msgpack::Decode<std::string>(bytes, [](const msgpack::object& o, std::string& t) {
                    t = std::string(Util::Msgpack::ReadText(o));
                });
                return text ? std::optional<boost::any>(*text) : std::nullopt;
            });
        page = std::make_unique<Page>(controller->GetKeyValueCoding());
        // Connected after construction, so the count starts at zero with the idle document already
        // in place.
        Document().GetValueChangedSignal().Connect(tracker, [this](const String&) { ++stateNotices; });
    }

    template <class T> Controller::ValueReporter<T>& Reporter(const char* key)
    {
        auto* reporter = Controller::GetParam<Controller::ValueReporter<T>>(controller->GetKeyValueCoding(), key);
        EXPECT_TRUE(reporter) << key;
        return *reporter;
    }
    Controller::ValueReporter<String>& Document() { return Reporter<String>("continuous-analysis-state"); }
    Json State() { return Json::parse(Document().GetValue().StdString()); }
    // Plays a two-tone signal and services the recorder.
    void Play(int blocks)
    {
        // Each block is 480 frames, or 10 ms, so 100 blocks fill a 1 s window. The channels differ
        // in level, phase and content, which gives the analysis a true stereo signal.
        for (int i = 0; i < blocks; ++i) {
            std::vector<float> left(480), right(480);
            // The frame counter lives in the fixture and is not reset, so the tones run on without
            // a jump between blocks and between calls.
            for (std::size_t n = 0; n < left.size(); ++n, ++played) {
                const double t = static_cast<double>(played) / 48000.0;
                left[n] = static_cast<float>(0.3 * std::sin(2 * M_PI * 440.0 * t) + 0.1 * std::sin(2 * M_PI * 3100.0 * t));
                right[n] = static_cast<float>(0.25 * std::cos(2 * M_PI * 440.0 * t));
            }
            float* channels[2] = {left.data(), right.data()};
            recorder->ProcessInPlace(480, channels);
            // Servicing on this thread after each block lets the recorder hand over a finished
            // window before Play() returns, so tests can look at the result straight away.
            recorder->ServiceCommandQueues();
        }
    }

    XqCore::Private::ConfigFileImpl settings{String("SOFTWARE/OqAgentTest")};
    std::shared_ptr<Util::TaskQueue> queue = std::make_shared<Util::TaskQueue>(true);
    DSP::PluginElementHost host;
    std::shared_ptr<Tavi::CircularAudioRecorder> recorder;
    std::shared_ptr<XqBase::Store> store;
    std::vector<std::string> dispatched;
    std::unique_ptr<Controller::Param<Plumbline::TargetMetadata>> selected =
        MemoryParam<Plumbline::TargetMetadata>(Plumbline::FactoryTargetMetadata{4, "Pop"});
    // Empty until a test sets it, which stands for a target without a curve.
    std::optional<Plumbline::TargetCurve> curve;
    // Holds one placeholder entry and one real connection. The page can pick the placeholder by
    // its empty id, but the published list leaves it out.
    std::unique_ptr<Controller::Param<Connections>> connections =
        MemoryParam<Connections>({{"", "None", "", ""}, {"u-1", "Bass", "", "spectrum"}});
    std::unique_ptr<Controller::Param<String>> currentConnection = MemoryParam<String>(String());
    std::unique_ptr<OqAgentController> controller;
    std::unique_ptr<Page> page;
    Trackable tracker;
    int stateNotices = 0;
    std::int64_t played = 0;
};

// Compares the complete key set, so adding or removing a key fails here until the list is updated.
TEST_F(OqAgentThreadedTest, AFreshNodeHoldsItsEightKeysAtTheirDefaults)
{
    Make();
    EXPECT_EQ(controller->GetKeyValueCoding().ListKeys(),
              (std::set<String>{"available-connections", "continuous-analysis-request", "continuous-analysis-state",
                                "current-connection", "send-analytics", "show-oqagent", "version", "webview-state"}));
    EXPECT_EQ(Reporter<String>("webview-state").GetValue(), String());
    EXPECT_FALSE(Reporter<bool>("show-oqagent").GetValue());
    EXPECT_EQ(Reporter<String>("version").GetValue(), String("0.0.0"));
    EXPECT_EQ(Document().GetValue(), String(R"({"state":"idle"})"));
    EXPECT_EQ(Reporter<String>("available-connections").GetValue(),
              String(R"({"connections":[{"mothershipUUID":"","name":"Bass","type":"spectrum","uuid":"u-1"}]})"));

    // The tray switch comes from the settings store.
    controller.reset();
    // Written between the two controllers, because the new one is expected to start with the saved
    // value. The old page still points at the destroyed node until Make() replaces it, so no
    // request may be sent in between.
    settings.SetBool("show-oqagent", true);
    Make();
    EXPECT_TRUE(Reporter<bool>("show-oqagent").GetValue());
}

TEST_F(OqAgentThreadedTest, AnalysisRequestsTakeOneTextAndChangeNothingOtherwise)
{
    // The cases share one controller, so each refusal is checked against the document left by the
    // last accepted request.
    Make();
    struct Case {
        const char* label;
        std::vector<char> payload;
        std::optional<std::string> id; // nothing: refused
    };
    // A binary value is taken as text, but a text wrapped in an array is not unwrapped. In the
    // truncated case the header 0xa5 promises five bytes and two follow.
    const std::vector<Case> cases = {
        {"text", PackedText("abc"), "abc"},
        {"empty text", PackedText(""), ""},
        {"bin", Packed([](auto& w) { w.Bin("xyz", 3); }), "xyz"},
        {"number", Packed([](auto& w) { w.Unsigned(5); }), std::nullopt},
        {"array", Packed([](auto& w) { w.ArrayHeader(1); w.Text("abc"); }), std::nullopt},
        {"truncated", {static_cast<char>(0xa5), 'a', 'b'}, std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    // Doubles as the fallback for a document without an analysisID, so the refusal check would
    // also hold before the first accepted request.
    std::string last = "idle";
    for (const Case& c : cases) {
        const std::optional<std::vector<char>> reply = page->Run("continuous-analysis-request", c.payload);
        if (c.id) {
            ASSERT_TRUE(reply) << c.label;
            EXPECT_TRUE(reply->empty()) << c.label;
            EXPECT_EQ(State(), (Json{{"analysisID", *c.id}, {"state", "waiting_for_audio"}})) << c.label;
            last = *c.id;
        } else {
            EXPECT_FALSE(reply) << c.label;
            // After the binary case this stays "xyz" for the four refused payloads that follow.
            EXPECT_EQ(State().value("analysisID", "idle"), last) << c.label;
        }
    }
    // Three requests were accepted, yet one registration remains: a newer request must not pile up
    // on the one still waiting.
    EXPECT_EQ(recorder->GetNumRegistrations(), 1u);
}

TEST_F(OqAgentThreadedTest, DocumentsArePublishedOnlyWhenTheirTextChanges)
{
    Make();
    page->Run("continuous-analysis-request", PackedText("a"));
    page->Run("continuous-analysis-request", PackedText("a"));
    EXPECT_EQ(stateNotices, 1) << "the same text again is not sent";
    page->Run("continuous-analysis-request", PackedText("b"));
    EXPECT_EQ(stateNotices, 2);

    int connectionNotices = 0;
    Reporter<String>("available-connections").GetValueChangedSignal().Connect(tracker, [&](const String&) {
        ++connectionNotices;
    });
    // The placeholder now has an id of its own and is still left out, so an empty id is not what
    // hides it. The published text stays the same and no notice goes out.
    connections->SetValue({{"none-id", "None", "", ""}, {"u-1", "Bass", "", "spectrum"}});
    EXPECT_EQ(connectionNotices, 0) << "only the entry named None changed";
    // The placeholder disappears and a connection is added in one write, which gives one notice.
    connections->SetValue({{"u-1", "Bass", "", "spectrum"}, {"u-2", "Keys", "m", "eq"}});
    EXPECT_EQ(connectionNotices, 1);

    // A new selected target reruns the document, here with no visible change while waiting.
    selected->SetValue(Plumbline::FactoryTargetMetadata{5, "Rock"});
    // The waiting document carries just the analysisID and the state, so the new target's name
    // does not show in it.
    EXPECT_EQ(stateNotices, 2);
}

TEST_F(OqAgentThreadedTest, PageWritesAreCheckedAndWhatIsRefusedKeepsTheStoredValue)
{
    Make();
    // The limit is inclusive: a text of exactly this many bytes is stored and one more byte is
    // refused.
    const std::string largest(OqAgentController::kMaxWebViewStateBytes, 'x');
    struct Case {
        const char* label;
        const char* key;
        std::string text;
        bool accepted;
        // Reads the value where it is really kept: the node for the page state, the fixture's own
        // parameter for the connection.
        std::function<std::string()> stored;
    };
    const auto pageState = [this] { return Reporter<String>("webview-state").GetValue().StdString(); };
    const auto current = [this] { return currentConnection->GetValue().StdString(); };
    // The order gives the refusals something to preserve: the oversized text must leave the
    // largest one in place, and "u-9" must leave "u-1".
    const std::vector<Case> cases = {
        {"page state", "webview-state", "{\"tab\":2}", true, pageState},
        {"largest page state", "webview-state", largest, true, pageState},
        {"oversized page state", "webview-state", largest + "y", false, pageState},
        {"listed connection", "current-connection", "u-1", true, current},
        {"unknown connection", "current-connection", "u-9", false, current},
        {"the None entry", "current-connection", "", true, current},
    };
    for (const Case& c : cases) {
        // Read before the write, since a refused write has to leave exactly this value.
        const std::string before = c.stored();
        EXPECT_EQ(page->Set(c.key, c.text), c.accepted) << c.label;
        // Compared without printing: the texts run to a mebibyte.
        EXPECT_TRUE(c.stored() == (c.accepted ? c.text : before)) << c.label;
    }
    // The node follows the creator's parameter both ways.
    currentConnection->SetValue("u-2");
    EXPECT_EQ(Reporter<String>("current-connection").GetValue(), String("u-2"));

    // A saved UI state is outside input too.
    page->Set("webview-state", "kept");
    Util::Dictionary saved = controller->GetUIState();
    EXPECT_EQ(*saved.at("webview-state").GetString(), String("kept"));
    // One bad entry among good ones: the oversized text is skipped, and the switch in the same
    // dictionary is still applied.
    saved["webview-state"] = String(largest + "y");
    saved["show-oqagent"] = true;
    controller->SetUIState(saved);
    EXPECT_TRUE(pageState() == "kept");
    EXPECT_TRUE(Reporter<bool>("show-oqagent").GetValue());
    controller->SetUIState({{"webview-state", String("restored")}});
    EXPECT_EQ(pageState(), "restored");
    EXPECT_TRUE(Reporter<bool>("show-oqagent").GetValue()) << "an entry not given keeps its value";
    EXPECT_EQ(*controller->GetDefaultUIState().at("webview-state").GetString(), String());
}

TEST_F(OqAgentThreadedTest, UsageEventsGoToTheStoreWhileItExists)
{
    Make();
    // A number is not a text, so the reader gives no action; the page gets a refusal and the store
    // sees nothing.
    EXPECT_FALSE(page->Run("send-analytics", Packed([](auto& w) { w.Unsigned(1); })));
    EXPECT_TRUE(dispatched.empty());
    const std::optional<std::vector<char>> reply = page->Run("send-analytics", PackedText("event"));
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->empty());
    EXPECT_EQ(dispatched, std::vector<std::string>{"event"});

    // This must end the store's life, so the controller may not hold an owning reference to it.
    // The late event then gets the same empty answer as a delivered one.
    store.reset();
    const std::optional<std::vector<char>> late = page->Run("send-analytics", PackedText("late"));
    ASSERT_TRUE(late) << "a well-formed event is answered even with nowhere to go";
    EXPECT_TRUE(late->empty());
    EXPECT_EQ(dispatched.size(), 1u);
}

TEST_F(OqAgentThreadedTest, ARecordedWindowIsAnalysedAndComparedWithTheSelectedTarget)
{
    // One second is 48000 frames, so the 120 blocks played below, 57600 frames in all, are enough
    // to fill the window.
    Make(1.0f);
    // The same window analysed directly gives the report the page must see.
    std::shared_ptr<Tavi::AudioCache> window;
    // Requested before any audio is played, like the page's own request on the next line, so that
    // both wait for the same samples.
    const auto token = recorder->RequestAudio([] {}, [&](const std::shared_ptr<Tavi::AudioCache>& audio) { window = audio; });
    ASSERT_TRUE(page->Run("continuous-analysis-request", PackedText("take-1")));
    Play(120);
    ASSERT_TRUE(window);
    // The window has been delivered, but Update() has not run yet, so no result can have reached
    // the document.
    EXPECT_EQ(State(), (Json{{"analysisID", "take-1"}, {"state", "analyzing"}}));

    // A second queue keeps this direct analysis apart from the one the controller started on its
    // own queue.
    Util::TaskQueue direct(true);
    const Referencing::ReferenceAnalysisPoll poll = Referencing::AnalyzeReferenceInBackground(*window, direct);
    Referencing::ReferenceAnalysisStatus status = poll();
    // Index 0 means the analysis is still running. The loop gives up after 5000 polls with a pause
    // of at least 1 ms each; std::get below then throws and fails the test.
    for (int i = 0; i < 5000 && status.index() == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        status = poll();
    }
    const auto& expected = std::get<Referencing::ReferenceAnalysisResult>(status);
    ASSERT_TRUE(expected.has_value());
    const Referencing::ReferenceData& record = *expected.value();
    ASSERT_TRUE(record.targetCurve);
    // Compared with a target a few dB brighter than the recording itself.
    curve = record.targetCurve;
    // Without this shift the recording would be compared with its own curve. The curve has to be
    // in place before the first Update(), because the document is made from what the callback
    // returns at that time.
    for (float& m : curve->magnitudesSmoothed)
        m += 3.0f;

    // Leaves on any state other than analyzing, so an error ends the wait at once and shows up in
    // the checks below.
    for (int i = 0; i < 5000 && State().value("state", "") == "analyzing"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        controller->Update();
    }
    const Json document = State();
    EXPECT_EQ(document.value("state", ""), "has_result");
    EXPECT_EQ(document.value("analysisID", ""), "take-1");
    EXPECT_EQ(document.value("selected_target", ""), "Pop");
    // The expected report is written as text and parsed again, as the published document is. The
    // replace handler substitutes invalid UTF-8, where the default handler would throw.
    EXPECT_EQ(document.at("analysis"), Json::parse(Referencing::MakeTargetComparisonJson(record, curve, nullptr, 400)
                                                       .dump(-1, ' ', false, Json::error_handler_t::replace)));
}

// Through the factory the context uses: the selected target and the current curve are the target
// list's, and the recorder is looked up at each request.
TEST_F(OqAgentThreadedTest, TheContextFactoryFollowsTheTargetListAndTheRecorder)
{
    // Supplies the recorder, store and parameters. The controller it also builds gets no request
    // in this test and stays idle.
    Make(1.0f);
    Controller::KeyValueCodingMap tree;
    Controller::BoolParamMemory showBlender(false);
    Controller::PlumblineTargetList list(Context::TargetListSetup{nullptr, &tree, nullptr, &showBlender, false});
    list.UpdateReferenceList({});
    ASSERT_TRUE(list.GetSelectedTargetReporter() && list.GetCurrentTargetCurveReporter());
    // Counts the calls of the recorder callback: building the agent must not look the recorder up,
    // and the one request must do so once.
    int lookups = 0;
    Context::AssistantSetup setup;
    setup.settings = &settings;
    setup.taskQueue = queue;
    setup.recorder = [&]() -> Tavi::CircularAudioRecorder* {
        ++lookups;
        return recorder.get();
    };
    setup.store = store;
    setup.targetList = &list;
    setup.connectionList = connections.get();
    setup.selectedEQ = currentConnection.get();
    // Declared after the target list and the setup that its callback and pointers come from, so it
    // is destroyed before them.
    const std::unique_ptr<Context::AssistantInterface> agent =
        Controller::MakeOqAgentController(setup, OqAgentController::WebViewEventReader());
    ASSERT_TRUE(agent);
    Page agentPage(*agent->GetValueNode());
    ASSERT_TRUE(agentPage.Run("continuous-analysis-request", PackedText("t")));
    EXPECT_EQ(lookups, 1);
    // The fixture's idle controller shares this recorder without registering, so the one
    // registration belongs to the agent.
    EXPECT_EQ(recorder->GetNumRegistrations(), 1u);

    const auto* document =
        Controller::GetParam<Controller::ValueReporter<String>>(*agent->GetValueNode(), "continuous-analysis-state");
    ASSERT_TRUE(document);
    const auto documentState = [document] { return Json::parse(document->GetValue().StdString()); };
    Play(120);
    for (int i = 0; i < 5000 && documentState().value("state", "") == "analyzing"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        agent->Update();
    }
    // Reads the selected target at each call, so the name is current even if the list changed it.
    const auto shown = [&] { return Plumbline::GetDisplayName(list.GetSelectedTargetReporter()->GetValue()); };
    Json state = documentState();
    EXPECT_EQ(state.value("analysisID", ""), "t");
    EXPECT_EQ(state.value("selected_target", ""), shown());
    // Without the built-in targets' archive the list has no curve to compare with.
    EXPECT_EQ(state.value("state", ""),
              list.GetCurrentTargetCurveReporter()->GetValue() ? "has_result" : "error");

    // Another target reruns the document with it.
    const Plumbline::TargetMetadata other = list.GetViewController().GetAllTargets().back();
    // No Update() follows: the change of the parameter alone has to rebuild the finished document.
    list.GetViewController().GetPrimaryTargetParam()->SetValue(other);
    EXPECT_EQ(documentState().value("selected_target", ""), Plumbline::GetDisplayName(other));
    // Guards the check above, which would prove nothing if the last target in the list were the
    // one already selected.
    EXPECT_NE(Plumbline::GetDisplayName(other), state.value("selected_target", ""));

    EXPECT_FALSE(Controller::MakeOqAgentController(Context::AssistantSetup{}, {})) << "no task queue, no assistant";
}

} // namespace
