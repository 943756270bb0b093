#pragma once

#include <vector>

namespace UI {

// Smooths a spectrum vector over a width that grows with frequency: value k >= 1 gets the
// coefficient 1 - exp(-1 / d), d = b L (2^S)^(b - log2(n / 4)), b = log2 k, applied in one forward
// and one backward one-pole pass. Any thread; allocates the result.
std::vector<float> SmoothOctaves(const std::vector<float>& x, float lengthOctaves, float slope);

} // namespace UI
