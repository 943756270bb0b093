/*
 * Turns the text of a setting into the modifier choice for EQ option gestures and tests held keys
 * against it. ReadEQOptionModifier feeds the stored text through ParseEQOptionModifier, and
 * HoldsEQOption compares key bits with those from RequiredKeyModifiers.
 */
#include "glass/core/EQOptionModifier.h"

#include "XqBase/common/ConfigFileImpl.h"
#include "glass/core/Event.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace Glass {

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) {
        // std::tolower is undefined for negative values other than EOF, which a plain char above
        // 127 can be, hence the casts.
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

} // namespace

std::optional<EQOptionModifier> ParseEQOptionModifier(std::string_view text)
{
    if (SameIgnoringCase(text, "Alt"))
        return EQOptionModifier::Alt;
    if (SameIgnoringCase(text, "Super"))
        return EQOptionModifier::Super;
    // The whole text must match, so "Alt+Ctrl" or added spaces give no choice.
    if (SameIgnoringCase(text, "Ctrl+Alt"))
        return EQOptionModifier::ControlAlt;
    return std::nullopt;
}

EQOptionModifier ReadEQOptionModifier()
{
    using XqCore::Private::String;
    const String text = XqCore::Private::ConfigFileImpl(String("SOFTWARE/Korvane"))
                            .GetString(String("EQ Option Modifier"), String("Alt"));
    return ParseEQOptionModifier(text.View()).value_or(EQOptionModifier::Alt);
}

std::uint32_t RequiredKeyModifiers(EQOptionModifier modifier)
{
    switch (modifier) {
    case EQOptionModifier::Super:
        return KeyModifierBit(KeyModifier::COMMAND);
    case EQOptionModifier::ControlAlt:
        return KeyModifierBit(KeyModifier::CONTROL) | KeyModifierBit(KeyModifier::OPTION);
    // Alt shares the final return, which also covers a value outside the enum.
    case EQOptionModifier::Alt:
        break;
    }
    return KeyModifierBit(KeyModifier::OPTION);
}

bool HoldsEQOption(std::uint32_t held, EQOptionModifier modifier)
{
    const std::uint32_t required = RequiredKeyModifiers(modifier);
    // With ControlAlt, CONTROL alone fails because the OPTION bit is missing from the masked
    // value.
    return (held & required) == required;
}

} // namespace Glass
