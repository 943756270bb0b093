#pragma once

#include "glass/core/Listeners.h"
#include "glass/core/View.h"
#include "standalone/MainWindowContent.h"
#include "standalone/SystemAudioDevice.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace Context {
class AppContext;
}

namespace UI {
class Canvas;
}

namespace Plumbline {

// The root view of the program's only window: the hidden console strip in the top-left corner,
// the editor content shared with the plug-in with the program's own footer ("Footer_app": the
// extra-meters and assistant buttons), a window that grows and shrinks as the trays open and close
// (the target menu on its left, the others to the right and downwards) within a minimum size that
// follows them, and the capture-status notices in a modal overlay. UI thread only.
class MainWindow : public Glass::View, public Glass::ViewHierarchyListener {
public:
    static constexpr float kMinimumWidth = 800.0f;
    static constexpr float kMinimumHeight = 600.0f;
    static constexpr float kFooterHeight = 44.0f;

    MainWindow(MVTag tag, const Rect& frame);
    ~MainWindow() override;

    // Once, after the view became its window's content view.
    void Initialize(Context::AppContext& context);
    // Kept for the window's users; it does not change what the window shows.
    void SetAudioFormat(float sampleRate);
    std::optional<float> GetSampleRate() const;
    // Statuses 2 and 3 bring up their notice (one at a time); any other removes it.
    void ShowLoadStatus(SystemAudioDeviceLoadStatus status);
    // The cause the failure notice names; a notice on screen is made again with a new one.
    void SetCaptureFailure(XqPlatform::AudioCapture::Failure failure);
    bool IsShowingLoadStatusNotice() const;
    void ViewDidMoveToWindow() override {}

    // The footer's layout callback: the extra-meters button is shown; the assistant's only with
    // the feature flag "feature.OqAgentFeatureFlag" on.
    static void ConfigureFooter(Glass::View& footer);
    // The feature flag that shows the assistant's button is on.
    static bool IsAssistantOffered(UI::Canvas& canvas);
    // Minimum content size for the trays a state shows.
    static Glass::Window::Size MinimumSizeFor(const UI::WindowResizeState& state);

    MainWindowContent* GetContent() const;
    std::shared_ptr<Glass::View> GetFooter() const;

private:
    void updateMinimumSize(const UI::WindowResizeState& state);
    void resizeKeepingLeftEdge(const UI::WindowResizeState& state);
    void resizeKeepingRightEdge(const UI::WindowResizeState& state);
    void resizeKeeping(const UI::WindowResizeState& state, bool rightEdge);

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace Plumbline
