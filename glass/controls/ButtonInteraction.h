#pragma once

#include "XqBase/common/Enum.h"
#include "controller/BoolParam.h"
#include "controller/EnumParam.h"
#include "controller/KeyValueCoding.h"
#include "controller/Trackable.h"
#include "glass/controls/ImagePropertyType.h"
#include "glass/controls/PrimitiveButton.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

// What a button does: toggle or hold a boolean parameter, select one value of an enumeration
// parameter, or run an action, each found by key path in the key-value coding tree. Layouts write
// it as "toggle: KEYPATH", "momentary: KEYPATH", "radio: VALUE@KEYPATH" or "push: KEYPATH". UI
// thread only.
namespace Glass {

// Whether toggles, radio choices and pushes act when the mouse goes down or when it comes up.
XQ_ENUM(ButtonInteractionTime, std::int32_t, MouseDown = 0, MouseUp = 1);

// Whether the parameters an interaction acts on still exist: an interaction that holds one keeps
// it in every copy, so a re-binding never reaches a parameter that has gone.
class ButtonInteractionParamWatch {
public:
    explicit ButtonInteractionParamWatch(DestructorObserver* param, DestructorObserver* source = nullptr);
    // False once a watched parameter has gone.
    bool IsAlive() const { return m_alive; }

private:
    Trackable m_tracker;
    bool m_alive = true;
};

namespace ButtonInteractionKinds {
// The parameter belongs to the tree; the owner handle stays empty.
struct Toggle {
    ::Controller::BoolParam* param = nullptr;
    std::shared_ptr<void> owner;
    std::shared_ptr<const ButtonInteractionParamWatch> watch;
};
// True while pressed, false on release.
struct Momentary {
    ::Controller::BoolParam* param = nullptr;
    std::shared_ptr<void> owner;
    std::shared_ptr<const ButtonInteractionParamWatch> watch;
};
// `param` is a view of the enumeration `source` that reads true while it holds this button's
// value; the owner handle owns that view.
struct Radio {
    ::Controller::BoolParam* param = nullptr;
    std::shared_ptr<void> owner;
    std::shared_ptr<const ButtonInteractionParamWatch> watch;
    ::Controller::EnumParam* source = nullptr;
};
struct PushButton {
    std::function<void()> action;
};
} // namespace ButtonInteractionKinds

// Alternatives in this order: toggle 0, momentary 1, radio 2, push 3.
struct ButtonInteraction
    : std::variant<ButtonInteractionKinds::Toggle, ButtonInteractionKinds::Momentary, ButtonInteractionKinds::Radio,
                   ButtonInteractionKinds::PushButton> {
    using Toggle = ButtonInteractionKinds::Toggle;
    using Momentary = ButtonInteractionKinds::Momentary;
    using Radio = ButtonInteractionKinds::Radio;
    using PushButton = ButtonInteractionKinds::PushButton;
    using variant::variant;

    // The boolean parameter it drives (the enumeration's view for a radio); null for a push.
    ::Controller::BoolParam* Param() const;
    // The radio view of `source` for `value`, owned by the result.
    static ButtonInteraction MakeRadio(::Controller::EnumParam& source, std::uint32_t value);
    // The interaction with the end of its parameters watched from now on, unless it was already.
    static ButtonInteraction Watched(ButtonInteraction interaction);
    // Null for a push, and for an interaction made in code that was never watched.
    const std::shared_ptr<const ButtonInteractionParamWatch>& GetWatch() const;
};

struct ButtonInteractionPropertyType {
    using ValueType = ButtonInteraction;

    // What a value read from text needs to be written back.
    struct scratch_type {
        std::string keyPath;
        std::optional<std::uint32_t> radioValue;
    };

    static std::string TypeName() { return "Glass::ButtonInteraction"; }
    // The whole text in one of the four forms, matched byte for byte with nothing trimmed; the key
    // path is the rest of the text. Empty without a root, for a text in no form, and when the key
    // path holds nothing of the form's kind (a push's function pointer must not be null).
    static std::optional<ScratchSpaceAndValue<scratch_type, ButtonInteraction>>
    deserialize(const std::string& text, ::Controller::KeyValueCoding* const* root);
    // No text without a scratch (made in code), or for a radio whose scratch has no value.
    static std::optional<std::string> serialize(const ButtonInteraction& value,
                                                const std::optional<scratch_type>& scratch);
};

// A button's three press functions, as its primitive calls them: press when a press begins, click
// when it ends as an activation, release when any press ends (after click).
using ButtonPressHandlers = Primitive::Button::Handlers;

// What a bound button hands to the binding. Each function locks the view weakly itself and does
// nothing once it has gone.
struct ButtonInteractionTarget {
    // The view's lifetime: the actions that are not momentary do nothing once it has expired.
    std::weak_ptr<const void> view;
    // Shows the parameter's value as the Active (true) or Inactive state.
    std::function<void(bool)> showActive;
    // Reports a finished interaction with its description ("On", "Off" or "").
    std::function<void(const std::string&)> report;
};

struct ButtonInteractionBinding {
    ButtonPressHandlers handlers;
    // Toggle 3, radio 1, push 2 (the primitive's accessibility roles).
    int accessibilityRole = 2;
    // The interaction as bound, with its parameters watched.
    ButtonInteraction interaction;
};

// Builds the press functions of `interaction` for `time` and, for the kinds with a parameter,
// connects the state display to the parameter's changes and end of life, tracked by `tracker`,
// and shows the current value at once. Each write is one complete gesture of the parameter. An
// interaction whose parameter has gone gets functions that do nothing and no connection.
ButtonInteractionBinding BindButtonInteraction(const ButtonInteraction& interaction, ButtonInteractionTime time,
                                               const Trackable& tracker, ButtonInteractionTarget target);

// "Optional: Glass::ButtonInteraction" (from-text context: the Controller::KeyValueCoding* root)
// and "Enum: ButtonInteractionTime" join the property-type table; called by the folder's
// registration function.
void AddButtonInteractionPropertyTypes();

} // namespace Glass
