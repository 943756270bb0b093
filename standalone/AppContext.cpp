/*
 * Binds the shared plug-in context to a program that runs on its own. OnPostInit takes the
 * settings store, and from it follow the usage analytics and the restored target selection;
 * opening the window publishes the "dsp" node on the canvas, and closing it saves the selection
 * and withdraws that node. Objects owned here are also reachable by key through the value tree and
 * the options map, so the destructor removes those entries before it destroys the objects.
 */
#include "standalone/AppContext.h"

#include "XqBase/Util/FolderPath.h"
#include "analytics/AnalyticsActionRouter.h"
#include "analytics/AnalyticsManager.h"
#include "analytics/InstanceAnalytics.h"
#include "analytics/ProductAnalyticsContext.h"
#include "canvas/core/Canvas.h"
#include "editor/ValueTreeTool.h"
#include "standalone/ProductInfo.h"

#include <boost/any.hpp>
#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace Context {

namespace {

using XqCore::Private::String;

// Taking the base pointer makes each caller's parameter object convert to KVCObject* before it is
// wrapped. Ownership stays with the context's unique_ptr members.
Controller::KVCAny ChildOf(Controller::KVCObject* object)
{
    return Controller::KVCAny(object);
}

// Where the target list's part of the session state lives between runs, one value per entry.
const String kTargetSelectionKey = "Session/ViewControllerState/";

// A function-local static is built on first use, so setting the factory does not depend on the
// order in which static objects are initialised. It stays empty until one is set, which selects
// the default manager.
AppContext::AnalyticsManagerFactory& ManagerFactory()
{
    static AppContext::AnalyticsManagerFactory factory;
    return factory;
}

} // namespace

// Read when a context starts its analytics, so a context already past OnPostInit keeps the manager
// it has. Passing an empty function brings back the default.
void AppContext::SetAnalyticsManagerFactory(AnalyticsManagerFactory factory)
{
    ManagerFactory() = std::move(factory);
}

AppContext::AppContext(const std::shared_ptr<UI::CanvasUICodeToken>& token)
    : PlumblineContextBase(token, std::make_shared<Controller::KeyValueCodingMap>()),
      m_makerSettings(XqCore::CreateMakerConfigFile())
{
    // The capture's statuses in value order, then "no override".
    const std::vector<String> names = {"InProgress", "Success", "ScreenCaptureKitUserPermissionNeeded",
                                       "ScreenCaptureKitUnknownFailure", "Unspecified"};
    // Five names for the values 0 to 4: "Unspecified" sits at index 4, which is
    // kLoadStatusUnspecified. A further status would go before it, and the constant would have to
    // move up with it.
    m_loadStatusOverride = std::make_unique<Controller::EnumParamMemory>(
        kLoadStatusUnspecified, value_range<unsigned int>{0u, kLoadStatusUnspecified}, names);
}

AppContext::~AppContext()
{
    // Runs before anything is torn down, while the members still exist.
    ShutDownTasks();
    if (Controller::KeyValueCodingMap* options = GetOptions())
        options->erase("analyticsEnabled");
    // The tree was given a pointer to the object that m_loadStatusOverride owns, so the entry has
    // to go before the reset below; the same holds for the options entry above and
    // m_analyticsEnabled.
    GetValueTree()->erase(kLoadStatusOverrideKey);
    m_loadStatusOverride.reset();
    m_analyticsEnabled.reset();
    m_makerSettings.reset();
}

AppContextOwner* AppContext::GetOwner() const
{
    // The pointer form of any_cast gives null instead of throwing when the host is empty or holds
    // another type. The match is exact: a pointer stored as the application's own class would not
    // be found, even if that class derives from AppContextOwner.
    AppContextOwner* const* owner = boost::any_cast<AppContextOwner*>(&GetHost());
    return owner ? *owner : nullptr;
}

void AppContext::OnPostInit(DSP::DSPSetBase* dspSet, XqCore::Private::ConfigFileImpl* settings)
{
    PlumblineContextBase::OnPostInit(dspSet, settings);
    if (PlumblineUIState* uiState = GetUIStateHolder()) {
        uiState->RegisterBoolParamConfigFile("Show Extra Meters Tray", false, settings);
        uiState->RegisterBoolParamConfigFile("Show Target Menu", false, settings);
    }
    SetupExtraMetersProcessingEnabled(dspSet);
    // Must be set before the analytics and the target selection are started below, as both return
    // at once while it is null. The store is not owned and has to outlive this context.
    m_settings = settings;
    GetValueTree()->emplace(kLoadStatusOverrideKey, ChildOf(m_loadStatusOverride.get()));
    StartTrackingAnalytics();
    RestoreTargetSelection();
    // The context outlives its own callback.
    SetKVCTool([this] { OpenValueBrowser(); });
}

void AppContext::SetupPalette(UI::Canvas* canvas)
{
    PlumblineContextBase::SetupPalette(canvas);
}

void AppContext::OnEditorOpened()
{
    PlumblineContextBase::OnEditorOpened();
    UI::Canvas* canvas = GetCanvas();
    // A "dsp" child that is already there belongs to someone else. Returning here leaves
    // m_publishedDSP false, so closing will not remove it.
    if (!canvas || !canvas->LookupKey("dsp").IsEmpty())
        return;
    const Controller::KVCAny dsp = GetValueTree()->LookupKey("dsp");
    if (dsp.IsEmpty())
        return;
    canvas->AddChild("dsp", dsp);
    m_publishedDSP = true;
}

void AppContext::SaveTargetSelection() const
{
    TargetListInterface* list = GetViewController();
    if (!m_settings || !list)
        return;
    // Each entry gets its own key, the prefix followed by its name, and keeps its type as text or
    // number. Values of other types are not stored.
    for (const auto& [name, value] : list->GetState()) {
        const String key = kTargetSelectionKey + name;
        if (const String* text = value.GetString())
            m_settings->SetString(key, *text);
        else if (const float* number = value.GetFloat())
            m_settings->SetFloat(key, *number);
    }
}

void AppContext::RestoreTargetSelection()
{
    TargetListInterface* list = GetViewController();
    if (!m_settings || !list)
        return;
    // The stored values are outside input: the list checks the paths against its targets and
    // ignores a non-finite amount, as it does for a session state.
    std::vector<String> names;
    // The names are used as relative to the prefix: it is put in front again to read a value,
    // while the state handed to the list uses the bare name, as GetState did.
    m_settings->GetValueNames(names, kTargetSelectionKey);
    Util::Dictionary state;
    for (const String& name : names) {
        const String key = kTargetSelectionKey + name;
        // NaN as the default marks "no number under this key", which sends the entry on to the
        // text lookup. Zero could not serve, being a value that may have been saved.
        const float number = m_settings->GetFloat(key, std::numeric_limits<float>::quiet_NaN());
        if (!std::isnan(number))
            state[name] = number;
        else if (const String text = m_settings->GetString(key, String()); !text.IsEmpty())
            state[name] = text;
    }
    // With nothing saved, as on a first run, the list is left as it is instead of being given an
    // empty state.
    if (!state.empty())
        list->SetState(state);
}

void AppContext::OnEditorClosed()
{
    // Reads the live target list, so it runs ahead of the base class's closing step.
    SaveTargetSelection();
    // Taken only for its before-serialisation signals.
    (void)PlumblineContextBase::GetDefaultState();
    PlumblineContextBase::OnEditorClosed();
    // Only what this context published goes: another owner's "dsp" stays.
    if (UI::Canvas* canvas = GetCanvas(); canvas && m_publishedDSP)
        canvas->RemoveChild(String("dsp"));
    // Cleared even when there is no canvas left, so a later opening decides afresh and a second
    // close removes nothing.
    m_publishedDSP = false;
}

// The file lies under the application-data folder, then the maker's folder, then one named by the
// application id. Asking for the path also creates that folder when it is missing, and the path is
// returned whether or not this succeeds.
std::filesystem::path AppContext::AnalyticsDatabasePath()
{
    const FolderPath data = FolderPath::GetAppDataFolder(1);
    if (data.IsEmpty())
        return {};
    const Plumbline::ProductInfo& info = Plumbline::GetProductInfo();
    const FolderPath folder = data.AppendFolder(String("Korvane, Inc.")).AppendFolder(info.applicationId);
    // Without its folder the queue cannot open its file; that is not the user's concern.
    if (!folder.Exists())
        (void)folder.Create(true);
    return std::filesystem::path(folder.GetString().StdString()) / "analytics.db";
}

void AppContext::StartTrackingAnalytics()
{
    if (!m_settings)
        return;
    const Plumbline::ProductInfo& info = Plumbline::GetProductInfo();
    const std::filesystem::path database = AnalyticsDatabasePath();
    // A factory that has been set gets the same settings and database path as the default, so it
    // can replace the destinations without touching the rest of the set-up.
    m_analyticsManager = ManagerFactory()
                             ? ManagerFactory()(*m_settings, database)
                             : Analytics::CreateAnalyticsManager(*m_settings, info.productName, true, database);

    Plumbline::ProductAnalyticsContext analyticsContext(GetStore(), nullptr);
    Analytics::SuperPropertyMap properties = analyticsContext.GetSuperProperties();
    const std::string version = fmt::format("{}.{}", fmt::format("{}.{}.{}", info.majorVersion, info.minorVersion,
                                                                 info.patchVersion),
                                            info.buildNumber);
    Analytics::MergeKeepingPresent(properties,
                                   Analytics::SuperPropertyMap{
                                       {"Product Target", Analytics::Constant(std::string("Application"))},
                                       {"Product Version", Analytics::Constant(version)},
                                       {"Product Name", Analytics::Constant(fmt::format("Veltrane {}", info.majorVersion))},
                                       {"SKU", Analytics::Constant(std::string("Standard"))},
                                   });

    // A local copy lets the callback below capture the store's pointer alone and not this context.
    XqCore::Private::ConfigFileImpl* settings = m_settings;
    auto router = std::make_unique<Analytics::AnalyticsActionRouter>(
        m_analyticsManager, analyticsContext.GetEventTrackers(), std::move(properties),
        Analytics::PersistentState(m_makerSettings.get()), settings,
        [settings] { settings->SetBool("AnalyticsDecisionMade", true); });
    auto analytics = std::make_shared<Analytics::InstanceAnalytics>(m_analyticsManager, std::move(router));
    // The handler's copy of the shared pointer is what keeps the InstanceAnalytics object alive
    // after this function returns; no member holds it.
    GetStore()->AddHandler([analytics](const boost::any& event, XqBase::State state) { analytics->OnEvent(event, state); });

    // Starts from the manager's current state, and the signal is connected only afterwards, so
    // setting up the switch does not itself post a choice.
    m_analyticsEnabled = std::make_unique<Controller::BoolParamMemory>(m_analyticsManager->IsEnabled());
    m_analyticsEnabled->GetValueChangedSignal().Connect(m_trackableToken.GetToken(), [this](const bool& enabled) {
        PostAnalyticsChoice(enabled);
    });
    // Without an options map the switch still exists and is reached through GetAnalyticsSwitch.
    if (Controller::KeyValueCodingMap* options = GetOptions())
        options->emplace("analyticsEnabled", ChildOf(m_analyticsEnabled.get()));
}

// Needs a canvas to browse and does nothing without one. An owner is optional: if the host value
// holds none, the window is made with no settings store and no parent.
void AppContext::OpenValueBrowser()
{
    UI::Canvas* canvas = GetCanvas();
    if (!canvas)
        return;
    const AppContextOwner* owner = GetOwner();
    std::shared_ptr<XqCore::Private::ConfigFileImpl> settings = owner ? owner->GetSharedSettingsStore() : nullptr;
    const Glass::Window::NativeWindow parent = owner ? owner->GetMainWindowHandle() : nullptr;
    std::shared_ptr<ToolWindow> window = UI::MakeValueTreeToolWindow(*canvas, std::move(settings), parent);
    // The window is handed over before it is shown, and a null result is handed over too, so only
    // Show needs the check.
    SetKVCToolWindow(window);
    if (window)
        window->Show();
}

} // namespace Context
