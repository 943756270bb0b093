#include "canvas/core/Canvas.h"
#include "canvas/core/Font.h"
#include "canvas/core/Frame.h"
#include "canvas/native/NativeTextEntry.h"
#include "canvas/x11/HostWindowX11.h"
#include "canvas/x11/PlatformSupportX11.h"

#include <xcb/xcb.h>

#include <memory>
#include <optional>

namespace UI::Native {

unsigned PlatformSupportFactoryX11::RunNativeTextEntry(NativeTextEntry& entry)
{
    // Modal from the first wait on: the windows the entry stands over stay until it returns.
    const ModalLoop modal(*this);
    const float scale = GetWindowScaleFactor(entry.parentWindow);
    std::shared_ptr<Font> font = MakeDialogFont();
    if (!font)
        return TextEntryCancelled;

    const std::uint32_t parentId =
        static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(entry.parentWindow));
    HostWindowX11* parentHost = parentId ? FindHost(parentId) : nullptr;
    std::unique_ptr<Canvas> ownCanvas;
    Canvas* canvas = GetCanvasOver(entry.parentWindow, ownCanvas);
    std::unique_ptr<HostWindow> made = CreateHostWindow(canvas, String("InPlaceEdit"), nullptr, nullptr);
    auto* host = static_cast<HostWindowX11*>(made.get());
    Frame* frame = host->GetFrame();
    if (!frame)
        return TextEntryCancelled;

    const DeviceRect physical = GetNativeTextEntryRect(entry, scale);
    // Position and extent each rounded: a rectangle that covers the physical one would grow by a
    // unit at scale 2 and overhang the field.
    const float inverse = 1.0f / scale;
    const int left = RoundHalfAway(static_cast<float>(physical.left) * inverse);
    const int top = RoundHalfAway(static_cast<float>(physical.top) * inverse);
    const Rect logical{
        left, left + RoundHalfAway(static_cast<float>(physical.right - physical.left) * inverse) - 1, top,
        top + RoundHalfAway(static_cast<float>(physical.bottom - physical.top) * inverse) - 1};
    auto* control = new InPlaceEditControl(frame, entry.text, entry.alignment, font);
    control->SetGeometry(0, 0, logical.Width(), logical.Height());
    control->SetAcceptsText(!entry.keyCapture);

    NativeTextEntrySession session(entry);
    std::optional<unsigned> result;
    bool hadFocus = false;
    control->SetKeyFilter([&](int key, int modifiers) {
        if (result)
            return true;
        result = session.KeyDown(key, (modifiers & AltModifier) != 0);
        return result.has_value();
    });
    host->TextInputSignal.Connect(*host, [&](const String& text) {
        if (!result)
            control->InsertText(text);
    });
    host->ActivatedSignal.Connect(*host, [&] { hadFocus = true; });
    host->DeactivatedSignal.Connect(*host, [&] {
        if (hadFocus && !result)
            result = session.FocusLost();
    });

    HostWindowStyle style;
    style.borderless = true;
    host->Create(entry.parentWindow, nullptr, String(), logical, true, style, false);
    if (!host->GetHandle()) {
        made.reset();
        return TextEntryCancelled;
    }
    // As the root window the control sees every key first, Tab included.
    frame->SetRootWindow(control);
    frame->SetFocusWindow(control, 1);
    host->SetFocus();

    const std::uint32_t own = host->GetWindowId();
    EventFilter previous = SetEventFilter([&](const void* raw) {
        const auto* event = static_cast<const xcb_generic_event_t*>(raw);
        if ((event->response_type & 0x7F) != XCB_BUTTON_PRESS)
            return true;
        if (reinterpret_cast<const xcb_button_press_event_t*>(event)->event == own)
            return true;
        // The press ends the entry and is handled once the entry has gone.
        if (!result)
            result = session.PressedElsewhere();
        return false;
    });
    while (!result) {
        if (m_quitCode || xcb_connection_has_error(m_connection)) {
            result = TextEntryCancelled;
            break;
        }
        WaitAndDispatch(100);
    }
    SetEventFilter(std::move(previous));

    session.Finish(*result, control->GetText());
    const bool focusLeft = !host->HasFocus() && hadFocus;
    made.reset();
    // Give the keyboard back to the window the entry sat over, unless the user moved it elsewhere.
    if (!focusLeft && parentHost && FindHost(parentId) == parentHost)
        parentHost->SetFocus();
    xcb_flush(m_connection);
    return *result;
}

} // namespace UI::Native
