#pragma once

// The band shelf: a second-order Butterworth-like shelf mapped onto a band by the low-pass to
// band-pass transform, as two analog sections (six values each, ascending powers of s, rad/s).
// The gain in dB is reached at the centre and 0 dB far from it; the bandwidth is in octaves; the
// shape parameter (at least 0.5001) sets the damping of the prototype to 1 / shape.
// Pure function: any thread, no allocation.
namespace DSP {

void BandShelfSections(double* sections, double centre, double gain, double shape, double bandwidthOctaves);

} // namespace DSP
