#pragma once

#include "dsp/fft/FFTStates.h"

#include <cstdint>

namespace DSP {

// Smallest k with 2^k >= length; 0 for 0 and 1.
unsigned FFTOrder(unsigned length);

} // namespace DSP

namespace IPP {

// An FFT of 2^order points with its own state and work buffer. Construction allocates and plans
// (set-up threads); Forward and Inverse: the one thread that uses the object, no allocation, no
// lock. An order the library refuses leaves the object without a state: IsValid is false and the
// transforms return an error status without touching memory.
template <typename State, typename T> class FFTImpl {
public:
    // With length != 0 the order is DSP::FFTOrder(length).
    FFTImpl(std::int32_t order, unsigned length)
        : m_order(length != 0 ? static_cast<std::int32_t>(DSP::FFTOrder(length)) : order)
    {
        if (m_order >= 0) {
            m_state = AllocateFFTState<State>(static_cast<unsigned>(m_order));
        }
        if (m_state && m_state->workBufferSize != 0) {
            m_workBuffer = static_cast<std::uint8_t*>(Malloc(m_state->workBufferSize));
            if (m_workBuffer == nullptr) {
                throw std::bad_alloc();
            }
        }
    }
    virtual ~FFTImpl() { Free(m_workBuffer); }
    FFTImpl(const FFTImpl&) = delete;
    FFTImpl& operator=(const FFTImpl&) = delete;

    Status Forward(const T* src, T* dst) const
    {
        return m_state ? IPP::Forward(*m_state, src, dst, m_workBuffer) : kNoState;
    }
    Status Inverse(const T* src, T* dst) const
    {
        return m_state ? IPP::Inverse(*m_state, src, dst, m_workBuffer) : kNoState;
    }
    // The inverse not divided by N; complex kinds only.
    Status InverseUnscaled(const T* src, T* dst) const
    {
        return m_state ? IPP::InverseUnscaled(*m_state, src, dst, m_workBuffer) : kNoState;
    }

    bool IsValid() const { return static_cast<bool>(m_state); }
    std::int32_t GetOrder() const { return m_order; }
    unsigned GetLength() const { return 1u << m_order; }
    const State* GetState() const { return m_state.get(); }

private:
    static constexpr Status kNoState = static_cast<Status>(XqPlatform::Vector::Status::FftOrderError);

    std::int32_t m_order;
    FFTStatePointer<State> m_state;
    std::uint8_t* m_workBuffer = nullptr;
};

using FFTImpl_Float = FFTImpl<FFTState_Float, float>;
using FFTImpl_Double = FFTImpl<FFTState_Double, double>;
using FFTImpl_Complex_Float = FFTImpl<FFTState_Complex_Float_Interleaved, Complex_Float>;

} // namespace IPP

namespace DSP {

template <typename T> class FFTImpl;

// Real transforms by length (the next power of two at or above it).
template <> class FFTImpl<float> : public IPP::FFTImpl<IPP::FFTState_Float, float> {
public:
    explicit FFTImpl(unsigned length) : IPP::FFTImpl<IPP::FFTState_Float, float>(0, length) {}
};
template <> class FFTImpl<double> : public IPP::FFTImpl<IPP::FFTState_Double, double> {
public:
    explicit FFTImpl(unsigned length) : IPP::FFTImpl<IPP::FFTState_Double, double>(0, length) {}
};

} // namespace DSP
