/*
 * Keeps a canvas's frames from taking input while a native prompt is open, and picks the window
 * such a prompt belongs to. The constructor records what it changed in two lists, and the
 * destructor walks them to restore just those frames. With a null canvas both lists stay empty, so
 * the destructor never reaches the canvas.
 */
#include "canvas/native/CanvasFramesDisabler.h"

#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "canvas/native/HostWindow.h"

#include <algorithm>

namespace UI {

CanvasFramesDisabler::CanvasFramesDisabler(Canvas* canvas) : m_canvas(canvas)
{
    if (!m_canvas)
        return;
    Native::PlatformSupportFactoryImpl* platform = Native::GetPlatformSupport();
    for (std::size_t i = 0; i < m_canvas->GetFrameCount(); ++i) {
        Frame* frame = m_canvas->GetFrame(i);
        Native::NativeWindow window = frame->GetHostWindowHandle();
        if (!window)
            continue;
        frame->BlockInput();
        m_blocked.push_back(frame);
        // A window that was already disabled is left out of m_disabled, so the destructor does not
        // enable what someone else had disabled.
        if (platform->IsWindowEnabled(window)) {
            platform->EnableWindow(window, false);
            m_disabled.push_back(frame);
        }
    }
}

CanvasFramesDisabler::~CanvasFramesDisabler()
{
    Native::PlatformSupportFactoryImpl* platform = Native::GetPlatformSupport();
    for (Frame* frame : m_blocked)
        if (IsStillAFrame(frame))
            frame->UnblockInput();
    for (Frame* frame : m_disabled)
        if (IsStillAFrame(frame))
            if (Native::NativeWindow window = frame->GetHostWindowHandle())
                platform->EnableWindow(window, true);
}

// Compares addresses only and never dereferences the argument, so a pointer to a destroyed frame
// may be passed.
bool CanvasFramesDisabler::IsStillAFrame(Frame* frame) const
{
    for (std::size_t i = 0; i < m_canvas->GetFrameCount(); ++i)
        if (m_canvas->GetFrame(i) == frame)
            return true;
    return false;
}

namespace Native {

NativeWindow GetDialogOwnerWindow(const Canvas& canvas)
{
    PlatformSupportFactoryImpl* platform = GetPlatformSupport();
    if (NativeWindow active = platform->GetActiveNativeWindow()) {
        for (std::size_t i = 0; i < canvas.GetFrameCount(); ++i) {
            const Frame* frame = canvas.GetFrame(i);
            NativeWindow own = frame->GetHostWindowHandle();
            // Matches a frame window that is active itself or is a direct child of the active one.
            if (!own || (own != active && platform->GetParentWindow(own) != active))
                continue;
            // A window on its way out cannot own a prompt.
            const auto* host = dynamic_cast<const HostWindow*>(frame->GetHostWindow());
            NativeWindow owner = host && host->IsClosing() ? platform->GetParentWindow(own) : own;
            if (owner)
                return owner;
            // The match was closing and has no parent, so the active frame decides.
            break;
        }
    }
    const Frame* activeFrame = canvas.GetActiveFrame();
    return activeFrame ? activeFrame->GetHostWindowHandle() : nullptr;
}

} // namespace Native

} // namespace UI
