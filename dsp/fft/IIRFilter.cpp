/*
 * Filters several channels through one shared set of second-order sections, and also computes the
 * response of such sections and the coefficients of two fixed filters. A block first goes to
 * ProcessAtRest, which answers silence without recursion; otherwise Run tries the fused kernel
 * over all channels and falls back to one channel at a time. These paths share the same
 * per-channel states, so they can alternate from block to block. Coefficient changes end in
 * Normalise, which re-initialises the states and clears their history. The response functions read
 * only coefficients and leave the states alone.
 */
#include "dsp/fft/IIRFilter.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <numbers>

namespace DSP {

namespace {
constexpr std::uint32_t kScratch = 256;
std::atomic<bool> gZeroShortcut{true};
}

void IIRFilter::SetZeroShortcut(bool on)
{
    gZeroShortcut.store(on, std::memory_order_relaxed);
}

// Takes the coefficients as given: the division by a0 happens only in Normalise, so until then
// GetCoefficients returns the caller's own scaling.
IIRFilter::IIRFilter(int, const double* coefficients, std::uint32_t sections, std::uint32_t channels)
    : m_sections(sections), m_channels(channels), m_coefficients(6 * static_cast<std::size_t>(sections), 0.0)
{
    if (coefficients != nullptr) {
        std::copy(coefficients, coefficients + 6 * sections, m_coefficients.begin());
    } else {
        // The vector starts as zeros, so b0 = a0 = 1 is enough to make a section pass its input
        // through.
        for (std::uint32_t s = 0; s < sections; ++s) {
            m_coefficients[6 * s] = 1.0;
            m_coefficients[6 * s + 3] = 1.0;
        }
    }
    m_scratch.assign(kScratch, 0.0);
    InitStates();
}

// Keeps m_rawStates parallel to m_states, index by index. The raw pointers are borrowed from the
// state objects and must be fetched again whenever those are re-initialised.
void IIRFilter::InitStates()
{
    m_states.clear();
    m_rawStates.clear();
    if (m_sections == 0) {
        return;
    }
    // One section runs as a direct form of order 2, several as a biquad cascade: both read the
    // same coefficient layout.
    const std::int32_t form = m_sections == 1 ? IPP::IIRState<double>::Direct : IPP::IIRState<double>::BiQuad;
    const std::int32_t order = m_sections == 1 ? 2 : static_cast<std::int32_t>(m_sections);
    for (std::uint32_t c = 0; c < m_channels; ++c) {
        m_states.push_back(std::make_unique<IPP::IIRState<double>>(form, m_coefficients.data(), order));
        m_rawStates.push_back(m_states.back()->GetState());
    }
}

template <class T> bool IIRFilter::ProcessFused(std::uint32_t n, const T* const* input, T* const* output)
{
    // The kernel refuses (and leaves untouched) states it does not take: invalid ones, long cascades.
    if (m_rawStates.empty() || n > static_cast<std::uint32_t>(std::numeric_limits<int>::max())) {
        return false;
    }
    // On any other status Run filters the same block again channel by channel, which is correct
    // only because a refusal has not advanced the histories.
    return XqPlatform::Vector::IirSections(input, output, static_cast<int>(n),
                                           static_cast<int>(m_rawStates.size()),
                                           m_rawStates.data()) == XqPlatform::Vector::Status::Ok;
}

template <class T> bool IIRFilter::ProcessAtRest(std::uint32_t n, const T* const* input, T* const* output)
{
    const std::size_t history = 2 * static_cast<std::size_t>(m_sections);
    // The scratch buffer has to hold one channel's history, two values per section: its 256
    // entries cover up to 128 sections, and longer cascades go without the shortcut.
    if (m_states.empty() || m_scratch.size() < history || !gZeroShortcut.load(std::memory_order_relaxed)) {
        return false;
    }
    for (std::size_t c = 0; c < m_states.size(); ++c) {
        // Sound mostly shows at once; the rest has no early exit, so that it stays vectorised.
        if (n != 0 && input[c][0] != T(0)) {
            return false;
        }
        bool any = false;
        for (std::uint32_t i = 0; i < n; ++i) {
            any |= input[c][i] != T(0);
        }
        if (any) {
            return false;
        }
    }
    // Silent input is not enough: a filter that is still ringing has a non-zero history and must
    // go on through the recursion.
    for (const auto& state : m_states) {
        if (!state->IsValid() || state->GetDelayLine(m_scratch.data()) != 0) {
            return false;
        }
        for (std::size_t k = 0; k < history; ++k) {
            if (m_scratch[k] != 0.0) {
                return false;
            }
        }
    }
    // Nothing is written until all channels have passed both checks, so a refusal leaves an
    // in-place block intact for Run.
    for (std::size_t c = 0; c < m_states.size(); ++c) {
        std::fill_n(output[c], n, T(0));
    }
    return true;
}

void IIRFilter::Run(std::uint32_t n, const float* const* input, float* const* output)
{
    if (ProcessFused(n, input, output)) {
        return;
    }
    for (std::size_t c = 0; c < m_states.size(); ++c) {
        ProcessFloat(n, input[c], output[c], *m_states[c]);
    }
}

void IIRFilter::Run(std::uint32_t n, const double* const* input, double* const* output)
{
    if (ProcessFused(n, input, output)) {
        return;
    }
    for (std::size_t c = 0; c < m_states.size(); ++c) {
        m_states[c]->Filter(n, input[c], output[c]);
    }
}

void IIRFilter::SetCoefficients(const double* coefficients)
{
    if (coefficients != nullptr) {
        std::copy(coefficients, coefficients + 6 * m_sections, m_coefficients.begin());
    } else {
        for (std::uint32_t s = 0; s < m_sections; ++s) {
            // Unlike in the constructor, old values are still present here, so the whole section
            // is cleared first.
            std::fill(m_coefficients.begin() + 6 * s, m_coefficients.begin() + 6 * s + 6, 0.0);
            m_coefficients[6 * s] = 1.0;
            m_coefficients[6 * s + 3] = 1.0;
        }
    }
    Normalise();
}

// The callback gets the live array with the current, already stored values, so it may change just
// some of them. The states see the result only through Normalise.
void IIRFilter::SetCoefficientsWith(const std::function<void(std::span<double>)>& write)
{
    write(std::span<double>(m_coefficients));
    Normalise();
}

void IIRFilter::Normalise()
{
    for (std::uint32_t s = 0; s < m_sections; ++s) {
        double* c = m_coefficients.data() + 6 * s;
        // Copied because the loop overwrites c[3] with 1 on its way: 2 0 0 4 1 0 becomes 0.5 0 0 1
        // 0.25 0, while dividing by c[3] itself would leave the 1 after it unscaled.
        const double a0 = c[3];
        if (a0 != 0.0) {
            for (int k = 0; k < 6; ++k) {
                c[k] /= a0;
            }
        }
    }
    // A refused section count or a0 = 0 leaves a state invalid: the fused path must see that too.
    for (std::size_t c = 0; c < m_states.size(); ++c) {
        m_states[c]->SetTaps(m_coefficients.data());
        m_rawStates[c] = m_states[c]->GetState();
    }
    // An empty span does not match the history length, so each state receives null and starts from
    // zeros.
    SetDelayLine(std::span<const double>());
}

// Returns the number of values in either case and copies only on an exact size match, so an empty
// span can be used to ask for the size.
std::uint32_t IIRFilter::GetCoefficients(std::span<double> out) const
{
    if (out.size() == m_coefficients.size()) {
        std::copy(m_coefficients.begin(), m_coefficients.end(), out.begin());
    }
    return static_cast<std::uint32_t>(m_coefficients.size());
}

// The caller must provide room for 6 * sections values, as no size is checked here.
std::uint32_t IIRFilter::GetCoefficients(double* out) const
{
    std::copy(m_coefficients.begin(), m_coefficients.end(), out);
    return static_cast<std::uint32_t>(m_coefficients.size());
}

void IIRFilter::SetDelayLine(std::span<const double> values)
{
    const bool copy = values.size() == 2 * static_cast<std::size_t>(m_sections);
    for (auto& state : m_states) {
        state->SetDelayLine(copy ? values.data() : nullptr);
    }
}

void IIRFilter::SetDelayLine(std::span<const float> values)
{
    if (values.empty()) {
        SetDelayLine(std::span<const double>());
    }
}

// Converts to double in scratch, filters there and converts back. With 256 entries, 600 samples go
// through as 256, 256 and 88; the state carries the history across the pieces. Each piece is read
// before it is written, so input and output may be the same array.
void IIRFilter::ProcessFloat(std::uint32_t n, const float* input, float* output, IPP::IIRState<double>& state)
{
    const auto capacity = static_cast<std::uint32_t>(std::max<std::size_t>(m_scratch.size(), 16));
    for (std::uint32_t done = 0; done < n;) {
        const std::uint32_t chunk = std::min(n - done, capacity);
        IPP::Convert(chunk, input + done, m_scratch.data());
        state.Filter(chunk, m_scratch.data());
        IPP::Convert(chunk, m_scratch.data(), output + done);
        done += chunk;
    }
}

void IIRFilter::Process(std::uint32_t n, const float* const* input, float* const* output)
{
    if (n != 0 && !ProcessAtRest(n, input, output)) {
        Run(n, input, output);
    }
}

void IIRFilter::ProcessInPlace(std::uint32_t n, float* const* channels)
{
    Process(n, channels, channels);
}

void IIRFilter::ProcessDouble(std::uint32_t n, const double* const* input, double* const* output)
{
    if (n != 0 && !ProcessAtRest(n, input, output)) {
        Run(n, input, output);
    }
}

// Advances the history of channel 0 alone, the same one that Process uses, so mixing both on one
// stream continues that history and leaves the other channels behind.
void IIRFilter::ProcessChannel0(std::uint32_t n, const float* input, float* output)
{
    if (!m_states.empty()) {
        ProcessFloat(n, input, output, *m_states[0]);
    }
}

void IIRFilter::ProcessChannel0(std::uint32_t n, const double* input, double* output)
{
    if (!m_states.empty()) {
        m_states[0]->Filter(n, input, output);
    }
}

// Also runs on the history of channel 0; without any state the sample passes through unchanged.
float IIRFilter::ProcessSample(float x)
{
    return m_states.empty() ? x : static_cast<float>(m_states[0]->Filter(static_cast<double>(x)));
}

double IIRFilter::ProcessSample(double x)
{
    return m_states.empty() ? x : m_states[0]->Filter(x);
}

float IIRFilter::GetMagnitude(float omega) const
{
    return CascadeMagnitude(omega, m_coefficients.data(), 2, m_sections);
}

float IIRFilter::GetGroupDelay(float omega) const
{
    return CascadeGroupDelay(omega, m_coefficients.data(), 2, m_sections);
}

std::complex<double> EvaluateSection(const double* c, unsigned order, double omega, Regulariser regulariser)
{
    // The phasor steps through the powers of exp(-i * omega), so omega is in radians per sample
    // and pi is half the sample rate.
    const std::complex<double> step = std::polar(1.0, -omega);
    std::complex<double> phasor = 1.0;
    std::complex<double> b = 0.0;
    std::complex<double> a = 0.0;
    for (unsigned k = 0; k <= order; ++k) {
        b += c[k] * phasor;
        a += c[order + 1 + k] * phasor;
        phasor *= step;
    }
    if (!regulariser.enabled) {
        const double d = std::norm(a);
        // Written as a negation so that NaN is caught along with zero; an overflow to infinity
        // fails the second test.
        if (!(d > 0.0) || !std::isfinite(d)) {
            return {std::nan(""), std::nan("")};
        }
        return b / a;
    }
    const double h = regulariser.value;
    const double d = std::norm(a) + h;
    return {(b.real() * a.real() + b.imag() * a.imag() + h) / d,
            (b.imag() * a.real() - b.real() * a.imag() + h) / d};
}

// Multiplies the section magnitudes, stepping 2 * order + 2 coefficients at a time, which is 6 for
// order 2. No sections give 1, and a NaN from one section carries through to the result.
float CascadeMagnitude(float omega, const double* coefficients, unsigned order, unsigned sections)
{
    double product = 1.0;
    for (unsigned s = 0; s < sections; ++s) {
        const std::complex<double> r = EvaluateSection(coefficients + s * (2 * order + 2), order, omega);
        product *= std::hypot(r.real(), r.imag());
    }
    return static_cast<float>(product);
}

// The phase is wrapped to the range from -pi to pi.
float SectionPhase(float omega, const double* coefficients)
{
    const std::complex<double> r = EvaluateSection(coefficients, 2, omega);
    return static_cast<float>(std::atan2(r.imag(), r.real()));
}

// Adds up the negative phase slope of each section, taken as a difference between two points
// around omega. The result is in samples: a pure one-sample delay has a phase difference of -2 *
// delta and so contributes 1.
float CascadeGroupDelay(float omega, const double* coefficients, unsigned order, unsigned sections)
{
    double sum = 0.0;
    // The constant part keeps the step above zero at omega = 0, where the division below would
    // otherwise fail.
    const double delta0 = omega * 1e-4 + 1e-9;
    for (unsigned s = 0; s < sections; ++s) {
        const double* c = coefficients + s * (2 * order + 2);
        double delta = delta0;
        std::complex<double> plus, minus;
        for (int attempt = 0; attempt < 3; ++attempt) {
            plus = EvaluateSection(c, order, omega + delta);
            minus = EvaluateSection(c, order, omega - delta);
            // Phase means little where the response nearly vanishes, so the step is doubled, up to
            // four times the first one. Leaving before the doubling keeps delta equal to the step
            // that plus and minus were evaluated with.
            if (!(std::abs(plus) < 1e-6 || std::abs(minus) < 1e-6) || attempt == 2) {
                break;
            }
            delta *= 2.0;
        }
        const double phiMinus = std::atan2(minus.imag(), minus.real());
        const double t = std::atan2(plus.imag(), plus.real()) - phiMinus;
        const double phiPlus = std::abs(t) > std::numbers::pi / 2 ? std::atan2(-plus.imag(), -plus.real())
                                                                  : std::atan2(plus.imag(), plus.real());
        sum -= (phiPlus - phiMinus) / (2.0 * delta);
    }
    return static_cast<float>(sum);
}

std::array<double, 6> DesignKWeightingShelf(double rate)
{
    if (rate * 0.5 < 1490.0) {
        return {1.0, 0.0, 0.0, 1.0, 0.0, 0.0};
    }
    // The gain is 1 at omega = 0 and a * a at half the rate, that is 10^0.202 or about 1.59 (4.04
    // dB).
    const double a = std::pow(10.0, 0.101);
    // This is 2 * pi * 1490 / rate, the same 1490 Hz that the check above compares with half the
    // rate; at 48000 Hz it is about 0.195.
    const double w = 9361.94610769759 / rate;
    const double s = std::sqrt((a * a + 1.0) / 0.99 - (a - 1.0) * (a - 1.0)) * std::sin(w);
    const double p = a + 1.0;
    const double m = a - 1.0;
    const double c = std::cos(w);
    // The unscaled a0. Dividing the other terms by it lets the a0 slot hold exactly 1.
    const double d = p - m * c + s;
    return {a * (p + m * c + s) / d, -2.0 * a * (m + p * c) / d, a * (p + m * c - s) / d, 1.0,
            2.0 * (m - p * c) / d,   (p - m * c - s) / d};
}

namespace {

// The cookbook's second-order high-pass, normalised to a0 = 1.
std::array<double, 6> HighPassBiquad(double rate, double frequency, double q)
{
    const double w = 2.0 * std::numbers::pi * frequency / rate;
    const double alpha = std::sin(w) / (2.0 * q);
    const double c = std::cos(w);
    const double a0 = 1.0 + alpha;
    // The numerator terms sum to zero, so a constant input is removed, while the gain at half the
    // rate is 1.
    return {(1.0 + c) / 2.0 / a0, -(1.0 + c) / a0,   (1.0 + c) / 2.0 / a0, 1.0,
            -2.0 * c / a0,        (1.0 - alpha) / a0};
}

} // namespace

std::array<double, 6> DesignKWeightingHighPass(double rate)
{
    // With q = 0.5 alpha equals sin(w), which makes both poles coincide on the real axis, at about
    // 0.995 for 48000 Hz.
    return HighPassBiquad(rate, 38.0, 0.5);
}

} // namespace DSP
