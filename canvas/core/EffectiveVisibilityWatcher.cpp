/*
 * Keeps one record per window, from the watched one up to its root, each with two signal
 * connections. A visibility signal recomputes the answer, a parent change rebuilds the records
 * above that window, and m_lastValue holds back repeated answers.
 */
#include "canvas/core/EffectiveVisibilityWatcher.h"

#include "canvas/core/Window.h"

namespace UI {

EffectiveVisibilityWatcher::EffectiveVisibilityWatcher(Window* window)
    : Controller::ValueReporter<bool>(XqCore::Private::String("EffectiveVisibilityWatcher")), m_window(window)
{
    hookUpVisibilityConnections(m_window);
    // Connected after the hook-up, so a window hidden from the start does not reach m_report.
    changed.Connect(*this, [this](bool value) { m_report.Emit(value); });
}

EffectiveVisibilityWatcher::~EffectiveVisibilityWatcher()
{
    for (Watch& w : m_watches) {
        w.parentChanged.Disconnect();
        w.visibilityChanged.Disconnect();
    }
}

bool EffectiveVisibilityWatcher::GetValue() const
{
    for (const Window* w = m_window; w; w = w->GetParent())
        if (!w->IsVisible())
            return false;
    return true;
}

void EffectiveVisibilityWatcher::hookUpVisibilityConnections(Window* from)
{
    for (Window* w = from; w; w = w->GetParent()) {
        Watch watch;
        watch.window = w;
        watch.parentChanged =
            w->ParentChangedSignal().Connect(*this, [this, w] { hookUpVisibilityConnectionsForReparent(w); });
        watch.visibilityChanged = w->VisibilityChangedSignal().Connect(*this, [this](bool) { Reevaluate(); });
        m_watches.push_back(std::move(watch));
    }
    Reevaluate();
}

void EffectiveVisibilityWatcher::hookUpVisibilityConnectionsForReparent(Window* window)
{
    std::size_t i = 0;
    while (i < m_watches.size() && m_watches[i].window != window)
        ++i;
    if (i == m_watches.size())
        return;
    // The moved window keeps its own record; only those above it go. In a chain A, B, C where B
    // moves, C is dropped and B's new ancestors are appended.
    for (std::size_t j = i + 1; j < m_watches.size(); ++j) {
        m_watches[j].parentChanged.Disconnect();
        m_watches[j].visibilityChanged.Disconnect();
    }
    m_watches.resize(i + 1);
    // A null parent adds no records but still re-evaluates.
    hookUpVisibilityConnections(window->GetParent());
}

void EffectiveVisibilityWatcher::Reevaluate()
{
    const bool value = GetValue();
    if (value == m_lastValue)
        return;
    m_lastValue = value;
    changed.Emit(value);
}

} // namespace UI
