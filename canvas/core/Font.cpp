/*
 * Turns a font description into a face and uses it to measure, shorten and draw single lines of
 * text. Construction loads the face and derives the logical metrics; drawing picks a face for the
 * surface's scale, shapes the text, places its box and cuts it to the clip and the target.
 * Measuring passes through the canvas's text filter and, where permitted, its width cache.
 * ElideText builds on those widths, so a derived class that overrides MeasureStringWidth is
 * shortened by its own measure.
 */
#include "canvas/core/Font.h"

#include "XqBase/Util/FilePath.h"
#include "canvas/core/Canvas.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/draw/FontFace.h"
#include "canvas/draw/StringWidthCache.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace UI {

using XqCore::Private::String;

namespace {

// Rect lists left, right, top, bottom with inclusive edges, so a right edge one below the left
// means a width of zero.
const Rect kNothingDrawn{0, -1, 0, -1};

// Sizes a face can be made at; anything else falls back to the default size.
bool IsUsableSize(float size)
{
    return std::isfinite(size) && size > 0.0f && size <= 16384.0f;
}

bool IsUsableScale(float scale)
{
    return std::isfinite(scale) && scale > 0.0f && scale <= 16.0f;
}

// Surfaces of a few scales at once (a window moved between screens, pre-rendered bitmaps).
constexpr std::size_t kScaledFaceLimit = 4;

} // namespace

Font::Font(Canvas* canvas, const FontDescription& description) : m_canvas(canvas), m_description(description)
{
    InitializeTextEngine();
}

Font::Font(Canvas* canvas, const FontDescription& description, const Metrics& metrics)
    : m_canvas(canvas), m_description(description), m_ascent(metrics.ascent), m_descent(metrics.descent),
      m_lineHeight(metrics.height), m_ownsPlatformFont(false)
{
    m_description.kind = 1;
}

Font::~Font()
{
    ReleaseTextEngine();
}

void Font::InitializeTextEngine()
{
    const int style = (m_description.bold ? FontFace::kBold : 0) | (m_description.italic ? FontFace::kItalic : 0) |
                      (m_description.underline ? FontFace::kUnderline : 0);
    const float size = m_description.size;
    // A named font file is tried first; when it gives no face, the installed family of the same
    // description is loaded instead.
    if (!m_description.fontFile.IsEmpty() && IsUsableSize(size))
        m_face = FontFace::LoadFontFile(FilePath(m_description.fontFile).ToNativeString(), m_description.faceName,
                                        size, style);
    if (!m_face) {
        if (IsUsableSize(size)) {
            m_face = FontFace::LoadFontFamily(m_description.faceName, size, style);
        } else {
            // 12 points at the screen's 96 pixels per inch, regular.
            m_face = FontFace::LoadFontFamily(m_description.faceName, 16.0f, 0);
            if (m_face)
                m_description.size = 12.0f;
        }
    }
    if (!m_face)
        return;

    const FontFace::CellMetrics& cell = m_face->GetCellMetrics();
    // The cell is in font units and is brought to the font's size, rounded up, with one pixel to
    // spare. With size 16, em 2048, ascent 1900 and descent 500, the ascent is ceil(14.84) + 1 =
    // 16, the descent ceil(3.91) + 1 = 5 and the line height 21. The lower bound of 1 keeps a zero
    // em from dividing.
    const float em = static_cast<float>(std::max(1, cell.emHeight));
    m_ascent = static_cast<int>(std::ceil(static_cast<float>(cell.ascent) * m_description.size / em)) + 1;
    m_descent = static_cast<int>(std::ceil(static_cast<float>(cell.descent) * m_description.size / em)) + 1;
    m_lineHeight = std::max(1, m_ascent + m_descent);
}

void Font::ReleaseTextEngine()
{
    m_scaledFaces.clear();
    m_face.reset();
}

// Scales are matched by exact equality. When four scaled faces are held, making a fifth drops the
// one made first, however recently it was used, so a returned pointer must not be kept across
// later calls with other scales.
FontFace* Font::FaceAt(float scale)
{
    if (!m_face || scale == 1.0f || !IsUsableScale(scale))
        return m_face.get();
    for (const ScaledFace& scaled : m_scaledFaces)
        if (scaled.scale == scale)
            return scaled.face.get();
    std::unique_ptr<FontFace> face = m_face->Resized(m_face->GetSize() * scale);
    if (!face)
        return m_face.get();
    if (m_scaledFaces.size() >= kScaledFaceLimit)
        m_scaledFaces.erase(m_scaledFaces.begin());
    m_scaledFaces.push_back({scale, std::move(face)});
    return m_scaledFaces.back().face.get();
}

String Font::FilterText(const String& text) const
{
    if (m_canvas && m_canvas->HasTextTranslator())
        return m_canvas->TranslateText(text);
    return text;
}

int Font::MeasureWidth(const String& text)
{
    if (text.IsEmpty())
        return 0;
    if (!m_face)
        return 10;
    const double advance = m_face->MeasureAdvance(FontFace::DecodeUtf8(text.StdString()));
    // Clamped while still a double, because converting an out-of-range double to int is undefined.
    return static_cast<int>(std::clamp(std::ceil(advance), 0.0, static_cast<double>(INT_MAX)));
}

int Font::MeasureStringWidth(const String& text, float)
{
    const String filtered = FilterText(text);
    if (filtered.IsEmpty())
        return 0;
    return MeasureWidth(filtered);
}

std::uint32_t Font::GetStringWidth(const String& text, float scale)
{
    StringWidthCache* cache = m_canvas ? m_canvas->GetStringWidthCache() : nullptr;
    // The cache is keyed by the text as given, before translation, so with a translator installed
    // the width is measured afresh on each call.
    if (!cache || !m_canvas->IsFontCacheEnabled() || m_canvas->HasTextTranslator())
        return static_cast<std::uint32_t>(std::max(0, MeasureStringWidth(text, scale)));
    if (const auto hit = cache->Lookup(text, m_description, scale))
        return *hit;
    const auto width = static_cast<std::uint32_t>(std::max(0, MeasureStringWidth(text, scale)));
    cache->Insert(text, m_description, scale, width);
    return width;
}

String Font::ElideText(Font* font, const String& text, int maxWidth, float scale, EllipsisMode mode,
                       XqCore::Private::checked_value<String> ellipsis)
{
    if (!font)
        return text;
    auto width = [&](const std::string& s) {
        return static_cast<std::int64_t>(font->GetStringWidth(String(s), scale));
    };
    const std::string& bytes = text.StdString();
    if (width(bytes) < maxWidth)
        return text;
    const std::string dots = ellipsis.valid ? ellipsis.value.StdString() : std::string("...");
    if (width(dots) > maxWidth)
        return String();

    // UTF-8 continuation bytes are 0x80 to 0xBF; anything else begins a character. In the two
    // bytes C3 A9 only C3 counts as a start.
    auto startsCharacter = [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b < 0x80 || b >= 0xC0;
    };
    const bool middle = mode == EllipsisMode::Middle;
    std::string head;
    std::size_t tailStart = bytes.size(); // the tail is bytes[tailStart, end)
    auto candidate = [&] { return head + dots + bytes.substr(tailStart); };
    bool excess = false;
    // On entry to each round head holds bytes[0, i). The candidate is measured only where a
    // character starts, so head is whole there. With characters 10 wide, "..." 30 wide and a limit
    // of 50, "abcdef" in end mode passes "...", "a..." and "ab...", then stops at "abc..." with
    // 60.
    for (std::size_t i = 0; i <= bytes.size(); ++i) {
        const bool starts = i == bytes.size() || startsCharacter(bytes[i]);
        if (starts && width(candidate()) > maxWidth) {
            excess = true;
            break;
        }
        if (i == bytes.size())
            break;
        head += bytes[i];
        // The tail takes one character from the end for each character the head starts, never
        // reaching into the head.
        if (middle && starts)
            while (tailStart > i + 1) {
                --tailStart;
                if (startsCharacter(bytes[tailStart]))
                    break;
            }
    }
    // The last step made the candidate too wide, so it is undone: in middle mode the tail's newest
    // character goes first, and the head's newest one too if that was not enough. With the widths
    // above, "ab...ef" is 70 wide; a limit of 60 gives "ab...f", a limit of 50 gives "a...f".
    if (excess) {
        bool fits = false;
        if (middle && tailStart < bytes.size()) {
            std::size_t next = tailStart + 1;
            while (next < bytes.size() && !startsCharacter(bytes[next]))
                ++next;
            tailStart = next;
            fits = width(candidate()) <= maxWidth;
        }
        if (!fits) {
            while (!head.empty()) {
                const char last = head.back();
                head.pop_back();
                if (startsCharacter(last))
                    break;
            }
        }
    }
    return String(candidate());
}

Rect Font::DrawText(const Point& start, const String& text, std::uint32_t colour, std::uint8_t alpha,
                    const Rect& clip, const std::shared_ptr<Native::DIBSection>& surface, int horizontalMode,
                    int verticalMode, const Rect& box)
{
    if (!surface)
        return kNothingDrawn;
    const float scale = surface->scale;
    return RenderText(start.Scale(scale), FilterText(text), colour, alpha, clip.Scale(scale), *surface,
                      horizontalMode, verticalMode, box.Scale(scale));
}

Rect Font::RenderText(const Point& at, const String& text, std::uint32_t colour, std::uint8_t alpha, const Rect& clip,
                      const Native::DIBSection& target, int horizontalMode, int verticalMode, const Rect& box)
{
    if (!m_face || text.IsEmpty())
        return kNothingDrawn;
    FontFace* face = FaceAt(target.scale);
    // When FaceAt falls back to the font's own face, the glyphs keep their unscaled size, so the
    // metrics must stay unscaled with them.
    const bool scaled = face != m_face.get();
    const int lineHeight =
        scaled ? std::max(1, RoundHalfAway(static_cast<float>(m_lineHeight) * target.scale)) : m_lineHeight;
    const int ascent = scaled ? RoundHalfAway(static_cast<float>(m_ascent) * target.scale) : m_ascent;
    const FontFace::Line line = face->Shape(FontFace::DecodeUtf8(text.StdString()));
    // The cap keeps twice the width, needed below, within an int.
    const int w = static_cast<int>(std::min(std::ceil(line.advance), 1.0e8));

    // f and g are twice the shift to the left and up. For a text 10 wide, mode 0 shifts by 0, mode
    // 1 by 5 and other modes by 10, which puts the last column just before the point.
    const int f = horizontalMode == 0 ? 0 : horizontalMode == 1 ? w : 2 * w;
    const int g = verticalMode == 0 ? 0 : verticalMode == 1 ? lineHeight : 2 * lineHeight;
    const bool validBox = box.right >= box.left && box.bottom >= box.top;
    const int dy = validBox && verticalMode == 1 ? (box.top + box.bottom - lineHeight + 2) / 2 : -(g / 2);
    // The box centre is added to the start point, so the box counts relative to it. A box from 0
    // to 99 and a text 10 wide give (0 + 99 - 10 + 1) / 2 = 45, leaving 45 columns on either side.
    const int dx = validBox && horizontalMode == 1 ? (box.left + box.right - w + 1) / 2 : -((f + 1) / 2);

    const int x0 = at.x + dx;
    const int x1 = x0 + w - 1;
    const int y0 = at.y + dy;
    const int y1 = y0 + lineHeight - 1;
    const int left = std::max({x0, clip.left, 0});
    const int right = std::min({x1, clip.right, target.size.width - 1});
    const int top = std::max({y0, clip.top, 0});
    const int bottom = std::min({y1, clip.bottom, target.size.height - 1});
    if (right < left || bottom < top)
        return kNothingDrawn;

    const Rect drawn{left, right, top + 1, bottom + 1};
    // Glyphs stay where the whole text box puts them; the cut only limits the pixels touched.
    const Rect within = drawn.Intersect(clip);
    // The alpha argument replaces whatever the colour's top byte held.
    const std::uint32_t argb = (static_cast<std::uint32_t>(alpha) << 24) | (colour & 0x00FFFFFFu);
    face->DrawLine(line, {x0, y0 + ascent}, argb, m_description.textRendering == 1, within, target);
    return drawn;
}

} // namespace UI
