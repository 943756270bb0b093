#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// The 2-D drawing kit of the Glass views: a canvas over caller memory in premultiplied BGRA,
// drawn with Cairo. Geometry that Cairo would take as an error (non-finite numbers, a singular
// matrix, an empty rectangle) is settled here first, so one bad call draws nothing and the
// canvas goes on drawing. One thread at a time.
namespace Draw2D {

// Keeps Cairo and pixman loaded for the rest of the process. pixman sets up its process-wide
// tables while it loads; unloaded with a module that brought it in, they would be lost (and
// leaked) and made again by the next load. Run once by whatever puts a loadable module together.
void KeepDrawingLibrariesLoaded() noexcept;

class Image;
class Font;
struct ShapedRun;

struct Point {
    float x = 0.0f;
    float y = 0.0f;
};

// Left, top, right, bottom.
struct Rect {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    static Rect FromXYWH(float x, float y, float w, float h) { return {x, y, x + w, y + h}; }
    float Width() const { return right - left; }
    float Height() const { return bottom - top; }
    // Finite with a positive width and height.
    bool IsDrawable() const;
};

// x' = xx x + xy y + x0, y' = yx x + yy y + y0.
struct Matrix {
    double xx = 1.0, yx = 0.0, xy = 0.0, yy = 1.0, x0 = 0.0, y0 = 0.0;

    static Matrix Scale(double sx, double sy) { return {sx, 0.0, 0.0, sy, 0.0, 0.0}; }
    static Matrix Translate(double dx, double dy) { return {1.0, 0.0, 0.0, 1.0, dx, dy}; }
    // This matrix applied after `inner` (points go through `inner` first).
    Matrix Concat(const Matrix& inner) const;
    Point Map(Point p) const;
    // The inverse; the identity when the matrix is not usable.
    Matrix Inverted() const;
    // Finite and invertible.
    bool IsUsable() const;
    friend bool operator==(const Matrix&, const Matrix&) = default;
};

// A rectangle with an elliptical radius pair per corner (upper-left, upper-right, lower-right,
// lower-left). Radii of zero or less square their corner; radii too large for a side shrink all
// together by the one factor that makes every side fit.
struct RRect {
    Rect rect;
    std::array<Point, 4> radii{};

    static RRect FromRectXY(const Rect& rect, float rx, float ry);
    static RRect FromRectRadii(const Rect& rect, const std::array<Point, 4>& radii);
};

// An outline of lines and cubic curves in user coordinates. A path holding a non-finite
// coordinate draws nothing.
class Path {
public:
    void MoveTo(Point p);
    void LineTo(Point p);
    void CubicTo(Point c1, Point c2, Point end);
    void Close();
    // A new contour along the ellipse inscribed in `oval`, from `startDegrees` for `sweepDegrees`
    // (degrees from the positive x axis, clockwise on screen; the sweep is clamped to one turn).
    // Nothing for a zero or non-finite sweep or an oval without area; the whole closed ellipse for
    // a full turn that starts at a multiple of 90 degrees.
    void AddArc(const Rect& oval, float startDegrees, float sweepDegrees);
    bool IsEmpty() const { return m_verbs.empty(); }

private:
    friend class Canvas;
    enum class Verb : std::uint8_t { Move, Line, Cubic, Close };
    std::vector<Verb> m_verbs;
    std::vector<Point> m_points;
    bool m_finite = true;
};

struct LinearGradient {
    Point start;
    Point end;
    // Unpremultiplied 0xAARRGGBB, spread evenly from start to end, clamped beyond both.
    std::vector<std::uint32_t> colours;
    // Where each colour stands (0 at start, 1 at end) when there is one finite offset per
    // colour; offsets are clamped to 0..1 and to the one before. Otherwise evenly spread.
    std::vector<float> positions;
};

enum class Cap { Butt, Round, Square };

struct Paint {
    // Unpremultiplied 0xAARRGGBB; with a gradient only its alpha counts, scaling the gradient.
    std::uint32_t colour = 0xFF000000u;
    bool antiAlias = false;
    bool stroke = false;
    // Zero or less strokes a hairline of one device pixel.
    float strokeWidth = 0.0f;
    Cap cap = Cap::Butt;
    // On/off lengths; a list that is not an even count of finite non-negative values with a
    // positive sum strokes solid.
    std::vector<float> dashes;
    float dashPhase = 0.0f;
    // Coverage mapped through round(255 (i/255)^gamma) before the colour is laid on.
    std::optional<float> coverageGamma;
    std::optional<LinearGradient> gradient;
    // Red, green and blue scaled by these (clamped to 0..1), alpha kept: images only.
    std::optional<std::array<float, 3>> tint;
};

class Canvas {
public:
    // A canvas over `width` × `height` pixels `stride` bytes apart (premultiplied BGRA, the
    // canvas buffers' layout). Null when the size is not positive, the stride is too short, or
    // the memory is null.
    static std::unique_ptr<Canvas> Wrap(void* pixels, int width, int height, int stride);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    int Width() const { return m_width; }
    int Height() const { return m_height; }

    void Save();
    // A restore without a save does nothing.
    void Restore();
    void Scale(float sx, float sy);
    void Translate(float dx, float dy);
    // A singular or non-finite matrix makes every drawing call a no-op until the matrix is set
    // to a usable one again or the state is restored.
    void SetMatrix(const Matrix& m);
    void Concat(const Matrix& m);
    Matrix GetMatrix() const { return m_matrix; }
    // Intersects the clip with the rectangle in user coordinates, without anti-aliasing; an
    // empty or non-finite rectangle clips everything away.
    void ClipRect(const Rect& rect);

    // Sets every pixel to the premultiplied BGRA value, clip and matrix ignored.
    void Clear(std::uint32_t premultipliedBGRA);

    void DrawRect(const Rect& rect, const Paint& paint);
    void DrawRRect(const RRect& rrect, const Paint& paint);
    void DrawOval(const Rect& oval, const Paint& paint);
    // A square of the stroke width centred on the point (a round cap draws a disc); a hairline
    // point covers one device pixel.
    void DrawPoint(Point p, const Paint& paint);
    void DrawLine(Point from, Point to, const Paint& paint);
    void DrawPath(const Path& path, const Paint& paint);

    // The source rectangle of the image (pixels) stretched onto the destination, sampled
    // bilinearly; the paint gives alpha and tint.
    void DrawImageRect(const Image& image, const Rect& source, const Rect& destination, const Paint& paint);
    // Nine-part (or any lattice) stretch: the divisions cut the image into intervals that
    // alternate fixed and stretched, starting with a fixed one; fixed parts keep their pixel
    // size in destination units (shrunk together when they do not fit).
    void DrawImageLattice(const Image& image, const std::vector<int>& xDivs, const std::vector<int>& yDivs,
                          const Rect& destination, const Paint& paint);

    // A shaped run with its pen starting at `origin` (y is the baseline), filled with the paint's
    // colour, always anti-aliased.
    void DrawGlyphRun(const Font& font, const ShapedRun& run, Point origin, const Paint& paint);

    // For tests of the settling: whether the Cairo context ever went into an error state.
    bool HasFailed() const;

private:
    Canvas(void* pixels, int width, int height, int stride);
    struct State;
    bool CanDraw() const;
    // `settled`, in user space, is where the coverage is known: whole for a fill, none for a stroke.
    // `rrect` is the shape the builder lays, when it is one, so that its mask can be kept.
    void Shape(const Paint& paint, const void* builder, const Rect* settled = nullptr, const RRect* rrect = nullptr);
    void ApplyMatrix();

    void* m_surface = nullptr; // cairo_surface_t
    void* m_cr = nullptr;      // cairo_t
    std::uint8_t* m_pixels = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_stride = 0;
    Matrix m_matrix;
    bool m_clippedOut = false;
    struct Saved {
        Matrix matrix;
        bool clippedOut;
    };
    std::vector<Saved> m_saved;
};

// The room, in bytes, of the calling thread's cache of anti-aliased rounded-rectangle coverage
// masks (8 MiB unless set; 0 turns it off). A shape drawn again with the same geometry relative to
// the device pixels, say a view of one look or a view repainted at an unchanged size, lays the
// kept mask instead of rasterising again: the pixels are the same either way.
void SetMaskCacheCapacity(std::size_t bytes) noexcept;
// Empties the calling thread's caches of shape and glyph coverage masks, as when nothing it draws
// is shown (a host hid its editor); they fill again as shapes and text are drawn.
void ReleaseThreadCaches() noexcept;

// The table a coverage gamma maps through: round(255 (i/255)^gamma), clamped.
std::array<std::uint8_t, 256> GammaTable(float gamma);

} // namespace Draw2D
