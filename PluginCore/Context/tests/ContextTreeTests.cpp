/*
 * Checks the value tree that a PlumblineContext builds and what the context does when things in or
 * around that tree change. Construction gives a small tree with the window size and the texts for
 * peers, and OnPostInit adds the children that need the module set, the host and the installed
 * subsystems. Controller signals and parameter changes then become actions, which a log attached
 * to the store records. Editor opening, closing and idle ticks drive the canvas values,
 * visibility, the vocal detector and the assistant. Tests that replace a subsystem do so before
 * they create the context.
 */
#include "ContextFixture.h"

#include "controller/FloatParam.h"
#include "dsp/chain/CircularAudioRecorder.h"

#include <gtest/gtest.h>

namespace {

using namespace ContextTest;
using Context::PlumblineContext;

struct ContextTreeThreaded : ::testing::Test {
    ContextTreeThreaded()
    {
        IsolatedSettings();
        subsystems.Install();
    }

    // The host is set and the log attached before OnPostInit, so post-initialisation finds the
    // host's values and any action it dispatches is recorded. Tests therefore set up the host's
    // fields before calling this.
    std::unique_ptr<PlumblineContext> MakePostInitialised(DSP::DSPSet& set)
    {
        auto context = std::make_unique<PlumblineContext>(token);
        // boost::any is matched on the exact stored type. Without the cast it would hold a
        // FakePluginHost pointer, and a lookup for a PluginHost pointer would fail.
        context->SetHost(boost::any(static_cast<Context::PluginHost*>(&host)));
        log.Attach(*context->GetStore());
        context->OnPostInit(&set, &settings);
        return context;
    }

    // The contexts are locals of the test bodies, so they are destroyed before the subsystems,
    // host and log they use.
    Subsystems subsystems;
    FakePluginHost host;
    ActionLog log;
    std::shared_ptr<UI::CanvasUICodeToken> token = MakeToken();
    XqCore::Private::ConfigFileImpl settings{"SOFTWARE/Korvane/ContextTest"};
};

// Lets a test hand the context a value map of its own.
struct OwnMapContext : Context::PlumblineContextBase {
    OwnMapContext(const std::shared_ptr<UI::CanvasUICodeToken>& token,
                  std::shared_ptr<Controller::KeyValueCodingMap> map)
        : PlumblineContextBase(token, std::move(map))
    {
    }
};

// What peers read of a context: read-only texts.
std::optional<std::string> PeerText(const Controller::KeyValueCodingMap& tree, const char* path)
{
    const auto* reporter = Controller::GetParam<Controller::ValueReporter<String>>(tree, path);
    // A Param can be written to, so finding one counts as a failure just like finding nothing.
    // Only a text that peers can read but not set is returned.
    if (!reporter || dynamic_cast<const Controller::Param<String>*>(reporter))
        return std::nullopt;
    return reporter->GetValue().StdString();
}

TEST_F(ContextTreeThreaded, FreshContextHoldsTheWindowSizeAndWhatPeersLookFor)
{
    PlumblineContext context(token);
    const auto& tree = *context.GetValueTree();
    EXPECT_EQ(KeysOf(tree), (std::vector<std::string>{"Global UI", "veltrane2"}));
    EXPECT_EQ(PeerText(tree, "veltrane2.version"), "2.0");
    EXPECT_EQ(PeerText(tree, "veltrane2.name"), "Veltrane 3");
    auto* holder = Controller::GetParam<Controller::SerializedParamsHolder>(tree, "Global UI");
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->GetName(), "ParamsHolder");
    struct Case {
        const char* path;
        float value, min, max;
    };
    // For both sizes the starting value equals the minimum.
    for (const Case& c : {Case{"Global UI.PluginHeight", 600, 600, 1080}, Case{"Global UI.PluginWidth", 800, 800, 1920}}) {
        auto* param = Controller::GetParam<Controller::FloatParam>(tree, c.path);
        ASSERT_NE(param, nullptr) << c.path;
        EXPECT_EQ(param->GetValue(), c.value) << c.path;
        EXPECT_EQ(param->GetValueRange().min, c.min) << c.path;
        EXPECT_EQ(param->GetValueRange().max, c.max) << c.path;
        // Goes 500 past the maximum to show the clamping: 1580 becomes 1080 for the height and
        // 2420 becomes 1920 for the width.
        param->SetValue(c.max + 500.0f);
        EXPECT_EQ(param->GetValue(), c.max) << c.path;
    }
    // The store's state is the tree itself.
    EXPECT_EQ(context.GetStore()->GetState().Get(), context.GetValueTree().get());
}

TEST_F(ContextTreeThreaded, AGlobalUIEntryAlreadyInTheMapIsKept)
{
    auto map = std::make_shared<Controller::KeyValueCodingMap>();
    // Declared before the context because the map keeps only a pointer to it. It is empty, so the
    // missing PluginHeight below shows that the context added nothing to it.
    Controller::KeyValueCodingMap theirs;
    map->emplace("Global UI", Controller::KVCAny(static_cast<Controller::KVCObject*>(&theirs)));
    ModuleSet modules;
    OwnMapContext context(token, map);
    context.OnPostInit(&modules.set, &settings);
    EXPECT_EQ(Controller::FindKeyValueCoding(*map, "Global UI"), &theirs);
    EXPECT_EQ(Controller::GetParam<Controller::FloatParam>(*map, "Global UI.PluginHeight"), nullptr);
}

TEST_F(ContextTreeThreaded, PostInitialisationBuildsExactlyTheListedChildren)
{
    ModuleSet modules;
    host.analytics = true;
    host.trackName = "Vocals";
    auto context = MakePostInitialised(modules.set);
    const auto& tree = *context->GetValueTree();
    EXPECT_EQ(PeerText(tree, "veltrane2.name"), "Vocals");
    // Written in a readable order and sorted afterwards, because the keys of the tree are compared
    // in sorted order.
    std::vector<std::string> expected = {"Global UI", "dsp",     "capture", "meter",   "remote", "Plumb Line UI",
                                         "feature",   "kvctool", "oqagent", "options", "controller", "veltrane2"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(KeysOf(tree), expected);

    // The comparisons are by address: the tree refers to the set, its meters and the remote values
    // themselves, not to copies.
    EXPECT_EQ(Controller::FindKeyValueCoding(tree, "dsp"), &modules.set);
    EXPECT_EQ(Controller::FindKeyValueCoding(tree, "meter"), modules.set.GetMeterSet());
    EXPECT_EQ(Controller::FindKeyValueCoding(tree, "remote"), &subsystems.ipc->remote);
    // The entry leads to the context's own function object, so calling it through the tree runs
    // the context's tool command.
    EXPECT_EQ(tree.LookupKey("kvctool").GetAs<std::function<void()>>(), &context->GetKVCTool());
    for (const char* path : {"Plumb Line UI.Show Blender", "Plumb Line UI.Show Extra Meters Tray",
                             "Plumb Line UI.Show Target Menu", "feature.OqAgentFeatureFlag"}) {
        auto* param = Controller::GetParam<Controller::BoolParam>(tree, path);
        ASSERT_NE(param, nullptr) << path;
        EXPECT_FALSE(param->GetValue()) << path;
    }
    EXPECT_EQ(KeysOf(*context->GetControllerNode()),
              (std::vector<std::string>{"Band 1 Solo Controller", "Band 2 Solo Controller", "Band 3 Solo Controller",
                                        "Band 4 Solo Controller"}));
    // The keys count bands from 1 and the getter from 0, so "Band 3" is index 2.
    EXPECT_EQ(Controller::GetParam<Controller::BoolParam>(tree, "controller.Band 3 Solo Controller"),
              context->GetBandSoloController(2));

    // The built-in equalizer is selected when nothing else was.
    EXPECT_EQ(context->GetSelectedEQ().GetValue(), "__builtin__");
    EXPECT_EQ(context->GetLinkMode(), 2);
}

TEST_F(ContextTreeThreaded, AnAnalysisOnlySetHasNoBuiltInEqualizer)
{
    // This set offers no equalizer, so nothing is selected by default, the list holds only "None"
    // and there are no band solo controllers.
    ModuleSet modules(1);
    auto context = MakePostInitialised(modules.set);
    EXPECT_EQ(context->GetSelectedEQ().GetValue(), "");
    context->RefreshConnectionList();
    const auto list = context->GetConnectionList().GetValue();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "None");
    EXPECT_EQ(context->GetBandSoloController(0), nullptr);
}

TEST_F(ContextTreeThreaded, ControllerEventsBecomeProductActions)
{
    ModuleSet modules;
    auto context = MakePostInitialised(modules.set);
    auto* showBlender = Controller::GetParam<Controller::BoolParam>(*context->GetValueTree(), "Plumb Line UI.Show Blender");
    showBlender->SetValue(true);

    // A pending blended curve closes the blender and also counts as the start of a target, logged
    // with the source "Blender".
    subsystems.references->pending.SetValue(Plumbline::PendingReference::BlendedCurve{});
    EXPECT_FALSE(showBlender->GetValue());

    // The capture passes through three phases in this test but yields a single "Live Capture"
    // start, so a start is not logged for each phase.
    subsystems.capture->stateChanged.Emit({Context::CaptureState::Phase::WaitingForAudio, nullptr});
    subsystems.capture->stateChanged.Emit({Context::CaptureState::Phase::CapturingAudio, nullptr});
    // The record is only passed on, never read: any distinct address stands for one.
    auto owner = std::make_shared<int>(7);
    // This shared pointer shares ownership with the int and carries its address as the record's.
    // The comparison below needs nothing but that address.
    const Referencing::SharedReferenceData record(owner, reinterpret_cast<const Referencing::ReferenceData*>(owner.get()));
    subsystems.capture->stateChanged.Emit({Context::CaptureState::Phase::AwaitingSave, record});
    const Plumbline::PendingReference pending = subsystems.references->pending.GetValue();
    ASSERT_TRUE(std::holds_alternative<Plumbline::PendingReference::CapturedAudio>(pending));
    EXPECT_EQ(pending.GetRecord(), record);

    subsystems.references->started.Emit("Audio File");
    // Filled in before the save is signalled, because genre and instrument are looked up by the
    // saved name.
    subsystems.references->records["Mine"] = {"Rock", "Guitar"};
    subsystems.references->saved.Emit("Mine");
    // A name without a record is still saved and selected. Its genre and instrument are just
    // empty.
    subsystems.references->saved.Emit("Unknown");
    subsystems.references->removed.Emit("Gone");

    const auto started = log.All<Plumbline::Actions::CustomTargetCreationStarted>();
    ASSERT_EQ(started.size(), 3u);
    EXPECT_EQ(started[0].sourceType, "Blender");
    EXPECT_EQ(started[1].sourceType, "Live Capture");
    EXPECT_EQ(started[2].sourceType, "Audio File");

    const auto saved = log.All<Plumbline::Actions::CustomTargetSaved>();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].targetName, "Mine");
    EXPECT_EQ(saved[0].detectedGenre, "Rock");
    EXPECT_EQ(saved[0].detectedInstrument, "Guitar");
    EXPECT_EQ(saved[1].detectedGenre, "");
    EXPECT_EQ(saved[1].detectedInstrument, "");
    // Each save: the saved action, then the selection with the same name.
    std::vector<std::string> order;
    // Walks the raw log because All() picks out one type at a time and so cannot show how two
    // types are interleaved.
    for (const boost::any& a : log.actions) {
        if (auto* s = boost::any_cast<Plumbline::Actions::CustomTargetSaved>(&a))
            order.push_back("saved " + s->targetName.StdString());
        if (auto* s = boost::any_cast<Plumbline::Actions::TargetCurveSelected>(&a))
            order.push_back("selected " + s->targetName.StdString());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"saved Mine", "selected Mine", "saved Unknown", "selected Unknown"}));
    EXPECT_EQ(subsystems.targetList->selected, (std::vector<std::string>{"Mine", "Unknown"}));
    EXPECT_EQ(subsystems.targetList->dropped, (std::vector<std::string>{"Gone"}));

    // The list of reference names reaches the target list now and after each change.
    subsystems.references->names.SetValue({"a", "b"});
    // The first list was sent when the context connected to the controller, the second by the
    // change of names just above.
    ASSERT_EQ(subsystems.targetList->lists.size(), 2u);
    EXPECT_EQ(subsystems.targetList->lists[1], (std::vector<std::string>{"a", "b"}));

    auto* tray = Controller::GetParam<Controller::BoolParam>(*context->GetValueTree(), "Plumb Line UI.Show Extra Meters Tray");
    tray->SetValue(true);
    // Both directions are logged: showing the tray gives an action with visible true and hiding it
    // one with false.
    tray->SetValue(false);
    const auto toggles = log.All<Plumbline::Actions::ExtraMetersTrayToggled>();
    ASSERT_EQ(toggles.size(), 2u);
    EXPECT_TRUE(toggles[0].visible);
    EXPECT_FALSE(toggles[1].visible);
}

TEST_F(ContextTreeThreaded, WithoutAReferenceControllerTheTargetListStillListsOnce)
{
    // Works on a copy of the installed subsystems, so only the reference controller is taken away
    // and the other fakes stay in use.
    Context::ContextSubsystems withoutReferences = Context::GetContextSubsystems();
    withoutReferences.makeReferenceController = nullptr;
    Context::InstallContextSubsystems(std::move(withoutReferences));
    ModuleSet modules;
    auto context = MakePostInitialised(modules.set);
    EXPECT_EQ(context->GetReferenceController(), nullptr);
    ASSERT_NE(subsystems.targetList, nullptr);
    // The expected value is one list that is itself empty, which is not the same as no list having
    // been sent.
    EXPECT_EQ(subsystems.targetList->lists, (std::vector<std::vector<std::string>>{{}}));
}

TEST_F(ContextTreeThreaded, TheAnalyticsSwitchDispatchesOneActionPerChange)
{
    ModuleSet modules;
    host.analytics = true;
    auto context = MakePostInitialised(modules.set);
    auto* flag = Controller::GetParam<Controller::BoolParam>(*context->GetValueTree(), "options.analyticsEnabled");
    ASSERT_EQ(flag, context->GetAnalyticsSwitch());
    EXPECT_TRUE(flag->GetValue());
    EXPECT_TRUE(flag->GetDefaultValue());
    // The switch is already on, since it took its start value from the host. Setting it to true
    // again changes nothing and logs nothing, so three calls give two actions: first disable, then
    // enable.
    flag->SetValue(true);
    flag->SetValue(false);
    flag->SetValue(true);
    EXPECT_EQ(log.All<Analytics::DisableAnalytics>().size(), 1u);
    EXPECT_EQ(log.All<Analytics::EnableAnalytics>().size(), 1u);
    // The log was attached before OnPostInit, so a total of two also shows that
    // post-initialisation dispatched no action.
    ASSERT_EQ(log.actions.size(), 2u);
    EXPECT_NE(boost::any_cast<Analytics::DisableAnalytics>(&log.actions[0]), nullptr);
}

struct RecordingToolWindow : Context::ToolWindow {
    void Show() override { shown = true; }
    bool shown = false;
};

// Records the setup calls as texts in the order they arrive, and keeps the keys of the values
// currently on the canvas.
struct RecordingCanvas : Context::EditorCanvas {
    void RegisterStandardFonts(int options) override { setup.push_back("fonts " + std::to_string(options)); }
    void SetFont(int number, const String& family, float size) override
    {
        setup.push_back("font " + std::to_string(number) + " " + family.StdString() + " " +
                        std::to_string(static_cast<int>(size)));
    }
    void InstallProductPalette() override { setup.push_back("palette"); }
    void SetHoverHelpDelay(int ms) override { setup.push_back("hover " + std::to_string(ms)); }
    void RegisterWindowClasses() override { setup.push_back("classes"); }
    void AddValue(const String& key, const Controller::KVCAny&) override { values.push_back(key.StdString()); }
    // Removes every entry with this key, so a key that was added twice is gone after one removal.
    void RemoveValue(const String& key) override { std::erase(values, key.StdString()); }
    std::vector<std::string> setup;
    std::vector<std::string> values;
};

TEST_F(ContextTreeThreaded, TheValueTreeToolOpensOnlyWithAnEditor)
{
    std::vector<std::shared_ptr<RecordingToolWindow>> made;
    RecordingCanvas canvas;
    std::vector<std::string>& published = canvas.values;
    // Only the address of this variable matters. It stands for a canvas and later for an editor
    // window, and is never read as either.
    int canvasStandIn = 0;
    Context::ContextSubsystems s = Context::GetContextSubsystems();
    // Keeps a shared pointer to each window it makes, so the test can look at a window after the
    // context has let go of it.
    s.makeValueTreeTool = [&](UI::Canvas*, Context::PluginHost&) {
        made.push_back(std::make_shared<RecordingToolWindow>());
        return made.back();
    };
    // Maps the known address to the recording canvas and returns null for any other canvas.
    s.editorCanvas = [&](UI::Canvas* c) -> Context::EditorCanvas* {
        return c == reinterpret_cast<UI::Canvas*>(&canvasStandIn) ? &canvas : nullptr;
    };
    Context::InstallContextSubsystems(s);

    ModuleSet modules;
    auto context = MakePostInitialised(modules.set);
    auto* tool = context->GetValueTree()->LookupKey("kvctool").GetAs<std::function<void()>>();
    ASSERT_NE(tool, nullptr);
    (*tool)();
    // Without a canvas and an editor window the command does nothing. It can be called, but no
    // window is made.
    EXPECT_TRUE(made.empty());

    context->SetupPalette(reinterpret_cast<UI::Canvas*>(&canvasStandIn));
    EXPECT_EQ(canvas.setup, (std::vector<std::string>{"fonts 0", "font 6 Arial 15", "font 7 Arial 18", "palette",
                                                       "hover 1500", "classes"}));
    (*tool)();
    EXPECT_TRUE(made.empty()); // no open editor window yet
    host.editorWindow = &canvasStandIn;
    (*tool)();
    (*tool)();
    // Two calls make two windows. The context keeps the newer one, and that one is shown.
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(context->GetKVCToolWindow(), made[1]);
    EXPECT_TRUE(made[1]->shown);

    // The canvas sees every child but "dsp" while the editor is open; nested editors share the
    // remote subscriptions.
    context->OnEditorOpened();
    context->OnEditorOpened();
    auto expected = KeysOf(*context->GetValueTree());
    std::erase(expected, "dsp");
    auto once = published;
    std::sort(once.begin(), once.end());
    // The second opening may add keys that are already there, so duplicates are removed before the
    // comparison. unique drops only neighbouring duplicates, which is why the keys are sorted
    // first.
    once.erase(std::unique(once.begin(), once.end()), once.end());
    EXPECT_EQ(once, expected);
    // Openings are counted: two openings give two views, and each closing takes one away.
    EXPECT_EQ(subsystems.ipc->views, 2);
    context->OnEditorClosed();
    EXPECT_EQ(subsystems.ipc->views, 1);
    // The tool window goes with the editor that owns it.
    EXPECT_EQ(context->GetKVCToolWindow(), nullptr);
    // The last reference is the test's own, so the context has really released the window and not
    // merely hidden it.
    EXPECT_EQ(made[1].use_count(), 1);
    context->OnEditorClosed();
    EXPECT_EQ(subsystems.ipc->views, 0);
    // The values leave the canvas by the time the last editor has closed.
    EXPECT_TRUE(published.empty());
    EXPECT_FALSE(context->GetEditorVisible().GetValue());
}

// A view whose two conditions the test can switch directly. The context learns of a change when it
// next asks.
struct FakeEditorView : Context::EditorView {
    bool IsMinimised() const override { return minimised; }
    bool IsObscured() const override { return obscured; }
    bool minimised = false;
    bool obscured = false;
};

TEST_F(ContextTreeThreaded, EditorVisibilityFollowsTheWindowAtEachIdleTick)
{
    ModuleSet modules;
    auto context = MakePostInitialised(modules.set);
    context->OnEditorOpened();
    auto view = std::make_shared<FakeEditorView>();
    // The test keeps its own pointer to the view, so it can change the flags after handing it
    // over.
    context->SetEditorWindow(view);
    EXPECT_TRUE(context->GetEditorVisible().GetValue());
    view->minimised = true;
    // The changed flag takes effect through this tick, since the context reads the window's
    // condition when idle.
    context->OnIdle();
    EXPECT_FALSE(context->GetEditorVisible().GetValue());
    view->minimised = false;
    context->OnIdle();
    EXPECT_TRUE(context->GetEditorVisible().GetValue());
    // The two idle ticks also reached the reference controller, once each.
    EXPECT_EQ(subsystems.references->ticks, 2);
}

} // namespace

namespace {

TEST_F(ContextTreeThreaded, TheVocalDetectorRunsWhileTheTrayIsShownAndTheEditorVisible)
{
    ModuleSet modules;
    auto context = MakePostInitialised(modules.set);
    const auto detector = modules.set.FindElement(DSP::DSPSet::kVocalsLUFSDetector);
    ASSERT_NE(detector, nullptr);
    // Reads the detector's parameter anew on each call. std::get throws if the parameter holds
    // something other than a bool, so a changed type fails the test.
    const auto enabled = [&] {
        return std::get<bool>(detector->GetParamValueByID(DSP::UIThread, "ProcessingEnabled"));
    };
    auto* tray = Controller::GetParam<Controller::BoolParam>(*context->GetValueTree(), "Plumb Line UI.Show Extra Meters Tray");
    EXPECT_FALSE(enabled());
    // The tray alone is not enough. The detector starts only when the editor is open as well.
    tray->SetValue(true);
    EXPECT_FALSE(enabled());
    context->OnEditorOpened();
    // No editor window has been set yet, so an open editor counts as visible until a view says
    // otherwise.
    EXPECT_TRUE(enabled());
    auto view = std::make_shared<FakeEditorView>();
    context->SetEditorWindow(view);
    view->obscured = true;
    context->OnIdle();
    // An obscured window stops the detector just as a closed editor would, even though the tray is
    // still shown.
    EXPECT_FALSE(enabled());
    view->obscured = false;
    context->OnIdle();
    EXPECT_TRUE(enabled());
    tray->SetValue(false);
    // Hiding the tray stops the detector at once, without waiting for an idle tick.
    EXPECT_FALSE(enabled());
    context->OnEditorClosed();
}

} // namespace

namespace {

// The assistant reaches the set's analysis recorder as it is at each call, and ticks with the context.
TEST_F(ContextTreeThreaded, TheAssistantFollowsTheCurrentRecorderAndTicksWithTheContext)
{
    // Empty until the factory runs, so the first check also proves that the context asked for an
    // assistant.
    std::optional<Context::AssistantSetup> given;
    Context::ContextSubsystems s = Context::GetContextSubsystems();
    // Keeps a copy of the setup, so the test can call its recorder function and compare its
    // pointers later.
    s.makeAssistant = [this, &given](const Context::AssistantSetup& setup) {
        given = setup;
        return Subsystems::MakeKept(subsystems.assistant);
    };
    Context::InstallContextSubsystems(std::move(s));
    ModuleSet modules;
    const auto context = MakePostInitialised(modules.set);
    ASSERT_TRUE(given && given->recorder);
    EXPECT_EQ(given->recorder(), modules.set.GetAnalysisCircularAudioRecorder());
    // The equality above would also hold if both sides were null, so this check is needed as well.
    EXPECT_NE(given->recorder(), nullptr);
    // The pointers must lead to the context's own list and selection, so the assistant sees later
    // changes to them.
    EXPECT_EQ(given->targetList, context->GetViewController());
    EXPECT_EQ(given->connectionList, &context->GetConnectionList());
    EXPECT_EQ(given->selectedEQ, &context->GetSelectedEQ());

    modules.host.SetInSetupState(true);
    // Rebuilding the modules replaces the recorder, so a pointer taken earlier would no longer be
    // the current one. The function passed in the setup has to look it up at each call.
    modules.set.CreateModules(44100.0f, DSP::kConfigStereo);
    modules.host.SetInSetupState(false);
    EXPECT_EQ(given->recorder(), modules.set.GetAnalysisCircularAudioRecorder());
    // 220500 is 5 times 44100, so the length matches the sample rate just passed to CreateModules.
    EXPECT_EQ(given->recorder()->GetRingLength(), 220500) << "the rebuilt recorder";

    context->OnIdle();
    context->OnIdle();
    // One update per idle tick of the context: two ticks, two updates.
    EXPECT_EQ(subsystems.assistant->updates, 2);
}

} // namespace
