/*
 * Wraps the platform's IIR kernels in an object that owns their state memory. The constructor asks
 * for the size and allocates once, and SetTaps then initialises the state in that memory, so later
 * changes of taps reuse it. The other methods depend on m_state, which is null unless the last
 * initialisation succeeded.
 */
#include "dsp/fft/IIRState.h"

namespace IPP {
namespace V = XqPlatform::Vector;

namespace {
V::IirForm ToForm(std::int32_t form)
{
    return form == 1 ? V::IirForm::Direct : V::IirForm::BiQuad;
}
} // namespace

template <typename T>
IIRState<T>::IIRState(std::int32_t form, const T* taps, std::int32_t order) : m_form(form), m_order(order)
{
    int bytes = 0;
    // The form is tested first because ToForm would turn any unknown value into a biquad cascade.
    if ((form != 0 && form != 1) || V::IirGetStateSize<T>(ToForm(form), order, &bytes) != V::Status::Ok) {
        return;
    }
    m_memory.resize(static_cast<std::size_t>(bytes));
    SetTaps(taps);
}

template <typename T> Status IIRState<T>::SetTaps(const T* taps)
{
    if (m_memory.empty()) {
        return detail::kInvalidState;
    }
    V::IirState<T>* state = nullptr;
    const V::Status status = V::IirInit<T>(ToForm(m_form), &state, taps, m_order, nullptr, m_memory.data());
    // A failed initialisation also drops the previous state, so copies of the pointer from
    // GetState must be fetched again.
    m_state = status == V::Status::Ok ? state : nullptr;
    return static_cast<Status>(status);
}

template <typename T> Status IIRState<T>::SetDelayLine(const T* delayLine)
{
    return m_state ? static_cast<Status>(V::IirSetDelayLine(m_state, delayLine)) : detail::kInvalidState;
}

template <typename T> Status IIRState<T>::GetDelayLine(T* delayLine) const
{
    return m_state ? static_cast<Status>(V::IirGetDelayLine<T>(m_state, delayLine)) : detail::kInvalidState;
}

template <typename T> T IIRState<T>::Filter(T value)
{
    // An invalid state returns the sample unchanged.
    T out = value;
    if (m_state) {
        V::Iir(&value, &out, 1, m_state);
    }
    return out;
}

template <typename T> Status IIRState<T>::Filter(std::uint32_t length, const T* src, T* dst)
{
    return m_state ? static_cast<Status>(V::Iir(src, dst, static_cast<int>(length), m_state))
                   : detail::kInvalidState;
}

template <typename T> Status IIRState<T>::Filter(std::uint32_t length, T* srcDst)
{
    return Filter(length, srcDst, srcDst);
}

template class IIRState<float>;
template class IIRState<double>;

} // namespace IPP
