#pragma once

#include "canvas/native/PlatformSupport.h"

#include <vector>

namespace UI::Native {

// Makes a modal box modal to every top-level window of the calling thread: while it lives, the
// thread's other enabled windows take no input; at its end exactly those are enabled again, skipping
// any destroyed meanwhile. Made and ended on the stack of one UI thread around the modal call.
class ThreadWindowsDisabler {
public:
    // `kept` (the box's owner, or null for none) is left alone.
    explicit ThreadWindowsDisabler(NativeWindow kept);
    ~ThreadWindowsDisabler();
    ThreadWindowsDisabler(const ThreadWindowsDisabler&) = delete;
    ThreadWindowsDisabler& operator=(const ThreadWindowsDisabler&) = delete;

private:
    std::vector<NativeWindow> m_disabled;
};

} // namespace UI::Native
