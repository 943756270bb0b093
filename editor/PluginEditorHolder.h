#pragma once

#include "PluginCore/Plugin/PluginEditorWindow.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace UI {

class CanvasUICodeToken;
class MainPluginWindow;
class SimpleTimer;

// The editor the plug-in holds for its host. Hosts often only hide a closed editor and keep it for
// the next opening; while the host keeps it hidden longer than a moment, the holder lets go of the
// whole window tree (the views, their state and their caches) and keeps only the host window
// inside the host's parent, and builds the tree again when the host shows it. A minimized editor
// keeps its tree, and so does one a wait nested in its code runs over (a text entry, a menu, a box,
// a file dialog). To the plug-in and the host the editor stays open throughout. UI thread (under
// the instance's UI lock).
class PluginEditorHolder final : public PluginEditorWindow {
public:
    // Makes a window tree at a placement (its native state is the host window to take over); null
    // when none can be made.
    using Maker = std::function<std::unique_ptr<MainPluginWindow>(const PluginEditorPlacement&)>;
    // How long the host keeps the editor hidden before its tree goes: a quick close and reopen
    // finds the same editor.
    static constexpr unsigned kReleaseAfterHiddenMs = 5000;

    PluginEditorHolder(Plugin& plugin, const PluginEditorPlacement& placement, std::unique_ptr<MainPluginWindow> window,
                       Maker maker, std::shared_ptr<CanvasUICodeToken> token,
                       unsigned releaseAfterHiddenMs = kReleaseAfterHiddenMs);
    ~PluginEditorHolder() override;
    PluginEditorHolder(const PluginEditorHolder&) = delete;
    PluginEditorHolder& operator=(const PluginEditorHolder&) = delete;

    // The window tree, null while it is let go.
    MainPluginWindow* GetWindow() const { return m_window.get(); }
    bool IsReleaseScheduled() const { return m_releaseTimer != nullptr; }
    // How often a countdown ended with a tree to let go of (whether it went or stayed).
    unsigned GetReleaseChecks() const { return m_releaseChecks; }
    // How long a hiding lasts before the tree goes; a countdown under way starts again at it.
    void SetReleaseDelay(unsigned milliseconds);

    PluginEditorPlacement GetPlacement() const override;
    void* GetMessageWindow() const override;
    void OnProcessingActiveChanged(bool active, bool stateReset) override;
    void OnProcessingActiveChangedFromProcessing(bool active) override;
    void PostEditorMessage(std::uint32_t code, std::uint64_t value) override;
    void OnHostNotification(std::uint32_t which) override;
    void SetSize(std::int32_t width, std::int32_t height) override;
    void AdjustSize(std::int32_t& width, std::int32_t& height) override;
    bool Command(std::uint32_t a, std::uint32_t b, std::uint32_t c) override;
    bool OnKey(std::int32_t kind, std::uint32_t key, std::uint8_t character, std::uint32_t modifiers,
               bool repeat) override;
    bool OnMouse(std::int32_t x, std::int32_t y, float wheelX, float wheelY, std::int32_t kind,
                 std::uint32_t modifiers, bool useCursor) override;
    int GetEventDescriptors(std::int32_t (&descriptors)[3]) override;
    std::uint32_t DispatchEvents() override;
    void OnStateWillLoad() override;
    void OnStateLoaded() override;
    bool ExecuteConsoleCommand(const XqCore::Private::String& line) override;
    bool OnHostVendorMessage(std::uint32_t code, std::uint32_t size, void* data) override;
    std::vector<std::pair<const DSP::Element*, XqCore::Private::String>> FindParametersAt(std::int32_t x,
                                                                                         std::int32_t y) override;

private:
    void Watch();
    void WatchHidden();
    void ViewableChanged(bool viewable);
    void Release();
    void Rebuild();

    Plugin& m_plugin;
    // Where the tree sits and how it is drawn; its size and native state follow the tree.
    PluginEditorPlacement m_placement;
    std::unique_ptr<MainPluginWindow> m_window;
    Maker m_maker;
    std::shared_ptr<CanvasUICodeToken> m_token;
    unsigned m_releaseAfterHiddenMs;
    std::unique_ptr<SimpleTimer> m_releaseTimer;
    std::unique_ptr<SimpleTimer> m_rebuildTimer;
    unsigned m_releaseChecks = 0;
    // The size the host gave while there was no tree, which the next tree takes.
    std::optional<std::pair<std::int32_t, std::int32_t>> m_sizeWhileReleased;
    // Ends with the holder: a handler the host window still has does nothing afterwards.
    std::shared_ptr<PluginEditorHolder*> m_alive;
};

} // namespace UI
