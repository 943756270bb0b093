#pragma once

#include "controller/Trackable.h"
#include "editor/GlassMainPluginWindow.h"
#include "editor/main/WindowResizeState.h"
#include "glass/core/HostingView.h"

#include <memory>
#include <optional>

namespace Context {
class EditorView;
class PlumblineContextBase;
} // namespace Context
namespace Controller {
class BoolParam;
}
namespace Glass {
class Pane;
class PluginFooterView;
class View;
} // namespace Glass

namespace UI {

class AudioCanvas;
class SharedMainWindow;

// The plug-in's editor window: the Glass main window whose content view, an empty canvas window,
// holds the shared main window; it builds the pieces the shared main window takes from outside
// (shared context menu, audio canvas, footer, EQ view), dims the spectrum while the connected
// equalizer is bypassed, shows the EQ view while the footer asks for it, and keeps the editor's
// minimum size in step with the trays that are open. UI thread only.
class MainWindow : public Glass::MainPluginWindow {
public:
    static constexpr int kBaseWidth = 800;
    static constexpr int kBaseHeight = 600;

    MainWindow(std::shared_ptr<Canvas> canvas, void* parentWindow, const Point& position, Plugin* plugin,
               const std::shared_ptr<MainPluginWindowNativeState>& nativeState, Size size = {});
    ~MainWindow() override;

    const std::shared_ptr<SharedMainWindow>& GetSharedMainWindow() const { return sharedMainWindow; }
    const std::shared_ptr<Vuzizi::View<Window>>& GetRootView() const { return rootView; }
    const std::shared_ptr<Glass::Pane>& GetBypassPane() const { return bypassPane; }
    const std::shared_ptr<Glass::PluginFooterView>& GetFooterView() const { return footerView; }
    const std::shared_ptr<Glass::Pane>& GetEQView() const { return eqView; }
    AudioCanvas* GetAudioCanvas() const { return audioCanvas.get(); }
    // The web view's host mode for a plug-in format and host application code.
    static int HostModeFor(std::uint32_t pluginFormat, int hostApplication);
    int GetHostMode() const { return hostMode; }

    // The tray size protocol's callback, as the shared main window calls it.
    void OnTraysResized(const WindowResizeState& state);

protected:
    void onInit() override;
    void onEditorOpened() override;
    // The UI timer's tick: the minimum size from the trays' switches (and the kept size at the
    // first). The ticks run after the editor opens and after a switch, the editor's size or its
    // grip changes, one at a time.
    void onPeriodicUpdate() override { onTimerTick(); }
    void onTimerTick();
    void updateMinimumSize();

private:
    void setupBypassOverlay();
    void updateBypassOverlay();
    void updateContentVisibility();
    // The EQ view is its own component, made in one place.
    std::shared_ptr<Glass::Pane> makeEQView();

    Context::PlumblineContextBase* context = nullptr;
    std::shared_ptr<Canvas> canvas;
    std::unique_ptr<AudioCanvas> audioCanvas;
    std::shared_ptr<Glass::PluginFooterView> footerView;
    std::shared_ptr<Glass::Pane> eqView;
    std::shared_ptr<Vuzizi::View<Window>> rootView;
    std::shared_ptr<Glass::Pane> bypassPane;
    Controller::BoolParam* mainBypass = nullptr;
    std::shared_ptr<SharedMainWindow> sharedMainWindow;
    std::optional<Trackable> tracking;
    std::shared_ptr<Context::EditorView> m_editorView;
    bool hostCanResize = false;
    int hostMode = 1;
};

// Makes the plug-in factory build this window for every editor. Once, at start-up.
void InstallMainWindow();

} // namespace UI
