#include "canvas/widgets/BracketSet.h"

#include "canvas/core/Frame.h"
#include "canvas/draw/DrawContext.h"
#include "canvas/draw/WindowAnimator.h"
#include "canvas/widgets/Text.h"

namespace UI {

using XqCore::Private::checked_value;

BracketSetWindow::BracketSetWindow(Frame* frame, BracketSet* owner)
    : Window(frame, owner, String("Bracket Window")), m_owner(owner)
{
}

BracketSetWindow::~BracketSetWindow() = default;

void BracketSetWindow::OnResized()
{
    m_owner->Invalidate();
}

void BracketSetWindow::OnAlphaChanged()
{
    m_owner->Invalidate();
}

BracketSet::BracketSet(Frame* frame, Window* parent, String name, String caption)
    : Window(frame, parent, std::move(name))
{
    SetDynamicLayout(0);
    m_brackets = new BracketSetWindow(frame, this);
    m_brackets->Hide();
    m_caption = new Text(frame, parent, String("BracketSet %1 Caption Text").Arg(GetName()), std::move(caption), 1u);
    SetColor(0xff808080u);
    SetGeometry(GetRect().left, GetRect().top, 100, 100);
}

BracketSet::~BracketSet() = default;

Window::String BracketSet::GetCaption() const
{
    return m_caption->GetText();
}

void BracketSet::SetCaption(String caption)
{
    m_caption->SetText(std::move(caption));
    OnResized();
}

void BracketSet::SetCaptionFont(const checked_value<unsigned int>& font)
{
    m_caption->SetFont(font);
}

void BracketSet::OnResized()
{
    m_brackets->SetGeometry(0, 0, Width(), Height());
    const Rect& r = GetRect();
    m_caption->SetPosition(r.left + Width() / 2 - m_caption->Width() / 2, m_caption->GetRect().top);
    m_caption->SetPosition(m_caption->GetRect().left, r.top - m_caption->Height() / 2);
}

void BracketSet::OnShow()
{
    m_caption->Show();
}

void BracketSet::OnHide()
{
    m_caption->Hide();
}

void BracketSet::OnColorChanged()
{
    m_caption->SetColor(GetColor());
}

void BracketSet::OnAlphaChanged()
{
    m_brackets->SetSubtreeAlpha(GetOwnAlpha());
}

void BracketSet::Draw(DrawContext& dc)
{
    const Rect& b = m_brackets->GetRect();
    const int x0 = b.left, y0 = b.top, x1 = b.right, y1 = b.bottom;
    const std::uint32_t c = GetColor();
    const std::uint8_t a = m_brackets->GetEffectiveAlpha();
    const Rect parts[] = {
        {x0, x0 + 5, y0, y1},           {x1 - 5, x1, y0, y1},           {x0 + 6, x0 + 19, y0, y0},
        {x0 + 6, x0 + 19, y1, y1},      {x1 - 19, x1 - 6, y0, y0},      {x1 - 19, x1 - 6, y1, y1},
    };
    for (const Rect& r : parts)
        dc.FillRect(r, DrawContext::DrawMode::Fill, c, a);
    Window::Draw(dc);
}

void BracketSet::AnimateBrackets(bool open, const Setting& tag, std::uint32_t duration, const Setting& predecessor)
{
    Frame* frame = GetFrame();
    if (!frame)
        return;
    const int w = Width();
    const int h = Height();
    const Rect full{0, w - 1, 0, h - 1};
    const Rect centre{w / 2, w / 2, 0, h - 1};
    const WindowAnimator::Key key = tag.valid ? WindowAnimator::Key(tag.value) : WindowAnimator::Key();
    const std::optional<WindowAnimator::Id> after =
        predecessor.valid ? std::optional<WindowAnimator::Id>(static_cast<WindowAnimator::Id>(predecessor.value))
                          : std::nullopt;
    frame->GetWindowAnimator().AnimateRectAndAlpha(key, m_brackets, open ? 0 : 255, open ? 255 : 0,
                                                   open ? centre : full, open ? full : centre, duration, after);
}

void BracketSet::OpenBrackets(const Setting& tag, std::uint32_t duration, const Setting& predecessor)
{
    AnimateBrackets(true, tag, duration, predecessor);
}

void BracketSet::CloseBrackets(const Setting& tag, std::uint32_t duration, const Setting& predecessor)
{
    AnimateBrackets(false, tag, duration, predecessor);
}

void BracketSet::ShowCaptionAnimated(const Setting& tag, std::uint32_t duration, const Setting& predecessor)
{
    if (Frame* frame = GetFrame())
        frame->GetWindowAnimator().FadeIn(tag, m_caption, duration, predecessor, {});
}

void BracketSet::HideCaptionAnimated(const Setting& tag, std::uint32_t duration, const Setting& predecessor)
{
    if (Frame* frame = GetFrame())
        frame->GetWindowAnimator().FadeOut(tag, m_caption, duration, predecessor, {});
}

} // namespace UI
