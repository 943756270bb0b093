/*
 * Keeps an untouched source image and a result rebuilt from it by nine-slice stretching. Each size
 * change goes through SetSize, which filters out sizes that are too small or unchanged, to
 * Rebuild, which always starts from the source so that repeated resizing doesn't add up losses.
 */
#include "canvas/widgets/StretchableBits.h"

#include "canvas/draw/Blit.h"
#include "canvas/draw/DIBits.h"
#include "canvas/draw/Image.h"

namespace UI {

StretchableBits::StretchableBits(const String& path, int left, int right, int top, int bottom, float scale)
    : StretchableBits(std::make_shared<Image>(path), left, right, top, bottom, scale)
{
}

// The image must not be null. If it is smaller than the margins or empty, no rebuild happens and
// the result stays a plain clone, with no target size recorded.
StretchableBits::StretchableBits(std::shared_ptr<Image> image, int left, int right, int top, int bottom, float scale)
    : m_source(image->Clone()), m_result(image->Clone()), m_path(image->GetPath()), m_left(left),
      m_right(right), m_top(top), m_bottom(bottom), m_scale(scale)
{
    const Size source = m_source->GetSize();
    if (source.width >= left + right && source.height >= top + bottom && source.width > 0 && source.height > 0) {
        m_targetSize = source;
        Rebuild(source.width, source.height);
    }
}

StretchableBits::~StretchableBits() = default;

Size StretchableBits::GetSize() const
{
    return m_result->GetSize();
}

Size StretchableBits::GetSourceSize() const
{
    return m_source->GetSize();
}

std::shared_ptr<DIBits> StretchableBits::GetBitmap() const
{
    return m_result->GetBitmapForScale(1.0f);
}

void StretchableBits::SetSize(int width, int height)
{
    // Smaller sizes are ignored and the present result stays: with margins of 10 and 10, a width
    // of 19 is refused and 20 accepted.
    if (width < m_left + m_right || height < m_top + m_bottom)
        return;
    // A changed hollow-centre flag alone doesn't get past this test; it shows at the next rebuild.
    if (m_targetSize && m_targetSize->width == width && m_targetSize->height == height)
        return;
    m_targetSize = Size{width, height};
    Rebuild(width, height);
}

void StretchableBits::SetWidth(int width)
{
    SetSize(width, GetHeight());
}

void StretchableBits::SetColorOverlay(std::uint32_t argb)
{
    m_source->SetColorOverlay(argb);
    if (m_result != m_source)
        m_result->SetColorOverlay(argb);
}

void StretchableBits::OnScaleFactorChanged(float)
{
    // Bitmaps are taken at the scale given at construction; the source decodes them on demand.
    Rebuild(GetWidth(), GetHeight());
}

void StretchableBits::Rebuild(int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    // Transparent where nothing is copied (a hollow centre, a source that did not load).
    auto result = std::make_shared<Image>(DIBits::Create({width, height}, 0u));
    const std::shared_ptr<DIBits> from = m_source->GetBitmapForScale(m_scale);
    const std::shared_ptr<DIBits> to = result->GetBitmapForScale(m_scale);
    // Replaced before the null check, so that GetSize gives the new size even when the source has
    // no bitmap.
    m_result = std::move(result);
    if (!from || !to)
        return;
    const int sw = m_source->GetWidth(), sh = m_source->GetHeight();
    const int L = m_left, R = m_right, T = m_top, B = m_bottom, W = width, H = height;
    auto copy = [&](const Rect& source, const Rect& destination) {
        // Rects include their right and bottom edges, so an empty slice has right = left - 1. A
        // source 20 wide with margins of 10 has a middle of 10 to 9, which is skipped.
        if (source.right < source.left || source.bottom < source.top || destination.right < destination.left ||
            destination.bottom < destination.top)
            return;
        StretchDIBits(*from, source, *to, destination);
    };
    if (L > 0 && T > 0)
        copy({0, L - 1, 0, T - 1}, {0, L - 1, 0, T - 1});
    if (R > 0 && T > 0)
        copy({sw - R, sw - 1, 0, T - 1}, {W - R, W - 1, 0, T - 1});
    if (L > 0 && B > 0)
        copy({0, L - 1, sh - B, sh - 1}, {0, L - 1, H - B, H - 1});
    if (R > 0 && B > 0)
        copy({sw - R, sw - 1, sh - B, sh - 1}, {W - R, W - 1, H - B, H - 1});
    // Edges and centre span what the margins leave: with a source 30 wide, margins of 10 and a
    // target of 100, columns 10 to 19 stretch over 10 to 89.
    if (L > 0)
        copy({0, L - 1, T, sh - B - 1}, {0, L - 1, T, H - B - 1});
    if (R > 0)
        copy({sw - R, sw - 1, T, sh - B - 1}, {W - R, W - 1, T, H - B - 1});
    if (T > 0)
        copy({L, sw - R - 1, 0, T - 1}, {L, W - R - 1, 0, T - 1});
    if (B > 0)
        copy({L, sw - R - 1, sh - B, sh - 1}, {L, W - R - 1, H - B, H - 1});
    if (!m_hollowCentre)
        copy({L, sw - R - 1, T, sh - B - 1}, {L, W - R - 1, T, H - B - 1});
}

} // namespace UI
