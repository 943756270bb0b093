#pragma once

// Component-modelled shelving sections and the two controls of a bass/treble tone stack, as
// analog sections in ascending powers of s (six values: numerator then denominator; the treble
// shelf is first order: num0, num1, den0, den1), and the passive shelves' prewarped digital forms.
// Gains in dB. Pure functions: any thread, no allocation.
namespace DSP::Filter {

// character: 0..1. Identity below 0.01 dB; a cut is the exact inverse of the same boost.
void DesignPassiveLowShelfAnalog(double* section, double frequency, double gain, double character);
// The low shelf mirrored about the frequency (s -> w^2 / s).
void DesignPassiveHighShelfAnalog(double* section, double frequency, double gain, double character);
void DesignPassiveLowShelf(double* section, double sampleRate, double frequency, double gain,
                           double character);
void DesignPassiveHighShelf(double* section, double sampleRate, double frequency, double gain,
                            double character);

// DC gain twice the (clamped) gain in dB; flat at high frequencies.
void DesignToneBassShelfAnalog(double* section, double frequency, double gain, double lower, double upper);
// First order: DC gain 1, high-frequency gain of `gain` dB.
void DesignToneTrebleShelfAnalog(double* section, double frequency, double gain);

} // namespace DSP::Filter
