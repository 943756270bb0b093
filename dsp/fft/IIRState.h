#pragma once

#include "XqBase/common/FFTState.h"
#include "dsp/fft/IPP.h"
#include "platform/vector/FilterStates.h"

#include <memory>

namespace IPP {

// An IIR filter state: a cascade of biquads (form 0, six taps per section) or a direct form of
// the given order (form 1, taps b0..bN, a0..aN). Creation and SetTaps allocate nothing beyond
// the state memory sized at creation; filtering: one thread, no allocation, no lock.
// Orders the library refuses, and a0 = 0, leave the state invalid (filtering returns an error).
template <typename T> class IIRState {
public:
    enum Form : std::int32_t { BiQuad = 0, Direct = 1 };

    IIRState(std::int32_t form, const T* taps, std::int32_t order);
    static std::unique_ptr<IIRState> Create(std::int32_t form, const T* taps, std::int32_t order)
    {
        return std::make_unique<IIRState>(form, taps, order);
    }

    // New taps of the same form and order; the history becomes zero.
    Status SetTaps(const T* taps);
    Status SetDelayLine(const T* delayLine);
    Status GetDelayLine(T* delayLine) const;
    T Filter(T value);
    Status Filter(std::uint32_t length, const T* src, T* dst);
    Status Filter(std::uint32_t length, T* srcDst);

    bool IsValid() const { return m_state != nullptr; }
    std::int32_t GetOrder() const { return m_order; }
    XqPlatform::Vector::IirState<T>* GetState() const { return m_state; }

private:
    std::int32_t m_form;
    std::int32_t m_order;
    ByteVector m_memory;
    XqPlatform::Vector::IirState<T>* m_state = nullptr;
};

extern template class IIRState<float>;
extern template class IIRState<double>;

} // namespace IPP
