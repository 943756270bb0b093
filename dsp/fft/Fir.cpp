/*
 * Sets up the FFT states, work buffers, scratch memory and Kaiser windows that the design and
 * response methods draw on. Float transforms come from the bound FFT pool, looked up by order, or
 * else from states owned here and keyed by length; double transforms are owned in either case. The
 * Prepare calls create states and grow the buffers, so that later operations look things up.
 * Without a pool, an unprepared float length yields a null state.
 */
#include "dsp/fft/Fir.h"

#include "dsp/fft/FFTImpl.h"
#include "dsp/fft/Windows.h"

#include <algorithm>

Fir::Fir(DSP::ProcessingMemoryPool* memoryPool, DSP::ProcessingFFTPool* fftPool)
    : m_memoryPool(memoryPool), m_fftPool(fftPool)
{
}

Fir::Fir(DSP::ElementHost* host)
{
    if (host != nullptr) {
        m_hostPools = std::make_shared<DSP::ElementHostPools>(host);
        m_memoryPool = m_hostPools.get();
        m_fftPool = m_hostPools.get();
    }
}

Fir::Fir(const std::vector<unsigned>& floatLengths, const std::vector<unsigned>& doubleLengths)
{
    for (unsigned length : floatLengths) {
        Prepare(length);
        // The mixed-phase design of length L multiplies its spectra on a transform of 2L.
        Prepare(2 * length);
    }
    for (unsigned length : doubleLengths) {
        PrepareDouble(length);
    }
}

// Takes over the set of prepared lengths, not the states themselves: missing ones are created here
// and surplus ones dropped. Pools and cached windows stay this object's own, and the recorded
// maximum sizes do not shrink.
Fir& Fir::operator=(const Fir& other)
{
    if (this == &other) {
        return *this;
    }
    m_floatWork.reserve(other.m_floatWork.capacity());
    m_doubleWork.reserve(other.m_doubleWork.capacity());
    for (const auto& entry : other.m_floatStates) {
        Prepare(entry.first);
    }
    for (const auto& entry : other.m_doubleStates) {
        PrepareDouble(entry.first);
    }
    std::erase_if(m_floatStates,
                  [&](const auto& entry) { return other.m_floatStates.count(entry.first) == 0; });
    std::erase_if(m_doubleStates,
                  [&](const auto& entry) { return other.m_doubleStates.count(entry.first) == 0; });
    return *this;
}

void Fir::Prepare(unsigned length)
{
    // Recorded before the pool branch, because ReserveScratch sizes its request from it.
    m_maxFloatSize = std::max(m_maxFloatSize, length);
    const unsigned order = DSP::FFTOrder(length);
    if (m_fftPool != nullptr) {
        m_fftPool->Reserve(order);
        ReserveScratch();
        return;
    }
    if (m_floatStates.count(length) != 0) {
        return;
    }
    auto state = IPP::MakeSharedFFTState<IPP::FFTState_Float>(order);
    if (!state) {
        return; // an order the library refuses: operations of this length find no state
    }
    // Capacity follows the most demanding state so far, which lets GetWorkBuffer resize without
    // growing the buffer.
    m_floatWork.reserve(std::max<std::size_t>(m_floatWork.capacity(), state->workBufferSize));
    m_floatStates.emplace(length, std::move(state));
}

void Fir::PrepareDesign(unsigned length)
{
    Prepare(length);
    Prepare(2 * length);
}

void Fir::PrepareDesign(const std::vector<unsigned>& lengths)
{
    for (unsigned length : lengths) {
        PrepareDesign(length);
    }
}

void Fir::PrepareDouble(unsigned length)
{
    if (m_doubleStates.count(length) != 0) {
        return;
    }
    m_maxDoubleSize = std::max(m_maxDoubleSize, length);
    if (m_memoryPool != nullptr) {
        ReserveScratch();
    }
    auto state = IPP::MakeSharedFFTState<IPP::FFTState_Double>(DSP::FFTOrder(length));
    if (!state) {
        return;
    }
    m_doubleWork.reserve(std::max<std::size_t>(m_doubleWork.capacity(), state->workBufferSize));
    m_doubleStates.emplace(length, std::move(state));
}

IPP::FFTState_Float* Fir::GetFFT(unsigned length) const
{
    if (m_fftPool != nullptr) {
        return m_fftPool->Get(DSP::FFTOrder(length));
    }
    const auto found = m_floatStates.find(length);
    return found == m_floatStates.end() ? nullptr : found->second.get();
}

// Without a pool, state must not be null, and one buffer serves every length: a call for another
// state changes its size.
std::uint8_t* Fir::GetWorkBuffer(const IPP::FFTState_Float* state)
{
    if (m_fftPool != nullptr) {
        return m_fftPool->GetWorkBuffer();
    }
    m_floatWork.resize(state->workBufferSize);
    return m_floatWork.empty() ? nullptr : m_floatWork.data();
}

// Requests a worst case in bytes: the largest group of float arrays, plus a double copy (d) and
// the double arrays of MinimumPhase (e). With n = 8 and m = 0, a = 36 + 44 = 80, b = 68 + 152 =
// 220, c = 36 + 88 = 124 and d = 64, so 220 + 64 = 284 is reserved.
void Fir::ReserveScratch()
{
    if (m_memoryPool == nullptr) {
        return;
    }
    const std::uint32_t n = m_maxFloatSize;
    const std::uint32_t m = m_maxDoubleSize;
    const auto s = [](std::uint32_t count) -> std::uint32_t { return count == 0 ? 0 : 4 * count + 4; };
    const std::uint32_t a = s(n) + s(n + 2);
    const std::uint32_t b = s(2 * n) + 2 * s(2 * n + 2);
    const std::uint32_t c = s(n) + 2 * s(n + 2);
    const std::uint32_t d = n == 1 ? 0 : 8 * n;
    const std::uint32_t e = m == 0 ? 0 : 5 * (8 * m + 16);
    m_memoryPool->ReserveProcessingMemory(std::max({a, b, c}) + d + e);
}

void Fir::PrepareWindow(unsigned length, float beta)
{
    const WindowKey key{length, beta};
    if (m_windows.count(key) != 0) {
        return;
    }
    // Windowing a run of ones leaves the bare coefficients, ready for ApplyWindow to multiply onto
    // data.
    IPP::Vector<float> window(length, 1.0f);
    DSP::ApplyKaiserWindow(window.data(), static_cast<int>(length), beta, 2);
    m_windows.emplace(key, std::move(window));
}

void Fir::PrepareDesignWindow(unsigned fftLength, float beta)
{
    PrepareWindow(fftLength - 1, beta);
}

void Fir::ApplyWindow(float* data, unsigned length, float beta) const
{
    const auto found = m_windows.find(WindowKey{length, beta});
    if (found != m_windows.end()) {
        IPP::Mul(length, found->second.data(), data);
        return;
    }
    DSP::ApplyKaiserWindow(data, static_cast<int>(length), beta, 2);
}
