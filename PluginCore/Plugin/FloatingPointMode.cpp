/*
 * Reads and writes the calling thread's SSE control register.
 */
#include "PluginCore/Plugin/FloatingPointMode.h"

#include <xmmintrin.h>

std::uint32_t FloatingPointMode::Read()
{
    return _mm_getcsr();
}

void FloatingPointMode::Write(std::uint32_t mode)
{
    _mm_setcsr(mode);
}

std::uint32_t FloatingPointMode::EnterProcessingMode()
{
    const std::uint32_t saved = _mm_getcsr();
    // The OR leaves the other bits, such as the rounding mode, unchanged.
    _mm_setcsr(saved | kProcessingBits);
    return saved;
}
