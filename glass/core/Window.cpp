#include "glass/core/Window.h"

#include "canvas/core/Frame.h"
#include "canvas/core/Window.h"
#include "glass/core/View.h"

namespace Glass {

Window::Window(UI::Frame& frame) : m_frame(frame) {}

Window::~Window()
{
    if (!m_rootView)
        return;
    m_rootView->setWindow(nullptr);
    if (!m_frame.IsBeingDestroyed())
        m_rootView->GetBackingView()->SetParent(nullptr, nullptr);
}

std::shared_ptr<View> Window::GetRootView()
{
    if (!m_rootView) {
        const UI::Size size = m_frame.GetSize();
        m_rootView = View::Make<View>(
            View::Rect(0.0f, 0.0f, static_cast<float>(size.width), static_cast<float>(size.height)));
        attachRoot();
    }
    return m_rootView;
}

void Window::SetRootView(std::shared_ptr<View> view)
{
    if (!view || view == m_rootView)
        return;
    const UI::Size size = m_frame.GetSize();
    view->SetFrame(
        View::Rect(0.0f, 0.0f, static_cast<float>(size.width), static_cast<float>(size.height)));
    if (m_rootView) {
        m_rootView->setWindow(nullptr);
        if (m_rootView->GetBackingView()->GetFrame())
            m_rootView->GetBackingView()->SetParent(nullptr, nullptr);
    }
    m_rootView = std::move(view);
    attachRoot();
    m_rootView->SetNeedsDisplay();
}

void Window::attachRoot()
{
    UI::Window* backing = m_rootView->GetBackingView();
    if (backing->GetFrame() != &m_frame || backing->GetParent())
        backing->SetParent(nullptr, &m_frame);
    m_rootView->setWindow(shared_from_this());
    backing->SendToBack();
}

void Window::SetStyleSheet(std::shared_ptr<Util::StyleSheet> sheet)
{
    if (m_styleSheet)
        return;
    m_styleSheet = std::move(sheet);
    VisitHierarchy(GetRootView(), [](const std::shared_ptr<View>& view) { view->applyStyleSheet(); });
}

} // namespace Glass
