/*
 * Builds Butterworth cascades as six-value sections. ButterworthSection supplies normalised
 * factors, the analog designers scale them to w = 2 pi cutoff, and the bilinear and matched forms
 * convert that result in place. The caller's array is therefore both input and output and must
 * hold six doubles per section.
 */
#include "dsp/filters/ButterworthDesign.h"

#include "dsp/blocks/FilterDesign.h"
#include "dsp/filters/IIRDesign.h"
#include "dsp/filters/detail/SectionBilinear.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace DSP::Filter {

namespace {

void Bilinear(int order, double* sections, double sampleRate, double cutoff)
{
    for (int i = 0; i < GetSectionCount(order); ++i) {
        double* s = sections + 6 * i;
        detail::BilinearSection(s, s, sampleRate, cutoff);
    }
}

double CascadeMagnitudeAtDC(const double* sections, int count)
{
    double m = 1.0;
    for (int i = 0; i < count; ++i) {
        m *= IIRDesign::BiquadMagnitudeAt(sections + 6 * i, 0.0);
    }
    return m;
}

} // namespace

// A quadratic factor stands for one conjugate pole pair: order 4 gives y = 0.765 for section 0 and
// 1.848 for section 1. In an odd order the last section is the real pole 1 + s, so order 3 gives y
// = 1 and then that factor.
ButterworthFactor ButterworthSection(int section, int order)
{
    if (order % 2 == 1 && section >= (order - 1) / 2) {
        return {1.0, 1.0, 0.0};
    }
    return {1.0, -2.0 * std::cos(((section + 1) * 2.0 + order - 1.0) * std::numbers::pi / (2.0 * order)),
            1.0};
}

void DesignButterworthLowPassAnalog(int order, double* sections, double cutoff)
{
    const double w = 2.0 * std::numbers::pi * cutoff;
    for (int i = 0; i < GetSectionCount(order); ++i) {
        const ButterworthFactor f = ButterworthSection(i, order);
        double* s = sections + 6 * i;
        s[0] = 1.0;
        s[1] = 0.0;
        s[2] = 0.0;
        // Replaces s by s / w, which leaves the gain at DC at 1.
        s[3] = f.x;
        s[4] = f.y / w;
        s[5] = f.z / (w * w);
    }
}

void DesignButterworthHighPassAnalog(int order, double* sections, double cutoff)
{
    const double w = 2.0 * std::numbers::pi * cutoff;
    if (order == 1) {
        const double s[6] = {0.0, 1.0 / w, 0.0, 1.0, 1.0 / w, 0.0};
        std::copy_n(s, 6, sections);
        return;
    }
    for (int i = 0; i < GetSectionCount(order); ++i) {
        const ButterworthFactor f = ButterworthSection(i, order);
        double* s = sections + 6 * i;
        if (f.z == 0.0) {
            // The first-order factor as s / (w + s), without a common factor s that would leave
            // 0 / 0 at DC.
            const double first[6] = {0.0, 1.0, 0.0, w, 1.0, 0.0};
            std::copy_n(first, 6, s);
            continue;
        }
        // Replaces s by w / s and multiplies through by s^2, which reverses the factor's
        // coefficients and leaves s^2 as numerator.
        s[0] = 0.0;
        s[1] = 0.0;
        s[2] = 1.0;
        s[3] = f.z * w * w;
        s[4] = f.y * w;
        s[5] = f.x;
    }
}

void DesignButterworthLowPassBilinear(int order, double* sections, double sampleRate, double cutoff)
{
    DesignButterworthLowPassAnalog(order, sections, cutoff);
    Bilinear(order, sections, sampleRate, cutoff);
}

void DesignButterworthHighPassBilinear(int order, double* sections, double sampleRate, double cutoff)
{
    DesignButterworthHighPassAnalog(order, sections, cutoff);
    Bilinear(order, sections, sampleRate, cutoff);
}

void DesignButterworthLowPassMatched(IIRDesign& designer, int order, double* sections, double cutoff)
{
    // Clamped before the count is taken, so order 0 still writes one section.
    order = std::clamp(order, 1, IIRDesign::kMaxOrder);
    const int count = GetSectionCount(order);
    DesignButterworthLowPassAnalog(order, sections, cutoff);
    // Order 4 at 1 kHz with a 48 kHz designer gives min(48000, 5000) = 5000.
    const float rate = std::min(static_cast<float>(designer.GetSampleRate()),
                                static_cast<float>((order * 0.5 + 3.0) * cutoff));
    designer.FitAnalogCascade(sections, sections, count, DesignRateOption(rate));
    const double dc = CascadeMagnitudeAtDC(sections, count);
    // The cascade's gain is the product of its sections, so dividing one numerator corrects the
    // whole. A zero or non-finite gain is left alone, as dividing by it would spoil the
    // coefficients.
    if (dc > 0.0 && std::isfinite(dc)) {
        sections[0] /= dc;
        sections[1] /= dc;
        sections[2] /= dc;
    }
}

void DesignButterworthHighPassMatched(IIRDesign& designer, int order, double* sections, double cutoff)
{
    order = std::clamp(order, 1, IIRDesign::kMaxOrder);
    const int count = GetSectionCount(order);
    DesignButterworthHighPassAnalog(order, sections, cutoff);
    const double tenth = 0.1 * order;
    // Order 4 at 1 kHz gives (0.16 + 0.4) * 1000 = 560.
    designer.FitAnalogCascade(sections, sections, count,
                              DesignRateOption(static_cast<float>((tenth * tenth + 0.4) * cutoff)));
}

} // namespace DSP::Filter
