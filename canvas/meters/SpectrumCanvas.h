#pragma once

#include "canvas/draw/Geometry.h"

#include <cstdint>
#include <vector>

namespace UI {

struct PointF {
    float x = 0.0f;
    float y = 0.0f;
};

// A path of straight and cubic segments, flattened as it is built; several sub-paths fill together
// (non-zero winding).
class SpectrumPath {
public:
    void MoveTo(PointF p);
    void LineTo(PointF p);
    void CubicTo(PointF c1, PointF c2, PointF p);
    void Close();
    // Appends another path's first sub-path to the current one, joined by a straight line.
    void Append(const SpectrumPath& other);
    bool IsEmpty() const { return m_subPaths.empty(); }
    const std::vector<std::vector<PointF>>& SubPaths() const { return m_subPaths; }
    const std::vector<bool>& Closed() const { return m_closed; }
    PointF Last() const { return m_subPaths.back().back(); }

private:
    std::vector<std::vector<PointF>> m_subPaths;
    std::vector<bool> m_closed;
};

// A solid colour or a clamped linear gradient between two points (0xAARRGGBB, straight alpha).
struct SpectrumPaint {
    std::uint32_t colour = 0;
    bool gradient = false;
    PointF from;
    PointF to;
    std::vector<std::uint32_t> colours;
    std::vector<float> stops;

    static SpectrumPaint Solid(std::uint32_t argb);
    static SpectrumPaint Linear(PointF from, PointF to, std::vector<std::uint32_t> colours, std::vector<float> stops);
    // The colour at a point of the drawing's coordinates.
    std::uint32_t At(PointF p) const;
};

// Anti-aliased fills and strokes of the spectrum drawing into a 32-bit BGRA pixel buffer (straight
// alpha, blended source over). Coordinates are the window's logical ones: device = (p + offset) x
// scale, clipped to `clip` (device pixels, inclusive). UI thread; each call allocates only the
// rasteriser's cells, and the first gradient across x one colour per column of the clip.
class SpectrumCanvas {
public:
    SpectrumCanvas(std::uint32_t* pixels, Size size, int stride, float scale, Point offset, Rect clip);

    void Fill(const SpectrumPath& path, const SpectrumPaint& paint);
    void Stroke(const SpectrumPath& path, float width, std::uint32_t argb);
    void FillRect(float left, float top, float right, float bottom, const SpectrumPaint& paint);
    void StrokeRect(float left, float top, float right, float bottom, float width, std::uint32_t argb);
    void Line(PointF from, PointF to, float width, std::uint32_t argb);
    // Transparent pixels within the clip.
    void Clear();

private:
    template <class Source> void Render(Source& source, const SpectrumPaint& paint);

    std::uint32_t* m_pixels;
    Size m_size;
    int m_stride;
    float m_scale;
    Point m_offset;
    Rect m_clip;
    std::vector<std::uint32_t> m_spanColours;
};

} // namespace UI
