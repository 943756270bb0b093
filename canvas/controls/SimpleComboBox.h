#pragma once

#include "canvas/controls/ComboBox.h"
#include "canvas/controls/ComboBoxPopup.h"

namespace UI {

// The combo box layout files make by name: unbound, no colour, the given pop-up creation. It
// changes nothing of its base. UI thread only.
class SimpleComboBox : public ComboBox {
public:
    SimpleComboBox(Frame* frame, Window* parent, const String& name, const String& labelText,
                   PopupCreation creation);
};

// The list that goes with it; likewise its base unchanged.
class SimpleComboBoxPopup : public ComboBoxPopup {
public:
    SimpleComboBoxPopup(Native::HostWindow* hostWindow, ComboBox* comboBox);
};

} // namespace UI
