/*
 * Converts a typeface to and from one line of text: optional italic and bold, a size ending in pt,
 * then one or more families separated by blanks. Reading walks a cursor through the text and gives
 * up with an empty result on a malformed part up to the first family. Writing puts the parts in
 * the order the reader takes them and quotes names that the reader would otherwise cut short or
 * take for a generic family.
 */
#include "glass/draw/Typeface.h"

#include <boost/spirit/include/qi_numeric.hpp>
#include <boost/spirit/include/qi_parse.hpp>
#include <fmt/format.h>

#include <string_view>

namespace Glass {

namespace {

// These must stay the words that Reader::Family tests, since WriteName relies on them to decide
// when quotes are needed.
constexpr const char* kKeywords[] = {"sans-serif", "monospace", "serif"};

bool IsBlank(char c)
{
    // Plain comparisons keep the result independent of the C locale and are defined for negative
    // char values too.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsAlnum(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool EndsWith(std::string_view text, std::string_view suffix)
{
    // The size test comes first because the unsigned subtraction would wrap for a text shorter
    // than the suffix.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

FontFamily ClassName(std::string name)
{
    // The suffix alone separates a font file from an installed name, and its case counts here.
    if (EndsWith(name, ".ttf") || EndsWith(name, ".otf"))
        return FontResource{std::move(name)};
    return FontName{std::move(name)};
}

// A cursor over text it does not own, so the string must outlive it. Word and Family advance pos
// on success and leave it in place on failure; pos stays within the text, as substr requires.
struct Reader {
    std::string_view text;
    std::size_t pos = 0;

    void SkipBlanks()
    {
        while (pos < text.size() && IsBlank(text[pos]))
            ++pos;
    }
    bool Word(std::string_view word)
    {
        // This is a prefix test with no word boundary, so "italicbold" reads as two words. Near
        // the end substr returns a shorter piece, which simply compares unequal.
        if (text.substr(pos, word.size()) != word)
            return false;
        pos += word.size();
        return true;
    }
    std::optional<FontFamily> Family()
    {
        // Keywords win over bare names: an unquoted "serifa" yields Serif and leaves the "a"
        // unread.
        if (Word("sans-serif"))
            return FontType::SansSerif;
        if (Word("monospace"))
            return FontType::Monospace;
        if (Word("serif"))
            return FontType::Serif;
        if (pos < text.size() && text[pos] == '"') {
            const std::size_t close = text.find('"', pos + 1);
            // An unclosed quote or an empty pair gives no family. There is no escape character, so
            // the next quote ends the name.
            if (close == std::string_view::npos || close == pos + 1)
                return std::nullopt;
            std::string name(text.substr(pos + 1, close - pos - 1));
            pos = close + 1;
            return ClassName(std::move(name));
        }
        // A bare name stops at the first character that is not a letter or digit, so a.ttf has to
        // be quoted or it reads as "a".
        const std::size_t start = pos;
        while (pos < text.size() && IsAlnum(text[pos]))
            ++pos;
        if (pos == start)
            return std::nullopt;
        return ClassName(std::string(text.substr(start, pos - start)));
    }
};

std::string WriteName(const std::string& name)
{
    bool bare = true;
    for (char c : name)
        bare = bare && IsAlnum(c);
    // A bare name that a keyword begins would read back as the generic family.
    for (const char* keyword : kKeywords)
        bare = bare && name.rfind(keyword, 0) != 0;
    if (bare)
        return name;
    std::string quoted;
    quoted.reserve(name.size() + 2);
    quoted.push_back('"');
    quoted.append(name);
    quoted.push_back('"');
    return quoted;
}

std::string WriteFamily(const FontFamily& family)
{
    if (const auto* generic = std::get_if<FontType>(&family)) {
        switch (*generic) {
        case FontType::Serif:
            return "serif";
        case FontType::SansSerif:
            return "sans-serif";
        case FontType::Monospace:
            return "monospace";
        }
        // Reached when the enum holds a value outside the three cases. Family does not accept the
        // leading bracket, so this text does not read back.
        return fmt::format("[Unknown FontType: {}]", static_cast<std::int32_t>(*generic));
    }
    if (const auto* named = std::get_if<FontName>(&family))
        return WriteName(named->name);
    // A resource is written like a name; its suffix makes it a resource again on reading.
    return WriteName(std::get<FontResource>(family).path);
}

} // namespace

std::optional<Typeface> FontPropertyType::deserialize(const std::string& text) noexcept
{
    try {
        Reader r{text};
        Typeface typeface;
        typeface.families.clear();
        bool italic = false, bold = false;
        for (;;) {
            r.SkipBlanks();
            // The flags may come in either order, each once. A repeated one ends the loop and then
            // fails as a number.
            if (!italic && r.Word("italic"))
                italic = true;
            else if (!bold && r.Word("bold"))
                bold = true;
            else
                break;
        }
        r.SkipBlanks();
        const char* first = text.data() + r.pos;
        const char* last = text.data() + text.size();
        float size = 0.0f;
        if (!boost::spirit::qi::parse(first, last, boost::spirit::qi::float_, size))
            return std::nullopt;
        r.pos = static_cast<std::size_t>(first - text.data());
        // The unit must touch the number: "12pt serif" is read, "12 pt serif" is refused.
        if (!r.Word("pt"))
            return std::nullopt;
        r.SkipBlanks();
        std::optional<FontFamily> family = r.Family();
        if (!family)
            return std::nullopt;
        typeface.families.push_back(std::move(*family));
        for (;;) {
            // A further family needs a blank before it. If none follows the blanks, the families
            // read so far stand, so "9pt serif !" still gives Serif.
            const std::size_t mark = r.pos;
            if (r.pos >= text.size() || !IsBlank(text[r.pos]))
                break;
            r.SkipBlanks();
            family = r.Family();
            if (!family) {
                r.pos = mark;
                break;
            }
            typeface.families.push_back(std::move(*family));
        }
        typeface.size = size;
        typeface.weight = bold ? FontWeight::Bold : FontWeight::Normal;
        typeface.style = italic ? FontStyle::Italic : FontStyle::Normal;
        return typeface;
    } catch (...) {
        // The function is noexcept, so an escaping exception such as a failed allocation would end
        // the program.
        return std::nullopt;
    }
}

std::string Typeface::ToString(const Typeface& typeface)
{
    std::string families;
    for (std::size_t i = 0; i < typeface.families.size(); ++i) {
        if (i)
            families.push_back(' ');
        families.append(WriteFamily(typeface.families[i]));
    }
    // Weights other than bold are not written. Bold at 12.5 with serif and My Face gives: bold
    // 12.5pt serif "My Face".
    return fmt::format("{}{}{}pt {}", typeface.style == FontStyle::Italic ? "italic " : "",
                       typeface.weight == FontWeight::Bold ? "bold " : "", typeface.size, families);
}

} // namespace Glass
