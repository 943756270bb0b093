#pragma once

#include "glass/style/Color.h"
#include "glass/style/Geometry.h"
#include "XqBase/Util/Expected.h"
#include "platform/draw2d/Image.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Glass {

namespace Resource {
// An archive path with '/' between folders.
struct Path {
    std::string text;
};
} // namespace Resource

// 0 decodes when first drawn, 1 while loading; both decode here at load (the bytes are PNG).
enum class ImageLoadMode : int { Lazy = 0, Raster = 1 };

// A bitmap value with its resolution variants (scale 1 and 2, "name@2x.ext"), shared through a
// process-wide cache keyed by scale and case-folded path, and one rescaled copy for a scale that
// has no variant. Copies share bitmaps. Beside a scale-1 variant the others are decoded when first
// asked for, since a display at scale 1 never needs them (the @2x pixels are four times as many);
// one that does not decode then is left out. The cache is guarded by one mutex (any thread); an image
// object itself is used by one thread at a time.
class Image {
public:
    struct ImageInsets {
        std::int32_t left = 0;
        std::int32_t top = 0;
        std::int32_t right = 0;
        std::int32_t bottom = 0;
    };

    class Exception : public std::exception {
    public:
        Exception(int kind, std::string path) : m_kind(kind), m_path(std::move(path)) {}
        int Kind() const { return m_kind; }
        const std::string& PathText() const { return m_path; }
        const char* what() const noexcept override;

    private:
        int m_kind;
        std::string m_path;
        mutable std::string m_message;
    };

    // The bytes of a path, valid for the life of the process; empty when absent.
    using Loader = std::function<std::span<const std::byte>(const std::string&)>;

    // Throws Exception: kind 0 when neither variant is found, 1 when one decoded here does not decode.
    Image(const Resource::Path& path, ImageLoadMode mode, Loader loader = {});
    // The pixel rectangle of every variant that the rectangle in points covers (clipped to the
    // image); throws std::invalid_argument when nothing of it is inside.
    Image(const Image& source, const Geometry::RectType<float>& rect);
    // Premultiplied BGRA rows of (scale × width) pixels; throws std::invalid_argument when the
    // buffer is shorter than (scale × width) × (scale × height) pixels or the size is not positive.
    Image(std::span<const std::uint32_t> pixels, Geometry::SizeType<float> size, int scale);

    // Why a load failed: the kind of Exception (2 for any other failure) and the path.
    struct LoadError {
        int kind = 2;
        std::string path;
        std::string Message() const { return Exception(kind, path).what(); }
    };
    // The image or why it could not be made; never throws.
    static XqCore::expected<Image, LoadError> TryCreate(const Resource::Path& path, ImageLoadMode mode,
                                                        Loader loader = {});
    // The image, or empty when it cannot be made.
    static std::optional<Image> MakeOptional(const Resource::Path& path, ImageLoadMode mode, Loader loader = {});

    Geometry::SizeType<float> size;
    std::optional<ImageInsets> insets;
    std::optional<Color> tint;

    // The bitmap for a display scale: the variant of exactly that scale, else the kept rescaled
    // copy when it was made for it, else a new copy of the largest variant (which replaces it).
    Draw2D::Image ImageForScale(float scale) const;
    // Every variant, decoded.
    const std::map<float, Draw2D::Image>& Variants() const;

    // Empties the process-wide cache (tests).
    static void ClearCacheForTesting();
    // How many variants were decoded since the process started (tests).
    static int DecodeCountForTesting();

private:
    struct Deferred {
        float scale = 0.0f;
        std::string path;
        std::span<const std::byte> bytes; // the loader's, valid for the life of the process
    };
    void ComputeSize();
    void DecodeDeferred() const;

    mutable std::map<float, Draw2D::Image> m_variants;
    // Shared by copies until one of them decodes.
    mutable std::shared_ptr<const std::vector<Deferred>> m_deferred;
    mutable std::shared_ptr<std::pair<float, Draw2D::Image>> m_rescaled;
};

} // namespace Glass
