#pragma once

#include "dsp/meters/ResultBase.h"

#include <array>
#include <cstdint>

// Stereo levels reach an instance only from a peer; no local element fills them. A plain value,
// read and written on the thread that handles the stream.
namespace MeterResults {

class SimpleStereoLevelResult : public DSP::Meter::ResultBase {
public:
    // The two levels lie inside the object.
    std::uint32_t GetDataSize() const override { return static_cast<std::uint32_t>(sizeof(SimpleStereoLevelResult)); }

    // One level per channel of the pair, element 0 first.
    std::array<float, 2> fLevels{};
};

} // namespace MeterResults
