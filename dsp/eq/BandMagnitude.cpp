/*
 * Multiplies the response of equalizer bands into arrays of per-bin magnitude or power.
 * DesignBandSections turns a band's settings into two sections of z-domain coefficients, and
 * BuildFrequencyGrid prepares the points on the unit circle. The Multiply functions evaluate each
 * section's numerator and denominator at those points and scale the array by the ratio. The grid
 * and the array must come from the same transform length L, since the array's size alone decides
 * where the last bin is read from the grid. Nothing is kept between calls.
 */
#include "dsp/eq/BandMagnitude.h"

#include "dsp/blocks/AmpToDB.h"
#include "dsp/eq/ShapeCoefficients.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace DSP::Shared::DynamicEQ {

// Works out each point as the reciprocal of e^(jw), which on the unit circle is its conjugate, so
// a section can be evaluated directly in powers of z^-1.
std::vector<float> BuildFrequencyGrid(std::uint32_t length)
{
    const std::uint32_t half = length / 2;
    std::vector<float> grid(static_cast<std::size_t>(length) + 2, 0.0f);
    for (std::uint32_t k = 0; k < half; ++k) {
        const double w = 2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(length);
        const std::complex<double> z = 1.0 / std::complex<double>(std::cos(w), std::sin(w));
        // Bin 5, for example, is in the second block: its real part goes to 8 * 1 + 1 = 9 and its
        // imaginary part to 13. A block starting at bin k therefore begins at float 2 * k.
        const std::size_t at = 8 * (k / 4) + (k % 4);
        grid[at] = static_cast<float>(z.real());
        grid[at + 4] = static_cast<float>(z.imag());
    }
    grid[length] = -1.0f;
    grid[length + 1] = 0.0f;
    return grid;
}

std::uint32_t SectionCountOfShape(std::int32_t shape)
{
    if (shape == kBandShelf)
        return 2;
    return shape >= 0 && shape < kNumShapes ? 1 : 0;
}

// The coefficients are not divided by a0: the Multiply functions use the ratio of numerator to
// denominator, so a common scale cancels.
BandSections DesignBandSections(const BandFilter& filter, float frequency, float q, float amplitude)
{
    BandSections out;
    // A section left at all ones has equal numerator and denominator, so it multiplies by exactly
    // 1.
    out.coefficients.fill(1.0);
    const double a = amplitude;
    // The amplitude is the square root of the linear gain, so it is squared first: 2 stands for a
    // gain of 4.
    const double db = DSP::AmpToDB(a * a);
    const value_range<float> gainRange{static_cast<float>(DSP::AmpToDB(static_cast<double>(filter.GetGainLow()))),
                                       static_cast<float>(DSP::AmpToDB(static_cast<double>(filter.GetGainHigh())))};
    // Shapes beyond the table design as Peaking (they contribute no section).
    const std::int32_t shape = filter.shape >= 0 && filter.shape < kNumShapes ? filter.shape : kPeaking;
    DSP::Filter::NonAllocatingIIRCoefficients<36> design;
    DesignShapeCoefficients(design, static_cast<std::uint32_t>(shape), filter.GetSampleRate(), frequency, db, q,
                            nullptr, gainRange, std::nullopt);
    const double* c = design.data();
    // A first-order design has no z^-2 terms, so zeros are put in at b2 and a2 to fit the
    // six-value layout.
    if (design.count == 4) {
        // First order (b0, b1, a0, a1).
        const double section[6] = {c[0], c[1], 0.0, c[2], c[3], 0.0};
        std::copy(section, section + 6, out.coefficients.begin());
    } else {
        // Six values fill the first section and leave the second at ones; twelve fill both. The
        // limit keeps a longer design from writing past the array.
        std::copy(c, c + std::min<std::uint32_t>(design.count, 12), out.coefficients.begin());
    }
    return out;
}

namespace {

// The last value z_(L/2), stored apart from the blocks of four.
template <class F> void MultiplyLastBin(float& value, const float* z, const double* c, F factor)
{
    // At z = -1 the imaginary parts vanish and the numerator is b0 - b1 + b2; with (0.5, 0.5, 0)
    // it is 0, a null at half the sampling rate.
    const double re = z[0], im = z[1];
    const double nr = c[0] + c[1] * re + c[2] * (re * re - im * im);
    const double ni = c[1] * im + c[2] * 2.0 * re * im;
    const double dr = c[3] + c[4] * re + c[5] * (re * re - im * im);
    const double di = c[4] * im + c[5] * 2.0 * re * im;
    value *= factor(nr * nr + ni * ni, dr * dr + di * di);
}

// out[k] *= f(|N(z_k)|^2, |D(z_k)|^2) over the grid's L/2 + 1 values.
template <class F> void ForEachBin(std::span<float> values, const float* grid, const double* c, F factor)
{
    if (values.empty())
        return;
    // An array of L/2 + 1 values gives half = L/2, which is also the index of the last bin.
    const std::size_t half = values.size() - 1;
    float* __restrict m = values.data();
    // Bins beyond the last full block of four would be skipped, so half has to be a multiple of
    // four, as it is for a power of two from 8 up.
    for (std::size_t k = 0; k + 4 <= half; k += 4) {
        const float* block = grid + 2 * k;
        double nn[4], dd[4];
        for (std::size_t j = 0; j < 4; ++j) {
            const double re = block[j], im = block[4 + j];
            // Real and imaginary parts of z squared, shared by numerator and denominator.
            const double re2 = re * re - im * im;
            const double im2 = 2.0 * re * im;
            const double nr = c[0] + c[1] * re + c[2] * re2;
            const double ni = c[1] * im + c[2] * im2;
            const double dr = c[3] + c[4] * re + c[5] * re2;
            const double di = c[4] * im + c[5] * im2;
            nn[j] = nr * nr + ni * ni;
            dd[j] = dr * dr + di * di;
        }
        for (std::size_t j = 0; j < 4; ++j)
            m[k + j] *= factor(nn[j], dd[j]);
    }
    MultiplyLastBin(m[half], grid + 2 * half, c, factor);
}

// The equality test also covers 0 / 0, which would otherwise put a NaN into the product.
float PowerRatio(double nn, double dd)
{
    return nn == dd ? 1.0f : static_cast<float>(nn / dd);
}

} // namespace

void MultiplyBandMagnitude(std::span<float> magnitude, const float* grid, const double* section)
{
    ForEachBin(magnitude, grid, section, [](double nn, double dd) {
        return nn == dd ? 1.0f : static_cast<float>(std::sqrt(nn / dd));
    });
}

void MultiplyBandPower(std::span<float> power, const float* grid, const double* section)
{
    MultiplyBandPowers(power, grid, &section, 1);
}

// Gives the same result as one call per section by applying the sections to each bin in the same
// order, while computing the powers of z once per group.
void MultiplyBandPowers(std::span<float> power, const float* grid, const double* const* sections,
                        std::size_t count)
{
    if (power.empty() || count == 0)
        return;
    const std::size_t half = power.size() - 1;
    float* m = power.data();
    // Bounds the coefficient table on the stack; 20 sections run as a group of 16 and then one of
    // 4.
    constexpr std::size_t kGroup = 16;
    const __m128d one = _mm_set1_pd(1.0);
    const __m128d two = _mm_set1_pd(2.0);
    for (std::size_t first = 0; first < count; first += kGroup) {
        const std::size_t n = std::min(kGroup, count - first);
        __m128d c[kGroup][6];
        // Each coefficient is copied into both lanes, so that one operation serves two bins.
        for (std::size_t s = 0; s < n; ++s)
            for (std::size_t i = 0; i < 6; ++i)
                c[s][i] = _mm_set1_pd(sections[first + s][i]);
        // Four bins a time as two pairs of doubles, the operations of the one-bin form in its order.
        for (std::size_t k = 0; k + 4 <= half; k += 4) {
            const __m128 re4 = _mm_loadu_ps(grid + 2 * k);
            const __m128 im4 = _mm_loadu_ps(grid + 2 * k + 4);
            // The conversion widens just the lower two floats, so the upper pair is moved down for
            // the second half.
            const __m128d re[2] = {_mm_cvtps_pd(re4), _mm_cvtps_pd(_mm_movehl_ps(re4, re4))};
            const __m128d im[2] = {_mm_cvtps_pd(im4), _mm_cvtps_pd(_mm_movehl_ps(im4, im4))};
            __m128d re2[2], im2[2];
            for (int h = 0; h < 2; ++h) {
                re2[h] = _mm_sub_pd(_mm_mul_pd(re[h], re[h]), _mm_mul_pd(im[h], im[h]));
                im2[h] = _mm_mul_pd(_mm_mul_pd(two, re[h]), im[h]);
            }
            __m128 value = _mm_loadu_ps(m + k);
            // The running value stays in a register, but every product is still rounded to float,
            // as it would be if stored after each section.
            for (std::size_t s = 0; s < n; ++s) {
                const __m128d* q = c[s];
                __m128 factor[2];
                for (int h = 0; h < 2; ++h) {
                    const __m128d nr = _mm_add_pd(_mm_add_pd(q[0], _mm_mul_pd(q[1], re[h])), _mm_mul_pd(q[2], re2[h]));
                    const __m128d ni = _mm_add_pd(_mm_mul_pd(q[1], im[h]), _mm_mul_pd(q[2], im2[h]));
                    const __m128d dr = _mm_add_pd(_mm_add_pd(q[3], _mm_mul_pd(q[4], re[h])), _mm_mul_pd(q[5], re2[h]));
                    const __m128d di = _mm_add_pd(_mm_mul_pd(q[4], im[h]), _mm_mul_pd(q[5], im2[h]));
                    const __m128d nn = _mm_add_pd(_mm_mul_pd(nr, nr), _mm_mul_pd(ni, ni));
                    const __m128d dd = _mm_add_pd(_mm_mul_pd(dr, dr), _mm_mul_pd(di, di));
                    const __m128d same = _mm_cmpeq_pd(nn, dd);
                    // Selects by mask without a branch: the division runs in both lanes, and where
                    // the powers are equal its result, possibly NaN, is replaced by 1.
                    const __m128d ratio = _mm_or_pd(_mm_and_pd(same, one), _mm_andnot_pd(same, _mm_div_pd(nn, dd)));
                    factor[h] = _mm_cvtpd_ps(ratio);
                }
                // Each factor holds two floats in its low half; joined, they line up with bins k
                // to k + 3.
                value = _mm_mul_ps(value, _mm_movelh_ps(factor[0], factor[1]));
            }
            _mm_storeu_ps(m + k, value);
        }
        for (std::size_t s = 0; s < n; ++s)
            MultiplyLastBin(m[half], grid + 2 * half, sections[first + s], PowerRatio);
    }
}

} // namespace DSP::Shared::DynamicEQ
