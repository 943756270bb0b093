#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace UI {

// Rounds half away from zero, the rounding of every logical-to-device conversion.
inline int RoundHalfAway(float v)
{
    return static_cast<int>(std::round(v));
}

struct Point {
    int x = 0;
    int y = 0;

    friend bool operator==(const Point&, const Point&) = default;
    Point operator+(const Point& o) const { return {x + o.x, y + o.y}; }
    // Each coordinate times the factor, rounded half away from zero.
    Point Scale(float factor) const
    {
        if (factor == 1.0f)
            return *this;
        return {RoundHalfAway(static_cast<float>(x) * factor), RoundHalfAway(static_cast<float>(y) * factor)};
    }
    // Single precision from the integer differences, taken in 64 bits so that far-apart points
    // cannot overflow.
    float DistanceSquaredTo(const Point& other) const
    {
        const float dx = static_cast<float>(static_cast<std::int64_t>(other.x) - x);
        const float dy = static_cast<float>(static_cast<std::int64_t>(other.y) - y);
        return dx * dx + dy * dy;
    }
    float DistanceTo(const Point& other) const { return std::sqrt(DistanceSquaredTo(other)); }
};

struct Size {
    int width = 0;
    int height = 0;

    friend bool operator==(const Size&, const Size&) = default;
};

// Inclusive on all four sides: width = right - left + 1; empty when right < left or bottom < top.
struct Rect {
    int left = 0;
    int right = -1;
    int top = 0;
    int bottom = -1;

    friend bool operator==(const Rect&, const Rect&) = default;

    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
    bool IsEmpty() const { return right < left || bottom < top; }
    bool Contains(const Point& p) const { return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom; }
    // The bounding rectangle of both, empty ones taken as they are.
    Rect Union(const Rect& o) const
    {
        return {std::min(left, o.left), std::max(right, o.right), std::min(top, o.top), std::max(bottom, o.bottom)};
    }
    Rect Offset(const Point& p) const { return {left + p.x, right + p.x, top + p.y, bottom + p.y}; }
    // Moved, size kept, so that its centre is the point; halves truncate toward zero.
    void CenterOn(const Point& p)
    {
        const int w = Width();
        const int h = Height();
        left = p.x - w / 2;
        right = left + w - 1;
        top = p.y - h / 2;
        bottom = top + h - 1;
    }
    Rect Intersect(const Rect& o) const
    {
        return {std::max(left, o.left), std::min(right, o.right), std::max(top, o.top), std::min(bottom, o.bottom)};
    }

    // Logical to device pixels. Above 1 the edges and extents are rounded; below 1 the result is
    // widened so that it covers the scaled area.
    Rect Scale(float f) const
    {
        if (f == 1.0f)
            return *this;
        if (f > 1.0f) {
            const int l = RoundHalfAway(static_cast<float>(left) * f);
            const int t = RoundHalfAway(static_cast<float>(top) * f);
            return {l, l + RoundHalfAway(static_cast<float>(Width()) * f) - 1, t,
                    t + RoundHalfAway(static_cast<float>(Height()) * f) - 1};
        }
        const int a = static_cast<int>(std::floor(static_cast<float>(left) * f));
        const int b = static_cast<int>(std::ceil(static_cast<float>(right + 1) * f));
        const int c = static_cast<int>(std::floor(static_cast<float>(top) * f));
        const int d = static_cast<int>(std::ceil(static_cast<float>(bottom + 1) * f));
        return {std::min(a, b), std::max(a, b), std::min(c, d), std::max(c, d)};
    }
};

// The same area as the rectangles, in rectangles that do not overlap (empty ones dropped): each
// is cut into the parts that no earlier piece covers.
inline std::vector<Rect> DisjointPieces(const std::vector<Rect>& rects)
{
    std::vector<Rect> pieces;
    // What is left of a rectangle, and what is left of that after the next piece: two lists
    // swapped and cleared in turn, since a frame drawn in part brings dozens of rectangles.
    std::vector<Rect> left, cut;
    for (const Rect& r : rects) {
        left.clear();
        if (!r.IsEmpty())
            left.push_back(r);
        const std::size_t earlier = pieces.size();
        for (std::size_t i = 0; i < earlier && !left.empty(); ++i) {
            const Rect piece = pieces[i];
            cut.clear();
            for (const Rect& a : left) {
                const Rect common = a.Intersect(piece);
                if (common.IsEmpty()) {
                    cut.push_back(a);
                    continue;
                }
                // Above and below the common part across the whole width, then its two sides.
                const Rect parts[4] = {{a.left, a.right, a.top, common.top - 1},
                                       {a.left, a.right, common.bottom + 1, a.bottom},
                                       {a.left, common.left - 1, common.top, common.bottom},
                                       {common.right + 1, a.right, common.top, common.bottom}};
                for (const Rect& part : parts)
                    if (!part.IsEmpty())
                        cut.push_back(part);
            }
            std::swap(left, cut);
        }
        pieces.insert(pieces.end(), left.begin(), left.end());
    }
    return pieces;
}

} // namespace UI
