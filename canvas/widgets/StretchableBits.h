#pragma once

#include "XqBase/common/String.h"
#include "canvas/draw/Geometry.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace UI {

class DIBits;
class Image;

// One image of the resources stretched to any size at least as large as its fixed margins, by
// nine slices: corners copied unscaled, edges stretched along their length, the centre both ways
// (or left out when the centre is hollow). Windows that show resizable artwork own one per image.
// UI thread only.
class StretchableBits {
public:
    using String = XqCore::Private::String;

    StretchableBits(const String& path, int left, int right, int top, int bottom, float scale);
    // Over a copy of an image someone else holds, so that a tint here leaves theirs alone.
    StretchableBits(std::shared_ptr<Image> source, int left, int right, int top, int bottom, float scale);
    virtual ~StretchableBits();
    StretchableBits(const StretchableBits&) = delete;
    StretchableBits& operator=(const StretchableBits&) = delete;

    // Rebuilds for a size no smaller than the margins that differs from the last one asked for.
    void SetSize(int width, int height);
    void SetSize(const Size& size) { SetSize(size.width, size.height); }
    void SetWidth(int width);
    Size GetMinimumSize() const { return {m_left + m_right, m_top + m_bottom}; }
    Size GetSize() const;
    int GetWidth() const { return GetSize().width; }
    int GetHeight() const { return GetSize().height; }
    Rect GetRect() const { return {0, GetWidth() - 1, 0, GetHeight() - 1}; }
    Size GetSourceSize() const;
    // The stretched image; the unstretched one until the first rebuild.
    const std::shared_ptr<Image>& GetImage() const { return m_result; }
    std::shared_ptr<DIBits> GetBitmap() const;
    void SetColorOverlay(std::uint32_t argb);
    // Rebuilds at the current size.
    void OnScaleFactorChanged(float scale);
    void SetHollowCentre(bool hollow) { m_hollowCentre = hollow; }
    bool IsHollowCentre() const { return m_hollowCentre; }

private:
    void Rebuild(int width, int height);

    std::shared_ptr<Image> m_source;
    std::shared_ptr<Image> m_result;
    String m_path;
    int m_left;
    int m_right;
    int m_top;
    int m_bottom;
    bool m_hollowCentre = false;
    std::optional<Size> m_targetSize;
    float m_scale;
};

} // namespace UI
