/*
 * Two tables indexed by the DefaultFont value hold the data of the standard fonts. One supplies
 * the names that are registered with a property serializer, so that a "Font" property can name a
 * font; the other supplies the family, size and style from which a FontDescription is built. The
 * tables are linked only by position, so a font that is added, removed or moved must change in
 * both tables, the enumeration and kDefaultFontCount together.
 */
#include "canvas/core/DefaultFonts.h"

#include "controller/Properties/PropertySerializer.h"

#include <array>

namespace UI {

namespace {

// The index is the enumeration value: "DEFAULTFONT_TINY" stands at 3 because the member is 3. Too
// many names fail to compile, but too few leave null pointers at the end.
constexpr std::array<const char*, kDefaultFontCount> kNames = {
    "DEFAULTFONT_NORMAL",       "DEFAULTFONT_SMALL",         "DEFAULTFONT_SMALLER",
    "DEFAULTFONT_TINY",         "DEFAULTFONT_LARGE",         "DEFAULTFONT_LARGER",
    "DEFAULTFONT_EVEN_LARGER",  "DEFAULTFONT_HUGE",          "DEFAULTFONT_SUPER_HUGE",
    "DEFAULTFONT_NORMAL_ITALIC", "DEFAULTFONT_NORMAL_BOLD",  "DEFAULTFONT_LARGER_BOLD",
    "DEFAULTFONT_NORMAL_UNDERLINE", "DEFAULTFONT_NARROW",    "DEFAULTFONT_UNICODE",
    "DEFAULTFONT_UNICODE_ITALIC", "DEFAULTFONT_MONOSPACE"};

constexpr const char* kArial = "Arial";
constexpr const char* kArialUnicode = "Arial Unicode MS";
constexpr const char* kRegular = "UI/fonts/Roboto-Regular.ttf";
constexpr const char* kItalic = "UI/fonts/Roboto-Italic.ttf";
constexpr const char* kBold = "UI/fonts/Roboto-Bold.ttf";

// One row serves both font sets, so size and style are the same whichever family is taken. For the
// archive the family is the path of a font file, and bold and italic rows name their own file as
// well as setting the flag.
struct Entry {
    const char* systemFamily;
    const char* archiveFamily;
    float size;
    bool bold, italic, underline;
};

// Debian has no monospaced Roboto: its free DejaVu face stands in, under its own name.
constexpr std::array<Entry, kDefaultFontCount> kTable = {{
    {kArial, kRegular, 11, false, false, false},                                 // NORMAL
    {kArial, kRegular, 10, false, false, false},                                 // SMALL
    {kArial, kRegular, 9, false, false, false},                                  // SMALLER
    {kArial, kRegular, 8, false, false, false},                                  // TINY
    {kArial, kRegular, 12, false, false, false},                                 // LARGE
    {kArial, kRegular, 14, false, false, false},                                 // LARGER
    {kArial, kRegular, 17, false, false, false},                                 // EVEN_LARGER
    {kArial, kRegular, 21, false, false, false},                                 // HUGE
    {kArial, kRegular, 35, false, false, false},                                 // SUPER_HUGE
    {kArial, kItalic, 11, false, true, false},                                   // NORMAL_ITALIC
    {kArial, kBold, 11, true, false, false},                                     // NORMAL_BOLD
    {kArial, kBold, 14, true, false, false},                                     // LARGER_BOLD
    {kArial, kRegular, 11, false, false, true},                                  // NORMAL_UNDERLINE
    {kArial, "UI/fonts/RobotoCondensed-Regular.ttf", 12, false, false, false},   // NARROW
    {kArialUnicode, kRegular, 11, false, false, false},                          // UNICODE
    {kArialUnicode, kItalic, 11, false, true, false},                            // UNICODE_ITALIC
    {"Consolas", "UI/fonts/DejaVuSansMono.ttf", 14, false, false, false},        // MONOSPACE
}};

} // namespace

array_ref<const char*> DefaultFontNames()
{
    return kNames;
}

void RegisterDefaultFontType(Util::PropertySerializer& serializer)
{
    if (!serializer.IsTypeRegistered("Font"))
        serializer.RegisterNamedEnumType<DefaultFont>("Font", DefaultFontNames());
}

// For example, FontSet::Archive with id 10 gives "UI/fonts/Roboto-Bold.ttf" at size 11, bold, with
// textRendering 1.
FontDescription StandardFontDescription(FontSet set, int id)
{
    FontDescription description(FontDescription::String(), 12.0f);
    // The check must come before the cast below, which would turn a negative id into a huge index.
    if (id < 0 || id >= kDefaultFontCount)
        return description;
    const Entry& entry = kTable[static_cast<std::size_t>(id)];
    // Any other set leaves the family empty, yet size and style are still filled in from the row.
    if (set == FontSet::System)
        description.faceName = FontDescription::String(entry.systemFamily);
    else if (set == FontSet::Archive)
        description.faceName = FontDescription::String(entry.archiveFamily);
    description.size = entry.size;
    description.textRendering = entry.underline ? 0 : 1;
    description.bold = entry.bold;
    description.italic = entry.italic;
    description.underline = entry.underline;
    description.flagA = id == DEFAULTFONT_TINY;
    description.flagB = false;
    return description;
}

} // namespace UI
