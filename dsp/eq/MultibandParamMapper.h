#pragma once

#include <cstdint>

namespace DSP {

// Index layout of an element with global parameters followed by per-band parameters, kind by
// kind: kind k of band b sits at k for a global kind, otherwise at G + (k - G) N + b.
// Pure arithmetic; any thread.
class MultibandParamMapper {
public:
    MultibandParamMapper(std::uint32_t bandCount, std::uint32_t globalCount, std::uint32_t perBandCount)
        : m_bandCount(bandCount), m_globalCount(globalCount), m_perBandCount(perBandCount)
    {
    }

    std::uint32_t GetParamIndex(std::uint32_t kind, std::uint32_t band) const
    {
        if (kind < m_globalCount)
            return kind;
        return m_globalCount + (kind - m_globalCount) * m_bandCount + band;
    }
    std::uint32_t GetNumBands() const { return m_bandCount; }
    std::uint32_t GetNumGlobalParams() const { return m_globalCount; }
    std::uint32_t GetNumParamsPerBand() const { return m_perBandCount; }

private:
    std::uint32_t m_bandCount;
    std::uint32_t m_globalCount;
    std::uint32_t m_perBandCount;
};

} // namespace DSP
