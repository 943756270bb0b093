/*
 * Assembles an instance's context: the value tree and its store, the link to other instances,
 * background tasks, and the controllers that work on the DSP set. The constructor publishes the
 * peer values and starts the communication; OnPostInit later takes the DSP set and builds the
 * controllers in the order they depend on each other. From then on changes travel by signals, and
 * many end as actions posted to the store. OnIdle drives what has to be polled, and the editor
 * calls decide which values the canvas sees. Optional parts come from factories in
 * ContextSubsystems, so most uses check for null.
 */
#include "PluginCore/Context/PlumblineContextBase.h"

#include "PluginCore/Context/PluginHost.h"
#include "PluginCore/Context/ProductActions.h"
#include "PluginCore/Context/UICodeTokenHolds.h"
#include "PluginCore/ProductConstants.h"
#include "controller/ParamMemoryStorage.h"
#include "dsp/chain/DSPSet.h"
#include "dsp/element/ElementImpl.h"
#include "tasks/TaskMaster.h"
#include "tasks/TaskQueue.h"

namespace Context {

namespace {

// Made on the heap and never destroyed: instances that a host ends from an exit handler still
// read it, also when the core was loaded after that handler was set.
const std::vector<String>& kSpectrumTypeNames =
    *new std::vector<String>{"Linear", "1/3 Octave", "Critical", "Full Octave"};

// Both ends are valid indices: four names give 0 to 3.
value_range<unsigned int> SpectrumTypeRange()
{
    // An empty table gives the empty range 1 to 0.
    const auto count = static_cast<unsigned int>(kSpectrumTypeNames.size());
    return {count == 0 ? 1u : 0u, count == 0 ? 0u : count - 1};
}

Controller::KVCAny ChildValue(Controller::KVCObject* child)
{
    return Controller::KVCAny(child);
}

} // namespace

// The map is made here so that the delegated constructor can hand the same one to the store and
// the value tree.
PlumblineContextBase::PlumblineContextBase(const std::shared_ptr<UI::CanvasUICodeToken>& token)
    : PlumblineContextBase(token, std::make_shared<Controller::KeyValueCodingMap>())
{
}

// The store copies the map pointer and m_valueTree then moves from it. Members initialise in
// declaration order, so the store has to be declared before the tree.
PlumblineContextBase::PlumblineContextBase(const std::shared_ptr<UI::CanvasUICodeToken>& token,
                                           std::shared_ptr<Controller::KeyValueCodingMap> valueMap)
    : ContextBase(token),
      m_store(std::make_shared<XqBase::Store>(valueMap)),
      m_instanceUUID(Util::MakeRandomUuid()),
      m_peerVersion(kPeerVersion),
      m_peerName(PluginCore::kFullProductName),
      m_valueTree(std::move(valueMap)),
      m_selectedEQ(Controller::MakeParamMemoryStorage<String>(String())),
      m_connectionList(Controller::MakeParamMemoryStorage<std::vector<ConnectionSelection>>({})),
      m_spectrumType(0u, SpectrumTypeRange(), kSpectrumTypeNames),
      m_globalUI(PluginCore::kParamsHolderName),
      m_editorVisible(false)
{
    const ContextSubsystems& subsystems = GetContextSubsystems();

    // Before this instance is published: a peer checks the version once, when it sees it appear.
    m_peerValues.emplace("version", ChildValue(&m_peerVersion));
    m_peerValues.emplace("name", ChildValue(&m_peerName));
    m_valueTree->emplace(kPeerValuesKey, ChildValue(&m_peerValues));

    // The callbacks hold the token themselves and do not touch the context.
    const std::shared_ptr<UI::CanvasUICodeToken> uiToken = token;
    m_messageClient = std::make_shared<IPC::MessageClient_SharedDataMux>(
        44100.0f, 2u, [uiToken] { return UICodeTokenHolds::EnterUnlessRefused(uiToken); },
        [uiToken] { return UICodeTokenHolds::Suspend(uiToken); }, XqCore::Private::checked_value<String>());

    const std::vector<String> keys = {"veltrane2.name"};
    // The message client already exists because the interface is built on it. AcceptPeer is handed
    // over as the test for which instances count as peers.
    if (subsystems.makeIPCInterface)
        m_ipc = subsystems.makeIPCInterface(m_valueTree, m_messageClient, keys, &PlumblineContextBase::AcceptPeer);
    if (!m_ipc)
        m_ipc = std::make_shared<LocalIPCInterface>();
    m_eqConnection = std::make_shared<OneToOneConnection>(m_ipc);

    m_taskQueue = std::make_shared<Util::TaskQueue>(false);
    m_taskMaster = std::make_unique<Tasks::TaskMaster>([queue = m_taskQueue] { return queue; });
    // Made after the queue and the task master, as it takes both.
    if (subsystems.makeReferenceController)
        m_referenceController = subsystems.makeReferenceController(m_taskQueue, *m_taskMaster);

    m_selectedEQ.SetDefaultValue(String());
    m_spectrumType.SetDefaultValue(0);

    m_selectedEQ.GetValueChangedSignal().Connect(*this, [this](const String& text) { OnSelectedEQChanged(text); });

    m_globalUI.RegisterFloatParam("PluginHeight", 600.0f, {600.0f, 1080.0f});
    m_globalUI.RegisterFloatParam("PluginWidth", 800.0f, {800.0f, 1920.0f});
    m_valueTree->emplace(PluginCore::kGlobalUIKey, ChildValue(&m_globalUI));

    // The signal tells only of later changes, so the first list is made by the direct call.
    m_ipc->PublishersChanged().Connect(*this, [this] { RefreshConnectionList(); });
    RefreshConnectionList();
}

PlumblineContextBase::~PlumblineContextBase()
{
    ShutDownTasks();
}

// Runs at most once. A derived destructor calls it while its own members still exist, and the base
// destructor's call then does nothing. Cancelling comes first, then the wait for the queue, so
// that no task is left running on members about to be destroyed.
void PlumblineContextBase::ShutDownTasks()
{
    if (m_tasksShutDown)
        return;
    m_tasksShutDown = true;
    if (m_taskMaster)
        m_taskMaster->CancelAll();
    if (m_taskQueue)
        m_taskQueue->WaitForAll();
}

PluginHost* PlumblineContextBase::GetPluginHost() const
{
    const boost::any host = GetHost();
    // The cast matches the exact stored type: a pointer stored as the plug-in's own class would
    // give null here, as does an empty host value. Hence the cast to PluginHost* where the host is
    // set.
    PluginHost* const* plugin = boost::any_cast<PluginHost*>(&host);
    return plugin ? *plugin : nullptr;
}

void PlumblineContextBase::PostAction(boost::any action) const
{
    m_store->DispatchAny(action);
}

void PlumblineContextBase::PostAnalyticsChoice(bool enabled) const
{
    if (enabled)
        PostAction(Analytics::EnableAnalytics{});
    else
        PostAction(Analytics::DisableAnalytics{});
}

// Other instances see this name. A missing host, an untold track or an empty track name all fall
// back to the product name.
void PlumblineContextBase::OnHostTrackInfoChanged()
{
    PluginHost* host = GetPluginHost();
    const std::optional<String> track = host ? host->GetTrackName() : std::nullopt;
    m_peerName.Set(track && !track->IsEmpty() ? *track : String(PluginCore::kFullProductName));
}

// AcceptPeer and the key list in the constructor spell this prefix out in "veltrane2.version" and
// "veltrane2.name", so all of them must change together.
const String& PlumblineContextBase::kPeerValuesKey = *new String("veltrane2");
const String& PlumblineContextBase::kPeerVersion = *new String("2.0");

bool PlumblineContextBase::AcceptPeer(IPCInterface& ipc, Util::Uuid instance)
{
    const std::optional<String> version = ipc.GetRemoteString(instance, "veltrane2.version");
    if (!version)
        return false;
    // Only the part before the first dot decides: "2.0" and "2.7" are accepted, "3.0" and "20.1"
    // are not. A peer that gives no version is refused above.
    const std::vector<String> parts = version->Split('.');
    return !parts.empty() && parts.front() == "2";
}

// Empty text, "__builtin__" and text that parses to the nil identifier all mean no remote target.
void PlumblineContextBase::OnSelectedEQChanged(const String& text)
{
    std::optional<Util::Uuid> target;
    if (!text.IsEmpty() && text != "__builtin__") {
        const Util::Uuid parsed = Util::ParseUuid(text.View());
        if (!parsed.is_nil())
            target = parsed;
    }
    m_eqConnection->SetTargetPeer(target);
    // Called directly because the connection may not change: going from empty to "__builtin__"
    // leaves the target empty both times and emits no peer signal, yet the selection differs.
    UpdateLinkMode();
}

bool PlumblineContextBase::IsProcessingAudio() const
{
    // The first element's host answers for the whole set. No set, no elements, an element of
    // another type or one without a host all count as not processing.
    if (!m_dspSet || m_dspSet->GetElementMap().empty())
        return false;
    auto* element = dynamic_cast<DSP::ElementImpl*>(m_dspSet->GetElementMap().begin()->second.get());
    DSP::ElementHost* host = element ? element->GetHost() : nullptr;
    return host && host->IsProcessingActive();
}

void PlumblineContextBase::OnPostInit(DSP::DSPSetBase* dspSet, XqCore::Private::ConfigFileImpl* settings)
{
    const ContextSubsystems& subsystems = GetContextSubsystems();

    // The assistant follows the target list and the recorder: it goes before either is replaced.
    m_agent.reset();
    m_dspSet = dspSet;
    // The host value is stored only after construction, so this is the first point at which the
    // track name can be asked for.
    OnHostTrackInfoChanged();
    bool hasAltSolo = false;
    bool hasEQ = false;
    if (dspSet) {
        const auto& modules = dspSet->GetElementMap();
        // The first module's rate stands for the set; without modules the earlier value is kept.
        if (!modules.empty() && modules.begin()->second)
            m_samplingRate = modules.begin()->second->GetSamplingRate();
        // A key may be present with a null module, so both are checked before the solo or
        // equalizer is offered.
        hasAltSolo = modules.count(DSP::DSPSet::kAltSolo) && modules.at(DSP::DSPSet::kAltSolo);
        hasEQ = modules.count(DSP::DSPSet::kEQ) && modules.at(DSP::DSPSet::kEQ);
        m_valueTree->emplace("dsp", ChildValue(dspSet));
    }

    m_uiState = std::make_unique<PlumblineUIState>("Plumb Line UI", settings);
    m_uiState->RegisterBoolParam("Show Blender", false);
    Controller::BoolParam* showBlender = Controller::GetParam<Controller::BoolParam>(*m_uiState, "Show Blender");

    if (m_referenceController) {
        m_referenceController->PendingReferenceReporter().GetValueChangedSignal().Connect(
            *this, [this, showBlender](const PendingReference& pending) {
                // Only a blended curve is handled here: its arrival reports the new target and
                // closes the blender. A live capture is reported earlier, when it starts waiting
                // for audio.
                if (!std::holds_alternative<PendingReference::BlendedCurve>(pending))
                    return;
                PostAction(Plumbline::Actions::CustomTargetCreationStarted{"Blender"});
                if (showBlender)
                    showBlender->SetValue(false);
            });
    }

    m_viewController.reset();
    // The list takes plain pointers to the value tree, the reference controller and the blender
    // switch, which is why all of these are set up first.
    if (subsystems.makeTargetList)
        m_viewController =
            subsystems.makeTargetList(TargetListSetup{dspSet, m_valueTree.get(), m_referenceController.get(),
                                                      showBlender, hasAltSolo});

    if (m_referenceController && m_viewController) {
        auto& names = m_referenceController->ReferenceNamesReporter();
        // The handler below keeps a reference to the reporter. The flag is shared by both lambdas,
        // so once the reporter is destroyed the handler no longer touches it.
        auto alive = std::make_shared<bool>(true);
        names.DestroyedSignal().Connect(*this, [alive] { *alive = false; });
        names.GetValueChangedSignal().Connect(*this, [this, alive, &names](const std::vector<std::string>&) {
            if (*alive && m_viewController)
                m_viewController->UpdateReferenceList(names.GetValue());
        });
        m_viewController->UpdateReferenceList(names.GetValue());
    } else if (m_viewController) {
        // Without a collection there are no custom targets, but the built-in ones are listed.
        m_viewController->UpdateReferenceList({});
    }

    if (m_referenceController) {
        // The list selects the new target before the actions go out. The saved action precedes the
        // selected one, and undetected classes are sent as empty strings.
        m_referenceController->ReferenceSaved().Connect(*this, [this](const String& name) {
            if (m_viewController)
                m_viewController->SelectUserReference(name);
            const std::optional<DetectedClasses> classes = m_referenceController->FindDetectedClasses(name);
            PostAction(Plumbline::Actions::CustomTargetSaved{name, classes ? classes->genre : String(),
                                                             classes ? classes->instrument : String()});
            PostAction(Plumbline::Actions::TargetCurveSelected{name});
        });
        m_referenceController->ReferenceRemoved().Connect(*this, [this](const String& name) {
            if (m_viewController)
                m_viewController->DropReferenceControllers(name);
        });
        m_referenceController->CustomTargetCreationStarted().Connect(*this, [this](const String& source) {
            PostAction(Plumbline::Actions::CustomTargetCreationStarted{source});
        });
    }

    m_capture.reset();
    if (subsystems.makeCapture)
        m_capture = subsystems.makeCapture(dspSet);
    if (m_capture) {
        if (Controller::KeyValueCoding* node = m_capture->GetValueNode())
            m_valueTree->emplace("capture", ChildValue(node));
        // Two phases matter. Waiting for audio reports the start of a new target, and awaiting
        // save passes the finished record on as the pending reference.
        m_capture->StateChanged().Connect(*this, [this](const CaptureState& state) {
            if (state.phase == CaptureState::Phase::WaitingForAudio)
                PostAction(Plumbline::Actions::CustomTargetCreationStarted{"Live Capture"});
            else if (state.phase == CaptureState::Phase::AwaitingSave && m_referenceController)
                m_referenceController->SetPendingReference(PendingReference::CapturedAudio{state.capturedRecord});
        });
    }

    if (auto* impl = dynamic_cast<DSP::DSPSetImpl*>(dspSet))
        if (DSP::Meter::MeterSet* meters = impl->GetMeterSet())
            m_valueTree->emplace("meter", ChildValue(meters));
    m_valueTree->emplace("remote", ChildValue(&m_ipc->GetRemoteValues()));
    m_valueTree->emplace("Plumb Line UI", ChildValue(m_uiState.get()));

    m_featureFlags = std::make_unique<Controller::SerializedParamsHolder>("feature");
    m_featureFlags->RegisterBoolParam("OqAgentFeatureFlag", false);
    m_valueTree->emplace(m_featureFlags->GetName(), ChildValue(m_featureFlags.get()));

    m_valueTree->emplace("kvctool", Controller::KVCAny(&m_kvcTool));

    if (subsystems.makeAssistant) {
        // The set is looked up on each call rather than captured, so the recorder follows
        // m_dspSet. It is null when the set is of another type.
        auto recorder = [this]() -> Tavi::CircularAudioRecorder* {
            auto* set = dynamic_cast<DSP::DSPSet*>(m_dspSet);
            return set ? set->GetAnalysisCircularAudioRecorder() : nullptr;
        };
        // The assistant comes after the target list, the capture and the reference controller
        // because its setup carries pointers to some of these.
        m_agent = subsystems.makeAssistant(AssistantSetup{settings, m_taskQueue, dspSet, std::move(recorder),
                                                          m_referenceController.get(), m_store,
                                                          m_viewController.get(), &m_connectionList, &m_selectedEQ});
    }
    if (m_agent)
        if (Controller::KeyValueCoding* node = m_agent->GetValueNode())
            m_valueTree->emplace("oqagent", ChildValue(node));

    m_options = std::make_unique<Controller::KeyValueCodingMap>();
    m_valueTree->emplace("options", ChildValue(m_options.get()));

    if (hasEQ) {
        if (subsystems.makeBuiltInEqualizerController)
            m_builtInEQController = subsystems.makeBuiltInEqualizerController(
                *m_valueTree, [this] { return IsProcessingAudio(); }, m_samplingRate);
        // An existing selection is kept. Only an empty one becomes the built-in equalizer, and
        // this runs OnSelectedEQChanged through the signal connected in the constructor.
        if (m_selectedEQ.GetValue().IsEmpty())
            m_selectedEQ.SetValue("__builtin__");
    }
    // The list was first made before the built-in equalizer existed; without this its entry would
    // wait for the next change of the publishers.
    RefreshConnectionList();

    // PeerAboutToChange comes while the old peer is still the connected one, so the remote
    // equalizer is let go before the switch. The link mode is worked out after it, with the new
    // peer in place.
    m_eqConnection->PeerAboutToChange().Connect(*this, [this] { DisconnectRemoteEQ(); });
    m_eqConnection->PeerChanged().Connect(*this, [this] { UpdateLinkMode(); });
    m_editorOpened.Connect(*this, [this] { UpdateLinkMode(); });
    m_editorClosed.Connect(*this, [this] { UpdateLinkMode(); });
}

// Lets the vocals detector work only while its result can be seen. The caller must have registered
// the tray switch already.
void PlumblineContextBase::SetupExtraMetersProcessingEnabled(DSP::DSPSetBase* dspSet)
{
    if (!m_uiState)
        return;
    Controller::BoolParam* tray = Controller::GetParam<Controller::BoolParam>(*m_uiState, "Show Extra Meters Tray");
    if (!tray)
        return;
    tray->GetValueChangedSignal().Connect(*this, [this](const bool& visible) {
        PostAction(Plumbline::Actions::ExtraMetersTrayToggled{visible});
    });

    // The module is looked up at each change, and a set without it is left alone. An open tray in
    // a minimised editor gives true and false, so processing is off.
    auto apply = std::make_shared<std::function<void(bool, bool)>>([dspSet](bool shown, bool visible) {
        if (!dspSet)
            return;
        const std::shared_ptr<DSP::Element> module = dspSet->FindElement(DSP::DSPSet::kVocalsLUFSDetector);
        // The value reaches the processing side through the module's command mailbox.
        if (module && module->GetNumParams() > 0)
            module->SetParamValueByID(DSP::UIThread, "ProcessingEnabled", DSP::ParamValue(shown && visible));
    });
    // One flag serves both switches because each update reads both: when either is destroyed,
    // changes of the other must stop reading it.
    auto alive = std::make_shared<bool>(true);
    Controller::BoolParam* visible = &m_editorVisible;
    const auto update = [alive, apply, tray, visible] {
        if (*alive)
            (*apply)(tray->GetValue(), visible->GetValue());
    };
    for (Controller::BoolParam* reporter : {tray, visible}) {
        reporter->DestroyedSignal().Connect(*this, [alive] { *alive = false; });
        reporter->GetValueChangedSignal().Connect(*this, [update](const bool&) { update(); });
    }
    // Sends the starting state, since the signals report only later changes.
    update();
}

EditorCanvas* PlumblineContextBase::GetEditorCanvas() const
{
    const ContextSubsystems& subsystems = GetContextSubsystems();
    return m_canvas && subsystems.editorCanvas ? subsystems.editorCanvas(m_canvas) : nullptr;
}

void PlumblineContextBase::SetupPalette(UI::Canvas* canvas)
{
    // Stored before the lookup below, because GetEditorCanvas reads m_canvas.
    m_canvas = canvas;
    EditorCanvas* editor = GetEditorCanvas();
    if (!editor)
        return;
    editor->RegisterStandardFonts(0);
    editor->SetFont(6, "Arial", 15.0f);
    editor->SetFont(7, "Arial", 18.0f);
    editor->InstallProductPalette();
    editor->SetHoverHelpDelay(1500);
    editor->RegisterWindowClasses();
}

void PlumblineContextBase::OnEditorOpened()
{
    // The values are on the canvas before m_editorOpened is emitted and leave it after
    // m_editorClosed, so handlers of both signals run while they are there. Both loops must skip
    // the same key.
    if (EditorCanvas* editor = GetEditorCanvas())
        for (const auto& [key, value] : *m_valueTree)
            if (key != "dsp")
                editor->AddValue(key, value);
    m_editorOpen = true;
    m_ipc->AddInterestedView();
    m_editorVisible.SetValue(true);
    m_editorOpened.Emit();
}

void PlumblineContextBase::OnEditorClosed()
{
    m_editorOpen = false;
    // The value-tree tool is owned by the editor's window and goes with it, as owned windows do;
    // kept, it would hold the display connection of an editor that has closed.
    m_kvcToolWindow.reset();
    // The check keeps a close without a matching open from taking the count below zero.
    if (m_ipc->GetInterestedViewCount() > 0)
        m_ipc->RemoveInterestedView();
    m_editorWindow.reset();
    if (GetPluginHost())
        m_editorVisible.SetValue(false);
    m_editorClosed.Emit();
    if (EditorCanvas* editor = GetEditorCanvas())
        for (const auto& [key, value] : *m_valueTree)
            if (key != "dsp")
                editor->RemoveValue(key);
}

bool PlumblineContextBase::IsEditorViewVisible() const
{
    const std::shared_ptr<EditorView> view = m_editorWindow.lock();
    // A view that is gone, minimised or obscured counts as not visible, which also stops the extra
    // meters' processing.
    return view && !view->IsMinimised() && !view->IsObscured();
}

void PlumblineContextBase::SetEditorWindow(std::weak_ptr<EditorView> view)
{
    m_editorWindow = std::move(view);
    m_editorVisible.SetValue(IsEditorViewVisible());
}

void PlumblineContextBase::OnIdle()
{
    // Assumes the constructor made the task master; the other parts are optional and are checked
    // before each call.
    m_taskMaster->Update();
    if (m_referenceController)
        m_referenceController->Tick();
    if (m_capture)
        m_capture->Tick();
    // Without a window there is nothing to poll, so the value set by OnEditorOpened stands until
    // SetEditorWindow supplies one.
    if (!m_editorWindow.expired()) {
        const bool visible = IsEditorViewVisible();
        if (visible != m_editorVisible.GetValue())
            m_editorVisible.SetValue(visible);
    }
    if (m_viewController)
        m_viewController->Tick();
    if (m_agent)
        m_agent->Update();
}

} // namespace Context
