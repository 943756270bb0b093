#pragma once

#include "XqBase/common/String.h"

#include <cstdint>

namespace UI {

// Keys as the canvas stores them: Windows virtual-key codes, and key equivalents, the single UTF-16
// character of a key (printable keys as themselves, function and navigation keys in U+F700-U+F746).
// Code 0x1000 stands for the keypad Enter key. Pure functions; any thread.
constexpr std::uint32_t kKeypadEnterKeyCode = 0x1000;

// Short display name of a key; empty for keys without one.
XqCore::Private::String GetKeyName(std::uint32_t keyCode);
// 0 when the key has no equivalent.
char16_t KeyCodeToKeyEquivalent(std::uint32_t keyCode);
// The key of a character, with the shifted characters of a US keyboard mapped to their key; 0 when
// no key gives it.
std::uint32_t KeyEquivalentToKeyCode(char16_t character);

} // namespace UI
