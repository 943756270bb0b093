#pragma once

#include "platform/vector/VectorTypes.h"

#include <cstdint>

// Fast Fourier transforms of 2^order points: real input (float or double) with its spectrum in CCS
// layout (bins 0..N/2 as interleaved re/im pairs: N + 2 values, 2 for N = 1) or Pack layout (R0, R1, I1, ...,
// R(N/2), N values), and interleaved complex input. Forward transforms are unscaled, inverse
// transforms are divided by N, so forward then inverse returns the input.
//
// An FFT set-up is built once into caller memory (FftGetSize, then FftInit) and released with
// FftRelease before that memory is freed. FftInit plans, allocates and takes the process-wide
// planner lock: call it while setting up, never on the audio thread. Transforms take no lock and
// allocate nothing; one FFT set-up may serve several threads at once when each passes its own
// work buffer. Source and destination may be the same array and need no particular alignment: arrays
// off FFTW's SIMD alignment pass through the work buffer, so the results do not depend on placement.
namespace XqPlatform::Vector {

inline constexpr int kMaxFftOrder = 22;

enum class FftKind : int {
    RealFloat = 0,
    RealDouble = 1,
    ComplexFloat = 2,
    ComplexDouble = 3,
};

struct FftSizes {
    std::uint32_t specBytes = 0; // caller memory that holds the FFT set-up
    std::uint32_t initBytes = 0; // scratch for FftInit (0: none needed)
    std::uint32_t workBytes = 0; // scratch that every transform needs
};

class FftSpec;

// FftOrderError (and nothing sized) for an order outside 0..kMaxFftOrder.
Status FftGetSize(FftKind kind, int order, FftSizes* sizes);

// Builds the FFT set-up into specMemory (specBytes from FftGetSize; any alignment) and returns
// it through fftSpec. initBuffer may be null when initBytes is 0. Set-up thread only.
Status FftInit(FftKind kind, int order, void* specMemory, std::uint32_t specBytes, void* initBuffer,
               FftSpec** fftSpec);

// Releases what FftInit planned; the FFT set-up memory may be freed afterwards. Null is ignored.
void FftRelease(FftSpec* fftSpec);

int FftOrder(const FftSpec* fftSpec);
FftKind FftKindOf(const FftSpec* fftSpec);

// Measured plans, for FFT set-ups made from then on (off by default: estimated plans only). FftInit
// still returns at once: it takes measured plans when this machine's wisdom (kept in the user's
// cache folder) has them, else estimated ones, and a low-priority background job of the process
// thread pool measures what is missing, keeps it in the cache folder and swaps the measured plans
// in; transforms running meanwhile finish on the plans they started with. Measured plans may round
// differently (by a few ulps). Any thread.
void FftEnableMeasuredPlans(bool enable);
// Whether the set-up runs measured plans. Any thread; no lock.
bool FftHasMeasuredPlans(const FftSpec* fftSpec);
// Blocks until the background job has nothing left to do (true) or the time is up (false).
// Never the audio thread.
bool FftWaitForMeasuredPlans(std::int64_t timeoutMilliseconds);

// Real transforms; the work buffer holds at least workBytes. An FFT set-up of the other kind or precision
// returns BadArgumentError.
Status FftForwardRToCCS(const FftSpec* fftSpec, const float* src, float* dst, void* work);
Status FftInverseCCSToR(const FftSpec* fftSpec, const float* src, float* dst, void* work);
Status FftForwardRToCCS(const FftSpec* fftSpec, const double* src, double* dst, void* work);
Status FftInverseCCSToR(const FftSpec* fftSpec, const double* src, double* dst, void* work);
Status FftForwardRToPack(const FftSpec* fftSpec, const float* src, float* dst, void* work);
Status FftInversePackToR(const FftSpec* fftSpec, const float* src, float* dst, void* work);
Status FftForwardRToPack(const FftSpec* fftSpec, const double* src, double* dst, void* work);
Status FftInversePackToR(const FftSpec* fftSpec, const double* src, double* dst, void* work);

// Complex transforms of N interleaved values.
Status FftForwardCToC(const FftSpec* fftSpec, const Complex32* src, Complex32* dst, void* work);
Status FftInverseCToC(const FftSpec* fftSpec, const Complex32* src, Complex32* dst, void* work);
Status FftForwardCToC(const FftSpec* fftSpec, const Complex64* src, Complex64* dst, void* work);
Status FftInverseCToC(const FftSpec* fftSpec, const Complex64* src, Complex64* dst, void* work);
// The inverse not divided by N, for callers that fold 1/N into their own factors: it saves the
// scaling pass, and aligned arrays apart from each other need no staging either.
Status FftInverseCToCUnscaled(const FftSpec* fftSpec, const Complex32* src, Complex32* dst, void* work);
Status FftInverseCToCUnscaled(const FftSpec* fftSpec, const Complex64* src, Complex64* dst, void* work);

} // namespace XqPlatform::Vector
