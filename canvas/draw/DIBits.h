#pragma once

#include "XqBase/common/CheckedValue.h"
#include "canvas/draw/Geometry.h"

#include <cstdint>
#include <memory>

namespace UI {

// An in-memory 32-bit BGRA bitmap with straight alpha: decoded images, snapshots, pre-rendered
// text. Copying the value shares the pixel array; Clone duplicates it. Bitmaps handed out by the
// image cache are shared and never changed in place. UI thread; read-only sharing elsewhere.
class DIBits {
public:
    std::shared_ptr<std::uint32_t[]> pixels;
    int stride = 0;
    Size size{-1, -1};
    bool hasAlpha = false;
    float scale = 1.0f;

    // A negative width or height gives the size (-1, -1). Pixels are left unset without a fill.
    static std::shared_ptr<DIBits> Create(const Size& size,
                                          XqCore::Private::checked_value<std::uint32_t> fill = {});

    DIBits Clone() const;
    std::shared_ptr<DIBits> CloneShared() const;
    // The part inside r (clamped); an empty bitmap when nothing of it is inside.
    DIBits Crop(const Rect& r) const;
    std::shared_ptr<DIBits> CropShared(const Rect& r) const;
    // Colour channels become the colour's; alpha is scaled by the colour's alpha when asked.
    void ApplyColorOverlay(std::uint32_t colour, bool useColourAlpha);
    static void ApplyColorOverlay(const std::shared_ptr<DIBits>& bitmap, std::uint32_t colour, bool useColourAlpha);
    // A clone of the bitmap with the overlay applied; null stays null.
    static std::shared_ptr<DIBits> WithColorOverlay(const std::shared_ptr<DIBits>& bitmap, std::uint32_t colour,
                                                    bool useColourAlpha);
    void SetPixels(std::uint32_t* array);

    int Width() const { return size.width; }
    int Height() const { return size.height; }
    Rect GetRect() const { return {0, size.width - 1, 0, size.height - 1}; }
    Rect GetLogicalRect() const;
    float GetLogicalWidth() const { return static_cast<float>(size.width) / scale; }
    float GetLogicalHeight() const { return static_cast<float>(size.height) / scale; }
    float GetScale() const { return scale; }
    void SetScale(float s) { scale = s; }

    std::uint32_t* Row(int y) { return pixels.get() + static_cast<std::ptrdiff_t>(y) * stride; }
    const std::uint32_t* Row(int y) const { return pixels.get() + static_cast<std::ptrdiff_t>(y) * stride; }
};

} // namespace UI
