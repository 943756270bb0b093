#include "canvas/widgets/audio/ResizeButton.h"

#include "canvas/core/Frame.h"
#include "canvas/draw/DrawContext.h"
#include "canvas/draw/Image.h"

namespace UI {

ResizeButton::ResizeButton(Frame* frame, Window* parent, const String& name, const String& imagePath,
                           const String& hoverImagePath)
    : Button(frame, parent, name), m_draggingParam(std::make_unique<Controller::BoolParamMemory>(false)),
      m_image(Image::Create(imagePath)), m_hoverImage(Image::Create(hoverImagePath))
{
    // Placed by code, not by layouts.
    SetDynamicLayout(4);
    // The frame tells only windows that track moves when the pointer enters and leaves them.
    SetTrackMouseMoves(true);
    // An image that does not load leaves the size alone.
    const Size size = m_image->GetSize();
    if (size.width >= 0 && size.height >= 0) {
        SetGeometry(GetRect().left, GetRect().top, Width(), size.height);
        SetGeometry(GetRect().left, GetRect().top, size.width, Height());
    }
}

ResizeButton::~ResizeButton() = default;

void ResizeButton::SetHover(bool hover)
{
    if (hover == m_hover)
        return;
    m_hover = hover;
    Invalidate();
}

void ResizeButton::Draw(DrawContext& dc)
{
    Image& shown = m_hover ? *m_hoverImage : *m_image;
    dc.DrawImage(shown, Rect{0, shown.GetWidth() - 1, 0, shown.GetHeight() - 1}, Point{0, 0}, GetEffectiveAlpha());
}

bool ResizeButton::OnLeftMouseDown(Point p, int)
{
    if (!Button::OnLeftMouseDown(p, 0))
        return false;
    m_dragOrigin = p;
    m_isDragging = true;
    m_draggingParam->SetValue(true);
    return true;
}

bool ResizeButton::OnMouseMove(Point p, int)
{
    if (!Button::OnMouseMove(p, 0))
        return false;
    Dragged.Emit(Point{p.x - m_dragOrigin.x, p.y - m_dragOrigin.y});
    return true;
}

bool ResizeButton::OnLeftMouseUp(Point p, int)
{
    if (!Button::OnLeftMouseUp(p, 0))
        return false;
    m_dragOrigin = Point{0, 0};
    m_isDragging = false;
    m_draggingParam->SetValue(false);
    // The press took the keyboard as any click does; a resize leaves it where it was before.
    if (Frame* frame = GetFrame())
        frame->ReleaseHostFocus();
    return true;
}

Vuzizi::CanFocus* ResizeButton::GetFocusTarget(unsigned direction)
{
    Vuzizi::CanFocus* next = Frame::FindNextFocusWindow(direction, this);
    if (!next)
        return nullptr;
    if (Vuzizi::CanFocus* delegate = next->GetFocusTarget(direction))
        return delegate;
    return next;
}

} // namespace UI
