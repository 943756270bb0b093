#include "dsp/filters/detail/PolyphaseFft.h"
#include "dsp/filters/detail/PolyphaseRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace PolyphaseSumsTests {

namespace {

using namespace XqResampler::detail;
using XqPlatform::Vector::Kernels;

// A random L/M table over a random history, with the stepping tables the engine builds.
struct Fixture {
    Fixture(std::uint32_t L_, std::uint32_t M_, std::uint32_t T_, std::uint32_t channels_, std::uint32_t frames)
        : L(L_), M(M_), T(T_), channels(channels_), stride(frames)
    {
        std::mt19937 random(L * 1000 + M * 10 + T);
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        table.resize(static_cast<std::size_t>(L) * T);
        for (double& v : table) {
            v = u(random) / T;
        }
        history.resize(static_cast<std::size_t>(channels) * stride);
        for (double& v : history) {
            v = u(random);
        }
        for (std::uint32_t i = 0; i < L; ++i) {
            advance.push_back((i + M) / L);
            nextPhase.push_back((i + M) % L);
            phaseRow.push_back((i * 7 + 3) % L); // rows in any order, as the engine's visiting order
        }
    }
    // Rows in `shifts` copies, copy s delayed by s taps, for outputs taken two at a time; the last
    // `zeroTail` taps of every row are zero and left out of the copies, as the engine does.
    void PairRows(std::uint32_t shifts, std::uint32_t zeroTail = 0)
    {
        const std::uint32_t used = T - zeroTail;
        for (std::uint32_t k = 0; k < L; ++k) {
            std::fill(table.begin() + k * T + used, table.begin() + (k + 1) * T, 0.0);
        }
        pairShifts = shifts;
        pairWidth = (used + shifts - 1 + 3) / 4 * 4;
        // Every output pairs: outputs a period apart share the rows, as the engine has them.
        const bool allPair =
            std::all_of(advance.begin(), advance.end(), [&](std::uint32_t a) { return a < shifts; });
        period = allPair && L % 2 == 0 ? L : 0;
        pairTable.assign(static_cast<std::size_t>(L) * shifts * pairWidth, 0.0);
        for (std::uint32_t k = 0; k < L; ++k) {
            for (std::uint32_t s = 0; s < shifts; ++s) {
                std::copy(table.begin() + k * T, table.begin() + k * T + used,
                          pairTable.begin() + (k * shifts + s) * pairWidth + s);
            }
        }
    }
    PolyphaseRun Run() const
    {
        return {table.data(),
                advance.data(),
                nextPhase.data(),
                phaseRow.data(),
                history.data(),
                stride,
                T,
                channels,
                pairTable.empty() ? nullptr : pairTable.data(),
                pairWidth,
                pairShifts,
                period,
                M,
                kernels};
    }
    // How many outputs from (position, phase) on have windows that end inside `fill` frames.
    std::uint32_t Fitting(std::int64_t fill, std::int64_t position, std::uint32_t phase, std::uint32_t most) const
    {
        std::uint32_t n = 0;
        for (; n < most && position + T <= fill; ++n) {
            position += advance[phase];
            phase = nextPhase[phase];
        }
        return n;
    }
    // The sums in long double, one output at a time.
    std::vector<std::vector<long double>> Reference(std::uint32_t count, std::int64_t position,
                                                    std::uint32_t phase) const
    {
        std::vector<std::vector<long double>> y(channels, std::vector<long double>(count));
        for (std::uint32_t o = 0; o < count; ++o) {
            const double* row = table.data() + static_cast<std::size_t>(phaseRow[phase]) * T;
            for (std::uint32_t c = 0; c < channels; ++c) {
                long double s = 0.0L;
                for (std::uint32_t j = 0; j < T; ++j) {
                    s += static_cast<long double>(row[j]) * history[c * stride + position + j];
                }
                y[c][o] = s;
            }
            position += advance[phase];
            phase = nextPhase[phase];
        }
        return y;
    }

    std::uint32_t L, M, T, channels;
    std::size_t stride;
    std::vector<double> table, history, pairTable;
    std::vector<std::uint32_t> advance, nextPhase, phaseRow;
    std::uint32_t pairWidth = 0, pairShifts = 0, period = 0;
    Kernels kernels = Kernels::Best;
};

// Every case with the AVX2 build (where the processor has it) and with the baseline build.
template <typename C, std::size_t N> std::vector<std::pair<C, Kernels>> WithBuilds(const C (&cases)[N])
{
    std::vector<std::pair<C, Kernels>> runs;
    for (const C& c : cases) {
        runs.emplace_back(c, Kernels::Best);
        runs.emplace_back(c, Kernels::Baseline);
    }
    return runs;
}

struct Outputs {
    explicit Outputs(std::uint32_t channels, std::uint32_t count)
        : data(channels, std::vector<double>(count, -7.0))
    {
        for (auto& d : data) {
            pointers.push_back(d.data());
        }
    }
    std::vector<std::vector<double>> data;
    std::vector<double*> pointers;
};

struct Case {
    std::uint32_t L, M, T, channels, outputs;
    bool untilFull;
    std::int64_t position;
    std::uint32_t phase;
    bool halfBand = false; // every other tap but the centre at a design's rounding, 1e-17
};

// Conversions by whole and small ratios (2:1, 3:2, 1:2, 3:1 with a tail of taps), mono to three
// channels, outputs bounded by the count or by the history, several rounds per call.
const Case kCases[] = {
    {1, 2, 244, 2, 1024, false, 0, 0},  {1, 2, 244, 2, 1024, false, 1, 0}, {2, 3, 184, 2, 1024, false, 5, 1},
    {2, 3, 184, 1, 300, true, 2, 1},    {2, 1, 124, 3, 2048, false, 3, 1}, {1, 3, 366, 2, 700, true, 0, 0},
    {3, 2, 126, 2, 999, false, 4, 2},   {1, 2, 100, 1, 1500, true, 7, 0},
    {1, 2, 243, 2, 1024, false, 0, 0, true}, {1, 2, 243, 2, 1024, false, 1, 0, true},
    {1, 2, 243, 1, 900, true, 3, 0, true},
};

TEST(PolyphaseSums, DirectAndTransformedSumsMatchALongDoubleReference)
{
    for (const auto& [k, build] : WithBuilds(kCases)) {
        SCOPED_TRACE(testing::Message() << k.L << "/" << k.M << " T " << k.T << " channels " << k.channels
                                        << (build == Kernels::Baseline ? " baseline build" : ""));
        // A history bounding the count holds about half the windows.
        const std::uint32_t frames = (k.untilFull ? k.outputs / 2 : k.outputs) * k.M / k.L + k.T + 16;
        Fixture f(k.L, k.M, k.T, k.channels, frames);
        f.kernels = build;
        if (k.halfBand) {
            for (std::uint32_t j = 0; j < k.T; ++j) {
                if (j != k.T / 2 && (j - k.T / 2) % 2 == 0) {
                    f.table[j] = 1e-17;
                }
            }
        }
        const std::int64_t fill = static_cast<std::int64_t>(frames) - 9;
        const auto plan = PlanPolyphaseFft(k.L, k.M, k.T, k.outputs);
        ASSERT_TRUE(plan.has_value()) << "the transforms should pay here";
        PolyphaseFft transformed(*plan, f.table.data(), f.phaseRow.data(), k.L, k.M, k.T);

        Outputs direct(k.channels, k.outputs), viaTransforms(k.channels, k.outputs);
        std::int64_t p0 = k.position, p1 = k.position;
        std::uint32_t ph0 = k.phase, ph1 = k.phase;
        const std::uint32_t n0 =
            RunPolyphase(f.Run(), direct.pointers.data(), k.outputs, k.untilFull, fill, p0, ph0);
        const std::uint32_t n1 =
            transformed.Run(f.Run(), viaTransforms.pointers.data(), k.outputs, k.untilFull, fill, p1, ph1);
        ASSERT_EQ(n0, n1);
        EXPECT_EQ(n0, k.untilFull ? f.Fitting(fill, k.position, k.phase, k.outputs) : k.outputs);
        EXPECT_EQ(p0, p1);
        EXPECT_EQ(ph0, ph1);
        ASSERT_GT(n0, 0u);
        if (k.untilFull) {
            EXPECT_LT(n0, k.outputs);
        }

        const auto reference = f.Reference(n0, k.position, k.phase);
        double directError = 0.0, transformError = 0.0;
        for (std::uint32_t c = 0; c < k.channels; ++c) {
            for (std::uint32_t o = 0; o < n0; ++o) {
                directError = std::max(directError, static_cast<double>(std::fabs(direct.data[c][o] - reference[c][o])));
                transformError =
                    std::max(transformError, static_cast<double>(std::fabs(viaTransforms.data[c][o] - reference[c][o])));
            }
            if (n0 < k.outputs) {
                EXPECT_EQ(viaTransforms.data[c][n0], -7.0) << "nothing written past the count";
            }
        }
        // Inputs and taps of order 1 and 1/T: the direct sums round like a few additions, the
        // transforms like a few passes of their butterflies.
        EXPECT_LT(directError, 1e-15);
        EXPECT_LT(transformError, 1e-14);
    }
}

struct PairCase {
    std::uint32_t L, M, T, channels, shifts, outputs;
    bool untilFull;
    std::uint32_t zeroTail = 0;
};

// Up- and downsampling by ratios near 1 and 2, with every advance paired or only some (the others
// one at a time), odd counts, mono to three channels; rows whose last taps are zero (88.2 to 48 kHz
// as the engine's second stage has them) in copies no wider than the rows.
const PairCase kPairCases[] = {
    {160, 147, 124, 2, 2, 1024, false},  {147, 160, 136, 2, 2, 1023, false},
    {320, 147, 124, 2, 1, 1024, false},  {147, 160, 136, 3, 1, 777, true},
    {160, 147, 124, 1, 2, 1500, true},   {5, 11, 62, 2, 2, 301, false},
    {80, 147, 64, 2, 3, 1115, false, 2}, {80, 147, 64, 1, 3, 999, true, 2},
    {80, 147, 64, 3, 3, 301, true, 3},
};

TEST(PolyphaseSums, OutputsTakenInPairsMatchALongDoubleReference)
{
    for (const auto& [k, build] : WithBuilds(kPairCases)) {
        SCOPED_TRACE(testing::Message()
                     << k.L << "/" << k.M << " shifts " << k.shifts << " channels " << k.channels
                     << (build == Kernels::Baseline ? " baseline build" : ""));
        const std::uint32_t frames = (k.untilFull ? k.outputs / 2 : k.outputs) * k.M / k.L + k.T + 16;
        Fixture f(k.L, k.M, k.T, k.channels, frames + 8);
        f.kernels = build;
        f.PairRows(k.shifts, k.zeroTail);
        // Four fills a frame apart, so that some history ends exactly at a paired window.
        for (std::int64_t fill = frames - 3; fill <= static_cast<std::int64_t>(frames); ++fill) {
            Outputs y(k.channels, k.outputs);
            std::int64_t position = 3;
            std::uint32_t phase = 1;
            const std::uint32_t n =
                RunPolyphase(f.Run(), y.pointers.data(), k.outputs, k.untilFull, fill, position, phase);
            ASSERT_GT(n, 0u);
            EXPECT_EQ(n, k.untilFull ? f.Fitting(fill, 3, 1, k.outputs) : k.outputs);
            const auto reference = f.Reference(n, 3, 1);
            double error = 0.0;
            for (std::uint32_t c = 0; c < k.channels; ++c) {
                for (std::uint32_t o = 0; o < n; ++o) {
                    error = std::max(error, static_cast<double>(std::fabs(y.data[c][o] - reference[c][o])));
                }
            }
            EXPECT_LT(error, 1e-15);
        }
    }
}

// Where outputs a period apart share the rows' loads, a call's last outputs (fewer than two periods)
// keep the bits they have when every output pairs one window at a time, so that the shared loads
// change no converter's output: tails from none to two periods less one, bounded by the count or by
// the history.
TEST(PolyphaseSums, ACallsLastOutputsKeepTheBitsOfPairsOneWindowAtATime)
{
    struct TailCase {
        std::uint32_t L, M, T, shifts, zeroTail;
    };
    const TailCase cases[] = {{160, 147, 124, 2, 0}, {80, 147, 64, 3, 2}};
    for (const auto& [k, build] : WithBuilds(cases)) {
        Fixture f(k.L, k.M, k.T, 2, 4 * k.M + k.T + 64);
        f.kernels = build;
        f.PairRows(k.shifts, k.zeroTail);
        ASSERT_EQ(f.period, k.L);
        Fixture ones = f;
        ones.period = 0;
        const std::uint32_t tails[] = {0, 1, 2, 3, k.L - 2, k.L - 1, k.L, k.L + 1, k.L + 2, k.L + 3, 2 * k.L - 1};
        for (const std::uint32_t tail : tails) {
            for (const bool untilFull : {false, true}) {
                SCOPED_TRACE(testing::Message() << k.L << "/" << k.M << " tail " << tail
                                                << (untilFull ? " until full" : "")
                                                << (build == Kernels::Baseline ? " baseline build" : ""));
                const std::uint32_t count = 2 * k.L + tail;
                // Bounded by the history instead: the same outputs fit, and one more does not.
                const std::int64_t fill = untilFull ? 3 + static_cast<std::int64_t>(k.T) +
                                                          (count * static_cast<std::int64_t>(k.M) - 1) / k.L
                                                    : 0;
                Outputs shared(2, count + 8), single(2, count + 8);
                std::int64_t p0 = 3, p1 = 3;
                std::uint32_t ph0 = 0, ph1 = 0;
                const std::uint32_t most = untilFull ? count + 8 : count;
                const std::uint32_t n0 =
                    RunPolyphase(f.Run(), shared.pointers.data(), most, untilFull, fill, p0, ph0);
                const std::uint32_t n1 =
                    RunPolyphase(ones.Run(), single.pointers.data(), most, untilFull, fill, p1, ph1);
                ASSERT_EQ(n0, n1);
                ASSERT_GE(n0, 2 * k.L);
                EXPECT_EQ(p0, p1);
                EXPECT_EQ(ph0, ph1);
                for (std::uint32_t c = 0; c < 2; ++c) {
                    for (std::uint32_t o = n0 / (2 * k.L) * (2 * k.L); o < n0; ++o) {
                        ASSERT_EQ(std::bit_cast<std::uint64_t>(shared.data[c][o]),
                                  std::bit_cast<std::uint64_t>(single.data[c][o]))
                            << "channel " << c << " output " << o;
                    }
                }
            }
        }
    }
}

TEST(PolyphaseSums, NonFiniteInputReachesOnlyTheWindowsThatHoldIt)
{
    Fixture f(1, 2, 244, 2, 2400);
    f.history[1000] = std::numeric_limits<double>::quiet_NaN();
    f.history[2400 + 300] = std::numeric_limits<double>::infinity();
    const auto plan = PlanPolyphaseFft(1, 2, 244, 1024);
    ASSERT_TRUE(plan.has_value());
    PolyphaseFft transformed(*plan, f.table.data(), f.phaseRow.data(), 1, 2, 244);
    Outputs direct(2, 1024), viaTransforms(2, 1024);
    std::int64_t p0 = 0, p1 = 0;
    std::uint32_t ph0 = 0, ph1 = 0;
    RunPolyphase(f.Run(), direct.pointers.data(), 1024, false, 2400, p0, ph0);
    transformed.Run(f.Run(), viaTransforms.pointers.data(), 1024, false, 2400, p1, ph1);
    int finite = 0;
    for (std::uint32_t c = 0; c < 2; ++c) {
        for (std::uint32_t o = 0; o < 1024; ++o) {
            const double a = direct.data[c][o], b = viaTransforms.data[c][o];
            ASSERT_EQ(std::isfinite(a), std::isfinite(b)) << c << " " << o;
            if (std::isfinite(a)) {
                EXPECT_EQ(a, b) << c << " " << o;
                ++finite;
            }
        }
    }
    EXPECT_GT(finite, 1500);
}

TEST(PolyphaseSums, PlansOnlyWhereTransformsPay)
{
    EXPECT_TRUE(PlanPolyphaseFft(1, 2, 244, 1024).has_value());
    EXPECT_TRUE(PlanPolyphaseFft(2, 3, 184, 1024).has_value());
    // Many phases or a few taps: the direct sums.
    EXPECT_FALSE(PlanPolyphaseFft(160, 147, 124, 1024).has_value());
    EXPECT_FALSE(PlanPolyphaseFft(1, 2, 8, 1024).has_value());
    EXPECT_FALSE(PlanPolyphaseFft(1, 2, 244, 1).has_value());
    EXPECT_FALSE(PlanPolyphaseFft(0, 2, 244, 1024).has_value());
}

} // namespace

} // namespace PolyphaseSumsTests
