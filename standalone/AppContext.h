#pragma once

#include "PluginCore/Context/PlumblineContextBase.h"
#include "XqBase/common/ConfigFileImpl.h"
#include "controller/ParamMemory.h"
#include "glass/core/Window.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace Analytics {
class AnalyticsManager;
}

namespace Context {

// What the program's context needs of the application that owns it. The application stores a
// pointer to it as the context's host value (SetHost(boost::any(static_cast<AppContextOwner*>(app))))
// before OnPostInit. UI thread.
class AppContextOwner {
public:
    virtual ~AppContextOwner() = default;
    virtual std::shared_ptr<XqCore::Private::ConfigFileImpl> GetSharedSettingsStore() const = 0;
    // The main window's native handle, the value browser's parent; null while there is none.
    virtual Glass::Window::NativeWindow GetMainWindowHandle() const = 0;
};

// The standalone program's context: the UI switches "Show Extra Meters Tray" and "Show Target
// Menu" and the chosen targets kept in the program's settings store, the developer
// override of the capture's load status (memory only, "Unspecified" at every start), the program's
// own usage analytics and the value browser over the main canvas.
// Threads: UI thread only, as the base.
class AppContext : public PlumblineContextBase {
public:
    // The load-status override's value meaning "no override".
    static constexpr unsigned kLoadStatusUnspecified = 4;
    static constexpr const char* kLoadStatusOverrideKey = "system-audio-device-load-status-override";

    explicit AppContext(const std::shared_ptr<UI::CanvasUICodeToken>& token);
    ~AppContext() override;

    void OnPostInit(DSP::DSPSetBase* dspSet, XqCore::Private::ConfigFileImpl* settings) override;
    void SetupPalette(UI::Canvas* canvas) override;
    // The main window has its content / is being destroyed.
    void OnUIOpened() { OnEditorOpened(); }
    void OnUIClosed() { OnEditorClosed(); }
    void OnEditorOpened() override;
    void OnEditorClosed() override;

    Controller::EnumParamMemory& GetLoadStatusOverride() { return *m_loadStatusOverride; }
    Controller::BoolParamMemory* GetAnalyticsSwitch() const { return m_analyticsEnabled.get(); }
    const std::shared_ptr<Analytics::AnalyticsManager>& GetAnalyticsManager() const { return m_analyticsManager; }

    // "analytics.db" in the program's folder below the maker's in the local application-data
    // folder; empty without a home folder.
    static std::filesystem::path AnalyticsDatabasePath();

    // Makes the analytics manager over the program's settings and database. The default is the
    // product's; tests give destinations of their own. Start-up only.
    using AnalyticsManagerFactory = std::function<std::shared_ptr<Analytics::AnalyticsManager>(
        XqCore::Private::ConfigFileImpl& settings, const std::filesystem::path& database)>;
    static void SetAnalyticsManagerFactory(AnalyticsManagerFactory factory);

private:
    void StartTrackingAnalytics();
    // The chosen targets and their blend, kept in the program's settings from one run to the next
    // as the plug-in keeps them in its session state: written when the window closes, given back
    // to the target list at start.
    void SaveTargetSelection() const;
    void RestoreTargetSelection();
    void OpenValueBrowser();
    AppContextOwner* GetOwner() const;

    XqCore::Private::ConfigFileImpl* m_settings = nullptr;
    Trackable m_trackableToken;
    std::shared_ptr<Analytics::AnalyticsManager> m_analyticsManager;
    std::unique_ptr<XqCore::Private::ConfigFileImpl> m_makerSettings;
    std::unique_ptr<Controller::BoolParamMemory> m_analyticsEnabled;
    std::unique_ptr<Controller::EnumParamMemory> m_loadStatusOverride;
    bool m_publishedDSP = false;
};

} // namespace Context
