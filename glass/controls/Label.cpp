/*
 * Lays out and paints plain text of one or more lines inside a view. Text and font are shaped
 * once, on first need, into a cached result that measuring, placing and drawing all read; changing
 * either drops the cache before a new size is asked for. Alignment, truncation, colour and
 * vertical placement are applied afterwards, so they leave the cache alone. Drawing and the query
 * for placed lines share one placement routine, so both see the same shortened text and origins.
 */
#include "glass/controls/Label.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace Glass::Primitive {
namespace {

// Made on the heap and never destroyed: instances that a host ends from an exit handler still
// read it, also when the core was loaded after that handler was set.
const std::string& kEllipsis = *new std::string("\xE2\x80\xA6");

// True for the second and later bytes of a UTF-8 sequence, whose top two bits are 10. In E2 80 A6
// the first byte gives false, the other two true.
bool IsContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u;
}

// One line after the typeface's fallback, with the font it was shaped in.
struct ShapedLine {
    std::string text;
    Draw2D::Font font;
    Draw2D::ShapedRun run;
    Draw2D::Rect ink{};
};

// Holds one entry per source line, blank ones included, so an index here is also the line's
// vertical slot. Metrics and line height come from the font before fallback, which keeps the
// spacing even when a line is shaped in another face.
struct Shaping {
    Draw2D::Font font; // resolved, before any fallback
    Draw2D::FontMetrics metrics;
    float lineHeight = 0.0f;
    std::vector<ShapedLine> lines;
};

} // namespace

struct Label::Impl {
    Label* owner;
    Typeface font;
    std::vector<std::string> lines;
    // Kept beside the lines because splitting loses a trailing line break, and GetText must return
    // what was set.
    std::string text;
    Alignment alignment = Alignment::CENTER;
    Color textColour{0.0f, 0.0f, 0.0f, 1.0f};
    std::optional<TextTruncationMode> truncation;
    VerticalPlacement placement = VerticalPlacement::CenterLines;
    // Mutable so that const queries can fill it. Whatever changes the font or the lines must reset
    // it, or old glyphs stay in use. A reference from Shaped() is good only until that reset.
    mutable std::optional<Shaping> shaping;

    const Shaping& Shaped() const
    {
        if (shaping)
            return *shaping;
        Shaping s;
        // A negative font size is treated as zero.
        s.font = Draw2D::Font(Private::ResolveTypeface(font), std::max(font.size, 0.0f));
        s.metrics = s.font.Metrics();
        const Draw2D::Rect box = Private::FontBounds(s.font);
        s.lineHeight = box.bottom - box.top;
        // The fallback's face stays on the font for the lines after it, as in one drawing pass.
        Draw2D::Font current = s.font;
        for (const std::string& line : lines) {
            ShapedLine shaped;
            shaped.text = Private::FallbackForText(line, current, font);
            shaped.font = current;
            shaped.run = current.Shape(shaped.text);
            shaped.ink = current.InkBounds(shaped.run);
            s.lines.push_back(std::move(shaped));
        }
        return shaping.emplace(std::move(s));
    }

    // Calls `line` for every line with glyphs, shortened to the width when a mode is set.
    template <class F> void Place(const Rect& bounds, float baseline, F&& line) const
    {
        const Shaping& s = Shaped();
        // The x that a line starts at, centres on or ends at. With a width of 100 the centre
        // anchor is 49.75, so a run with an advance of 40 starts at 29.75.
        const float anchor = alignment == Alignment::LEFT     ? 0.0f
                             : alignment == Alignment::CENTER ? (bounds.size.width - 0.5f) * 0.5f
                                                              : bounds.size.width;
        for (std::size_t i = 0; i < s.lines.size(); ++i) {
            const ShapedLine& shaped = s.lines[i];
            std::string text = shaped.text;
            Draw2D::ShapedRun shortened;
            const Draw2D::ShapedRun* run = &shaped.run;
            if (truncation) {
                text = Label::Truncate(shaped.text, bounds.size.width, shaped.font, *truncation, kEllipsis);
                // Shaping again is needed only when the text was really shortened; otherwise the
                // cached run is used.
                if (text != shaped.text) {
                    shortened = shaped.font.Shape(text);
                    run = &shortened;
                }
            }
            // A blank line, or one too narrow even for the ellipsis, draws nothing, yet the index
            // still advances and its row stays empty.
            if (run->glyphs.empty())
                continue;
            const float x = alignment == Alignment::LEFT     ? anchor
                            : alignment == Alignment::CENTER ? anchor - run->advance * 0.5f
                                                             : anchor - run->advance;
            line(text, shaped.font, *run, Point{x, baseline + static_cast<float>(i) * s.lineHeight});
        }
    }
};

Label::Label(MVTag tag, const Rect& frame) : View(tag, frame), m_impl(new Impl{this})
{
}

Label::~Label() = default;

// Splits at line feeds: "a\n\nb" gives three lines with an empty middle one, "a\n" gives one, and
// an empty string gives none.
void Label::SetText(const std::string& text)
{
    m_impl->lines.clear();
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line, '\n');)
        m_impl->lines.push_back(line);
    m_impl->text = text;
    m_impl->shaping.reset();
    InvalidateIntrinsicSize();
    SetNeedsLayout();
    SetNeedsDisplay();
}

const std::string& Label::GetText() const
{
    return m_impl->text;
}

const std::vector<std::string>& Label::GetLines() const
{
    return m_impl->lines;
}

void Label::SetFont(const Typeface& font)
{
    m_impl->font = font;
    m_impl->shaping.reset();
    // Under a parent the label only reports that its size changed. Without one it takes its
    // intrinsic size itself and keeps its origin; the cache is already reset, so that size is the
    // new font's.
    if (GetParent().lock()) {
        InvalidateIntrinsicSize();
    } else {
        const Geometry::SizeType<float> size = GetIntrinsicSize();
        ModifyFrame([size](Rect& frame) { frame.size = size; });
    }
    SetNeedsDisplay();
}

Typeface Label::GetFont() const
{
    return m_impl->font;
}

void Label::SetAlignment(const Alignment& alignment)
{
    m_impl->alignment = alignment;
    // Where the lines sit decides how much room their ink needs.
    InvalidateIntrinsicSize();
    SetNeedsDisplay();
}

Alignment Label::GetAlignment() const
{
    return m_impl->alignment;
}

void Label::SetTextColor(const Color& colour)
{
    m_impl->textColour = colour;
    SetNeedsDisplay();
}

Color Label::GetTextColor() const
{
    return m_impl->textColour;
}

void Label::SetTextTruncation(std::optional<TextTruncationMode> mode)
{
    m_impl->truncation = mode;
}

std::optional<TextTruncationMode> Label::GetTextTruncation() const
{
    return m_impl->truncation;
}

void Label::SetVerticalPlacement(VerticalPlacement placement)
{
    m_impl->placement = placement;
    SetNeedsLayout();
}

Label::VerticalPlacement Label::GetVerticalPlacement() const
{
    return m_impl->placement;
}

float Label::GetLineHeight() const
{
    return m_impl->Shaped().lineHeight;
}

Geometry::SizeType<float> Label::GetIntrinsicSize() const
{
    const Shaping& s = m_impl->Shaped();
    // Separates text without glyphs, which takes no room at all, from lines that have glyphs but
    // no ink, such as blanks, which add height but no width.
    bool anyRun = false;
    float width = 0.0f;
    for (const ShapedLine& line : s.lines) {
        if (line.run.glyphs.empty())
            continue;
        anyRun = true;
        if (line.ink.right <= line.ink.left)
            continue;
        // Lines are placed by their advance, so the ink width alone is not enough room: a centred
        // line needs twice its larger half about the advance's middle (the anchor sits a quarter
        // point left of the view's middle), a left one room up to its ink's right, a right one
        // room back to its ink's left. Never less than the ink, which the truncation measures.
        const float advance = line.run.advance;
        const Draw2D::Rect& ink = line.ink;
        float needed = 0.0f;
        switch (m_impl->alignment) {
        case Alignment::LEFT:
            needed = ink.right;
            break;
        case Alignment::RIGHT:
            needed = advance - ink.left;
            break;
        default:
            // With an advance of 40 and ink from -1 to 42, the left side needs 42.5 and the right
            // side 43.5. Rounded up to 44, the line starts at 1.75 and its ink ends at 43.75, just
            // inside.
            needed = std::max(advance - 2.0f * ink.left + 0.5f, 2.0f * ink.right - advance - 0.5f);
            break;
        }
        width = std::max({width, needed, ink.right - ink.left});
    }
    if (!anyRun)
        return {0.0f, 0.0f};
    // Rounding up keeps the width from falling a fraction below the ink, which would make Truncate
    // shorten text that was given its intrinsic size.
    return {std::ceil(width), static_cast<float>(s.lines.size()) * s.lineHeight};
}

// Gives the first line's baseline; later lines follow at whole line heights below it.
float Label::GetBaseline(float, float height) const
{
    const Shaping& s = m_impl->Shaped();
    switch (m_impl->placement) {
    case VerticalPlacement::CenterLines:
        // Centres the block of lines, then goes down from its top to the baseline. A height of 40,
        // two lines of 15 and a top of -12 give 5 + 12 = 17.
        return (height - static_cast<float>(m_impl->lines.size()) * s.lineHeight) / 2.0f + std::fabs(s.metrics.top);
    case VerticalPlacement::CenterAscent: {
        const float ascent = std::fabs(s.metrics.ascent);
        // Centres only the ascent of the first line, whatever the line count: a height of 20 and
        // an ascent of 12 give 16.
        return (height - ascent) / 2.0f + ascent;
    }
    default:
        return height / 2.0f;
    }
}

// Lines without glyphs have no entry, so an index in the result need not be the line's number in
// GetLines.
std::vector<Label::PlacedLine> Label::PlaceLines() const
{
    std::vector<PlacedLine> placed;
    m_impl->Place(GetBounds(), GetBaseline(), [&](const std::string& text, const Draw2D::Font&, const Draw2D::ShapedRun&,
                                                  Point origin) { placed.push_back({text, origin}); });
    return placed;
}

void Label::Draw(const Rect&, DrawContext& context)
{
    context.antiAlias = true;
    Draw2D::Canvas* canvas = context.GetCanvas();
    if (!canvas)
        return;
    Color colour = m_impl->textColour;
    // Opacity is applied to a local copy, so the stored colour does not fade further with each
    // draw.
    colour.alpha *= context.opacity;
    Draw2D::Paint paint;
    paint.antiAlias = true;
    paint.colour = colour.ToARGB();
    m_impl->Place(GetBounds(), GetBaseline(),
                  [&](const std::string&, const Draw2D::Font& font, const Draw2D::ShapedRun& run, Point origin) {
                      canvas->DrawGlyphRun(font, run, {origin.x, origin.y}, paint);
                  });
}

// Measures ink, not advance, so the result can differ from the distance the run moves the pen.
float Label::MeasureWidth(const std::string& text, const Draw2D::Font& font)
{
    if (text.empty())
        return 0.0f;
    const Draw2D::Rect ink = font.InkBounds(font.Shape(text));
    return ink.right - ink.left;
}

// Grows the kept text one character at a time until the next one would not fit beside the
// ellipsis. Text that fits comes back unchanged; if the ellipsis alone is too wide, the result is
// empty.
std::string Label::Truncate(const std::string& text, float width, const Draw2D::Font& font, TextTruncationMode mode,
                            const std::string& ellipsis)
{
    if (MeasureWidth(text, font) <= width)
        return text;
    if (MeasureWidth(ellipsis, font) > width)
        return {};
    const std::size_t n = text.size();
    std::string head;
    std::string tail;
    std::size_t i = 0;
    std::size_t j = n;
    // A mode that is neither beginning nor end grows both sides in turn, head first. If "abcdef"
    // has room for the ellipsis and three equally wide letters, it keeps a, f, then b, and gives
    // "ab…f".
    const bool growsHead = mode != TextTruncationMode::EllipsizeBeginning;
    const bool growsTail = mode != TextTruncationMode::EllipsizeEnd;
    while (i < j) {
        if (growsHead) {
            std::size_t end = i + 1;
            while (end < n && IsContinuationByte(text[end]))
                ++end;
            const std::string grown = head + text.substr(i, end - i);
            // The whole candidate is measured each time, because shaping can make a string's width
            // differ from the sum of its parts. The first side that fails ends the loop for both.
            if (MeasureWidth(grown + ellipsis + tail, font) > width)
                break;
            head = grown;
            i = end;
            // The head may just have reached the tail; going on would take the same bytes twice.
            if (i >= j)
                break;
        }
        if (growsTail) {
            std::size_t start = j - 1;
            // Steps back to the lead byte so that a multi-byte character is kept or dropped whole.
            while (start > 0 && IsContinuationByte(text[start]))
                --start;
            const std::string grown = text.substr(start, j - start) + tail;
            if (MeasureWidth(head + ellipsis + grown, font) > width)
                break;
            tail = grown;
            j = start;
        }
    }
    return head + ellipsis + tail;
}

} // namespace Glass::Primitive
