#pragma once

#include "platform/vector/CpuFeatures.h"
#include "platform/vector/VectorTypes.h"

#include <cstdint>

// IIR and FIR filter states in caller memory. T is float or double.
// Size queries and Init: set-up (no allocation: the caller supplies the memory). Filtering: one
// thread per state, no allocation, no lock. Orders, section counts, tap counts and rate factors
// outside the supported range return SizeError / BadArgumentError and size nothing.
namespace XqPlatform::Vector {

inline constexpr int kMaxIirOrder = 64;
inline constexpr int kMaxFirTaps = 1 << 20;

// IIR: direct form of order N (taps b0..bN, a0..aN) or a cascade of N biquads (b0 b1 b2 a0 a1 a2
// per section). Taps are normalised by a0 (a0 = 0 is refused). The delay line holds N values for
// the direct form and 2 per section for biquads; a null delay line means zeros.
enum class IirForm : int { BiQuad = 0, Direct = 1 };
template <typename T> class IirState;
template <typename T> Status IirGetStateSize(IirForm form, int order, int* bytes);
template <typename T>
Status IirInit(IirForm form, IirState<T>** state, const T* taps, int order, const T* delayLine, void* memory);
template <typename T> Status Iir(const T* src, T* dst, int len, IirState<T>* state);
template <typename T> Status IirSetDelayLine(IirState<T>* state, const T* delayLine);
template <typename T> Status IirGetDelayLine(const IirState<T>* state, T* delayLine);

// Second-order cascades (BiQuad form of up to kMaxFusedSections sections, or Direct form of order
// 2 as one section) over several channels, one double state per channel, all with the same section
// count: channels in pairs side by side, every section per sample, double inside. The sums are
// grouped so that less of each waits on the previous output; the results stay within double
// rounding of converting to double, Iir and converting back, and the states carry over to and
// from Iir. Each channel's dst is its own src or an array no other channel reads. Other states:
// BadArgumentError, nothing done. Kernels::Baseline keeps to the baseline build of the kernels,
// whose results the wider builds (AVX2, where the processor has it) give bit for bit.
inline constexpr int kMaxFusedSections = 4;
Status IirSections(const float* const* src, float* const* dst, int len, int channels,
                   IirState<double>* const* states, Kernels kernels = Kernels::Best);
Status IirSections(const double* const* src, double* const* dst, int len, int channels,
                   IirState<double>* const* states, Kernels kernels = Kernels::Best);

// Single-rate FIR: y[n] = sum taps[k] x[n - k]. The delay lines hold the last tapsLen - 1 inputs,
// oldest first; filtering reads dlySrc and writes dlyDst, two different buffers (ping-pong).
// src and dst may be the same array.
template <typename T> class FirSpec;
Status FirSRGetSize(int tapsLen, int elementBytes, int* specBytes, int* bufferBytes);
template <typename T> Status FirSRInit(const T* taps, int tapsLen, FirSpec<T>** fftSpec, void* memory);
template <typename T>
Status FirSR(const T* src, T* dst, int len, const FirSpec<T>* fftSpec, const T* dlySrc, T* dlyDst,
             void* buffer);

// Multi-rate FIR: the input upsampled by upFactor (sample at phase upPhase), filtered and
// decimated by downFactor (keeping phase downPhase). Each iteration consumes downFactor inputs
// and produces upFactor outputs; the delay lines hold ceil(tapsLen / upFactor) inputs, oldest first,
// in two different buffers; src and dst must not overlap.
template <typename T> class FirMRSpec;
Status FirMRGetSize(int tapsLen, int upFactor, int downFactor, int elementBytes, int* specBytes,
                    int* bufferBytes);
template <typename T>
Status FirMRInit(const T* taps, int tapsLen, int upFactor, int upPhase, int downFactor, int downPhase,
                 FirMRSpec<T>** fftSpec, void* memory);
template <typename T>
Status FirMR(const T* src, T* dst, int iterations, const FirMRSpec<T>* fftSpec, const T* dlySrc, T* dlyDst,
             void* buffer);

} // namespace XqPlatform::Vector
