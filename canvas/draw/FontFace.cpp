/*
 * Loads a font at one pixel size, shapes UTF-32 text with it and blends the result into a pixel
 * buffer. Index 0 of the typeface list is the primary; FaceFor appends fallbacks found through
 * fontconfig for characters the primary lacks. ShapeInto splits text into runs by typeface and has
 * HarfBuzz place the glyphs, and DrawLine draws them from cached FreeType masks or scaled colour
 * bitmaps. Glyphs name their typeface by index, so a shaped line must be drawn by the font that
 * shaped it. FreeType faces are opened and closed under the shared library's mutex.
 */
#include "canvas/draw/FontFace.h"

#include "canvas/draw/DIBSection.h"
#include "canvas/draw/PixelBlend.h"
#include "XqBase/common/Utf8.h"
#include "platform/draw2d/Font.h"
#include "platform/module/DynamicLibrary.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include <hb.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

namespace UI {

using XqCore::Private::String;

namespace {

using Library = Draw2D::FreeTypeLibrary;

// Counts FontFace objects, not the typefaces inside them: a font with three fallbacks still counts
// as one.
std::atomic<int> g_liveFaces{0};

std::shared_ptr<Library> AcquireLibrary()
{
    return Library::Acquire();
}

FT_Library Ft(const std::shared_ptr<Library>& library)
{
    return static_cast<FT_Library>(library->ft);
}

// Changes only the bytes A to Z, whatever the locale, so multi-byte UTF-8 sequences pass through
// intact.
std::string LowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Lowercases ASCII and drops blanks: "Liberation Sans" and "LiberationSans" both give
// "liberationsans". The name must not be null.
std::string FamilyKey(const char* name)
{
    std::string key;
    for (; *name; ++name)
        if (*name != ' ')
            key += (*name >= 'A' && *name <= 'Z') ? static_cast<char>(*name - 'A' + 'a') : *name;
    return key;
}

// Expects a name already in lower case. MatchFile accepts whatever face fontconfig picks for these
// names, because no real family has to be matched.
bool IsGenericFamily(const std::string& lower)
{
    return lower == "sans-serif" || lower == "sans" || lower == "serif" || lower == "monospace" ||
           lower == "mono" || lower == "cursive" || lower == "fantasy" || lower == "system-ui" || lower == "emoji";
}

// Faces the layouts name that Debian has under other names, with the free face that stands for
// each; consulted only when the system's font configuration has no stand-in of its own.
const char* StandInFamily(const std::string& lower)
{
    static const struct {
        const char* windowsFace;
        const char* standIn;
    } kStandIns[] = {
        {"arial", "Liberation Sans"},
        {"arial unicode ms", "Noto Sans CJK SC"},
        {"new gulim", "Noto Sans CJK KR"},
        {"microsoft jhenghei", "Noto Sans CJK TC"},
        {"ms shell dlg", "Liberation Sans"},
        {"consolas", "Liberation Mono"},
        {"courier", "Liberation Mono"},
        {"courier new", "Liberation Mono"},
    };
    for (const auto& s : kStandIns)
        if (lower == s.windowsFace)
            return s.standIn;
    return nullptr;
}

// Characters that belong to the cluster before them and must be shaped with its face.
bool JoinsPrevious(char32_t c)
{
    // In order: combining diacritics, variation selectors, the zero-width non-joiner and joiner,
    // emoji skin tones, tag characters, the supplementary variation selectors and the enclosing
    // keycap.
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0xFE00 && c <= 0xFE0F) || c == 0x200C || c == 0x200D ||
           (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F) || (c >= 0xE0100 && c <= 0xE01EF) ||
           c == 0x20E3;
}

// Control characters have no look of their own: they are dropped before shaping, so no face,
// fallback or not, ever draws one.
bool IsControl(char32_t c)
{
    // Tab and line feed fall in the first range, so they add no width to a line either.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// Owns one fontconfig pattern and destroys it on scope exit; a null pattern is allowed and must be
// tested by the user. Copying is disabled because two owners would destroy the same pattern twice.
struct Pattern {
    FcPattern* p = nullptr;
    explicit Pattern(FcPattern* pattern) : p(pattern) {}
    ~Pattern()
    {
        if (p)
            FcPatternDestroy(p);
    }
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;
};

bool InitFontconfig()
{
    // The static makes this run once per process, with concurrent first callers waiting for it.
    // The outcome is kept too, so a failed start is not tried again.
    static const bool ok = [] {
        // Fontconfig keeps its configuration and caches in its own statics; unloaded with the
        // core, a host that loads the core again would leak them and read the font set again.
        XqPlatform::Module::KeepLoadedForProcess("libfontconfig.so.1");
        return FcInit() == FcTrue;
    }();
    return ok;
}

void AddStyle(FcPattern* pattern, int style)
{
    FcPatternAddInteger(pattern, FC_WEIGHT, (style & FontFace::kBold) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, (style & FontFace::kItalic) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
}

// The style flags describe the file that was found, not the style asked for; callers compare the
// two to decide whether bold or italic must be synthesised.
struct MatchedFile {
    std::string file;
    int index = 0;
    std::string family;
    bool bold = false;
    bool italic = false;
};

// Matches a pattern; with `family`, the result counts only when it is that family or one that the
// configuration binds to it ahead of the generic defaults.
bool MatchFile(FcPattern* pattern, const std::string* family, MatchedFile& out)
{
    // Both substitutions are required before FcFontMatch and edit the pattern in place. The family
    // check further down relies on that, since it reads the families the configuration added here.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    Pattern match(FcFontMatch(nullptr, pattern, &result));
    if (!match.p)
        return false;
    FcChar8* file = nullptr;
    if (FcPatternGetString(match.p, FC_FILE, 0, &file) != FcResultMatch || !file)
        return false;
    int index = 0;
    FcPatternGetInteger(match.p, FC_INDEX, 0, &index);
    FcChar8* matchedFamily = nullptr;
    FcPatternGetString(match.p, FC_FAMILY, 0, &matchedFamily);
    // The strings belong to the match, which is destroyed on return, so they are copied. From here
    // on the output is filled even when the family check later returns false.
    out.file = reinterpret_cast<const char*>(file);
    out.index = index;
    out.family = matchedFamily ? reinterpret_cast<const char*>(matchedFamily) : std::string();
    // These defaults stay in place when the match does not state a weight or slant, so such a file
    // counts as regular and upright.
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(match.p, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(match.p, FC_SLANT, 0, &slant);
    // Demibold and heavier count as bold, so a semi-bold file is not emboldened again; oblique
    // counts as italic for the same reason.
    out.bold = weight >= FC_WEIGHT_DEMIBOLD;
    out.italic = slant != FC_SLANT_ROMAN;
    if (!family)
        return true;

    // FcFontMatch returns the nearest font it has even for an unknown name, so success alone does
    // not prove that the requested family exists.
    const std::string wanted = LowerAscii(*family);
    if (IsGenericFamily(wanted))
        return true;
    // A font can carry several family names, for instance one per language, so each is collected.
    // The pointers stay valid while the match lives.
    std::vector<const FcChar8*> matchedNames;
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(match.p, FC_FAMILY, i, &name) == FcResultMatch; ++i)
        matchedNames.push_back(name);
    // Only the configuration's strong bindings stand for a family; the weak ones are the generic
    // defaults that every unknown name receives.
    FcValue value;
    FcValueBinding binding = FcValueBindingWeak;
    // The requested name was added with a strong binding and so takes part as well. If the
    // configuration strongly binds Liberation Sans to Arial, a request for Arial accepts that
    // file; an unknown name that merely falls through to a weak default is refused.
    for (int i = 0; FcPatternGetWithBinding(pattern, FC_FAMILY, i, &value, &binding) == FcResultMatch; ++i) {
        if (value.type != FcTypeString || binding == FcValueBindingWeak)
            continue;
        // Family names compare as the configuration compares them: without case and blanks.
        for (const FcChar8* matchedName : matchedNames)
            if (FamilyKey(reinterpret_cast<const char*>(value.u.s)) ==
                FamilyKey(reinterpret_cast<const char*>(matchedName)))
                return true;
    }
    return false;
}

// Builds a new pattern for each call, because matching rewrites it: reusing one for a second
// family would keep the first family's substitutions.
bool MatchFamily(const std::string& family, int style, MatchedFile& out)
{
    Pattern pattern(FcPatternCreate());
    if (!pattern.p)
        return false;
    FcPatternAddString(pattern.p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    AddStyle(pattern.p, style);
    return MatchFile(pattern.p, &family, out);
}

} // namespace

// One font file's face at the font's size, with its shaper.
struct FontFace::Typeface {
    // Members are destroyed after the destructor body, so the library is still running when
    // FT_Done_Face is called there.
    std::shared_ptr<Library> library; // released after the face
    FT_Face face = nullptr;
    hb_font_t* shaper = nullptr;
    std::string file;
    std::string family;
    // Font units per em, kept at 1 or more because sizes are divided by it.
    int upem = 1000;
    bool colourBitmaps = false; // only fixed-size colour strikes, scaled to the size
    double strikeScale = 1.0;
    bool emboldened = false;
    bool slanted = false;

    ~Typeface()
    {
        if (shaper)
            hb_font_destroy(shaper);
        if (face) {
            // FreeType keeps the open faces in a list inside the library object, which fonts
            // share, so closing one needs the same lock as opening one.
            std::lock_guard<std::mutex> lock(library->mutex);
            FT_Done_Face(face);
        }
    }

    // Opens the file twice, once in FreeType for pixels and once in HarfBuzz for shaping, and
    // returns null if either fails. Early returns are covered by the destructor, which releases
    // whatever has been created so far.
    static std::unique_ptr<Typeface> Open(const std::shared_ptr<Library>& library, const std::string& file, int index,
                                          float size)
    {
        auto t = std::make_unique<Typeface>();
        t->library = library;
        t->file = file;
        {
            std::lock_guard<std::mutex> lock(library->mutex);
            if (FT_New_Face(Ft(library), file.c_str(), index, &t->face) != 0) {
                // Left null so that the destructor does not try to close a face that was never
                // opened.
                t->face = nullptr;
                return nullptr;
            }
        }
        t->family = t->face->family_name ? t->face->family_name : "";
        if (FT_IS_SCALABLE(t->face)) {
            // The size is passed in 1/64 units at 72 dpi, where one point is one pixel: 12.5
            // pixels become 800.
            if (FT_Set_Char_Size(t->face, 0, std::max<FT_F26Dot6>(1, std::lround(size * 64.0f)), 72, 72) != 0)
                return nullptr;
        } else if (t->face->num_fixed_sizes > 0) {
            // The smallest strike at least as large as the size, else the largest.
            int best = 0;
            for (int i = 1; i < t->face->num_fixed_sizes; ++i) {
                const FT_Pos have = t->face->available_sizes[best].y_ppem;
                const FT_Pos next = t->face->available_sizes[i].y_ppem;
                const FT_Pos want = static_cast<FT_Pos>(size * 64.0f);
                // The first half climbs while the current strike is too small, the second steps
                // back down to a tighter fit. For size 30 and strikes 20, 40, 32 the choice goes
                // from 20 to 40 and then to 32.
                if ((have < want && next > have) || (next >= want && next < have))
                    best = i;
            }
            if (FT_Select_Size(t->face, best) != 0)
                return nullptr;
            t->colourBitmaps = FT_HAS_COLOR(t->face);
            const double ppem = static_cast<double>(t->face->available_sizes[best].y_ppem) / 64.0;
            // Factor from strike pixels to text pixels: a 96-pixel strike used at size 24 gives
            // 0.25.
            t->strikeScale = ppem > 0.0 ? size / ppem : 1.0;
        } else {
            return nullptr;
        }

        hb_blob_t* blob = hb_blob_create_from_file_or_fail(file.c_str());
        if (!blob)
            return nullptr;
        hb_face_t* hbFace = hb_face_create(blob, static_cast<unsigned int>(index));
        // The HarfBuzz face holds its own reference to the blob, and the font below holds one to
        // the face, so the local references can be dropped at once.
        hb_blob_destroy(blob);
        t->upem = std::max(1u, hb_face_get_upem(hbFace));
        t->shaper = hb_font_create(hbFace);
        hb_face_destroy(hbFace);
        // Positions in font units; the text's pixels are scaled from them exactly.
        hb_font_set_scale(t->shaper, t->upem, t->upem);
        return t;
    }

    // Glyph index 0 is the missing-glyph box, so it means the face does not cover the character.
    bool HasChar(char32_t c) const { return FT_Get_Char_Index(face, c) != 0; }
};

// Takes over an opened typeface as index 0 and records the vertical metrics in font units.
// Negative or invalid sizes have been rejected by the loading functions before this point.
FontFace::FontFace(std::unique_ptr<Typeface> primary, float size, int style) : m_size(size), m_style(style)
{
    ++g_liveFaces;
    FT_Face face = primary->face;
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // FreeType marks an absent OS/2 table with version 0xFFFF. Its Windows ascent and descent are
    // preferred unless both are zero.
    if (os2 && os2->version != 0xFFFFu && (os2->usWinAscent != 0 || os2->usWinDescent != 0)) {
        m_metrics.ascent = os2->usWinAscent;
        m_metrics.descent = os2->usWinDescent;
    } else {
        m_metrics.ascent = face->ascender;
        // The descender is negative below the baseline, whereas the OS/2 descent is positive;
        // negating it gives both branches the same sign.
        m_metrics.descent = -face->descender;
    }
    m_metrics.emHeight = primary->upem;
    // Registers the primary's file under index 0, so that a fallback search that leads back to it
    // does not open it again. This has to precede the move, which empties the pointer.
    m_faceForFile[primary->file + "#" + std::to_string(face->face_index)] = 0;
    m_faces.push_back(std::move(primary));
}

FontFace::~FontFace()
{
    if (m_buffer)
        hb_buffer_destroy(static_cast<hb_buffer_t*>(m_buffer));
    m_masks.clear();
    // The typefaces are closed before the live count drops, so a count of zero means their faces
    // are closed too.
    m_faces.clear();
    --g_liveFaces;
}

int FontFace::GetLiveCount()
{
    return g_liveFaces.load();
}

bool FontFace::IsLibraryRunning()
{
    return Library::IsRunning();
}

const std::string& FontFace::GetFamilyName() const
{
    return m_faces[0]->family;
}

const std::string& FontFace::GetFilePath() const
{
    return m_faces[0]->file;
}

// Picks a face from a font file by family name. Returns null when no face in the file has that
// name, rather than falling back to another one. The size test is written as a negated comparison
// so that NaN is rejected as well.
std::unique_ptr<FontFace> FontFace::LoadFontFile(const String& file, const String& faceName, float size, int style)
{
    const std::shared_ptr<Library> library = AcquireLibrary();
    if (!library || file.IsEmpty() || !(size > 0.0f) || !std::isfinite(size))
        return nullptr;
    const std::string path = file.StdString();
    FT_Long count = 0;
    {
        std::lock_guard<std::mutex> lock(library->mutex);
        FT_Face probe = nullptr;
        // Index -1 opens no particular face and only lets FreeType report how many the file holds,
        // which matters for collections.
        if (FT_New_Face(Ft(library), path.c_str(), -1, &probe) != 0)
            return nullptr;
        count = probe->num_faces;
        FT_Done_Face(probe);
    }

    const std::string wanted = faceName.ToLower().StdString();
    const FT_Long wantedFlags = ((style & kBold) ? FT_STYLE_FLAG_BOLD : 0) | ((style & kItalic) ? FT_STYLE_FLAG_ITALIC : 0);
    int chosen = -1;
    FT_Long chosenFlags = 0;
    for (FT_Long i = 0; i < count; ++i) {
        String family;
        FT_Long flags = 0;
        {
            std::lock_guard<std::mutex> lock(library->mutex);
            FT_Face face = nullptr;
            if (FT_New_Face(Ft(library), path.c_str(), i, &face) != 0)
                continue;
            family = String(face->family_name ? face->family_name : "").ToLower().Simplified();
            flags = face->style_flags & (FT_STYLE_FLAG_BOLD | FT_STYLE_FLAG_ITALIC);
            FT_Done_Face(face);
        }
        if (family.StdString() != wanted)
            continue;
        // The first face of the family is the provisional choice, and a later one replaces it only
        // with an exact style match. With Regular then Bold in the file, a bold request ends on
        // Bold, while a bold italic request stays on Regular.
        if (chosen < 0 || (flags == wantedFlags && chosenFlags != wantedFlags)) {
            chosen = static_cast<int>(i);
            chosenFlags = flags;
        }
    }
    if (chosen < 0)
        return nullptr;
    auto typeface = Typeface::Open(library, path, chosen, size);
    if (!typeface)
        return nullptr;
    // A requested style that the chosen face lacks is synthesised when its glyphs are rendered; a
    // face that already has it is left alone.
    typeface->emboldened = (style & kBold) && !(chosenFlags & FT_STYLE_FLAG_BOLD);
    typeface->slanted = (style & kItalic) && !(chosenFlags & FT_STYLE_FLAG_ITALIC);
    return std::unique_ptr<FontFace>(new FontFace(std::move(typeface), size, style));
}

std::optional<FontFace::FamilyFile> FontFace::MatchFamilyFile(const String& faceName, int style)
{
    if (!InitFontconfig() || faceName.IsEmpty())
        return std::nullopt;
    const std::string family = faceName.StdString();
    MatchedFile matched;
    if (!MatchFamily(family, style, matched)) {
        const char* standIn = StandInFamily(LowerAscii(family));
        if (!standIn || !MatchFamily(standIn, style, matched))
            return std::nullopt;
    }
    return FamilyFile{matched.file, matched.index, matched.bold, matched.italic};
}

std::unique_ptr<FontFace> FontFace::LoadFontFamily(const String& faceName, float size, int style)
{
    const std::shared_ptr<Library> library = AcquireLibrary();
    if (!library || !(size > 0.0f) || !std::isfinite(size))
        return nullptr;
    const std::optional<FamilyFile> matched = MatchFamilyFile(faceName, style);
    if (!matched)
        return nullptr;
    auto typeface = Typeface::Open(library, matched->file, matched->index, size);
    if (!typeface)
        return nullptr;
    typeface->emboldened = (style & kBold) && !matched->bold;
    typeface->slanted = (style & kItalic) && !matched->italic;
    return std::unique_ptr<FontFace>(new FontFace(std::move(typeface), size, style));
}

// Reopens the primary's own file and index, so no name matching is repeated and the synthetic
// styles are copied as they are. Fallback typefaces and caches are not carried over; the new font
// builds its own as text needs them.
std::unique_ptr<FontFace> FontFace::Resized(float size) const
{
    const std::shared_ptr<Library> library = AcquireLibrary();
    if (!library || !(size > 0.0f) || !std::isfinite(size))
        return nullptr;
    const Typeface& primary = *m_faces[0];
    auto typeface = Typeface::Open(library, primary.file, static_cast<int>(primary.face->face_index), size);
    if (!typeface)
        return nullptr;
    typeface->emboldened = primary.emboldened;
    typeface->slanted = primary.slanted;
    return std::unique_ptr<FontFace>(new FontFace(std::move(typeface), size, m_style));
}

std::u32string FontFace::DecodeUtf8(std::string_view text)
{
    std::u32string out;
    // A character takes at least one byte, so the byte count is an upper bound and the string
    // never grows again.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t n = XqCore::Private::WellFormedUtf8Length(text.substr(i));
        // A malformed position yields one replacement character and skips a single byte, so
        // decoding resumes at the next possible start and always advances.
        if (n == 0) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        const auto* b = reinterpret_cast<const unsigned char*>(text.data() + i);
        char32_t c = 0;
        switch (n) {
        case 1: c = b[0]; break;
        // Example: the bytes C3 A9 give (3 << 6) | 0x29, which is 0xE9. The length check has
        // already proved that the bytes read here exist.
        case 2: c = ((b[0] & 0x1Fu) << 6) | (b[1] & 0x3Fu); break;
        case 3: c = ((b[0] & 0x0Fu) << 12) | ((b[1] & 0x3Fu) << 6) | (b[2] & 0x3Fu); break;
        default: c = ((b[0] & 0x07u) << 18) | ((b[1] & 0x3Fu) << 12) | ((b[2] & 0x3Fu) << 6) | (b[3] & 0x3Fu); break;
        }
        out.push_back(c);
        i += n;
    }
    return out;
}

// Chooses the typeface for a character: the primary, then a remembered answer, then fallbacks
// already open, then a fontconfig search. Typefaces are only ever appended while the font lives,
// which keeps indices in runs, glyphs and mask keys valid.
std::size_t FontFace::FaceFor(char32_t code)
{
    if (m_faces[0]->HasChar(code))
        return 0;
    if (const auto found = m_faceForCode.find(code); found != m_faceForCode.end())
        return found->second;
    // Zero doubles as "not found yet", since the primary was ruled out above. If it is still zero
    // at the end, the primary draws its missing-glyph shape.
    std::size_t chosen = 0;
    for (std::size_t i = 1; i < m_faces.size() && chosen == 0; ++i)
        if (m_faces[i]->HasChar(code))
            chosen = i;
    if (chosen == 0 && InitFontconfig()) {
        Pattern pattern(FcPatternCreate());
        FcCharSet* chars = FcCharSetCreate();
        if (pattern.p && chars) {
            FcCharSetAddChar(chars, code);
            FcPatternAddString(pattern.p, FC_FAMILY, reinterpret_cast<const FcChar8*>(GetFamilyName().c_str()));
            FcPatternAddCharSet(pattern.p, FC_CHARSET, chars);
            AddStyle(pattern.p, m_style);
            MatchedFile matched;
            // No family is required here, so any font may answer. The character set only steers
            // the match and does not guarantee coverage, hence the HasChar tests below.
            if (MatchFile(pattern.p, nullptr, matched)) {
                const std::string key = matched.file + "#" + std::to_string(matched.index);
                if (const auto open = m_faceForFile.find(key); open != m_faceForFile.end()) {
                    if (m_faces[open->second]->HasChar(code))
                        chosen = open->second;
                } else if (auto typeface = Typeface::Open(m_faces[0]->library, matched.file, matched.index, m_size)) {
                    const bool has = typeface->HasChar(code);
                    // The size before the append is the new typeface's index. It is kept even if
                    // it lacks this character, so that the same file is not opened again for the
                    // next one.
                    m_faceForFile[key] = m_faces.size();
                    m_faces.push_back(std::move(typeface));
                    if (has)
                        chosen = m_faces.size() - 1;
                }
            }
        }
        if (chars)
            FcCharSetDestroy(chars);
    }
    // Failures are remembered as 0 as well, so an uncovered character costs one fontconfig search
    // per font.
    m_faceForCode[code] = chosen;
    return chosen;
}

// Splits text into stretches that share a typeface. For "a", U+0301 and a Chinese character
// covered by fallback 1, the runs are {0, 2, 0} and {2, 1, 1}. A joining character at the very
// start has nothing to follow and is looked up like any other.
std::vector<FontFace::Run> FontFace::Itemise(std::u32string_view text)
{
    std::vector<Run> runs;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::size_t face = 0;
        if (!runs.empty() && JoinsPrevious(text[i]))
            face = runs.back().face;
        else
            face = FaceFor(text[i]);
        if (!runs.empty() && runs.back().face == face)
            ++runs.back().length;
        else
            runs.push_back({i, 1, face});
    }
    return runs;
}

// Shapes text and returns its advance in pixels; a null glyph list measures without storing
// anything. MeasureAdvance and Shape both come through here, so measured and drawn widths agree.
double FontFace::ShapeInto(std::u32string_view text, std::vector<Glyph>* glyphs)
{
    // The view is redirected to this string when controls are removed, so it must live until the
    // end of the function.
    std::u32string visible;
    if (std::any_of(text.begin(), text.end(), IsControl)) {
        visible.reserve(text.size());
        for (char32_t c : text)
            if (!IsControl(c))
                visible.push_back(c);
        text = visible;
    }
    double pen = 0.0;
    // Created on first use, reused for later runs and calls, and freed in the destructor.
    if (!m_buffer)
        m_buffer = hb_buffer_create();
    hb_buffer_t* buffer = static_cast<hb_buffer_t*>(m_buffer);
    for (const Run& run : Itemise(text)) {
        const Typeface& t = *m_faces[run.face];
        hb_buffer_clear_contents(buffer);
        // The whole text is passed with the run as a window into it, so HarfBuzz can see the
        // neighbouring characters, which contextual scripts need even across a change of typeface.
        hb_buffer_add_utf32(buffer, reinterpret_cast<const std::uint32_t*>(text.data()), static_cast<int>(text.size()),
                            static_cast<unsigned int>(run.start), static_cast<int>(run.length));
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(t.shaper, buffer, nullptr, 0);
        unsigned int count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
        // Font units to pixels: at size 16 with 2048 units per em, an advance of 1024 is 8 pixels.
        // Each run uses its own typeface's units.
        const double scale = static_cast<double>(m_size) / static_cast<double>(t.upem);
        for (unsigned int g = 0; g < count; ++g) {
            // After shaping, the codepoint field holds a glyph index, not a character. Positions
            // stay fractional and are rounded only when drawn, so rounding errors do not add up
            // along the line.
            if (glyphs)
                glyphs->push_back({run.face, info[g].codepoint, pen + pos[g].x_offset * scale, pos[g].y_offset * scale});
            pen += pos[g].x_advance * scale;
        }
    }
    return pen;
}

double FontFace::MeasureAdvance(std::u32string_view text)
{
    if (text.empty())
        return 0.0;
    return ShapeInto(text, nullptr);
}

FontFace::Line FontFace::Shape(std::u32string_view text)
{
    Line line;
    if (!text.empty())
        line.advance = ShapeInto(text, &line.glyphs);
    return line;
}

// Returns the glyph's coverage mask, rendering it on a cache miss. The pointer is good until the
// next call, which may empty the cache; DrawLine finishes with each mask before asking for
// another.
const FontFace::GlyphMask* FontFace::RenderMask(std::size_t face, std::uint32_t index, int subpixel, bool antialiased)
{
    // Pen positions are kept to a quarter pixel in grey text; one-bit text sits on whole pixels.
    const std::uint64_t key = (static_cast<std::uint64_t>(face) << 40) | (static_cast<std::uint64_t>(index) << 8) |
                              (static_cast<std::uint64_t>(subpixel) << 1) | (antialiased ? 1u : 0u);
    if (const auto found = m_masks.find(key); found != m_masks.end())
        return &found->second;
    if (m_masks.size() >= 2048)
        m_masks.clear();

    Typeface& t = *m_faces[face];
    // The offset is in 1/64 pixel, so subpixel 3 shifts the outline right by 48/64, or three
    // quarters.
    FT_Vector delta{subpixel * 16, 0};
    FT_Matrix shear{0x10000, 0x3666, 0, 0x10000}; // about 12 degrees, like a drawn oblique
    FT_Set_Transform(t.face, t.slanted ? &shear : nullptr, &delta);
    const FT_Int32 flags = FT_LOAD_NO_BITMAP | (antialiased ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
    const bool loaded = FT_Load_Glyph(t.face, index, flags) == 0;
    // The transform stays with the face, so it is cleared to keep the slant and shift out of later
    // loads, including the colour path.
    FT_Set_Transform(t.face, nullptr, nullptr);
    GlyphMask mask;
    if (loaded) {
        FT_GlyphSlot slot = t.face->glyph;
        if (t.emboldened)
            FT_GlyphSlot_Embolden(slot);
        if (FT_Render_Glyph(slot, antialiased ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) == 0) {
            const FT_Bitmap& bm = slot->bitmap;
            mask.left = slot->bitmap_left;
            mask.top = slot->bitmap_top;
            mask.width = static_cast<int>(bm.width);
            mask.rows = static_cast<int>(bm.rows);
            mask.coverage.resize(static_cast<std::size_t>(mask.width) * static_cast<std::size_t>(mask.rows));
            for (unsigned int r = 0; r < bm.rows; ++r) {
                // Rows are stepped by pitch because the bitmap's rows can be padded; the mask
                // itself is tightly packed.
                const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(r) * bm.pitch;
                std::uint8_t* out = mask.coverage.data() + static_cast<std::size_t>(r) * bm.width;
                for (unsigned int c = 0; c < bm.width; ++c) {
                    // One-bit rows hold eight pixels per byte, leftmost in the highest bit: column
                    // 10 is byte 1, bit 0x20. Unpacking to 0 or 255 lets DrawLine treat both kinds
                    // alike.
                    if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
                        out[c] = (row[c >> 3] & (0x80u >> (c & 7))) ? 255 : 0;
                    else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY)
                        out[c] = row[c];
                }
            }
        }
    }
    // A glyph that failed to load or render is stored as an empty mask, so it draws nothing and is
    // not tried again while cached.
    return &m_masks.emplace(key, std::move(mask)).first->second;
}

// Scales a colour strike to the text size and blends it in. The glyph keeps its own colours; from
// the text colour it takes just the alpha in the top byte.
void FontFace::DrawColourGlyph(Typeface& t, const Glyph& g, double gx, int iy, std::uint32_t colour, const Rect& box,
                               const Native::DIBSection& target)
{
    if (FT_Load_Glyph(t.face, g.index, FT_LOAD_COLOR) != 0)
        return;
    const FT_Bitmap& bm = t.face->glyph->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_BGRA || bm.width == 0 || bm.rows == 0)
        return;
    const double s = t.strikeScale;
    const int left = static_cast<int>(std::lround(gx + t.face->glyph->bitmap_left * s));
    const int top = iy - static_cast<int>(std::lround(t.face->glyph->bitmap_top * s));
    const int w = std::max(1, static_cast<int>(std::lround(bm.width * s)));
    const int h = std::max(1, static_cast<int>(std::lround(bm.rows * s)));
    const std::uint32_t alpha = colour >> 24;
    for (int dy = 0; dy < h; ++dy) {
        const int y = top + dy;
        if (y < box.top || y > box.bottom)
            continue;
        const int sy0 = static_cast<int>(dy / s);
        // Range of strike rows under this target row. At scale 0.25 a 10-row strike is 3 pixels
        // high; the last one starts at row 8 and is cut from 12 to 10, averaging two rows. When
        // enlarging, the lower bound keeps at least one row.
        const int sy1 = std::clamp(static_cast<int>(std::ceil((dy + 1) / s)), sy0 + 1, static_cast<int>(bm.rows));
        for (int dx = 0; dx < w; ++dx) {
            const int x = left + dx;
            if (x < box.left || x > box.right)
                continue;
            const int sx0 = static_cast<int>(dx / s);
            const int sx1 = std::clamp(static_cast<int>(std::ceil((dx + 1) / s)), sx0 + 1, static_cast<int>(bm.width));
            // Box average of the premultiplied strike pixels under this pixel.
            std::uint64_t sum[4] = {0, 0, 0, 0};
            int n = 0;
            for (int sy = sy0; sy < sy1; ++sy) {
                const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(sy) * bm.pitch;
                for (int sx = sx0; sx < sx1; ++sx, ++n)
                    for (int c = 0; c < 4; ++c)
                        sum[c] += row[sx * 4 + c];
            }
            // Fully transparent areas are skipped, which also keeps the division by the alpha sum
            // below from dividing by zero.
            if (n == 0 || sum[3] == 0)
                continue;
            const auto a = static_cast<std::uint32_t>(sum[3] / static_cast<std::uint64_t>(n));
            auto straight = [&](int c) {
                // Undoes the premultiplication by dividing by the summed alpha, rounding to
                // nearest. Dividing the sums directly avoids the loss of rounding each average
                // first.
                return std::min<std::uint32_t>(255u, static_cast<std::uint32_t>((sum[c] * 255 + sum[3] / 2) / sum[3]));
            };
            const std::uint32_t src =
                (((a * alpha + 127) / 255) << 24) | (straight(2) << 16) | (straight(1) << 8) | straight(0);
            std::uint32_t& pixel = target.bits[static_cast<std::size_t>(y) * static_cast<std::size_t>(target.stride) +
                                               static_cast<std::size_t>(x)];
            pixel = BlendOver(pixel, src);
        }
    }
}

// Blends a shaped line with its baseline starting at the origin, touching only pixels inside both
// the given rectangle and the target. The loops below do no bounds checks of their own beyond this
// clipped box.
void FontFace::DrawLine(const Line& line, const Point& origin, std::uint32_t colour, bool antialiased,
                        const Rect& within, const Native::DIBSection& target)
{
    if (line.glyphs.empty() || !target.bits || within.IsEmpty())
        return;
    // The rectangle's edges are inclusive, hence the minus one here, the <= tests and the plus one
    // in the column limit below.
    const Rect box = within.Intersect({0, target.size.width - 1, 0, target.size.height - 1});
    if (box.IsEmpty())
        return;
    auto row = [&](int y) { return target.bits + static_cast<std::size_t>(y) * static_cast<std::size_t>(target.stride); };

    for (const Glyph& g : line.glyphs) {
        Typeface& t = *m_faces[g.face];
        const double gx = origin.x + g.x;
        // Glyph offsets grow upwards and pixel rows downwards, so the offset is subtracted.
        const int iy = origin.y - static_cast<int>(std::lround(g.y));
        if (t.colourBitmaps) {
            DrawColourGlyph(t, g, gx, iy, colour, box, target);
            continue;
        }
        int ix = 0;
        int subpixel = 0;
        if (antialiased) {
            // Splits the position into a whole pixel and a quarter. 10.3 rounds to 41 quarters,
            // giving pixel 10 and subpixel 1. Floor keeps the subpixel in 0 to 3 left of zero too:
            // -0.3 gives pixel -1 and subpixel 3.
            const double quarters = std::round(gx * 4.0);
            ix = static_cast<int>(std::floor(quarters / 4.0));
            subpixel = static_cast<int>(quarters - ix * 4.0);
        } else {
            ix = static_cast<int>(std::lround(gx));
        }
        const GlyphMask* mask = RenderMask(g.face, g.index, subpixel, antialiased);
        const int left = ix + mask->left;
        const int top = iy - mask->top;
        // Clips in mask columns. With the mask at x 7 and the box ending at 9, the limit is 3, so
        // columns 0 to 2 are drawn.
        const int c0 = std::max(0, box.left - left);
        const int c1 = std::min(mask->width, box.right - left + 1);
        for (int r = std::max(0, box.top - top); r < mask->rows && top + r <= box.bottom; ++r) {
            const std::uint8_t* cov = mask->coverage.data() + static_cast<std::size_t>(r) * mask->width;
            std::uint32_t* out = row(top + r);
            for (int c = c0; c < c1; ++c)
                if (cov[c])
                    out[left + c] = BlendOverWithCoverage(out[left + c], colour, static_cast<float>(cov[c]) / 255.0f);
        }
    }

    if (m_style & kUnderline) {
        // The primary's metrics apply to the whole line, so the underline keeps one height and
        // thickness even where fallbacks supplied glyphs.
        const Typeface& t = *m_faces[0];
        const double scale = static_cast<double>(m_size) / static_cast<double>(t.upem);
        const int thickness = std::max(1, static_cast<int>(std::lround(t.face->underline_thickness * scale)));
        // The position is negative below the baseline and marks the middle of the stroke, so half
        // the thickness is taken off. At size 32 with 1000 units per em, position -100 and
        // thickness 50 give a 2-pixel line starting 2 rows below the baseline.
        const int first = origin.y + std::max(1, static_cast<int>(std::lround(-t.face->underline_position * scale))) -
                          thickness / 2;
        const int end = origin.x + static_cast<int>(std::ceil(line.advance));
        for (int y = std::max(first, box.top); y < first + thickness && y <= box.bottom; ++y)
            for (int x = std::max(origin.x, box.left); x < end && x <= box.right; ++x)
                row(y)[x] = BlendOverWithCoverage(row(y)[x], colour, 1.0f);
    }
}

} // namespace UI
