/*
 * Builds and deletes the converter behind the exported interface and supplies its settings. Create
 * reports failure only through a null result.
 */
#include "dsp/filters/ResamplerEngine.h"

#include "dsp/filters/XqResamplerImpl.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace XqResampler {

void ResamplerEngine::Create(std::uint32_t /*unused*/, ResamplerEngine** result, std::uint32_t inputRate,
                             std::uint32_t outputRate, std::uint32_t channels, BufferingMode mode,
                             std::uint32_t blockSize, const FilterParams& params)
{
    if (result == nullptr) {
        return;
    }
    *result = nullptr;
    const bool fixedInput = mode == FixedInput;
    // Checked before construction, so refused settings allocate no engine.
    if (!XqResamplerImpl::EstimateBytes(inputRate, outputRate, channels, blockSize, fixedInput, params)) {
        return;
    }
    // An exception from the constructor or the allocation ends here as a null result instead of
    // reaching the caller.
    try {
        *result = new XqResamplerImpl(inputRate, outputRate, channels, blockSize,
                                      fixedInput ? FixedInput : FixedOutput, params);
    } catch (...) {
        *result = nullptr;
    }
}

void ResamplerEngine::Destroy(ResamplerEngine* engine)
{
    delete engine;
}

FilterParams GetDefaultFilterParams()
{
    return FilterParams{60, 500000, 1.0f, 175.0f, 1.0f};
}

FilterParams ComputeFilterParams(float quality)
{
    FilterParams params = GetDefaultFilterParams();
    const float q = std::clamp(quality, 0.0f, 1.0f);
    params.attenuation = 100.0f + 100.0f * q;
    // Length grows as q to the power 1.5: q = 0.25 gives 0.25 * 300 * 0.5 = 37.5, rounded to 38.
    params.length = static_cast<std::uint32_t>(std::lround(q * 300.0f * std::sqrt(q)));
    return params;
}

} // namespace XqResampler
