/*
 * Opens scalable fonts through FreeType, shapes UTF-8 text with HarfBuzz and builds the Cairo font
 * face used for drawing. Font data travels as shared bytes, mapped or copied, into Face::Open,
 * which ties it to one shared FreeType library and to a HarfBuzz font scaled to font units. Font
 * then multiplies font units by size / units per em to get metrics, glyph positions and ink boxes,
 * flipping y to point down. Bytes and library must outlive the FreeType face, so whatever closes
 * that face holds references to both.
 */
#include "platform/draw2d/Font.h"

#include "platform/shell/MappedFile.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <span>

namespace Draw2D {

namespace {

std::mutex g_libraryMutex;
// Weak, so the faces alone decide how long the library lives; faces that FromFile keeps hold it
// too.
std::weak_ptr<FreeTypeLibrary> g_library;

} // namespace

FreeTypeLibrary::FreeTypeLibrary()
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) == 0)
        ft = library;
}

FreeTypeLibrary::~FreeTypeLibrary()
{
    // FT_Done_FreeType also closes any face still open in the library, so each holder of an
    // FT_Face keeps a reference to the library as well.
    if (ft)
        FT_Done_FreeType(static_cast<FT_Library>(ft));
}

std::shared_ptr<FreeTypeLibrary> FreeTypeLibrary::Acquire()
{
    std::lock_guard<std::mutex> lock(g_libraryMutex);
    std::shared_ptr<FreeTypeLibrary> library = g_library.lock();
    if (!library) {
        // Made under the global lock, so two first callers cannot end up with a library each. A
        // failed start is not stored, and the next call tries again.
        library = std::make_shared<FreeTypeLibrary>();
        if (!library->ft)
            return nullptr;
        g_library = library;
    }
    return library;
}

bool FreeTypeLibrary::IsRunning()
{
    std::lock_guard<std::mutex> lock(g_libraryMutex);
    return !g_library.expired();
}

// What a face reads its font from: a mapped file, or a copy of the caller's bytes.
struct FaceBytes {
    // Points into `mapped` or into `copy`, whichever is filled; copying this struct would leave
    // the new view on the old storage.
    std::span<const std::uint8_t> view;
    std::optional<XqPlatform::MappedFile> mapped;
    std::vector<std::uint8_t> copy;
};

namespace {

// Font files larger than this are refused.
constexpr std::size_t kMaxFontBytes = 64u << 20;

// Cairo tells user data keys apart by address, so the content of this object does not matter.
const cairo_user_data_key_t kFaceKey{};

using Bytes = std::shared_ptr<const FaceBytes>;

// Font files do not change while the program runs: each is mapped once, so only the pages that
// glyph lookups touch become resident, and they are the system's file cache, shared with every
// other process that reads the file.
Bytes MapFontFile(const std::string& path)
{
    static std::mutex mutex;
    static std::map<std::string, Bytes> files;
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto it = files.find(path);
        if (it != files.end())
            return it->second;
    }
    std::optional<XqPlatform::MappedFile> mapped = XqPlatform::MappedFile::Open(path);
    if (!mapped || mapped->Bytes().size() > kMaxFontBytes)
        return nullptr;
    auto bytes = std::make_shared<FaceBytes>();
    // Taken before the move below, so it relies on the mapping keeping its address when the
    // MappedFile object moves.
    bytes->view = {reinterpret_cast<const std::uint8_t*>(mapped->Bytes().data()), mapped->Bytes().size()};
    bytes->mapped = std::move(mapped);
    std::lock_guard<std::mutex> lock(mutex);
    // The lock was free while the file was opened, so another thread may have stored the same path
    // first; emplace then keeps that entry and this mapping is dropped.
    return files.emplace(path, std::move(bytes)).first->second;
}

// What the Cairo face keeps alive: it may stay in Cairo's caches after its Face is gone.
struct CairoOwned {
    std::shared_ptr<FreeTypeLibrary> library;
    FT_Face face;
    Bytes bytes;
};

} // namespace

std::shared_ptr<Face> Face::FromFile(const std::string& path, int index)
{
    // A file's face is opened once and kept, so its glyphs stay in Cairo's caches; each call
    // hands out a handle of its own that keeps it.
    static std::mutex mutex;
    static std::map<std::pair<std::string, int>, std::shared_ptr<Face>> opened;
    std::shared_ptr<Face> face;
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto it = opened.find({path, index});
        if (it != opened.end())
            face = it->second;
    }
    if (!face) {
        Bytes bytes = MapFontFile(path);
        face = bytes ? Open(std::move(bytes), index) : nullptr;
        if (!face)
            return nullptr;
        std::lock_guard<std::mutex> lock(mutex);
        // If another thread opened the same path and index meanwhile, its face wins and this one
        // is closed, so all callers share one face.
        face = opened.emplace(std::pair(path, index), face).first->second;
    }
    Face* const raw = face.get();
    // The handle owns a small heap object holding the real reference, yet points at the face
    // itself. A weak_ptr to a handle therefore expires with the caller's last copy, although
    // `opened` still keeps the face.
    return std::shared_ptr<Face>(std::make_shared<std::shared_ptr<Face>>(std::move(face)), raw);
}

std::shared_ptr<Face> Face::FromBytes(const void* bytes, std::size_t size, int index)
{
    if (!bytes || size == 0 || size > kMaxFontBytes)
        return nullptr;
    const auto* b = static_cast<const std::uint8_t*>(bytes);
    auto copy = std::make_shared<FaceBytes>();
    copy->copy.assign(b, b + size);
    // The view refers to the vector's heap buffer; from here only the shared_ptr moves, so it
    // stays valid.
    copy->view = copy->copy;
    return Open(std::move(copy), index);
}

std::shared_ptr<Face> Face::Open(Bytes bytes, int index)
{
    if (index < 0)
        return nullptr;
    static std::atomic<std::uint64_t> serials{0};
    std::shared_ptr<Face> face(new Face());
    // Counted from 1 and used up even when the open fails further down, so a number is never
    // handed out twice.
    face->m_serial = ++serials;
    face->m_bytes = std::move(bytes);
    face->m_library = FreeTypeLibrary::Acquire();
    if (!face->m_library)
        return nullptr;
    FT_Face ft = nullptr;
    {
        // The scope ends the lock before any later return: once m_ft is set, destroying a rejected
        // face locks this same non-recursive mutex.
        std::lock_guard<std::mutex> lock(face->m_library->mutex);
        if (FT_New_Memory_Face(static_cast<FT_Library>(face->m_library->ft), face->m_bytes->view.data(), static_cast<FT_Long>(face->m_bytes->view.size()),
                               index, &ft) != 0)
            return nullptr;
    }
    face->m_ft = ft; // closed by the destructor from here on
    if (!FT_IS_SCALABLE(ft))
        return nullptr;
    // Later code divides by this value, so zero must not get through.
    face->m_upem = ft->units_per_EM > 0 ? ft->units_per_EM : 1000;
    face->m_family = ft->family_name ? ft->family_name : "";
    face->m_bold = (ft->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    face->m_italic = (ft->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    // Without a copy or a destroy callback, HarfBuzz reads straight from m_bytes, which therefore
    // has to outlive m_hb.
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(face->m_bytes->view.data()),
                                     static_cast<unsigned int>(face->m_bytes->view.size()), HB_MEMORY_MODE_READONLY, nullptr,
                                     nullptr);
    hb_face_t* hbFace = hb_face_create(blob, static_cast<unsigned int>(index));
    hb_blob_destroy(blob);
    hb_font_t* font = hb_font_create(hbFace);
    hb_face_destroy(hbFace);
    // Shaping results come out in font units, independent of size, so one shaper serves each Font
    // on this face.
    hb_font_set_scale(font, face->m_upem, face->m_upem);
    face->m_hb = font;
    return face;
}

Face::~Face()
{
    if (m_hb)
        hb_font_destroy(static_cast<hb_font_t*>(m_hb));
    // Dropping the Cairo face may run its cleanup at once, and that takes the library mutex, so
    // the mutex must not be held here.
    if (m_cairo) {
        // The FreeType face now belongs to the Cairo face (see CairoFace).
        cairo_font_face_destroy(static_cast<cairo_font_face_t*>(m_cairo));
    } else if (m_ft) {
        std::lock_guard<std::mutex> lock(m_library->mutex);
        FT_Done_Face(static_cast<FT_Face>(m_ft));
    }
}

void* Face::CairoFace() const
{
    if (!m_cairo && m_ft) {
        cairo_font_face_t* cf =
            cairo_ft_font_face_create_for_ft_face(static_cast<FT_Face>(m_ft), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
        auto* owned = new CairoOwned{m_library, static_cast<FT_Face>(m_ft), m_bytes};
        if (cairo_font_face_set_user_data(cf, &kFaceKey, owned, [](void* p) {
                auto* o = static_cast<CairoOwned*>(p);
                {
                    // The lock has to end before `delete o`, which may release the last reference
                    // to the library and destroy the mutex with it.
                    std::lock_guard<std::mutex> lock(o->library->mutex);
                    FT_Done_Face(o->face);
                }
                delete o;
            }) != CAIRO_STATUS_SUCCESS) {
            // No cleanup was registered, so the FreeType face still belongs to this Face and its
            // destructor closes it.
            delete owned;
            cairo_font_face_destroy(cf);
            return nullptr;
        }
        m_cairo = cf;
    }
    return m_cairo;
}

Rect Face::Bounds() const
{
    const FT_Face f = static_cast<FT_Face>(m_ft);
    const float u = static_cast<float>(m_upem);
    // FreeType's y points up, so yMax becomes the top: with 1000 units per em, a yMax of 800 gives
    // -0.8.
    return {f->bbox.xMin / u, -f->bbox.yMax / u, f->bbox.xMax / u, -f->bbox.yMin / u};
}

std::vector<std::uint32_t> Face::GlyphsFor(std::u32string_view text) const
{
    std::vector<std::uint32_t> glyphs;
    glyphs.reserve(text.size());
    for (char32_t c : text)
        glyphs.push_back(FT_Get_Char_Index(static_cast<FT_Face>(m_ft), c));
    return glyphs;
}

Font::Font(std::shared_ptr<Face> face, float size) : m_face(std::move(face))
{
    SetSize(size);
}

void Font::SetSize(float size)
{
    // NaN fails the first comparison and also ends up as 0.
    m_size = (size > 0.0f && std::isfinite(size)) ? size : 0.0f;
}

FontMetrics Font::Metrics() const
{
    FontMetrics m;
    if (!m_face)
        return m;
    const FT_Face f = static_cast<FT_Face>(m_face->FreeTypeFace());
    const float k = m_size / static_cast<float>(m_face->UnitsPerEm());
    m.ascent = -f->ascender * k;
    m.descent = -f->descender * k;
    // The line height beyond ascender and descender: 1200 - 800 + (-200) = 200 units, or 2 at size
    // 10 with 1000 units per em. A font with a smaller height gets 0.
    m.leading = std::max(0.0f, (f->height - f->ascender + f->descender) * k);
    m.top = -f->bbox.yMax * k;
    m.bottom = -f->bbox.yMin * k;
    m.xMin = f->bbox.xMin * k;
    m.xMax = f->bbox.xMax * k;
    // Version 2 of the OS/2 table is the first with a cap height.
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2)); os2 && os2->version >= 2)
        m.capHeight = os2->sCapHeight * k;
    return m;
}

Rect Font::FaceBounds() const
{
    if (!m_face)
        return {};
    const Rect b = m_face->Bounds();
    return {b.left * m_size, b.top * m_size, b.right * m_size, b.bottom * m_size};
}

ShapedRun Font::Shape(std::string_view utf8) const
{
    ShapedRun run;
    if (!m_face || utf8.empty() || utf8.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return run;
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf8(buffer, utf8.data(), static_cast<int>(utf8.size()), 0, static_cast<int>(utf8.size()));
    // Script and direction are guessed once for the whole text, so it is shaped as a single run in
    // one direction.
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(static_cast<hb_font_t*>(m_face->Shaper()), buffer, nullptr, 0);
    unsigned int count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
    const float k = m_size / static_cast<float>(m_face->UnitsPerEm());
    double pen = 0.0;
    run.glyphs.reserve(count);
    for (unsigned int i = 0; i < count; ++i) {
        // After shaping, `codepoint` holds a glyph index, no longer a character. Offsets shift
        // just this glyph; the pen moves by the advance alone, so 500 units at size 10 and 1000
        // units per em add 5.
        run.glyphs.push_back({info[i].codepoint, static_cast<float>(pen + pos[i].x_offset * k),
                              static_cast<float>(-pos[i].y_offset * k)});
        pen += pos[i].x_advance * k;
    }
    run.advance = static_cast<float>(pen);
    hb_buffer_destroy(buffer);
    return run;
}

// The run must have been shaped with this face at this size: its indices belong to the face and
// its positions are already scaled.
Rect Font::InkBounds(const ShapedRun& run) const
{
    if (!m_face || run.glyphs.empty() || m_size <= 0.0f)
        return {};
    const FT_Face f = static_cast<FT_Face>(m_face->FreeTypeFace());
    const float k = m_size / static_cast<float>(m_face->UnitsPerEm());
    bool any = false;
    Rect r{};
    for (const ShapedRun::Glyph& g : run.glyphs) {
        // Loading unscaled gives metrics in font units, whatever size was last set on the shared
        // FreeType face. Each load overwrites the glyph slot, so the box is worked out before the
        // next one.
        if (FT_Load_Glyph(f, g.index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
            continue;
        const FT_Glyph_Metrics& gm = f->glyph->metrics;
        if (gm.width == 0 || gm.height == 0)
            continue;
        // A bearing of 700 and a height of 900 units, at size 10 with 1000 units per em, reach
        // from 7 above the baseline to 2 below.
        const Rect b{g.x + gm.horiBearingX * k, g.y - gm.horiBearingY * k, g.x + (gm.horiBearingX + gm.width) * k,
                     g.y + (gm.height - gm.horiBearingY) * k};
        // The first inked glyph replaces the zero rectangle; merging with it would pull the pen
        // start into the bounds.
        if (!any)
            r = b;
        else
            r = {std::min(r.left, b.left), std::min(r.top, b.top), std::max(r.right, b.right),
                 std::max(r.bottom, b.bottom)};
        any = true;
    }
    return r;
}

} // namespace Draw2D
