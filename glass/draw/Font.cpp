/*
 * Lets canvas windows measure and draw text with a font resolved through the Glass typeface path.
 * Both public constructors feed the private one, which hands the resolved font's metrics to the
 * canvas base class and keeps the font and its typeface. Measuring and drawing take a local copy
 * of that font, run the fallback step on it, and use the string the step returns with the same
 * copy, so the stored font stays as constructed.
 */
#include "glass/draw/Font.h"

#include "canvas/draw/DIBSection.h"
#include "canvas/core/Canvas.h"
#include "glass/draw/BitmapSurface.h"
#include "glass/draw/FontState.h"

#include <cmath>

namespace Vuzizi {
namespace {

int RoundHalfAway(float value)
{
    // The half takes the value's own sign before the cast truncates toward zero: 2.5 becomes 3 and
    // -2.5 becomes -3.
    return static_cast<int>(value + std::copysign(0.5f, value));
}

Draw2D::Font Resolve(const Glass::Typeface& typeface)
{
    return Draw2D::Font(Glass::Private::ResolveTypeface(typeface), typeface.size);
}

UI::FontDescription Describe(const Glass::Typeface& typeface)
{
    UI::FontDescription description;
    description.size = typeface.size;
    description.bold = typeface.weight == Glass::FontWeight::Bold;
    description.italic = typeface.style == Glass::FontStyle::Italic;
    // The text form of the whole typeface goes in as the face name. On this path the font is
    // resolved from the typeface itself, so the string is not parsed back here.
    description.faceName = UI::FontDescription::String(typeface.ToString());
    return description;
}

Glass::Typeface TypefaceOf(const UI::FontDescription& description)
{
    // The conversion gives normal weight and style, so both flags have to be applied afterwards or
    // a bold description would resolve to the regular face.
    Glass::Typeface typeface = ToTypeface(description);
    typeface.weight = description.bold ? Glass::FontWeight::Bold : Glass::FontWeight::Normal;
    typeface.style = description.italic ? Glass::FontStyle::Italic : Glass::FontStyle::Normal;
    return typeface;
}

} // namespace

Font::Font(UI::Canvas* canvas, const Glass::Typeface& typeface)
    : Font(canvas, Describe(typeface), typeface, Resolve(typeface))
{
}

Font::Font(UI::Canvas* canvas, const UI::FontDescription& description)
    : Font(canvas, description, TypefaceOf(description), Resolve(TypefaceOf(description)))
{
}

// The base class is initialised first, so the metrics are read from the parameter before it is
// moved into m_font.
Font::Font(UI::Canvas* canvas, const UI::FontDescription& description, const Glass::Typeface& typeface,
           Draw2D::Font font)
    : UI::Font(canvas, description, MetricsFrom(font.Metrics())), m_typeface(typeface), m_font(std::move(font))
{
}

void Font::InstallAsCanvasFonts()
{
    UI::Canvas::SetDefaultFontFactory(
        [](UI::Canvas* canvas, const UI::FontDescription& description) -> std::shared_ptr<UI::Font> {
            return std::make_shared<Font>(canvas, description);
        });
}

Font::~Font() = default;

UI::Font::Metrics Font::MetricsFrom(const Draw2D::FontMetrics& m)
{
    // The ascent is negative above the baseline, so subtracting it adds its length. The height is
    // rounded from the exact sum: ascent -9.25 and descent 2.25 give 12.5, hence 13, while the
    // parts round to 9 and 2.
    return Metrics{RoundHalfAway(m.descent - m.ascent + 1.0f), RoundHalfAway(m.descent),
                   RoundHalfAway(std::fabs(m.ascent))};
}

int Font::MeasureStringWidth(const String& text, float)
{
    if (text.IsEmpty())
        return 0;
    Draw2D::Font font = m_font;
    // The same preparation as in DrawText, so both work from the same glyph choice. The scale
    // argument is ignored and the width stays in logical units.
    const std::string prepared = Glass::Private::FallbackForText(text.StdString(), font, m_typeface);
    return static_cast<int>(std::ceil(font.Advance(prepared)));
}

UI::Rect Font::DrawText(const UI::Point& start, const String& text, std::uint32_t colour, std::uint8_t alpha,
                        const UI::Rect& clip, const std::shared_ptr<UI::Native::DIBSection>& surface,
                        int horizontalMode, int verticalMode, const UI::Rect& box)
{
    // Box edges are inclusive, so right equal to left is still one unit wide; an empty box has
    // right below left.
    const bool boxUsable = box.right >= box.left && box.bottom >= box.top;
    float anchor = static_cast<float>(start.x);
    // The box is relative to start: x 10 with a box from 0 to 99 puts the anchor at 60.
    if (horizontalMode == 1 && boxUsable)
        anchor += static_cast<float>(box.left + (box.right - box.left + 1) / 2);

    Draw2D::Font font = m_font;
    const std::string prepared = Glass::Private::FallbackForText(text.StdString(), font, m_typeface);
    const Draw2D::FontMetrics metrics = font.Metrics();
    const float ascent = std::fabs(metrics.ascent);
    float offset = 0.0f;
    if (verticalMode == 0) {
        offset = ascent;
    } else if (verticalMode == 1) {
        // A font that reports no cap height is centred by its ascent instead.
        const float capHeight = metrics.capHeight != 0.0f ? metrics.capHeight : ascent;
        // The offset runs from start.y down to the baseline. Cap height 9 gives 5, and a box from
        // 0 to 19 adds 10, so the baseline lies 15 below start.y.
        offset = (capHeight + 1.0f) * 0.5f;
        if (boxUsable)
            offset += static_cast<float>(box.top + (box.bottom - box.top + 1) / 2);
    }
    const float baseline = static_cast<float>(start.y) + offset;

    const Draw2D::ShapedRun run = font.Shape(prepared);
    const int width = static_cast<int>(std::ceil(run.advance));
    const float x = std::floor(anchor);
    // The exact advance places the pen, so it may fall between units: anchor 60 and advance 20.5
    // centred give 49.75.
    const float penX = horizontalMode == 1 ? x - run.advance * 0.5f : horizontalMode == 2 ? x - run.advance : x;
    if (!run.glyphs.empty()) {
        SurfaceOptions options;
        options.clip = Glass::Geometry::RectType<float>(static_cast<float>(clip.left), static_cast<float>(clip.top),
                                                        static_cast<float>(clip.Width()),
                                                        static_cast<float>(clip.Height()));
        BitmapSurface target = MakeBitmapSurface(options, surface);
        if (target.canvas) {
            Draw2D::Paint paint;
            paint.antiAlias = true;
            // The alpha argument replaces the colour's top byte: alpha 0x80 with 0xFF112233 gives
            // 0x80112233.
            paint.colour = (std::uint32_t{alpha} << 24) | (colour & 0xFFFFFFu);
            target.canvas->DrawGlyphRun(font, run, {penX, baseline}, paint);
        }
    }
    UI::Rect drawn;
    // The rectangle uses the rounded-up width, unlike the pen: anchor 60 and width 21 centred give
    // left 49 and right 69. It is returned even when no glyph was drawn.
    drawn.left = horizontalMode == 1   ? static_cast<int>(std::floor(anchor - static_cast<float>(width) * 0.5f))
                 : horizontalMode == 2 ? static_cast<int>(std::floor(anchor - static_cast<float>(width)))
                                       : static_cast<int>(x);
    drawn.right = drawn.left + width - 1;
    drawn.top = static_cast<int>(std::ceil(static_cast<float>(start.y) - ascent + offset));
    drawn.bottom = drawn.top + GetHeight() - 1;
    // Canvas fonts answer in the surface's pixels.
    const float scale = surface ? surface->scale : 1.0f;
    if (scale != 1.0f && scale > 0.0f) {
        // Right and bottom are scaled as exclusive edges and then stepped back by one. At scale 2,
        // 10 to 19 becomes 20 to 39; scaling 19 directly would give 38 and lose a pixel.
        const auto px = [scale](int v) { return static_cast<int>(std::floor(static_cast<float>(v) * scale)); };
        drawn = UI::Rect{px(drawn.left), px(drawn.right + 1) - 1, px(drawn.top), px(drawn.bottom + 1) - 1};
    }
    return drawn;
}

} // namespace Vuzizi
