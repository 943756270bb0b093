/*
 * Turns magnitude responses into windowed filter taps. The linear-phase design is the base: the
 * minimum-phase design passes its taps through a cepstral conversion in double precision, and the
 * mixed designs multiply the spectra of a linear, a minimum and a time-reversed minimum-phase part
 * on a transform of 2N, then cut N - 1 taps out around the peak. Float states for N and 2N and a
 * double state for the conversion (4N in the mixed designs) have to be prepared first.
 */
#include "dsp/fft/FFTImpl.h"
#include "dsp/fft/Fir.h"
#include "dsp/fft/ScratchArray.h"
#include "dsp/fft/detail/SpectrumMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using DSP::ScratchArray;

void Fir::DesignLinearPhase(const float* magnitudes, unsigned n, float beta, float* out, unsigned length)
{
    IPP::FFTState_Float* state = GetFFT(n);
    if (state == nullptr || n < 2 || length > n) {
        return;
    }
    ScratchArray<float, 4> t(m_memoryPool, n);
    ScratchArray<float, 4> s(m_memoryPool, n + 2);
    std::uint8_t* work = GetWorkBuffer(state);
    for (unsigned k = 0; k <= n / 2; ++k) {
        s[2 * k] = magnitudes[k];
        s[2 * k + 1] = 0.0f;
    }
    IPP::Inverse(*state, s.data(), t.data(), work);
    // A real spectrum gives an impulse response centred on t[0], with its negative times at the
    // end of t. This moves t[0] to out[m] and averages each mirrored pair, so the taps are exactly
    // symmetric despite rounding. For n = 8 and length 0, m is 3 and out[0] to out[6] are filled.
    const auto symmetric = [&](unsigned m) {
        out[m] = t[0];
        for (unsigned j = 1; j <= m; ++j) {
            const float v = (t[j] + t[n - j]) * 0.5f;
            out[m - j] = v;
            out[m + j] = v;
        }
    };
    if (length == 0) {
        symmetric(n / 2 - 1);
        out[n - 1] = 0.0f;
        ApplyWindow(out, n - 1, beta);
    } else if (length % 2 == 1) {
        symmetric(length / 2);
        ApplyWindow(out, length, beta);
    } else {
        // An even length has no middle tap, so the response is only rotated: n = 8 and length 4
        // give t[6], t[7], t[0], t[1], with the centre at index 2.
        const unsigned m = length / 2;
        for (unsigned j = 0; j < m; ++j) {
            out[j] = t[n - m + j];
            out[m + j] = t[j];
        }
        ApplyWindow(out, length, beta);
    }
}

// Keeps the magnitude of the data and replaces its phase. The log magnitude is transformed to a
// cepstrum, folded onto positive times and transformed back; the imaginary part is then the
// minimum phase. Without a double state for fftLength the data stays as it was. An fftLength well
// above length reduces aliasing in the cepstrum.
void Fir::MinimumPhase(double* data, unsigned length, unsigned fftLength, float floorDb)
{
    const auto found = m_doubleStates.find(fftLength);
    if (found == m_doubleStates.end() || length > fftLength || fftLength < 2) {
        return;
    }
    const IPP::FFTState_Double& state = *found->second;
    const unsigned n = fftLength;
    const unsigned h = n / 2;
    const unsigned d = h + 1;
    m_doubleWork.resize(state.workBufferSize);
    std::uint8_t* work = m_doubleWork.empty() ? nullptr : m_doubleWork.data();
    ScratchArray<double, 16> x(m_memoryPool, n);
    ScratchArray<double, 16> y(m_memoryPool, 2 * d);
    ScratchArray<double, 16> z(m_memoryPool, 2 * d);
    std::copy(data, data + length, x.data());
    std::fill(x.data() + length, x.data() + n, 0.0);
    IPP::Forward(state, x.data(), y.data(), work);
    for (unsigned k = 0; k < d; ++k) {
        x[k] = std::sqrt(y[2 * k] * y[2 * k] + y[2 * k + 1] * y[2 * k + 1]);
    }
    IPP::Ln(d, x.data(), y.data());
    const double peak = IPP::Max(d, x.data());
    // The floor lies floorDb below the peak and keeps the logarithm of empty bins finite: 120 dB
    // gives a factor of about 1e-6, so a peak of 1 is floored at ln(1e-6), about -13.8. It shapes
    // the phase only, since x keeps the unfloored magnitudes for the final spectrum.
    const float floor = -floorDb < -400.0f ? 0.0f : std::exp(-floorDb * 0.115129255f);
    const double scaled = static_cast<double>(floor) * peak;
    const double lnFloor = std::abs(scaled) < 1e-36 ? -1e35 : std::log(scaled);
    IPP::ThresholdLT(d, y.data(), lnFloor);
    for (unsigned k = 0; k < d; ++k) {
        z[2 * k] = y[k];
        z[2 * k + 1] = 0.0;
    }
    IPP::Inverse(state, z.data(), y.data(), work);
    // Folding doubles times 1 to h - 1, keeps 0 and h, and clears the rest. With n = 8, entries 1
    // to 3 are doubled and 5 to 8 cleared.
    if (h > 1) {
        IPP::MulC(h - 1, y.data() + 1, 2.0);
    }
    if (h > 0) {
        std::fill(y.data() + h + 1, y.data() + n + 1, 0.0);
    }
    IPP::Forward(state, y.data(), z.data(), work);
    // Packs the imaginary parts in place; the read index 2k + 1 stays ahead of the write index k,
    // so nothing is lost.
    for (unsigned k = 0; k < d; ++k) {
        z[k] = z[2 * k + 1];
    }
    IPP::PolarToCart(d, x.data(), z.data(), reinterpret_cast<IPP::Complex_Double*>(y.data()));
    IPP::Inverse(state, y.data(), x.data(), work);
    std::copy(x.data(), x.data() + length, data);
}

void Fir::MinimumPhase(float* data, unsigned length, unsigned fftLength, float floorDb)
{
    if (length == 0) {
        return;
    }
    ScratchArray<double, 8> copy(m_memoryPool, length);
    IPP::Convert(length, data, copy.data());
    MinimumPhase(copy.data(), length, fftLength, floorDb);
    IPP::Convert(length, copy.data(), data);
}

void Fir::DesignMinimumPhase(const float* magnitudes, unsigned n, float beta, float* out, unsigned fftLength,
                             float floorDb)
{
    if (n < 2) {
        return;
    }
    ScratchArray<double, 8> copy(m_memoryPool, n - 1);
    DesignLinearPhase(magnitudes, n, beta, out, 0);
    IPP::Convert(n - 1, out, copy.data());
    MinimumPhase(copy.data(), n - 1, fftLength, floorDb);
    IPP::Convert(n - 1, copy.data(), out);
}

// Cuts N - 1 taps from a circular buffer of 2N so that the largest sample lands at out[n/2 - 1].
// For n = 8 and a peak at 13, start is 10 and c is 6: s[10] to s[15] are copied, then s[0]
// follows, and the peak sits at out[3].
void Fir::ExtractMixed(const float* s, unsigned n, float beta, float* out) const
{
    unsigned p = n - 2 + n / 2;
    for (unsigned i = n - 2; i <= 2 * n - 3; ++i) {
        if (std::abs(s[i]) > std::abs(s[p])) {
            p = i;
        }
    }
    const unsigned start = p - n / 2 + 1;
    const unsigned c = std::min(n - 1, 2 * n - start);
    std::copy(s + start, s + start + c, out);
    if (c < n - 1) {
        std::copy(s, s + (n - 1 - c), out + c);
    }
    out[n - 1] = 0.0f;
    ApplyWindow(out, n - 1, beta);
}

void Fir::DesignMixedPhase(const float* minimumMagnitudes, const float* linearMagnitudes,
                           const float* maximumMagnitudes, unsigned n, float beta, float* out)
{
    if (n < 2) {
        return;
    }
    ScratchArray<float, 4> s(m_memoryPool, 2 * n);
    ScratchArray<float, 4> a(m_memoryPool, 2 * n + 2);
    ScratchArray<float, 4> b(m_memoryPool, 2 * n + 2);
    // Each design below rewrites the first n samples only, so the upper half stays zero as padding
    // for the 2N transform.
    IPP::Zero(2 * n, s.data());
    IPP::FFTState_Float* state = GetFFT(2 * n);
    if (state == nullptr) {
        return;
    }
    std::uint8_t* work = GetWorkBuffer(state);
    DesignLinearPhase(linearMagnitudes, n, beta, s.data(), 0);
    IPP::Forward(*state, s.data(), a.data(), work);
    DesignLinearPhase(minimumMagnitudes, n, beta, s.data(), 0);
    MinimumPhase(s.data(), n - 1, 4 * n, 120.0f);
    // The inner design resized the shared work buffer for length n, so it is fetched again for 2n.
    work = GetWorkBuffer(state);
    IPP::Forward(*state, s.data(), b.data(), work);
    DSP::FftDetail::MultiplyInPlace(b.data(), a.data(), n + 1);
    DesignLinearPhase(maximumMagnitudes, n, beta, s.data(), 0);
    MinimumPhase(s.data(), n - 1, 4 * n, 120.0f);
    // Reversing minimum-phase taps in time gives the maximum-phase part with the same magnitude.
    IPP::Flip(n - 1, s.data());
    work = GetWorkBuffer(state);
    IPP::Forward(*state, s.data(), b.data(), work);
    DSP::FftDetail::MultiplyInPlace(b.data(), a.data(), n + 1);
    IPP::Inverse(*state, a.data(), s.data(), work);
    ExtractMixed(s.data(), n, beta, out);
}

void Fir::DesignFromBands(const Band* bands, unsigned count, unsigned n, float sampleRate, float beta,
                          float* out)
{
    if (n < 2) {
        return;
    }
    // Heap arrays: this design is not meant for the processing thread.
    std::vector<Band> copy(bands, bands + count);
    std::vector<float> s1(2 * n, 0.0f), s2(2 * n, 0.0f), s3(2 * n, 0.0f);
    std::vector<float> x1(2 * n + 2), x2(2 * n + 2), x3(2 * n + 2);
    std::vector<float> response(n / 2 + 1);
    // Builds one phase part from each band's share of its amount, read from the untouched input
    // every time. The shares add up to 1 for phases from -1 to 1, and decibels add when spectra
    // multiply: phase 0.25 with 8 dB puts 6 dB in the linear part, none in the minimum part and 2
    // dB in the maximum part.
    const auto part = [&](auto share, std::vector<float>& s, bool minimum, bool reverse) {
        for (unsigned i = 0; i < count; ++i) {
            copy[i].amount = share(bands[i].phase) * bands[i].amount;
        }
        BandResponse(copy.data(), count, response.data(), n, sampleRate, false, 1);
        DesignLinearPhase(response.data(), n, beta, s.data(), 0);
        if (minimum) {
            MinimumPhase(s.data(), n - 1, 4 * n, 120.0f);
        }
        if (reverse) {
            std::reverse(s.begin(), s.begin() + (n - 1));
        }
    };
    part([](float phase) { return 1.0f - std::abs(phase); }, s1, false, false);
    part([](float phase) { return std::max(0.0f, -phase); }, s2, true, false);
    part([](float phase) { return std::max(0.0f, phase); }, s3, true, true);
    IPP::FFTState_Float* state = GetFFT(2 * n);
    if (state == nullptr) {
        return;
    }
    std::uint8_t* work = GetWorkBuffer(state);
    IPP::Forward(*state, s1.data(), x1.data(), work);
    IPP::Forward(*state, s2.data(), x2.data(), work);
    IPP::Forward(*state, s3.data(), x3.data(), work);
    DSP::FftDetail::MultiplyInPlace(x2.data(), x1.data(), n + 1);
    DSP::FftDetail::MultiplyInPlace(x3.data(), x1.data(), n + 1);
    IPP::Inverse(*state, x1.data(), s1.data(), work);
    ExtractMixed(s1.data(), n, beta, out);
}
