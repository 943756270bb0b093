#include "canvas/controls/ButtonGroup.h"

#include "canvas/controls/MouseOverPixmapButton.h"
#include "canvas/controls/PushButton.h"
#include "canvas/widgets/Button.h"
#include "canvas/widgets/OnOffButton.h"
#include "canvas/widgets/RadioButton.h"

#include <algorithm>

namespace UI {

// The kinds are told apart by their dynamic type, in this order: radio, on/off, mouse-over pixmap,
// any other button. Radio buttons bound to a parameter are left to it when released.

ButtonGroup::ButtonGroup(const String& name, bool exclusive) : Object(name), m_exclusive(exclusive) {}

ButtonGroup::ButtonGroup(int, Object* parent, const String& name) : ButtonGroup(parent, name, true) {}

ButtonGroup::ButtonGroup(Object* parent, const String& name, bool exclusive) : Object(name), m_exclusive(exclusive)
{
    if (parent)
        parent->AddChild(this);
}

ButtonGroup::~ButtonGroup()
{
    m_buttons.clear();
}

void ButtonGroup::AddButton(Button* button, std::optional<std::uint32_t> id)
{
    if (!button)
        return;
    const std::uint32_t key = id ? *id : (m_buttons.empty() ? 0u : m_buttons.rbegin()->first + 1u);
    // "ID %1 is not unique": the first button keeps the id; nothing is reported.
    if (m_buttons.count(key))
        return;
    if (auto* radio = dynamic_cast<RadioButton*>(button)) {
        radio->userSelected.Connect(*this, [this, key] { RadioButtonChanged(key, true); });
        radio->valueChanged.Connect(*this, [this, key] { RadioButtonChanged(key, false); });
    } else if (dynamic_cast<MouseOverPixmapButton*>(button)) {
        button->SetMode(Button::MODE_TOGGLEONMOUSEPRESS);
        button->Clicked.Connect(*this, [this, key] { OnButtonActivated(key); });
    } else {
        button->SetMode(dynamic_cast<OnOffButton*>(button) ? Button::MODE_DEFAULT : Button::MODE_STICKY);
        button->Clicked.Connect(*this, [this, key] { OnButtonActivated(key); });
        button->SecondaryClicked.Connect(*this, [this, key] { ButtonSecondaryActivated.Emit(key); });
    }
    button->DestroyedSignal().Connect(*this, [this, button] { Forget(button); });
    m_buttons[key] = button;
    onButtonAdded(button, key);
}

void ButtonGroup::Forget(Button* button)
{
    for (auto it = m_buttons.begin(); it != m_buttons.end();)
        it = it->second == button ? m_buttons.erase(it) : std::next(it);
}

void ButtonGroup::RemoveButton(Button* button)
{
    for (auto it = m_buttons.begin(); it != m_buttons.end(); ++it)
        if (it->second == button) {
            onButtonRemoved(button);
            m_buttons.erase(it);
            return;
        }
}

void ButtonGroup::RemoveAllButtons()
{
    m_buttons.clear();
}

Button* ButtonGroup::GetButton(std::uint32_t id) const
{
    const auto found = m_buttons.find(id);
    return found != m_buttons.end() ? found->second : nullptr;
}

std::optional<std::uint32_t> ButtonGroup::GetButtonId(const Button* button) const
{
    for (const auto& [id, b] : m_buttons)
        if (b == button)
            return id;
    return std::nullopt;
}

bool ButtonGroup::IsButtonSelected(const Button* button)
{
    if (!button)
        return false;
    if (const auto* radio = dynamic_cast<const RadioButton*>(button))
        return radio->IsChecked();
    if (const auto* onOff = dynamic_cast<const OnOffButton*>(button))
        return onOff->IsOn();
    if (const auto* mouseOver = dynamic_cast<const MouseOverPixmapButton*>(button))
        return mouseOver->IsOn();
    return button->IsPressed();
}

void ButtonGroup::SetButtonSelected(Button* button, bool selected)
{
    // Unchecking a bound radio button changes nothing: its parameter decides.
    if (auto* radio = dynamic_cast<RadioButton*>(button))
        radio->SetChecked(selected);
    else if (auto* onOff = dynamic_cast<OnOffButton*>(button))
        onOff->SetOn(selected);
    else if (auto* mouseOver = dynamic_cast<MouseOverPixmapButton*>(button))
        mouseOver->SetOn(selected);
    else
        button->SetPressed(selected);
}

void ButtonGroup::RadioButtonChanged(std::uint32_t id, bool notify)
{
    const auto* radio = dynamic_cast<const RadioButton*>(GetButton(id));
    if (radio && radio->IsChecked())
        Select(id, notify);
}

void ButtonGroup::Select(std::uint32_t id, bool notify)
{
    if (m_exclusive) {
        // A copy: a state hook may change the group.
        const std::map<std::uint32_t, Button*> buttons = m_buttons;
        for (const auto& [other, button] : buttons)
            if (other != id)
                SetButtonSelected(button, false);
        // A radio button has checked itself; a plain button other than a push button keeps its state.
        if (Button* chosen = GetButton(id))
            if (dynamic_cast<OnOffButton*>(chosen) || dynamic_cast<MouseOverPixmapButton*>(chosen) ||
                dynamic_cast<PushButton*>(chosen))
                SetButtonSelected(chosen, true);
    }
    if (notify)
        ButtonActivated.Emit(id);
}

void ButtonGroup::SetSelectedButton(Button* button)
{
    if (m_buttons.empty())
        return;
    const std::map<std::uint32_t, Button*> buttons = m_buttons;
    for (const auto& [id, b] : buttons) {
        if (b == button)
            SetButtonSelected(b, true);
        else if (m_exclusive)
            SetButtonSelected(b, false);
    }
}

void ButtonGroup::SetSelectedId(std::uint32_t id)
{
    SetSelectedButton(GetButton(id));
}

std::optional<std::uint32_t> ButtonGroup::GetSelectedId() const
{
    for (const auto& [id, button] : m_buttons)
        if (IsButtonSelected(button))
            return id;
    return std::nullopt;
}

Button* ButtonGroup::GetSelectedButton() const
{
    const std::optional<std::uint32_t> id = GetSelectedId();
    return id ? GetButton(*id) : nullptr;
}

void ButtonGroup::SetButtonsVisible(bool visible)
{
    for (const auto& [id, button] : m_buttons)
        button->SetVisible(visible);
}

void ButtonGroup::SetButtonsAlpha(int alpha)
{
    for (const auto& [id, button] : m_buttons)
        button->SetAlpha(static_cast<unsigned>(std::clamp(alpha, 0, 255)));
}

void ButtonGroup::SetButtonsEnabled(bool enabled)
{
    for (const auto& [id, button] : m_buttons)
        button->SetEnabled(enabled);
}

bool ButtonGroup::AreAnyButtonsEnabled() const
{
    return std::any_of(m_buttons.begin(), m_buttons.end(), [](const auto& entry) { return entry.second->IsEnabled(); });
}

void ButtonGroup::SetToolTips(const std::vector<String>& texts)
{
    if (texts.empty() || texts.size() != m_buttons.size())
        return;
    // Ids that do not exist are skipped.
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (Button* button = GetButton(static_cast<std::uint32_t>(i)))
            button->SetValue<String>("ToolTip", texts[i]);
}

void ButtonGroup::GetButtons(std::vector<Button*>& buttons) const
{
    for (const auto& [id, button] : m_buttons)
        buttons.push_back(button);
}

} // namespace UI
