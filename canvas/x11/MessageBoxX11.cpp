#include "canvas/core/Canvas.h"
#include "canvas/core/Font.h"
#include "canvas/core/Frame.h"
#include "canvas/native/MessageBoxDialog.h"
#include "canvas/x11/HostWindowX11.h"
#include "canvas/x11/PlatformSupportX11.h"

#include <xcb/xcb.h>

#include <memory>
#include <optional>

namespace UI::Native {

using XqCore::Private::String;

int PlatformSupportFactoryX11::RunMessageBox(NativeWindow owner, const XqCore::Private::String& text,
                                             const XqCore::Private::String& caption, std::uint32_t style)
{
    // Modal from the first wait on: the windows the box stands over stay until it returns.
    const ModalLoop modal(*this);
    std::shared_ptr<Font> font = MakeDialogFont();
    if (!font)
        return 0;
    const auto ownerId = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(owner));
    HostWindowX11* ownerHost = ownerId ? FindHost(ownerId) : nullptr;
    std::unique_ptr<Canvas> ownCanvas;
    Canvas* canvas = GetCanvasOver(owner, ownCanvas);
    std::unique_ptr<HostWindow> made = CreateHostWindow(canvas, String("MessageBox"), nullptr, nullptr);
    auto* host = static_cast<HostWindowX11*>(made.get());
    Frame* frame = host->GetFrame();
    if (!frame)
        return 0;
    auto* box = new MessageBoxDialog(frame, caption, text, style, font);
    const Size size = box->GetPreferredSize();

    // Centred over the owner, or on the screen.
    Rect around{0, static_cast<int>(m_screen->width_in_pixels) - 1, 0, static_cast<int>(m_screen->height_in_pixels) - 1};
    if (ownerHost && ownerHost->GetHandle()) {
        // An owner inside another window (an editor in a host's) has its rectangle relative to
        // that window: the box centres over where the owner is on the screen.
        const Rect owned = ownerHost->GetWindowRect();
        const Point origin = ownerHost->GetClientOrigin();
        around = {origin.x, origin.x + owned.Width() - 1, origin.y, origin.y + owned.Height() - 1};
    }
    const int left = around.left + (around.Width() - size.width) / 2;
    const int top = around.top + (around.Height() - size.height) / 2;

    // The window manager's close button answers as Escape does, or not at all.
    host->CloseRequestedSignal.Connect(*host, [&] {
        host->CancelClose();
        box->Cancel();
    });
    HostWindowStyle windowStyle;
    windowStyle.resizable = false;
    windowStyle.minimizeBox = false;
    windowStyle.maximizeBox = false;
    host->Create(owner, nullptr, caption, {left, left + size.width - 1, top, top + size.height - 1}, true, windowStyle,
                 false);
    if (!host->GetHandle()) {
        made.reset();
        return 0;
    }
    // Opened once the window has the keyboard, so that the default button shows as focused.
    const std::uint64_t until = GetTickCount() + 500;
    while (!host->HasFocus() && GetTickCount() < until && !m_quitCode && !xcb_connection_has_error(m_connection))
        WaitAndDispatch(20);
    box->Open();
    while (!box->GetResult()) {
        if (m_quitCode || xcb_connection_has_error(m_connection))
            break;
        WaitAndDispatch(100);
    }
    const int result = box->GetResult().value_or(0);
    made.reset();
    if (ownerHost && FindHost(ownerId) == ownerHost)
        ownerHost->SetFocus();
    xcb_flush(m_connection);
    return result;
}

} // namespace UI::Native
