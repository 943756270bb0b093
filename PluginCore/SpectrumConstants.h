#pragma once

#include "XqBase/common/String.h"

#include <span>
#include <vector>

// Names both sides of a data link agree on, the spectrum view's default ticks and two drawing
// thresholds. Built at load, read-only afterwards; any thread.
namespace PluginCore {

using XqCore::Private::String;

// Made on the heap and never destroyed: instances that a host ends from an exit handler still
// read them, also when the core was loaded after that handler was set.
inline const String& kAudioDataChannelName = *new String("Audio Data");
inline const String& kReadoutUnitSuffix = *new String(" dB");
inline const String& kSpectrumStreamNameFormat = *new String("SmoothNDimAudioDataStream {}");

extern const std::vector<float>& kSpectrumFrequencyTicks;       // Hz
extern const std::vector<float>& kSpectrumFrequencyTicksLabels; // Hz
extern const std::vector<float>& kSpectrumGridMagnitudeTicks;   // dB
extern const std::vector<float>& kSpectrumMagnitudeTicks;       // dB

// e^-20.723267 (about -180 dB) and e^-3.4538777 (10^-1.5), in single precision.
extern const float kSpectrumPresenceThreshold;
extern const float kMeterBandOffset;

// The stream names a spectrum view uses: the given ones, or the format with "0" and "1".
std::vector<String> SpectrumStreamNames(std::span<const String> given);
// At least one value lies strictly above the presence threshold.
bool HasSpectrumContent(std::span<const float> spectrum) noexcept;

} // namespace PluginCore
