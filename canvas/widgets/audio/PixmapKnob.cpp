/*
 * Shows a knob as one frame cut from a vertical film strip. The image and the frame size arrive as
 * separate properties in either order, and the frame count is worked out again once both are
 * there. Draw maps the knob's position to a frame and copies its rows, or leaves the strip out
 * while there are no frames.
 */
#include "canvas/widgets/audio/PixmapKnob.h"

#include "canvas/draw/DrawContext.h"
#include "canvas/draw/Image.h"
#include "canvas/draw/WindowAnimator.h"

namespace UI {

using XqCore::Private::checked_value;

PixmapKnob::PixmapKnob(Frame* frame, Window* parent, String name)
    : Knob(frame, parent, std::move(name), String())
{
    SetClasses({String("PixmapKnob")});
    const Trackable& self = *this;
    AddProperty("Filmstrip Image", "Image", String());
    GetPropertyChangedSignal(String("Filmstrip Image")).Connect(self, [this] {
        const String path = PropertyHolder::GetValue<String>(String("Filmstrip Image")).ValueOr(String());
        m_filmStrip = path.IsEmpty() ? nullptr : std::make_shared<Image>(path);
        UpdateFrameCount();
        Invalidate();
    });
    AddProperty("Filmstrip Frame Size", "Size", Size{0, 0});
    GetPropertyChangedSignal(String("Filmstrip Frame Size")).Connect(self, [this] {
        const checked_value<Size> size = PropertyHolder::GetValue<Size>(String("Filmstrip Frame Size"));
        // An invalid size becomes -1, which yields no frames.
        m_frameSize = size.valid ? size.value : Size{-1, -1};
        if (m_filmStrip)
            UpdateFrameCount();
        Invalidate();
    });
}

PixmapKnob::~PixmapKnob() = default;

// A frame height that is not positive gives no frames, and so does a strip shorter than one frame.
void PixmapKnob::UpdateFrameCount()
{
    if (!m_filmStrip || m_frameSize.height <= 0 || m_filmStrip->GetHeight() < 0) {
        m_frameCount = 0;
        return;
    }
    // Rows left over are ignored: 1000 rows at 64 per frame give 15 frames.
    m_frameCount = m_filmStrip->GetHeight() / m_frameSize.height;
}

int PixmapKnob::GetFrameIndex() const
{
    const value_range<int> positions = GetPositionRange();
    if (m_frameCount <= 0 || positions.max == positions.min)
        return 0;
    return MapLinear(GetPosition(), positions.min, positions.max, 0, m_frameCount - 1);
}

void PixmapKnob::Draw(DrawContext& dc)
{
    if (m_filmStrip && m_frameCount > 0 && m_frameSize.width > 0) {
        // Frame 3 at a height of 40 covers rows 120 to 159.
        const int top = GetFrameIndex() * m_frameSize.height;
        dc.DrawImage(*m_filmStrip, Rect{0, m_frameSize.width - 1, top, top + m_frameSize.height - 1}, Point{0, 0},
                     GetEffectiveAlpha());
    }
    // Calls Window directly, so Knob's own painting is bypassed.
    Window::Draw(dc);
}

} // namespace UI
