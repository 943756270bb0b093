/*
 * Carries a palette between memory, the settings store and text. Save writes each entry under a
 * prefixed value name, Load lists those names and picks the table by prefix, and Clear deletes
 * them; all three build keys through ValueKey, so the escaping agrees. The enable key gates Load:
 * Save turns it on and Clear turns it off. MakePaletteCode renders the entries as source lines
 * instead, and CopyTextToClipboard hands text to the clipboard.
 */
#include "canvas/core/PalettePersistence.h"

#include "XqBase/common/ConfigFileImpl.h"
#include "canvas/core/Palette.h"
#include "platform/clipboard/Clipboard.h"

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

namespace UI {

namespace PalettePersistence {

namespace {

// Clear goes through this list, while Save and Load spell the same prefixes out. A new kind of
// entry has to be added in all three places.
const char* const kPrefixes[] = {"Color.", "Alpha.", "Bool.", "Int."};

// The store splits keys at '/': one inside a palette name is written "\/" so that the name stays
// one value name and is listed back as it is. The palette key keeps its separators.
std::string EscapedName(const std::string& name)
{
    // "Tab/Active" becomes "Tab\/Active".
    std::string escaped;
    escaped.reserve(name.size());
    for (const char c : name) {
        if (c == '/')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

String ValueKey(const String& paletteKey, const std::string& valueName)
{
    // Only the value name is escaped. With the palette key "Palette", the name "Color.Back" gives
    // "Palette/Color.Back".
    return String(paletteKey.StdString() + "/" + EscapedName(valueName));
}

String Key(const String& paletteKey, const char* prefix, const String& name)
{
    return ValueKey(paletteKey, prefix + name.StdString());
}

std::string Hex2(unsigned value)
{
    // Two digits and the terminating null. The mask keeps the low byte, so callers can pass a
    // shifted colour as it is: 0x80FF gives "FF".
    char text[3];
    std::snprintf(text, sizeof text, "%02X", value & 0xFFu);
    return text;
}

std::optional<unsigned> ParseHexPair(const std::string& text, std::size_t at)
{
    // Both characters must lie inside the text; a pair cut off at the end counts as malformed.
    if (at + 2 > text.size())
        return std::nullopt;
    unsigned value = 0;
    for (std::size_t i = at; i < at + 2; ++i) {
        const char c = text[i];
        // Makes room for the next digit: "A7" gives 0xA, then 0xA0, then 0xA7.
        value <<= 4;
        if (c >= '0' && c <= '9')
            value |= static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            value |= static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            value |= static_cast<unsigned>(c - 'A' + 10);
        else
            return std::nullopt;
    }
    return value;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    // A search limited to position 0 can match only at the start, so the rest of the text is not
    // scanned.
    return text.rfind(prefix, 0) == 0;
}

} // namespace

String ColorText(std::uint32_t argb)
{
    char text[12];
    // Alpha is the top byte of the number but comes last in the text: 0x80FF8000 gives
    // "#FF8000.80", and the opaque 0xFFFF8000 gives "#FF8000". The longer form takes 11 bytes with
    // its null, which fits the buffer.
    if ((argb >> 24) < 0xFFu)
        std::snprintf(text, sizeof text, "#%02X%02X%02X.%02X", (argb >> 16) & 0xFFu, (argb >> 8) & 0xFFu,
                      argb & 0xFFu, argb >> 24);
    else
        std::snprintf(text, sizeof text, "#%02X%02X%02X", (argb >> 16) & 0xFFu, (argb >> 8) & 0xFFu, argb & 0xFFu);
    return String(text);
}

std::optional<std::uint32_t> ParseColorText(const String& value)
{
    std::string text = value.StdString();
    // The unsigned char parameter matters: isspace is undefined for negative values other than
    // EOF, which a plain char above 0x7F can produce.
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!text.empty() && blank(static_cast<unsigned char>(text.front())))
        text.erase(text.begin());
    while (!text.empty() && blank(static_cast<unsigned char>(text.back())))
        text.pop_back();
    if (!text.empty() && text.front() == '#')
        text.erase(text.begin());
    if (text.size() != 6 && text.size() != 9)
        return std::nullopt;
    const auto r = ParseHexPair(text, 0), g = ParseHexPair(text, 2), b = ParseHexPair(text, 4);
    // The alpha pair starts at 7, past the separator at 6; six digits alone mean opaque.
    // "FF8000.80" therefore gives 0x80FF8000.
    const std::optional<unsigned> a = text.size() == 9 ? ParseHexPair(text, 7) : std::optional<unsigned>(0xFFu);
    if (!r || !g || !b || !a)
        return std::nullopt;
    return *a << 24 | *r << 16 | *g << 8 | *b;
}

void Save(const ConfigFileImpl& store, const String& enableKey, const String& paletteKey, const Palette& palette)
{
    store.SetBool(enableKey, true);
    std::vector<String> keys;
    palette.GetColorKeys(keys);
    for (const String& name : keys) {
        const auto color = palette.GetColor(name);
        store.SetString(Key(paletteKey, "Color.", name), ColorText(color.valid ? color.value : 0u));
    }
    // The key getters append, so the list is emptied between tables. Otherwise the colour names
    // would be looked up among the alphas and written there as 0.
    keys.clear();
    palette.GetAlphaKeys(keys);
    for (const String& name : keys) {
        const auto alpha = palette.GetAlpha(name);
        store.SetInt(Key(paletteKey, "Alpha.", name), alpha.valid ? alpha.value : 0);
    }
    keys.clear();
    palette.GetBoolKeys(keys);
    for (const String& name : keys) {
        const auto value = palette.GetBool(name);
        store.SetBool(Key(paletteKey, "Bool.", name), value.valid && value.value);
    }
    keys.clear();
    palette.GetIntKeys(keys);
    for (const String& name : keys) {
        const auto value = palette.GetInt(name);
        // The store call takes an unsigned value, and Load casts it back: -1 is written as
        // 4294967295 and read as -1 again.
        store.SetUInt(Key(paletteKey, "Int.", name), static_cast<std::uint32_t>(value.valid ? value.value : 0));
    }
}

bool Load(const ConfigFileImpl& store, const String& enableKey, const String& paletteKey, Palette* palette)
{
    // A missing enable key counts as off, and the palette is left untouched.
    if (!store.GetBool(enableKey, false))
        return false;
    std::vector<String> names;
    store.GetValueNames(names, paletteKey);
    bool found = false;
    for (const String& entry : names) {
        const std::string name = entry.StdString();
        // Names are listed without the escape, so the key has to be built through ValueKey again
        // to reach the same value.
        const String full = ValueKey(paletteKey, name);
        if (StartsWith(name, "Color.")) {
            found = true;
            // A malformed colour leaves the palette's present entry alone, though it still counts
            // as found. With a null palette the loop only reports whether entries exist.
            const std::optional<std::uint32_t> color = ParseColorText(store.GetString(full, String()));
            if (palette && color)
                palette->SetColor(String(name.substr(6)), *color);
        } else if (StartsWith(name, "Alpha.")) {
            found = true;
            // Only the low byte is kept: 255 stays 255, while 256 becomes 0.
            if (palette)
                palette->SetAlpha(String(name.substr(6)), static_cast<std::uint8_t>(store.GetInt(full, 0) & 0xFF));
        } else if (StartsWith(name, "Bool.")) {
            found = true;
            if (palette)
                palette->SetBool(String(name.substr(5)), store.GetBool(full, false));
        } else if (StartsWith(name, "Int.")) {
            found = true;
            if (palette)
                palette->SetInt(String(name.substr(4)), static_cast<int>(store.GetUInt(full, 0)));
        }
    }
    return found;
}

void Clear(const ConfigFileImpl& store, const String& enableKey, const String& paletteKey)
{
    store.SetBool(enableKey, false);
    std::vector<String> names;
    // The names are collected before anything is deleted, so the deletions cannot disturb the
    // listing. Values without one of the prefixes stay; with the default keys that includes the
    // enable value, which lies below the palette key itself.
    store.GetValueNames(names, paletteKey);
    for (const String& name : names)
        for (const char* prefix : kPrefixes)
            if (StartsWith(name.StdString(), prefix)) {
                store.DeleteValue(ValueKey(paletteKey, name.StdString()));
                break;
            }
}

String MakePaletteCode(const Palette& palette)
{
    std::string rule = "\t//- ";
    rule.append(73, '-').append(";\n");
    std::string code = rule;
    code.append("\t//\tBegin pasted code from palette editor\n").append(rule);
    std::vector<String> keys;

    code += "\t// Colors\n";
    palette.GetColorKeys(keys);
    for (const String& name : keys) {
        const auto c = palette.GetColor(name);
        const std::uint32_t argb = c.valid ? c.value : 0u;
        // The colour bytes go out in hex as red, green, blue and the alpha in decimal: 0x80FF8000
        // ends as MakePixel(0xFF,0x80,0x00,128).
        code += "\tSetColor( \"" + name.StdString() + "\", MakePixel(0x" + Hex2(argb >> 16) + ",0x" + Hex2(argb >> 8) +
                ",0x" + Hex2(argb) + "," + std::to_string(argb >> 24) + ") );\n";
    }
    code += "\t\n\t// Alphas\n";
    keys.clear();
    palette.GetAlphaKeys(keys);
    for (const String& name : keys) {
        const auto a = palette.GetAlpha(name);
        code += "\tSetAlpha( \"" + name.StdString() + "\", " + std::to_string(a.valid ? a.value : 0) + " );\n";
    }
    code += "\t\n\t// Bools\n";
    keys.clear();
    palette.GetBoolKeys(keys);
    for (const String& name : keys) {
        const auto b = palette.GetBool(name);
        code += "\tSetBool( \"" + name.StdString() + "\", " + (b.valid && b.value ? "true" : "false") + " );\n";
    }
    code += "\t\n\t// Ints\n";
    keys.clear();
    palette.GetIntKeys(keys);
    for (const String& name : keys) {
        const auto i = palette.GetInt(name);
        code += "\tSetInt( \"" + name.StdString() + "\", " + std::to_string(i.valid ? i.value : 0) + " );\n";
    }
    code += "\t\n" + rule + "\t//\tEnd pasted code from palette editor\n" + rule;
    std::string crlf;
    // The text is built with bare line feeds and converted in one pass here. The extra sixteenth
    // is only an estimate of the line count; a longer result makes the string grow.
    crlf.reserve(code.size() + code.size() / 16);
    for (const char c : code) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    return String(crlf);
}

} // namespace PalettePersistence

void CopyTextToClipboard(void*, const XqCore::Private::String& text)
{
    std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> items;
    if (!text.IsEmpty()) {
        const std::string& bytes = text.StdString();
        std::vector<std::uint8_t> block(bytes.begin(), bytes.end());
        // The copied range leaves out the string's terminator, so it is added by hand: "ab"
        // becomes the three bytes 61 62 00.
        block.push_back(0);
        items.emplace_back(Platform::Clipboard::kTextFormat, std::move(block));
    }
    Platform::Clipboard::Replace(items);
}

} // namespace UI
