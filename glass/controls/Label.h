#pragma once

#include "XqBase/common/Enum.h"
#include "glass/core/IntrinsicSize.h"
#include "glass/core/View.h"
#include "glass/draw/DrawContext.h"
#include "glass/draw/Typeface.h"
#include "glass/style/Color.h"
#include "platform/draw2d/Font.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Glass {

XQ_ENUM(Alignment, std::int32_t, LEFT = 0, CENTER = 1, RIGHT = 2);
XQ_ENUM(TextTruncationMode, std::int32_t, EllipsizeBeginning = 0, EllipsizeCenter = 1, EllipsizeEnd = 2);

namespace Primitive {

// The leaf view that draws lines of text (split at line feeds) in one typeface, aligned left,
// centred or right, each optionally shortened around "…" to the view's width. It reports the
// size of its untruncated text and its first baseline to the flex layout. The resolved font and
// the shaped lines are kept until the text or the font changes. UI thread only.
class Label : public View, public HasParameterizedIntrinsicSize<Label>, public HasBaseline<Label>, public DrawsWithSkia {
public:
    enum class VerticalPlacement : std::int32_t { CenterLines = 0, CenterAscent = 1, BaselineAtCenter = 2 };

    Label(MVTag tag, const Rect& frame);
    ~Label() override;

    void SetText(const std::string& text);
    const std::string& GetText() const;
    const std::vector<std::string>& GetLines() const;
    // With a parent the layout is invalidated; without one the frame takes the intrinsic size.
    void SetFont(const Typeface& font);
    Typeface GetFont() const;
    // Invalidates the intrinsic size: the room the ink needs depends on where the lines sit.
    void SetAlignment(const Alignment& alignment);
    Alignment GetAlignment() const;
    void SetTextColor(const Color& colour);
    Color GetTextColor() const;
    // Used from the next draw on; asks for no redraw.
    void SetTextTruncation(std::optional<TextTruncationMode> mode);
    std::optional<TextTruncationMode> GetTextTruncation() const;
    void SetVerticalPlacement(VerticalPlacement placement);
    VerticalPlacement GetVerticalPlacement() const;

    // The narrowest whole width in which the ink of every line stays inside the view where the
    // alignment places the line, by the line count times the line height; 0 x 0 when no line has
    // glyphs. The offered space plays no part.
    Geometry::SizeType<float> GetIntrinsicSize() const;
    Geometry::SizeType<float> GetIntrinsicSize(float, MeasureMode, float, MeasureMode) const
    {
        return GetIntrinsicSize();
    }
    // The first baseline's distance from the top of a label of that height.
    float GetBaseline(float width, float height) const;
    float GetBaseline() const { return GetBaseline(GetBounds().size.width, GetBounds().size.height); }
    // The line height: the height of the font's bounding box.
    float GetLineHeight() const;

    // Each line that has glyphs as drawn in the current bounds: its text after fallback and
    // truncation, and its pen start on its baseline.
    struct PlacedLine {
        std::string text;
        Point origin;
    };
    std::vector<PlacedLine> PlaceLines() const;

    void Draw(const Rect& rect, DrawContext& context) override;

    // The text, or the longest head, tail or balanced middle around the ellipsis whose ink width
    // is at most `width`; empty when the ellipsis alone is wider. Whole UTF-8 characters only.
    static std::string Truncate(const std::string& text, float width, const Draw2D::Font& font,
                                TextTruncationMode mode, const std::string& ellipsis);
    // The ink width (not the advance) of the shaped text; 0 without glyphs.
    static float MeasureWidth(const std::string& text, const Draw2D::Font& font);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace Primitive
} // namespace Glass
