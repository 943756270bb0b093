/*
 * Draws a filled, outlined button with a centred caption and manages a separate text label above
 * it. Property handlers copy colours into members and invalidate, and Draw works from those
 * copies. The caption is either drawn as text or blitted from a cached bitmap, which is dropped
 * when its text or colour changes and made again by the next Draw. The label is a child of the
 * button's parent, so the button has to move, show, hide, fade and delete it itself.
 */
#include "canvas/controls/PushButton.h"

#include "canvas/core/Canvas.h"
#include "canvas/core/Font.h"
#include "canvas/core/Frame.h"
#include "canvas/draw/DIBits.h"
#include "canvas/draw/DrawContext.h"
#include "canvas/draw/MemoryDrawContext.h"

#include <cmath>

namespace UI {

namespace {
const char* const kCaptionText = "Caption Text";
const char* const kPushLabelText = "Label Text";
const char* const kCaptionOffset = "Caption Offset";
const char* const kLabelOffset = "Label Offset";
const char* const kPreRendered = "Enable Pre-rendered Caption Text";
const char* const kFillColour = "Fill Color";
const char* const kCaptionColour = "Caption Color";
const char* const kLabelColour = "Label Color";
const char* const kBorderColour = "Border Color";
constexpr std::uint8_t kDisabledLabelAlpha = 150;
} // namespace

PushButton::PushButton(Frame* frame, Window* parent, String name, const CheckedText& caption, const CheckedText& label,
                       const CheckedColour& borderColour, const CheckedColour& fillColour)
    : Button(frame, parent, std::move(name))
{
    // No label window exists until there is text for it, so m_label may be null and the other
    // methods test it.
    if (label.IsValid() && !label.value.IsEmpty())
        CreateLabel(label.value);
    if (borderColour.IsValid())
        m_borderColour = borderColour.value;
    if (fillColour.IsValid())
        m_fillColour = fillColour.value;

    // The colours given were stored in the members above, so the fill and border properties start
    // out equal to them, and their handlers, which compare the two, react only to real changes.
    const Trackable& self = *this;
    AddProperty<String>(String(kCaptionText), String("String"), caption.IsValid() ? caption.value : String());
    AddProperty<String>(String(kPushLabelText), String("String"), label.IsValid() ? label.value : String());
    AddProperty<Point>(String(kCaptionOffset), String("Point"), Point{0, 0});
    AddProperty<Point>(String(kLabelOffset), String("Point"), Point{0, 0});
    AddProperty<bool>(String(kPreRendered), String("Bool"), false);
    AddProperty<unsigned int>(String(kFillColour), String("Color"), m_fillColour);
    AddProperty<unsigned int>(String(kCaptionColour), String("Color"), 0xFFFFFFFFu);
    AddProperty<unsigned int>(String(kLabelColour), String("Color"), 0xFFFFFFFFu);
    AddProperty<unsigned int>(String(kBorderColour), String("Color"), m_borderColour);
    // Runs after the properties are added, so their initial values don't pass through the handler.
    // The bound pointers are string literals and outlive the button.
    for (const char* property : {kCaptionText, kPushLabelText, kCaptionOffset, kLabelOffset, kPreRendered})
        GetPropertyChangedSignal(String(property)).Connect(&PushButton::OnTextProperty, this, property);
    GetPropertyChangedSignal(String(kFillColour)).Connect(self, [this] { UpdateFillColor(); });
    GetPropertyChangedSignal(String(kCaptionColour)).Connect(self, [this] { UpdateCaptionColor(); });
    GetPropertyChangedSignal(String(kLabelColour)).Connect(self, [this] { UpdateLabelColor(); });
    GetPropertyChangedSignal(String(kBorderColour)).Connect(self, [this] { UpdateBorderColor(); });

    SetEmitsPressAndRelease(true);
    Clicked.Connect(self, [this] { OnReleasedClick(); });
    SetGeometry(GetRect().left, GetRect().top, 100, 20);
}

PushButton::~PushButton()
{
    // CreateLabel turned off deletion with the parent, so the label is the button's to delete.
    delete m_label;
    m_label = nullptr;
    m_preRendered.reset();
}

void PushButton::OnTextProperty(const char* property)
{
    const String name(property);
    if (name == String(kCaptionText) || name == String(kPreRendered)) {
        // The bitmap has the caption text baked in. Dropping it is enough, since the next Draw
        // renders a new one if the option is on.
        m_preRendered.reset();
        Invalidate();
    } else if (name == String(kPushLabelText)) {
        UpdateLabelText();
        // The label's position is worked out from its own height, so it is placed again after a
        // text change; a label created just now gets its first position here.
        OnResized();
    } else if (name == String(kCaptionOffset)) {
        Invalidate();
    } else if (name == String(kLabelOffset)) {
        OnResized();
    }
}

void PushButton::UpdateLabelText()
{
    const String text = PropertyHolder::GetValue<String>(String(kPushLabelText)).ValueOr(String());
    // An existing label also takes an empty text and stays alive; only a missing label waits for
    // text that isn't empty.
    if (m_label) {
        m_label->SetValue<String>(String("Text"), text);
        m_label->SetFont({});
    } else if (!text.IsEmpty()) {
        CreateLabel(text);
    }
}

void PushButton::CreateLabel(const String& text)
{
    // The parent is the button's own, because the label lies outside the button's rectangle.
    // MultiText starts disabled, so the label doesn't take presses meant for the window beneath.
    m_label = new MultiText(GetFrame(), GetParent(), String("%1 Label Text").Arg(GetName()), text, {}, true,
                            m_labelJustification);
    m_label->SetDeleteWithParent(false);
    // The colour property may have changed before the label existed, so the stored colour is
    // applied here.
    m_label->SetColor(m_labelColour);
}

bool PushButton::OnLeftMouseUp(Point p, int modifiers)
{
    // Raised only around the base call, so that OnReleasedClick can tell a click emitted during a
    // mouse release from one raised in another way.
    m_inMouseRelease = true;
    const bool handled = Button::OnLeftMouseUp(p, modifiers);
    m_inMouseRelease = false;
    return handled;
}

void PushButton::OnReleasedClick()
{
    // Only a press released inside the button; keyboard activation names no undo step.
    if (!m_inMouseRelease)
        return;
    const auto prefix = PropertyHolder::GetValue<String>(String("UndoPrefix"));
    if (!prefix.IsValid() || prefix.value.IsEmpty())
        return;
    const String units = PropertyHolder::GetValue<String>(String("UndoUnits")).ValueOr(String());
    // Units follow the value without a space, so any gap must be part of them: prefix "Gain",
    // value "3" and units " dB" give "Gain: 3 dB".
    UndoDescriptionSignal().Emit(String("%1: %2%3").Arg(prefix.value).Arg(GetUndoValueText()).Arg(units));
}

// Only sets the property; OnTextProperty then drops the bitmap and invalidates.
void PushButton::SetCaption(const String& text)
{
    PropertyHolder::SetValue<String>(String(kCaptionText), text);
}

PushButton::String PushButton::GetCaptionText() const
{
    return PropertyHolder::GetValue<String>(String(kCaptionText)).ValueOr(String());
}

// Null without a frame or canvas, which each caller checks for.
Font* PushButton::CaptionFont() const
{
    Canvas* canvas = GetFrame() ? GetFrame()->GetCanvas() : nullptr;
    return canvas ? canvas->GetFont(XqCore::Private::checked_value<int>(0)) : nullptr;
}

int PushButton::GetCaptionWidth()
{
    Font* font = CaptionFont();
    const float scale = GetFrame() ? GetFrame()->GetScaleFactor() : 1.0f;
    // The fraction is cut off, so 41.9 counts as 41; without a font the width is 0.
    return font ? static_cast<int>(font->GetStringWidth(GetCaptionText(), scale)) : 0;
}

void PushButton::UpdateFillColor()
{
    // A property without a valid value counts as 0, whose top byte makes the fill fully
    // transparent in Draw. The cached bitmap holds only the caption and can stay.
    const std::uint32_t colour = PropertyHolder::GetValue<unsigned int>(String(kFillColour)).ValueOr(0u);
    if (colour == m_fillColour)
        return;
    m_fillColour = colour;
    Invalidate();
}

void PushButton::UpdateCaptionColor()
{
    const std::uint32_t colour = PropertyHolder::GetValue<unsigned int>(String(kCaptionColour)).ValueOr(0u);
    if (colour == m_captionColour)
        return;
    m_captionColour = colour;
    // The caption colour is baked into the bitmap's pixels, so the old bitmap can't be reused.
    m_preRendered.reset();
    Invalidate();
}

void PushButton::UpdateLabelColor()
{
    const std::uint32_t colour = PropertyHolder::GetValue<unsigned int>(String(kLabelColour)).ValueOr(0u);
    if (colour == m_labelColour)
        return;
    m_labelColour = colour;
    if (m_label)
        m_label->SetColor(m_labelColour);
    Invalidate();
}

void PushButton::UpdateBorderColor()
{
    const std::uint32_t colour = PropertyHolder::GetValue<unsigned int>(String(kBorderColour)).ValueOr(0u);
    if (colour == m_borderColour)
        return;
    m_borderColour = colour;
    Invalidate();
}

void PushButton::OnShow()
{
    // Visibility has to be passed on by hand, because the label is a sibling of the button and not
    // its child.
    if (m_label)
        m_label->Show();
}

void PushButton::OnHide()
{
    if (m_label)
        m_label->Hide();
}

void PushButton::OnEnabledChanged(bool enabled)
{
    // The label is faded separately, to 150 of 255 while the button is disabled.
    if (m_label)
        m_label->SetAlpha(enabled ? 255u : kDisabledLabelAlpha);
    Button::OnEnabledChanged(enabled);
}

void PushButton::OnResized()
{
    if (!m_label)
        return;
    const Point offset = PropertyHolder::GetValue<Point>(String(kLabelOffset)).ValueOr(Point{0, 0});
    const Rect r = GetRect();
    // Both windows share a parent, so the button's rectangle serves directly. With the button's
    // top at 50 and a label 12 high, the label starts at 50 - 3 - 12 = 35 and leaves a gap of 3;
    // the offset is added to that.
    m_label->SetGeometry(r.left + 1 + offset.x, r.top - 3 - m_label->Height() + offset.y, m_label->Width(),
                         m_label->Height());
}

void PushButton::OnPaletteChanged()
{
    m_preRendered.reset();
    if (m_label)
        m_label->SetColor(m_labelColour);
}

void PushButton::RenderCaption()
{
    // An existing bitmap is taken as current, so whatever changes the caption's text or colour has
    // to reset m_preRendered first.
    if (m_preRendered || !PropertyHolder::GetValue<bool>(String(kPreRendered)).ValueOr(false))
        return;
    Font* font = CaptionFont();
    const String text = GetCaptionText();
    if (!font || text.IsEmpty())
        return;
    const float scale = GetFrame() ? GetFrame()->GetScaleFactor() : 1.0f;
    const int width = static_cast<int>(font->GetStringWidth(text, scale));
    const int height = font->GetHeight();
    if (width <= 0 || height <= 0)
        return;
    OffscreenMemoryDrawContext dc("Pre-rendered Caption");
    dc.Resize({width, height}, scale);
    dc.FillRect({0, width - 1, 0, height - 1}, DrawContext::DrawMode::Fill, 0xFF000000u, 255);
    dc.DrawText(*font, Point{0, 0}, text, 0xFFFFFFFFu, 255);
    std::shared_ptr<DIBits> bitmap = dc.CreateBitmap();
    if (!bitmap)
        return;
    // White on black is the coverage: it becomes the alpha of the caption colour.
    const std::uint32_t rgb = m_captionColour & 0xFFFFFFu;
    for (int y = 0; y < bitmap->Height(); ++y) {
        std::uint32_t* row = bitmap->Row(y);
        for (int x = 0; x < bitmap->Width(); ++x)
            row[x] = (((row[x] >> 16) & 0xFFu) << 24) | rgb;
    }
    bitmap->hasAlpha = true;
    m_preRendered = std::move(bitmap);
}

void PushButton::Draw(DrawContext& dc)
{
    // Comes before the painting, because DrawCaption only shows a bitmap and never makes one.
    RenderCaption();
    const Rect r = GetLocalRect();
    const std::uint32_t fill = GetFillColor(), border = GetBorderColor();
    // The colours carry their alpha in the top byte: 0x80 there draws at 128. The outline comes
    // after the fill so that the fill doesn't cover it.
    dc.FillRect(r, DrawContext::DrawMode::Fill, fill, static_cast<std::uint8_t>(fill >> 24));
    dc.FillRect(r, DrawContext::DrawMode::Outline, border, static_cast<std::uint8_t>(border >> 24));
    DrawCaption(dc);
    Window::Draw(dc);
}

void PushButton::DrawCaption(DrawContext& dc)
{
    const int w = Width(), h = Height();
    if (PropertyHolder::GetValue<bool>(String(kPreRendered)).ValueOr(false)) {
        // Happens when there is no font or no text to render; nothing is drawn in its place.
        if (!m_preRendered)
            return;
        // The bitmap is measured in scaled pixels, the window in unscaled units, so its size is
        // divided by the scale. A bitmap 80 wide at scale 2 in a button 100 wide starts at 50 - 20
        // = 30.
        const float s = m_preRendered->scale > 0.0f ? m_preRendered->scale : 1.0f;
        const int x = w / 2 - static_cast<int>(static_cast<float>(m_preRendered->Width()) / s * 0.5f);
        const int y = h / 2 - static_cast<int>(static_cast<float>(m_preRendered->Height()) / s * 0.5f);
        dc.DrawBitmap(*m_preRendered, m_preRendered->GetRect(), {x, y}, GetDrawAlpha());
        return;
    }
    const String text = GetCaptionText();
    Font* font = CaptionFont();
    if (text.IsEmpty() || !font)
        return;
    const Point offset = PropertyHolder::GetValue<Point>(String(kCaptionOffset)).ValueOr(Point{0, 0});
    const int tw = static_cast<int>(font->GetStringWidth(text, dc.GetScaleFactor()));
    // With width 100, text 41 wide and offset 2, x is 2 + 59 / 2 = 31. Text wider than the button
    // gives a negative start and sticks out on both sides.
    const int x = offset.x + (w - tw) / 2;
    const int y = (h - font->GetHeight()) / 2 + offset.y;
    const std::uint32_t colour = GetCaptionColor();
    // Multiplies the colour's own alpha by the window's: 128 and 150 give 75.3, rounded to 75.
    // Doing it in floating point and rounding keeps 255 with 255 at exactly 255.
    const auto alpha = static_cast<std::uint8_t>(
        std::lround(static_cast<double>(colour >> 24) * static_cast<double>(GetDrawAlpha()) / 255.0));
    dc.DrawText(*font, Point{x, y}, text, colour, alpha);
}

} // namespace UI
