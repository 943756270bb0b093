/*
 * Implements a text label whose text, colours, shadow, font and alignment can be driven by
 * properties. Change handlers copy property values into members, which layout and drawing mostly
 * read; a change that affects the glyphs also re-measures the label and drops its cached bitmap.
 * Draw either paints the glyphs directly or, in pre-rendered mode, builds a bitmap lazily and
 * reuses it until the text, font, shadow offset or scale changes. The rest measures text, finds a
 * character by position and shortens text to a width.
 */
#include "canvas/widgets/Text.h"

#include "canvas/core/Canvas.h"
#include "canvas/core/Font.h"
#include "canvas/core/Frame.h"
#include "canvas/draw/DIBits.h"
#include "canvas/draw/DrawContext.h"
#include "canvas/draw/MemoryDrawContext.h"

#include <cstdlib>

namespace UI {

using XqCore::Private::checked_value;

namespace {

const char* const kAlignmentNames[] = {"Left", "Center", "Right"};
const char* const kEllipsis = "\xE2\x80\xA6";

checked_value<unsigned int> ColorValue(const Util::PropertyHolder& holder, const char* name)
{
    const checked_value<unsigned int> v = holder.GetValue<unsigned int>(name);
    return v.valid ? v : checked_value<unsigned int>();
}

// Glyph coverage of a text drawn white on black, one byte per pixel of the target.
std::shared_ptr<DIBits> RenderCoverage(const XqCore::Private::String& text, Font& font, Size size, Point at,
                                       float scale)
{
    // White on opaque black makes each colour channel a measure of coverage, which
    // RenderTextBitmap reads back from bits 16 to 23.
    OffscreenMemoryDrawContext dc("Pre-rendered Text");
    dc.Resize(size, scale);
    dc.FillRect({0, size.width - 1, 0, size.height - 1}, DrawContext::DrawMode::Fill, 0xff000000u, 255);
    dc.DrawText(font, at, text, 0xffffffffu, 255);
    return dc.CreateBitmap();
}

} // namespace

array_ref<const char*> HAlignmentNames() { return array_ref<const char*>(kAlignmentNames, 3); }

Text::Text(Frame* frame, Window* parent, String name, String text, const checked_value<unsigned int>& font,
           DynamicLayout, const checked_value<Point>& position, const checked_value<unsigned int>& colour,
           const checked_value<String>& colourName, bool)
    : Window(frame, parent, std::move(name)), m_colourName(colourName), m_text(std::move(text)), m_font(font)
{
    SetDynamicLayout(4);
    SetEnabled(false);
    SetClasses({String("CanvasText")});
    // As the default, so that a layout's or style sheet's colour still applies.
    SetDefaultValue<unsigned int>("Color", colour.valid ? colour.value
                                                       : (frame ? frame->GetStandardColor(6) : 0xffffffffu));
    DisableSizeSaving();
    // The top byte of the colour is its opacity: 0x80ffffff gives an alpha of 128.
    if (colour.valid)
        SetAlpha(colour.value >> 24);
    // Runs after the explicit colour, so a palette name wins when both are given.
    if (m_colourName.valid)
        ApplyPaletteColor();

    const Trackable& self = *this;
    AddProperty("Text", "String", m_text);
    GetPropertyChangedSignal("Text").Connect(self, [this] {
        String value = PropertyHolder::GetValue<String>("Text").value;
        // Nothing is measured or redrawn when the value is the same.
        if (value == m_text)
            return;
        m_text = std::move(value);
        UpdateLayout(false);
        InvalidateRendering();
    });
    AddProperty("Background Color", "Color", 0u);
    GetPropertyChangedSignal("Background Color").Connect(self, [this] {
        m_backgroundColour = ColorValue(*this, "Background Color");
        Invalidate();
    });
    AddProperty("Drop Shadow Enabled", "Bool", true);
    GetPropertyChangedSignal("Drop Shadow Enabled").Connect(self, [this] {
        m_shadowEnabled = PropertyHolder::GetValue<bool>("Drop Shadow Enabled").ValueOr(false);
        Invalidate();
    });
    // The handler was connected after the property was added, so the starting value is fetched by
    // hand.
    m_shadowEnabled = PropertyHolder::GetValue<bool>("Drop Shadow Enabled").ValueOr(false);
    AddProperty("Drop Shadow Color", "Color", 0u);
    GetPropertyChangedSignal("Drop Shadow Color").Connect(self, [this] {
        m_shadowColour = ColorValue(*this, "Drop Shadow Color");
        Invalidate();
    });
    AddProperty("Font", "UInt", 0u);
    GetPropertyChangedSignal("Font").Connect(self, [this] {
        const checked_value<unsigned int> value = PropertyHolder::GetValue<unsigned int>("Font");
        if (value == m_font)
            return;
        m_font = value;
        UpdateLayout(false);
        InvalidateRendering();
        FontChanged.Emit();
    });

    if (Canvas* canvas = frame ? frame->GetCanvas() : nullptr) {
        // The serialiser belongs to the canvas and is shared by its labels, so only the first one
        // registers the type, and does so before the property below names it.
        Util::PropertySerializer& serializer = canvas->GetPropertySerializer();
        if (!serializer.IsTypeRegistered("TextHAlignment"))
            serializer.RegisterNamedEnumType<HAlignment>("TextHAlignment", HAlignmentNames());
    }
    AddProperty("HAlignment", "TextHAlignment", m_alignment);
    auto alignmentChanged = [this] {
        m_alignment = PropertyHolder::GetValue<HAlignment>("HAlignment").ValueOr(HAlignment::Left);
    };
    GetPropertyChangedSignal("HAlignment").Connect(self, alignmentChanged);
    alignmentChanged();

    if (position.valid)
        SetGeometry(position.value.x, position.value.y, Width(), Height());
    // An empty text would measure 0 wide, so in that case only the height is fixed and the width
    // is kept.
    UpdateLayout(m_text.IsEmpty());
}

Text::~Text() = default;

Font* Text::GetLabelFont() const
{
    Canvas* canvas = GetFrame() ? GetFrame()->GetCanvas() : nullptr;
    return canvas ? canvas->GetFont(m_font) : nullptr;
}

void Text::ApplyPaletteColor()
{
    Canvas* canvas = GetFrame() ? GetFrame()->GetCanvas() : nullptr;
    // Without a canvas the colour and the alpha both become 0, which leaves the label invisible.
    const std::uint32_t c = canvas ? canvas->GetPaletteColor(m_colourName.value).value : 0u;
    SetColor(c);
    SetAlpha(c >> 24);
}

void Text::OnPaletteChanged()
{
    if (m_colourName.valid)
        ApplyPaletteColor();
}

bool Text::OnLeftMouseDown(Point, int)
{
    LeftButtonDown.Emit();
    return true;
}

bool Text::OnLeftMouseDoubleClick(Point, int)
{
    DoubleClicked.Emit();
    return true;
}

bool Text::OnRightMouseDown(Point p, int modifiers)
{
    // Listeners get the position in frame coordinates, not relative to the label.
    const Point origin = GetFramePosition();
    RightButtonDown.Emit(Point{p.x + origin.x, p.y + origin.y}, static_cast<unsigned int>(modifiers));
    return true;
}

Window::String Text::GetText() const
{
    return PropertyHolder::GetValue<String>("Text").value;
}

void Text::SetText(String text)
{
    // Only the property is written; its change handler updates m_text, the layout and the bitmap.
    PropertyHolder::SetValue<String>("Text", std::move(text));
}

void Text::SetFont(const checked_value<unsigned int>& font)
{
    if (font == m_font)
        return;
    // The member is set directly, so the steps of the Font property's handler are repeated here.
    m_font = font;
    UpdateLayout(false);
    InvalidateRendering();
    FontChanged.Emit();
}

void Text::SetDropShadow(const checked_value<unsigned int>& colour, const Point& offset)
{
    if (colour.valid)
        PropertyHolder::SetValue<unsigned int>("Drop Shadow Color", colour.value);
    else
        m_shadowColour = checked_value<unsigned int>();
    m_shadowOffset = offset;
    // The offset is part of the measured size, so the layout follows once colour and offset are
    // both stored.
    UpdateLayout(false);
    InvalidateRendering();
    Invalidate();
}

checked_value<unsigned int> Text::GetDropShadowColor() const
{
    // A disabled shadow reads as an invalid colour, which RenderTextBitmap takes to mean no
    // shadow.
    return m_shadowEnabled ? m_shadowColour : checked_value<unsigned int>();
}

void Text::SetBackgroundColor(const checked_value<unsigned int>& colour)
{
    if (colour.valid)
        PropertyHolder::SetValue<unsigned int>("Background Color", colour.value);
    else
        m_backgroundColour = checked_value<unsigned int>();
    Invalidate();
}

void Text::SetPreRendered(bool preRendered)
{
    if (preRendered == m_preRendered)
        return;
    m_preRendered = preRendered;
    // Dropped in both directions: Draw uses a bitmap whenever there is one, so none may remain
    // once the mode is off.
    m_rendered.reset();
}

void Text::InvalidateRendering()
{
    m_rendered.reset();
    Invalidate();
}

void Text::UpdateLayout(bool heightOnly)
{
    if (!GetFrame() || !m_autoSize)
        return;
    const int oldWidth = Width();
    Font* font = GetLabelFont();
    const bool shadow = ShadowShown();
    int w = 0;
    if (!m_text.IsEmpty() && font) {
        w = static_cast<int>(font->GetStringWidth(m_text, GetFrame()->GetScaleFactor()));
        // The shadow widens the label by its offset in either direction: a text 60 wide with an
        // offset of -2 needs 62.
        if (shadow)
            w += std::abs(m_shadowOffset.x);
    }
    const int h = (font ? font->GetLineHeight() : 0) + (shadow ? std::abs(m_shadowOffset.y) : 0);
    if (heightOnly) {
        SetFixedHeight(h);
        return;
    }
    SetFixedSize(w, h);
    // An unchanged width needs no shift to keep the text anchored.
    if (w == oldWidth)
        return;
    const HAlignment alignment = PropertyHolder::GetValue<HAlignment>("HAlignment").ValueOr(HAlignment::Left);
    int left = GetRect().left;
    // Growth is spread around the anchor: going from 100 to 140 with left at 50, a centred label
    // moves to 30 and a right-aligned one to 10. Left alignment keeps its edge.
    if (alignment == HAlignment::Center)
        left -= (w - oldWidth) / 2;
    else if (alignment == HAlignment::Right)
        left -= w - oldWidth;
    else
        return;
    SetGeometry(left, GetRect().top, w, Height());
}

void Text::Draw(DrawContext& dc)
{
    if (!GetFrame())
        return;
    const int W = Width();
    const int H = Height();
    const float scale = dc.GetScaleFactor();
    // The bitmap holds device pixels, so a different scale calls for a new one.
    if (m_preRendered && (!m_rendered || m_rendered->scale != scale)) {
        if (!m_text.IsEmpty())
            m_rendered = RenderTextBitmap(m_text, GetLabelFont(), {W, H}, GetColor(), m_shadowOffset,
                                          GetDropShadowColor(), scale);
        else
            m_rendered.reset();
    }
    // The background uses its own top byte as alpha, not the label's effective alpha.
    if (m_backgroundColour.valid)
        dc.FillRect({0, W - 1, 0, H - 1}, DrawContext::DrawMode::Fill, m_backgroundColour.value,
                    static_cast<std::uint8_t>(m_backgroundColour.value >> 24));
    const std::uint8_t alpha = GetEffectiveAlpha();
    if (m_rendered) {
        // The bitmap's width in window units, so that alignment agrees at every scale.
        const int bw = RoundHalfAway(static_cast<float>(m_rendered->Width()) / m_rendered->scale);
        const int x = m_alignment == HAlignment::Center ? (W - bw) / 2 : m_alignment == HAlignment::Right ? W - bw : 0;
        dc.DrawBitmap(*m_rendered, m_rendered->GetRect(), {x, 0}, alpha);
        return;
    }
    Font* font = GetLabelFont();
    if (m_text.IsEmpty() || !font)
        return;
    const int tw = static_cast<int>(font->GetStringWidth(m_text, GetFrame()->GetScaleFactor()));
    const bool shadow = ShadowShown();
    // A negative offset pushes the text inward so that the shadow stays inside: at -2 the text
    // starts 2 further right and the shadow at x0.
    const int dx = shadow && m_shadowOffset.x < 0 ? -m_shadowOffset.x : 0;
    const int dy = shadow && m_shadowOffset.y < 0 ? -m_shadowOffset.y : 0;
    const int x0 = m_alignment == HAlignment::Center ? (W - tw) / 2 : m_alignment == HAlignment::Right ? W - tw : 0;
    // Drawn first so that the text covers it, at three quarters of the text's alpha: 200 gives
    // 150.
    if (shadow)
        dc.DrawText(*font, {x0 + dx + m_shadowOffset.x, dy + m_shadowOffset.y}, m_text, m_shadowColour.value,
                    static_cast<std::uint8_t>(3 * alpha / 4));
    dc.DrawText(*font, {x0 + dx, dy}, m_text, GetColor(), alpha);
}

int Text::GetTextWidth(const String& text) const
{
    Font* font = GetLabelFont();
    if (!font)
        return 0;
    // A font is found only through a frame, so GetFrame() can't be null here.
    return static_cast<int>(font->GetStringWidth(text, GetFrame()->GetScaleFactor()));
}

Size Text::GetTextSize(Frame* frame, const String& text, const checked_value<unsigned int>& fontId)
{
    Canvas* canvas = frame ? frame->GetCanvas() : nullptr;
    Font* font = canvas ? canvas->GetFont(fontId) : nullptr;
    if (!font)
        return {0, 0};
    // The height is that of one line, even for an empty text.
    return {static_cast<int>(font->GetStringWidth(text, frame->GetScaleFactor())), font->GetLineHeight()};
}

checked_value<unsigned int> Text::CharacterIndexAt(int x) const
{
    if (!GetFrame() || m_text.IsEmpty())
        return {};
    // Finds the gap between characters nearest to x, counted from where the text starts. With
    // prefix widths 10 and 18, x = 4 gives 0, 5 gives 1 and 14 gives 2, the length. Whole prefixes
    // are measured, so that spacing between neighbouring glyphs counts.
    const unsigned int length = m_text.Length();
    int a = 0;
    for (unsigned int i = 0; i < length; ++i) {
        const int b = GetTextWidth(m_text.Left(i + 1));
        if (x < (a + b) / 2)
            return i;
        a = b;
    }
    return length;
}

Window::String Text::ShortenWithEllipsis(const String& text, int maxWidth) const
{
    // The comparison is strict, so a text exactly maxWidth wide is shortened too.
    if (GetTextWidth(text) < maxWidth)
        return text;
    // When not even the ellipsis fits, the result is empty. Past this test the loop below can't
    // stop at the first character.
    if (GetTextWidth(String(kEllipsis)) > maxWidth)
        return String();
    const std::string& bytes = text.StdString();
    // In UTF-8, bytes 0x80 to 0xBF continue a character. Testing only at starting bytes keeps
    // multi-byte characters whole.
    auto startsCharacter = [](char c) { return static_cast<unsigned char>(c) < 0x80 || static_cast<unsigned char>(c) >= 0xC0; };
    std::string head;
    for (char c : bytes) {
        // The test covers the head before c is added, so on a stop the last character in head is
        // the one too many. With letters and ellipsis 10 wide and a maxWidth of 50, "abcdefg"
        // stops at f with "abcde", and dropping e leaves "abcd" plus the ellipsis.
        if (startsCharacter(c) && GetTextWidth(String(head + kEllipsis)) > maxWidth)
            break;
        head += c;
    }
    // Drop the last whole character: the one whose start no longer fitted, or the text's last.
    while (!head.empty()) {
        const char last = head.back();
        // Continuation bytes come off first, then the starting byte ends the loop.
        head.pop_back();
        if (startsCharacter(last))
            break;
    }
    return String(head + kEllipsis);
}

std::shared_ptr<DIBits> Text::RenderTextBitmap(const String& text, Font* font, Size size, std::uint32_t textColour,
                                               const checked_value<Point>& shadowOffset,
                                               const checked_value<unsigned int>& shadowColour, float scale)
{
    const Point offset = shadowOffset.valid ? shadowOffset.value : Point{};
    const int dx = shadowColour.valid && offset.x < 0 ? -offset.x : 0;
    const int dy = shadowColour.valid && offset.y < 0 ? -offset.y : 0;
    std::shared_ptr<DIBits> bitmap;
    std::shared_ptr<DIBits> shadow;
    if (font) {
        // Text and shadow are rendered separately, as each needs its own coverage for the blend
        // below.
        bitmap = RenderCoverage(text, *font, size, {dx, dy}, scale);
        if (shadowColour.valid)
            shadow = RenderCoverage(text, *font, size, {dx + offset.x, dy + offset.y}, scale);
    } else {
        // Without a font the bitmap is cleared, so that zero coverage makes it fully transparent.
        OffscreenMemoryDrawContext dc("Pre-rendered Text");
        dc.Resize(size, scale);
        bitmap = dc.CreateBitmap();
        for (int y = 0; y < bitmap->Height(); ++y)
            std::fill_n(bitmap->Row(y), bitmap->Width(), 0u);
    }
    if (!bitmap)
        return bitmap;
    bitmap->scale = scale;
    bitmap->hasAlpha = true;
    // The colour's alpha byte is dropped; opacity is applied when Draw paints the bitmap.
    const std::uint32_t rgb = textColour & 0xffffffu;
    const std::uint32_t srgb = shadowColour.value & 0xffffffu;
    for (int y = 0; y < bitmap->Height(); ++y) {
        std::uint32_t* row = bitmap->Row(y);
        const std::uint32_t* shadowRow = shadow ? shadow->Row(y) : nullptr;
        for (int x = 0; x < bitmap->Width(); ++x) {
            const std::uint32_t t = (row[x] >> 16) & 0xffu;
            const std::uint32_t s = shadowRow ? 3 * ((shadowRow[x] >> 16) & 0xffu) / 4 : 0;
            // Where no shadow shows, coverage itself is the alpha. This also catches t = 0 with s
            // = 0, which would make the divisor a zero below; past this point a is positive.
            if (s == 0 || t == 255) {
                row[x] = (t << 24) | rgb;
                continue;
            }
            // The text over its shadow, in straight alpha.
            const std::uint32_t under = s * (255 - t);
            // For t = 128 and s = 191, under is 24257 and a is 56897, which gives a pixel alpha of
            // 223.
            const std::uint32_t a = t * 255 + under; // alpha times 255
            auto channel = [&](int shift) {
                const std::uint32_t ct = (rgb >> shift) & 0xffu;
                const std::uint32_t cs = (srgb >> shift) & 0xffu;
                // Each colour is weighted by its share of a, and a / 2 rounds to the nearest:
                // white text over a black shadow with the values above gives 146. The sums stay
                // well within 32 bits.
                return ((ct * t * 255 + cs * under + a / 2) / a) << shift;
            };
            row[x] = (((a + 127) / 255) << 24) | channel(16) | channel(8) | channel(0);
        }
    }
    return bitmap;
}

} // namespace UI
