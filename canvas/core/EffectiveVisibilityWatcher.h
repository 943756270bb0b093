#pragma once

#include "controller/Signal.h"
#include "controller/ValueReporter.h"

#include <vector>

namespace UI {

class Window;

// Reports whether a window and every one of its ancestors are shown, following their visibility
// signals and the re-parenting of any window of the chain. It keeps a plain pointer to the
// window and must be destroyed before it. The initial answer is read with GetValue; only later
// changes are reported. UI thread only; signals run synchronously.
class EffectiveVisibilityWatcher : public Controller::ValueReporter<bool> {
public:
    explicit EffectiveVisibilityWatcher(Window* window);
    ~EffectiveVisibilityWatcher() override;
    EffectiveVisibilityWatcher(const EffectiveVisibilityWatcher&) = delete;
    EffectiveVisibilityWatcher& operator=(const EffectiveVisibilityWatcher&) = delete;

    // Computed from the windows' flags on every call; true for a null window.
    bool GetValue() const override;
    Connectable<const bool&>& GetValueChangedSignal() override { return m_report; }

    // Every change, also the one found while the chain is first hooked up; the report signal
    // follows it from its first slot.
    Signal<bool> changed;

private:
    struct Watch {
        Connection parentChanged;
        Connection visibilityChanged;
        Window* window = nullptr;
    };

    // Appends a record for `from` and each of its ancestors, then re-evaluates.
    void hookUpVisibilityConnections(Window* from);
    // `window` has a new parent: its former ancestors' records go, the new ones are added.
    void hookUpVisibilityConnectionsForReparent(Window* window);
    void Reevaluate();

    Signal<const bool&> m_report;
    Window* m_window;
    std::vector<Watch> m_watches;
    bool m_lastValue = true;
};

} // namespace UI
