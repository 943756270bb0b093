#include "standalone/MainWindowContent.h"

#include "PluginCore/Context/PlumblineContextBase.h"
#include "canvas/core/Canvas.h"
#include "controller/BoolParam.h"
#include "controller/KeyValueCoding.h"
#include "editor/targets/TargetPane.h"
#include "glass/core/Flex.h"

#include <array>

namespace Plumbline {

namespace {

using XqCore::Private::String;

// The content the program shows while the editor's shared main window is not part of the tree:
// the target pane above the footer, and the trays' size protocol over their three switches (a
// switch turned on or off asks the window for its new content size through its callback).
class TargetPaneContent : public MainWindowContent {
public:
    TargetPaneContent() : m_view(Glass::View::Make<Glass::View>(Glass::View::Rect(0.0f, 0.0f, 100.0f, 100.0f)))
    {
        Glass::Flex& flex = m_view->GetFlex();
        flex.SetFlexDirection(Glass::FlexDirection::Column);
        flex.SetAlignItems(Glass::FlexAlignment::Stretch);
        flex.SetFlexGrow(1.0f);
        m_view->SetDebugName("Shared Content");
    }

    std::shared_ptr<Glass::View> GetView() const override { return m_view; }

    void Initialize(const Setup& setup) override
    {
        if (m_initialized)
            return;
        m_initialized = true;
        m_window = setup.window;
        std::shared_ptr<Glass::View> body;
        if (setup.frame && setup.context)
            body = MakeTargetPaneForContext(setup.frame, setup.context);
        if (!body)
            body = Glass::View::Make<Glass::View>(Glass::View::Rect(0.0f, 0.0f, 100.0f, 100.0f));
        body->GetFlex().SetFlexGrow(1.0f);
        m_view->AddChild(body);
        if (setup.footer)
            m_view->AddChild(setup.footer);
        if (!setup.canvas)
            return;
        for (std::size_t tray = 0; tray < m_switches.size(); ++tray) {
            m_switches[tray] = Controller::GetParam<Controller::BoolParam>(*setup.canvas, String(kSwitchPaths[tray]));
            if (m_switches[tray])
                m_switches[tray]->GetValueChangedSignal().Connect(m_tracker.GetToken(),
                                                                  [this, tray](const bool& shown) { Toggled(tray, shown); });
        }
    }

    void SetWebViewHostMode(int mode) override { m_webViewHostMode = mode; }
    void SetResizeCallbacks(ResizeCallback chatTray, ResizeCallback metersTray, ResizeCallback targetMenu) override
    {
        m_callbacks = {std::move(targetMenu), std::move(chatTray), std::move(metersTray)};
    }
    void InitMetersTray() override {}
    void InitErrorView() override {}
    bool IsTargetMenuShown() const override { return IsOn(kTargetMenu); }
    bool IsChatTrayShown() const override { return IsOn(kChatTray); }
    bool IsMetersTrayShown() const override { return IsOn(kMetersTray); }

private:
    enum Tray : std::size_t { kTargetMenu, kChatTray, kMetersTray };
    static constexpr std::array<const char*, 3> kSwitchPaths = {
        "Plumb Line UI.Show Target Menu", "oqagent.show-oqagent", "Plumb Line UI.Show Extra Meters Tray"};

    bool IsOn(std::size_t tray) const { return m_switches[tray] && m_switches[tray]->GetValue(); }
    UI::TrayVisibility Trays() const { return {m_switches[kTargetMenu], m_switches[kChatTray], m_switches[kMetersTray]}; }

    void Toggled(std::size_t tray, bool shown)
    {
        const std::shared_ptr<Glass::Window> window = m_window.lock();
        if (!window || !m_callbacks[tray])
            return;
        const Glass::Window::Rect content = window->GetContentRect();
        int width = static_cast<int>(content.size.width);
        int height = static_cast<int>(content.size.height);
        const int sign = shown ? 1 : -1;
        if (tray == kTargetMenu)
            width += sign * UI::kTargetMenuTrayWidth;
        else if (tray == kChatTray)
            width += sign * UI::kAssistantTrayWidth;
        else
            height += sign * UI::kExtraMetersTrayHeight;
        const UI::WindowResizeState state = UI::MakeWindowResizeState(Trays(), width, height);
        m_callbacks[tray](state);
    }

    std::shared_ptr<Glass::View> m_view;
    std::weak_ptr<Glass::Window> m_window;
    std::array<Controller::BoolParam*, 3> m_switches{};
    std::array<ResizeCallback, 3> m_callbacks;
    int m_webViewHostMode = 1;
    bool m_initialized = false;
    Trackable m_tracker;
};

} // namespace

std::shared_ptr<MainWindowContent> MakeMainWindowContent()
{
    return std::make_shared<TargetPaneContent>();
}

} // namespace Plumbline
