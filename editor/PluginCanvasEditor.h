#pragma once

#include "PluginCore/Plugin/PluginEditorWindow.h"
#include "canvas/draw/Geometry.h"

#include <cstdint>
#include <memory>

namespace UI {

class Canvas;

namespace Native {
class HostWindow;
}

// The plug-in's editor as canvas windows: the instance's canvas (made by the first editor and kept
// for the instance's life) and a host window inside the host's parent window whose frame is the
// editor's main window. Until the product's windows exist, that frame is the canvas's plain root
// window drawing its background. UI thread only (the host's), under the plug-in's UI lock.
class PluginCanvasEditor final : public PluginEditorWindow {
public:
    // The root window's background until the product's windows draw their own.
    static constexpr std::uint32_t kBackgroundColor = 0x1E2127;

    // Null when no native window could be made inside the parent.
    static std::unique_ptr<PluginCanvasEditor> Create(Plugin& plugin, const PluginEditorPlacement& placement);
    ~PluginCanvasEditor() override;

    Native::HostWindow* GetHostWindow() const { return m_host.get(); }
    Canvas* GetCanvas() const { return m_canvas.get(); }

    PluginEditorPlacement GetPlacement() const override;
    void* GetMessageWindow() const override;
    void OnProcessingActiveChanged(bool, bool) override {}
    void OnProcessingActiveChangedFromProcessing(bool) override {}
    void PostEditorMessage(std::uint32_t code, std::uint64_t value) override;
    void SetSize(std::int32_t width, std::int32_t height) override;
    void AdjustSize(std::int32_t& width, std::int32_t& height) override;
    bool OnKey(std::int32_t kind, std::uint32_t key, std::uint8_t character, std::uint32_t modifiers,
               bool repeat) override;
    bool OnMouse(std::int32_t x, std::int32_t y, float wheelX, float wheelY, std::int32_t kind,
                 std::uint32_t modifiers, bool useCursor) override;
    int GetEventDescriptors(std::int32_t (&descriptors)[3]) override;
    std::uint32_t DispatchEvents() override;

private:
    PluginCanvasEditor(Plugin& plugin, const PluginEditorPlacement& placement, std::shared_ptr<Canvas> canvas);
    std::intptr_t HandleEditorMessage(std::uint32_t code, std::intptr_t value);

    Plugin& m_plugin;
    PluginEditorPlacement m_placement;
    std::shared_ptr<Canvas> m_canvas;
    std::unique_ptr<Native::HostWindow> m_host;
};

// The editor factory the core installs, with the canvas services it needs
// (XqPluginCore::StartCoreSubsystems): connects the canvas to the display the first time an
// editor opens (never before, so the core loads where no display exists), then makes the editor.
// Null when no display answers.
std::unique_ptr<PluginEditorWindow> MakePluginEditor(Plugin& plugin, const PluginEditorPlacement& placement);

} // namespace UI
