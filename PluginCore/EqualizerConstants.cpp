/*
 * Fills the equalizer display's value lists, picks the ruler lists for a given size and works out
 * the fixed numbers of the filter design. The initialisers run from top to bottom and the ruler
 * map copies the three tick lists, so those must stay defined above it.
 */
#include "PluginCore/EqualizerConstants.h"

#include "dsp/filters/EllipticDesign.h"

#include <cmath>

namespace PluginCore {

namespace {
// Both ends count when the step lands on them: -24 to 14 by 2 gives 20 values. The step must be
// above zero for the loop to reach its end.
std::vector<float> WholeNumbers(int from, int to, int step)
{
    std::vector<float> values;
    for (int v = from; v <= to; v += step)
        values.push_back(static_cast<float>(v));
    return values;
}
} // namespace

// The containers below are made on the heap and never destroyed: instances that a host ends from
// an exit handler still read them, also when the core was loaded after that handler was set.
const std::vector<float>& kEQFrequencyGrid =
    *new std::vector<float>{20,  30,  40,  50,   60,   70,   80,   90,   100,  200,  300,  400,  500,  600,
                            700, 800, 900, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000};
const std::vector<float>& kEQFrequencyLabels =
    *new std::vector<float>{20, 50, 100, 200, 500, 1000, 2000, 5000, 10000};
const std::vector<float>& kEQGainGrid = *new std::vector<float>(WholeNumbers(-30, 16, 1));
const std::vector<float>& kEQGainRulerCoarse = *new std::vector<float>{-24, -18, -12, -6, 0, 6, 10};
const std::vector<float>& kEQGainRulerMedium = *new std::vector<float>(WholeNumbers(-24, 14, 2));
const std::vector<float>& kEQGainRulerFine = *new std::vector<float>(WholeNumbers(-30, 16, 1));
const std::map<float, std::vector<float>>& kEQGainRuler = *new std::map<float, std::vector<float>>{
    {0.0f, kEQGainRulerCoarse}, {830.0f, kEQGainRulerMedium}, {1714.0f, kEQGainRulerFine}};

// The pointers lead to the map's own copies, not to the named lists. A size of 900 passes keys 0
// and 830 and gives two lists, coarse first; a negative size gives none.
std::vector<const std::vector<float>*> EQGainRulerTicks(float sizeMeasure)
{
    std::vector<const std::vector<float>*> lists;
    for (const auto& [key, ticks] : kEQGainRuler) {
        if (key <= sizeMeasure)
            lists.push_back(&ticks);
    }
    return lists;
}

const double kBrickwallDiscrimination = DSP::Filter::Elliptic::EqualizerDiscrimination();
const double kBrickwallSelectivity = DSP::Filter::Elliptic::EqualizerSelectivity();

const double kSqrtHalf = std::sqrt(0.5);
const float kSqrtHalfFloat = std::sqrt(0.5f);
const float kSqrtTwoFloat = std::sqrt(2.0f);

} // namespace PluginCore
