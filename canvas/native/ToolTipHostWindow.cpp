/*
 * Holds one host window for tool tips and forwards the showing and hiding calls to it, doing
 * nothing when there is none. The native window is made in the constructor, and ShowAt later gives
 * it its real place. Cursor, window and monitor queries go straight to the platform and need no
 * host.
 */
#include "canvas/native/ToolTipHostWindow.h"

#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "canvas/native/PlatformSupport.h"

namespace UI::Native {

namespace {

const char* const HostName = "ToolTip HostWindow";

} // namespace

ToolTipHostWindow::ToolTipHostWindow(Canvas& canvas)
    : m_host(PlatformSupport::CreateHostWindow(&canvas, XqCore::Private::String(HostName), nullptr, nullptr))
{
    // A host that already has a native handle is not created a second time. The 200 by 50
    // rectangle below only serves until ShowAt sets another.
    if (!m_host || !m_host->GetFrame() || m_host->GetHandle())
        return;
    m_host->Create(nullptr, nullptr, XqCore::Private::String(HostName), {0, 199, 0, 49}, false, PopupHostWindowStyle(),
                   false);
}

Frame* ToolTipHostWindow::GetFrame()
{
    return m_host ? m_host->GetFrame() : nullptr;
}

bool ToolTipHostWindow::IsVisible() const
{
    return m_host && m_host->IsVisible();
}

void ToolTipHostWindow::Hide()
{
    if (m_host)
        m_host->Hide();
}

void ToolTipHostWindow::ShowAt(const Rect& screen)
{
    if (!m_host)
        return;
    // Moved before it is raised, so the tip does not come up at its former rectangle.
    m_host->SetWindowRect(screen.left, screen.top, screen.Width(), screen.Height());
    PlatformSupport::PreparePopupHostWindow(m_host.get());
    m_host->BringToTop(true, false);
}

std::optional<Point> ToolTipHostWindow::GetScreenCursorPosition()
{
    return GetPlatformSupport()->GetCursorScreenPosition();
}

void* ToolTipHostWindow::GetNativeWindowAt(Point screen)
{
    return PlatformSupport::GetNativeWindowAtPoint(screen);
}

Rect ToolTipHostWindow::FitRectToMonitor(const Rect& rect, void* nativeWindow)
{
    return Native::FitRectToMonitor(rect, static_cast<NativeWindow>(nativeWindow));
}

void ToolTipHostWindow::Install()
{
    Canvas::SetToolTipHostFactory([](Canvas& canvas) { return std::make_unique<ToolTipHostWindow>(canvas); });
}

} // namespace UI::Native
