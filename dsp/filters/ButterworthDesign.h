#pragma once

namespace DSP {
class IIRDesign;
}

// Butterworth low- and high-pass sections of selectable order: analog prototypes (six values in
// ascending powers of s, numerator then denominator), their prewarped bilinear forms and the
// magnitude-matched forms the IIR equalizer uses. ceil(N/2) sections; an odd order ends with a
// first-order factor. Pure functions (the matched forms use the caller's designer, one thread at
// a time); nothing allocates.
namespace DSP::Filter {

struct ButterworthFactor {
    double x = 1.0;
    double y = 0.0;
    double z = 0.0;
};

inline int GetSectionCount(int order)
{
    return order % 2 == 1 ? (order - 1) / 2 + 1 : order / 2;
}

// The normalised prototype factor x + y s + z s^2 of section i.
ButterworthFactor ButterworthSection(int section, int order);

void DesignButterworthLowPassAnalog(int order, double* sections, double cutoff);
void DesignButterworthHighPassAnalog(int order, double* sections, double cutoff);
void DesignButterworthLowPassBilinear(int order, double* sections, double sampleRate, double cutoff);
void DesignButterworthHighPassBilinear(int order, double* sections, double sampleRate, double cutoff);
// Fitted by the designer; order 1..10. The low-pass has unity gain at DC.
void DesignButterworthLowPassMatched(IIRDesign& designer, int order, double* sections, double cutoff);
void DesignButterworthHighPassMatched(IIRDesign& designer, int order, double* sections, double cutoff);

} // namespace DSP::Filter
