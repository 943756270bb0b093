#include "PluginCore/SpectrumConstants.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace PluginCore {

// The containers and texts below are made on the heap and never destroyed: instances that a
// host ends from an exit handler still read them, also when the core was loaded after that
// handler was set.
const std::vector<float>& kSpectrumFrequencyTicks =
    *new std::vector<float>{60, 100, 300, 600, 1000, 3000, 6000, 10000};
const std::vector<float>& kSpectrumFrequencyTicksLabels =
    *new std::vector<float>{60, 100, 300, 600, 1000, 3000, 6000, 10000};
const std::vector<float>& kSpectrumGridMagnitudeTicks = *new std::vector<float>{0};
const std::vector<float>& kSpectrumMagnitudeTicks = *new std::vector<float>{-20, -40, -60, -80, -100};

const float kSpectrumPresenceThreshold = std::exp(-20.723267f);
const float kMeterBandOffset = std::exp(-3.4538777f);

std::vector<String> SpectrumStreamNames(std::span<const String> given)
{
    if (!given.empty())
        return {given.begin(), given.end()};
    const std::string format(kSpectrumStreamNameFormat.View());
    return {String(fmt::format(fmt::runtime(format), "0")), String(fmt::format(fmt::runtime(format), "1"))};
}

bool HasSpectrumContent(std::span<const float> spectrum) noexcept
{
    return std::any_of(spectrum.begin(), spectrum.end(),
                       [](float v) { return v > kSpectrumPresenceThreshold; });
}

} // namespace PluginCore
