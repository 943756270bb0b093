#pragma once

#include "canvas/core/ToolTipHost.h"
#include "canvas/native/HostWindow.h"

#include <memory>

namespace UI::Native {

// The canvas's tool-tip host over a borderless, topmost pop-up host window named
// "ToolTip HostWindow" that is shown without being activated. UI thread.
class ToolTipHostWindow : public ToolTipHost {
public:
    explicit ToolTipHostWindow(Canvas& canvas);

    Frame* GetFrame() override;
    bool IsVisible() const override;
    void Hide() override;
    void ShowAt(const Rect& screen) override;
    std::optional<Point> GetScreenCursorPosition() override;
    void* GetNativeWindowAt(Point screen) override;
    Rect FitRectToMonitor(const Rect& rect, void* nativeWindow) override;

    HostWindow* GetHostWindow() const { return m_host.get(); }

    // Lets every canvas make its tool-tip host here.
    static void Install();

private:
    std::unique_ptr<HostWindow> m_host;
};

} // namespace UI::Native
