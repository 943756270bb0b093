/*
 * Shows one stretched image as a window, leaving the stretching to a StretchableBits that this
 * object owns. Size and scale changes are passed on to it as they happen, so Draw only copies from
 * the finished image, either whole or band by band.
 */
#include "canvas/controls/StretchableBitmap.h"

#include "canvas/draw/DrawContext.h"
#include "canvas/draw/Image.h"
#include "canvas/widgets/StretchableBits.h"

namespace UI {

StretchableBitmap::StretchableBitmap(Frame* frame, Window*, String name, const String& imagePath, int left,
                                     int right, int top, int bottom)
    : Window(frame, nullptr, std::move(name)), m_left(left), m_right(right), m_top(top), m_bottom(bottom)
{
    SetDynamicLayout(0);
    // Made before the geometry is set, because OnResized uses m_bits without a check. The window
    // takes the image's own size only if a bitmap for scale 1 exists.
    m_bits = std::make_unique<StretchableBits>(imagePath, left, right, top, bottom, 1.0f);
    if (const auto& image = m_bits->GetImage())
        if (image->GetBitmapForScale(1.0f))
            SetGeometry(GetRect().left, GetRect().top, image->GetWidth(), image->GetHeight());
}

StretchableBitmap::~StretchableBitmap() = default;

void StretchableBitmap::SetBordersOnly(bool bordersOnly)
{
    m_bits->SetHollowCentre(bordersOnly);
}

bool StretchableBitmap::GetBordersOnly() const
{
    return m_bits->IsHollowCentre();
}

void StretchableBitmap::SetColorOverlay(std::uint32_t color)
{
    m_bits->SetColorOverlay(color);
}

void StretchableBitmap::UpdateScaleFactor(float scale)
{
    m_bits->OnScaleFactorChanged(scale);
    Invalidate();
}

void StretchableBitmap::OnResized()
{
    m_bits->SetSize(Width(), Height());
}

void StretchableBitmap::Draw(DrawContext& dc)
{
    const std::shared_ptr<Image>& image = m_bits->GetImage();
    // Drawn at any scale: the context falls back to the stretched bitmap at scale 1.
    if (image && (image->GetBitmapForScale(dc.GetScaleFactor()) || image->GetBitmapForScale(1.0f))) {
        const std::uint8_t alpha = GetEffectiveAlpha();
        if (!GetBordersOnly()) {
            dc.DrawImage(*image, image->GetRect(), Point{0, 0}, alpha);
        } else {
            const int w = Width(), h = Height();
            // The top and bottom bands own the corners and the side bands run between them, so
            // with margins that fit no pixel is blended twice. For 100 by 60 with margins of 10:
            // rows 0 to 9, columns 0 to 9 and 90 to 99 over rows 10 to 49, then rows 50 to 59.
            const Rect bands[] = {
                {0, w - 1, 0, m_top - 1},
                {0, m_left - 1, m_top, h - 1 - m_bottom},
                {w - m_right, w - 1, m_top, h - 1 - m_bottom},
                {0, w - 1, h - m_bottom, h - 1},
            };
            // A zero margin makes an inverted band, such as right = -1 for m_left = 0, which is
            // skipped.
            for (const Rect& band : bands)
                if (band.right >= band.left && band.bottom >= band.top)
                    dc.DrawImage(*image, band, Point{band.left, band.top}, alpha);
        }
    }
    Window::Draw(dc);
}

} // namespace UI
