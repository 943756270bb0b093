#include "canvas/native/PlatformWindowPresenter.h"

#include "canvas/draw/DIBSection.h"
#include "canvas/native/PlatformSupport.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace UI::Native {
namespace {

struct Tap {
    int index;
    float weight;
};

// The surface pixels under window pixel `d` (window pixels per surface pixel `ratio`, surface
// pixel 0 at window position `origin` in surface pixels), each weighted by its overlap.
std::vector<Tap> Footprint(int d, float ratio, int origin, int count)
{
    const double from = static_cast<double>(d) / ratio - origin;
    const double to = static_cast<double>(d + 1) / ratio - origin;
    std::vector<Tap> taps;
    for (int i = std::max(0, static_cast<int>(std::floor(from))); i < count && i < to; ++i) {
        const double overlap = std::min<double>(to, i + 1) - std::max<double>(from, i);
        if (overlap > 0.0)
            taps.push_back({i, static_cast<float>(overlap)});
    }
    return taps;
}

} // namespace

DeviceContext PlatformWindowPresenter::Acquire(WindowHandle window)
{
    m_windowScale = GetWindowScaleFactor(window);
    return GetPlatformSupport()->GetWindowDeviceContext(window);
}

void PlatformWindowPresenter::Release(WindowHandle window, DeviceContext dc)
{
    if (dc)
        GetPlatformSupport()->ReleaseWindowDeviceContext(window, dc);
}

bool PlatformWindowPresenter::ScalesSurface(WindowHandle window, float scale) const
{
    return GetWindowScaleFactor(window) != scale;
}

void PlatformWindowPresenter::CopyPixels(DeviceContext dc, const DIBSection& surface, const Rect& source,
                                         const Point& at)
{
    if (!dc)
        return;
    const float ratio = m_windowScale / surface.scale;
    if (ratio == 1.0f || !(ratio > 0.0f) || !surface.bits) {
        PlatformSupport::BlitBitmapToDevice(surface, nullptr, dc, {0, 0}, source, at);
        return;
    }
    // Surface pixel (0, 0) sits at `origin` in the window, in surface pixels.
    const Point origin{at.x - source.left, at.y - source.top};
    const int left = static_cast<int>(std::floor(static_cast<double>(at.x) * ratio));
    const int top = static_cast<int>(std::floor(static_cast<double>(at.y) * ratio));
    const int right = static_cast<int>(std::ceil(static_cast<double>(at.x + source.Width()) * ratio)) - 1;
    const int bottom = static_cast<int>(std::ceil(static_cast<double>(at.y + source.Height()) * ratio)) - 1;
    if (right < left || bottom < top)
        return;
    DIBSection scaled({right - left + 1, bottom - top + 1}, m_windowScale);
    if (!scaled.bits)
        return;
    std::vector<std::vector<Tap>> columns;
    columns.reserve(static_cast<std::size_t>(scaled.size.width));
    for (int x = left; x <= right; ++x)
        columns.push_back(Footprint(x, ratio, origin.x, surface.size.width));
    for (int y = top; y <= bottom; ++y) {
        const std::vector<Tap> rows = Footprint(y, ratio, origin.y, surface.size.height);
        std::uint32_t* out = scaled.bits + static_cast<std::size_t>(y - top) * static_cast<std::size_t>(scaled.stride);
        for (const std::vector<Tap>& column : columns) {
            // Premultiplied channels average as they are.
            float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            float total = 0.0f;
            for (const Tap& row : rows)
                for (const Tap& col : column) {
                    const float w = row.weight * col.weight;
                    const std::uint32_t p =
                        surface.bits[static_cast<std::size_t>(row.index) * static_cast<std::size_t>(surface.stride) +
                                     static_cast<std::size_t>(col.index)];
                    for (int c = 0; c < 4; ++c)
                        sum[c] += w * static_cast<float>((p >> (8 * c)) & 0xFFu);
                    total += w;
                }
            std::uint32_t pixel = 0;
            if (total > 0.0f)
                for (int c = 0; c < 4; ++c)
                    pixel |= static_cast<std::uint32_t>(std::lround(std::min(255.0f, sum[c] / total))) << (8 * c);
            *out++ = pixel;
        }
    }
    const Rect all{0, scaled.size.width - 1, 0, scaled.size.height - 1};
    PlatformSupport::BlitBitmapToDevice(scaled, nullptr, dc, {0, 0}, all, {left, top});
}

} // namespace UI::Native
