/*
 * Paints a push button from colour properties alone, with no bitmaps. The two fill colours live in
 * properties whose change handlers only invalidate, because Draw reads them again on each paint.
 * Draw also gives the one Borders object its colour, rectangle and style before using it, so
 * nothing about the pressed look has to be stored between paints. The caption goes on last, over
 * the fill and the border.
 */
#include "canvas/controls/SimplePushButton.h"
#include "PluginCore/CanvasConstants.h"

#include "canvas/core/Canvas.h"
#include "canvas/core/Font.h"
#include "canvas/core/Frame.h"
#include "canvas/draw/DrawContext.h"
#include "canvas/widgets/Borders.h"

namespace UI {

namespace {
constexpr std::uint32_t kDefaultFill = 0xFF888888u;
}

SimplePushButton::SimplePushButton(Frame* frame, Window* parent, const String& name, const CheckedText& caption,
                                   const CheckedText& label)
    : PushButton(frame, parent, name, caption, label)
{
    SetClasses({String("SimplePushButton")});
    m_border = std::make_unique<Borders>(this, Borders::RoundedRectShadowBottomRight,
                                         XqCore::Private::checked_value<unsigned int>(0xFF000000u));
    const Trackable& self = *this;
    AddProperty("Border Type", PluginCore::kBorderStyleTypeName, Borders::RoundedRectShadowBottomRight);
    m_border->SetStyle(GetValue<Borders::BorderStyle>(String("Border Type")).ValueOr(Borders::None));
    GetPropertyChangedSignal("Border Type").Connect(self, [this] {
        m_border->SetStyle(GetValue<Borders::BorderStyle>(String("Border Type")).ValueOr(Borders::None));
        Invalidate();
    });
    // On is the fill while the button looks pressed, Off the fill otherwise. Both start at the
    // same opaque grey, so until one is set only the border shows a press.
    AddProperty<unsigned int>(String("Color Fill On"), String("Color"), kDefaultFill);
    AddProperty<unsigned int>(String("Color Fill Off"), String("Color"), kDefaultFill);
    for (const char* property : {"Color Fill On", "Color Fill Off"})
        GetPropertyChangedSignal(String(property)).Connect(self, [this] { Invalidate(); });
    SetValue<unsigned int>(String("Fill Color"), kDefaultFill);
    SetValue<unsigned int>(String("Caption Color"), 0xFF000000u);
    SetValue<unsigned int>(String("Border Color"), 0xFF000000u);
}

// Defined here because the header only forward-declares Borders, and unique_ptr needs the complete
// type to delete it.
SimplePushButton::~SimplePushButton() = default;

// Writes the property rather than a field, so the handler connected in the constructor requests
// the repaint.
void SimplePushButton::SetColorFillOn(std::uint32_t argb)
{
    SetValue<unsigned int>(String("Color Fill On"), argb);
}

void SimplePushButton::SetColorFillOff(std::uint32_t argb)
{
    SetValue<unsigned int>(String("Color Fill Off"), argb);
}

void SimplePushButton::SetBorderColor(std::uint32_t argb)
{
    SetValue<unsigned int>(String("Border Color"), argb);
}

void SimplePushButton::SetCaptionColor(std::uint32_t argb)
{
    SetValue<unsigned int>(String("Caption Color"), argb);
}

bool SimplePushButton::LooksPressed() const
{
    // In MODE_TOGGLEONMOUSEPRESS the capture is ignored, so a button whose press has just turned
    // it off draws as released even while the mouse is held.
    return IsPressed() || (IsCaptured() && GetMode() != MODE_TOGGLEONMOUSEPRESS);
}

void SimplePushButton::Draw(DrawContext& dc)
{
    // These are last pixel positions, since rectangles here are left, right, top, bottom with
    // inclusive edges. A width of 100 gives w = 99: the fill spans 1 to 96, the pressed border 0
    // to 97 and the released one 0 to 99, the extra two pixels leaving room for the shadow.
    const int w = Width() - 1;
    const int h = Height() - 1;
    const std::uint8_t alpha = GetEffectiveAlpha();
    const bool pressed = LooksPressed();
    const std::uint32_t fill =
        GetValue<unsigned int>(String(pressed ? "Color Fill On" : "Color Fill Off")).ValueOr(kDefaultFill);
    dc.FillRoundRect({1, w - 3, 1, h - 3}, 2, DrawContext::DrawMode::Fill, fill, alpha);
    // The look decides the border: the shadow goes and the outline moves in while pressed.
    m_border->SetColor(XqCore::Private::checked_value<unsigned int>(GetBorderColor()));
    if (pressed) {
        m_border->SetRect({0, w - 2, 0, h - 2});
        m_border->SetStyle(Borders::RoundedRect);
    } else {
        m_border->SetRect({0, w, 0, h});
        m_border->SetStyle(Borders::RoundedRectShadowBottomRight);
    }
    m_border->Draw(&dc);

    const String caption = GetCaptionText();
    if (caption.empty())
        return;
    Canvas* canvas = GetFrame() ? GetFrame()->GetCanvas() : nullptr;
    Font* font = canvas ? canvas->GetFont(0) : nullptr;
    if (!font)
        return;
    const int width = static_cast<int>(font->GetStringWidth(caption, dc.GetScaleFactor()));
    // Centres on the face without the shadow's two pixels. With a width of 100 and a caption of
    // 40, x = (99 - 2 - 40 + 1) / 2 = 29, leaving 29 on each side of a 98-pixel face. A caption
    // wider than the face gives a negative x and runs over both sides.
    const int x = (w - 2 - width + 1) / 2;
    const int y = (h - 2 - static_cast<int>(font->GetHeight()) + 1) / 2;
    dc.DrawText(*font, Point{x, y}, caption, GetCaptionColor(), alpha);
}

} // namespace UI
