#pragma once

#include "canvas/core/Canvas.h"
#include "canvas/native/ThreadWindowsDisabler.h"

#include <map>
#include <memory>

namespace UI::Native {

// While a canvas window is modal, every other top-level window of the UI thread takes no input;
// the window's own native window stays enabled. Windows stop being modal in any order, each
// enabling again what its start disabled. UI thread.
class ModalWindowTracker : public UI::ModalWindowTracker {
public:
    void SetModal(Window* window, bool modal) override;

    // Lets every canvas made from now on track its modal windows here.
    static void Install();

private:
    std::map<Window*, std::unique_ptr<ThreadWindowsDisabler>> m_disablers;
};

} // namespace UI::Native
