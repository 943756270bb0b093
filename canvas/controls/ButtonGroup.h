#pragma once

#include "XqBase/common/String.h"
#include "controller/Object.h"
#include "controller/Signal.h"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace UI {

class Button;

// Canvas buttons tied together under numeric ids: an exclusive group acts like radio buttons
// (activating one releases the others), listeners learn which id was activated, and visibility,
// alpha, enabled state and tool tips apply to all buttons at once. It does not own the buttons and
// forgets one that is destroyed. Selection is never stored: it is read back from the buttons, by
// kind: a radio button's checked flag, an on/off button's parameter, a mouse-over pixmap button's
// (inverted) parameter, any other button's pressed flag.
// UI thread only.
class ButtonGroup : public Object {
public:
    using String = XqCore::Private::String;

    ButtonGroup(const String& name, bool exclusive);
    ButtonGroup(int ignored, Object* parent, const String& name);
    ButtonGroup(Object* parent, const String& name, bool exclusive);
    ~ButtonGroup() override;

    // Without an id: 0 for an empty group, else one above the largest. An id already present
    // leaves the group and the button as they were.
    void AddButton(Button* button, std::optional<std::uint32_t> id = std::nullopt);
    void RemoveButton(Button* button);
    void RemoveAllButtons();
    Button* GetButton(std::uint32_t id) const;
    std::optional<std::uint32_t> GetButtonId(const Button* button) const;
    // Never emits ButtonActivated; null releases every button of an exclusive group.
    void SetSelectedButton(Button* button);
    void SetSelectedId(std::uint32_t id);
    void ClearSelection() { SetSelectedButton(nullptr); }
    std::optional<std::uint32_t> GetSelectedId() const;
    Button* GetSelectedButton() const;
    static bool IsButtonSelected(const Button* button);
    bool IsExclusive() const { return m_exclusive; }
    void SetButtonsVisible(bool visible);
    void SetButtonsAlpha(int alpha);
    void SetButtonsEnabled(bool enabled);
    bool AreAnyButtonsEnabled() const;
    // Text i becomes the tool tip of the button with id i; only when there is one text per button.
    void SetToolTips(const std::vector<String>& texts);
    void GetButtons(std::vector<Button*>& buttons) const;

    Signal<std::uint32_t> ButtonActivated;
    Signal<std::uint32_t> ButtonSecondaryActivated;

protected:
    virtual void onButtonAdded(Button*, std::uint32_t) {}
    virtual void onButtonRemoved(Button*) {}

private:
    void OnButtonActivated(std::uint32_t id) { Select(id, true); }
    void Select(std::uint32_t id, bool notify);
    // A radio button that is now checked selects its id; a user click also notifies.
    void RadioButtonChanged(std::uint32_t id, bool notify);
    static void SetButtonSelected(Button* button, bool selected);
    void Forget(Button* button);

    std::map<std::uint32_t, Button*> m_buttons;
    bool m_exclusive;
};

} // namespace UI
