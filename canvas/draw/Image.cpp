/*
 * Supplies an image's bitmap for a requested scale, loading each variant on first use and
 * remembering the outcome in the image's own map. A miss there goes to the process-wide cache,
 * then to the resource archive and the PNG decoder, and a decoded bitmap is put into the cache.
 * Bitmaps can therefore be shared between images, so tinting works on copies. Images made from
 * pixels have no path and serve only the scales already in their map.
 */
#include "canvas/draw/Image.h"

#include "XqBase/Util/ResourceManager.h"
#include "canvas/draw/Blit.h"
#include "canvas/draw/DIBits.h"
#include "canvas/draw/ImageCache.h"
#include "canvas/draw/PNGDecoder.h"

#include <bit>
#include <string_view>

namespace UI {

std::size_t ScaleKeyHash::operator()(float scale) const
{
    // Both zeros compare equal as map keys, so they must hash alike; the comparison also catches
    // -0.0, whose bits differ.
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(scale == 0.0f ? 0.0f : scale);
    std::uint64_t h = 14695981039346656037ull;
    for (int i = 0; i < 4; ++i) {
        h ^= (bits >> (8 * i)) & 0xFFu;
        h *= 1099511628211ull;
    }
    return static_cast<std::size_t>(h);
}

Image::Image(const String& path) : m_path(path)
{
    // Only the size is taken: the map stays empty until a scale is asked for, and a path that does
    // not load leaves the size at -1 by -1.
    if (const std::shared_ptr<DIBits> bitmap = LoadFromEmbeddedResource(path, std::nullopt, true))
        m_size = bitmap->size;
}

Image::Image(std::shared_ptr<DIBits> bitmap)
{
    if (!bitmap)
        return;
    m_size = bitmap->size;
    m_bitmaps[bitmap->scale] = std::move(bitmap);
}

Image::Image(int width, int height, XqCore::Private::checked_value<std::uint32_t> fill) : m_size{width, height}
{
    const std::uint32_t colour = fill.ValueOr(0u);
    m_bitmaps[1.0f] = DIBits::Create({width, height}, colour);
    // A 10 x 20 image gets a 20 x 40 bitmap for scale 2.
    auto twice = DIBits::Create({2 * width, 2 * height}, colour);
    twice->scale = 2.0f;
    m_bitmaps[2.0f] = std::move(twice);
}

Image::Image(const Image& other)
    : m_path(other.m_path), m_size(other.m_size), m_overlayColour(other.m_overlayColour),
      m_overlaySet(other.m_overlaySet), m_brightness(other.m_brightness)
{
    // Copied bitmaps keep a tint on one image from showing in the other; null entries are carried
    // over as remembered misses.
    for (const auto& [scale, bitmap] : other.m_bitmaps)
        m_bitmaps[scale] = bitmap ? bitmap->CloneShared() : nullptr;
}

Image::~Image() = default;

std::shared_ptr<Image> Image::Create(const String& path)
{
    return std::make_shared<Image>(path);
}

std::shared_ptr<Image> Image::Clone() const
{
    return std::make_shared<Image>(*this);
}

Image::String Image::GetScaledPath(const String& path, float scale)
{
    if (scale == 1.0f)
        return path;
    const std::string_view text(path.c_str(), path.Length());
    const std::size_t dot = text.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return String();
    const auto at = static_cast<unsigned int>(dot);
    return path.Left(at) + "@" + String::NumberDouble(scale, {}, 'g') + "x" + path.Mid(at);
}

std::shared_ptr<DIBits> Image::GetBitmapForScale(float scale)
{
    if (const auto found = m_bitmaps.find(scale); found != m_bitmaps.end())
        return found->second;
    if (m_path.IsEmpty())
        return nullptr;
    // An unset brightness is passed as 0, not as unset, so a cached bitmap decoded with another
    // adjustment is turned down.
    std::shared_ptr<DIBits> bitmap =
        LoadFromEmbeddedResource(GetScaledPath(m_path, scale), m_brightness.value_or(0.0f), false);
    if (bitmap) {
        if (m_overlaySet)
            bitmap = DIBits::WithColorOverlay(bitmap, m_overlayColour, false);
        bitmap->scale = scale;
    }
    // Null is stored as well, so a missing variant is not looked up again until the map is
    // cleared.
    m_bitmaps[scale] = bitmap;
    return bitmap;
}

void Image::SetColorOverlay(std::uint32_t colour)
{
    // Bitmaps may be shared with the cache or other images: tint private copies only.
    if (!m_overlaySet)
        for (auto& entry : m_bitmaps)
            if (entry.second)
                entry.second = entry.second->CloneShared();
    m_overlayColour = colour;
    // Set after the copying above, which a later call skips because the bitmaps are private by
    // then; GetBitmapForScale tints those loaded from now on.
    m_overlaySet = true;
    for (auto& entry : m_bitmaps)
        DIBits::ApplyColorOverlay(entry.second, colour, false);
}

void Image::InvalidateForBrightness(float brightness)
{
    if (m_brightness.value_or(0.0f) != brightness)
        m_bitmaps.clear();
}

void Image::SetBrightness(std::optional<float> brightness)
{
    // Unset and 0 decode alike, so switching between them keeps the bitmaps.
    if (brightness.value_or(0.0f) != m_brightness.value_or(0.0f))
        m_bitmaps.clear();
    m_brightness = brightness;
}

std::shared_ptr<DIBits> Image::LoadFromEmbeddedResource(const String& path, std::optional<float> adjustment,
                                                        bool reportMissing)
{
    ImageCache& cache = ImageCache::Instance();
    if (std::shared_ptr<DIBits> hit = cache.Find(path, adjustment))
        return hit;
    const std::byte* data = nullptr;
    std::uint32_t size = 0;
    if (!Util::ResourceManager::Instance().Find(path, data, size)) {
        if (reportMissing) {
            const String message = String("Can't find embedded file %1").Arg(path);
            (void)message;
        }
        return nullptr;
    }
    if (!data || size == 0)
        return nullptr;
    const float value = adjustment.value_or(0.0f);
    std::shared_ptr<DIBits> bitmap = DecodePNG(size, data, value);
    // The adjustment is stored with the bitmap for later lookups to compare; failures are not
    // cached here.
    if (bitmap)
        cache.Insert(path, bitmap, value);
    return bitmap;
}

std::optional<Size> Image::GetEmbeddedImageSize(const String& path)
{
    if (const std::shared_ptr<DIBits> bitmap = LoadFromEmbeddedResource(path, std::nullopt, true))
        return bitmap->size;
    return std::nullopt;
}

void StretchDIBits(Image& source, Image& destination, float scale)
{
    const std::shared_ptr<DIBits> from = source.GetBitmapForScale(scale);
    const std::shared_ptr<DIBits> to = destination.GetBitmapForScale(scale);
    if (from && to)
        StretchDIBits(*from, from->GetRect(), *to, to->GetRect());
}

} // namespace UI
