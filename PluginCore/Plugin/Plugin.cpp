/*
 * Builds one plug-in instance, connects it to the host and takes it apart again. Construct creates
 * the settings, task queue, executor map, UI tokens, context and DSP transform in dependency
 * order, and postInit later adds analytics and the debug transport. TearDown releases the same
 * members in a fixed order and serves both the destructor and a failed construction. Editor,
 * timer, transport and analytics come from process-wide factories that other layers install, so an
 * instance works without them. The remaining methods answer queries and forward gestures and
 * history calls to the base class.
 */
#include "PluginCore/Plugin/Plugin.h"

#include "PluginCore/Plugin/PluginDefinition.h"
#include "PluginCore/Plugin/PluginEvents.h"
#include "PluginCore/Plugin/PluginFactory.h"
#include "PluginCore/Plugin/PluginUICodeToken.h"
#include "XqBase/Util/File.h"
#include "XqBase/Util/ResourceManager.h"
#include "XqBase/Util/Shell.h"
#include "XqBase/common/BufferProfiler.h"
#include "XqBase/common/ConfigFileImpl.h"
#include "PluginCore/Context/PlumblineContextBase.h"
#include "PluginCore/Context/ProductActions.h"
#include "controller/ContextBase.h"
#include "dsp/chain/DSPSet.h"
#include "dsp/chain/HostParameterDescription.h"
#include "dsp/chain/Transform.h"
#include "platform/messages/ErrorMessageBox.h"
#include "platform/sysinfo/SystemInfo.h"
#include "tasks/ExecutionChannel.h"
#include "tasks/ExecutionContext.h"
#include "tasks/ExecutorMap.h"
#include "tasks/OperationChain.h"
#include "tasks/TaskQueue.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <utility>

using XqCore::Private::ConfigFileImpl;
using XqCore::Private::String;

namespace {

// Process-wide seams, installed once by later layers (or tests).
struct Seams {
    // Guards the function objects below, which instances on different threads may copy while a
    // layer installs a new one.
    std::mutex lock;
    PluginEditorFactory editor;
    PluginEditorDpiQuery editorDpi;
    PluginIdleTimerFactory timer;
    PluginDebugTransportFactory debugTransport;
    PluginAnalyticsFactory analytics;
};

// A function-local static is built on first use, so factories can be installed during static
// initialisation of other files.
Seams& GetSeams()
{
    static Seams seams;
    return seams;
}

// Returns a copy, so the caller runs the factory after the lock is released. A factory may
// therefore install or read seams itself without blocking on this mutex.
template <class F> F CopySeam(F Seams::*member)
{
    Seams& seams = GetSeams();
    std::lock_guard<std::mutex> guard(seams.lock);
    return seams.*member;
}

// A replacement affects later copies; objects that an earlier factory made stay as they are.
template <class F> void StoreSeam(F Seams::*member, F factory)
{
    Seams& seams = GetSeams();
    std::lock_guard<std::mutex> guard(seams.lock);
    seams.*member = std::move(factory);
}

// The process-wide allocation-tracking scope: none, one thread, or all threads.
constexpr std::uint64_t kTrackNone = 0;
constexpr std::uint64_t kTrackAllThreads = ~std::uint64_t(0);
// Shared by the instances of the process, unlike m_recordAllocations, which belongs to one
// instance.
std::atomic<std::uint64_t> g_allocationTracking{kTrackNone};

const char* const kLanguages[] = {"en", "ja", "de", "fr", "it", "es", "ko", "zh"};

// The UI timer's interval in milliseconds (the definition's value beside the default channel
// layout: 100 in this product).
std::uint32_t DefinitionTimerInterval(const XqPluginCore::PluginDefinition& definition)
{
    // Construct starts no timer when this is 0.
    return definition.GetReservedValueC();
}

} // namespace

void Plugin::SetEditorFactory(PluginEditorFactory factory)
{
    StoreSeam(&Seams::editor, std::move(factory));
}

void Plugin::SetEditorDpiQuery(PluginEditorDpiQuery query)
{
    StoreSeam(&Seams::editorDpi, std::move(query));
}

void Plugin::SetIdleTimerFactory(PluginIdleTimerFactory factory)
{
    StoreSeam(&Seams::timer, std::move(factory));
}

void Plugin::SetDebugTransportFactory(PluginDebugTransportFactory factory)
{
    StoreSeam(&Seams::debugTransport, std::move(factory));
}

void Plugin::SetAnalyticsFactory(PluginAnalyticsFactory factory)
{
    StoreSeam(&Seams::analytics, std::move(factory));
}

PluginEditorFactory Plugin::EditorFactory()
{
    return CopySeam(&Seams::editor);
}

PluginEditorDpiQuery Plugin::EditorDpiQuery()
{
    return CopySeam(&Seams::editorDpi);
}

// The parts of a normal instance, taken from the installed PluginFactory. The other constructor
// accepts different parts, and each creator may be left empty.
Plugin::Parts Plugin::FactoryParts()
{
    Parts parts;
    parts.createContext = [](Plugin&, std::shared_ptr<UI::CanvasUICodeToken> token) {
        return XqPluginCore::PluginFactory::Instance()->CreateContext(std::move(token));
    };
    parts.createTransform = [](Plugin& plugin) {
        return XqPluginCore::PluginFactory::Instance()->CreateTransform(&plugin);
    };
    return parts;
}

Plugin::Plugin(PluginHookCallbackFn hookCallback, PluginHookInstance* hookInstance, const String& corePath,
               const CoreStaticInfoParams& staticInfo, float sampleRate, std::uint32_t channelConfig, bool firstFlag,
               bool recordAllocations)
    : Plugin(hookCallback, hookInstance, corePath, staticInfo, sampleRate, channelConfig, firstFlag,
             recordAllocations, FactoryParts())
{
}

// The base class receives the definition first, since Construct reads paths, block size and
// channel defaults from it.
Plugin::Plugin(PluginHookCallbackFn hookCallback, PluginHookInstance* hookInstance, const String& corePath,
               const CoreStaticInfoParams& staticInfo, float sampleRate, std::uint32_t channelConfig, bool,
               bool recordAllocations, const Parts& parts)
    : XqPluginCore::PluginCore(hookCallback, hookInstance, corePath, staticInfo, parts.definition)
{
    try {
        Construct(sampleRate, channelConfig, recordAllocations, parts);
    } catch (...) {
        // The destructor does not run for a half-built object: take apart what exists, in order.
        TearDown();
        throw;
    }
}

// Runs once, from the constructor. The order matters: later steps use members made by earlier
// ones, and an exception anywhere leaves a partly filled object that TearDown must cope with.
void Plugin::Construct(float sampleRate, std::uint32_t channelConfig, bool recordAllocations, const Parts& parts)
{
    const XqPluginCore::PluginDefinition& definition = GetDefinition();

    m_recordAllocations = recordAllocations;
    // Marks the instance as being configured until the last lines of this function, together with
    // the base class's setup state.
    m_configuring.store(true);
    SetInSetupState(true);
    m_postInitialised = false;

    // Settings stores.
    String settingsPath = definition.GetSettingsPath();
    // Without a path in the definition, the maker and product code form it:
    // "SOFTWARE/<maker>/<product code>".
    if (settingsPath.empty())
        settingsPath = String("SOFTWARE/%1/%2").Arg(definition.GetMakerName()).Arg(definition.GetProductCodeText());
    m_settings = std::make_shared<ConfigFileImpl>(settingsPath);
    const String secondaryKey = definition.GetSecondarySettingsKey();
    // Optional: m_secondarySettings stays null without a key, and postInit then falls back to
    // m_settings.
    if (!secondaryKey.empty())
        m_secondarySettings =
            std::make_shared<ConfigFileImpl>(String("SOFTWARE/%1/%2").Arg(definition.GetMakerName()).Arg(secondaryKey));
    m_makerSettings = std::make_unique<ConfigFileImpl>(String("SOFTWARE/%1").Arg(definition.GetMakerName()));
    Util::ResourceManager::Instance().ApplyOverrideSettings(*m_settings);

    // Audio configuration; a creation record with an unusable one starts from the defaults.
    if (!IsAcceptableAudioConfiguration(sampleRate, static_cast<DSP::ChannelConfig>(channelConfig))) {
        // Both values are replaced even if just one was unusable: 44100 Hz with a bad channel
        // layout starts at 48000 Hz with the default layout.
        sampleRate = 48000.0f;
        channelConfig = definition.GetDefaultChannelConfig();
    }
    m_sampleRate = sampleRate;
    m_channelConfig = static_cast<DSP::ChannelConfig>(channelConfig);
    m_numChannels = DSP::GetNumChannels(m_channelConfig);
    SetSampleRate(sampleRate);
    SetMaxBlockSize(definition.GetMaximumBlockSize());
    // Needs m_numChannels, so it follows the channel configuration.
    sizeMissingChannelScratch();

    m_taskQueue = std::make_unique<Util::TaskQueue>(false);
    m_configurationChanged.store(true);

    m_allocLock = std::make_unique<Atomic::CriticalSection>(String("Plugin Memory Allocs"));
    m_hostGestureReporting = true;

    OperationChain::ExecutorMapOptions options;
    options.queueCapacity = 1024;
    // Registers the two channels between which setupMusicalContextPingPong moves its steps. The
    // map is shared so that the chain can refer to it weakly.
    m_executorMap = std::make_shared<OperationChain::ExecutorMap>(
        std::vector<std::int32_t>{static_cast<std::int32_t>(ExecutionChannel::Processing),
                                  static_cast<std::int32_t>(ExecutionChannel::UI)},
        options);

    m_sessionUuid = Util::MakeRandomUuid();

    // Two tokens over the same UI lock that differ in their reinstantiation mode: the context's UI
    // work uses the first, the idle timer the second.
    m_contextToken = std::make_shared<PluginUICodeToken>(GetUILock(), this,
                                                         PluginUICodeToken::SkipDuringReinstantiation);
    m_timerToken = std::make_shared<PluginUICodeToken>(GetUILock(), this,
                                                       PluginUICodeToken::RunDuringReinstantiation);

    if (parts.createContext)
        m_context = parts.createContext(*this, m_contextToken);
    if (m_context) {
        // The cast to PluginHost* matters: boost::any gives a value back only under its exact
        // stored type, so a stored Plugin* would not be found as a PluginHost*.
        m_context->SetHost(boost::any(static_cast<Context::PluginHost*>(this)));
        m_context->SetHistoryDelegate(this);
    }

    // The resource manager is shared by the process, so a later instance finds the resources
    // loaded and skips this.
    if (!Util::ResourceManager::Instance().IsLoaded())
        Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");

    m_loadMeter = std::make_unique<DSP::BufferProfiler>(String("Plugin"), std::nullopt, sampleRate);

    if (m_recordAllocations) {
        // Room for 100000 / 8 = 12500 entries, reserved before tracking is switched on, so the
        // reservation itself falls outside the tracked part.
        m_allocLog.reserve(100000 / sizeof(std::uint64_t));
        g_allocationTracking.store(kTrackAllThreads);
        m_allocReferenceA = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
    }

    m_transform.reset();
    if (parts.createTransform)
        m_transform = parts.createTransform(*this);
    // The context is optional but the transform is not. The exception reaches the constructor,
    // which calls TearDown and passes it on.
    if (!m_transform)
        throw std::runtime_error("The plug-in's DSP transform could not be created");

    m_automatableParams = m_transform->GetAutomatableParams();
    m_transform->Initialize();
    // Built after Initialize from the elements of the DSP set, and covers their parameters whether
    // or not they are automatable.
    if (DSP::DSPSet* set = GetDSPSet())
        m_auxParams = BuildAuxParams(*set);

    if (m_context) {
        // The two reconfiguration handlers below hold this bare pointer, so they must not run
        // after m_context has been reset.
        Context::ContextBase* context = m_context.get();
        // Hosts tell the track's name after creation too (VST 3 channel context), from any thread
        // and without a lock: the context reads it at the next idle round on the UI thread, so
        // the caller never waits for the UI lock, which state loads hold for long.
        TrackInfoChanged().Connect(*this, [this] { m_trackInfoPending.store(true); });
        m_transform->BeforeAudioConfiguration().Connect(*this, [context] { context->OnDSPWillReconfigure(); });
        m_transform->AfterAudioConfiguration().Connect(*this, [context] { context->OnDSPDidReconfigure(); });
    }

    ComputeLatency(1, false);
    ComputeLatency(0, false);

    const std::uint32_t interval = DefinitionTimerInterval(definition);
    if (interval != 0) {
        if (PluginIdleTimerFactory factory = CopySeam(&Seams::timer)) {
            // Held weakly, so the timer does not keep the token alive. Once TearDown has released
            // it, lock() gives null and a late round does nothing.
            std::weak_ptr<PluginUICodeToken> token = m_timerToken;
            m_timer = factory(interval, [this, token] {
                // The timer is the UI layer's: nothing thrown by one round may reach it.
                try {
                    // TryEnter does not insist: if the token cannot be entered, this round is
                    // dropped and the next interval tries again.
                    if (std::shared_ptr<UI::CanvasUICodeToken> held = token.lock())
                        if (auto sentry = UI::CanvasUICodeTokenSentry::TryEnter(held))
                            onIdle();
                } catch (...) {
                }
            });
        }
    }

    // Needs the finished transform and the settings store; the musical-context loop after it needs
    // the executor map.
    restorePersistentParameters();
    setupMusicalContextPingPong();

    m_configuring.store(false);
    SetInSetupState(false);
    // Recording covers construction only. The collected log stays in m_allocLog until
    // getPendingEvents hands it out.
    m_recordAllocations = false;
    g_allocationTracking.store(kTrackNone);
}

// Lists parameters in the order of the element map and, within an element, in the order of its
// parameters. Null elements are skipped, so positions count parameters rather than elements.
std::vector<DSP::AutomatableParam> Plugin::BuildAuxParams(DSP::DSPSet& set)
{
    std::vector<DSP::AutomatableParam> params;
    for (const auto& [name, element] : set.GetElementMap()) {
        if (!element)
            continue;
        for (const auto& [paramName, handle] : element->GetParams())
            params.push_back({name, paramName, DSP::DescribeHostParameter(handle, paramName)});
    }
    return params;
}

Plugin::~Plugin()
{
    TearDown();
}

// Also runs after a failed Construct, when any member from some point on may still be null, hence
// the tests before each use. The sequence is UI first, then the timer, stored parameters,
// executors, DSP and finally the settings.
void Plugin::TearDown()
{
    m_pendingEditorReinstantiation.store(false);

    {
        // UI work on the context's token stops here: the main window and the context go, and
        // neither token reaches the plug-in afterwards.
        struct Ownership {
            // A second reference to the token, so it can still be left at the end of the block.
            // The destructor does the leaving, which covers an exception from the resets in
            // between.
            std::shared_ptr<PluginUICodeToken> token;
            ~Ownership()
            {
                if (token)
                    token->Leave();
            }
        } ownership{m_contextToken};
        if (m_contextToken)
            m_contextToken->Enter();
        // The editor goes before the context, and both while the token is entered, so other work
        // on that token cannot run between the two resets.
        m_editor.reset();
        m_context.reset();
        m_editorKeep.reset();
        if (m_contextToken)
            m_contextToken->DetachPlugin();
        // Detached before the timer is destroyed, so a round that still fires no longer reaches
        // the plug-in through this token.
        if (m_timerToken)
            m_timerToken->DetachPlugin();
    }
    // Placed after the block, so the context token is no longer held while the timer is destroyed.
    m_timer.reset();

    if (m_transform) {
        try {
            // Has to run while the transform and the settings stores still exist. Exceptions are
            // swallowed because this code also runs from the destructor, where one that escaped
            // would end the process.
            storePersistentParameters();
        } catch (...) {
            // Settings that cannot be written are lost; the instance still goes away.
        }
    }

    m_publisher.reset();
    // Releasing the map ends the musical-context loop: its pending step is destroyed unrun.
    m_executorMap.reset();

    m_automatableParams.clear();
    m_auxParams.clear();
    m_contextToken.reset();
    m_timerToken.reset();
    m_objectPairs.clear();
    m_retainedElements.clear();

    // Background work of the elements ends before the elements do.
    if (m_taskQueue)
        m_taskQueue->WaitForAll();
    // The task queue object itself is released further down, so it outlives the elements that go
    // away here.
    m_transform.reset();

    m_allocLock.reset();
    m_allocLog.clear();
    m_parameterInterceptor = nullptr;
    m_analytics.reset();
    m_taskQueue.reset();
    m_loadMeter.reset();

    // The stores go last among the members. The opt-in handler shares ownership of one of them, so
    // that store may live on until the handler is gone.
    m_makerSettings.reset();
    m_secondarySettings.reset();
    m_settings.reset();
}

// Carries the host's musical context from the processing side to the UI without a lock. One step
// copies it on the Processing channel, the next stores it on the UI channel, and the loop starts
// over.
void Plugin::setupMusicalContextPingPong()
{
    // The chain holds the map weakly; a strong reference would keep the map alive through its own
    // queued step, and resetting m_executorMap would not end the loop.
    std::weak_ptr<OperationChain::ExecutorMap> map = m_executorMap;
    auto body =
        OperationChain::MakeChain(OperationChain::ContinueOnDeferred(map, ExecutionChannel::Processing),
                                  [this]() -> std::optional<HookMusicalContext> {
                                      // The call's copy, never the hook's record (which is gone
                                      // once the call returned).
                                      if (!m_hasContext)
                                          return std::nullopt;
                                      // Returned by value, so the UI step works on its own copy
                                      // while the next block may change m_contextCopy.
                                      return m_contextCopy;
                                  })
            .Then(OperationChain::ContinueOn(map, ExecutionChannel::UI),
                  [this](std::optional<HookMusicalContext> context) {
                      // An empty optional is stored too, so the UI side sees when the host gave no
                      // context.
                      m_uiContext = context;
                      // The Loop result asks Repeat for another round; nothing in this chain ends
                      // it by itself.
                      return OperationChain::LoopResult(OperationChain::Loop<>{});
                  });
    OperationChain::Execute(OperationChain::ExecutionContext(map, static_cast<int>(ExecutionChannel::UI)),
                            std::move(body).Repeat());
}

void Plugin::postInit()
{
    if (!m_analyticsCreated) {
        // Set before the work, so a repeated postInit adds no second set of handlers, even if the
        // first attempt threw. The steps after this block run on each call.
        m_analyticsCreated = true;
        // Analytics reads the host's name: make sure it was asked for once.
        try {
            if (HasHookCall())
                GetHostName();
        } catch (...) {
        }
        // The analytics listener is one handler of the context's action store: every event of the
        // instance reaches it through the store, like every other handler.
        XqBase::Store* store = GetContextStore();
        // Without a store no event could reach the listener, so analytics is not created at all.
        if (store) {
            // The user has seen the opt-in question: remember that the decision was made.
            std::shared_ptr<ConfigFileImpl> decisionStore = m_secondarySettings ? m_secondarySettings : m_settings;
            // Captures the store by shared pointer instead of this, so the handler does not depend
            // on the plug-in's members.
            store->AddHandler([decisionStore](const boost::any& event, XqBase::State) {
                // The pointer form of any_cast gives null for other event types, so they pass
                // through without an exception.
                if (boost::any_cast<Analytics::NotifyOptInDialogSeen>(&event))
                    decisionStore->SetBool("AnalyticsDecisionMade", true);
            });
            if (PluginAnalyticsFactory factory = CopySeam(&Seams::analytics))
                m_analytics = factory(*this);
            if (m_analytics) {
                std::shared_ptr<PluginAnalytics> analytics = m_analytics;
                store->AddHandler(
                    [analytics](const boost::any& event, XqBase::State state) { analytics->OnEvent(event, state); });
            }
        }
    }

    // Sent after the handlers are added, so that the analytics listener also receives the start
    // event.
    DeliverEvent(boost::any(Analytics::NotifyStarted{}));

    // Debug transport: a developer channel that lets another program drive the instance, so only
    // with the developer setting on.
    m_publisher.reset();
    // Read on each postInit after the old transport was dropped, so a repeated call picks up a
    // changed setting.
    if (IsDebugTransportEnabled()) {
        if (PluginDebugTransportFactory factory = CopySeam(&Seams::debugTransport)) {
            m_publisher = factory(*this, [this](std::span<const std::uint8_t> bytes) {
                // Asked for each message, because the sink on the host's side can be absent when
                // the transport sends.
                if (HasDebugTransportSink())
                    SendDebugTransport(bytes);
            });
        }
    }

    if (m_transform)
        m_transform->OnPostInit();
    if (m_context)
        m_context->OnPostInit(GetDSPSet(), m_settings.get());

    bool flag = false;
    int first = 0;
    int second = 0;
    bool answered = false;
    try {
        // A host without hook calls, a negative answer and an exception all end the same way: the
        // flag is false and both values are 0. Partly filled outputs are not used.
        answered = HasHookCall() && GetProcessingSetup(flag, first, second);
    } catch (...) {
        answered = false;
    }
    if (answered) {
        m_processingSetupFlag = flag;
        m_processingSetupValues = {first, second};
    } else {
        m_processingSetupFlag = false;
        m_processingSetupValues = {0, 0};
    }
    m_postInitialised = true;
}

// Emits the signal last, so its listeners run after the transform was told and the stop event was
// delivered.
void Plugin::uninitialize()
{
    if (m_transform)
        m_transform->OnUninitialize();
    DeliverEvent(boost::any(Analytics::NotifyStopped{}));
    m_uninitialised.Emit();
}

XqBase::Store* Plugin::GetContextStore() const
{
    // Gives null both for a missing context and for a context of another class; callers treat the
    // two alike.
    auto* context = dynamic_cast<Context::PlumblineContextBase*>(m_context.get());
    return context ? context->GetStore().get() : nullptr;
}

void Plugin::DeliverEvent(const boost::any& event)
{
    // Without a store the event is dropped silently.
    if (XqBase::Store* store = GetContextStore())
        store->DispatchAny(event);
}

bool Plugin::IsDebugTransportEnabled() const
{
    return m_settings && m_settings->GetBool("EnableDebugTransport", false);
}

void Plugin::debugTransportReceive(std::span<const std::uint8_t> bytes)
{
    // The setting is checked for each message, so turning it off stops reception at once. Turning
    // it on takes effect at the next postInit, which creates m_publisher.
    if (m_publisher && IsDebugTransportEnabled())
        m_publisher->Receive(bytes);
}

// Version "1.2" and build 345 in a VST3 host give "v1.2.345.<platform>.VST3". A resource override
// named "X" adds "+X" after the build number.
String Plugin::GetVersionText() const
{
    const XqPluginCore::PluginDefinition& definition = GetDefinition();
    String text = String("v%1.%2").Arg(definition.GetVersionText()).Arg(definition.GetBuildNumber());
    const String overrideName = Util::ResourceManager::Instance().GetOverrideName();
    if (!overrideName.empty())
        text = String("%1+%2").Arg(text).Arg(overrideName);
    return String("%1.%2.%3")
        .Arg(text)
        .Arg(XqPlatform::SysInfo::VersionPlatformName())
        .Arg(GetFormatTag(GetPluginFormat()));
}

String Plugin::GetFormatTag(std::uint32_t format)
{
    // The position is the format number: 2 is "VST", 11 is "VST3", and 12 or more gives "?".
    // Reordering the tags would mislabel formats.
    static const char* const kTags[] = {"SA",     "DX",     "VST",    "DPM-RT", "DPM-AS", "TDM",
                                        "AAX-RT", "AAX-AS", "AAX-TI", "AU",     "MAS",    "VST3"};
    return format < std::size(kTags) ? String(kTags[format]) : String("?");
}

String Plugin::GetLanguage() const
{
    const String code = m_settings ? m_settings->GetString("Lang", "en") : String("en");
    // Accepts the listed codes only, so the help file name is not built from an arbitrary settings
    // text: "pt" falls back to "en".
    for (const char* language : kLanguages) {
        if (code == String(language))
            return code;
    }
    return "en";
}

FilePath Plugin::GetHelpFilePath() const
{
    const XqPluginCore::PluginDefinition& definition = GetDefinition();
    return MakeHelpFilePath(definition.GetHelpFilePath(), definition.GetHelpFileName(), GetLanguage(),
                            m_settings ? m_settings->GetString("InstallPath", String()) : String(),
                            definition.GetMakerName(), definition.GetProductCodeText());
}

// Depends on its arguments and the Program Files folder, not on an instance. An explicit path wins
// and is used as it stands, without replacing %LANGUAGE.
FilePath Plugin::MakeHelpFilePath(const String& explicitPath, const String& fileName, const String& language,
                                  const String& installPath, const String& maker, const String& productCode)
{
    if (!explicitPath.empty())
        return FilePath(explicitPath);
    if (fileName.empty())
        return FilePath();
    // "Help_%LANGUAGE.pdf" with language "de" becomes "Help_de.pdf".
    const String name = fileName.Replace("%LANGUAGE", language);
    FolderPath folder(installPath);
    // Without a stored install path, the folder is assumed to be <Program Files>/<maker>/<product
    // code>.
    if (installPath.empty())
        folder = FolderPath(String("%1/%2/%3")
                                .Arg(FolderPath::GetProgramFilesFolder().GetStringWithSlash())
                                .Arg(maker)
                                .Arg(productCode));
    return folder.Append(name);
}

// True only when an existing file was handed to the system and that call succeeded. No configured
// help file is a quiet false.
bool Plugin::OpenHelp(std::uint64_t, std::uint32_t, std::uint64_t)
{
    const FilePath path = GetHelpFilePath();
    if (path.IsEmpty())
        return false;
    if (Util::File::Exists(path))
        return Util::OpenURLOrFile(path.GetString());
    // The message box appears only while an editor is open; otherwise the caller just gets false.
    if (m_editor) {
        const String text = String("The help file (%1) was not found. Please reinstall %2 in order to access its help "
                                   "file.")
                                .Arg(path.GetString())
                                .Arg(GetDefinition().GetProductName());
        Platform::MessageBox::ShowError("Help Not Found", text.View());
    }
    return false;
}

FolderPath Plugin::GetUserDataFolder() const
{
    const XqPluginCore::PluginDefinition& definition = GetDefinition();
    const FolderPath data = FolderPath::GetAppDataFolder(0);
    if (data.IsEmpty())
        return {};
    const FolderPath folder =
        data.AppendFolder(definition.GetMakerName()).AppendFolder(definition.GetProductCodeText());
    // Created on demand. A failed creation is ignored and the path is returned anyway, so callers
    // must expect that the folder may not exist.
    if (!folder.Exists())
        (void)folder.Create(true);
    return folder;
}

// Supports two calls: one with items null to learn the count, then one with a buffer. The buffer
// must hold at least m_allocLog.size() entries, as nothing here checks its size.
CoreRetval Plugin::getPendingEvents(PendingEventsData& data)
{
    std::lock_guard<Atomic::CriticalSection> guard(*m_allocLock);
    if (data.counterOut)
        *data.counterOut = m_allocRecordCount;
    if (data.constantOut)
        *data.constantOut = 200;
    if (data.itemCountOut)
        *data.itemCountOut = static_cast<std::uint32_t>(m_allocLog.size());
    data.value = m_allocReferenceA;
    data.pointer = m_allocReferenceB;
    if (data.items) {
        std::copy(m_allocLog.begin(), m_allocLog.end(), data.items);
        // Handing out the items empties the log and restarts the counter; a call that asks just
        // for counts changes neither.
        m_allocLog.clear();
        m_allocRecordCount = 0;
    }
    return CoreRetval::Success;
}

CoreRetval Plugin::storeHostValue(std::uint32_t value)
{
    m_hostValue = value;
    return CoreRetval::Success;
}

bool Plugin::processedRecently() const
{
    // False while a block is being processed at this moment. The const_cast is needed because
    // IsProcessingActive is not const.
    return const_cast<Plugin*>(this)->IsProcessingActive() && !m_processingNow.load();
}

std::int32_t Plugin::requestHostRefreshFromCore()
{
    return RequestHostRefresh();
}

void Plugin::setParameterInterceptor(ParameterInterceptor interceptor)
{
    m_parameterInterceptor = std::move(interceptor);
}

Atomic::CriticalSection& Plugin::GetProcessingLock()
{
    return GetProcessingCriticalSection();
}

DSP::ElementThreadID Plugin::GetCurrentThreadID()
{
    // While a reset runs, the thread stored here counts as the DSP thread whatever the base class
    // would say. A default-constructed id means that no reset is under way.
    const std::thread::id reset = m_resetThread.load();
    if (reset != std::thread::id() && reset == std::this_thread::get_id())
        return DSP::DSPThread;
    return DSP::PluginElementHost::GetCurrentThreadID();
}

void Plugin::sizeMissingChannelScratch()
{
    const std::size_t frames = std::max(1u, GetMaxBlockSize());
    // One zeroed block per channel, with channels capped at kMaxChannels and at least one frame: 2
    // channels of 512 frames take 1024 floats. It must be sized again when m_numChannels changes.
    m_missingChannelScratch.assign(static_cast<std::size_t>(std::min(m_numChannels, kMaxChannels)) * frames, 0.0f);
}

std::uint32_t Plugin::GetMaxBlockSize()
{
    return GetDefinition().GetMaximumBlockSize();
}

bool Plugin::isNotProcessingThread()
{
    // Goes through the override above, so a thread that performs a reset counts as processing.
    return GetCurrentThreadID() != DSP::DSPThread;
}

void Plugin::addObjectPair(PluginObjectPairMember* first, PluginObjectPairMember* second)
{
    if (!first || !second)
        return;
    // Stores bare pointers without owning them. Duplicates are kept, so each add needs its own
    // remove.
    m_objectPairs.emplace_back(first, second);
}

void Plugin::removeObjectPair(PluginObjectPairMember* first, PluginObjectPairMember* second)
{
    // The order within the pair counts: a pair added as (a, b) is not found as (b, a). An unknown
    // pair is ignored.
    const auto it = std::find(m_objectPairs.begin(), m_objectPairs.end(), std::make_pair(first, second));
    if (it != m_objectPairs.end())
        m_objectPairs.erase(it);
}

void Plugin::BeginParamGesture(DSP::Element* element, const String& parameter)
{
    // A null element makes this call, and the two gesture calls below, do nothing.
    if (element)
        beginParameterGesture(*element, parameter);
}

void Plugin::EndParamGesture(DSP::Element* element, const String& parameter)
{
    if (element)
        endParameterGesture(*element, parameter);
}

void Plugin::ParamChanged(DSP::Element* element, const String& parameter)
{
    if (element)
        performParameterGesture(*element, parameter);
}

DSP::DSPSet* Plugin::GetDSPSet() const
{
    // Null until Construct has made the transform and again after TearDown, so callers have to
    // test it.
    return m_transform ? m_transform->GetDSPSet() : nullptr;
}

bool Plugin::IsAnalyticsEnabled() const
{
    return m_analytics && m_analytics->IsEnabled();
}

std::shared_ptr<XqCore::Private::ConfigFileImpl> Plugin::GetConfigFile() const
{
    return m_settings;
}

void* Plugin::GetOpenEditorWindow() const
{
    return m_editor.get();
}

std::optional<XqCore::Private::String> Plugin::GetTrackName()
{
    try {
        // An exception from the host's hook is treated like a host without track names.
        if (HasHookCall())
            return GetHostTrackName();
    } catch (...) {
    }
    return std::nullopt;
}

// Merges bursts of changes: after the first, further calls post nothing until
// m_historyMessagePending is cleared. Without an editor window the change is not queued.
void Plugin::HistoryChanged()
{
    if (!m_editor || !m_editor->GetMessageWindow() || m_historyMessagePending)
        return;
    m_historyMessagePending = true;
    m_editor->PostEditorMessage(kEditorMessageHistory, 0);
}

std::uint32_t Plugin::GetHistoryStateVersion() const
{
    return GetDefinition().GetStateFormatVersion();
}

std::uint32_t Plugin::GetHistoryStateSize()
{
    // The last argument 1 must be the same here, in SaveHistoryState and in LoadHistoryState, so
    // that the size asked for fits the state written and read.
    return getStateSize(1);
}

bool Plugin::SaveHistoryState(std::uint32_t capacity, void* buffer)
{
    return saveState(capacity, static_cast<std::uint8_t*>(buffer), 1);
}

bool Plugin::LoadHistoryState(std::uint32_t size, const void* data, std::uint32_t version)
{
    // The version belongs to the stored data and comes from the caller, so a state saved under
    // another format version is passed on with its own number.
    return loadState(size, static_cast<const std::uint8_t*>(data), version, 1);
}

bool Plugin::CompareHistoryState(std::uint32_t size, const void* data, float tolerance, bool& equal)
{
    return compareState(size, static_cast<const std::uint8_t*>(data), tolerance, equal);
}
