/*
 * Designs a windowed-sinc lowpass and deals its taps out to the phases of an interpolation filter.
 * DesignPolyphaseFilter settles the length, has the prototype built, windowed and scaled, and
 * passes it to SplitIntoPhases. The split and the delay and tail queries derive the centre tap by
 * the same rule, so they agree only when given the same taps and centre. Nothing is kept between
 * calls.
 */
#include "dsp/blocks/PolyphaseDesign.h"

#include "dsp/fft/IPP.h"
#include "dsp/fft/Windows.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace DSP {
namespace {

std::int32_t Centre(std::int32_t taps, std::optional<std::int32_t> centre)
{
    return std::max(centre.value_or(taps / 2), 0);
}

// Rounds up for either sign of a, with b positive: 7 / 4 gives 2 and -7 / 4 gives -1.
std::int32_t CeilDiv(std::int64_t a, std::int64_t b)
{
    return static_cast<std::int32_t>(a >= 0 ? (a + b - 1) / b : -((-a) / b));
}

// Floor division, so that a centre below the phase count still gives offsets in [0, L).
std::pair<std::int64_t, std::int64_t> FloorDivide(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    if (a % b != 0 && a < 0) {
        // Division truncates towards zero, so a negative inexact quotient is one too high: -1 / 4
        // becomes -1 with remainder 3.
        --q;
    }
    return {q, a - q * b};
}

} // namespace

std::vector<float> DesignSincPrototype(std::uint32_t phases, std::int32_t taps, float cutoff)
{
    const std::size_t n = static_cast<std::size_t>(std::max(taps, 0));
    std::vector<float> h(n, 0.0f);
    if (n == 0 || phases == 0) {
        return h;
    }
    // The sinc argument's step per tap. With 4 phases and cutoff 1 it is pi / 4, which puts the
    // zeros at every fourth tap from the centre.
    const double d = std::numbers::pi / phases * cutoff;
    const std::size_t m = n / 2;
    const double x0 = -static_cast<double>(m) * d;
    const double twoCos = 2 * std::cos(d);
    double previous = std::sin(x0 - d);  // sin(x - d)
    double older = std::sin(x0 - 2 * d); // sin(x - 2d)
    for (std::size_t i = 0; i < m; ++i) {
        // Uses sin(x) = 2 cos(d) sin(x - d) - sin(x - 2d), so the loop needs no sine call. The
        // state stays in double because rounding errors carry from step to step.
        const double s = twoCos * previous - older; // sin(x0 + i d)
        const double x = (static_cast<double>(i) - static_cast<double>(m)) * d;
        const float value = static_cast<float>(s / x);
        h[i] = value;
        h[n - 1 - i] = value;
        older = previous;
        previous = s;
    }
    // The loop stops short of x = 0, where s / x would be 0 / 0. Set last because for even n the
    // mirrored write also lands here: with n = 4, i = 1 writes h[2].
    h[m] = 1.0f;
    return h;
}

std::vector<float> DesignWindowedSincPrototype(std::uint32_t phases, std::int32_t taps, float cutoff,
                                               float kaiser)
{
    std::vector<float> h = DesignSincPrototype(phases, taps, cutoff);
    if (h.empty() || phases == 0) {
        return h;
    }
    ApplyKaiserWindow(h.data(), static_cast<int>(h.size()), kaiser, 1);
    const float sum = IPP::Sum(static_cast<std::uint32_t>(h.size()), h.data());
    // A sum of L gives each of the L phases a gain of about 1 for a constant input. A zero or
    // non-finite sum cannot be scaled by, so the taps then stay as they are.
    if (sum != 0.0f && std::isfinite(sum)) {
        const float scale = static_cast<float>(phases) / sum;
        for (float& v : h) {
            v *= scale;
        }
    }
    return h;
}

PolyphaseFilter SplitIntoPhases(std::uint32_t phases, const float* h, std::int32_t taps,
                                std::optional<std::int32_t> centre)
{
    PolyphaseFilter filter;
    filter.phases = phases;
    if (phases == 0) {
        return filter;
    }
    const std::int64_t l = phases;
    const std::int64_t n = std::max(taps, 0);
    const std::int32_t b = Centre(taps, centre);
    filter.phaseList.resize(phases + 1);
    for (std::uint32_t i = 0; i <= phases; ++i) {
        // With 4 phases, 9 taps and centre 4, phase 0 gets delay 1 and h[0], h[4], h[8]; phase 1
        // gets delay 0 and h[3], h[7]. Phase 4 repeats the taps of phase 0 with a delay one lower.
        const auto [q, r] = FloorDivide(static_cast<std::int64_t>(b) - i, l);
        PolyphasePhase& phase = filter.phaseList[i];
        phase.delay = static_cast<std::int32_t>(q);
        // Counts the indices r, r + l, ... below n, which keeps the reads inside h; a prototype
        // shorter than r leaves the phase empty.
        const std::int32_t count = std::max(CeilDiv(n - r, l), 0);
        phase.taps.resize(static_cast<std::size_t>(count));
        for (std::int32_t j = 0; j < count; ++j) {
            phase.taps[static_cast<std::size_t>(j)] = h[r + l * j];
        }
    }
    filter.delay = GetPolyphaseDelay(phases, taps, centre).first;
    filter.tail = GetPolyphaseTail(phases, taps, centre);
    return filter;
}

std::pair<std::int32_t, std::int32_t> GetPolyphaseDelay(std::uint32_t phases, std::int32_t taps,
                                                        std::optional<std::int32_t> centre)
{
    if (phases == 0) {
        return {0, 0};
    }
    const std::int32_t b = Centre(taps, centre);
    // Widened to 64 bits because dividing by the unsigned phase count directly would turn the
    // arithmetic unsigned.
    return {static_cast<std::int32_t>(b / static_cast<std::int64_t>(phases)),
            static_cast<std::int32_t>(b % static_cast<std::int64_t>(phases))};
}

std::int32_t GetPolyphaseTail(std::uint32_t phases, std::int32_t taps, std::optional<std::int32_t> centre)
{
    if (phases == 0) {
        return 0;
    }
    const auto [d, r] = GetPolyphaseDelay(phases, taps, centre);
    // Phase 0's tap count less its delay, plus 1 for the last phase's lower delay: 4 phases and 9
    // taps give 3 - 1 + 1 = 3.
    return CeilDiv(static_cast<std::int64_t>(std::max(taps, 0)) - r, phases) - d + 1;
}

PolyphaseFilter DesignPolyphaseFilter(const PolyphaseDesignParams& p)
{
    // The default length is odd and its centre a multiple of the phase count: 4 phases give 65
    // taps, centre 32 and delay 8.
    const std::int32_t n = p.tapsGiven ? std::max(p.taps, 1) : static_cast<std::int32_t>(16 * p.phases + 1);
    const std::vector<float> prototype = DesignWindowedSincPrototype(p.phases, n, p.cutoff, p.kaiser);
    return SplitIntoPhases(p.phases, prototype.data(), n);
}

} // namespace DSP
