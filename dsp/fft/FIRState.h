#pragma once

#include "dsp/fft/IPP.h"
#include "dsp/fft/IPPVector.h"
#include "platform/vector/FilterStates.h"

#include <cstdint>
#include <memory>
#include <variant>

namespace IPP {

// Single-rate FIR state with ping-pong delay lines of tapsLength - 1 samples.
// Construction allocates; filtering: one thread, no allocation, no lock. A taps length the
// library refuses leaves the state invalid (filtering returns an error).
template <typename T> class FIRState {
public:
    FIRState(const T* taps, std::uint32_t tapsLength, const T* initialDelay = nullptr);

    // Same length; the history is kept.
    Status SetTaps(const T* taps);
    // Null clears the history.
    void SetDelayLine(const T* values);
    void ClearDelayLine() { SetDelayLine(nullptr); }
    void GetDelayLine(T* out) const;
    T Filter(T value);
    Status Filter(std::uint32_t length, const T* src, T* dst);
    Status Filter(std::uint32_t length, T* srcDst) { return Filter(length, srcDst, srcDst); }

    bool IsValid() const { return m_spec != nullptr; }

private:
    Vector<T> m_delayLine;
    std::uint32_t m_tapsLength;
    ByteVector m_specification;
    ByteVector m_workBuffer;
    Vector<T> m_nextDelayLine;
    XqPlatform::Vector::FirSpec<T>* m_spec = nullptr;
};

// The work buffer of a multi-rate state: a caller's buffer (not owned) or an owned one.
class WorkBuffer {
public:
    std::uint8_t* data()
    {
        return m_buffer.index() == 0 ? std::get<0>(m_buffer) : std::get<1>(m_buffer).data();
    }
    WorkBuffer& operator=(std::uint8_t* external)
    {
        m_buffer = external;
        return *this;
    }
    void Own(std::size_t bytes) { m_buffer = ByteVector(bytes); }

private:
    std::variant<std::uint8_t*, ByteVector> m_buffer{static_cast<std::uint8_t*>(nullptr)};
};

// Multi-rate FIR state: each iteration consumes downFactor inputs and produces upFactor outputs.
template <typename T> class FIRMRState {
public:
    FIRMRState(std::uint32_t upFactor, std::uint32_t downFactor, const T* taps, std::uint32_t tapsLength,
               const T* initialDelay, std::uint32_t upPhase, std::uint32_t downPhase,
               std::uint8_t* externalWork = nullptr);
    // Re-initialises an existing state (zero history) or creates one in the slot.
    static FIRMRState& Recreate(std::unique_ptr<FIRMRState>& slot, std::uint32_t upFactor,
                                std::uint32_t downFactor, const T* taps, std::uint32_t tapsLength,
                                const T* initialDelay, std::uint32_t upPhase, std::uint32_t downPhase,
                                std::uint8_t* externalWork = nullptr);

    Status Filter(const T* src, T* dst, std::uint32_t iterations);
    std::size_t GetDelayLineLength() const { return m_delayLine.size(); }
    bool IsValid() const { return m_spec != nullptr; }

private:
    void Init(const T* taps, std::uint32_t tapsLength, const T* initialDelay, std::uint32_t upPhase,
              std::uint32_t downPhase);

    std::uint32_t m_upFactor;
    std::uint32_t m_downFactor;
    Vector<T> m_delayLine;
    ByteVector m_specification;
    WorkBuffer m_workBuffer;
    Vector<T> m_nextDelayLine;
    XqPlatform::Vector::FirMRSpec<T>* m_spec = nullptr;
};

extern template class FIRState<float>;
extern template class FIRState<double>;
extern template class FIRMRState<float>;
extern template class FIRMRState<double>;

} // namespace IPP
