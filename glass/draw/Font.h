#pragma once

#include "canvas/core/Font.h"
#include "glass/draw/Typeface.h"
#include "platform/draw2d/Font.h"

// A canvas font made from a Glass font description: canvas windows that measure and draw with it
// get the Glass family resolution, glyph fallback and text drawing. Its canvas metrics come from
// the resolved font's: ascent |a|, descent d and height d - a + 1, each rounded half away from
// zero. Immutable after construction; UI thread of its canvas.
namespace Vuzizi {

class Font : public UI::Font {
public:
    Font(UI::Canvas* canvas, const Glass::Typeface& typeface);
    // A canvas font description's family as the one family (a font file of the archive when it
    // ends in ".ttf" or ".otf"), its size, and its bold and italic as weight and style, so that an
    // installed family shows its bold and italic faces; the description is kept as given.
    Font(UI::Canvas* canvas, const UI::FontDescription& description);
    ~Font() override;

    // Makes every canvas without a font factory of its own make its standard fonts as this class,
    // so that they draw through the Glass text path. UI thread, before canvases exist.
    static void InstallAsCanvasFonts();

    static Metrics MetricsFrom(const Draw2D::FontMetrics& metrics);

    const Glass::Typeface& GetTypeface() const { return m_typeface; }
    const Draw2D::Font& GetResolvedFont() const { return m_font; }

    // The advance of the text after fallback, raised to a whole pixel; 0 for an empty text.
    int MeasureStringWidth(const String& text, float scale) override;
    // Horizontal mode 0 left, 1 centred (on the box's centre when the box is not empty, else on
    // x), 2 right of x; vertical mode 0 top at y, 1 centred on the box (cap height), 2 baseline
    // at y. Logical units, drawn at the surface's scale inside the clip. Returns the text's
    // rectangle in the surface's pixels.
    UI::Rect DrawText(const UI::Point& start, const String& text, std::uint32_t colour, std::uint8_t alpha,
                      const UI::Rect& clip, const std::shared_ptr<UI::Native::DIBSection>& surface,
                      int horizontalMode, int verticalMode, const UI::Rect& box) override;

private:
    Font(UI::Canvas* canvas, const UI::FontDescription& description, const Glass::Typeface& typeface,
         Draw2D::Font font);

    Glass::Typeface m_typeface;
    Draw2D::Font m_font;
};

} // namespace Vuzizi
