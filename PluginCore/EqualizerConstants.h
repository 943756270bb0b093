#pragma once

#include <map>
#include <vector>

// The EQ display's grid, label and ruler lists and the equalizer's design constants. Built at
// load, read-only afterwards; any thread.
namespace PluginCore {

extern const std::vector<float>& kEQFrequencyGrid;   // Hz, 27 values
extern const std::vector<float>& kEQFrequencyLabels; // Hz, 9 values
extern const std::vector<float>& kEQGainGrid;        // dB, -30..16
extern const std::vector<float>& kEQGainRulerCoarse; // dB
extern const std::vector<float>& kEQGainRulerMedium; // dB, -24..14 step 2
extern const std::vector<float>& kEQGainRulerFine;   // dB, -30..16
// Ruler length key to the ticks drawn from that length on: 0, 830, 1714.
extern const std::map<float, std::vector<float>>& kEQGainRuler;
// The tick lists a ruler of this size measure draws, in ascending key order.
std::vector<const std::vector<float>*> EQGainRulerTicks(float sizeMeasure);

// The brick-wall shapes' elliptic discrimination k1 (0.025 dB ripple, 90 dB stop band) and the
// selectivity k of order 12 that follows from it.
extern const double kBrickwallDiscrimination;
extern const double kBrickwallSelectivity;

extern const double kSqrtHalf;     // dynamic EQ band design
extern const float kSqrtHalfFloat; // dynamic EQ band filter
extern const float kSqrtTwoFloat;  // dynamic EQ band filter

} // namespace PluginCore
