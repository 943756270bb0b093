/*
 * Walks the thread's window list once and records each window it turns off, for the destructor to
 * turn on again.
 */
#include "canvas/native/ThreadWindowsDisabler.h"

namespace UI::Native {

ThreadWindowsDisabler::ThreadWindowsDisabler(NativeWindow kept)
{
    PlatformSupportFactoryImpl* platform = GetPlatformSupport();
    for (NativeWindow window : platform->GetThreadWindows()) {
        // Skipping windows already off lets disablers nest: the inner one does not re-enable what
        // the outer one disabled.
        if (window == kept || !platform->IsWindowEnabled(window))
            continue;
        platform->EnableWindow(window, false);
        m_disabled.push_back(window);
    }
}

ThreadWindowsDisabler::~ThreadWindowsDisabler()
{
    PlatformSupportFactoryImpl* platform = GetPlatformSupport();
    for (NativeWindow window : m_disabled)
        if (platform->IsWindow(window))
            platform->EnableWindow(window, true);
}

} // namespace UI::Native
