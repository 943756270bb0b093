#pragma once

// Perceptual colour difference of 0-255 sRGB colours, used to space colour-map tables evenly.
// Stateless: any thread.
namespace UI {

struct LabColor {
    double L = 0.0;
    double a = 0.0;
    double b = 0.0;
};

// sRGB channels 0-255 to CIELAB. The XYZ values are not divided by a white point, so white is
// not exactly L 100, a 0, b 0; the colour-map tables depend on this form.
LabColor SrgbToLab(double red, double green, double blue);

// CIEDE2000 with kL = kC = kH = 1.
double Ciede2000(const LabColor& first, const LabColor& second);

} // namespace UI
