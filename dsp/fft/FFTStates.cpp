#include "dsp/fft/FFTStates.h"

#include <new>

namespace IPP {
namespace V = XqPlatform::Vector;

namespace {

template <V::FftKind Kind> FFTStatePointer<FFTStateOfKind<Kind>> MakeState(unsigned order)
{
    using State = FFTStateOfKind<Kind>;
    V::FftSizes sizes;
    if (order > kMaxFFTOrder || V::FftGetSize(Kind, static_cast<int>(order), &sizes) != V::Status::Ok) {
        return {};
    }
    FFTStatePointer<State> state(new State);
    state->workBufferSize = sizes.workBytes;
    state->specificationStorage.resize(sizes.specBytes);
    ByteVector init(sizes.initBytes);
    if (V::FftInit(Kind, static_cast<int>(order), state->specificationStorage.data(), sizes.specBytes,
                   init.empty() ? nullptr : init.data(), &state->specification) != V::Status::Ok) {
        // Planning a supported order fails only for want of memory.
        throw std::bad_alloc();
    }
    return state;
}

} // namespace

void DestroyFFTState(FFTState_Double* state)
{
    delete state;
}
void DestroyFFTState(FFTState_Complex_Float_Interleaved* state)
{
    delete state;
}
void DestroyFFTState(FFTState_Complex_Double_Interleaved* state)
{
    delete state;
}

template <> FFTStatePointer<FFTState_Float> AllocateFFTState<FFTState_Float>(unsigned order)
{
    FFTState_Float* slot = nullptr;
    if (!NewFFTState_Float(slot, order)) {
        return {};
    }
    return FFTStatePointer<FFTState_Float>(slot);
}
template <> FFTStatePointer<FFTState_Double> AllocateFFTState<FFTState_Double>(unsigned order)
{
    return MakeState<V::FftKind::RealDouble>(order);
}
template <>
FFTStatePointer<FFTState_Complex_Float_Interleaved>
AllocateFFTState<FFTState_Complex_Float_Interleaved>(unsigned order)
{
    return MakeState<V::FftKind::ComplexFloat>(order);
}
template <>
FFTStatePointer<FFTState_Complex_Double_Interleaved>
AllocateFFTState<FFTState_Complex_Double_Interleaved>(unsigned order)
{
    return MakeState<V::FftKind::ComplexDouble>(order);
}

Status Forward(const FFTState_Float& state, const float* src, float* dst, void* work)
{
    return static_cast<Status>(V::FftForwardRToCCS(state.specification, src, dst, work));
}
Status Inverse(const FFTState_Float& state, const float* src, float* dst, void* work)
{
    return static_cast<Status>(V::FftInverseCCSToR(state.specification, src, dst, work));
}
Status Forward(const FFTState_Double& state, const double* src, double* dst, void* work)
{
    return static_cast<Status>(V::FftForwardRToCCS(state.specification, src, dst, work));
}
Status Inverse(const FFTState_Double& state, const double* src, double* dst, void* work)
{
    return static_cast<Status>(V::FftInverseCCSToR(state.specification, src, dst, work));
}
Status Forward(const FFTState_Complex_Float_Interleaved& state, const Complex_Float* src, Complex_Float* dst,
               void* work)
{
    return static_cast<Status>(V::FftForwardCToC(state.specification, src, dst, work));
}
Status Inverse(const FFTState_Complex_Float_Interleaved& state, const Complex_Float* src, Complex_Float* dst,
               void* work)
{
    return static_cast<Status>(V::FftInverseCToC(state.specification, src, dst, work));
}
Status Forward(const FFTState_Complex_Double_Interleaved& state, const Complex_Double* src,
               Complex_Double* dst, void* work)
{
    return static_cast<Status>(V::FftForwardCToC(state.specification, src, dst, work));
}
Status Inverse(const FFTState_Complex_Double_Interleaved& state, const Complex_Double* src,
               Complex_Double* dst, void* work)
{
    return static_cast<Status>(V::FftInverseCToC(state.specification, src, dst, work));
}

} // namespace IPP
