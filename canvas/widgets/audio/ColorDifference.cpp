/*
 * Turns sRGB colours into Lab coordinates and measures how far apart two of them look. SrgbToLab
 * undoes the sRGB gamma, mixes the channels into XYZ and bends those through a cube-root curve;
 * Ciede2000 then compares two such results by lightness, chroma and hue. Hue works in degrees,
 * while the trigonometric calls go through Radians.
 */
#include "canvas/widgets/audio/ColorDifference.h"

#include <cmath>
#include <numbers>

namespace UI {
namespace {

double Linearise(double channel)
{
    const double x = channel / 255.0;
    // Dark channels take the straight part of the curve: 10 gives x = 0.0392 and a result of about
    // 0.0030.
    return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
}

double LabCurve(double t) { return t > 0.00885645 ? std::cbrt(t) : 7.787 * t + 0.13793103; }

double Degrees(double radians) { return radians * 180.0 / std::numbers::pi; }
double Radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// Hue angle in degrees, 0 to 360.
double Hue(double b, double a)
{
    if (a == 0.0 && b == 0.0)
        return 0.0;
    const double h = Degrees(std::atan2(b, a));
    return h < 0.0 ? h + 360.0 : h;
}

} // namespace

LabColor SrgbToLab(double red, double green, double blue)
{
    const double r = Linearise(red);
    const double g = Linearise(green);
    const double b = Linearise(blue);
    const double x = 0.4124 * r + 0.3576 * g + 0.1805 * b;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = 0.0193 * r + 0.1192 * g + 0.9505 * b;
    // Black returns exact zeros; the rounded constants in LabCurve would otherwise leave L a hair
    // below 0.
    if (x + y + z <= 0.0)
        return {};
    const double fx = LabCurve(x);
    const double fy = LabCurve(y);
    const double fz = LabCurve(z);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

double Ciede2000(const LabColor& c1, const LabColor& c2)
{
    const double chroma1 = std::hypot(c1.a, c1.b);
    const double chroma2 = std::hypot(c2.a, c2.b);
    const double meanChroma7 = std::pow((chroma1 + chroma2) / 2.0, 7.0);
    // g runs from 0.5 for greys down towards 0 for vivid colours, so the a axis is stretched
    // mainly near neutral.
    const double g = 0.5 * (1.0 - std::sqrt(meanChroma7 / (meanChroma7 + std::pow(25.0, 7.0))));
    const double a1 = (1.0 + g) * c1.a;
    const double a2 = (1.0 + g) * c2.a;
    const double cp1 = std::hypot(a1, c1.b);
    const double cp2 = std::hypot(a2, c2.b);
    const double hp1 = Hue(c1.b, a1);
    const double hp2 = Hue(c2.b, a2);

    const double dL = c2.L - c1.L;
    const double dC = cp2 - cp1;
    double dh = 0.0;
    if (cp1 * cp2 != 0.0) {
        // Takes the short way round the hue circle: from 350 to 10 degrees the raw difference is
        // -340, which becomes 20.
        dh = hp2 - hp1;
        if (dh > 180.0)
            dh -= 360.0;
        else if (dh < -180.0)
            dh += 360.0;
    }
    const double dH = 2.0 * std::sqrt(cp1 * cp2) * std::sin(Radians(dh / 2.0));

    const double meanL = (c1.L + c2.L) / 2.0;
    const double meanCp = (cp1 + cp2) / 2.0;
    double meanH = hp1 + hp2;
    // A mean across the 0/360 seam needs a half-turn correction: 350 and 10 give (360 - 360) / 2 =
    // 0, not 180. With a colourless side the sum stays, since that side's hue is 0 and the sum is
    // already the other's hue.
    if (cp1 * cp2 != 0.0) {
        if (std::fabs(hp1 - hp2) <= 180.0)
            meanH /= 2.0;
        else if (hp1 + hp2 < 360.0)
            meanH = (meanH + 360.0) / 2.0;
        else
            meanH = (meanH - 360.0) / 2.0;
    }
    const double t = 1.0 - 0.17 * std::cos(Radians(meanH - 30.0)) + 0.24 * std::cos(Radians(2.0 * meanH)) +
                     0.32 * std::cos(Radians(3.0 * meanH + 6.0)) - 0.20 * std::cos(Radians(4.0 * meanH - 63.0));
    const double dTheta = 30.0 * std::exp(-std::pow((meanH - 275.0) / 25.0, 2.0));
    const double meanCp7 = std::pow(meanCp, 7.0);
    const double rc = 2.0 * std::sqrt(meanCp7 / (meanCp7 + std::pow(25.0, 7.0)));
    const double l50 = (meanL - 50.0) * (meanL - 50.0);
    const double sl = 1.0 + 0.015 * l50 / std::sqrt(20.0 + l50);
    const double sc = 1.0 + 0.045 * meanCp;
    const double sh = 1.0 + 0.015 * meanCp * t;
    const double rt = -std::sin(Radians(2.0 * dTheta)) * rc;
    const double l = dL / sl;
    const double c = dC / sc;
    const double h = dH / sh;
    return std::sqrt(l * l + c * c + h * h + rt * c * h);
}

} // namespace UI
