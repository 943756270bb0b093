#pragma once

#include "dsp/fft/ElementHostPools.h"
#include "dsp/fft/FFTStates.h"
#include "dsp/fft/IPPVector.h"
#include "dsp/fft/ProcessingFFTPool.h"
#include "dsp/fft/ProcessingMemoryPool.h"

#include <cstdint>
#include <map>
#include <memory>
#include <type_traits>
#include <vector>

// FIR design and FFT-based responses: linear-, minimum- and mixed-phase design from magnitude
// responses, band-shape, section, magnitude, phase and group-delay responses.
// Prepare* and the constructors allocate (set-up). With the lengths prepared and a memory pool
// bound, the design and spectrum operations allocate nothing (DesignFromBands excepted). One
// operation at a time per object, and across all objects bound to one host.
class Fir {
public:
    enum BandType : std::int32_t { Bell = 0, HighCut = 1, LowCut = 2, LowShelf = 3, HighShelf = 4 };

    struct Band {
        Band() = default;
        Band(float frequency_, float gain_, float q_, std::int32_t type_, float amount_ = 1.0f,
             float phase_ = 0.0f)
            : frequency(frequency_), gain(gain_), q(q_), amount(amount_), phase(phase_), type(type_)
        {
        }
        float frequency = 1000.0f;
        float gain = 0.0f;
        float q = 1.0f;
        float amount = 1.0f;
        float phase = 0.0f; // -1 minimum phase .. 0 linear phase .. 1 maximum phase
        std::int32_t type = Bell;
    };

    struct WindowKey {
        std::uint32_t length;
        float beta;
        bool operator<(const WindowKey& other) const
        {
            return length != other.length ? length < other.length : beta < other.beta;
        }
    };

    // Host form: any type that is both a ProcessingMemoryPool and a ProcessingFFTPool (may be null).
    template <typename Host>
    requires(std::is_base_of_v<DSP::ProcessingMemoryPool, Host>&&
                 std::is_base_of_v<DSP::ProcessingFFTPool, Host>) explicit Fir(Host* host)
        : Fir(static_cast<DSP::ProcessingMemoryPool*>(host), static_cast<DSP::ProcessingFFTPool*>(host))
    {
    }
    // Host form over the element interface (may be null): its pools through an adapter the object owns.
    explicit Fir(DSP::ElementHost* host);
    template <typename Host> Fir(unsigned floatLength, unsigned doubleLength, Host* host) : Fir(host)
    {
        PrepareDesign(floatLength);
        PrepareDouble(doubleLength);
    }
    Fir(DSP::ProcessingMemoryPool* memoryPool, DSP::ProcessingFFTPool* fftPool);
    // No pools: each float length L prepares L and 2L.
    Fir(const std::vector<unsigned>& floatLengths, const std::vector<unsigned>& doubleLengths);
    Fir(const Fir&) = delete;
    Fir& operator=(const Fir& other);

    void Prepare(unsigned length);
    void PrepareDesign(unsigned length);
    void PrepareDesign(const std::vector<unsigned>& lengths);
    void PrepareDouble(unsigned length);
    IPP::FFTState_Float* GetFFT(unsigned length) const;
    std::uint8_t* GetWorkBuffer(const IPP::FFTState_Float* state);
    void ReserveScratch();
    void PrepareWindow(unsigned length, float beta);
    void PrepareDesignWindow(unsigned fftLength, float beta);
    void ApplyWindow(float* data, unsigned length, float beta) const;

    // Designs (FFT length N, magnitudes of N/2 + 1 bins). Length 0: N - 1 taps symmetric about
    // N/2 - 1 and a final 0. A missing FFT leaves the output unchanged.
    void DesignLinearPhase(const float* magnitudes, unsigned n, float beta, float* out, unsigned length);
    void DesignMixedPhase(const float* minimumMagnitudes, const float* linearMagnitudes,
                          const float* maximumMagnitudes, unsigned n, float beta, float* out);
    void DesignFromBands(const Band* bands, unsigned count, unsigned n, float sampleRate, float beta,
                         float* out);
    void MinimumPhase(double* data, unsigned length, unsigned fftLength, float floorDb);
    void MinimumPhase(float* data, unsigned length, unsigned fftLength, float floorDb);
    void DesignMinimumPhase(const float* magnitudes, unsigned n, float beta, float* out, unsigned fftLength,
                            float floorDb);

    // Responses on the bin grid of N (N/2 + 1 values).
    static void BandResponse(const Band* bands, unsigned count, float* out, unsigned n, float sampleRate,
                             bool keepDecibels, int oversampling);
    static void AnalogResponse(const double* sections, unsigned count, float* out, unsigned n,
                               float sampleRate, bool multiply);
    static void DigitalResponse(const double* sections, unsigned count, float* out, unsigned n,
                                bool multiply);
    void MagnitudeSpectrum(const float* input, unsigned length, unsigned n, float* out);
    void PhaseSpectrum(const float* input, unsigned length, unsigned n, float* out, bool unwrap);
    void GroupDelay(const float* input, unsigned length, unsigned n, float* out, float offset);
    static float SlopeFromQ(float q);
    static float QFromSlope(float slope);

    std::size_t GetFloatStateCount() const { return m_floatStates.size(); }
    std::size_t GetDoubleStateCount() const { return m_doubleStates.size(); }
    unsigned GetMaxFloatSize() const { return m_maxFloatSize; }
    unsigned GetMaxDoubleSize() const { return m_maxDoubleSize; }
    bool HasFloatState(unsigned length) const { return m_floatStates.count(length) != 0; }

private:
    void ExtractMixed(const float* s, unsigned n, float beta, float* out) const;

    std::shared_ptr<DSP::ElementHostPools> m_hostPools; // kept alive for the pointers below
    DSP::ProcessingMemoryPool* m_memoryPool = nullptr;
    DSP::ProcessingFFTPool* m_fftPool = nullptr;
    IPP::ByteVector m_floatWork;
    IPP::ByteVector m_doubleWork;
    std::map<unsigned, std::shared_ptr<IPP::FFTState_Float>> m_floatStates;
    std::map<unsigned, std::shared_ptr<IPP::FFTState_Double>> m_doubleStates;
    std::map<WindowKey, IPP::Vector<float>> m_windows;
    unsigned m_maxFloatSize = 0;
    unsigned m_maxDoubleSize = 0;
};

namespace DSP {

// Unwraps phases in place (at most 15 corrections per value).
void UnwrapPhase(unsigned count, float* values);
// Hann-weighted moving average with mirrored ends; cost independent of halfWidth.
void SmoothHann(const double* src, double* dst, unsigned length, unsigned halfWidth);

} // namespace DSP
