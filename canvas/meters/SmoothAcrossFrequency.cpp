/*
 * Smooths a spectrum along its bins. SmoothAcrossFrequency builds one coefficient per bin, copies
 * the spectrum and runs both passes over the copy with the same coefficients. Running forward and
 * then backward makes the lag of the first pass cancel against that of the second.
 */
#include "canvas/meters/SmoothAcrossFrequency.h"

#include <cmath>

namespace UI {

float DifferenceSmoothingCoefficient::operator()(std::uint32_t bin) const
{
    const auto x = static_cast<float>(bin);
    // Bin 0 is answered here because log2(0) is minus infinity. Bin 1 has log2 0, hence tau 0, and
    // leaves by the test below.
    if (x == 0.0f)
        return 1.0f;
    const float e = std::log2(x);
    const double t = std::pow(static_cast<double>(base), static_cast<double>(e) - reference);
    const auto tau = static_cast<float>(static_cast<double>(e * length) * t);
    // Zero, negative or not a number: the bin stays as it is.
    if (!(tau > 0.0f))
        return 1.0f;
    // With length 1 and slope 0, bin 256 has tau 8 and gets 1 - exp(-1/8), about 0.118.
    return static_cast<float>(1.0 - std::exp(-1.0 / static_cast<double>(tau)));
}

std::vector<float> MakeDifferenceSmoothingCoefficients(BinRange range, const DifferenceSmoothingCoefficient& coefficient)
{
    std::vector<float> list;
    if (range.maximum < range.minimum)
        return list;
    list.reserve(static_cast<std::size_t>(range.maximum - range.minimum) + 1);
    // The end test sits inside the loop so that a maximum of 0xFFFFFFFF does not wrap i and run
    // forever.
    for (std::uint32_t i = range.minimum;; ++i) {
        list.push_back(coefficient(i));
        if (i == range.maximum)
            break;
    }
    return list;
}

void SmoothForwardBackward(float* y, std::uint32_t count, const float* forward, const float* backward)
{
    // Also keeps count - 1 below from wrapping when count is 0.
    if (count < 2)
        return;
    for (std::uint32_t i = 1; i < count; ++i) {
        const float step = (y[i] - y[i - 1]) * forward[i];
        y[i] = step + y[i - 1];
    }
    // Starts at count - 2, since the last value has no right neighbour; each step reads the value
    // just smoothed.
    for (std::uint32_t i = count - 1; i-- > 0;) {
        const float step = (y[i] - y[i + 1]) * backward[i];
        y[i] = step + y[i + 1];
    }
}

std::vector<float> SmoothAcrossFrequency(DifferenceSmoothingParams params, const std::vector<float>& spectrum)
{
    const auto n = static_cast<std::uint32_t>(spectrum.size());
    const std::uint32_t quarter = n / 4;
    const DifferenceSmoothingCoefficient coefficient{params.length, std::pow(2.0f, params.slope),
                                                     std::log2(static_cast<double>(quarter))};
    // An empty spectrum needs the reversed range, because n - 1 would wrap to the largest index.
    const std::vector<float> c =
        MakeDifferenceSmoothingCoefficients(n == 0 ? BinRange{1, 0} : BinRange{0, n - 1}, coefficient);
    std::vector<float> result(spectrum);
    SmoothForwardBackward(result.data(), n, c.data(), c.data());
    return result;
}

} // namespace UI
