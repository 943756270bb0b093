#pragma once

#include "glass/controls/Label.h"
#include "glass/controls/ReadoutFormatter.h"
#include "glass/core/Event.h"
#include "glass/style/FloatScale.h"

#include <cstdint>
#include <optional>
#include <unordered_set>

namespace Glass::Primitive {
class EditText;
}

// What the value controls (knob, slider, scrub text) share for the keyboard and their readouts.
// Key codes are the canvas framework's: 33 Page Up, 34 Page Down, 35 End, 36 Home, 37..40 the
// arrows (left, up, right, down), 113 F2, 4096 keypad Enter. UI thread only.
namespace Glass::Private {

// The command of a step key: the arrows step by the amount (percent of the position range) and
// by one index, Page Up and Page Down by ten times the amount and by two indices, End goes to the
// minimum and Home to the maximum. Coarse multiplies the amount by 10, fine by 0.1. None for any
// other key.
std::optional<ControllerCommand> ValueKeyStep(std::int32_t keyCode, bool coarse, bool fine, float baseAmount);

// Remembers the keys it handled until they are released.
class ValueKeyStepper {
public:
    // Step keys act on the parameter at once (SHIFT coarse, CONTROL or COMMAND fine); F2 and
    // keypad Enter only wait for their release. True for those keys.
    bool HandleKeyDown(const Event& event, const EnumOrFloatController& controller, const FloatScale& scale,
                       float baseAmount);
    // True for a remembered step key. The release of a remembered F2 or keypad Enter starts
    // editing `editor` (when given) and answers false, so the key goes on.
    bool HandleKeyUp(const Event& event, Primitive::EditText* editor);

private:
    std::unordered_set<std::uint32_t> m_held;
};

// A key given as a character ('!' Page Up, '"' Page Down, '#' End, '$' Home, '%' and '(' Left
// and Down, anything else Up) stepped with explicit switches.
void ApplyValueKeyStep(char key, bool coarse, bool fine, const EnumOrFloatController& controller,
                       const FloatScale& scale, float baseAmount);

// A control's "Sensitivity" as it is used: one that is not above 0 or not finite counts as the
// default 0.4.
float ValidSensitivity(float sensitivity);

// Writes the parameter's readout into `label` (when given) and answers the value's position.
float RefreshValueReadout(const EnumOrFloatController& controller, Primitive::Label* label,
                          const ReadoutOptions& options, const FloatScale& scale);

} // namespace Glass::Private

namespace Glass {
using KeyboardValueStepper = Private::ValueKeyStepper;
}
