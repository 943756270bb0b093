#include "canvas/core/EffectiveVisibilityWatcher.h"

#include "canvas/core/Window.h"

namespace UI {

EffectiveVisibilityWatcher::EffectiveVisibilityWatcher(Window* window)
    : m_window(window), m_value(window && window->IsShownInTree())
{
    Rewatch();
}

void EffectiveVisibilityWatcher::Rewatch()
{
    for (Connection& c : m_connections)
        c.Disconnect();
    m_connections.clear();
    for (Window* w = m_window; w; w = w->GetParent()) {
        m_connections.push_back(w->VisibilityChangedSignal().Connect(*this, [this](bool) { Update(); }));
        // A new parent brings new ancestors to follow.
        m_connections.push_back(w->ParentChangedSignal().Connect(*this, [this] {
            Rewatch();
            Update();
        }));
    }
}

void EffectiveVisibilityWatcher::Update()
{
    const bool value = m_window->IsShownInTree();
    if (value == m_value)
        return;
    m_value = value;
    m_changed.Emit(value);
}

} // namespace UI
