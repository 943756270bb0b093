#pragma once

#include "XqBase/Util/DecibelKernels.h"

#include <cstdint>
#include <vector>

// Numbers of the classifier front end, the stem separator and the fast level conversions,
// computed at load in single precision. Read-only afterwards; any thread, no allocation except
// SlaneyMelBandEdges.
namespace PluginCore {

extern const float kMelLogStep;                  // ln(6.4) / 27
extern const float kStemSeparatorLevelThreshold; // e^-5.7564626, -50 dB

// The level conversions' factors, held once by the decibel kernels.
inline const float& kDBToLog2Exponent = DSP::kDBToLog2; // log2(10) / 20
inline const float& kLog2ToDB = DSP::kLog2ToDB;         // 20 / log2(10)

// The mel scale in its Slaney form: linear below 1000 Hz, logarithmic above.
float SlaneyHzToMel(float hz) noexcept;
float SlaneyMelToHz(float mel) noexcept;
// `count` frequencies at equal mel steps from `lowHz` to `highHz`, both ends included.
std::vector<float> SlaneyMelBandEdges(float lowHz, float highHz, std::uint32_t count);

// The stem separator's post-processing: a setting moves linearly from `normal` (level at the
// threshold or above) to `alternative` (level 0).
float StemSeparatorSetting(float level, float normal, float alternative) noexcept;

} // namespace PluginCore
