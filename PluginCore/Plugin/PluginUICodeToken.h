#pragma once

#include "XqBase/Util/PausableRecursiveMutex.h"
#include "controller/CanvasUICodeToken.h"

#include <cstdint>
#include <memory>

class Plugin;

// The plug-in's UI code token: UI code of the instance (its context, its timer, the editor) takes
// the instance's UI lock through it and gives it up around nested host calls. Entering tells the
// hook that UI code starts and switches the floating-point mode to flush-to-zero with
// denormals-are-zero and exceptions masked; leaving restores the mode and tells the hook it ended.
// Once the plug-in detaches (its destruction), nothing reaches the hook and UI work is skipped.
// Threads: the host's UI thread only.
class PluginUICodeToken : public UI::CanvasUICodeToken {
public:
    enum UIReinstantiationBehavior : std::int32_t {
        // UI work on the token runs even while the editor waits to be re-created (the timer).
        RunDuringReinstantiation = 0,
        // UI work on the token is skipped while the editor waits to be re-created (the context).
        SkipDuringReinstantiation = 1,
    };

    PluginUICodeToken(std::shared_ptr<Util::PausableRecursiveMutex> mutex, Plugin* plugin,
                      UIReinstantiationBehavior behavior);
    ~PluginUICodeToken() override;

    void OnEntered() override;
    void OnLeaving() override;
    bool IsEntryRefused() override;

    // The plug-in is going away: no more notifications, every later UI work is skipped.
    void DetachPlugin() { m_plugin = nullptr; }
    Plugin* GetPlugin() const { return m_plugin; }
    UIReinstantiationBehavior GetBehavior() const { return m_behavior; }

private:
    Plugin* m_plugin;
    UIReinstantiationBehavior m_behavior;
    std::uint32_t m_savedMode = 0;
    bool m_modeSaved = false;
};
