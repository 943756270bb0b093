#pragma once

#include "XqBase/common/ConfigFileImpl.h"
#include "XqBase/common/String.h"
#include "editor/main/WindowResizeState.h"
#include "glass/core/View.h"
#include "glass/core/Window.h"

#include <functional>
#include <memory>

namespace UI {
class AudioCanvas;
class Canvas;
class Frame;
}

namespace Controller {
class BoolParam;
}

namespace Context {
class PlumblineContextBase;
}

namespace Plumbline {

// What the program's main window needs of the editor content it shares with the plug-in: the
// view, its set-up, the assistant web view's host mode, the three tray callbacks and the trays'
// switches. UI thread only.
class MainWindowContent {
public:
    using String = XqCore::Private::String;
    using ResizeCallback = std::function<void(const UI::WindowResizeState&)>;

    struct Setup {
        UI::Canvas* canvas = nullptr;
        UI::Frame* frame = nullptr;
        Context::PlumblineContextBase* context = nullptr;
        UI::AudioCanvas* audioCanvas = nullptr;
        std::shared_ptr<XqCore::Private::ConfigFileImpl> settings;
        String versionText;
        // Placed at the end of the content's column.
        std::shared_ptr<Glass::View> footer;
        std::weak_ptr<Glass::Window> window;
        Controller::BoolParam* analyticsSwitch = nullptr;
    };

    virtual ~MainWindowContent() = default;

    virtual std::shared_ptr<Glass::View> GetView() const = 0;
    // Once, after the view joined the window.
    virtual void Initialize(const Setup& setup) = 0;
    // 0: the standalone program.
    virtual void SetWebViewHostMode(int mode) = 0;
    virtual int GetWebViewHostMode() const = 0;
    virtual void SetResizeCallbacks(ResizeCallback chatTray, ResizeCallback metersTray, ResizeCallback targetMenu) = 0;
    virtual void InitMetersTray() = 0;
    virtual void InitErrorView() = 0;
    virtual bool IsTargetMenuShown() const = 0;
    virtual bool IsChatTrayShown() const = 0;
    virtual bool IsMetersTrayShown() const = 0;
};

// The shared editor content of the program's main window: the editor's shared main window.
std::shared_ptr<MainWindowContent> MakeMainWindowContent();

} // namespace Plumbline
