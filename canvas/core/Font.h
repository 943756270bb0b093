#pragma once

#include "XqBase/common/CheckedValue.h"
#include "XqBase/common/String.h"
#include "canvas/draw/FontDescription.h"
#include "canvas/draw/Geometry.h"
#include "canvas/draw/TextPainter.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace UI {

class Canvas;
class FontFace;

// Where a shortened text keeps its ellipsis: 1 in the middle, any other value at the end.
enum class EllipsisMode : std::int32_t { End = 0, Middle = 1 };
namespace Native {
class DIBSection;
}

// A canvas font: realised at construction from its description (a font file when one is named,
// else an installed family), it measures and draws single lines of UTF-8 text. Layout is in
// logical units (the metrics and widths at scale 1); a surface of another scale gets the same
// face made at that many times the size on first use, so its text has that scale's pixel size.
// A font that cannot be realised keeps the metrics 1, 1, 1, measures every non-empty text as 10
// pixels and draws nothing. Fonts made from given metrics realise nothing; derived classes draw and measure
// them. Widths go through the canvas's string-width cache when the canvas uses one.
// Made, used and destroyed on the UI thread of its canvas.
class Font : public TextPainter {
public:
    using String = XqCore::Private::String;

    // In the order the creators of such fonts supply them.
    struct Metrics {
        int height = 1;
        int descent = 1;
        int ascent = 1;
    };

    // The canvas may be null (no cache, no text filter).
    Font(Canvas* canvas, const FontDescription& description);
    // Realises nothing; the description's kind becomes 1 so that its cached widths stay apart.
    Font(Canvas* canvas, const FontDescription& description, const Metrics& metrics);
    ~Font() override;
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const FontDescription& GetDescription() const { return m_description; }
    int GetAscent() const { return m_ascent; }
    int GetDescent() const { return m_descent; }
    int GetLineHeight() const { return m_lineHeight; }
    int GetHeight() const { return m_lineHeight; }
    bool IsRealised() const { return m_face != nullptr; }
    // The face that was realised (null when none); fallback faces stay inside it.
    const FontFace* GetFace() const { return m_face.get(); }

    // Draws a text: the start point, clip and box are logical and scaled by the surface's factor;
    // returns the rectangle drawn in surface pixels, empty when nothing was drawn.
    virtual Rect DrawText(const Point& start, const String& text, std::uint32_t colour, std::uint8_t alpha,
                          const Rect& clip, const std::shared_ptr<Native::DIBSection>& surface, int horizontalMode,
                          int verticalMode, const Rect& box);
    Rect PaintText(const Point& start, const String& text, std::uint32_t colour, std::uint8_t alpha, const Rect& clip,
                   const std::shared_ptr<Native::DIBSection>& surface, int horizontalMode, int verticalMode,
                   const Rect& box) override
    {
        return DrawText(start, text, colour, alpha, clip, surface, horizontalMode, verticalMode, box);
    }
    // The width without the cache, after the canvas's text filter; this class ignores the scale.
    virtual int MeasureStringWidth(const String& text, float scale);
    // The width through the canvas's string-width cache when one is in use and no text filter is
    // installed; a miss is measured and inserted.
    std::uint32_t GetStringWidth(const String& text, float scale);
    String FilterText(const String& text) const;

    // The text, or its head (and in middle mode as many characters of its end) around the
    // ellipsis ("..." unless given), so that it is narrower than maxWidth at the scale; a text
    // exactly as wide is shortened. Empty when even the ellipsis is wider. UTF-8 characters are
    // never split. Widths go through GetStringWidth. A null font leaves the text as it is.
    static String ElideText(Font* font, const String& text, int maxWidth, float scale, EllipsisMode mode,
                            XqCore::Private::checked_value<String> ellipsis = {});
    static String ElideText(Font* font, const String& text, int maxWidth)
    {
        return ElideText(font, text, maxWidth, 1.0f, EllipsisMode::End);
    }

    // The engine's own operations, in buffer pixels and without the filter.
    int MeasureWidth(const String& text);
    // Places the text by the modes (0 from the point, 1 centred, other values ending just before
    // it; with a valid box, mode 1 centres in the box), cuts the text box to the clip and the
    // target and draws it. Returns the cut box one row lower, or {0, -1, 0, -1} when nothing.
    // At a target scale other than 1 the text is measured and drawn with the face at that scale,
    // and the ascent and line height are the logical ones times the scale, rounded.
    Rect RenderText(const Point& at, const String& text, std::uint32_t colour, std::uint8_t alpha, const Rect& clip,
                    const Native::DIBSection& target, int horizontalMode, int verticalMode, const Rect& box);

private:
    void InitializeTextEngine();
    void ReleaseTextEngine();
    // The realised face for a surface scale: the font's own at 1 (or at a scale that is not
    // usable), else one made at that scale on first use; the font's own when that cannot be made.
    FontFace* FaceAt(float scale);

    Canvas* m_canvas = nullptr;
    FontDescription m_description;
    int m_ascent = 1;
    int m_descent = 1;
    int m_lineHeight = 1;
    bool m_ownsPlatformFont = true;
    std::unique_ptr<FontFace> m_face;
    struct ScaledFace {
        float scale = 1.0f;
        std::unique_ptr<FontFace> face;
    };
    std::vector<ScaledFace> m_scaledFaces; // the most recently made last
};

} // namespace UI
