/*
 * Builds FFT states on the platform's vector library, runs transforms with them and destroys them.
 * MakeState plans the double and complex kinds, while the real float kind comes from
 * NewFFTState_Float. The real and interleaved transforms pass straight to the library and return
 * its status as a number. The split kinds go through SplitTransform, which interleaves the input
 * into the caller's work buffer, transforms it there and separates the result. SplitCopyBytes ties
 * the two halves together: it sizes that buffer when a state is made and locates the scratch area
 * inside it at transform time.
 */
#include "dsp/fft/FFTStates.h"

#include <new>

namespace IPP {
namespace V = XqPlatform::Vector;

namespace {

// Interleaved copies sit at the start of a split state's work buffer, the library's scratch after them.
constexpr std::size_t SplitCopyBytes(std::size_t complexBytes, unsigned order)
{
    // Rounded up to a multiple of 64 so that the scratch area keeps the 64-byte alignment of the
    // buffer's start. With 8-byte elements, order 2 needs 32 bytes and gets 64, while order 4
    // needs 128 and gets exactly 128.
    return (complexBytes * (std::size_t{1} << order) + 63) / 64 * 64;
}

// A null result means the order was refused, which is decided before the state is allocated;
// failures after that point throw instead.
template <V::FftKind Kind, int Split = 0>
FFTStatePointer<FFTStateOfKind<Kind, Split>> MakeState(unsigned order)
{
    using State = FFTStateOfKind<Kind, Split>;
    V::FftSizes sizes;
    // The order is compared first, so a huge unsigned value never reaches the cast to int.
    if (order > kMaxFFTOrder || V::FftGetSize(Kind, static_cast<int>(order), &sizes) != V::Status::Ok) {
        return {};
    }
    // Owned from here on, so a throw from the allocations or the planning below destroys the
    // half-built state.
    FFTStatePointer<State> state(new State);
    state->workBufferSize = sizes.workBytes;
    // Split states need room for the interleaved copy on top of the library's own work bytes; at
    // order 4 in float that adds 128 bytes.
    if (Split != 0) {
        const std::size_t complexBytes =
            Kind == V::FftKind::ComplexFloat ? sizeof(Complex_Float) : sizeof(Complex_Double);
        state->workBufferSize += static_cast<std::uint32_t>(SplitCopyBytes(complexBytes, order));
    }
    // The plan is written into storage the state owns, so it lasts as long as the fftSpec made
    // from it. Don't resize it after FftInit.
    state->specificationStorage.resize(sizes.specBytes);
    // Needed during planning alone and freed on return. A kind that asks for no init bytes passes
    // null.
    ByteVector init(sizes.initBytes);
    if (V::FftInit(Kind, static_cast<int>(order), state->specificationStorage.data(), sizes.specBytes,
                   init.empty() ? nullptr : init.data(), &state->fftSpec) != V::Status::Ok) {
        // Planning a supported order fails only for want of memory.
        throw std::bad_alloc();
    }
    return state;
}

} // namespace

void DestroyFFTState(FFTState_Double* state)
{
    // The destructor body releases fftSpec first; specificationStorage, which the plan was written
    // into, is freed after it as a member. The overloads below rely on the same order.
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
void DestroyFFTState(FFTState_Complex_Float* state)
{
    delete state;
}
void DestroyFFTState(FFTState_Complex_Double* state)
{
    delete state;
}
template <> FFTStatePointer<FFTState_Complex_Float> AllocateFFTState<FFTState_Complex_Float>(unsigned order)
{
    // The 1 selects the split variant, whose work buffer SplitTransform depends on.
    return MakeState<V::FftKind::ComplexFloat, 1>(order);
}
template <> FFTStatePointer<FFTState_Complex_Double> AllocateFFTState<FFTState_Complex_Double>(unsigned order)
{
    return MakeState<V::FftKind::ComplexDouble, 1>(order);
}

template <> FFTStatePointer<FFTState_Float> AllocateFFTState<FFTState_Float>(unsigned order)
{
    FFTState_Float* slot = nullptr;
    // On success the new state arrives through the slot, and the returned pointer takes ownership
    // of it.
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
    // For N = 8 the CCS output takes 10 floats: bins 0 to 4 as pairs of real and imaginary parts.
    // Size dst for N + 2 values, not N.
    return static_cast<Status>(V::FftForwardRToCCS(state.fftSpec, src, dst, work));
}
Status Inverse(const FFTState_Float& state, const float* src, float* dst, void* work)
{
    return static_cast<Status>(V::FftInverseCCSToR(state.fftSpec, src, dst, work));
}
Status Forward(const FFTState_Double& state, const double* src, double* dst, void* work)
{
    return static_cast<Status>(V::FftForwardRToCCS(state.fftSpec, src, dst, work));
}
Status Inverse(const FFTState_Double& state, const double* src, double* dst, void* work)
{
    return static_cast<Status>(V::FftInverseCCSToR(state.fftSpec, src, dst, work));
}
Status Forward(const FFTState_Complex_Float_Interleaved& state, const Complex_Float* src, Complex_Float* dst,
               void* work)
{
    return static_cast<Status>(V::FftForwardCToC(state.fftSpec, src, dst, work));
}
Status Inverse(const FFTState_Complex_Float_Interleaved& state, const Complex_Float* src, Complex_Float* dst,
               void* work)
{
    return static_cast<Status>(V::FftInverseCToC(state.fftSpec, src, dst, work));
}
Status Forward(const FFTState_Complex_Double_Interleaved& state, const Complex_Double* src,
               Complex_Double* dst, void* work)
{
    return static_cast<Status>(V::FftForwardCToC(state.fftSpec, src, dst, work));
}
Status Inverse(const FFTState_Complex_Double_Interleaved& state, const Complex_Double* src,
               Complex_Double* dst, void* work)
{
    return static_cast<Status>(V::FftInverseCToC(state.fftSpec, src, dst, work));
}
Status InverseUnscaled(const FFTState_Complex_Float_Interleaved& state, const Complex_Float* src,
                       Complex_Float* dst, void* work)
{
    // Values come out N times as large as from Inverse, for example 8 times at order 3, so the
    // caller has to apply the 1/N itself.
    return static_cast<Status>(V::FftInverseCToCUnscaled(state.fftSpec, src, dst, work));
}
Status InverseUnscaled(const FFTState_Complex_Double_Interleaved& state, const Complex_Double* src,
                       Complex_Double* dst, void* work)
{
    return static_cast<Status>(V::FftInverseCToCUnscaled(state.fftSpec, src, dst, work));
}

namespace {

// All input is copied to the work buffer before any output is written, so the destination arrays
// may be the source arrays, even with real and imaginary swapped.
template <typename State, typename T>
Status SplitTransform(const State& state, const T* srcRe, const T* srcIm, T* dstRe, T* dstIm, void* work,
                      bool forward)
{
    // Checked here because the loops below touch the arrays and the work buffer before and after
    // the library call.
    if (srcRe == nullptr || srcIm == nullptr || dstRe == nullptr || dstIm == nullptr || work == nullptr ||
        state.fftSpec == nullptr) {
        return static_cast<Status>(V::Status::NullPointerError);
    }
    // The order is read back from the plan, as the state has no field for it. It must match the
    // one MakeState sized the buffer with.
    const unsigned order = static_cast<unsigned>(V::FftOrder(state.fftSpec));
    const std::size_t n = std::size_t{1} << order;
    auto* copy = static_cast<V::Complex<T>*>(work);
    // Has to use the same rounding as MakeState; a different offset would run the scratch past the
    // buffer's end or into the copy.
    void* scratch = static_cast<std::uint8_t*>(work) + SplitCopyBytes(sizeof(V::Complex<T>), order);
    for (std::size_t i = 0; i < n; ++i) {
        copy[i] = {srcRe[i], srcIm[i]};
    }
    // The copy is both source and destination, so no second interleaved buffer is needed.
    const V::Status status = forward ? V::FftForwardCToC(state.fftSpec, copy, copy, scratch)
                                     : V::FftInverseCToC(state.fftSpec, copy, copy, scratch);
    for (std::size_t i = 0; i < n; ++i) {
        dstRe[i] = copy[i].re;
        dstIm[i] = copy[i].im;
    }
    return static_cast<Status>(status);
}

} // namespace

Status Forward(const FFTState_Complex_Float& state, const float* srcRe, const float* srcIm, float* dstRe,
               float* dstIm, void* work)
{
    return SplitTransform(state, srcRe, srcIm, dstRe, dstIm, work, true);
}
Status Inverse(const FFTState_Complex_Float& state, const float* srcRe, const float* srcIm, float* dstRe,
               float* dstIm, void* work)
{
    // This inverse includes the division by N, like the interleaved Inverse.
    return SplitTransform(state, srcRe, srcIm, dstRe, dstIm, work, false);
}
Status Forward(const FFTState_Complex_Double& state, const double* srcRe, const double* srcIm, double* dstRe,
               double* dstIm, void* work)
{
    return SplitTransform(state, srcRe, srcIm, dstRe, dstIm, work, true);
}
Status Inverse(const FFTState_Complex_Double& state, const double* srcRe, const double* srcIm, double* dstRe,
               double* dstIm, void* work)
{
    return SplitTransform(state, srcRe, srcIm, dstRe, dstIm, work, false);
}

} // namespace IPP
