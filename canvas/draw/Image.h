#pragma once

#include "XqBase/common/CheckedValue.h"
#include "XqBase/common/String.h"
#include "canvas/draw/Geometry.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>

namespace UI {

class DIBits;

// FNV-1a over the float's four bytes, -0.0 taken as 0.0.
struct ScaleKeyHash {
    std::size_t operator()(float scale) const;
};

// An image of the resource archive (or made from pixels) that supplies a bitmap per scale factor:
// the variant file "name@<scale>x.ext" for scales other than 1, decoded once per scale (hits and
// misses remembered). A colour overlay tints every bitmap on copies, never the shared ones.
// UI thread only; the map is not locked.
class Image {
public:
    using String = XqCore::Private::String;

    explicit Image(const String& path);
    explicit Image(std::shared_ptr<DIBits> bitmap);
    Image(int width, int height, XqCore::Private::checked_value<std::uint32_t> fill = {});
    Image(const Image& other);
    Image& operator=(const Image&) = delete;
    ~Image();

    static std::shared_ptr<Image> Create(const String& path);
    std::shared_ptr<Image> Clone() const;

    Size GetSize() const { return m_size; }
    int GetWidth() const { return m_size.width; }
    int GetHeight() const { return m_size.height; }
    Rect GetRect() const { return {0, m_size.width - 1, 0, m_size.height - 1}; }
    const String& GetPath() const { return m_path; }

    // The bitmap for a scale, possibly null; its scale factor is set to the scale asked for.
    std::shared_ptr<DIBits> GetBitmapForScale(float scale);
    // The archive path of a scale variant; empty when the path has no extension to put it before.
    static String GetScaledPath(const String& path, float scale);

    void SetColorOverlay(std::uint32_t colour);
    // Empties the bitmaps unless the brightness already equals the argument (unset equals 0).
    void InvalidateForBrightness(float brightness);
    // Sets the brightness the bitmaps are decoded with (emptying them when it changes).
    void SetBrightness(std::optional<float> brightness);

    // The loader: the bitmap of an archive path through the process-wide image cache, decoded
    // with a brightness adjustment (0 none); null when the path is missing or does not decode.
    // The result may be shared with every other user of the path. UI thread.
    static std::shared_ptr<DIBits> LoadFromEmbeddedResource(const String& path, std::optional<float> adjustment,
                                                            bool reportMissing);
    static std::optional<Size> GetEmbeddedImageSize(const String& path);

private:
    String m_path;
    Size m_size{-1, -1};
    std::unordered_map<float, std::shared_ptr<DIBits>, ScaleKeyHash> m_bitmaps;
    std::uint32_t m_overlayColour = 0;
    bool m_overlaySet = false;
    std::optional<float> m_brightness;
};

// Resamples the first image's bitmap at a scale into the second's (box filter, no blending).
void StretchDIBits(Image& source, Image& destination, float scale);

} // namespace UI
