#pragma once

namespace DSP::Filter::detail {

// The component-modelled low shelf for a linear level (>= 1) of its boost; cut inverts it.
void PassiveLowShelfFromLevel(double* section, double frequency, double level, double character, bool cut);

} // namespace DSP::Filter::detail
