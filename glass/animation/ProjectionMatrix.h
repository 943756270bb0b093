#pragma once

#include <array>

// The projection and view matrices of the renderer, column-major as GL takes them.
namespace VeruzorAruzov::Internal::ProjectionMatrix {

using Matrix = std::array<double, 16>;

Matrix Orthographic(double left, double right, double bottom, double top, double nearZ, double farZ);
// `fieldOfView` in degrees, vertical.
Matrix Perspective(double fieldOfView, double aspect, double nearZ, double farZ);
Matrix LookAt(std::array<double, 3> eye, std::array<double, 3> centre, std::array<double, 3> up);

} // namespace VeruzorAruzov::Internal::ProjectionMatrix
