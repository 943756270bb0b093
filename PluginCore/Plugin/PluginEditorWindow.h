#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class Plugin;

// Where an editor sits and how it is drawn; kept across a re-creation of the editor.
struct PluginEditorPlacement {
    void* parentWindow = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    float scale = 1.0f;
    bool textScale = false;
    // The window's own state that a re-created window takes over; opaque here.
    std::shared_ptr<void> nativeState;
};

// The editor of one plug-in instance as the plug-in object drives it. The editor layer completes
// it and installs a factory with Plugin::SetEditorFactory; without one no editor can be opened.
// Threads: the editor's UI thread, except OnProcessingActiveChangedFromProcessing and
// PostEditorMessage, which the processing thread may call (no allocation, no blocking).
class PluginEditorWindow {
public:
    virtual ~PluginEditorWindow() = default;

    virtual PluginEditorPlacement GetPlacement() const = 0;
    // Null when the editor has no message window.
    virtual void* GetMessageWindow() const = 0;
    virtual void OnProcessingActiveChanged(bool active, bool stateReset) = 0;
    virtual void OnProcessingActiveChangedFromProcessing(bool active) = 0;
    // Posts the plug-in's editor message (code, value) to the editor's message window.
    virtual void PostEditorMessage(std::uint32_t code, std::uint64_t value) = 0;
};

using PluginEditorFactory =
    std::function<std::unique_ptr<PluginEditorWindow>(Plugin& plugin, const PluginEditorPlacement& placement)>;
