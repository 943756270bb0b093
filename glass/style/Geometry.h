#pragma once

// Plain geometry values of the Glass views.
namespace Glass::Geometry {

template <class T> struct PointType {
    T x{};
    T y{};

    friend bool operator==(const PointType&, const PointType&) = default;
};

} // namespace Glass::Geometry
