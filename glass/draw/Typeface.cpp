/*
 * Turns font descriptions into shared faces: system families are matched by name, weight and
 * style, resource fonts are built from the bytes stored under their path. ResolveTypeface walks
 * the candidate families in order and ends at regular Arial; ResolveFontSpec serves the simpler
 * description and asks MatchSystem directly, past the weak cache. FallbackForText swaps the face
 * of a font that lacks glyphs for a line. The maps are shared by all callers and have no lock, so
 * calls must stay on one thread.
 */
#include "glass/draw/Typeface.h"

#include "glass/draw/TextNormalization.h"

#include "XqBase/Util/ResourceManager.h"
#include "canvas/draw/FontFace.h"

#include <map>
#include <optional>
#include <tuple>

namespace Glass::Private {

namespace {

using SystemKey = std::tuple<std::string, FontWeight, FontStyle>;

// The caches are never destroyed: views that a host ends from an exit handler still reach them.
std::map<SystemKey, std::weak_ptr<Draw2D::Face>>& SystemTypefaceCache()
{
    static auto* const cache = new std::map<SystemKey, std::weak_ptr<Draw2D::Face>>;
    return *cache;
}

std::map<std::string, std::weak_ptr<Draw2D::Face>>& ResourceTypefaceCache()
{
    static auto* const cache = new std::map<std::string, std::weak_ptr<Draw2D::Face>>;
    return *cache;
}

// A live entry's face; a dead entry is dropped.
template <class Map, class Key> SharedTypeface Lookup(Map& map, const Key& key)
{
    const auto it = map.find(key);
    if (it == map.end())
        return nullptr;
    if (SharedTypeface face = it->second.lock())
        return face;
    // The callers store with emplace, which leaves an existing key alone. Were the dead entry
    // kept, the new face would not be cached and every later call would build another.
    map.erase(it);
    return nullptr;
}

SharedTypeface MatchSystem(const std::string& name, FontWeight weight, FontStyle style)
{
    const int bits = (weight == FontWeight::Bold ? UI::FontFace::kBold : 0) |
                     (style == FontStyle::Italic ? UI::FontFace::kItalic : 0);
    // The font configuration does not change while the program runs: each question is asked once.
    static auto* const known =
        new std::map<std::pair<std::string, int>, std::optional<UI::FontFace::FamilyFile>>;
    auto& answers = *known;
    // An answer without a file is stored too, so an unknown family is searched for once per style.
    // The map keeps file names and not faces: FromFile runs again on each call.
    auto it = answers.find({name, bits});
    if (it == answers.end())
        it = answers.emplace(std::pair(name, bits), UI::FontFace::MatchFamilyFile(XqCore::Private::String(name), bits))
                 .first;
    const std::optional<UI::FontFace::FamilyFile>& file = it->second;
    return file ? Draw2D::Face::FromFile(file->file, file->index) : nullptr;
}

} // namespace

const char* FontFamilyFallback(FontType type)
{
    switch (type) {
    case FontType::Serif:
        return "Times New Roman";
    case FontType::Monospace:
        return "Courier";
    default:
        return "Arial";
    }
}

SharedTypeface GetSystemTypeface(const std::string& name, FontWeight weight, FontStyle style)
{
    const SystemKey key{name, weight, style};
    if (SharedTypeface face = Lookup(SystemTypefaceCache(), key))
        return face;
    SharedTypeface face = MatchSystem(name, weight, style);
    // A failure is not cached here; the next call for that name reaches MatchSystem again, whose
    // stored answer spares the search.
    if (face)
        SystemTypefaceCache().emplace(key, face);
    return face;
}

SharedTypeface GetSystemTypeface(FontType type, FontWeight weight, FontStyle style)
{
    return GetSystemTypeface(FontFamilyFallback(type), weight, style);
}

SharedTypeface GetResourceTypeface(const std::string& path)
{
    if (SharedTypeface face = Lookup(ResourceTypefaceCache(), path))
        return face;
    const std::byte* data = nullptr;
    std::uint32_t size = 0;
    // A path that is absent or has no bytes leaves no entry, so it is looked up again at the next
    // call.
    if (!Util::ResourceManager::Instance().Find(XqCore::Private::String(path), data, size) || !data ||
        size == 0)
        return nullptr;
    SharedTypeface face = Draw2D::Face::FromBytes(data, size);
    if (face)
        ResourceTypefaceCache().emplace(path, face);
    return face;
}

SharedTypeface ResolveFontFamily(const FontFamily& family, const Typeface& typeface)
{
    if (const auto* generic = std::get_if<FontType>(&family))
        return GetSystemTypeface(*generic, typeface.weight, typeface.style);
    if (const auto* named = std::get_if<FontName>(&family))
        return GetSystemTypeface(named->name, typeface.weight, typeface.style);
    // A font file is taken as it is: the typeface's weight and style play no part in the choice.
    return GetResourceTypeface(std::get<FontResource>(family).path);
}

SharedTypeface ResolveTypefaceWithoutFallback(const Typeface& typeface)
{
    for (const FontFamily& family : typeface.families)
        if (SharedTypeface face = ResolveFontFamily(family, typeface))
            return face;
    return nullptr;
}

SharedTypeface ResolveTypeface(const Typeface& typeface)
{
    if (SharedTypeface face = ResolveTypefaceWithoutFallback(typeface))
        return face;
    // The weight and style asked for are dropped here, so a bold typeface with no usable family
    // ends as regular Arial. The result is still null when Arial has no match either.
    return GetSystemTypeface(FontType::SansSerif, FontWeight::Normal, FontStyle::Normal);
}

SharedTypeface ResolveFontSpec(const FontSpec& fontSpec)
{
    const std::string name = std::holds_alternative<FontType>(fontSpec.family)
                                 ? FontFamilyFallback(std::get<FontType>(fontSpec.family))
                                 : std::get<std::string>(fontSpec.family);
    // Exactly 1 selects bold or italic; any other number, such as 2, counts as normal.
    if (SharedTypeface face = MatchSystem(name, fontSpec.weight == 1 ? FontWeight::Bold : FontWeight::Normal,
                                          fontSpec.slant == 1 ? FontStyle::Italic : FontStyle::Normal))
        return face;
    return MatchSystem("Arial", FontWeight::Normal, FontStyle::Normal);
}

namespace {

bool Covers(const Draw2D::Font& font, const std::u32string& text)
{
    if (!font.GetFace())
        return false;
    // Glyph 0 is the font's mark for a missing character. An empty text passes with any face, but
    // a font without a face covers nothing, not even that.
    for (std::uint32_t glyph : font.GetFace()->GlyphsFor(text))
        if (glyph == 0)
            return false;
    return true;
}

} // namespace

std::string FallbackForText(const std::string& text, Draw2D::Font& font, const Typeface& typeface)
{
    const std::u32string codes = UI::FontFace::DecodeUtf8(text);
    if (Covers(font, codes))
        return text;
    std::string normalized = NormalizeNFC(text);
    for (const char* family : {"Microsoft JhengHei", "Arial"}) {
        const Typeface fallback(FontName{family}, typeface.size, FontWeight::Normal, typeface.style);
        // ResolveTypeface has its own last resort, so without the first family installed this pass
        // already yields regular Arial, and the second pass tries Arial in the typeface's style.
        if (SharedTypeface face = ResolveTypeface(fallback)) {
            // The face is set before the check because Covers reads it from the font; it therefore
            // stays in place even if the line is not fully covered.
            font.SetFace(face);
            if (Covers(font, codes))
                break;
        }
    }
    return normalized;
}

Draw2D::Rect FontBounds(const Draw2D::Font& font)
{
    return font.FaceBounds();
}

} // namespace Glass::Private
