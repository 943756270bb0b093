#pragma once

#include "XqBase/common/CheckedValue.h"
#include "XqBase/common/String.h"
#include "canvas/core/Window.h"
#include "controller/ArrayRef.h"
#include "controller/Signal.h"

#include <cstdint>
#include <memory>

namespace UI {

class DIBits;
class Font;

// Horizontal placement of a text in its window; the text label registers it per canvas as
// "TextHAlignment".
enum class HAlignment : std::int32_t { Left = 0, Center = 1, Right = 2 };
// "Left", "Center", "Right", in value order.
array_ref<const char*> HAlignmentNames();

// A single line of text in one canvas font, with an optional drop shadow and background fill. By
// default it sizes itself to its text; it can keep its text pre-rendered into a bitmap and blit
// that instead of drawing glyphs. It starts disabled, so presses pass it by until an owner
// enables it. UI thread only; signals are emitted synchronously.
class Text : public Window {
public:
    Text(Frame* frame, Window* parent, String name, String text,
         const XqCore::Private::checked_value<unsigned int>& font = {}, DynamicLayout dynamicLayout = 0,
         const XqCore::Private::checked_value<Point>& position = {},
         const XqCore::Private::checked_value<unsigned int>& colour = {},
         const XqCore::Private::checked_value<String>& colourName = {}, bool unused = false);
    ~Text() override;

    void Draw(DrawContext& dc) override;
    bool ExposesChildrenToAccessibility() override { return false; }
    String GetAccessibleValueText() override { return GetText(); }
    void OnColorChanged() override { InvalidateRendering(); }
    void OnAlphaChanged() override { InvalidateRendering(); }
    void OnPaletteChanged() override;
    void OnScaleFactorChanged() override { UpdateLayout(false); }
    bool OnLeftMouseDown(Point, int) override;
    bool OnLeftMouseUp(Point, int) override { return false; }
    bool OnLeftMouseDoubleClick(Point, int) override;
    bool OnRightMouseDown(Point p, int modifiers) override;

    // The "Text" property; empty when it is missing or holds another type.
    String GetText() const;
    void SetText(String text);
    // Leaves the "Font" property as it is.
    void SetFont(const XqCore::Private::checked_value<unsigned int>& font);
    const XqCore::Private::checked_value<unsigned int>& GetFontId() const { return m_font; }
    // A set colour goes through "Drop Shadow Color"; an unset one clears the shadow colour only.
    void SetDropShadow(const XqCore::Private::checked_value<unsigned int>& colour, const Point& offset);
    // Unset while the shadow is disabled.
    XqCore::Private::checked_value<unsigned int> GetDropShadowColor() const;
    void SetBackgroundColor(const XqCore::Private::checked_value<unsigned int>& colour);
    void SetPreRendered(bool preRendered);
    bool IsPreRendered() const { return m_preRendered; }
    // For good: nothing turns auto size on again.
    void DisableAutoSize() { m_autoSize = false; }
    bool IsAutoSize() const { return m_autoSize; }
    void UpdateLayout(bool heightOnly);
    void InvalidateRendering();
    const std::shared_ptr<DIBits>& GetRenderedBitmap() const { return m_rendered; }

    // Measured in the label's font at the frame's scale; 0 without a frame.
    int GetTextWidth(const String& text) const;
    static Size GetTextSize(Frame* frame, const String& text, const XqCore::Private::checked_value<unsigned int>& font);
    // The byte position nearest to x (from the text's left edge); unset without a frame or text.
    XqCore::Private::checked_value<unsigned int> CharacterIndexAt(int x) const;
    // The text, or its longest beginning that fits with a trailing "…"; never splits a character.
    String ShortenWithEllipsis(const String& text, int maxWidth) const;
    // Straight ARGB of the window's size at the scale: glyph coverage as alpha, the text colour's
    // red, green and blue, the shadow (at three quarters, as drawn directly) under the text.
    static std::shared_ptr<DIBits> RenderTextBitmap(const String& text, Font* font, Size size, std::uint32_t textColour,
                                                    const XqCore::Private::checked_value<Point>& shadowOffset,
                                                    const XqCore::Private::checked_value<unsigned int>& shadowColour,
                                                    float scale);

    Signal<> LeftButtonDown;
    Signal<> DoubleClicked;
    // The press point in frame coordinates and the modifier bits.
    Signal<Point, unsigned int> RightButtonDown;
    Signal<> FontChanged;

private:
    Font* GetLabelFont() const;
    bool ShadowShown() const { return m_shadowEnabled && m_shadowColour.valid; }
    void ApplyPaletteColor();

    XqCore::Private::checked_value<String> m_colourName;
    String m_text;
    XqCore::Private::checked_value<unsigned int> m_font;
    bool m_autoSize = true;
    bool m_preRendered = false;
    HAlignment m_alignment = HAlignment::Left;
    bool m_shadowEnabled = false;
    XqCore::Private::checked_value<unsigned int> m_shadowColour;
    XqCore::Private::checked_value<unsigned int> m_backgroundColour;
    Point m_shadowOffset;
    std::shared_ptr<DIBits> m_rendered;
};

} // namespace UI
