/*
 * Answers each visibility query by locking a weak reference for that call, so the view does not
 * keep the window alive between queries.
 */
#include "editor/GlassEditorView.h"

#include "glass/core/Window.h"

#include <utility>

namespace UI {

GlassEditorView::GlassEditorView(std::weak_ptr<Glass::Window> window) : m_window(std::move(window)) {}

bool GlassEditorView::IsMinimised() const
{
    const std::shared_ptr<Glass::Window> window = m_window.lock();
    return !window || window->IsMinimized();
}

bool GlassEditorView::IsObscured() const
{
    const std::shared_ptr<Glass::Window> window = m_window.lock();
    return !window || window->IsOccluded();
}

} // namespace UI
