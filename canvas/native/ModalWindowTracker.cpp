/*
 * Each modal window maps to one disabler, which is built around that window's host handle when
 * modality starts and destroyed when it ends.
 */
#include "canvas/native/ModalWindowTracker.h"

#include "canvas/core/Frame.h"
#include "canvas/core/Window.h"

namespace UI::Native {

void ModalWindowTracker::SetModal(Window* window, bool modal)
{
    if (!modal) {
        m_disablers.erase(window);
        return;
    }
    // A second start keeps the existing disabler, so one end is enough.
    if (!window || m_disablers.count(window))
        return;
    NativeWindow own = window->GetFrame() ? window->GetFrame()->GetHostWindowHandle() : nullptr;
    m_disablers.emplace(window, std::make_unique<ThreadWindowsDisabler>(own));
}

void ModalWindowTracker::Install()
{
    Canvas::SetModalWindowTrackerFactory([] { return std::make_unique<ModalWindowTracker>(); });
}

} // namespace UI::Native
