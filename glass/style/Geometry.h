#pragma once

// Plain geometry values of the Glass views.
namespace Glass::Geometry {

template <class T> struct PointType {
    T x{};
    T y{};

    friend bool operator==(const PointType&, const PointType&) = default;
};

template <class T> struct SizeType {
    T width{};
    T height{};

    friend bool operator==(const SizeType&, const SizeType&) = default;
};

// Covers x to x + width and y to y + height.
template <class T> struct RectType {
    PointType<T> origin;
    SizeType<T> size;

    RectType() = default;
    RectType(T x, T y, T width, T height) : origin{x, y}, size{width, height} {}
    T X() const { return origin.x; }
    T Y() const { return origin.y; }
    T Width() const { return size.width; }
    T Height() const { return size.height; }
    friend bool operator==(const RectType&, const RectType&) = default;
};

// A negative width or height made positive by moving the origin by it.
template <class T> void Normalise(RectType<T>& rect)
{
    if (rect.size.width < T{}) {
        rect.origin.x += rect.size.width;
        rect.size.width = -rect.size.width;
    }
    if (rect.size.height < T{}) {
        rect.origin.y += rect.size.height;
        rect.size.height = -rect.size.height;
    }
}

// "Rounded" in the Glass views: half away from zero (0.5 gives 1, -0.5 gives -1).
inline int RoundHalfAway(float value)
{
    return static_cast<int>(value >= 0.0f ? value + 0.5f : value - 0.5f);
}

} // namespace Glass::Geometry
