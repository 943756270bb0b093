#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The modifier that the EQ views' OPTION gestures (the alt-solo audition among them) accept.
// Window managers often take Alt with a drag for moving windows, so the setting "EQ Option
// Modifier" of the maker-wide settings key may choose another one; the other modifiers keep their
// meaning (Shift held as well still counts).
namespace Glass {

enum class EQOptionModifier : std::uint8_t { Alt, Super, ControlAlt };

// "Alt", "Super" or "Ctrl+Alt" in any case; empty for any other text.
std::optional<EQOptionModifier> ParseEQOptionModifier(std::string_view text);
// The setting's choice: Alt when it is missing or names none of the three. Reads the settings
// store (files), so it is for the UI thread when a view starts, not for every event.
EQOptionModifier ReadEQOptionModifier();
// The KeyModifierBit values that must all be held.
std::uint32_t RequiredKeyModifiers(EQOptionModifier modifier);
// True when every modifier the choice asks for is among `held` (KeyModifierBit values).
bool HoldsEQOption(std::uint32_t held, EQOptionModifier modifier);

} // namespace Glass
