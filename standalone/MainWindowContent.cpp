/*
 * Adapts the editor's shared main window to the MainWindowContent interface. The view exists from
 * construction on, so it can join a window before Initialize hands it the canvas, frame and
 * context. The tray callbacks are moved into the view's own members, and the tray states are read
 * back from its parameters on every query.
 */
#include "standalone/MainWindowContent.h"

#include "controller/BoolParam.h"
#include "editor/main/SharedMainWindow.h"

namespace Plumbline {

namespace {

// The editor's shared main window as the program's window uses it.
class SharedContent : public MainWindowContent {
public:
    SharedContent() : m_view(Glass::View::Make<UI::SharedMainWindow>(Glass::View::Rect(0.0f, 0.0f, 100.0f, 100.0f))) {}

    std::shared_ptr<Glass::View> GetView() const override { return m_view; }

    void Initialize(const Setup& setup) override
    {
        // A call without a canvas, frame or context returns before the flag is set, so a later
        // complete call still takes effect; after that one, further calls do nothing.
        if (m_initialized || !setup.canvas || !setup.frame || !setup.context)
            return;
        m_initialized = true;
        // The settings go over as a raw pointer, without a share in their ownership, and the
        // window as null if it is already gone.
        m_view->Initialize(setup.canvas, setup.frame, setup.context, setup.audioCanvas, setup.settings.get(),
                           setup.versionText, setup.footer, setup.window.lock(), setup.analyticsSwitch);
    }

    void SetWebViewHostMode(int mode) override { m_webViewHostMode = mode; }
    int GetWebViewHostMode() const override { return m_webViewHostMode; }

    void SetResizeCallbacks(ResizeCallback chatTray, ResizeCallback metersTray, ResizeCallback targetMenu) override
    {
        m_view->assistantResizeCallback = std::move(chatTray);
        m_view->metersTrayResizeCallback = std::move(metersTray);
        m_view->targetMenuResizeCallback = std::move(targetMenu);
    }
    void InitMetersTray() override { m_view->initMetersTray(); }
    void InitErrorView() override { m_view->initErrorView(); }
    bool IsTargetMenuShown() const override { return IsOn(m_view->GetShowTargetMenu()); }
    bool IsChatTrayShown() const override { return IsOn(m_view->GetShowAssistant()); }
    bool IsMetersTrayShown() const override { return IsOn(m_view->GetShowExtraMetersTray()); }

private:
    // A parameter the view does not have counts as a closed tray.
    static bool IsOn(const Controller::BoolParam* param) { return param && param->GetValue(); }

    std::shared_ptr<UI::SharedMainWindow> m_view;
    int m_webViewHostMode = 1;
    bool m_initialized = false;
};

} // namespace

std::shared_ptr<MainWindowContent> MakeMainWindowContent()
{
    return std::make_shared<SharedContent>();
}

} // namespace Plumbline
