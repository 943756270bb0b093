#pragma once

#include "dsp/meters/ResultBase.h"

#include <cstdint>
#include <vector>

// Level results reach an instance only from a peer; no local element fills them. Plain values, read
// and written on the thread that handles the stream.
namespace MeterResults {

// One channel's level, peak, loudness, loudness-range and clip statistics, as the publishing peer
// computed them.
struct LevelRecord {
    float fPPMLevel = 0.0f;
    float fPPMPeak = 0.0f;
    float fInfPeak = 0.0f;
    float fPPMPeakAcrossChannels = 0.0f;
    float fKSystemPPMLevel = 0.0f;
    float fKSystemPPMPeak = 0.0f;
    float fKSystemInfPeak = 0.0f;
    float fRMSLevel = 0.0f;
    float fRMSPeak = 0.0f;
    float fInfRMSPeak = 0.0f;
    float fKSystemRMSLevel = 0.0f;
    float fKSystemRMSPeak = 0.0f;
    float dBLRALo = -400.0f;
    float dBLRAHi = -400.0f;
    float dBDlgLRALo = -400.0f;
    float dBDlgLRAHi = -400.0f;
    float fLoudM = 0.0f;
    float fLoudS = 0.0f;
    float fLoudI = 0.0f;
    float fLoudD = 0.0f;
    float fLoudMPeak = 0.0f;
    float fInfLM = -400.0f;
    float fInfLS = -400.0f;
    float fInfLI = -400.0f;
    float fInfLD = -400.0f;
    float fLeqM = 0.0f;
    float fLeqS = 0.0f;
    float fLeqI = 0.0f;
    float fLUFSMulReferenceOffset = 0.0f;
    bool bClip = false;
    bool bLoudnessClip = false;
    std::uint32_t uNumClips = 0;
    float fMaxPeak = 0.0f;
    float fMaxTruePeak = 0.0f;
    float fInfRMS = 0.0f;
    float fMaxRMS = 0.0f;
    float fMinRMS = 0.0f;
    float fDCOffset = 0.0f;

    bool operator==(const LevelRecord&) const = default;
};

} // namespace MeterResults

namespace DSP::Meter::Level {

class LevelResult : public ResultBase {
public:
    static constexpr std::uint32_t kDefaultChannels = 24;

    // The object and one record per element of fLevelData (uNumChannels does not enter).
    std::uint32_t GetDataSize() const override
    {
        return static_cast<std::uint32_t>(sizeof(LevelResult)) +
               static_cast<std::uint32_t>(fLevelData.size()) *
                   static_cast<std::uint32_t>(sizeof(MeterResults::LevelRecord));
    }

    std::uint32_t uSampleFrames = 0;
    std::uint32_t uNumChannels = 0;
    std::vector<MeterResults::LevelRecord> fLevelData = std::vector<MeterResults::LevelRecord>(kDefaultChannels);
};

} // namespace DSP::Meter::Level
