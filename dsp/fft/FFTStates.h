#pragma once

#include "XqBase/common/FFTState.h"
#include "dsp/fft/IPP.h"
#include "platform/vector/Fft.h"

#include <memory>

// FFT states of every kind the system transforms with. A state holds one initialised
// FFT set-up of 2^order points; it is immutable once made, so several threads may transform
// with one state at once, each passing its own work buffer of workBufferSize bytes.
// Making and destroying states allocates and plans: set-up threads only. Transforms: any thread,
// no allocation, no lock.
namespace IPP {

// Split is 1 for the complex kinds whose transforms take separate real and imaginary arrays.
template <XqPlatform::Vector::FftKind Kind, int Split = 0> struct FFTStateOfKind {
    FFTStateOfKind() = default;
    ~FFTStateOfKind() { XqPlatform::Vector::FftRelease(fftSpec); }
    FFTStateOfKind(const FFTStateOfKind&) = delete;
    FFTStateOfKind& operator=(const FFTStateOfKind&) = delete;

    ByteVector specificationStorage;
    std::uint32_t workBufferSize = 0;
    XqPlatform::Vector::FftSpec* fftSpec = nullptr;
};

using FFTState_Double = FFTStateOfKind<XqPlatform::Vector::FftKind::RealDouble>;
using FFTState_Complex_Float_Interleaved = FFTStateOfKind<XqPlatform::Vector::FftKind::ComplexFloat>;
using FFTState_Complex_Double_Interleaved = FFTStateOfKind<XqPlatform::Vector::FftKind::ComplexDouble>;
// Their work buffers also hold the interleaved copy the transform runs on.
using FFTState_Complex_Float = FFTStateOfKind<XqPlatform::Vector::FftKind::ComplexFloat, 1>;
using FFTState_Complex_Double = FFTStateOfKind<XqPlatform::Vector::FftKind::ComplexDouble, 1>;

void DestroyFFTState(FFTState_Double* state);
void DestroyFFTState(FFTState_Complex_Float_Interleaved* state);
void DestroyFFTState(FFTState_Complex_Double_Interleaved* state);
void DestroyFFTState(FFTState_Complex_Float* state);
void DestroyFFTState(FFTState_Complex_Double* state);

template <typename State> struct FFTStateDeleter {
    void operator()(State* state) const { DestroyFFTState(state); }
};
template <typename State> using FFTStatePointer = std::unique_ptr<State, FFTStateDeleter<State>>;

// The largest order the library transforms.
inline constexpr unsigned kMaxFFTOrder = static_cast<unsigned>(XqPlatform::Vector::kMaxFftOrder);

// A new state of 2^order points. Orders the library does not support are refused (null, nothing
// sized); a failed allocation throws std::bad_alloc.
template <typename State> FFTStatePointer<State> AllocateFFTState(unsigned order);
template <> FFTStatePointer<FFTState_Float> AllocateFFTState<FFTState_Float>(unsigned order);
template <> FFTStatePointer<FFTState_Double> AllocateFFTState<FFTState_Double>(unsigned order);
template <>
FFTStatePointer<FFTState_Complex_Float_Interleaved>
AllocateFFTState<FFTState_Complex_Float_Interleaved>(unsigned order);
template <>
FFTStatePointer<FFTState_Complex_Double_Interleaved>
AllocateFFTState<FFTState_Complex_Double_Interleaved>(unsigned order);
template <> FFTStatePointer<FFTState_Complex_Float> AllocateFFTState<FFTState_Complex_Float>(unsigned order);
template <>
FFTStatePointer<FFTState_Complex_Double> AllocateFFTState<FFTState_Complex_Double>(unsigned order);

// The slot form: replaces what the slot held and returns it.
template <typename State>
FFTStatePointer<State>& AllocateFFTState(FFTStatePointer<State>& slot, unsigned order)
{
    slot = AllocateFFTState<State>(order);
    return slot;
}

// A shared state whose last owner destroys it.
template <typename State> std::shared_ptr<State> MakeSharedFFTState(unsigned order)
{
    FFTStatePointer<State> state = AllocateFFTState<State>(order);
    if (!state) {
        return {};
    }
    return std::shared_ptr<State>(state.release(), [](State* s) { DestroyFFTState(s); });
}

template <typename State> std::uint32_t GetWorkBufferSize(const State& state)
{
    return state.workBufferSize;
}

// Transforms with a state; the real kinds use the CCS layout (N + 2 values).
Status Forward(const FFTState_Float& state, const float* src, float* dst, void* work);
Status Inverse(const FFTState_Float& state, const float* src, float* dst, void* work);
Status Forward(const FFTState_Double& state, const double* src, double* dst, void* work);
Status Inverse(const FFTState_Double& state, const double* src, double* dst, void* work);
Status Forward(const FFTState_Complex_Float_Interleaved& state, const Complex_Float* src, Complex_Float* dst,
               void* work);
Status Inverse(const FFTState_Complex_Float_Interleaved& state, const Complex_Float* src, Complex_Float* dst,
               void* work);
Status Forward(const FFTState_Complex_Double_Interleaved& state, const Complex_Double* src,
               Complex_Double* dst, void* work);
Status Inverse(const FFTState_Complex_Double_Interleaved& state, const Complex_Double* src,
               Complex_Double* dst, void* work);
// Not divided by N (the caller folds 1/N into its own factors).
Status InverseUnscaled(const FFTState_Complex_Float_Interleaved& state, const Complex_Float* src,
                       Complex_Float* dst, void* work);
Status InverseUnscaled(const FFTState_Complex_Double_Interleaved& state, const Complex_Double* src,
                       Complex_Double* dst, void* work);
Status Forward(const FFTState_Complex_Float& state, const float* srcRe, const float* srcIm, float* dstRe,
               float* dstIm, void* work);
Status Inverse(const FFTState_Complex_Float& state, const float* srcRe, const float* srcIm, float* dstRe,
               float* dstIm, void* work);
Status Forward(const FFTState_Complex_Double& state, const double* srcRe, const double* srcIm, double* dstRe,
               double* dstIm, void* work);
Status Inverse(const FFTState_Complex_Double& state, const double* srcRe, const double* srcIm, double* dstRe,
               double* dstIm, void* work);

} // namespace IPP
