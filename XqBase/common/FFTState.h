#pragma once

#include "platform/vector/AlignedMemory.h"
#include "platform/vector/Fft.h"

#include <cstdint>
#include <vector>

namespace IPP {

// Bytes whose storage comes from the vector library's 64-byte aligned allocator.
using ByteVector = std::vector<std::uint8_t, XqPlatform::Vector::AlignedAllocator<std::uint8_t>>;

// The single-precision real FFT state of one order: forward unscaled, inverse scaled by 1/2^order.
// Immutable once made: any number of threads may transform with it at once, each with its own work
// buffer of workBufferSize bytes. Destroying it releases the FFT set-up (set-up thread only).
struct FFTState_Float {
    FFTState_Float() = default;
    ~FFTState_Float();
    FFTState_Float(const FFTState_Float&) = delete;
    FFTState_Float& operator=(const FFTState_Float&) = delete;

    ByteVector specificationStorage;
    std::uint32_t workBufferSize = 0;
    XqPlatform::Vector::FftSpec* fftSpec = nullptr; // inside specificationStorage
};

// Makes the state of 2^order points into slot (replacing nothing: slot is expected to be null).
// Orders the vector library does not support leave slot null and return false; no memory is sized
// for them. Allocates and plans: set-up threads only. A failed allocation throws std::bad_alloc
// and leaves slot untouched.
bool NewFFTState_Float(FFTState_Float*& slot, unsigned int order);

// Frees a state made by NewFFTState_Float; null is ignored.
void DestroyFFTState(FFTState_Float* state);

} // namespace IPP
