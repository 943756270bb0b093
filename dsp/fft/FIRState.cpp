/*
 * Filters streams with FIR taps through the vector library, either at one rate or with up and down
 * factors. Construction asks the library for sizes, allocates, and then plans the taps; Filter
 * returns an error status while there is no plan. Between blocks the state lives in two delay
 * lines: a call reads the history from one and has the library write the new history to the other,
 * and the two are swapped on success. Consecutive blocks therefore join without a seam, provided
 * they are passed in stream order.
 */
#include "dsp/fft/FIRState.h"

#include <algorithm>

namespace IPP {
namespace V = XqPlatform::Vector;

template <typename T>
FIRState<T>::FIRState(const T* taps, std::uint32_t tapsLength, const T* initialDelay)
    : m_tapsLength(tapsLength)
{
    int specBytes = 0;
    int bufferBytes = 0;
    // Returning here leaves m_specification empty, which SetTaps takes as the sign that there is
    // nothing to plan into.
    if (V::FirSRGetSize(static_cast<int>(tapsLength), sizeof(T), &specBytes, &bufferBytes) != V::Status::Ok) {
        return;
    }
    m_specification.resize(static_cast<std::size_t>(specBytes));
    m_workBuffer.resize(static_cast<std::size_t>(bufferBytes));
    // A filter needs the previous tapsLength - 1 inputs: 4 taps look back over 3 samples.
    m_delayLine.assign(tapsLength - 1, T(0));
    m_nextDelayLine.assign(tapsLength - 1, T(0));
    // Must follow the sizing above, because the number of values copied is the delay line's
    // current size.
    SetDelayLine(initialDelay);
    SetTaps(taps);
}

// Plans again into the existing storage, so the new taps must be as many as the constructor was
// given. The delay line is left alone, and filtering goes on from the same history.
template <typename T> Status FIRState<T>::SetTaps(const T* taps)
{
    if (m_specification.empty()) {
        return detail::kInvalidState;
    }
    V::FirSpec<T>* fftSpec = nullptr;
    const V::Status status = V::FirSRInit<T>(
        m_tapsLength == 0 ? nullptr : taps, static_cast<int>(m_tapsLength), &fftSpec, m_specification.data());
    // A failed plan clears the pointer, so later Filter calls return an error instead of using
    // overwritten storage.
    m_spec = status == V::Status::Ok ? fftSpec : nullptr;
    return static_cast<Status>(status);
}

// Null clears the history; otherwise tapsLength - 1 values are read.
template <typename T> void FIRState<T>::SetDelayLine(const T* values)
{
    if (values == nullptr) {
        std::fill(m_delayLine.begin(), m_delayLine.end(), T(0));
    } else {
        std::copy(values, values + m_delayLine.size(), m_delayLine.begin());
    }
}

// The caller provides room for tapsLength - 1 values, which SetDelayLine accepts back to resume a
// stream.
template <typename T> void FIRState<T>::GetDelayLine(T* out) const
{
    std::copy(m_delayLine.begin(), m_delayLine.end(), out);
}

template <typename T> Status FIRState<T>::Filter(std::uint32_t length, const T* src, T* dst)
{
    if (m_spec == nullptr) {
        return detail::kInvalidState;
    }
    const Status status = static_cast<Status>(
        V::FirSR(length == 0 ? nullptr : src, length == 0 ? nullptr : dst, static_cast<int>(length), m_spec,
                 m_delayLine.empty() ? nullptr : m_delayLine.data(),
                 m_nextDelayLine.empty() ? nullptr : m_nextDelayLine.data(),
                 m_workBuffer.empty() ? nullptr : m_workBuffer.data()));
    // Swapping exchanges the buffers without copying samples. After a failure the old history
    // stays current.
    if (status == 0) {
        m_delayLine.swap(m_nextDelayLine);
    }
    return status;
}

// Runs the block form on a single sample, advancing the same history. Without a plan the result is
// 0.
template <typename T> T FIRState<T>::Filter(T value)
{
    T out = T(0);
    Filter(1, &value, &out);
    return out;
}

template <typename T>
FIRMRState<T>::FIRMRState(std::uint32_t upFactor, std::uint32_t downFactor, const T* taps,
                          std::uint32_t tapsLength, const T* initialDelay, std::uint32_t upPhase,
                          std::uint32_t downPhase, std::uint8_t* externalWork)
    : m_upFactor(upFactor), m_downFactor(downFactor)
{
    int specBytes = 0;
    int bufferBytes = 0;
    if (V::FirMRGetSize(static_cast<int>(tapsLength), static_cast<int>(upFactor),
                        static_cast<int>(downFactor), sizeof(T), &specBytes, &bufferBytes) != V::Status::Ok) {
        return;
    }
    m_specification.resize(static_cast<std::size_t>(specBytes));
    // An external work buffer must hold at least the bufferBytes just reported.
    if (externalWork != nullptr) {
        m_workBuffer = externalWork;
    } else {
        m_workBuffer.Own(static_cast<std::size_t>(bufferBytes));
    }
    Init(taps, tapsLength, initialDelay, upPhase, downPhase);
}

template <typename T>
void FIRMRState<T>::Init(const T* taps, std::uint32_t tapsLength, const T* initialDelay,
                         std::uint32_t upPhase, std::uint32_t downPhase)
{
    // The history is kept at the input rate, so the tap count is divided by the up factor and
    // rounded up: 10 taps with a factor of 4 give (10 + 3) / 4 = 3 samples. A given initialDelay
    // must hold that many.
    const std::uint32_t history = (tapsLength + m_upFactor - 1) / m_upFactor;
    m_delayLine.assign(history, T(0));
    m_nextDelayLine.assign(history, T(0));
    if (initialDelay != nullptr) {
        std::copy(initialDelay, initialDelay + history, m_delayLine.begin());
    }
    V::FirMRSpec<T>* fftSpec = nullptr;
    m_spec = V::FirMRInit<T>(taps, static_cast<int>(tapsLength), static_cast<int>(m_upFactor),
                             static_cast<int>(upPhase), static_cast<int>(m_downFactor),
                             static_cast<int>(downPhase), &fftSpec, m_specification.data()) == V::Status::Ok
                 ? fftSpec
                 : nullptr;
}

// Keeps the existing object when the factors and the plan size are unchanged, and otherwise puts a
// new one in the slot.
template <typename T>
FIRMRState<T>& FIRMRState<T>::Recreate(std::unique_ptr<FIRMRState>& slot, std::uint32_t upFactor,
                                       std::uint32_t downFactor, const T* taps, std::uint32_t tapsLength,
                                       const T* initialDelay, std::uint32_t upPhase, std::uint32_t downPhase,
                                       std::uint8_t* externalWork)
{
    if (slot && slot->m_upFactor == upFactor && slot->m_downFactor == downFactor) {
        int specBytes = 0;
        int bufferBytes = 0;
        // Init writes the plan without resizing m_specification, so reuse requires exactly the
        // same plan size.
        if (V::FirMRGetSize(static_cast<int>(tapsLength), static_cast<int>(upFactor),
                            static_cast<int>(downFactor), sizeof(T), &specBytes,
                            &bufferBytes) == V::Status::Ok &&
            static_cast<std::size_t>(specBytes) == slot->m_specification.size()) {
            slot->Init(taps, tapsLength, nullptr, upPhase, downPhase);
            return *slot;
        }
    }
    // The new filter is complete before the old one is destroyed, so a throw during construction
    // leaves the slot as it was.
    slot = std::make_unique<FIRMRState>(upFactor, downFactor, taps, tapsLength, initialDelay, upPhase,
                                        downPhase, externalWork);
    return *slot;
}

// One iteration consumes m_downFactor samples and produces m_upFactor: with up 3 and down 2, 4
// iterations read 8 and write 12.
template <typename T> Status FIRMRState<T>::Filter(const T* src, T* dst, std::uint32_t iterations)
{
    if (m_spec == nullptr) {
        return detail::kInvalidState;
    }
    const Status status = static_cast<Status>(
        V::FirMR(iterations * m_downFactor == 0 ? nullptr : src, iterations * m_upFactor == 0 ? nullptr : dst,
                 static_cast<int>(iterations), m_spec, m_delayLine.data(), m_nextDelayLine.data(),
                 m_workBuffer.data()));
    if (status == 0) {
        m_delayLine.swap(m_nextDelayLine);
    }
    return status;
}

// The member templates are defined in this source file, so another sample type needs its own
// instantiation here to link.
template class FIRState<float>;
template class FIRState<double>;
template class FIRMRState<float>;
template class FIRMRState<double>;

} // namespace IPP
