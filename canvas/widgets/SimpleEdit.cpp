#include "canvas/widgets/SimpleEdit.h"

#include "canvas/draw/DrawContext.h"
#include "canvas/widgets/Borders.h"
#include "canvas/widgets/Text.h"

namespace UI {

using XqCore::Private::checked_value;
using XqCore::Private::String;

SimpleEdit::SimpleEdit(Frame* frame, Window* parent, const String& name, const String& text)
    : Edit(frame, parent, name, text, false, {}),
      m_borders(std::make_unique<Borders>(this, Borders::Outline, GetBorderColor(),
                                          checked_value<Rect>(GetLocalRect())))
{
    // Defaults rather than values, so that a layout or style sheet still sets them.
    SetDefaultValue<unsigned int>(String("Border Color"), 0xFF000000u);
    SetDefaultValue<unsigned int>(String("Background Color"), 0xFFFFFFFFu);
    const Trackable& self = *this;
    GetPropertyChangedSignal("Color").Connect(self, [this] { Invalidate(); });
    SetDefaultValue<Borders::BorderStyle>(String("Border Type"), Borders::Outline);
    OnBorderTypeChanged();
    SetDefaultValue<unsigned int>(String("Color"), 0xFF000000u);
}

SimpleEdit::~SimpleEdit() = default;

void SimpleEdit::UpdateBorderInset()
{
    m_borderInset = GetBorderColor().valid && m_borders->GetStyle() == Borders::ShadowFromTop ? 2 : 0;
}

void SimpleEdit::OnBorderColorChanged()
{
    if (!m_borders)
        return;
    m_borders->SetColor(GetBorderColor());
    UpdateBorderInset();
    InvalidateIfShown();
}

void SimpleEdit::OnBackgroundColorChanged()
{
    if (Text* text = GetTextWindow())
        text->SetBackgroundColor(GetValue<unsigned int>(String("Background Color")).ValueOr(0u));
}

void SimpleEdit::OnBorderTypeChanged()
{
    if (!m_borders)
        return;
    m_borders->SetStyle(GetValue<Borders::BorderStyle>(String("Border Type")).ValueOr(Borders::None));
    UpdateBorderInset();
    InvalidateIfShown();
}

void SimpleEdit::Draw(DrawContext& dc)
{
    const Rect clip = dc.GetClipRect();
    if (IsEditing())
        return;
    const Rect local = GetLocalRect();
    const checked_value<unsigned int>& background = GetBackgroundColor();
    if (background.valid)
        dc.FillRect(local, DrawContext::DrawMode::Fill, background.value,
                    static_cast<std::uint8_t>(background.value >> 24));
    const bool bordered = GetBorderColor().valid && m_borders->GetStyle() != Borders::None;
    if (bordered) {
        const Point offset = dc.GetOffset();
        const int b = m_borderInset;
        Rect inner{offset.x + b, offset.x + Width() - 1 - b, offset.y + b, offset.y + Height() - 1 - b};
        inner = inner.Intersect(clip);
        if (inner.right < inner.left || inner.bottom < inner.top)
            inner = {inner.left, inner.left - 1, inner.top, inner.top - 1};
        dc.SetClipRect(inner);
    }
    Window::Draw(dc);
    m_borders->SetRect(local);
    if (bordered) {
        dc.SetClipRect(clip);
        m_borders->Draw(&dc);
    }
}

} // namespace UI
