/*
 * Translates between key codes, display names and key-equivalent characters by searching small
 * tables and ranges. Letters, digits and function keys are computed; the other keys come from
 * tables, and both directions of the equivalents share theirs, so an edit there changes both. Each
 * non-zero equivalent made from a key code leads back to that code. The reverse direction accepts
 * more characters, such as lower-case letters and shifted digits.
 */
#include "canvas/draw/Keyboard.h"

#include <array>
#include <utility>

namespace UI {

namespace {

constexpr std::uint32_t kFirstFunctionKey = 112; // F1
constexpr std::uint32_t kLastFunctionKey = 135;  // F24
// F1 maps to this value and the others follow in order, so F24 is 0xF704 + 23 = 0xF71B, which
// stays clear of the values in kSpecialKeys.
constexpr char16_t kFirstFunctionEquivalent = 0xF704;

bool IsDigitOrLetterKey(std::uint32_t code)
{
    // These key codes equal the ASCII values of the digits and capital letters, so such a code can
    // stand as its own character.
    return (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z');
}

// Navigation and editing keys and their equivalents, both directions.
constexpr std::array<std::pair<std::uint32_t, char16_t>, 16> kSpecialKeys{{
    {8, 0x7F},       {9, 9},          {13, 13},        {27, 27},        {32, 32},        {33, 0xF72C},
    {34, 0xF72D},    {35, 0xF72B},    {36, 0xF729},    {37, 0xF702},    {38, 0xF700},    {39, 0xF703},
    {40, 0xF701},    {45, 0xF746},    {46, 0xF728},    {kKeypadEnterKeyCode, 3},
}};

// Punctuation keys of a US keyboard: the unshifted and the shifted character.
struct PunctuationKey {
    std::uint32_t code;
    char plain;
    // 0 when no shifted character is listed; the search by character checks for that.
    char shifted;
};
constexpr PunctuationKey kPunctuationKeys[] = {
    {186, ';', 0},   {187, '=', '+'}, {188, ',', '<'}, {189, '-', '_'}, {190, '.', '>'}, {191, '/', '?'},
    {192, '`', '~'}, {219, '[', '{'}, {220, '\\', '|'}, {221, ']', '}'}, {222, '\'', '"'},
};

// Shifted digits of a US keyboard.
constexpr std::pair<char, char> kShiftedDigits[] = {
    {'!', '1'}, {'@', '2'}, {'#', '3'}, {'$', '4'}, {'%', '5'},
    {'^', '6'}, {'&', '7'}, {'*', '8'}, {'(', '9'}, {')', '0'},
};

} // namespace

XqCore::Private::String GetKeyName(std::uint32_t keyCode)
{
    using String = XqCore::Private::String;
    static constexpr std::pair<std::uint32_t, const char*> kNames[] = {
        {8, "Bkspce"},      {9, "Tab"},         {13, "Return"},      {16, "Shift"},      {17, "Ctrl"},
        {18, "Alt"},        {20, "CapsLock"},   {27, "Esc"},         {32, "Space"},      {33, "PageUp"},
        {34, "PageDown"},   {35, "End"},        {36, "Home"},        {37, "Left Arrow"}, {38, "Up Arrow"},
        {39, "Right Arrow"}, {40, "Down Arrow"}, {45, "Ins"},        {46, "Del"},
        {kKeypadEnterKeyCode, "Enter"},
    };
    for (const auto& [code, name] : kNames)
        if (code == keyCode)
            return name;
    if (IsDigitOrLetterKey(keyCode))
        return String(1u, static_cast<char>(keyCode));
    // Subtracting 111 makes the number count from 1: code 116 gives F5.
    if (keyCode >= kFirstFunctionKey && keyCode <= kLastFunctionKey)
        return String("F") + String(std::to_string(keyCode - (kFirstFunctionKey - 1)));
    for (const auto& key : kPunctuationKeys)
        if (key.code == keyCode)
            return String(1u, key.plain);
    return String();
}

char16_t KeyCodeToKeyEquivalent(std::uint32_t keyCode)
{
    if (keyCode == 0)
        return 0;
    for (const auto& [code, equivalent] : kSpecialKeys)
        if (code == keyCode)
            return equivalent;
    if (IsDigitOrLetterKey(keyCode))
        return static_cast<char16_t>(keyCode);
    // Code 116 (F5) lies 4 past F1 and gives 0xF708.
    if (keyCode >= kFirstFunctionKey && keyCode <= kLastFunctionKey)
        return static_cast<char16_t>(kFirstFunctionEquivalent + (keyCode - kFirstFunctionKey));
    for (const auto& key : kPunctuationKeys)
        if (key.code == keyCode)
            return static_cast<char16_t>(key.plain);
    return 0;
}

std::uint32_t KeyEquivalentToKeyCode(char16_t character)
{
    if (character == 0)
        return 0;
    // Shift-Tab arrives as 25.
    if (character == 25)
        return 9;
    // Character 127 gives Backspace's code 8, and 3 gives the keypad Enter.
    for (const auto& [code, equivalent] : kSpecialKeys)
        if (equivalent == character)
            return code;
    if (IsDigitOrLetterKey(character))
        return character;
    // Letter keys have only the capital's code, so 'a' becomes 65.
    if (character >= 'a' && character <= 'z')
        return character - 'a' + 'A';
    if (character >= kFirstFunctionEquivalent &&
        character <= kFirstFunctionEquivalent + (kLastFunctionKey - kFirstFunctionKey))
        return kFirstFunctionKey + (character - kFirstFunctionEquivalent);
    for (const auto& key : kPunctuationKeys)
        if (character == static_cast<unsigned char>(key.plain) ||
            (key.shifted != 0 && character == static_cast<unsigned char>(key.shifted)))
            return key.code;
    // A character's value is not in general its key code: '%' is 37, which as a code means the
    // left arrow, yet it belongs to the 5 key, code 53.
    for (const auto& [shifted, digit] : kShiftedDigits)
        if (character == static_cast<unsigned char>(shifted))
            return static_cast<std::uint32_t>(digit);
    return 0;
}

} // namespace UI
