#pragma once

#include "XqBase/common/String.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace DSP {
class Element;
}

class Plugin;

// Where an editor sits and how it is drawn; kept across a re-creation of the editor.
struct PluginEditorPlacement {
    void* parentWindow = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    // The frame's scale value as the module chose it (by host).
    std::uint32_t scaleValue = 0;
    bool textScale = false;
    // The host's content scale as a DPI, which the editor draws at; 0: the desktop's scale.
    std::uint32_t hostDpi = 0;
    // The window's own state that a re-created window takes over; opaque here.
    std::shared_ptr<void> nativeState;
};

// The editor of one plug-in instance as the plug-in object drives it. The editor layer completes
// it and installs a factory with Plugin::SetEditorFactory; without one no editor can be opened.
// Threads: the editor's UI thread only, which may also let go of the editor's windows at any
// moment; the plug-in leaves the processing thread's news for its next idle round.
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

    // Host requests the editor may act on; by default it does not.
    virtual void OnHostNotification(std::uint32_t) {}
    virtual void SetSize(std::int32_t, std::int32_t) {}
    virtual void AdjustSize(std::int32_t&, std::int32_t&) {}
    virtual bool Command(std::uint32_t, std::uint32_t, std::uint32_t) { return false; }
    // True when the editor handled the event.
    virtual bool OnKey(std::int32_t, std::uint32_t, std::uint8_t, std::uint32_t, bool) { return false; }
    virtual bool OnMouse(std::int32_t, std::int32_t, float, float, std::int32_t, std::uint32_t, bool) { return false; }
    // The descriptors a host's run loop watches for the editor (-1 for none; the count of the
    // others), and one pass over what they signalled (the count handled).
    virtual int GetEventDescriptors(std::int32_t (&descriptors)[3])
    {
        descriptors[0] = descriptors[1] = descriptors[2] = -1;
        return 0;
    }
    virtual std::uint32_t DispatchEvents() { return 0; }

    // Parameters and state: around a state restore, a console line from the host, a vendor
    // message the plug-in did not take, and the controls under a point of the editor.
    virtual void OnStateWillLoad() {}
    virtual void OnStateLoaded() {}
    // True when a window took the line.
    virtual bool ExecuteConsoleCommand(const XqCore::Private::String&) { return false; }
    virtual bool OnHostVendorMessage(std::uint32_t /*code*/, std::uint32_t /*size*/, void* /*data*/) { return false; }
    // The (element, parameter name) pairs of the controls that contain the point.
    virtual std::vector<std::pair<const DSP::Element*, XqCore::Private::String>> FindParametersAt(std::int32_t,
                                                                                                 std::int32_t)
    {
        return {};
    }
};

// One side of an object pair the editor layer registers with the plug-in (Plugin::addObjectPair):
// after a reconfiguration under an editor that lives on another thread, the second object lets go
// of what it was bound to and the first is bound to the second again. Reconfiguring thread.
class PluginObjectPairMember {
public:
    virtual ~PluginObjectPairMember() = default;
    virtual void ReleaseBinding() {}
    virtual void Rebind(PluginObjectPairMember&) {}
};

using PluginEditorFactory =
    std::function<std::unique_ptr<PluginEditorWindow>(Plugin& plugin, const PluginEditorPlacement& placement)>;
// The DPI an editor's windows take inside a host's window, 0 when not known; installed by the
// editor layer beside its factory (Plugin::SetEditorDpiQuery). UI thread.
using PluginEditorDpiQuery = std::function<int()>;
