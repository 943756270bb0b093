/*
 * Turns frequency intervals into gains for FFT bins, by two routes. BandWeightSmoother has the
 * slice write a weight per bin, smooths the weights across bins and multiplies spectra by them.
 * The slice's mask methods instead change the spectra directly, walking the gaps between intervals
 * and leaving the inside of an interval alone, with either hard edges or cosine slopes whose width
 * is set in mels. Both routes expect the intervals in ascending order, as only the first and last
 * get special treatment at the ends of the spectrum.
 */
#include "dsp/blocks/BandWeightSmoother.h"

#include <algorithm>
#include <cmath>

namespace {

// Ties to even, as the rounding of the weights expects.
long Nearest(float v)
{
    return std::lrint(v);
}

float Pow4(float v)
{
    const float s = v * v;
    return s * s;
}

// Bins out of 0..half are left alone: intervals may lie beyond the spectrum.
void ScaleBin(float* spectrum, long bin, long half, float factor)
{
    if (bin < 0 || bin > half)
        return;
    spectrum[2 * bin] *= factor;
    spectrum[2 * bin + 1] *= factor;
}

void ZeroBins(float* spectrum, long from, long to, long half)
{
    from = std::max(from, 0L);
    to = std::min(to, half);
    for (long b = from; b <= to; ++b)
        spectrum[2 * b] = spectrum[2 * b + 1] = 0.0f;
}

} // namespace

// Bin k stands for the range k - 0.5 to k + 0.5, and an edge bin gets the share of it that the
// interval covers. Edges at bins 2.3 and 5.8 give bin 2 a weight of 2 + 0.5 - 2.3 = 0.2, bins 3 to
// 5 a weight of 1 and bin 6 a weight of 5.8 + 0.5 - 6 = 0.3, in sum the width of 3.5 bins.
void PolygonSlice::ToBinWeights(float sampleRate, std::uint32_t fftSize, float* w) const
{
    const float scale = static_cast<float>(fftSize) / sampleRate;
    const std::uint32_t halfBins = fftSize / 2;
    const auto half = static_cast<float>(halfBins);
    std::fill(w, w + halfBins + 1, 0.0f);
    for (std::size_t j = 0; j < intervals.size(); ++j) {
        float b0 = static_cast<float>(static_cast<double>(scale) * intervals[j].x);
        float b1 = static_cast<float>(static_cast<double>(scale) * intervals[j].y);
        b0 = std::clamp(b0, 0.0f, half);
        b1 = std::clamp(b1, 0.0f, half);
        // Comparisons with NaN are false, so the clamps let it through; it must not become a bin
        // index.
        if (std::isnan(b0) || std::isnan(b1))
            continue;
        const long i0 = Nearest(b0);
        const long i1 = Nearest(b1);
        // Bin 0 has only its upper half inside the spectrum, so an interval starting at 0 Hz gets
        // the full weight there rather than 0.5. The same holds for the Nyquist bin below.
        const float first = (j == 0 && b0 == 0.0f) ? 1.0f : static_cast<float>(i0) + 0.5f - b0;
        const float last =
            (j + 1 == intervals.size() && b1 == half) ? 1.0f : b1 + 0.5f - static_cast<float>(i1);
        w[i0] = first;
        for (long k = i0 + 1; k < i1; ++k)
            w[k] = 1.0f;
        w[i1] = last;
    }
}

void PolygonSlice::MaskSpectra(float sampleRate, std::uint32_t fftSize, std::uint32_t count,
                               float* const* spectra) const
{
    const double scale = static_cast<float>(fftSize) / sampleRate;
    const long half = fftSize / 2;
    const auto halfF = static_cast<float>(half);
    const std::size_t n = intervals.size();
    // Gap g runs from the end of interval g - 1 to the start of interval g, so n intervals have n
    // + 1 gaps. Without intervals the single gap spans the whole spectrum and everything is
    // zeroed.
    for (std::size_t g = 0; g <= n; ++g) {
        const float d = g == 0 ? 0.0f : static_cast<float>(scale * intervals[g - 1].y);
        const float e = g == n ? halfF : static_cast<float>(scale * intervals[g].x);
        const long k = Nearest(d);
        const long m = Nearest(e);
        for (std::uint32_t c = 0; c < count; ++c) {
            float* s = spectra[c];
            // The bin holding the interval's end keeps its covered share: an end at 5.8 leaves bin
            // 6 a factor of 0.3.
            if (g > 0)
                ScaleBin(s, k, half, d - static_cast<float>(k) + 0.5f);
            ZeroBins(s, g == 0 ? k : k + 1, m - 1, half);
            // Skipped where the gap's upper end is no edge to fade: a first interval starting at 0
            // Hz keeps bin 0 whole, and the last gap ends at Nyquist without a following interval.
            if (!(g == 0 && e == 0.0f) && !(g == n && e == halfF))
                ScaleBin(s, m, half, static_cast<float>(m) + 0.5f - e);
            // The Nyquist bin is zeroed whenever the last interval ends in a lower bin; comparing d
            // with half - 1 instead left it untouched for an interval ending within the bin below.
            if (g == n && k < m && e == halfF)
                ZeroBins(s, m, m, half);
        }
    }
}

void PolygonSlice::MaskSpectraSoft(float sampleRate, std::uint32_t fftSize, std::uint32_t count,
                                   float* const* spectra, float width) const
{
    const float ratio = static_cast<float>(fftSize) / sampleRate;
    const long half = fftSize / 2;
    const auto halfF = static_cast<float>(half);
    const float pi = 3.1415927f;
    const std::size_t n = intervals.size();
    for (std::size_t g = 0; g <= n; ++g) {
        float a = 0.0f, t = 0.0f;
        // Falling slope after the previous interval, from a to t in bins. Its width r is the
        // distance in Hz of `width` mels above the end f. It starts a quarter of r inside the
        // interval, but not before the middle: for 900 to 1000 Hz and r = 80 it runs from 980 to
        // 1060 Hz, for 990 to 1000 Hz from 995 to 1075 Hz.
        if (g > 0) {
            const auto lo = static_cast<float>(intervals[g - 1].x);
            const auto f = static_cast<float>(intervals[g - 1].y);
            const float r = MelShiftUp(width, f) - f;
            const float fs = std::max(f - r / 4.0f, (lo + f) / 2.0f);
            a = ratio * fs;
            t = ratio * (fs + r);
        }
        float b, G;
        // Rising slope before the next interval, built as the mirror image: silent at G, full at
        // b. After the last interval both sit at Nyquist, so there is no rise.
        if (g < n) {
            const auto v = static_cast<float>(intervals[g].x);
            const auto hi = static_cast<float>(intervals[g].y);
            const float q = v - MelShiftDown(width, v);
            const float ve = std::min(v + q / 4.0f, (v + hi) / 2.0f);
            b = ratio * ve;
            G = ratio * (ve - q);
        } else {
            b = G = ratio * (sampleRate / 2.0f);
        }
        for (std::uint32_t c = 0; c < count; ++c) {
            float* s = spectra[c];
            bool overlap = false;
            long overlapBin = 0;
            if (g > 0) {
                // A slope narrower than one bin is treated as a hard edge, which also keeps t - a
                // from being a tiny divisor.
                if (t - a < 1.0f) {
                    const long k = Nearest(a);
                    ScaleBin(s, k, half, a - static_cast<float>(k) + 0.5f);
                } else {
                    const long lastBin =
                        std::min({static_cast<long>(std::trunc(t)), static_cast<long>(std::trunc(b)), half});
                    for (long l = static_cast<long>(std::ceil(a)); l <= lastBin; ++l) {
                        const float phase = (static_cast<float>(l) - a) * pi / (t - a);
                        // The gain is a raised cosine to the fourth power: 1 at a, 0.5^4 = 0.0625
                        // halfway and 0 at t.
                        ScaleBin(s, l, half, Pow4((1.0f + std::cos(phase)) / 2.0f));
                        // When the two slopes overlap, the fall ends at the first bin where its
                        // gain is below that of the rise, and the rise takes over from this bin.
                        // Comparing phases is enough, as both slopes share the same curve.
                        if (G < t && phase > (b - static_cast<float>(l)) * pi / (b - G)) {
                            overlap = true;
                            overlapBin = l;
                            break;
                        }
                    }
                }
            }
            if (!overlap) {
                const long from = g == 0 ? 0 : static_cast<long>(std::ceil(t));
                // G is negative when the shift down passes 0 Hz. It is clamped only for bin
                // indices; the slope formula below keeps the raw value, so the curve starts
                // partway up at bin 0.
                ZeroBins(s, from, std::min(static_cast<long>(std::trunc(std::max(G, 0.0f))), half), half);
            }
            if (!(g == 0 && b == 0.0f) && !(g == n && b == halfF)) {
                if (b - G < 1.0f) {
                    const long k = Nearest(b);
                    ScaleBin(s, k, half, static_cast<float>(k) + 0.5f - b);
                } else {
                    const long from = overlap ? overlapBin : static_cast<long>(std::ceil(std::max(G, 0.0f)));
                    const long to = std::min(static_cast<long>(std::trunc(b)), half);
                    for (long m = from; m <= to; ++m)
                        ScaleBin(s, m, half,
                                 Pow4((1.0f - std::cos((static_cast<float>(m) - G) * pi / (b - G))) / 2.0f));
                }
            }
            if (g == n && a < halfF - 1.0f && b == halfF)
                ZeroBins(s, Nearest(b), Nearest(b), half);
        }
    }
}

BandWeightSmoother::BandWeightSmoother(float rate, std::uint32_t size, float amount)
    : sampleRate(rate), smoothing(amount), fftSize(size)
{
    ComputeCoefficients();
}

// Sets all three values with one recomputation, where the separate setters would need three.
void BandWeightSmoother::Configure(float rate, std::uint32_t size, float amount)
{
    sampleRate = rate;
    fftSize = size;
    smoothing = amount;
    ComputeCoefficients();
}

void BandWeightSmoother::SetSampleRate(float rate)
{
    sampleRate = rate;
    ComputeCoefficients();
}

void BandWeightSmoother::SetFftSize(std::uint32_t size)
{
    fftSize = size;
    ComputeCoefficients();
}

void BandWeightSmoother::SetSmoothing(float amount)
{
    smoothing = amount;
    ComputeCoefficients();
}

// The rate cancels out, so the smoothing width is widthFactor * k bins. Smoothing 8 gives a
// widthFactor of 2^1 - 1 = 1, so bin 4 gets 1 - exp(-1/4) = 0.22 and bin 100 about 0.01. Bin 0 and
// a smoothing of 0 or less keep a coefficient of 1, which means no smoothing. The weights are
// sized here too, so that ApplyToSpectra need not allocate.
void BandWeightSmoother::ComputeCoefficients()
{
    const std::uint32_t bins = fftSize / 2 + 1;
    coefficients.assign(bins, 1.0f);
    weights.assign(bins, 0.0f);
    const float widthFactor = std::exp2(smoothing * 0.5f * 0.25f) - 1.0f;
    const float binHz = sampleRate / static_cast<float>(fftSize);
    const float secondsPerHz = static_cast<float>(fftSize) / sampleRate;
    for (std::uint32_t k = 0; k < bins; ++k) {
        const float f = widthFactor * binHz * static_cast<float>(k);
        if (f > 0.0f)
            coefficients[k] =
                static_cast<float>(1.0 - std::exp(-1.0 / static_cast<double>(secondsPerHz * f)));
    }
}

void BandWeightSmoother::ComputeWeights(const PolygonSlice& slice, float* w) const
{
    slice.ToBinWeights(sampleRate, fftSize, w);
    // With no smoothing all coefficients are 1 and the passes would change nothing. Otherwise two
    // rounds give a rounder transition than one.
    if (smoothing != 0.0f) {
        const auto bins = static_cast<std::uint32_t>(coefficients.size());
        SmoothWeights(w, bins, coefficients.data());
        SmoothWeights(w, bins, coefficients.data());
    }
}

void BandWeightSmoother::ApplyToSpectra(const PolygonSlice& slice, float* const* spectra, std::uint32_t count)
{
    ComputeWeights(slice, weights.data());
    for (std::uint32_t c = 0; c < count; ++c) {
        float* s = spectra[c];
        for (std::size_t k = 0; k < weights.size(); ++k) {
            s[2 * k] *= weights[k];
            s[2 * k + 1] *= weights[k];
        }
    }
}

void SmoothWeights(float* w, std::uint32_t n, const float* c)
{
    if (n < 2)
        return;
    // The forward pass spreads weight to higher bins only; the backward pass spreads it down and
    // offsets the lag. With c = 0.5 throughout, 0, 1, 0 becomes 0, 0.5, 0.25 and then 0.1875,
    // 0.375, 0.25.
    for (std::uint32_t i = 1; i < n; ++i)
        w[i] = w[i - 1] + c[i] * (w[i] - w[i - 1]);
    for (std::uint32_t i = n - 1; i-- > 0;)
        w[i] = w[i + 1] + c[i] * (w[i] - w[i + 1]);
}

float MelToHz(float mel)
{
    return (std::exp(mel / 1125.0f) - 1.0f) * 700.0f;
}

float HzToMel(float hz)
{
    const float x = hz / 700.0f + 1.0f;
    // Close to -700 Hz the logarithm runs off to minus infinity; a huge but finite negative value
    // stands in for it.
    if (x > -1e-36f && x < 1e-36f)
        return 1125.0f * -1e35f;
    return 1125.0f * std::log(x);
}

float MelShiftUp(float mels, float f)
{
    return MelToHz(HzToMel(f) + mels);
}

float MelShiftDown(float mels, float f)
{
    const float u = HzToMel(f) - mels;
    // One of the two terms is zero, as MelToHz(0) is 0. For u = -100 the result is -MelToHz(100),
    // about -65 Hz.
    return MelToHz(std::max(u, 0.0f)) - MelToHz(std::max(-u, 0.0f));
}

// The coefficient lets a one-pole filter cover 63 % of a step within `time`: 0.01 s at 48000 steps
// per second gives 1 - exp(-1/480), about 0.0021. A time of 0 or less gives 1, so the filter
// follows at once.
float OnePoleCoefficient(float time, float rate)
{
    if (time > 0.0f)
        return static_cast<float>(1.0 - std::exp(-1.0 / static_cast<double>(time * rate)));
    return 1.0f;
}

float OctaveFractionWidth(float f, float bandwidth)
{
    // The distance from f to the frequency bandwidth / 4 octaves above it: bandwidth 4 at 1000 Hz
    // gives 1000 Hz.
    return (std::exp2(bandwidth / 4.0f) - 1.0f) * f;
}

float BandOverlapFactor(float f0, float f1, float c)
{
    const float m = (f0 + f1) / 2.0f;
    return 1.0f - std::min(1.0f, 2.0f * (std::exp2(c / 4.0f) - 1.0f) * m / m);
}
