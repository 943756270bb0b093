#pragma once

#include "XqBase/common/String.h"

#include <cstdint>
#include <optional>

namespace XqCore::Private {
class ConfigFileImpl;
}

namespace UI {

class Palette;

// The custom palette in the settings store: one value per entry below the palette key, named by
// its table's prefix ("Color.", "Alpha.", "Bool.", "Int.") and the entry's name, switched on by
// the enable key. The canvas's Save/Load/ClearCustomPalette call these. UI thread.
namespace PalettePersistence {

using XqCore::Private::ConfigFileImpl;
using XqCore::Private::String;

inline const char* const kDefaultEnableKey = "Palette/CustomPaletteEnable";
inline const char* const kDefaultPaletteKey = "Palette";

void Save(const ConfigFileImpl& store, const String& enableKey, const String& paletteKey, const Palette& palette);
// True when a value of one of the four kinds was found, usable or not; nothing while switched off.
bool Load(const ConfigFileImpl& store, const String& enableKey, const String& paletteKey, Palette* palette);
void Clear(const ConfigFileImpl& store, const String& enableKey, const String& paletteKey);

// "#RRGGBB", with ".AA" when the alpha is below 0xFF.
String ColorText(std::uint32_t argb);
// The text form back, after trimming and one leading "#"; none when malformed.
std::optional<std::uint32_t> ParseColorText(const String& text);

// Source lines that set the palette's entries, with CR LF line ends.
String MakePaletteCode(const Palette& palette);

} // namespace PalettePersistence

// Puts the text on the clipboard as plain text; an empty text just empties it.
void CopyTextToClipboard(void* owner, const XqCore::Private::String& text);

} // namespace UI
