/*
 * Builds the 4 by 4 matrices that turn frame coordinates into GL clip space, plus the camera for
 * the tilted view. Each function is pure, and element m[column * 4 + row] holds one entry.
 */
#include "glass/animation/ProjectionMatrix.h"

#include <cmath>
#include <numbers>

namespace VeruzorAruzov::Internal::ProjectionMatrix {

namespace {

using Vector = std::array<double, 3>;

// A zero vector comes back unchanged, which avoids a division by zero.
Vector Normalised(Vector v)
{
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length == 0.0)
        return v;
    return {v[0] / length, v[1] / length, v[2] / length};
}

Vector Cross(Vector a, Vector b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

double Dot(Vector a, Vector b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

} // namespace

// Maps the box onto -1..1 on each axis; opposite sides must differ. With left 0 and right 800,
// m[0] is 0.0025 and m[12] is -1, so x = 800 lands on 1.
Matrix Orthographic(double left, double right, double bottom, double top, double nearZ, double farZ)
{
    Matrix m{};
    m[0] = 2.0 / (right - left);
    m[5] = 2.0 / (top - bottom);
    m[10] = -2.0 / (farZ - nearZ);
    m[12] = -(right + left) / (right - left);
    m[13] = -(top + bottom) / (top - bottom);
    m[14] = -(farZ + nearZ) / (farZ - nearZ);
    m[15] = 1.0;
    return m;
}

Matrix Perspective(double fieldOfView, double aspect, double nearZ, double farZ)
{
    // Dividing by 360 halves the angle and converts it to radians at once: 60 degrees gives tan
    // 30° and f of about 1.732.
    const double f = 1.0 / std::tan(fieldOfView * std::numbers::pi / 360.0);
    Matrix m{};
    m[0] = f / aspect;
    m[5] = f;
    m[10] = (farZ + nearZ) / (nearZ - farZ);
    m[11] = -1.0;
    m[14] = 2.0 * farZ * nearZ / (nearZ - farZ);
    return m;
}

Matrix LookAt(Vector eye, Vector centre, Vector up)
{
    const Vector forward = Normalised({centre[0] - eye[0], centre[1] - eye[1], centre[2] - eye[2]});
    const Vector side = Normalised(Cross(forward, up));
    // Already of unit length, since side and forward are perpendicular unit vectors.
    const Vector upward = Cross(side, forward);
    Matrix m{};
    for (int i = 0; i < 3; ++i) {
        m[i * 4 + 0] = side[i];
        m[i * 4 + 1] = upward[i];
        m[i * 4 + 2] = -forward[i];
    }
    // The translation is expressed in the rotated axes, so that the eye itself lands on the
    // origin.
    m[12] = -Dot(side, eye);
    m[13] = -Dot(upward, eye);
    m[14] = Dot(forward, eye);
    m[15] = 1.0;
    return m;
}

} // namespace VeruzorAruzov::Internal::ProjectionMatrix
