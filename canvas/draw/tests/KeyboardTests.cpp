/*
 * Runs the key name and key equivalent conversions over whole ranges of input and compares them
 * with tables written out here. Inputs missing from a table have an expectation too, an empty name
 * or a zero, so a stray mapping fails as surely as a wrong one. In the second test the sweep over
 * key codes has to come first: it records the characters already proven to lead back to a key, and
 * the sweep over characters skips those.
 */
#include "canvas/draw/Keyboard.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

TEST(Keyboard, KeyNames)
{
    const std::map<std::uint32_t, std::string> names = {
        {8, "Bkspce"},      {9, "Tab"},         {13, "Return"},     {16, "Shift"},       {17, "Ctrl"},
        {18, "Alt"},        {20, "CapsLock"},   {27, "Esc"},        {32, "Space"},       {33, "PageUp"},
        {34, "PageDown"},   {35, "End"},        {36, "Home"},       {37, "Left Arrow"},  {38, "Up Arrow"},
        {39, "Right Arrow"}, {40, "Down Arrow"}, {45, "Ins"},       {46, "Del"},         {48, "0"},
        {57, "9"},          {65, "A"},          {90, "Z"},          {112, "F1"},         {121, "F10"},
        {135, "F24"},       {186, ";"},         {187, "="},         {188, ","},          {189, "-"},
        {190, "."},         {191, "/"},         {192, "`"},         {219, "["},          {220, "\\"},
        {221, "]"},         {222, "'"},         {4096, "Enter"},
    };
    // The bound lies past 4096, so the sweep takes in Enter, which is apart from Return at 13.
    for (std::uint32_t code = 0; code < 0x1100; ++code) {
        auto expected = names.find(code);
        bool digitOrLetter = (code >= 48 && code <= 57) || (code >= 65 && code <= 90);
        std::string want;
        if (expected != names.end())
            want = expected->second;
        else if (digitOrLetter)
            want = std::string(1, char(code));
        else if (code >= 112 && code <= 135)
            want = "F" + std::to_string(code - 111);
        // A code that matched no branch leaves want empty: it must have no name. Of the function
        // keys, 112 gives F1 and 135 gives F24.
        EXPECT_EQ(UI::GetKeyName(code).StdString(), want) << code;
    }
}

TEST(Keyboard, EquivalentsBothWays)
{
    const std::map<std::uint32_t, char16_t> equivalents = {
        {8, 0x7F},     {9, 9},        {13, 13},      {27, 27},      {32, 32},      {33, 0xF72C},
        {34, 0xF72D},  {35, 0xF72B},  {36, 0xF729},  {37, 0xF702},  {38, 0xF700},  {39, 0xF703},
        {40, 0xF701},  {45, 0xF746},  {46, 0xF728},  {112, 0xF704}, {123, 0xF70F}, {135, 0xF71B},
        {186, ';'},    {187, '='},    {188, ','},    {189, '-'},    {190, '.'},    {191, '/'},
        {192, '`'},    {219, '['},    {220, '\\'},   {221, ']'},    {222, '\''},   {4096, 3},
        {48, '0'},     {90, 'Z'},
    };
    std::map<char16_t, std::uint32_t> seen;
    for (std::uint32_t code = 0; code < 0x1100; ++code) {
        char16_t equivalent = UI::KeyCodeToKeyEquivalent(code);
        auto expected = equivalents.find(code);
        if (expected != equivalents.end()) {
            EXPECT_EQ(equivalent, expected->second) << code;
        }
        // The round trip also proves that no two codes share an equivalent, since the way back can
        // name only one of them.
        if (equivalent != 0) {
            // Every equivalent leads back to its key.
            EXPECT_EQ(UI::KeyEquivalentToKeyCode(equivalent), code) << code;
            seen[equivalent] = code;
        }
    }
    EXPECT_EQ(UI::KeyCodeToKeyEquivalent(136), 0);
    EXPECT_EQ(UI::KeyCodeToKeyEquivalent(16), 0);
    EXPECT_EQ(UI::KeyCodeToKeyEquivalent(0), 0);

    // Characters that are no key's own equivalent: shifted US keys, lower case, Shift-Tab.
    const std::map<char16_t, std::uint32_t> shifted = {
        {25, 9},   {'!', 49}, {'"', 222}, {'#', 51},  {'$', 52},  {'%', 53},  {'&', 55},  {'(', 57},
        {')', 48}, {'*', 56}, {'+', 187}, {'<', 188}, {'_', 189}, {'>', 190}, {'?', 191}, {'@', 50},
        {'{', 219}, {'|', 220}, {'}', 221}, {'^', 54}, {'~', 192},
    };
    // The loop stops short of 0xFFFF because a char16_t cannot pass that value and would wrap to
    // 0.
    for (char16_t c = 0; c < 0xFFFF; ++c) {
        if (seen.contains(c))
            continue;
        auto expected = shifted.find(c);
        std::uint32_t want = expected == shifted.end() ? 0u : expected->second;
        // Lower case leads to the capital's code: 'a' gives 97 - 97 + 65 = 65.
        if (c >= 'a' && c <= 'z')
            want = c - 'a' + 'A';
        EXPECT_EQ(UI::KeyEquivalentToKeyCode(c), want) << int(c);
    }
}

} // namespace
