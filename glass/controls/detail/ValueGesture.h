#pragma once

#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "glass/controls/EditText.h"
#include "glass/controls/ReadoutFormatter.h"
#include "glass/controls/detail/PrimitiveInput.h"
#include "glass/core/View.h"
#include "glass/style/FloatScale.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

// What the knob and the slider do alike with their primitive's gestures and their readout's
// inline editor: the parameter's gesture held from press to release, a change reported at once
// outside a gesture and at the gesture's end inside one, a reset reported at once, and the
// keyboard focus taken back at the end. UI thread only.
namespace Glass::Private {

// The code token of the canvas whose frame holds the view's window, for its timers; none outside
// a frame.
inline std::shared_ptr<UI::CanvasUICodeToken> TimerTokenOf(const View& view)
{
    UI::Window* window = view.GetBackingView();
    UI::Frame* frame = window ? window->GetFrame() : nullptr;
    UI::Canvas* canvas = frame ? frame->GetCanvas() : nullptr;
    return canvas ? canvas->GetUICodeToken() : nullptr;
}

class ValueGesture {
public:
    void Begin(const EnumOrFloatController& controller) { m_handle = GrabController(controller); }
    // `inGesture`: the control counts as active (a gesture, or its settling or lingering).
    void Change(const EnumOrFloatController& controller, float position, const FloatScale& scale, bool inGesture,
                const std::function<void()>& report)
    {
        SetControllerPosition(controller, position, scale);
        if (inGesture)
            m_reportPending = true;
        else
            report();
    }
    void Reset(const EnumOrFloatController& controller, const std::function<void()>& report)
    {
        ResetController(controller);
        report();
    }
    void End(const View& view, const std::function<void()>& report)
    {
        m_handle = std::monostate();
        Primitive::Detail::FocusWindowOf(view);
        if (m_reportPending) {
            m_reportPending = false;
            report();
        }
    }

private:
    GrabbedController m_handle;
    bool m_reportPending = false;
};

// The readout's handlers: the start text, the commit and the cancellation of an inline edit.
inline void SetInlineEditHandlers(Primitive::EditText& readout, std::function<std::string()> start,
                                  std::function<void(const std::string&)> commit, std::function<void()> cancel)
{
    Primitive::EditText::Handlers handlers;
    handlers.textForEditing = [start = std::move(start)] { return std::optional<std::string>(start()); };
    handlers.onEditFinished = Primitive::EditText::Handlers::TextOnly(std::move(commit));
    handlers.onEditCancelled = std::move(cancel);
    readout.SetHandlers(std::move(handlers));
}

} // namespace Glass::Private
