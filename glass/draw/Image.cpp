/*
 * Loads PNG images in scale 1 and scale 2 variants, shares the decoded bitmaps through a
 * process-wide cache, and serves a bitmap for a requested scale. Loading decodes the first variant
 * found and sets a further one aside as undecoded bytes; a request for a scale not yet held, or
 * for the whole variant map, decodes it. Scales without a variant are resampled from the largest
 * one. A mutex guards the cache, but const methods change an image's own members without a lock,
 * so one object must not be used by two threads at once.
 */
#include "glass/draw/Image.h"

#include "XqBase/Util/ResourceManager.h"
#include "canvas/draw/DIBits.h"
#include "canvas/draw/ImageLimits.h"
#include "canvas/draw/PNGDecoder.h"

#include <fmt/format.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <locale>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

namespace Glass {

namespace {

struct CacheKey {
    float scale;
    std::string path;
    bool operator==(const CacheKey&) const = default;
};

struct CacheKeyHash {
    std::size_t operator()(const CacheKey& k) const
    {
        const float s = k.scale == 0.0f ? 0.0f : k.scale; // -0 and +0 share an entry
        return std::hash<float>()(s) * 31u ^ std::hash<std::string>()(k.path);
    }
};

// Guards the map in Cache(). It is held for lookups and insertions, not while a PNG is decoded.
std::mutex g_cacheMutex;
std::unordered_map<CacheKey, Draw2D::Image, CacheKeyHash>& Cache()
{
    // Never destroyed: instances that a host ends from an exit handler still reach it.
    static auto* const cache = new std::unordered_map<CacheKey, Draw2D::Image, CacheKeyHash>;
    return *cache;
}
std::atomic<int> g_decodes{0};

// Used for cache keys, so paths that differ in ASCII letter case share one entry. The classic
// locale keeps keys the same whatever the global locale; the loader still gets the path as
// written.
std::string UpperCased(const std::string& text)
{
    std::string out = text;
    const std::locale& classic = std::locale::classic();
    for (char& c : out)
        c = std::toupper(c, classic);
    return out;
}

// "knob.png" at scale 2 is "knob@2x.png", joined to its folder with '/'.
std::string VariantPath(const std::string& path, float scale)
{
    if (scale == 1.0f)
        return path;
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    // The folder is split off first so that its dots do not count. A leading dot starts no
    // extension: "a.b/knob" becomes "a.b/knob@2x" and ".png" becomes ".png@2x".
    const bool split = dot != std::string::npos && dot != 0 && name != "." && name != "..";
    const std::string stem = split ? name.substr(0, dot) : name;
    const std::string extension = split ? name.substr(dot) : std::string();
    return folder + stem + fmt::format("@{}x", static_cast<int>(scale)) + extension;
}

// Straight-alpha pixels premultiplied into an image; empty when the bitmap is.
Draw2D::Image Premultiplied(const UI::DIBits& bits)
{
    if (bits.Width() <= 0 || bits.Height() <= 0 || !bits.pixels)
        return {};
    // The cast comes before the product so that it is computed in size_t and not in int.
    std::vector<std::uint32_t> out(static_cast<std::size_t>(bits.Width()) * bits.Height());
    for (int y = 0; y < bits.Height(); ++y) {
        const std::uint32_t* row = bits.Row(y);
        for (int x = 0; x < bits.Width(); ++x) {
            const std::uint32_t p = row[x];
            const std::uint32_t a = p >> 24;
            // Adding 127 rounds to nearest: 3 at alpha 128 gives 511 / 255 = 2, where plain
            // truncation would give 1. At alpha 255 the channel is unchanged.
            auto mul = [a](std::uint32_t c) { return (c * a + 127) / 255; };
            out[static_cast<std::size_t>(y) * bits.Width() + x] =
                (a << 24) | (mul((p >> 16) & 0xFF) << 16) | (mul((p >> 8) & 0xFF) << 8) | mul(p & 0xFF);
        }
    }
    return Draw2D::Image::Adopt(std::move(out), bits.Width(), bits.Height());
}

std::span<const std::byte> DefaultLoader(const std::string& path)
{
    return Util::ResourceManager::Instance().Find(XqCore::Private::String(path));
}

// A hit holds pixels, because DecodeVariant does not store empty images.
std::optional<Draw2D::Image> CachedVariant(const std::string& path, float scale)
{
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    const auto it = Cache().find(CacheKey{scale, UpperCased(path)});
    if (it == Cache().end())
        return std::nullopt;
    return it->second;
}

// Empty when the bytes do not decode.
Draw2D::Image DecodeVariant(const std::string& path, float scale, std::span<const std::byte> bytes)
{
    // The decoder takes a 32-bit length, which the cast below would otherwise cut short.
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max())
        return {};
    const std::shared_ptr<UI::DIBits> bits = UI::DecodePNG(static_cast<std::uint32_t>(bytes.size()), bytes.data(), 0.0f);
    Draw2D::Image image = bits ? Premultiplied(*bits) : Draw2D::Image();
    // A failure is not cached, so the next request decodes again.
    if (image.IsEmpty())
        return image;
    // Two threads may decode the same file at once. Both count, hence the atomic, but both get the
    // one stored bitmap.
    ++g_decodes;
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    return Cache().emplace(CacheKey{scale, UpperCased(path)}, image).first->second; // the first insertion wins
}

// Bytes that are absent give nullopt and let the caller try another scale; bytes that do not
// decode throw kind 1.
std::optional<Draw2D::Image> LoadVariant(const std::string& path, float scale, const Image::Loader& loader)
{
    if (std::optional<Draw2D::Image> cached = CachedVariant(path, scale))
        return cached;
    const std::span<const std::byte> bytes = loader(VariantPath(path, scale));
    if (bytes.empty())
        return std::nullopt;
    Draw2D::Image image = DecodeVariant(path, scale, bytes);
    if (image.IsEmpty())
        throw Image::Exception(1, path);
    return image;
}

} // namespace

const char* Image::Exception::what() const noexcept
{
    // The message is built on first use and kept, so the returned pointer stays valid with the
    // exception. If formatting throws, a literal is returned because what() is noexcept.
    if (m_message.empty()) {
        try {
            m_message = m_kind == 0   ? fmt::format("Resource not found for path '{}' in bundled resources.", m_path)
                        : m_kind == 1 ? fmt::format("Failed to decode '{}'.", m_path)
                                      : fmt::format("Unknown error: {}", m_path);
        } catch (...) {
            return "image error";
        }
    }
    return m_message.c_str();
}

Image::Image(const Resource::Path& path, ImageLoadMode, Loader loader)
{
    if (!loader)
        loader = DefaultLoader;
    // Scale 1 has to come first, since it sets the size. Without it the scale 2 variant is decoded
    // at once, because a size needs at least one decoded bitmap. The load mode has no influence.
    for (float scale : {1.0f, 2.0f}) {
        // Beside a scale-1 variant, which gives the size, the others are only found here.
        if (!m_variants.empty()) {
            if (std::optional<Draw2D::Image> cached = CachedVariant(path.text, scale)) {
                m_variants.emplace(scale, std::move(*cached));
            } else if (const std::span<const std::byte> bytes = loader(VariantPath(path.text, scale)); !bytes.empty()) {
                auto deferred = std::make_shared<std::vector<Deferred>>(m_deferred ? *m_deferred : std::vector<Deferred>{});
                // The loader's span does not own its bytes, so they must stay valid until
                // DecodeDeferred has run for this image and its copies.
                deferred->push_back({scale, path.text, bytes});
                m_deferred = std::move(deferred);
            }
        } else if (std::optional<Draw2D::Image> variant = LoadVariant(path.text, scale, loader)) {
            m_variants.emplace(scale, std::move(*variant));
        }
    }
    if (m_variants.empty())
        throw Exception(0, path.text);
    ComputeSize();
}

Image::Image(const Image& source, const Geometry::RectType<float>& rect)
{
    auto saturate = [](long long v) {
        return static_cast<int>(std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    };
    auto truncate = [](double v) {
        // Non-finite values become 0 and the rest are clamped to the int range, so the long long
        // sums below cannot overflow.
        return std::isfinite(v) ? static_cast<long long>(std::clamp(v, -2147483648.0, 2147483647.0)) : 0LL;
    };
    // Variants() decodes what was deferred, so the part is cut at every scale the source has.
    for (const auto& [scale, bitmap] : source.Variants()) {
        const long long x = truncate(rect.X() * scale), y = truncate(rect.Y() * scale);
        // Origin and size are truncated separately: x 1.5 and width 2.5 cover pixels 1 to 3 at
        // scale 1 and 3 to 8 at scale 2, end excluded.
        const long long w = truncate(rect.Width() * scale), h = truncate(rect.Height() * scale);
        const int x0 = saturate(x), y0 = saturate(y);
        const int x1 = saturate(x + w), y1 = saturate(y + h);
        Draw2D::Image part = bitmap.Subset(x0, y0, x1 - x0, y1 - y0);
        if (!part.IsEmpty())
            m_variants.emplace(scale, std::move(part));
    }
    // A variant whose part is empty is left out; with none left there would be nothing for
    // ComputeSize to measure.
    if (m_variants.empty())
        throw std::invalid_argument("sub-image outside its image");
    ComputeSize();
}

Image::Image(std::span<const std::uint32_t> pixels, Geometry::SizeType<float> pointSize, int scale)
{
    const double w = static_cast<double>(scale) * pointSize.width, h = static_cast<double>(scale) * pointSize.height;
    // The negated comparisons also refuse NaN, and the range tests run before the casts to
    // integers, which would be undefined for values out of range.
    if (scale <= 0 || !(w >= 1.0) || !(h >= 1.0) || w > 32767.0 || h > 32767.0 ||
        !UI::IsDecodableImageSize(static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h), 4))
        throw std::invalid_argument("pixel image size");
    const int pw = static_cast<int>(w), ph = static_cast<int>(h);
    // Rows are tightly packed: 10.5 by 4 points at scale 2 needs 21 x 8 = 168 pixels. They are
    // copied as given, without the premultiplying that decoded files get.
    if (pixels.size() < static_cast<std::size_t>(pw) * static_cast<std::size_t>(ph))
        throw std::invalid_argument("pixel image buffer too short");
    m_variants.emplace(static_cast<float>(scale), Draw2D::Image::CopyPixels(pixels.data(), pw, ph, pw * 4));
    // The caller's size is kept exactly; ComputeSize would raise a width of 10.5 to 11.
    size = pointSize;
}

XqCore::expected<Image, Image::LoadError> Image::TryCreate(const Resource::Path& path, ImageLoadMode mode,
                                                          Loader loader)
{
    try {
        return Image(path, mode, std::move(loader));
    } catch (const Exception& e) {
        return LoadError{e.Kind(), e.PathText()};
    } catch (...) {
        // Failures other than Image::Exception are reported as kind 2 with the requested path.
        return LoadError{2, path.text};
    }
}

std::optional<Image> Image::MakeOptional(const Resource::Path& path, ImageLoadMode mode, Loader loader)
{
    auto result = TryCreate(path, mode, std::move(loader));
    if (!result)
        return std::nullopt;
    return std::move(result).value();
}

void Image::ComputeSize()
{
    // Without a scale 1 variant the smallest scale gives the size: 33 pixels at scale 2 are 16.5,
    // raised to 17 points. The map must not be empty.
    const auto it = m_variants.count(1.0f) ? m_variants.find(1.0f) : m_variants.begin();
    size = {std::ceil(static_cast<float>(it->second.Width()) / it->first),
            std::ceil(static_cast<float>(it->second.Height()) / it->first)};
}

Draw2D::Image Image::ImageForScale(float scale) const
{
    if (!(scale > 0.0f) || !std::isfinite(scale)) // NaN would match any key of the map
        return {};
    auto exact = m_variants.find(scale);
    if (exact == m_variants.end()) {
        // Deferred variants are decoded only once the scale is not found among those already held.
        DecodeDeferred();
        exact = m_variants.find(scale);
    }
    if (exact != m_variants.end())
        return exact->second;
    // One resampled bitmap is remembered, so alternating between two such scales resamples each
    // time.
    if (m_rescaled && m_rescaled->first == scale)
        return m_rescaled->second;
    if (m_variants.empty())
        return {};
    // The map is ordered by scale, so its last entry has the most detail. A 64-pixel bitmap at
    // scale 2 asked for at scale 3 gives k 1.5 and 96 pixels.
    const auto& [largest, bitmap] = *m_variants.rbegin();
    const double k = static_cast<double>(scale) / largest;
    const double w = bitmap.Width() * k, h = bitmap.Height() * k;
    // A scale that would need more pixels than any decoded image may have draws nothing.
    if (!(w >= 1.0) || !(h >= 1.0) || w > 32767.0 || h > 32767.0 ||
        !UI::IsDecodableImageSize(static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h), 4))
        return {};
    const Draw2D::Image copy = bitmap.Scaled(static_cast<int>(w), static_cast<int>(h));
    m_rescaled = std::make_shared<std::pair<float, Draw2D::Image>>(scale, copy);
    return copy;
}

const std::map<float, Draw2D::Image>& Image::Variants() const
{
    DecodeDeferred();
    return m_variants;
}

void Image::DecodeDeferred() const
{
    if (!m_deferred)
        return;
    // Another copy of this image may have decoded them already.
    for (const Deferred& d : *m_deferred) {
        std::optional<Draw2D::Image> cached = CachedVariant(d.path, d.scale);
        Draw2D::Image image = cached ? std::move(*cached) : DecodeVariant(d.path, d.scale, d.bytes);
        // A deferred variant that does not decode is dropped without an exception, and
        // ImageForScale then resamples another one.
        if (!image.IsEmpty())
            m_variants.emplace(d.scale, std::move(image));
    }
    // Drops this object's reference only; copies keep their own list. Failed entries are not tried
    // again by this object.
    m_deferred.reset();
}

// Existing images keep their bitmaps, and the decode count is not reset.
void Image::ClearCacheForTesting()
{
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    Cache().clear();
}

int Image::DecodeCountForTesting()
{
    return g_decodes.load();
}

} // namespace Glass
