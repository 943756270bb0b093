/*
 * Creates, duplicates, crops and recolours bitmaps whose pixel array is reference counted. Clone
 * and Crop build a new array and the shared variants wrap their results. The in-place overlay is
 * seen by every value sharing the array, which is why WithColorOverlay works on a clone.
 */
#include "canvas/draw/DIBits.h"

#include <algorithm>
#include <cstring>

namespace UI {

std::shared_ptr<DIBits> DIBits::Create(const Size& requested, XqCore::Private::checked_value<std::uint32_t> fill)
{
    auto bits = std::make_shared<DIBits>();
    bits->size = (requested.width < 0 || requested.height < 0) ? Size{-1, -1} : requested;
    bits->stride = bits->size.width;
    // Computed in 32 bits as the product of the signed size: (-1, -1) gets one word.
    const auto count = static_cast<std::uint32_t>(bits->size.width) * static_cast<std::uint32_t>(bits->size.height);
    bits->pixels = std::shared_ptr<std::uint32_t[]>(new std::uint32_t[count]);
    // The width test leaves the single word of a (-1, -1) bitmap unfilled.
    if (fill.valid && count != 0 && bits->size.width > 0)
        std::fill_n(bits->pixels.get(), count, fill.value);
    return bits;
}

DIBits DIBits::Clone() const
{
    DIBits copy;
    copy.stride = stride;
    copy.size = size;
    copy.hasAlpha = hasAlpha;
    copy.scale = scale;
    // A bitmap of size (-1, -1) clones to the same size with null pixels. The count uses the
    // stride, so whole rows are copied.
    if (pixels && stride > 0 && size.height > 0) {
        const std::size_t count = static_cast<std::size_t>(stride) * static_cast<std::size_t>(size.height);
        copy.pixels = std::shared_ptr<std::uint32_t[]>(new std::uint32_t[count]);
        std::memcpy(copy.pixels.get(), pixels.get(), count * 4u);
    }
    return copy;
}

std::shared_ptr<DIBits> DIBits::CloneShared() const
{
    return std::make_shared<DIBits>(Clone());
}

DIBits DIBits::Crop(const Rect& r) const
{
    // Both edges are inclusive: left -5 and right 20 on a bitmap 10 wide become 0 and 9, a width
    // of 10.
    const Rect c{std::max(r.left, 0), std::min(r.right, size.width - 1), std::max(r.top, 0),
                 std::min(r.bottom, size.height - 1)};
    DIBits out;
    // The empty result is a default bitmap with size (-1, -1) and scale 1; the source's scale is
    // not carried over.
    if (c.IsEmpty() || !pixels)
        return out;
    out.size = {c.Width(), c.Height()};
    out.stride = c.Width();
    out.hasAlpha = hasAlpha;
    out.scale = scale;
    out.pixels = std::shared_ptr<std::uint32_t[]>(new std::uint32_t[static_cast<std::size_t>(c.Width()) * c.Height()]);
    for (int y = 0; y < c.Height(); ++y)
        std::memcpy(out.Row(y), Row(c.top + y) + c.left, static_cast<std::size_t>(c.Width()) * 4u);
    return out;
}

std::shared_ptr<DIBits> DIBits::CropShared(const Rect& r) const
{
    return std::make_shared<DIBits>(Crop(r));
}

void DIBits::ApplyColorOverlay(std::uint32_t colour, bool useColourAlpha)
{
    if (!pixels || size.width <= 0 || size.height <= 0)
        return;
    const float k = useColourAlpha ? static_cast<float>(colour >> 24) / 255.0f : 1.0f;
    const std::uint32_t rgb = colour & 0x00FFFFFFu;
    // Walks the pixels as one run, so the stride has to equal the width, as Create and Crop set
    // it.
    const std::size_t count = static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height);
    std::uint32_t* p = pixels.get();
    for (std::size_t i = 0; i < count; ++i) {
        // The product is truncated: alpha 200 under a colour alpha of 128 gives 100.39, stored as
        // 100.
        const auto a = static_cast<std::uint32_t>(static_cast<float>(p[i] >> 24) * k);
        p[i] = (a << 24) | rgb;
    }
}

void DIBits::ApplyColorOverlay(const std::shared_ptr<DIBits>& bitmap, std::uint32_t colour, bool useColourAlpha)
{
    if (bitmap)
        bitmap->ApplyColorOverlay(colour, useColourAlpha);
}

std::shared_ptr<DIBits> DIBits::WithColorOverlay(const std::shared_ptr<DIBits>& bitmap, std::uint32_t colour,
                                                 bool useColourAlpha)
{
    if (!bitmap)
        return nullptr;
    auto copy = bitmap->CloneShared();
    copy->ApplyColorOverlay(colour, useColourAlpha);
    return copy;
}

void DIBits::SetPixels(std::uint32_t* array)
{
    // Takes ownership of the array, which must come from new[] because it is released with
    // delete[]. Size and stride stay as they were, so the caller has to keep them in step.
    pixels = std::shared_ptr<std::uint32_t[]>(array);
}

Rect DIBits::GetLogicalRect() const
{
    // Needs a non-zero scale. The edges are inclusive, so 200 pixels at scale 2 give 100 units and
    // a right edge of 99.
    const float inv = 1.0f / scale;
    return {0, RoundHalfAway(static_cast<float>(size.width) * inv) - 1, 0,
            RoundHalfAway(static_cast<float>(size.height) * inv) - 1};
}

} // namespace UI
