#pragma once

#include <cstdint>

// The processor's SSE control and status register around DSP and UI code: flush-to-zero,
// denormals-are-zero and the masks of the denormal, divide-by-zero, overflow and underflow
// exceptions. Every operation works on the calling thread's register only; no lock, no allocation.
class FloatingPointMode {
public:
    // Flush-to-zero (0x8000), the four exception masks (0x0F00: denormal, divide-by-zero, overflow,
    // underflow) and denormals-are-zero (0x0040).
    static constexpr std::uint32_t kFlushToZero = 0x8000;
    static constexpr std::uint32_t kDenormalsAreZero = 0x0040;
    static constexpr std::uint32_t kExceptionMasks = 0x0F00;
    static constexpr std::uint32_t kProcessingBits = kFlushToZero | kExceptionMasks | kDenormalsAreZero;

    static std::uint32_t Read();
    static void Write(std::uint32_t mode);
    // Sets the processing bits; returns the mode in force before.
    static std::uint32_t EnterProcessingMode();
};

// Processing mode for the lifetime of the scope; the previous mode comes back at its end, also when
// the scope is left by an exception.
class ScopedProcessingFloatMode {
public:
    ScopedProcessingFloatMode() : m_saved(FloatingPointMode::EnterProcessingMode()) {}
    ~ScopedProcessingFloatMode() { FloatingPointMode::Write(m_saved); }
    ScopedProcessingFloatMode(const ScopedProcessingFloatMode&) = delete;
    ScopedProcessingFloatMode& operator=(const ScopedProcessingFloatMode&) = delete;

private:
    std::uint32_t m_saved;
};
