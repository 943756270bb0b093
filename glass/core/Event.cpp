/*
 * Builds a modifier bit mask by asking the platform services about one key after another at the
 * moment of the call.
 */
#include "glass/core/Event.h"

#include "canvas/native/PlatformSupport.h"

namespace Glass {

std::uint32_t CurrentKeyModifiers()
{
    UI::Native::PlatformSupportFactoryImpl* platform = UI::Native::GetPlatformSupport();
    // Without platform services the result looks the same as no modifier held.
    if (!platform)
        return 0;
    std::uint32_t bits = 0;
    if (platform->IsCapsLockOn())
        bits |= KeyModifierBit(KeyModifier::CAPS_LOCK);
    // The Windows key becomes COMMAND, the bit that EQOptionModifier::Super requires.
    if (platform->IsWindowsKeyDown())
        bits |= KeyModifierBit(KeyModifier::COMMAND);
    if (platform->IsControlKeyDown())
        bits |= KeyModifierBit(KeyModifier::CONTROL);
    if (platform->IsAltKeyDown())
        bits |= KeyModifierBit(KeyModifier::OPTION);
    if (platform->IsShiftKeyDown())
        bits |= KeyModifierBit(KeyModifier::SHIFT);
    return bits;
}

} // namespace Glass
