/*
 * Small inline helpers for the property editor: recognising variable references, sizing buttons,
 * disabling windows and finding a window's design mode.
 */
#pragma once

#include "XqBase/common/CheckedValue.h"
#include "XqBase/common/String.h"
#include "canvas/controls/PushButton.h"
#include "canvas/core/DesignInterface.h"
#include "canvas/core/Frame.h"
#include "canvas/design/Design.h"

// What the property editor's sources share (they use the whole namespace).
namespace UI::PropertyEditorDetail {

using XqCore::Private::checked_value;
using XqCore::Private::String;
using DI = Vuzizi::DesignInterface;

inline constexpr const char* kVarPrefix = "var(";
inline constexpr const char* kVarSuffix = ")";

// Needs both the prefix and the suffix: "var(gap)" passes, "var(gap" and "gap)" do not.
inline bool IsVariableReference(const String& text)
{
    return text.StartsWith(String(kVarPrefix), true) && text.EndsWith(String(kVarSuffix), true);
}

inline int PreferredButtonWidth(PushButton* button)
{
    return button->GetCaptionWidth() + 8;
}

// Disabling a window that holds keyboard focus drops the focus.
inline void Disable(Window* window)
{
    // A window that is already disabled but still holds focus goes on, so that its focus is
    // dropped too.
    if (!window->IsEnabled() && !window->HasFocus())
        return;
    window->SetEnabled(false);
    if (Frame* frame = window->GetFrame(); frame && frame->GetFocusWindow() == window)
        frame->SetFocusWindow(nullptr, 0);
}

inline Design* DesignOf(DI* window)
{
    // A null window, a window without a frame and a frame with another kind of observer all give
    // null.
    Frame* frame = window ? window->GetFrame() : nullptr;
    return frame ? dynamic_cast<Design*>(frame->GetDesignObserver()) : nullptr;
}

} // namespace UI::PropertyEditorDetail
