/*
 * Computes the response of digital filters at a chosen list of frequencies. SetFrequencies stores
 * the list and the tables that depend on frequency alone, so it has to run before Evaluate.
 * Evaluate clears the results, then AddSections and AddTaps each add their share, which works
 * because decibels, phases and delays of stages in series add up. Sections are worked out directly
 * from their coefficients, while taps go through a zero-padded FFT whose bins are interpolated.
 */
#include "dsp/blocks/FilterResponse.h"

#include "dsp/fft/RealFFT.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace DSP {
namespace {

struct Section {
    double b0, b1, b2, a1, a2;
};

std::complex<double> Response(const Section& s, std::complex<double> z1, std::complex<double> z2)
{
    return (s.b0 + s.b1 * z1 + s.b2 * z2) / (1.0 + s.a1 * z1 + s.a2 * z2);
}

// Group delay in samples of b0 + b1 z^-1 + b2 z^-2 over 1 + a1 z^-1 + a2 z^-2.
double GroupDelay(const Section& s, std::complex<double> z1, std::complex<double> z2)
{
    const std::complex<double> b = s.b0 + s.b1 * z1 + s.b2 * z2;
    // Weighting each coefficient by its delay index gives the frequency derivative apart from a
    // factor of -j, so the real part of bk / b is a delay in samples. With b1 = 1 alone, the
    // quotient is z1 / z1 = 1 sample.
    const std::complex<double> bk = s.b1 * z1 + 2.0 * s.b2 * z2;
    const std::complex<double> a = 1.0 + s.a1 * z1 + s.a2 * z2;
    const std::complex<double> ak = s.a1 * z1 + 2.0 * s.a2 * z2;
    // Where a polynomial is exactly 0 the quotient has no value, so its share counts as 0.
    const double gb = std::norm(b) > 0 ? (bk / b).real() : 0.0;
    const double ga = std::norm(a) > 0 ? (ak / a).real() : 0.0;
    return gb - ga;
}

} // namespace

std::unique_ptr<FilterResponse> FilterResponse::Create(float sampleRate)
{
    return std::make_unique<FilterResponse>(sampleRate);
}

FilterResponse::FilterResponse(float sampleRate) : m_sampleRate(sampleRate) {}
FilterResponse::~FilterResponse() = default;

// The list must be in ascending order: m_split divides it at a single index, and the phase
// unwrapping in AddSections compares neighbouring entries.
void FilterResponse::SetFrequencies(const std::vector<float>& frequencies)
{
    m_frequencies = frequencies;
    const std::size_t n = frequencies.size();
    m_phi.resize(n);
    m_phiSquared.resize(n);
    m_z1.resize(n);
    m_z2.resize(n);
    m_split = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double w = 2 * std::numbers::pi / m_sampleRate * frequencies[i];
        m_z1[i] = std::polar(1.0, -w);
        m_z2[i] = std::polar(1.0, -2 * w);
        double phi;
        // phi is sin^2(w/2) below a quarter of the sample rate and cos^2(w/2) from there up, so it
        // is small near both ends of the band, where a float keeps its detail. At 48 kHz, 1 kHz
        // and 23 kHz both store about 0.0043; m_split tells AddSections which formula applies.
        if (w < std::numbers::pi / 2) {
            const double s = std::sin(w / 2);
            phi = s * s;
            m_split = static_cast<std::int32_t>(i + 1);
        } else {
            const double s = std::sin((std::numbers::pi - w) / 2);
            phi = s * s;
        }
        m_phi[i] = static_cast<float>(phi);
        m_phiSquared[i] = static_cast<float>(phi * phi);
    }
}

void FilterResponse::Evaluate(const Filter& filter, std::vector<float>& magnitudeDb, Outputs* outputs)
{
    const std::size_t n = m_frequencies.size();
    magnitudeDb.assign(n, 0.0f);
    // Both filter parts add to the outputs, so accepted arrays start at zero; rejected ones become
    // null and keep their contents.
    auto use = [n](OptionalArray& a) -> float* {
        if (!a.present || a.length != n || !a.values) {
            return nullptr;
        }
        std::fill_n(a.values, n, 0.0f);
        return a.values;
    };
    float* phase = outputs ? use(outputs->phase) : nullptr;
    float* phaseDelay = outputs ? use(outputs->phaseDelay) : nullptr;
    float* groupDelay = outputs ? use(outputs->groupDelay) : nullptr;
    // AddSections reads the first frequency unchecked, so an empty list has to end here.
    if (n == 0) {
        return;
    }
    if (filter.kind == 0 || filter.kind == 2) {
        AddSections(filter.sections, magnitudeDb, phase, phaseDelay, groupDelay);
    }
    if (filter.kind == 1 || filter.kind == 2) {
        AddTaps(filter.taps, magnitudeDb, phase, phaseDelay, groupDelay);
    }
}

void FilterResponse::AddSections(const std::vector<double>& c, std::vector<float>& magnitudeDb, float* phase,
                                 float* phaseDelay, float* groupDelay)
{
    const std::size_t count = c.size();
    if (count == 0 || (count % 6 != 0 && count % 6 != 4)) {
        return;
    }
    m_sectionTerms.clear();
    for (std::size_t i = 0; i + 6 <= count; i += 6) {
        m_sectionTerms.insert(m_sectionTerms.end(), {c[i], c[i + 1], c[i + 2], c[i + 4], c[i + 5]});
    }
    if (count % 6 == 4) {
        const std::size_t i = count - 4;
        // The four values are b0, b1, a0 and a1; zeros for b2 and a2 let the first-order section
        // use the same formulas.
        m_sectionTerms.insert(m_sectionTerms.end(), {c[i], c[i + 1], 0.0, c[i + 3], 0.0});
    }
    const std::size_t sectionCount = m_sectionTerms.size() / 5;
    const auto sectionAt = [this](std::size_t k) {
        const double* t = &m_sectionTerms[5 * k];
        return Section{t[0], t[1], t[2], t[3], t[4]};
    };
    const std::size_t n = m_frequencies.size();
    m_product.assign(n, 1.0f);
    // Substitute for a frequency of 0 in the phase delay; 0 when the list holds 0 itself.
    double smallest = std::abs(static_cast<double>(m_frequencies[0]));
    for (float f : m_frequencies) {
        smallest = std::min(smallest, std::abs(static_cast<double>(f)));
    }
    const double substitute = std::min(smallest / 10.0, 1e-10);
    for (std::size_t si = 0; si < sectionCount; ++si) {
        const Section s = sectionAt(si);
        for (std::size_t i = 0; i < n; ++i) {
            const double phi = m_phi[i], phi2 = m_phiSquared[i];
            const bool below = static_cast<std::int32_t>(i) < m_split;
            // The squared magnitude of each polynomial is a quadratic in phi, whose constant term
            // is the squared value at 0 Hz for the lower part and at half the sample rate for the
            // upper. For b = 1, 1, 0 the lower form gives 4 - 4 phi and the upper 4 phi, both
            // equal to 4 cos^2(w/2).
            const double nc1 = below ? -4 * (s.b0 * s.b1 + 4 * s.b0 * s.b2 + s.b1 * s.b2)
                                     : 4 * (s.b0 * s.b1 - 4 * s.b0 * s.b2 + s.b1 * s.b2);
            const double nc0 = below ? (s.b0 + s.b1 + s.b2) * (s.b0 + s.b1 + s.b2)
                                     : (s.b0 - s.b1 + s.b2) * (s.b0 - s.b1 + s.b2);
            const double dc1 =
                below ? -4 * (s.a1 + 4 * s.a2 + s.a1 * s.a2) : 4 * (s.a1 - 4 * s.a2 + s.a1 * s.a2);
            const double dc0 =
                below ? (1 + s.a1 + s.a2) * (1 + s.a1 + s.a2) : (1 - s.a1 + s.a2) * (1 - s.a1 + s.a2);
            const double num = 16 * s.b0 * s.b2 * phi2 + nc1 * phi + nc0;
            const double den = 16 * s.a2 * phi2 + dc1 * phi + dc0;
            const double power = num / den;
            m_product[i] = si == 0 ? static_cast<float>(power) : static_cast<float>(m_product[i] * power);
        }
        if (phase || phaseDelay) {
            double previous = 0.0;
            for (std::size_t i = 0; i < n; ++i) {
                const double f = m_frequencies[i];
                double angle = std::arg(Response(s, m_z1[i], m_z2[i]));
                if (i > 0) {
                    // std::arg returns at most half a turn either way, so whole turns are added or
                    // removed to stay close to the previous frequency. After -3.0, an angle of 3.0
                    // becomes 3.0 - 6.283 = -3.283. The list must be dense enough for the phase to
                    // move less than half a turn per step.
                    for (int k = 0; k < 16 && angle - previous > 3.1414928; ++k) {
                        angle -= 2 * std::numbers::pi;
                    }
                    for (int k = 0; k < 16 && angle - previous < -3.1414928; ++k) {
                        angle += 2 * std::numbers::pi;
                    }
                }
                previous = angle;
                if (phase) {
                    phase[i] += static_cast<float>(angle);
                }
                if (phaseDelay) {
                    const double divisor = -2 * std::numbers::pi * (f == 0.0 ? substitute : f);
                    phaseDelay[i] += divisor != 0.0 ? static_cast<float>(angle / divisor) : 0.0f;
                }
            }
        }
        if (groupDelay) {
            for (std::size_t i = 0; i < n; ++i) {
                groupDelay[i] += static_cast<float>(GroupDelay(s, m_z1[i], m_z2[i]) / m_sampleRate);
            }
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        // The product is a power, hence the factor 10 / ln 10; the clamp limits the cascade to
        // -240 to 240 dB.
        const float p = std::clamp(std::max(m_product[i], 0.0f), 1e-24f, 1e24f);
        magnitudeDb[i] += std::log(p) * 4.3429446f;
    }
}

void FilterResponse::AddTaps(const std::vector<float>& taps, std::vector<float>& magnitudeDb, float* phase,
                             float* phaseDelay, float* groupDelay)
{
    const std::size_t count = taps.size();
    if (count == 0) {
        return;
    }
    // Padding to four times the tap count brings the bins closer together for the interpolation
    // below: 64 taps give size 256 and 129 bins.
    const auto size = static_cast<std::uint32_t>(4 * count);
    if (!m_fft || m_fftSize != size) {
        m_fft = std::make_unique<RealFFT>(size);
        m_fftSize = size;
    }
    const std::uint32_t bins = size / 2 + 1;
    std::vector<float> padded(size, 0.0f), spectrum(size + 2), ramp(size, 0.0f), rampSpectrum(size + 2);
    std::copy(taps.begin(), taps.end(), padded.begin());
    for (std::size_t i = 0; i < count; ++i) {
        ramp[i] = static_cast<float>(i) * taps[i];
    }
    m_fft->Forward(padded.data(), spectrum.data());
    m_tapMagnitude.resize(bins);
    for (std::uint32_t k = 0; k < bins; ++k) {
        m_tapMagnitude[k] = std::hypot(spectrum[2 * k], spectrum[2 * k + 1]);
    }
    const bool wantDelay = phase || phaseDelay || groupDelay;
    if (wantDelay) {
        // Group delay per bin: Re(FFT(n h) / FFT(h)); bins whose power is not above the floor
        // (relative to the largest bin) get the delay 0.
        m_fft->Forward(ramp.data(), rampSpectrum.data());
        float peak = 0.0f;
        for (std::uint32_t k = 0; k < bins; ++k) {
            peak = std::max(peak, m_tapMagnitude[k] * m_tapMagnitude[k]);
        }
        m_tapGroupDelay.resize(bins);
        for (std::uint32_t k = 0; k < bins; ++k) {
            const std::complex<double> h(spectrum[2 * k], spectrum[2 * k + 1]);
            const std::complex<double> r(rampSpectrum[2 * k], rampSpectrum[2 * k + 1]);
            const double power = std::norm(h);
            m_tapGroupDelay[k] = power > static_cast<double>(m_delayFloor) * peak && power > 0
                                     ? static_cast<float>((r / h).real())
                                     : 0.0f;
        }
        m_tapPhase.resize(bins);
        m_tapPhase[0] = 0.0f;
        // Phase is the negative integral of group delay, taken by the trapezoid rule with bins 2
        // pi / size apart, so it needs no unwrapping. A constant delay of 3 samples lowers it by 6
        // pi / size per bin.
        for (std::uint32_t k = 0; k + 1 < bins; ++k) {
            m_tapPhase[k + 1] = m_tapPhase[k] - static_cast<float>(std::numbers::pi / size) *
                                                    (m_tapGroupDelay[k] + m_tapGroupDelay[k + 1]);
        }
        // The conversion to seconds waits until here because the phase integration needs samples.
        if (groupDelay) {
            for (float& g : m_tapGroupDelay) {
                g /= m_sampleRate;
            }
        }
    }
    const float latencySeconds = std::isfinite(m_firLatency) ? m_firLatency / m_sampleRate : 0.0f;
    for (std::size_t i = 0; i < m_frequencies.size(); ++i) {
        const float f = m_frequencies[i];
        const float m = static_cast<float>(size) / m_sampleRate * f;
        // k stops at bins - 2 so that k + 1 is a valid bin. With size 256 at 48 kHz, 1 kHz gives m
        // = 5.33, so bins 5 and 6 are mixed with weights of about 0.67 and 0.33.
        const auto k =
            static_cast<std::uint32_t>(std::min(static_cast<float>(bins - 2), std::max(0.0f, std::floor(m))));
        const float d = m - static_cast<float>(k);
        const float t = (1 - d) * m_tapMagnitude[k] + d * m_tapMagnitude[k + 1];
        // These are amplitudes, not powers, so the factor is 20 / ln 10; -400 dB is the level of
        // 1e-20 itself.
        magnitudeDb[i] += t < 1e-20f ? -400.0f : std::log(t) * 8.685889f;
        if (groupDelay) {
            groupDelay[i] += (1 - d) * m_tapGroupDelay[k] + d * m_tapGroupDelay[k + 1] - latencySeconds;
        }
        if (phase || phaseDelay) {
            // A delay of L samples contributes a phase of -2 pi f L / m_sampleRate; adding that
            // amount back cancels it.
            const float p = (1 - d) * m_tapPhase[k] + d * m_tapPhase[k + 1] +
                            2 * static_cast<float>(std::numbers::pi) * f * latencySeconds;
            if (phase) {
                phase[i] += p;
            }
            if (phaseDelay) {
                phaseDelay[i] += f == 0.0f ? 0.0f : -p / (2 * static_cast<float>(std::numbers::pi) * f);
            }
        }
    }
}

} // namespace DSP
