#pragma once

#include <cstdint>

// The exported sample-rate converter. Modules outside the core use it through this header alone:
// the factory, the destroyer, the settings record and the engine's virtual operations.
#ifndef XQ_EXPORT
#define XQ_EXPORT __attribute__((visibility("default")))
#endif

namespace XqResampler {

// Prototype low-pass settings. Create accepts length 0..4000, maxCoefficients 10000..2000000,
// cutoff 0.5..2.0, attenuation 50..200 dB and phase 0..1 (all inclusive).
struct FilterParams {
    // Half length of the prototype in taps at the lower rate.
    std::uint32_t length;
    // Bound of the polyphase table; beyond it the phases are thinned.
    std::uint32_t maxCoefficients;
    // 1.0 puts the pass-band edge at the lower rate's Nyquist frequency.
    float cutoff;
    // Stop-band attenuation in dB (sets the Kaiser window).
    float attenuation;
    // 1 linear phase, 0 minimum phase, between: linear in the lower pass band, minimum above.
    float phase;
};

enum BufferingMode : std::uint32_t {
    // Every Process consumes exactly the block size; the output count varies.
    FixedInput = 0,
    // Every Process produces exactly the block size; any non-zero value means this mode.
    FixedOutput = 1,
};

// One thread at a time calls an engine's operations; separate engines are independent. Process and
// GetBlockFrameCount never allocate or lock (audio-thread safe); Initialize allocates.
class ResamplerEngine {
public:
    // Redesigns the filters for the creation rates, channels, mode and block, then resets.
    virtual void Initialize(const FilterParams& params) = 0;
    // True when the coefficient bound left fewer phases than the exact ratio needs.
    virtual bool IsRatioApproximated() = 0;
    // Back to the state right after creation.
    virtual void Reset() = 0;
    // Delay of the output against the input in output frames; 0 for equal rates.
    virtual std::uint32_t GetLatency() = 0;
    // Largest frame count of the variable side of one call.
    virtual std::uint32_t GetMaxFrameCount() = 0;
    // Frames of the variable side for the call `callsAhead` calls from now (0 = the next call).
    virtual std::uint32_t GetBlockFrameCount(std::uint32_t callsAhead) = 0;
    // One block; one pointer per channel on each side. The fixed side holds the block size, the
    // variable side at least GetMaxFrameCount frames.
    virtual void Process(const double* const* inputs, double* const* outputs) = 0;
    virtual void Process(const float* const* inputs, float* const* outputs) = 0;
    virtual ~ResamplerEngine() = default;

    // Stores a new engine in *result, or null when a setting is out of range, a rate is 0, the
    // conversion would need tables or buffers beyond kMaxEngineBytes, or memory runs out. Does
    // nothing when result is null. The first argument is ignored.
    XQ_EXPORT static void Create(std::uint32_t unused, ResamplerEngine** result, std::uint32_t inputRate,
                                 std::uint32_t outputRate, std::uint32_t channels, BufferingMode mode,
                                 std::uint32_t blockSize, const FilterParams& params);
    // Deletes an engine made by Create; null is ignored.
    XQ_EXPORT static void Destroy(ResamplerEngine* engine);
};

// {60, 500000, 1.0, 175.0, 1.0}
XQ_EXPORT FilterParams GetDefaultFilterParams();
// Settings for a quality in 0..1 (clamped): attenuation 100 + 100 q, length q * 300 * sqrt(q).
XQ_EXPORT FilterParams ComputeFilterParams(float quality);

// Upper bound of an engine's tables, coefficients and buffers together; Create refuses beyond it.
inline constexpr std::uint64_t kMaxEngineBytes = 256ull << 20;

} // namespace XqResampler
