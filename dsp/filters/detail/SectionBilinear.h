#pragma once

#include "dsp/blocks/FilterDesign.h"

namespace DSP::Filter::detail {

// Bilinear transform (prewarped at f) of an analog section written in the second-order layout.
// A section that is first order in disguise (common factor s, or no s^2 terms) maps to a true
// first-order digital section (b2 = a2 = 0): the second-order map would add a pole on the unit
// circle at z = -1 or z = 1, cancelled only on paper.
inline void BilinearSection(double* out, const double* analog, double sampleRate, double f)
{
    double s[6] = {analog[0], analog[1], analog[2], analog[3], analog[4], analog[5]};
    if (s[0] == 0.0 && s[3] == 0.0) {
        s[0] = s[1];
        s[1] = s[2];
        s[2] = 0.0;
        s[3] = s[4];
        s[4] = s[5];
        s[5] = 0.0;
    }
    if (s[2] == 0.0 && s[5] == 0.0) {
        const double first[4] = {s[0], s[1], s[3], s[4]};
        double digital[4];
        DSP::BilinearTransform(digital, first, 1, sampleRate, DSP::OptionalFrequency(f), {});
        out[0] = digital[0];
        out[1] = digital[1];
        out[2] = 0.0;
        out[3] = 1.0;
        out[4] = digital[3];
        out[5] = 0.0;
        return;
    }
    DSP::BilinearTransform(out, s, 2, sampleRate, DSP::OptionalFrequency(f), {});
}

} // namespace DSP::Filter::detail
