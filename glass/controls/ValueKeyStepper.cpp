/*
 * Maps step keys to controller commands and remembers which keys are down, so that a release
 * counts only after a press handled here. A key press goes through ValueKeyStep to
 * ApplyControllerCommand at once, while an editing key waits in the held set until HandleKeyUp
 * starts the editor. ApplyValueKeyStep takes the same route without an event or the held set.
 */
#include "glass/controls/ValueKeyStepper.h"

#include "glass/controls/EditText.h"

#include <cmath>

namespace Glass::Private {

namespace {

constexpr std::int32_t kPageUp = 33;
constexpr std::int32_t kPageDown = 34;
constexpr std::int32_t kEnd = 35;
constexpr std::int32_t kHome = 36;
constexpr std::int32_t kLeft = 37;
constexpr std::int32_t kDown = 40;
constexpr std::int32_t kF2 = 113;
constexpr std::int32_t kKeypadEnter = 4096;

bool StartsEditing(std::int32_t keyCode)
{
    return keyCode == kF2 || keyCode == kKeypadEnter;
}

std::optional<std::int32_t> KeyCode(const Event& event)
{
    const auto* key = dynamic_cast<const KeyboardEvent*>(&event);
    if (!key)
        return std::nullopt;
    return key->keyCode;
}

} // namespace

// Each command carries an amount and an index step; coarse and fine scale only the amount. With a
// base of 0.4, a coarse Page Up gives 0.4 * 10 * 10 = 40 and still 2 indices. Both switches
// together roughly cancel out.
std::optional<ControllerCommand> ValueKeyStep(std::int32_t keyCode, bool coarse, bool fine, float baseAmount)
{
    // This range check is what lets the default case below stand for Up and Right alone, codes 38
    // and 39.
    if (keyCode < kPageUp || keyCode > kDown)
        return std::nullopt;
    float amount = baseAmount;
    if (coarse)
        amount *= 10.0f;
    if (fine)
        amount *= 0.1f;
    switch (keyCode) {
    case kPageUp:
        return ControllerStep{amount * 10.0f, 2};
    case kPageDown:
        return ControllerStep{amount * -10.0f, -2};
    case kEnd:
        return ControllerToMinimum{};
    case kHome:
        return ControllerToMaximum{};
    case kLeft:
    case kDown:
        return ControllerStep{-amount, -1};
    default:
        return ControllerStep{amount, 1};
    }
}

bool ValueKeyStepper::HandleKeyDown(const Event& event, const EnumOrFloatController& controller,
                                    const FloatScale& scale, float baseAmount)
{
    const std::optional<std::int32_t> code = KeyCode(event);
    if (!code)
        return false;
    if (StartsEditing(*code)) {
        m_held.insert(static_cast<std::uint32_t>(*code));
        return true;
    }
    // An event without a modifier part counts as having no modifiers, so it steps by the plain
    // amount.
    const auto* modifierPart = dynamic_cast<const ModifierEvent*>(&event);
    const std::uint32_t modifiers = modifierPart ? modifierPart->modifiers : 0u;
    const bool coarse = (modifiers & KeyModifierBit(KeyModifier::SHIFT)) != 0;
    const bool fine = (modifiers & (KeyModifierBit(KeyModifier::CONTROL) | KeyModifierBit(KeyModifier::COMMAND))) != 0;
    const std::optional<ControllerCommand> command = ValueKeyStep(*code, coarse, fine, baseAmount);
    if (!command)
        return false;
    ApplyControllerCommand(controller, *command, scale);
    // A repeated press of a held key steps again but adds nothing to the set, so a single release
    // clears it.
    m_held.insert(static_cast<std::uint32_t>(*code));
    return true;
}

bool ValueKeyStepper::HandleKeyUp(const Event& event, Primitive::EditText* editor)
{
    // The erase is both test and cleanup: a key whose press was not handled here erases nothing
    // and is left to others.
    const std::optional<std::int32_t> code = KeyCode(event);
    if (!code || m_held.erase(static_cast<std::uint32_t>(*code)) == 0)
        return false;
    if (!StartsEditing(*code))
        return true;
    if (editor)
        editor->BeginEdit();
    return false;
}

// The characters' ASCII codes equal the key codes, '!' being 33 and '(' 40. The Up and Right codes
// 38 and 39 need no case, since both step the same way as the default 38.
void ApplyValueKeyStep(char key, bool coarse, bool fine, const EnumOrFloatController& controller,
                       const FloatScale& scale, float baseAmount)
{
    std::int32_t code = 38;
    switch (key) {
    case '!':
        code = kPageUp;
        break;
    case '"':
        code = kPageDown;
        break;
    case '#':
        code = kEnd;
        break;
    case '$':
        code = kHome;
        break;
    case '%':
        code = kLeft;
        break;
    case '(':
        code = kDown;
        break;
    default:
        break;
    }
    // Dereferencing without a check holds because each code chosen above lies within 33 to 40,
    // where ValueKeyStep always gives a command.
    ApplyControllerCommand(controller, *ValueKeyStep(code, coarse, fine, baseAmount), scale);
}

// NaN fails the comparison with 0 and infinity fails isfinite, so both end as the default.
float ValidSensitivity(float sensitivity)
{
    return sensitivity > 0.0f && std::isfinite(sensitivity) ? sensitivity : 0.4f;
}

// The text is formatted from the parameter's own value, while the returned position goes through
// the scale; one read of the value serves both, so they agree.
float RefreshValueReadout(const EnumOrFloatController& controller, Primitive::Label* label,
                          const ReadoutOptions& options, const FloatScale& scale)
{
    const float value = ControllerValue(controller);
    if (label)
        label->SetText(FormatControllerReadout(options, value, controller));
    return ControllerNormalizedValue(controller, value, scale);
}

} // namespace Glass::Private
