/*
 * Runs a host window without a window system: its native window is a record held by the platform
 * services, which pass messages to HandleMessage. Changes of the outer rectangle end in
 * UpdateClientRect, which derives the client area, gives it to the frame and copies it to the
 * record in physical pixels. Activation is shared between hosts through the platform's single
 * active window, and the host that takes it tells the previous one by a message.
 */
#include "canvas/native/HostWindowHeadless.h"

#include "canvas/native/PlatformSupportHeadless.h"

#include <algorithm>

namespace UI::Native {

namespace {
// Tells a window that it lost the activation to another one.
constexpr unsigned kDeactivateMessage = 0xC0FF;
} // namespace

HostWindowHeadless::HostWindowHeadless(PlatformSupportFactoryHeadless& platform, Canvas* canvas, const String& name,
                                       Frame* frame, XqCore::Private::ConfigFileImpl* settings)
    : HostWindow(canvas, name, frame, settings), m_platform(platform)
{
    // Done here and not in the base constructor, where GetPlatform is still pure virtual and
    // m_platform is not yet set.
    UseMemoryBackBuffer(name);
}

HostWindowHeadless::~HostWindowHeadless()
{
    // The record's handler holds a bare pointer to this host, and the base destructor could no
    // longer reach this class's overrides, so the window has to end here.
    if (GetHandle())
        Destroy(true);
}

void HostWindowHeadless::create(NativeWindow owner, NativeWindow parent, const String&)
{
    (void)owner;
    m_parent = parent;
    HeadlessWindow fake;
    fake.dpi = m_platform.GetNewWindowDpi();
    fake.parent = parent;
    fake.handler = [this](unsigned message, std::uint32_t wParam, std::intptr_t lParam) {
        return HandleMessage(message, wParam, lParam);
    };
    NativeWindow window = m_platform.CreateNativeWindow(std::move(fake));
    // The handle must be set before the geometry steps below, which look up the DPI and work area
    // through it.
    SetNativeWindow(window, true);
    m_normalRect = GetWindowRect();
    // A window opens restored or maximized as its geometry says.
    if (IsMaximized()) {
        // SetMaximized returns at once when the state already matches, so the flag is cleared
        // first to make it remember the normal rectangle and take the work area.
        StoreMaximized(false);
        SetMaximized(true);
    }
    UpdateClientRect();
}

void HostWindowHeadless::AttachMenuBar(Menu* menu) { m_menuHandle = menu ? menu->GetNativeHandle() : nullptr; }

std::intptr_t HostWindowHeadless::HandleMessage(unsigned message, std::uint32_t wParam, std::intptr_t lParam)
{
    // When the owner's handler takes UpdateMessage, the pending state is not cleared below, and
    // new requests post nothing until the repost interval has passed.
    if (const auto handled = RunMessageHandler(message, wParam, lParam))
        return *handled;
    switch (message) {
    case UpdateMessage:
        // Cleared before painting, so that an update requested while painting posts a new message
        // instead of being dropped as already pending.
        UpdateMessageHandled();
        Paint();
        return 0;
    case CloseHostWindowMessage:
        RequestClose();
        return 0;
    case AccessibilityNodeAddedMessage:
        ProcessAddedAccessibilityNodes();
        return 0;
    case kDeactivateMessage:
        Deactivate();
        return 0;
    default:
        return 0;
    }
}

void HostWindowHeadless::Paint()
{
    // The frame sizes the back buffer, paints and presents its dirty rectangles.
    if (Frame* frame = GetFrame(); frame && GetBackBuffer() && GetHandle())
        frame->ProcessUpdate(true);
}

// Requests made while a message is pending share that one message and its paint.
void HostWindowHeadless::RequestUpdate() { PostUpdateMessage(m_platform); }

bool HostWindowHeadless::IsActive() const
{
    // Without the handle test, a host with no window would count as active whenever no window is,
    // since both are null.
    return GetHandle() && m_platform.GetActiveNativeWindow() == GetHandle();
}


PlatformSupportFactoryImpl& HostWindowHeadless::GetPlatform() const { return m_platform; }


void HostWindowHeadless::Close()
{
    if (GetHandle())
        Destroy(true);
}


void HostWindowHeadless::SetTitle(const String& title, bool modified)
{
    m_modified = modified;
    StoreTitle(title);
}

void HostWindowHeadless::SetResizable(bool resizable, bool force)
{
    HostWindowStyle style = GetStyle();
    if (style.resizable == resizable && !force)
        return;
    style.resizable = resizable;
    StoreStyle(style);
}

void HostWindowHeadless::SetTopmost(bool topmost, bool force)
{
    StoreTopmost(topmost, force);
}

void HostWindowHeadless::SetWindowRect(int x, int y, int width, int height)
{
    const Rect r{x, x + width - 1, y, y + height - 1};
    StoreWindowRect(r);
    // While maximized the normal rectangle stays untouched, so that restoring returns to the place
    // from before.
    if (!IsMaximized())
        m_normalRect = r;
    UpdateClientRect();
}

Point HostWindowHeadless::GetClientOrigin()
{
    const Rect client = ClientInScreen();
    return {client.left, client.top};
}

void HostWindowHeadless::SetMaximized(bool maximized)
{
    if (maximized == IsMaximized())
        return;
    if (maximized) {
        // Taken before the work area overwrites the stored rectangle; SetMaximized(false) puts it
        // back.
        m_normalRect = GetWindowRect();
        StoreMaximized(true);
        StoreWindowRect(GetMonitorWorkArea(m_normalRect, GetHandle()));
    } else {
        StoreMaximized(false);
        StoreWindowRect(m_normalRect);
    }
    UpdateClientRect();
}

void HostWindowHeadless::Restore()
{
    // Both states end together: a window minimized while maximized comes back at its normal
    // rectangle.
    m_minimized = false;
    SetMaximized(false);
}

void HostWindowHeadless::Show(bool activate)
{
    if (!GetHandle())
        return;
    StoreVisible(true);
    // Showing ends the minimized state but leaves the maximized one alone.
    m_minimized = false;
    if (activate)
        Activate();
}

void HostWindowHeadless::Hide()
{
    if (!GetHandle())
        return;
    // Stored before the deactivation, so slots of DeactivatedSignal already see the window as
    // hidden.
    StoreVisible(false);
    if (IsActive())
        Deactivate();
}

void HostWindowHeadless::BringToTop(bool showFirst, bool activate)
{
    if (showFirst)
        Show(activate);
    else if (activate)
        Activate();
}

void HostWindowHeadless::SendToBottom(bool showFirst, bool activate)
{
    // No stacking order is kept here, so without showFirst the call changes nothing, whatever
    // activate says.
    if (showFirst)
        Show(activate);
}

bool HostWindowHeadless::HasFocus() { return m_focused && IsActive(); }

void HostWindowHeadless::SetFocus()
{
    if (!GetHandle() || !TakesFocus())
        return;
    // Set before activating, so that HasFocus already holds when ActivatedSignal runs, even though
    // it also requires the window to be active.
    m_focused = true;
    if (!IsActive())
        Activate();
}

void HostWindowHeadless::Activate()
{
    // The flag stops a slot or the previous window's deactivation from re-entering; a window
    // already active emits no second signal.
    if (m_activating || IsActive())
        return;
    m_activating = true;
    // Read before the switch, after which the platform would name this window.
    NativeWindow previous = m_platform.GetActiveNativeWindow();
    m_platform.SetActiveWindow(GetHandle());
    // Sent after the switch: the previous host's Deactivate then finds another window active and
    // does not clear it.
    if (previous)
        m_platform.SendWindowMessage(previous, kDeactivateMessage, 0, 0);
    if (TakesFocus())
        m_focused = true;
    ActivatedSignal.Emit();
    m_activating = false;
}

void HostWindowHeadless::Deactivate()
{
    if (m_deactivating)
        return;
    m_deactivating = true;
    // Clears the active window only when it is still this one, as after Hide; otherwise the window
    // that took over would lose its activation.
    if (m_platform.GetActiveNativeWindow() == GetHandle())
        m_platform.SetActiveWindow(nullptr);
    m_focused = false;
    DeactivatedSignal.Emit();
    m_deactivating = false;
}

void HostWindowHeadless::Destroy(bool destroyNative)
{
    // Kept in a local because the detachment lets go of the handle before the record is destroyed.
    NativeWindow window = GetHandle();
    if (!window)
        return;
    if (!destroyNative) {
        SaveGeometryAndDetach();
        return;
    }
    // A window the host does not own is only let go; its record stays with the platform.
    if (!OwnsNativeWindow()) {
        SaveGeometryAndDetach();
        SetNativeWindow(nullptr, false);
        return;
    }
    // The native window's end runs the detachment while the window still answers queries, as a
    // window system reports it.
    UpdateMessageHandled();
    m_focused = false;
    NativeWindowDestroyed();
    m_platform.DestroyNativeWindow(window);
}

void HostWindowHeadless::UpdateClientRect()
{
    NativeWindow window = GetHandle();
    const Rect client = ClientInScreen();
    StoreClientRect({0, client.Width() - 1, 0, client.Height() - 1});
    // There are just two backing scales: 96 DPI, or no window, gives 1, and anything above, such
    // as 120, gives 2.
    StoreBackingScale(window && GetWindowDpi(window) > 96 ? 2.0f : 1.0f);
    if (Frame* frame = GetFrame())
        frame->SetFrameRect({0, client.Width() - 1, 0, client.Height() - 1});
    SyncNativeWindow();
}

// Worked out afresh on each call, so a changed menu bar or style counts from the next
// UpdateClientRect on.
Rect HostWindowHeadless::ClientInScreen()
{
    // In the window's logical units: at its DPI the decorations round as the platform's do.
    return PlatformSupport::GetClientRectForWindowRect(GetWindowRect(), HasMenuBar(), GetStyle(), GetHandle());
}

void HostWindowHeadless::SyncNativeWindow()
{
    NativeWindow window = GetHandle();
    if (!window)
        return;
    // The host keeps logical units and the record physical pixels, so the client rectangle is
    // scaled on the way.
    const float scale = GetWindowScaleFactor(window);
    const Rect client = ClientInScreen();
    const Rect physical = client.Scale(scale);
    m_platform.ModifyWindow(window, [&](HeadlessWindow& w) {
        w.clientOrigin = {physical.left, physical.top};
        w.clientSize = {physical.Width(), physical.Height()};
    });
}

} // namespace UI::Native
