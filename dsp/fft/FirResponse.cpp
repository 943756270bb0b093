/*
 * Computes frequency responses on the N/2 + 1 bins of a transform, and the helpers that go with
 * them. Band shapes are summed in decibels over logarithmic frequency and converted to linear gain
 * at the end, while section responses are evaluated directly from their coefficients. The
 * magnitude, phase and group-delay methods cut or zero-pad the input to N, run a float FFT from
 * GetFFT and leave the output alone if there is no state. The last two functions post-process
 * curves: phase unwrapping and a Hann-weighted smoothing that runs in constant time per sample.
 */
#include "dsp/fft/FFTImpl.h"
#include "dsp/fft/Fir.h"
#include "dsp/fft/ScratchArray.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

using DSP::ScratchArray;

namespace {

// Stands in a large negative number for the logarithm of values around zero, so later arithmetic
// stays finite.
float LnG(float x)
{
    return (x > -1e-36f && x < 1e-36f) ? -1e35f : std::log(x);
}

// Rounds halves away from zero, since the cast truncates: 2.5 becomes 3 and -2.5 becomes -3.
int Nearest(float x)
{
    return static_cast<int>(x >= 0.0f ? x + 0.5f : x - 0.5f);
}

// Chosen so that the cosine section reaches exactly -3 dB at v = 1: cos(pi/4) - 1 is about -0.293,
// times 10.243.
constexpr float kCutScale = 6.0f / (2.0f - std::numbers::sqrt2_v<float>);

// Adds a cut in decibels to the bins from..to, both inclusive. Attenuation starts at log frequency
// r (v = 0), reaches -3 dB at s (v = 1) and then falls linearly in log frequency: v = 2 gives
// about -10.24 dB for an amount of 1. A low cut passes s below r, so v grows towards low
// frequencies. Bin 0 has no logarithm and uses -10 instead.
void AddCut(float* out, int from, int to, float r, float s, float amount, unsigned n, float sampleRate)
{
    for (int l = std::max(from, 0); l <= to; ++l) {
        const float logFrequency =
            l >= 1 ? LnG(static_cast<float>(l) * sampleRate / static_cast<float>(n)) : -10.0f;
        const float v = (logFrequency - r) / (s - r);
        if (v > 0.0f && v < 1.0f) {
            out[l] += amount * kCutScale * (std::cos(v * std::numbers::pi_v<float> / 4.0f) - 1.0f);
        } else if (v >= 1.0f) {
            out[l] += (-3.0f - kCutScale / std::numbers::sqrt2_v<float> * (v - 1.0f)) * amount;
        }
    }
}

} // namespace

void Fir::BandResponse(const Band* bands, unsigned count, float* out, unsigned n, float sampleRate,
                       bool keepDecibels, int oversampling)
{
    const unsigned half = n / 2;
    if (count == 0) {
        std::fill(out, out + half + 1, keepDecibels ? 0.0f : 1.0f);
        return;
    }
    std::fill(out, out + half + 1, 0.0f);
    const float fn = static_cast<float>(n);
    const auto bin = [&](float f) { return Nearest(f * fn / sampleRate); };
    for (unsigned b = 0; b < count; ++b) {
        const Band& band = bands[b];
        const float f = band.frequency;
        const float g = band.gain;
        const float a = band.amount;
        // Transition width in natural-log frequency, q to the power -1.5: q = 4 gives 1/4 / 2 =
        // 0.125.
        const float w = (1.0f / band.q) / std::sqrt(band.q);
        switch (band.type) {
        case HighCut: {
            const float r = LnG(f) - w;
            AddCut(out, bin(std::exp(r)), static_cast<int>(half), r, LnG(f), a, n, sampleRate);
            break;
        }
        case LowCut: {
            const float r = LnG(f) + w;
            AddCut(out, 0, std::min(static_cast<int>(half), bin(std::exp(r))), r, LnG(f), a, n, sampleRate);
            break;
        }
        case LowShelf:
        case HighShelf: {
            // The low shelf has full gain below r and none above s; swapping the two ends mirrors
            // it into the high shelf. The band frequency lies at v = 0.5, where half the decibel
            // gain applies.
            const float r = band.type == LowShelf ? LnG(f) - w : LnG(f) + w;
            const float s = band.type == LowShelf ? LnG(f) + w : LnG(f) - w;
            for (unsigned l = 0; l <= half; ++l) {
                const float logFrequency = l >= 1 ? LnG(static_cast<float>(l) * sampleRate / fn) : -10.0f;
                const float v = (logFrequency - r) / (s - r);
                if (v < 0.0f) {
                    out[l] += a * g;
                } else if (v < 1.0f) {
                    out[l] += a * g * 0.5f * (std::cos(v * std::numbers::pi_v<float>) + 1.0f);
                }
            }
            break;
        }
        case Bell: {
            const float cut = std::max(0.0f, -g);
            // The bell has a flat top of this many bins on either side of the centre, slightly
            // wider for cuts, and raised-cosine skirts reaching 1/q further in log frequency. With
            // a gain of -10 and no oversampling (1) it is 1.08 * 2 = 2.16 bins, which at 48000 Hz
            // and n = 1024 makes d = 101.25 Hz.
            const float halfWidth = (cut * 0.008f + 1.0f) * (2.0f * static_cast<float>(oversampling));
            const float d = halfWidth * sampleRate / fn;
            const float lower = std::max(0.001f, f - d);
            const float topLow = LnG(lower);
            const float topHigh = LnG(f + d);
            const float outerLow = std::exp(LnG(lower) - 1.0f / band.q);
            const float outerHigh = std::exp(1.0f / band.q + LnG(f + d));
            const float r = LnG(outerLow);
            const float s = LnG(outerHigh);
            const int centre = Nearest(fn * f / sampleRate);
            const int halfBins = Nearest(halfWidth);
            const int start = Nearest(std::max(0.0f, outerLow) * fn / sampleRate);
            const int end = std::min(static_cast<int>(half), Nearest(outerHigh * fn / sampleRate));
            // The range covers the flat top even where rounding puts a skirt edge inside it, and
            // starts at bin 0 if the top would reach below it.
            const int first = centre - halfBins < 0 ? 0 : std::min(start, centre - halfBins);
            const int last =
                end <= centre + halfBins ? std::min(static_cast<int>(half), centre + halfBins) : end;
            for (int j = std::max(first, 0); j <= last; ++j) {
                // Bin 0 is evaluated at half a bin, because the logarithm needs a positive
                // frequency.
                const float x = std::max(static_cast<float>(j), 0.5f) * sampleRate / fn;
                const float c = LnG(x);
                float shape;
                if (topLow <= c && c <= topHigh) {
                    shape = 1.0f;
                } else if (c <= r || c >= s) {
                    shape = 0.0f;
                } else if (c < topLow) {
                    shape = (1.0f - std::cos((c - r) * std::numbers::pi_v<float> / (topLow - r))) * 0.5f;
                } else {
                    shape =
                        (1.0f + std::cos((c - topHigh) * std::numbers::pi_v<float> / (s - topHigh))) * 0.5f;
                }
                out[j] += a * g * shape;
            }
            break;
        }
        default:
            break;
        }
    }
    if (!keepDecibels) {
        for (unsigned l = 0; l <= half; ++l) {
            // The factor is ln(10) / 20, so 20 dB becomes 10; sums below -400 dB become exactly 0.
            out[l] = out[l] < -400.0f ? 0.0f : std::exp(out[l] * 0.115129255f);
        }
    }
}

// Each section is six coefficients, numerator then denominator, in ascending powers of s. At s =
// jw the real part is c0 - w * w * c2 and the imaginary part w * c1, and the section gains
// multiply. For {1, 0, 0, 1, 1, 0} at w = 1 this gives sqrt(1 / 2), about 0.707. With multiply
// set, out must already hold a response.
void Fir::AnalogResponse(const double* sections, unsigned count, float* out, unsigned n, float sampleRate,
                         bool multiply)
{
    for (unsigned i = 0; i <= n / 2; ++i) {
        const float fi = static_cast<float>(i) * sampleRate / static_cast<float>(n);
        const double w = fi * 6.2831853071795898;
        double g = 1.0;
        for (unsigned s = 0; s < count; ++s) {
            const double* c = sections + 6 * s;
            const double num = (w * c[1]) * (w * c[1]) + (c[0] - w * w * c[2]) * (c[0] - w * w * c[2]);
            const double den = (w * c[4]) * (w * c[4]) + (c[3] - w * w * c[5]) * (c[3] - w * w * c[5]);
            g *= std::sqrt(num / den);
        }
        out[i] = multiply ? static_cast<float>(out[i] * g) : static_cast<float>(g);
    }
}

// Takes the same six-value layout in ascending powers of 1/z, without assuming that c[3] is 1. At
// the last bin of an even n, z1 is -1, so {0.5, 0.5, 0, 1, 0, 0} falls from 1 at bin 0 to
// practically 0 there.
void Fir::DigitalResponse(const double* sections, unsigned count, float* out, unsigned n, bool multiply)
{
    for (unsigned i = 0; i <= n / 2; ++i) {
        const float w = static_cast<float>(i) * 6.2831855f / static_cast<float>(n);
        const std::complex<double> z1 = std::polar(1.0, -static_cast<double>(w));
        const std::complex<double> z2 = z1 * z1;
        double g = 1.0;
        for (unsigned s = 0; s < count; ++s) {
            const double* c = sections + 6 * s;
            g *= std::abs((c[0] + c[1] * z1 + c[2] * z2) / (c[3] + c[4] * z1 + c[5] * z2));
        }
        out[i] = multiply ? static_cast<float>(out[i] * g) : static_cast<float>(g);
    }
}

void Fir::MagnitudeSpectrum(const float* input, unsigned length, unsigned n, float* out)
{
    IPP::FFTState_Float* state = GetFFT(n);
    if (state == nullptr) {
        return;
    }
    ScratchArray<float, 4> t(m_memoryPool, n);
    ScratchArray<float, 4> s(m_memoryPool, n + 2);
    const unsigned m = std::min(length, n);
    std::copy(input, input + m, t.data());
    std::fill(t.data() + m, t.data() + n, 0.0f);
    IPP::Forward(*state, t.data(), s.data(), GetWorkBuffer(state));
    if (out != nullptr) {
        IPP::Magnitude(n / 2 + 1, reinterpret_cast<const IPP::Complex_Float*>(s.data()), out);
    }
}

void Fir::PhaseSpectrum(const float* input, unsigned length, unsigned n, float* out, bool unwrap)
{
    IPP::FFTState_Float* state = GetFFT(n);
    if (state == nullptr) {
        return;
    }
    ScratchArray<float, 4> t(m_memoryPool, n);
    ScratchArray<float, 4> s(m_memoryPool, n + 2);
    const unsigned m = std::min(length, n);
    std::copy(input, input + m, t.data());
    std::fill(t.data() + m, t.data() + n, 0.0f);
    IPP::Forward(*state, t.data(), s.data(), GetWorkBuffer(state));
    for (unsigned k = 0; k <= n / 2; ++k) {
        // The small bias on the real part makes a bin without energy read as phase 0.
        out[k] = std::atan2(s[2 * k + 1], s[2 * k] + 1e-6f);
    }
    if (unwrap) {
        DSP::UnwrapPhase(n / 2 + 1, out);
    }
}

// Uses the identity that group delay in samples is Re(Y * conj(X)) / |X|^2, with Y the transform
// of i * x[i], so no phase has to be unwrapped. The offset is subtracted from the result, and its
// small share in the numerator makes an empty bin come out as 0. A unit impulse at sample 3 with
// offset 3 gives 3 - 3 = 0 in each bin.
void Fir::GroupDelay(const float* input, unsigned length, unsigned n, float* out, float offset)
{
    IPP::FFTState_Float* state = GetFFT(n);
    if (state == nullptr) {
        return;
    }
    ScratchArray<float, 4> t(m_memoryPool, n);
    ScratchArray<float, 4> x(m_memoryPool, n + 2);
    ScratchArray<float, 4> y(m_memoryPool, n + 2);
    std::uint8_t* work = GetWorkBuffer(state);
    const unsigned m = std::min(length, n);
    std::copy(input, input + m, t.data());
    std::fill(t.data() + m, t.data() + n, 0.0f);
    IPP::Forward(*state, t.data(), x.data(), work);
    // The ramp overwrites t, so the plain transform has to be taken first.
    for (unsigned i = 0; i < m; ++i) {
        t[i] = static_cast<float>(i) * t[i];
    }
    IPP::Forward(*state, t.data(), y.data(), work);
    for (unsigned k = 0; k <= n / 2; ++k) {
        const double xr = x[2 * k], xi = x[2 * k + 1], yr = y[2 * k], yi = y[2 * k + 1];
        out[k] =
            static_cast<float>((xi * yi + xr * yr + offset * 1e-6) / (xr * xr + xi * xi + 1e-6)) - offset;
    }
}

// Gives the final slope of a cut band of amount 1 in decibels per octave, matching the linear part
// of AddCut and the width q^-1.5. A q of 1 gives about 5.02 and a q of 4 eight times that, about
// 40.2; QFromSlope inverts it.
float Fir::SlopeFromQ(float q)
{
    return std::numbers::ln2_v<float> * 3.0f / (std::numbers::sqrt2_v<float> - 1.0f) * std::pow(q, 1.5f);
}

float Fir::QFromSlope(float slope)
{
    return std::pow((std::numbers::sqrt2_v<float> - 1.0f) / 3.0f * slope / std::numbers::ln2_v<float>,
                    0.6666667f);
}

namespace DSP {

// Adds whole turns so that neighbouring values differ by about half a turn at most, and carries
// the accumulated offset on to later values. For 3.0 followed by -3.0 the step is -6.0, so one
// turn is added and the second value becomes about 3.283. The first value is compared with 0.
void UnwrapPhase(unsigned count, float* values)
{
    constexpr float kLimit = 3.1414928f;
    constexpr float kTurn = 6.2831855f;
    float offset = 0.0f;
    float previous = 0.0f;
    for (unsigned i = 0; i < count; ++i) {
        const float x = values[i];
        // Both loops share this counter, which bounds the work on huge jumps or infinities.
        int steps = 16;
        float d = x + offset - previous;
        while (d > kLimit && --steps > 0) {
            d -= kTurn;
            offset -= kTurn;
        }
        while (d < -kLimit && steps > 0 && --steps > 0) {
            d += kTurn;
            offset += kTurn;
        }
        values[i] = x + offset;
        previous = values[i];
    }
}

// Keeps a plain and a rotated sum of the window and updates both as it slides. The L = 2h + 1
// weights add up to L, so a constant input passes unchanged: for L = 3 they are 0.5, 2 and 0.5.
// When smoothing takes place, src and dst must not overlap, because samples behind the output
// position are read again as they leave the window.
void SmoothHann(const double* src, double* dst, unsigned length, unsigned halfWidth)
{
    // Limiting h keeps mirrored indices inside src: length 10 with halfWidth 8 gives h = 4. Inputs
    // too short to smooth are copied.
    const unsigned h = length / 2 >= 1 ? std::min(halfWidth, length / 2 - 1) : 0;
    if (length <= 2 || halfWidth == 0 || h == 0) {
        std::copy(src, src + length, dst);
        return;
    }
    const int l = static_cast<int>(2 * h + 1);
    const int len = static_cast<int>(length);
    // Mirrors about the outer edge, so the end sample is repeated: index -1 reads src[0] and index
    // len reads src[len - 1].
    const auto at = [&](int i) {
        if (i < 0) {
            return src[-1 - i];
        }
        if (i >= len) {
            return src[len - 1 - (i - len)];
        }
        return src[i];
    };
    // Weight of window position m: 1 - cos(pi (2m + 1) / L) = 1 - Re(e^(i pi / L) * r^m), r = e^(2 pi i / L).
    const std::complex<double> rotation = std::polar(1.0, 2.0 * std::numbers::pi / l);
    const std::complex<double> base = std::polar(1.0, std::numbers::pi / l);
    double plain = 0.0;
    std::complex<double> rotated = 0.0;
    for (int m = 0; m < l; ++m) {
        const double v = at(m - static_cast<int>(h));
        plain += v;
        rotated += v * std::pow(rotation, m);
    }
    // Inverse rotation per step: the window slides one sample, so every weight index drops by one.
    const std::complex<double> back = std::conj(rotation);
    for (int j = 0; j < len; ++j) {
        dst[j] = (plain - (base * rotated).real()) / l;
        if (j + 1 < len) {
            const double leaving = at(j - static_cast<int>(h));
            const double entering = at(j + static_cast<int>(h) + 1);
            plain += entering - leaving;
            // Remove the leaving sample (index 0), shift indices down, add the entering one at L - 1.
            rotated = (rotated - leaving) * back + entering * std::pow(rotation, l - 1);
        }
    }
}

} // namespace DSP
