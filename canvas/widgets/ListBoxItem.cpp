/*
 * Paints one list row and keeps the state the painting reads: text, icon, colours, the selected
 * and hovered flags, margins and an embedded control. The setters store their value and some also
 * invalidate; Draw then works from back to front through fill, swatch, text, icon and divider, and
 * ends with the base window. GetTextX and GetShownText tell it where the text starts and what it
 * says. The tool tip and an embedded control's position are worked out when they are set, not
 * while drawing, so they depend on the state at that moment.
 */
#include "canvas/widgets/ListBoxItem.h"

#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "canvas/draw/DIBits.h"
#include "canvas/draw/DrawContext.h"
#include "canvas/draw/Image.h"
#include "canvas/widgets/CheckBox.h"
#include "canvas/widgets/ScrubText.h"
#include "controller/BoolParam.h"
#include "controller/FloatParam.h"

namespace UI {

using XqCore::Private::checked_value;
using XqCore::Private::String;

namespace {

constexpr std::uint32_t kDefaultTextColour = 0xFFBCBCBCu;
constexpr std::uint32_t kSelectedTextColour = 0xFF262626u;
constexpr std::uint32_t kSelectedFill = 0xFFFFFFFFu;
constexpr std::uint32_t kHoverFill = 0xFFAFAFAFu;
// Replaces the top byte (FF) of the two built-in fills; 148 of 255 lets about 42% of what lies
// behind show through. A fill colour set by the list brings its own alpha instead.
constexpr std::uint8_t kBuiltInFillAlpha = 148;
// Text after a swatch or an embedded check box or readout.
constexpr int kControlTextX = 35;
constexpr int kControlSize = 14;

// The mask lets callers pass a shifted colour as it is: 0x80102030 >> 16 is 0x8010, of which only
// 0x10 is printed.
String HexByte(std::uint32_t value)
{
    return String::NumberUInt(value & 0xFFu, 16, 2u);
}

} // namespace

ListBoxItem::ListBoxItem(Frame* frame, Window* parent, const String& name, const String& text, DefaultFont font,
                         std::shared_ptr<Image> icon, int height, bool selected, const Colour& textColour,
                         const Colour& selectedTextColour, const Colour& hoverBackgroundColour,
                         const Colour& hoverTextColour, const Colour& selectedBackgroundColour,
                         const Colour& backgroundColour, int cellMargin, checked_value<EllipsisMode> ellipsisMode)
    : Window(frame, parent, name),
      m_colours{textColour,        selectedTextColour,       hoverBackgroundColour,
                hoverTextColour,   selectedBackgroundColour, backgroundColour},
      m_icon(std::move(icon)), m_font(font), m_selected(selected), m_cellMargin(cellMargin),
      m_ellipsisMode(ellipsisMode)
{
    // Can run before the geometry is set because the tool tip test measures against the parent's
    // width, not the row's own.
    SetText(text);
    SetGeometry(GetRect().left, GetRect().top, Width(), height);
    SetGeometry(GetRect().left, GetRect().top, 100, Height());
}

// The conditional yields a shared_ptr<Image> even for a null bitmap, so delegation picks the Image
// constructor and cannot recurse into this one.
ListBoxItem::ListBoxItem(Frame* frame, Window* parent, const String& name, const String& text, DefaultFont font,
                         std::shared_ptr<DIBits> icon, int height, bool selected, const Colour& textColour,
                         const Colour& selectedTextColour, const Colour& hoverBackgroundColour,
                         const Colour& hoverTextColour, const Colour& selectedBackgroundColour,
                         const Colour& backgroundColour, int cellMargin, checked_value<EllipsisMode> ellipsisMode)
    : ListBoxItem(frame, parent, name, text, font, icon ? std::make_shared<Image>(std::move(icon)) : nullptr, height,
                  selected, textColour, selectedTextColour, hoverBackgroundColour, hoverTextColour,
                  selectedBackgroundColour, backgroundColour, cellMargin, ellipsisMode)
{
}

ListBoxItem::~ListBoxItem() = default;

Font* ListBoxItem::GetItemFont() const
{
    // Null while there is no frame or canvas; SetText then takes the width as 0 and Draw leaves
    // the text out.
    Canvas* canvas = GetFrame() ? GetFrame()->GetCanvas() : nullptr;
    return canvas ? canvas->GetFont(checked_value<int>(static_cast<int>(m_font))) : nullptr;
}

void ListBoxItem::SetText(const String& text)
{
    m_text = text;
    Font* font = GetItemFont();
    const float scale = GetFrame() ? GetFrame()->GetScaleFactor() : 1.0f;
    const int width = font ? static_cast<int>(font->GetStringWidth(m_text, scale)) : 0;
    const int available = GetParent() ? GetParent()->Width() : 0;
    // A text 180 wide in a parent 150 wide gets a tip, one exactly 150 wide does not. Without a
    // parent the available width is 0, so any text with a measurable width gets one. The number
    // and colour suffixes are not counted.
    const String automatic = width > available ? m_text : String();
    SetValue<String>(String("ToolTip"), m_toolTipOverride.valid ? m_toolTipOverride.value : automatic);
}

String ListBoxItem::GetShownText() const
{
    String shown = m_text;
    if (m_showNumber)
        shown += String(": %1").Arg(String::NumberInt(m_number));
    // The colour is 0xAARRGGBB and alpha is appended only when it is not opaque: 0x80102030 adds
    // ": 0x102030 (alpha: 0x80)", while 0xFF102030 stops after the first part.
    if (m_showColour) {
        shown += String(": 0x%1%2%3")
                     .Arg(HexByte(m_colourValue >> 16))
                     .Arg(HexByte(m_colourValue >> 8))
                     .Arg(HexByte(m_colourValue));
        if ((m_colourValue >> 24) != 0xFFu)
            shown += String(" (alpha: 0x%1)").Arg(HexByte(m_colourValue >> 24));
    }
    return shown;
}

void ListBoxItem::SetFont(DefaultFont font)
{
    m_font = font;
    Invalidate();
}

void ListBoxItem::SetIcon(std::shared_ptr<Image> icon)
{
    // Does not redraw; the caller has to invalidate, as ListBox::ChangeItem does after its change.
    // The same holds for the text, colours, number and colour value.
    m_icon = std::move(icon);
}

void ListBoxItem::SetIcon(std::shared_ptr<DIBits> bitmap)
{
    SetIcon(bitmap ? std::make_shared<Image>(std::move(bitmap)) : nullptr);
}

bool ListBoxItem::HasIcon() const
{
    return m_icon && m_icon->GetWidth() > 0 && m_icon->GetHeight() > 0;
}

int ListBoxItem::GetIconAreaWidth() const
{
    // A 16 pixel icon with a margin of 4 takes 24, the same figure GetTextX uses for an icon on
    // the left.
    return HasIcon() ? m_icon->GetWidth() + 2 * m_leftMargin : 0;
}

void ListBoxItem::SetIconOnLeft(bool onLeft)
{
    m_iconOnLeft = onLeft;
    Invalidate();
}

void ListBoxItem::SetHighlightIcon(bool highlight)
{
    m_highlightIcon = highlight;
    Invalidate();
}

void ListBoxItem::SetColors(const Colour& text, const Colour& selectedText, const Colour& hoverBackground,
                            const Colour& selectedBackground, const Colour& background, const Colour& hoverText)
{
    // The struct's order differs from the parameters': hoverText comes last here but fourth in
    // Colours. All six share one type, so a swapped pair would still compile.
    m_colours = {text, selectedText, hoverBackground, hoverText, selectedBackground, background};
}

void ListBoxItem::SetDividerColor(const Colour& colour)
{
    m_dividerColour = colour;
    Invalidate();
}

void ListBoxItem::SetToolTipOverride(const checked_value<String>& toolTip)
{
    // Kept so that later SetText calls go on preferring it to the automatic tip.
    m_toolTipOverride = toolTip;
    SetValue<String>(String("ToolTip"), toolTip.valid ? toolTip.value : m_text);
}

void ListBoxItem::SetCellMargin(int margin)
{
    m_cellMargin = margin;
    Invalidate();
}

void ListBoxItem::SetReservedRightWidth(int width)
{
    m_reservedRightWidth = width;
    Invalidate();
}

void ListBoxItem::SetColorValue(const Colour& colour)
{
    m_colourValue = colour.value;
    m_showColour = colour.valid;
}

void ListBoxItem::SetNumber(const checked_value<int>& number)
{
    m_number = number.value;
    m_showNumber = number.valid;
}

void ListBoxItem::SetItemAlpha(unsigned alpha)
{
    // Clamped before narrowing; 300 would otherwise wrap to 44 and turn the row nearly
    // transparent.
    SetSubtreeAlpha(static_cast<std::uint8_t>(std::min(alpha, 255u)));
}

void ListBoxItem::SetEnabled(bool enabled)
{
    Window::SetEnabled(enabled);
    // Enabling puts the alpha back to 255, which discards a dimming set earlier through
    // SetItemAlpha; whoever dims rows must apply it again afterwards.
    SetItemAlpha(enabled ? 255u : m_disabledAlpha);
}

void ListBoxItem::SetDisabledAlpha(unsigned alpha)
{
    m_disabledAlpha = alpha;
    if (!IsEnabled())
        SetItemAlpha(alpha);
}

void ListBoxItem::PlaceControl(Window* control, int width, int height)
{
    // Placed once from the current margin and height: a row 18 high gives y = 2. SetLeftMargin
    // only stores its value, so set the margin before attaching a control.
    control->SetGeometry(m_leftMargin, (Height() - 13) / 2, width, height);
}

void ListBoxItem::AttachScrubText(std::shared_ptr<Controller::FloatParam> param)
{
    if (m_scrubText || m_scrubTextParam)
        return;
    // The row holds the shared parameter because the control is given only a raw pointer to it.
    m_scrubTextParam = std::move(param);
    m_scrubText = new ScrubText(GetFrame(), this, String("Scrub Text"), m_scrubTextParam.get());
    // With the default margin of 4 the readout ends at 29, clear of the text at kControlTextX.
    PlaceControl(m_scrubText, 25, 14);
    m_scrubText->SetDecimalPrecision(0);
    m_scrubText->SetDottedUnderline(true);
    m_scrubText->Invalidate();
    Invalidate();
}

void ListBoxItem::AttachCheckBox(std::shared_ptr<Controller::BoolParam> param)
{
    if (m_checkBox || m_checkBoxParam)
        return;
    m_checkBoxParam = std::move(param);
    m_checkBox = new CheckBox(GetFrame(), this, String("Checkbox"), String(), m_checkBoxParam.get());
    PlaceControl(m_checkBox, kControlSize, kControlSize);
    Invalidate();
}

void ListBoxItem::SetAccessoryWindow(Window* window)
{
    m_accessoryWindow = window;
    // Null only forgets the window, which moves the text back to where the remaining content puts
    // it.
    if (!window)
        return;
    window->SetParent(this);
    PlaceControl(window, kControlSize, kControlSize);
}

int ListBoxItem::GetTextX() const
{
    // Later tests override earlier ones, so a left icon decides over an accessory window, and that
    // over a swatch, check box or readout. An accessory is 14 wide once placed, which with a
    // margin of 4 puts the text at 22.
    int x = m_leftMargin;
    if (m_showColour)
        x = kControlTextX;
    if (m_scrubText || m_checkBox)
        x = kControlTextX;
    if (m_accessoryWindow)
        x = m_accessoryWindow->Width() + 2 * m_leftMargin;
    if (m_iconOnLeft && HasIcon())
        x = m_icon->GetWidth() + 2 * m_leftMargin;
    return x;
}

void ListBoxItem::Draw(DrawContext& dc)
{
    const int w = Width();
    const int h = Height();
    const int m = m_cellMargin;
    const int L = m_leftMargin;
    const std::uint8_t a = GetEffectiveAlpha();
    const bool icon = HasIcon();

    // Edges are left, right, top, bottom and inclusive, hence the -1: a 100 by 18 row with a cell
    // margin of 2 fills 2 to 97 and 2 to 15.
    Rect fill{m, w - 1 - m, m, h - 1 - m};
    // Keeps the fill off the icon. With width 100, no cell margin, left margin 4 and a 16 pixel
    // icon on the right, the fill ends at 79 and the icon starts at 80.
    if (!m_highlightIcon && icon) {
        if (m_iconOnLeft)
            fill.left = m + L + m_icon->GetWidth();
        else
            fill.right -= L + m_icon->GetWidth();
    }
    checked_value<std::uint32_t> fillColour;
    std::uint8_t fillAlpha = 0;
    // Selection beats hover, and hover beats the plain background. The fill uses its own alpha,
    // while text, icon, swatch and divider use the window's effective alpha.
    if (m_selected) {
        fillColour = m_colours.selectedBackground.valid ? m_colours.selectedBackground.value : kSelectedFill;
        fillAlpha = m_colours.selectedBackground.valid ? static_cast<std::uint8_t>(fillColour.value >> 24)
                                                     : kBuiltInFillAlpha;
    } else if (m_hovered) {
        fillColour = m_colours.hoverBackground.valid ? m_colours.hoverBackground.value : kHoverFill;
        fillAlpha =
            m_colours.hoverBackground.valid ? static_cast<std::uint8_t>(fillColour.value >> 24) : kBuiltInFillAlpha;
    } else if (m_colours.background.valid) {
        fillColour = m_colours.background.value;
        fillAlpha = static_cast<std::uint8_t>(fillColour.value >> 24);
    }
    if (fillColour.valid) {
        if (m_cornerRadius == 0)
            dc.FillRect(fill, DrawContext::DrawMode::Fill, fillColour.value, fillAlpha);
        else
            dc.FillRoundRect(fill, m_cornerRadius, DrawContext::DrawMode::Fill, fillColour.value, fillAlpha);
    }

    if (m_showColour) {
        // A black frame with the colour one pixel inside it. At height 18 and margin 4 the frame
        // spans 4 to 17 across and 2 to 15 down, a 14 pixel square.
        dc.FillRect({L, L + h - 5, 2, h - 3}, DrawContext::DrawMode::Outline, 0xFF000000u, a);
        dc.FillRect({L + 1, L + h - 6, 3, h - 4}, DrawContext::DrawMode::Fill, m_colourValue, a);
    }

    std::uint32_t textColour = m_colours.text.ValueOr(kDefaultTextColour);
    // Here hover goes first, the reverse of the fill: a row both selected and hovered has the
    // selection fill with the hover text colour, if one is set.
    if (m_hovered && m_colours.hoverText.valid)
        textColour = m_colours.hoverText.value;
    else if (m_selected)
        textColour = m_colours.selectedBackground.valid ? m_colours.selectedText.value : kSelectedTextColour;

    const int textX = GetTextX();
    if (Font* font = GetItemFont()) {
        String shown = GetShownText();
        // The text start is reserved on both sides: width 100, no cell margin and text at 35 leave
        // 30 pixels, less the reserved right width.
        if (m_ellipsisMode.valid)
            shown = Font::ElideText(font, shown, w - 2 * (m + textX) - m_reservedRightWidth, dc.GetScaleFactor(),
                                    m_ellipsisMode.value, String("\xE2\x80\xA6"));
        dc.DrawText(*font, Point{textX, (h - font->GetHeight()) / 2}, shown, textColour, a);
    }

    if (icon) {
        const int x = m_iconOnLeft ? L : w - 2 * m - m_icon->GetWidth() - L;
        const int y = m + (h - m_icon->GetHeight() - 2 * m) / 2;
        dc.DrawImage(*m_icon, Point{x, y}, a);
    }

    if (m_dividerColour.valid)
        dc.FillRect({0, w - 1, h - 1, h - 1}, DrawContext::DrawMode::Outline, m_dividerColour.value, a);

    // Runs last so that whatever the base window draws lies over the row's own painting.
    Window::Draw(dc);
}

} // namespace UI
