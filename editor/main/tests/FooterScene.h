/*
 * Builds the surroundings of a footer, drives it and takes it all down again. FooterScene installs
 * process-wide subsystems whose factories hand out its PeerIPC and the real equalizer controllers,
 * then makes the context, the window and the footer, in that order. Open() attaches and binds the
 * footer; after that the lookups, the parameter getters and Choose() read and operate it. PeerIPC
 * answers from a value tree in the same process, so a test can change the other instance directly.
 */
#pragma once

// A post-initialised product context over a full module set (its built-in equalizer and the real
// equalizer view controllers), one other instance that publishes an equalizer, and the footer in a
// Glass window of its own: headless by default, on an X server when the test gives its window.
#include "PluginCore/Context/ContextSubsystems.h"
#include "PluginCore/Context/PlumblineContext.h"
#include "PluginCore/Context/tests/ContextFixture.h"
#include "XqBase/Util/ResourceManager.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/Window.h"
#include "canvas/layout/LayoutFileLoader.h"
#include "controller/CanvasUICodeToken.h"
#include "editor/eqcontrol/BuiltInEqualizerViewController.h"
#include "editor/eqcontrol/RemoteEqualizerViewController.h"
#include "editor/eqcontrol/tests/RemotePeerFixture.h"
#include "editor/main/PluginFooterView.h"
#include "glass/controls/Button.h"
#include "glass/controls/LabelView.h"
#include "glass/controls/PopUpButton.h"
#include "glass/controls/ScrubText.h"
#include "glass/controls/ViewFactory.h"
#include "glass/core/Flex.h"
#include "glass/core/PropertyTypeData.h"
#include "glass/core/Window.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace FooterTest {

using XqCore::Private::String;

// The other instance as this one's messaging sees it: one publisher whose equalizer module is
// served from a peer value tree; each resolved key is kept current for as long as asked.
class PeerIPC : public Context::IPCInterface {
public:
    PeerIPC() : peer(8, {}) {}

    // Changing `published` alters only the next answer; nothing here emits `changed`, so a test
    // must do that itself for listeners to hear of it.
    std::vector<Publisher> GetPublishers() override { return published ? std::vector<Publisher>{{id, "Peer EQ"}} : std::vector<Publisher>{}; }
    std::optional<String> GetRemoteString(const Util::Uuid& who, const String& key) override
    {
        // One key of one publisher is known; another key or id gets nullopt. The answer is built
        // from 99 while the publisher's own id is built from 7, so the two cannot be mistaken for
        // each other.
        if (who == id && key == "veltrane2.mothershipUUID")
            return Util::UuidToString(ContextTest::UuidOf(99));
        return std::nullopt;
    }
    std::optional<float> GetRemoteFloat(const Util::Uuid& who, const String& key) override
    {
        if (who == id && key == "veltrane2.samplingRate")
            return 48000.0f;
        return std::nullopt;
    }
    Controller::KeyValueCoding& GetRemoteValues() override { return remote; }
    Connectable<>& PublishersChanged() override { return changed; }
    // A bare count with no floor: a removal without its matching add shows up as a negative
    // number.
    void AddInterestedView() override { ++views; }
    void RemoveInterestedView() override { --views; }
    int GetInterestedViewCount() const override { return views; }
    // All or nothing: values and subscriptions run parallel to the keys, and one key missing from
    // the peer's tree discards those already gathered. An empty key list for the right id resolves
    // to an empty result, not to nullopt.
    std::optional<Resolved> Resolve(const Util::Uuid& who, const std::vector<ResolveKey>& keys) override
    {
        if (who != id)
            return std::nullopt;
        Resolved resolved;
        for (const ResolveKey& key : keys) {
            Controller::KVCAny value = peer.root.LookupKeyPath(key.key.View());
            if (value.IsEmpty())
                return std::nullopt;
            resolved.values.push_back(value);
            // The value lives in the local tree and needs no refreshing, so the subscription is
            // only a non-null token.
            resolved.subscriptions.push_back(std::make_shared<int>(0));
        }
        return resolved;
    }

    Controller::BoolParam& Bypass() { return *peer.Get<Controller::BoolParam>("Bypass"); }

    Util::Uuid id = ContextTest::UuidOf(7);
    bool published = true;
    EqControlTest::PeerEqualizer peer;
    Controller::KeyValueCodingMap remote;
    Signal<> changed;
    int views = 0;
};

inline Glass::View::Rect R(float x, float y, float w, float h)
{
    return Glass::View::Rect(x, y, w, h);
}

inline void LayOut(const std::shared_ptr<Glass::View>& view)
{
    // Parents go first, since a view's layout places its children and each child then works from
    // its new frame.
    view->LayoutIfNeeded();
    for (const auto& child : view->GetChildren())
        LayOut(child);
}

struct FooterScene {
    // `window` null: a headless Glass window of 800 by 44.
    explicit FooterScene(std::function<std::shared_ptr<Glass::Window>(std::shared_ptr<UI::Canvas>)> makeWindow = nullptr)
    {
        XqTest::IsolatedRegistryRoots();
        Controller::InstallEqualizerViewControllers();
        Context::ContextSubsystems subsystems;
        // The factory captures its own reference to the member, not `this`, and ignores its
        // arguments. The context therefore talks to the very object the test holds as `ipc`.
        subsystems.makeIPCInterface = [ipc = ipc](auto, auto, auto, auto) { return ipc; };
        subsystems.makeBuiltInEqualizerController = [](Controller::KeyValueCodingMap& tree,
                                                        Context::ProcessingPredicate active, float rate)
            -> std::shared_ptr<Context::EqualizerViewController> {
            return Controller::MakeBuiltInEqualizerViewController(&tree, std::move(active), rate);
        };
        subsystems.connectToRemoteEqualizer = [](const std::shared_ptr<Context::IPCInterface>& ipc, Util::Uuid peer,
                                                 Context::ProcessingPredicate active, std::optional<String> name)
            -> std::shared_ptr<Context::EqualizerViewController> {
            return Controller::ConnectToRemoteEqualizer(ipc, peer, std::move(active), std::move(name));
        };
        // Must come before the context is made below, so that the context finds these factories
        // and not the earlier ones.
        Context::InstallContextSubsystems(std::move(subsystems));
        Glass::RegisterControlsPropertyTypes();
        UI::LayoutFileLoader::Install();
        Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");

        context = std::make_unique<Context::PlumblineContext>(token);
        // The context is given raw pointers to `modules` and `settings`, which are declared before
        // it and so outlive it.
        context->OnPostInit(&modules.set, &settings);
        // What the editor's opening does: the remote link needs an open editor, and the canvas's
        // tree offers the context's values to the layouts' key paths.
        context->OnEditorOpened();
        canvas->SetUICodeToken(token);
        canvas->SetLayoutFolder(String("UI/Layout"));
        // Each value keeps its key, so a path that starts with that key resolves from the canvas
        // as it does from the context's tree. The "dsp" branch is left out.
        for (const auto& [key, value] : *context->GetValueTree())
            if (key != "dsp")
                canvas->AddChild(key.StdString(), value);
        // The types have to be known to the serializer before a layout with such properties is
        // read.
        Glass::Private::GlobalPropertyData::RegisterAllTypes(canvas->GetPropertySerializer());
        Glass::ViewFactory factory(&canvas->GetWindowFactory());
        // A window maker receives the canvas already filled with the context's values, and must
        // return a window, since Show() is called on it straight away.
        window = makeWindow ? makeWindow(canvas)
                            : std::make_shared<Glass::Window>(R(0, 0, 800, 44), canvas, nullptr, Glass::Window::Options{});
        window->Show();
        footer = Glass::View::Make<Glass::PluginFooterView>(R(0, 0, 100, 100));
        // The 100 by 100 rectangle is only a start; layout replaces it with the full width and a
        // height of 44. Zero shrink keeps that height even where the column is too short.
        footer->GetFlex().SetFlexShrink(0.0f);
        footer->GetFlex().SetHeight(44.0f);
        footer->GetFlex().SetWidthPercent(100.0f);
    }
    ~FooterScene()
    {
        // Members would otherwise be destroyed only after this body, when the previous subsystems
        // are already back. Resetting them here, users before what they use, ends them while the
        // scene's own factories are still installed.
        footer.reset();
        window.reset();
        context.reset();
        Context::InstallContextSubsystems(previousSubsystems);
    }

    // In the window, then initialised, as the editor builds it.
    void Open()
    {
        window->GetRootView()->AddChild(footer);
        footer->Initialize(canvas.get(), context.get());
        // Comes last so that frames are valid when Open() returns. State set between construction
        // and Open() is what the footer sees when it is first bound.
        LayOut(window->GetRootView());
    }

    template <class T> T* Find(const std::string& id) const
    {
        return Glass::FindDescendantWithIdentifier<T>(footer, id);
    }
    bool Shown(const std::string& id) const
    {
        const Glass::View* view = Find<Glass::View>(id);
        // An id that is not found counts as not shown, so a misspelt one also answers false.
        return view && view->GetBackingView()->IsVisible();
    }
    Controller::BoolParam& UIBool(const char* key) const
    {
        // The key is relative to the UI state holder, without the holder's own name in front, and
        // must name an existing bool parameter.
        return *Controller::GetParam<Controller::BoolParam>(*context->GetUIStateHolder(), String(key));
    }
    Controller::BoolParam& BuiltInBypass() const
    {
        // This instance's own bypass; the peer's is PeerIPC::Bypass(). Reading both tells which
        // equalizer a click reached.
        return *Controller::GetParam<Controller::BoolParam>(modules.set, String("EQ.Bypass"));
    }
    // The pop-up's list as the footer gave it.
    Glass::CustomPopUpButtonController Selector() const
    {
        const auto* holder = Find<Glass::PopUpButton>("Plugin Selector Button")->GetPropertyHolder();
        const auto stored = holder->GetValue<std::optional<Glass::PopUpButtonController>>(String("Controller"));
        // Returned by value, so it is a snapshot: ask again after the list changes. boost::get
        // throws if the stored controller is of another kind.
        return boost::get<Glass::CustomPopUpButtonController>(*stored.value);
    }
    // Calls the list's own callback without opening the pop-up; the index counts within the list
    // as it stands at this call.
    void Choose(int index) const { Selector().selectIndex(index); }

    // Initialised before the constructor's body runs, so it holds what was installed before this
    // scene; the destructor puts it back.
    Context::ContextSubsystems previousSubsystems = Context::GetContextSubsystems();
    std::shared_ptr<PeerIPC> ipc = std::make_shared<PeerIPC>();
    std::shared_ptr<UI::CanvasUICodeToken> token = ContextTest::MakeToken();
    XqCore::Private::ConfigFileImpl settings{"SOFTWARE/Korvane/FooterTest"};
    ContextTest::ModuleSet modules;
    std::unique_ptr<Context::PlumblineContext> context;
    std::shared_ptr<UI::Canvas> canvas = std::make_shared<UI::Canvas>();
    std::shared_ptr<Glass::Window> window;
    std::shared_ptr<Glass::PluginFooterView> footer;
};

} // namespace FooterTest
