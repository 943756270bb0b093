/*
 * Derives an FFT order from a length by repeated doubling.
 */
#include "dsp/fft/FFTImpl.h"

namespace DSP {

unsigned FFTOrder(unsigned length)
{
    unsigned order = 0;
    // Held in 64 bits so that lengths above 2^31 still end the loop.
    std::uint64_t power = 1;
    while (power < length) {
        power *= 2;
        ++order;
    }
    return order;
}

} // namespace DSP
