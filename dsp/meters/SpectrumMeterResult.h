#pragma once

#include "dsp/meters/ResultBase.h"

#include <cstdint>
#include <vector>

// Spectrum results reach an instance only from a peer; no local element fills them. A plain value,
// read and written on the thread that handles the stream.
namespace DSP::Meter::SpectrumMeter {

class SpectrumMeterResult : public ResultBase {
public:
    // The object and 4 bytes per element of the five spectra, in 32-bit arithmetic.
    std::uint32_t GetDataSize() const override
    {
        const std::uint32_t elements =
            static_cast<std::uint32_t>(fMidResults.size()) + static_cast<std::uint32_t>(fSideResults.size()) +
            static_cast<std::uint32_t>(fLeftResults.size()) + static_cast<std::uint32_t>(fRightResults.size()) +
            static_cast<std::uint32_t>(fMaxResults.size());
        return static_cast<std::uint32_t>(sizeof(SpectrumMeterResult)) + 4u * elements;
    }

    std::vector<float> fMidResults;
    std::vector<float> fSideResults;
    std::vector<float> fLeftResults;
    std::vector<float> fRightResults;
    std::vector<float> fMaxResults;
    std::uint32_t uBands = 0;
    std::uint32_t uGenCount = 0;
    std::uint32_t uFFTSize = 0;
};

} // namespace DSP::Meter::SpectrumMeter
