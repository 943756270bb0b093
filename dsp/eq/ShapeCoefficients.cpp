/*
 * Turns a band's shape, frequency, gain in dB and Q into biquad coefficients scaled so that a0 is
 * 1, stored in a fixed-capacity record. DesignShapeCoefficients hands the whole job to a delegate
 * when there is one; otherwise it derives the linear gain and scaled Q values once and picks a
 * design by shape. Some cases store their result and return, while the others fill a local array
 * that the last line stores as one section.
 */
#include "dsp/eq/ShapeCoefficients.h"

#include "dsp/blocks/FilterDesign.h"
#include "dsp/eq/BandFilter.h"
#include "dsp/eq/BandShelfDesign.h"
#include "dsp/filters/DynamicBandKernels.h"

#include <cmath>
#include <numbers>

namespace DSP::Shared::DynamicEQ {
namespace {

void Identity(double* out)
{
    const double id[6] = {1, 0, 0, 1, 0, 0};
    std::copy(id, id + 6, out);
}

double Linear(double db)
{
    // Below -400 dB the gain becomes exactly zero; 20 dB gives 10.
    return db < -400.0 ? 0.0 : std::pow(10.0, db / 20.0);
}

void Shelf(double* out, double fs, double f, double q, double d, bool high)
{
    // Above half the sample rate the band passes the signal unchanged instead of folding back to a
    // lower frequency.
    if (f > fs / 2.0) {
        Identity(out);
        return;
    }
    const double d2 = d * d;
    // The floor keeps log10 finite when d is zero.
    const double L = d2 < 1e-20 ? -400.0 : 20.0 * std::log10(d2);
    const double A = std::pow(10.0, L / 20.0);
    const double w = 2.0 * std::numbers::pi * f / fs;
    const double c = std::cos(w);
    const double alpha = std::sin(w) / (2.0 * q);
    const double beta = 2.0 * std::sqrt(A) * alpha;
    double b0, b1, b2, a0, a1, a2;
    if (!high) {
        b0 = A * ((A + 1) - (A - 1) * c + beta);
        b1 = 2 * A * ((A - 1) - (A + 1) * c);
        b2 = A * ((A + 1) - (A - 1) * c - beta);
        a0 = (A + 1) + (A - 1) * c + beta;
        a1 = -2 * ((A - 1) + (A + 1) * c);
        a2 = (A + 1) + (A - 1) * c - beta;
    } else {
        // The low shelf's terms with the cosine's sign flipped, and b1 and a1 negated as well,
        // which mirrors the response in frequency.
        b0 = A * ((A + 1) + (A - 1) * c + beta);
        b1 = -2 * A * ((A - 1) + (A + 1) * c);
        b2 = A * ((A + 1) + (A - 1) * c - beta);
        a0 = (A + 1) - (A - 1) * c + beta;
        a1 = 2 * ((A - 1) - (A + 1) * c);
        a2 = (A + 1) - (A - 1) * c - beta;
    }
    out[0] = b0 / a0;
    out[1] = b1 / a0;
    out[2] = b2 / a0;
    out[3] = 1.0;
    out[4] = a1 / a0;
    out[5] = a2 / a0;
}

// Bilinear transform of an analog section (ascending powers of s, rad/s) with K = 2 fs.
void Bilinear(const double* analog, double fs, double* out)
{
    // Substitutes s = K (1 - z^-1) / (1 + z^-1) and clears the fraction, which cancels the
    // first-order terms in b1 and a1. Nothing is prewarped here, so the caller must pass a section
    // already placed at the warped frequency.
    const double K = 2.0 * fs;
    const double K2 = K * K;
    const double b0 = analog[0] + analog[1] * K + analog[2] * K2;
    const double b1 = 2.0 * analog[0] - 2.0 * analog[2] * K2;
    const double b2 = analog[0] - analog[1] * K + analog[2] * K2;
    const double a0 = analog[3] + analog[4] * K + analog[5] * K2;
    const double a1 = 2.0 * analog[3] - 2.0 * analog[5] * K2;
    const double a2 = analog[3] - analog[4] * K + analog[5] * K2;
    out[0] = b0 / a0;
    out[1] = b1 / a0;
    out[2] = b2 / a0;
    out[3] = 1.0;
    out[4] = a1 / a0;
    out[5] = a2 / a0;
}

void SetBiquad(DSP::Filter::NonAllocatingIIRCoefficients<36>& out, const DSP::BiquadCoefficients& c)
{
    // Reads six doubles starting at b0, so the coefficients must lie in a row in section order.
    out.Set(&c.b0, 6);
}

} // namespace

void DesignLowPass(double* out, double fs, double f, double q)
{
    if (f > fs / 2.0) {
        Identity(out);
        return;
    }
    // The b terms and the a terms have equal sums, so the gain at DC is 1. With f = fs / 4 and q =
    // 0.5, alpha is 1 and the section is 0.25, 0.5, 0.25, 1, 0, 0.
    const double w = 2.0 * std::numbers::pi * f / fs;
    const double alpha = std::sin(w) / (2.0 * q);
    const double n = 1.0 + alpha;
    const double c = std::cos(w);
    out[0] = (1.0 - c) / 2.0 / n;
    out[1] = (1.0 - c) / n;
    out[2] = (1.0 - c) / 2.0 / n;
    out[3] = 1.0;
    out[4] = -2.0 * c / n;
    out[5] = (1.0 - alpha) / n;
}

void DesignLowShelf(double* out, double fs, double f, double q, double d)
{
    Shelf(out, fs, f, q, d, false);
}
void DesignHighShelf(double* out, double fs, double f, double q, double d)
{
    Shelf(out, fs, f, q, d, true);
}

void DesignShapeCoefficients(DSP::Filter::NonAllocatingIIRCoefficients<36>& out, std::uint32_t shape,
                             double fs, double f, double g, double q, OverrideShapeDelegate* delegate,
                             value_range<float> gainRange, std::optional<value_range<float>> qRange)
{
    // The delegate receives single-precision values, and a Q range of 0.1..40 when the caller
    // gives none.
    if (delegate) {
        delegate->Design(out, shape, static_cast<float>(f), static_cast<float>(g), static_cast<float>(q),
                         gainRange, qRange.value_or(value_range<float>{0.1f, 40.0f}));
        return;
    }
    const double G = Linear(g);
    const double s = std::sqrt(G);
    const double lo = Linear(gainRange.min);
    const double hi = Linear(gainRange.max);
    // Maps a Q of 0.1..40 to 0..1, and the next line maps that to 0.2..2.5. A q of 20.05 gives 0.5
    // and then 1.35; values outside are not clamped.
    const double vq = (q - 0.1) / 39.9;
    const double rq = vq * 2.3 + 0.2;
    double c[12];
    DSP::BiquadCoefficients bq;
    switch (shape) {
    case kPeaking:
        DSP::DesignPeakingBiquad(bq, fs, f, g, q);
        SetBiquad(out, bq);
        return;
    case kProportionalQ:
        // Boosts and cuts narrow the bell alike: at 20 or -20 dB the Q is multiplied by 10^0.5,
        // about 3.16.
        DSP::DesignPeakingBiquad(bq, fs, f, g, q * std::pow(10.0, std::fabs(g) / 40.0));
        SetBiquad(out, bq);
        return;
    case kBandShelf: {
        // The analog prototype at the prewarped centre, then the bilinear transform.
        const double centre =
            f < fs / 2.0 ? 2.0 * fs * std::tan(std::numbers::pi * f / fs) : 2.0 * std::numbers::pi * f;
        double analog[12];
        DSP::BandShelfSections(analog, centre, g, std::sqrt(0.5), QToBandwidth(q));
        // The prototype is two analog sections of six values, each transformed on its own into a
        // cascade of 12 coefficients.
        Bilinear(analog, fs, c);
        Bilinear(analog + 6, fs, c + 6);
        out.Set(c, 12);
        return;
    }
    case kBaxandallBass:
        DSP::DynamicBand::AnalogShelfResponseSection(c, fs, f, G, lo, hi);
        out.Set(c, 6);
        return;
    case kBaxandallTreble:
        DSP::DynamicBand::FirstOrderShelfResponseSection(c, fs, f, G);
        // Only four values are stored, so GetSectionCount, which is count / 6, gives 0 here;
        // readers must go by count.
        out.Set(c, 4);
        out.standardLayout = true;
        return;
    case kHighShelf:
        DesignHighShelf(c, fs, f, ShelfQ(static_cast<float>(q), static_cast<float>(s)), s);
        break;
    case kLowShelf:
        DesignLowShelf(c, fs, f, ShelfQ(static_cast<float>(q), static_cast<float>(s)), s);
        break;
    case kHighPass:
        DSP::DesignHighPassBiquad(bq, fs, f, 0.70710677 * G);
        SetBiquad(out, bq);
        return;
    case kLowPass:
        // The gain sets the resonance and q is not read: 0 dB gives a Q of 0.7071, and about 6 dB
        // doubles it to 1.41.
        DesignLowPass(c, fs, f, 0.70710677 * G);
        break;
    case kVintageBell: {
        const double gp = G < 1e-20 ? -400.0 : 20.0 * std::log10(G);
        // Cuts deeper than 1 dB narrow the bell: -4 dB doubles q, while -0.5 dB and boosts leave
        // it as it is.
        const double qp = g < 0.0 ? q * std::max(1.0, std::sqrt(-g)) : q;
        DSP::DesignPeakingBiquad(bq, fs, f, gp, qp);
        SetBiquad(out, bq);
        return;
    }
    // The vintage kernels take the band amplitude (the square root of the linear gain), so
    // their designs do too.
    case kVintageLowShelf:
        DSP::DynamicBand::CircuitBandResponseSection(c, fs, f, s, vq);
        break;
    case kVintageHighShelf:
        DSP::DynamicBand::ScaledCircuitBandResponseSection(c, fs, f, s, vq);
        break;
    case kResonantLowShelf:
        DesignLowShelf(c, fs, f, rq, s);
        break;
    case kResonantHighShelf:
        DesignHighShelf(c, fs, f, rq, s);
        break;
    default:
        // An unknown shape yields an empty record, not a pass-through section.
        out.Set(nullptr, 0);
        return;
    }
    out.Set(c, 6);
}

} // namespace DSP::Shared::DynamicEQ
