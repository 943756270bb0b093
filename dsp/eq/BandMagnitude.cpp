#include "dsp/eq/BandMagnitude.h"

#include "dsp/blocks/AmpToDB.h"
#include "dsp/eq/ShapeCoefficients.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace DSP::Shared::DynamicEQ {

std::vector<float> BuildFrequencyGrid(std::uint32_t length)
{
    const std::uint32_t half = length / 2;
    std::vector<float> grid(static_cast<std::size_t>(length) + 2, 0.0f);
    for (std::uint32_t k = 0; k < half; ++k) {
        const double w = 2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(length);
        const std::complex<double> z = 1.0 / std::complex<double>(std::cos(w), std::sin(w));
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

BandSections DesignBandSections(const BandFilter& filter, float frequency, float q, float amplitude)
{
    BandSections out;
    out.coefficients.fill(1.0);
    const double a = amplitude;
    const double db = DSP::AmpToDB(a * a);
    const value_range<float> gainRange{static_cast<float>(DSP::AmpToDB(static_cast<double>(filter.GetGainLow()))),
                                       static_cast<float>(DSP::AmpToDB(static_cast<double>(filter.GetGainHigh())))};
    // Shapes beyond the table design as Peaking (they contribute no section).
    const std::int32_t shape = filter.shape >= 0 && filter.shape < kNumShapes ? filter.shape : kPeaking;
    DSP::Filter::NonAllocatingIIRCoefficients<36> design;
    DesignShapeCoefficients(design, static_cast<std::uint32_t>(shape), filter.GetSampleRate(), frequency, db, q,
                            nullptr, gainRange, std::nullopt);
    const double* c = design.data();
    if (design.count == 4) {
        // First order (b0, b1, a0, a1).
        const double section[6] = {c[0], c[1], 0.0, c[2], c[3], 0.0};
        std::copy(section, section + 6, out.coefficients.begin());
    } else {
        std::copy(c, c + std::min<std::uint32_t>(design.count, 12), out.coefficients.begin());
    }
    return out;
}

namespace {

// out[k] *= f(|N(z_k)|^2, |D(z_k)|^2) over the grid's L/2 + 1 values.
template <class F> void ForEachBin(std::span<float> values, const float* grid, const double* c, F factor)
{
    if (values.empty())
        return;
    const std::size_t half = values.size() - 1;
    float* __restrict m = values.data();
    for (std::size_t k = 0; k + 4 <= half; k += 4) {
        const float* block = grid + 2 * k;
        double nn[4], dd[4];
        for (std::size_t j = 0; j < 4; ++j) {
            const double re = block[j], im = block[4 + j];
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
    const double re = grid[2 * half], im = grid[2 * half + 1];
    const double nr = c[0] + c[1] * re + c[2] * (re * re - im * im);
    const double ni = c[1] * im + c[2] * 2.0 * re * im;
    const double dr = c[3] + c[4] * re + c[5] * (re * re - im * im);
    const double di = c[4] * im + c[5] * 2.0 * re * im;
    m[half] *= factor(nr * nr + ni * ni, dr * dr + di * di);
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
    ForEachBin(power, grid, section,
               [](double nn, double dd) { return nn == dd ? 1.0f : static_cast<float>(nn / dd); });
}

} // namespace DSP::Shared::DynamicEQ
