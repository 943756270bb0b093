/*
 * Forwards both constructors to their bases; the null is cast to Controller::EnumParam* so that
 * the base constructor receives a typed pointer for its parameter.
 */
#include "canvas/controls/SimpleComboBox.h"

namespace UI {

SimpleComboBox::SimpleComboBox(Frame* frame, Window* parent, const String& name, const String& labelText,
                               PopupCreation creation)
    : ComboBox(frame, parent, name, labelText, static_cast<Controller::EnumParam*>(nullptr), {}, creation)
{
}

SimpleComboBoxPopup::SimpleComboBoxPopup(Native::HostWindow* hostWindow, ComboBox* comboBox)
    : ComboBoxPopup(hostWindow, comboBox)
{
}

} // namespace UI
