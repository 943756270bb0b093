/*
 * Designs elliptic low- and high-pass filters as cascades of second-order sections. The elliptic
 * functions reduce to sines and cosines by stepping the modulus towards zero and then undoing the
 * steps. A design turns ripple and attenuation into a discrimination k1, derives the selectivity k
 * that the order allows, places poles and zeros with Cd, Sn and InverseSn, and maps each analog
 * section to a digital one. The equalizer functions fix order, ripple and attenuation and cache
 * the values derived from them.
 */
#include "dsp/filters/EllipticDesign.h"

#include "dsp/filters/detail/SectionBilinear.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace DSP::Filter::Elliptic {

namespace {

constexpr int kLandenSteps = 5;

// k_1 .. k_5 (index 1..5), k_0 = k.
void LandenModuli(double k, double (&moduli)[kLandenSteps + 1])
{
    moduli[0] = k;
    for (int n = 0; n < kLandenSteps; ++n) {
        // Each step shrinks the modulus roughly quadratically: 0.8 gives c = 0.6 and then 0.25,
        // followed by about 0.016. After five steps sn and cd are practically sin and cos.
        const double c = std::sqrt(1.0 - moduli[n] * moduli[n]);
        moduli[n + 1] = (1.0 - c) / (1.0 + c);
    }
}

Complex Descend(Complex w, const double (&moduli)[kLandenSteps + 1])
{
    // Undoes the steps from the smallest modulus back to k_1, so the order must be descending. The
    // value w = 1 maps to itself at each step.
    for (int n = kLandenSteps; n >= 1; --n) {
        w = (1.0 + moduli[n]) / (moduli[n] * w + 1.0 / w);
    }
    return w;
}

// Arithmetic-geometric mean; K(k) = pi / (2 agm(1, k')), exact to rounding for any modulus.
double ArithmeticGeometricMean(double a, double b)
{
    // The tolerance is finer than the spacing of doubles, so rounding could keep a and b apart for
    // good; the cap of 64 ends the loop.
    for (int i = 0; i < 64 && std::abs(a - b) > 1e-16 * a; ++i) {
        const double m = 0.5 * (a + b);
        b = std::sqrt(a * b);
        a = m;
    }
    return 0.5 * (a + b);
}

double SafeLog(double x)
{
    // Gives a huge finite value in place of minus infinity, which lets K(1) return about 1e35.
    return std::abs(x) < 1e-36 ? -1e35 : std::log(x);
}

double FloorMod(double x, double period)
{
    // Rounding down puts negative x in range too: -0.5 with period 2 gives 1.5.
    return x - period * std::floor(x / period);
}

} // namespace

double K(double k)
{
    // Below the limit K is pi/2 times the product of (1 + k_n) over the Landen moduli; for k = 0.8
    // the factors 1.25 and 1.016 already give about 1.995. Closer to 1 five steps no longer
    // suffice, and a logarithmic form takes over.
    if (k <= std::sqrt(0.999999999999)) {
        double b = std::numbers::pi / 2.0;
        double value = b;
        for (int i = 0; i < kLandenSteps; ++i) {
            k = (k / (1.0 + std::sqrt(1.0 - k * k)));
            k *= k;
            value = b * (1.0 + k);
            if (std::abs(k) < 1e-30) {
                break;
            }
            b = value;
        }
        return value;
    }
    const double kp = std::sqrt(1.0 - k * k);
    const double d = SafeLog(kp / 4.0);
    return kp * kp * (-d - 1.0) * 0.5 - d;
}

double KPrime(double k)
{
    // Straight from k: the complementary modulus of a small k rounds to 1 and would lose K' digits.
    if (k > 0.0 && k < 1.0)
        return std::numbers::pi / (2.0 * ArithmeticGeometricMean(1.0, k));
    // Reached at the ends of the range: k = 1 gives pi/2 and k = 0 the large finite value from
    // SafeLog.
    return K(std::sqrt(1.0 - k * k));
}

Complex Sn(Complex u, double k)
{
    double moduli[kLandenSteps + 1];
    LandenModuli(k, moduli);
    // At the last, nearly zero modulus sn is a plain sine, which Descend then carries back up to
    // modulus k. Cd does the same from a cosine.
    return Descend(std::sin(u * (std::numbers::pi / 2.0)), moduli);
}

Complex Cd(Complex u, double k)
{
    double moduli[kLandenSteps + 1];
    LandenModuli(k, moduli);
    return Descend(std::cos(u * (std::numbers::pi / 2.0)), moduli);
}

Complex InverseSn(Complex w, double k)
{
    double moduli[kLandenSteps + 1];
    LandenModuli(k, moduli);
    for (int n = 1; n <= kLandenSteps; ++n) {
        const double previous = moduli[n - 1];
        // Inverts one step of Descend, so the loop runs in the opposite direction. The root is
        // complex and stays defined for large w.
        w = 2.0 * w / ((1.0 + moduli[n]) * (1.0 + std::sqrt(1.0 - previous * previous * w * w)));
    }
    const Complex u = (2.0 / std::numbers::pi) * std::asin(w);
    const double r = KPrime(k) / K(k);
    const double re = FloorMod(u.real(), 2.0);
    // Brings the imaginary part into -r to r; 2r is the imaginary period of sn in units of K.
    const double im = u.imag() - 2.0 * r * std::round(u.imag() / (2.0 * r));
    return {re, im};
}

double RippleEpsilon(double attenuation)
{
    // Expects negative decibels: -0.025 gives about 0.076 and -90 about 31623, so their ratio k1
    // is about 2.4e-6. A positive argument would put a negative number under the root.
    return std::sqrt(std::pow(10.0, -attenuation / 10.0) - 1.0);
}

double Discrimination(double passbandRipple, double stopbandAttenuation)
{
    return RippleEpsilon(passbandRipple) / RippleEpsilon(stopbandAttenuation);
}

double SelectivityFromDiscrimination(int order, double k1)
{
    // Degree equation through the nome: q = q1^(1/N), k = (theta2(q) / theta3(q))^2. The
    // complementary modulus of a small k1 lies within 1e-11 of 1, where sn loses its digits; the
    // quarter periods come from the arithmetic-geometric mean of k1 itself instead.
    if (order < 1 || !(k1 > 0.0) || !(k1 < 1.0))
        return k1;
    const double quarter = K(k1);
    const double quarterPrime = KPrime(k1);
    // q lies between 0 and 1, and a higher order moves it towards 1. For order 12 and k1 = 2.4e-6
    // it is about 0.092, which leads to k of about 0.88.
    const double q = std::exp(-std::numbers::pi * quarterPrime / (quarter * order));
    double theta2 = 0.0; // sum of q^(m(m+1)), m >= 0
    double theta3 = 1.0; // 1 + 2 sum of q^(m^2), m >= 1
    for (int m = 0; m < 32; ++m) {
        theta2 += std::pow(q, m * (m + 1.0));
        if (m > 0)
            theta3 += 2.0 * std::pow(q, static_cast<double>(m) * m);
    }
    const double ratio = theta2 / theta3;
    // The factor 4 sqrt(q) is what the sum in theta2 leaves out. The cap stops rounding from
    // pushing the modulus above 1.
    return std::min(1.0, 4.0 * std::sqrt(q) * ratio * ratio);
}

double DiscriminationFromSelectivity(int order, double k)
{
    // Opposite direction of SelectivityFromDiscrimination: k to the power of the order, times sn^4
    // at each pole-pair position. Order 1 has no pairs and returns k.
    double k1 = std::pow(k, order);
    for (int i = 1; i <= order / 2; ++i) {
        const double s = Sn(Complex((2.0 * i - 1.0) / order, 0.0), k).real();
        k1 *= s * s * s * s;
    }
    return k1;
}

double ExactOrder(double passbandEdge, double ripple, double stopbandEdge, double attenuation)
{
    const double k = passbandEdge / stopbandEdge;
    const double k1 = Discrimination(ripple, attenuation);
    return K(k) * KPrime(k1) / (KPrime(k) * K(k1));
}

OrderEstimate MinimumOrder(double passbandEdge, double ripple, double stopbandEdge, double attenuation)
{
    OrderEstimate estimate;
    // Rounding up leaves some margin, which goes into a stopband edge recomputed for the whole
    // order, closer to the passband than requested.
    estimate.order = static_cast<int>(std::ceil(ExactOrder(passbandEdge, ripple, stopbandEdge, attenuation)));
    estimate.stopbandEdge =
        passbandEdge / SelectivityFromDiscrimination(estimate.order, Discrimination(ripple, attenuation));
    return estimate;
}

void DesignSections(FilterType type, std::span<double> sections, int order, double sampleRate,
                    double passbandEdge, double ripple, double stopbandEdge, double attenuation)
{
    if (order < 1 || sections.size() != static_cast<std::size_t>(SectionCount(order)) * 6) {
        return;
    }
    const double k1 = Discrimination(ripple, attenuation);
    const double k = SelectivityFromDiscrimination(order, k1);
    // The stopband edge can't lie closer than the order allows. A wider request is kept and gives
    // a smaller modulus kk.
    const double stop = std::max(stopbandEdge, passbandEdge / k);
    const double kk = passbandEdge / stop;
    const double epsP = RippleEpsilon(ripple);
    const double epsS = RippleEpsilon(attenuation);
    // nu sets how far the poles sit from the imaginary axis; it follows from the ripple and is
    // shared by all sections.
    const double nu = InverseSn(Complex(0.0, 1.0 / epsP), epsP / epsS).imag() / order;
    const bool low = type == kLowPass;
    // A high-pass is designed as a low-pass with the reciprocal edge. Replacing s by 1/s then
    // reverses the coefficient order in the arrays below.
    const double w =
        low ? 2.0 * std::numbers::pi * passbandEdge : 1.0 / (2.0 * std::numbers::pi * passbandEdge);

    double analog[6];
    int index = 0;
    const auto emit = [&](const double(&a)[6]) {
        detail::BilinearSection(sections.data() + 6 * index, a, sampleRate, passbandEdge);
        ++index;
    };
    for (int i = 1; i <= order / 2; ++i) {
        const double u = (2.0 * i - 1.0) / order;
        const double zero = w / (kk * Cd(Complex(u, 0.0), kk).real());
        const Complex pole = Complex(0.0, w) * Cd(Complex(u, -nu), kk);
        const Complex inverse = 1.0 / pole;
        const double z2 = 1.0 / (zero * zero);
        // Expands (1 - s/p)(1 - s/p*) for the conjugate pair; std::norm is the squared magnitude.
        // The constant terms are 1, so each low-pass section has unity gain at DC.
        const double b1 = -2.0 * inverse.real();
        const double m2 = std::norm(inverse);
        if (low) {
            const double a[6] = {1.0, 0.0, z2, 1.0, b1, m2};
            std::copy_n(a, 6, analog);
        } else {
            const double a[6] = {z2, 0.0, 1.0, m2, b1, 1.0};
            std::copy_n(a, 6, analog);
        }
        emit(analog);
    }
    // An odd order leaves one real pole at -r w. The high-pass form carries a common factor s so
    // that it still fills a second-order section.
    if (order % 2 == 1) {
        const double r = Sn(Complex(0.0, nu), kk).imag();
        if (low) {
            const double a[6] = {1.0, 0.0, 0.0, 1.0, 1.0 / (r * w), 0.0};
            std::copy_n(a, 6, analog);
        } else {
            const double a[6] = {0.0, 0.0, 1.0, 0.0, 1.0 / (r * w), 1.0};
            std::copy_n(a, 6, analog);
        }
        emit(analog);
    }
}

void DesignSections(FilterType type, std::vector<double>& sections, int order, double sampleRate,
                    double passbandEdge, double ripple, double stopbandEdge, double attenuation)
{
    // Clamping keeps a negative order from turning into a huge size. Orders below 1 leave the
    // vector empty.
    sections.resize(static_cast<std::size_t>(SectionCount(std::max(order, 0))) * 6);
    DesignSections(type, std::span<double>(sections), order, sampleRate, passbandEdge, ripple, stopbandEdge,
                   attenuation);
}

double EqualizerDiscrimination()
{
    // Computed on the first call only; the language makes this initialisation thread-safe.
    static const double k1 = Discrimination(-0.025, -90.0);
    return k1;
}

double EqualizerSelectivity()
{
    static const double k = SelectivityFromDiscrimination(kEqualizerOrder, EqualizerDiscrimination());
    return k;
}

void DesignEqualizerSections(FilterType type, std::span<double> sections, double sampleRate, double frequency)
{
    // Holds the edge just below half the sample rate, at about 23760 Hz for 48 kHz. The stopband
    // edge follows at about 1.14 times the passband edge.
    const double edge =
        std::min(static_cast<double>(0.99f * static_cast<float>(sampleRate) / 2.0f), frequency);
    DesignSections(type, sections, kEqualizerOrder, sampleRate, edge, -0.025, edge / EqualizerSelectivity(),
                   -90.0);
}

} // namespace DSP::Filter::Elliptic
