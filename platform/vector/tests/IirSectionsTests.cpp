#include "platform/vector/FilterStates.h"

#include "platform/vector/CpuFeatures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <tuple>
#include <vector>

namespace {

namespace V = XqPlatform::Vector;

// A state of random stable sections (poles of radius 0.3 to 0.97) in its own memory.
struct State {
    State(V::IirForm form, int order, const std::vector<double>& taps)
    {
        int bytes = 0;
        EXPECT_EQ(V::IirGetStateSize<double>(form, order, &bytes), V::Status::Ok);
        memory.resize(static_cast<std::size_t>(bytes));
        EXPECT_EQ(V::IirInit<double>(form, &state, taps.data(), order, nullptr, memory.data()),
                  V::Status::Ok);
    }
    std::vector<unsigned char> memory;
    V::IirState<double>* state = nullptr;
};

std::vector<double> RandomSections(int sections, std::mt19937& rng)
{
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> taps;
    for (int s = 0; s < sections; ++s) {
        const double r = 0.3 + 0.67 * std::abs(u(rng));
        const double theta = 3.1 * std::abs(u(rng));
        const double a0 = 1.0 + 0.5 * std::abs(u(rng)); // normalised by Init
        taps.insert(taps.end(), {u(rng), u(rng), u(rng), a0, -2.0 * r * std::cos(theta) * a0, r * r * a0});
    }
    return taps;
}

// The fused kernel against the generic Iir (transposed direct form II) on converted copies: within
// the rounding of the sample type, relative to the channel's largest output, over two calls (the
// state carries over), in place and out of place, for float and double samples.
template <class IO>
void CheckAgainstGeneric(int sections, int channels, bool inPlace, unsigned seed,
                         std::vector<double> (*design)(int, std::mt19937&))
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 0.3);
    const int total = 700, split = 257;
    std::vector<std::unique_ptr<State>> fused, generic;
    std::vector<std::vector<IO>> x(channels), y(channels), want(channels);
    for (int c = 0; c < channels; ++c) {
        const std::vector<double> taps = design(sections, rng);
        // One section also as the direct form of order 2, which the kernel takes too.
        const bool direct = sections == 1 && c % 2 == 1;
        fused.push_back(std::make_unique<State>(direct ? V::IirForm::Direct : V::IirForm::BiQuad,
                                                direct ? 2 : sections, taps));
        generic.push_back(std::make_unique<State>(V::IirForm::BiQuad, sections, taps));
        for (int i = 0; i < total; ++i)
            x[c].push_back(static_cast<IO>(noise(rng)));
        std::vector<double> wide(x[c].begin(), x[c].end()), out(total);
        ASSERT_EQ(V::Iir(wide.data(), out.data(), split, generic[c]->state), V::Status::Ok);
        ASSERT_EQ(V::Iir(wide.data() + split, out.data() + split, total - split, generic[c]->state),
                  V::Status::Ok);
        for (double v : out)
            want[c].push_back(static_cast<IO>(v));
        y[c] = inPlace ? x[c] : std::vector<IO>(total);
    }
    std::vector<V::IirState<double>*> states;
    for (auto& s : fused)
        states.push_back(s->state);
    for (const auto& [start, length] : {std::pair{0, split}, std::pair{split, total - split}}) {
        std::vector<const IO*> in;
        std::vector<IO*> out;
        for (int c = 0; c < channels; ++c) {
            in.push_back((inPlace ? y[c].data() : x[c].data()) + start);
            out.push_back(y[c].data() + start);
        }
        ASSERT_EQ(V::IirSections(in.data(), out.data(), length, channels, states.data()), V::Status::Ok);
    }
    // Float: a last place of the largest output. Double: the rounding of sums of the size of the
    // input, which narrow low-passes leave far above their output.
    const double tolerance = sizeof(IO) == 4 ? 1.2e-7 : 1e-12;
    for (int c = 0; c < channels; ++c) {
        double peak = 0.0;
        for (IO v : want[c])
            peak = std::max(peak, std::abs(static_cast<double>(v)));
        if (sizeof(IO) == 8)
            for (IO v : x[c])
                peak = std::max(peak, std::abs(static_cast<double>(v)));
        for (int i = 0; i < total; ++i)
            ASSERT_NEAR(y[c][i], want[c][i], tolerance * peak)
                << "sections " << sections << " channel " << c << " at " << i;
    }
}

// Sections as the meters use them: poles close to 1 (a low high-pass and a low low-pass, radius
// above 0.99) beside a shelf, where rounding matters most.
std::vector<double> LowSections(int sections, std::mt19937& rng)
{
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<double> taps;
    for (int s = 0; s < sections; ++s) {
        const double w = 0.004 + 0.02 * u(rng);
        const double alpha = std::sin(w) / (2.0 * (0.5 + u(rng)));
        const double cw = std::cos(w);
        const double a0 = 1.0 + alpha;
        if (s % 2 == 0)
            taps.insert(taps.end(), {(1 + cw) / 2, -(1 + cw), (1 + cw) / 2, a0, -2 * cw, 1 - alpha});
        else
            taps.insert(taps.end(), {(1 - cw) / 2, 1 - cw, (1 - cw) / 2, a0, -2 * cw, 1 - alpha});
    }
    return taps;
}

TEST(IirSections, StayWithinRoundingOfTheGenericCascade)
{
    unsigned seed = 1;
    for (auto* design : {&RandomSections, &LowSections}) {
        for (int sections = 1; sections <= V::kMaxFusedSections; ++sections) {
            for (int channels : {1, 2, 3, 6}) {
                CheckAgainstGeneric<float>(sections, channels, false, seed++, design);
                CheckAgainstGeneric<float>(sections, channels, true, seed++, design);
                const bool inPlace = seed % 2 == 0;
                CheckAgainstGeneric<double>(sections, channels, inPlace, seed++, design);
            }
        }
    }
}

// The wider build against the baseline one, bit for bit in every output and in the states left,
// over calls shorter and longer than the frames it runs one section ahead (eight).
template <class IO> void CheckWiderAgainstBaseline(int sections, int channels, bool inPlace, unsigned seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 0.3);
    const int lengths[] = {3, 8, 9, 1, 200, 7, 16, 64};
    int total = 0;
    for (int n : lengths)
        total += n;
    std::vector<std::unique_ptr<State>> wide, base;
    std::vector<std::vector<IO>> x(channels), yWide(channels), yBase(channels);
    for (int c = 0; c < channels; ++c) {
        const std::vector<double> taps = LowSections(sections, rng);
        wide.push_back(std::make_unique<State>(V::IirForm::BiQuad, sections, taps));
        base.push_back(std::make_unique<State>(V::IirForm::BiQuad, sections, taps));
        for (int i = 0; i < total; ++i)
            x[c].push_back(static_cast<IO>(noise(rng)));
        yWide[c] = inPlace ? x[c] : std::vector<IO>(total);
        yBase[c] = yWide[c];
    }
    const auto run = [&](std::vector<std::unique_ptr<State>>& states, std::vector<std::vector<IO>>& y,
                         V::Kernels kernels) {
        std::vector<V::IirState<double>*> raw;
        for (auto& s : states)
            raw.push_back(s->state);
        int start = 0;
        for (int n : lengths) {
            std::vector<const IO*> in;
            std::vector<IO*> out;
            for (int c = 0; c < channels; ++c) {
                in.push_back((inPlace ? y[c].data() : x[c].data()) + start);
                out.push_back(y[c].data() + start);
            }
            ASSERT_EQ(V::IirSections(in.data(), out.data(), n, channels, raw.data(), kernels), V::Status::Ok);
            start += n;
        }
    };
    run(wide, yWide, V::Kernels::Best);
    run(base, yBase, V::Kernels::Baseline);
    for (int c = 0; c < channels; ++c) {
        using Bits = std::conditional_t<sizeof(IO) == 4, std::uint32_t, std::uint64_t>;
        for (int i = 0; i < total; ++i)
            ASSERT_EQ(std::bit_cast<Bits>(yWide[c][i]), std::bit_cast<Bits>(yBase[c][i]))
                << "sections " << sections << " channel " << c << " at " << i;
        std::vector<double> dWide(2 * sections), dBase(2 * sections);
        ASSERT_EQ(V::IirGetDelayLine(wide[c]->state, dWide.data()), V::Status::Ok);
        ASSERT_EQ(V::IirGetDelayLine(base[c]->state, dBase.data()), V::Status::Ok);
        for (int k = 0; k < 2 * sections; ++k)
            ASSERT_EQ(std::bit_cast<std::uint64_t>(dWide[k]), std::bit_cast<std::uint64_t>(dBase[k]))
                << "sections " << sections << " channel " << c << " delay " << k;
    }
}

TEST(IirSections, WiderBuildGivesTheBaselineResultsBitForBit)
{
    if (!V::HasAvx2())
        GTEST_SKIP() << "the processor has no AVX2: only the baseline build runs";
    unsigned seed = 100;
    for (int sections = 1; sections <= V::kMaxFusedSections; ++sections) {
        for (int channels : {2, 3}) {
            CheckWiderAgainstBaseline<float>(sections, channels, false, seed++);
            CheckWiderAgainstBaseline<float>(sections, channels, true, seed++);
            const bool inPlace = seed % 2 == 0;
            CheckWiderAgainstBaseline<double>(sections, channels, inPlace, seed++);
        }
    }
}

// One call of the fused kernel from the given delay lines over the given input, out of place into
// a poisoned output, against the generic cascade from the same delay lines: the outputs and the
// delay lines left. Where the generic results are all zero, the fused ones must be zero exactly.
template <class IO>
void CheckCallAgainstGeneric(int sections, const std::vector<std::vector<double>>& delays,
                             const std::vector<std::vector<IO>>& x, unsigned seed)
{
    std::mt19937 rng(seed);
    const int channels = static_cast<int>(x.size());
    const int len = static_cast<int>(x[0].size());
    std::vector<std::unique_ptr<State>> fused, generic;
    std::vector<std::vector<IO>> y(channels, std::vector<IO>(len, IO{7})), want(channels);
    std::vector<V::IirState<double>*> states;
    std::vector<const IO*> in;
    std::vector<IO*> out;
    for (int c = 0; c < channels; ++c) {
        const std::vector<double> taps = RandomSections(sections, rng);
        fused.push_back(std::make_unique<State>(V::IirForm::BiQuad, sections, taps));
        generic.push_back(std::make_unique<State>(V::IirForm::BiQuad, sections, taps));
        ASSERT_EQ(V::IirSetDelayLine(fused[c]->state, delays[c].data()), V::Status::Ok);
        ASSERT_EQ(V::IirSetDelayLine(generic[c]->state, delays[c].data()), V::Status::Ok);
        std::vector<double> wide(x[c].begin(), x[c].end()), result(len);
        ASSERT_EQ(V::Iir(wide.data(), result.data(), len, generic[c]->state), V::Status::Ok);
        for (double v : result)
            want[c].push_back(static_cast<IO>(v));
        states.push_back(fused[c]->state);
        in.push_back(x[c].data());
        out.push_back(y[c].data());
    }
    ASSERT_EQ(V::IirSections(in.data(), out.data(), len, channels, states.data()), V::Status::Ok);
    const double tolerance = sizeof(IO) == 4 ? 1.2e-7 : 1e-12;
    for (int c = 0; c < channels; ++c) {
        double peak = 0.0;
        for (IO v : want[c])
            peak = std::max(peak, std::abs(static_cast<double>(v)));
        for (IO v : x[c])
            peak = std::max(peak, std::abs(static_cast<double>(v)));
        for (double v : delays[c])
            peak = std::max(peak, std::abs(v));
        for (int i = 0; i < len; ++i)
            ASSERT_NEAR(y[c][i], want[c][i], tolerance * peak)
                << "sections " << sections << " channel " << c << " at " << i;
        std::vector<double> left(2 * sections), wantLeft(2 * sections);
        ASSERT_EQ(V::IirGetDelayLine(fused[c]->state, left.data()), V::Status::Ok);
        ASSERT_EQ(V::IirGetDelayLine(generic[c]->state, wantLeft.data()), V::Status::Ok);
        for (int k = 0; k < 2 * sections; ++k)
            ASSERT_NEAR(left[k], wantLeft[k], tolerance * peak * 4)
                << "sections " << sections << " channel " << c << " delay " << k;
    }
}

// Silence through cascades at rest comes out as zeros with the states still at zero; a state not
// at rest anywhere, or a single sample that is not zero anywhere, is filtered in full.
template <class IO> void CheckSilence(unsigned& seed)
{
    const int len = 300;
    for (int sections = 1; sections <= V::kMaxFusedSections; ++sections) {
        for (int channels : {1, 2, 3}) {
            const std::vector<std::vector<double>> rest(channels, std::vector<double>(2 * sections, 0.0));
            const std::vector<std::vector<IO>> silence(channels, std::vector<IO>(len, IO{0}));
            CheckCallAgainstGeneric<IO>(sections, rest, silence, seed++);
            // Zeros of either sign are silence.
            std::vector<std::vector<IO>> negative = silence;
            negative[channels - 1][len / 2] = -IO{0};
            CheckCallAgainstGeneric<IO>(sections, rest, negative, seed++);
            // A filter still ringing, in its last channel's last delay value or its first's first.
            for (const auto& [channel, k, value] : {std::tuple{channels - 1, 2 * sections - 1, 1e-30},
                                                    std::tuple{0, 0, 0.25}}) {
                std::vector<std::vector<double>> ringing = rest;
                ringing[channel][k] = value;
                CheckCallAgainstGeneric<IO>(sections, ringing, silence, seed++);
            }
            // One sample that is not silence: the last of the last channel, or one past the first
            // stretch of the first channel.
            for (const auto& [channel, at, value] :
                 {std::tuple{channels - 1, len - 1, IO{1e-20f}}, std::tuple{0, 64, IO{0.5f}}}) {
                std::vector<std::vector<IO>> click = silence;
                click[channel][at] = value;
                CheckCallAgainstGeneric<IO>(sections, rest, click, seed++);
            }
        }
    }
}

TEST(IirSections, SilenceAtRestGivesZerosAndAnythingElseIsFiltered)
{
    unsigned seed = 500;
    CheckSilence<float>(seed);
    CheckSilence<double>(seed);
}

TEST(IirSections, RefusesStatesItDoesNotTakeAndLeavesThemAlone)
{
    std::mt19937 rng(9);
    const State five(V::IirForm::BiQuad, V::kMaxFusedSections + 1,
                     RandomSections(V::kMaxFusedSections + 1, rng));
    const State three(V::IirForm::BiQuad, 3, RandomSections(3, rng));
    const State two(V::IirForm::BiQuad, 2, RandomSections(2, rng));
    std::vector<double> taps = RandomSections(2, rng);
    const State direct3(V::IirForm::Direct, 3, std::vector<double>(taps.begin(), taps.begin() + 8));

    float x[4] = {1, 2, 3, 4}, y[4] = {9, 9, 9, 9};
    const float* in[2] = {x, x};
    float* out[2] = {y, y};
    for (const auto& states :
         {std::vector{five.state}, std::vector{direct3.state}, std::vector{two.state, three.state},
          std::vector<V::IirState<double>*>{nullptr}}) {
        EXPECT_EQ(V::IirSections(in, out, 4, static_cast<int>(states.size()), states.data()),
                  V::Status::BadArgumentError);
        EXPECT_EQ(y[0], 9.0f);
    }
    V::IirState<double>* ok[1] = {two.state};
    EXPECT_EQ(V::IirSections(in, out, 0, 1, ok), V::Status::SizeError);
    const float* noInput[1] = {nullptr};
    EXPECT_EQ(V::IirSections(noInput, out, 4, 1, ok), V::Status::NullPointerError);
    // The refused calls left the states as they were.
    double delay[4] = {1, 1, 1, 1};
    ASSERT_EQ(V::IirGetDelayLine(two.state, delay), V::Status::Ok);
    EXPECT_EQ(delay[0], 0.0);
    EXPECT_EQ(delay[3], 0.0);
    EXPECT_EQ(V::IirSections(in, out, 4, 1, ok), V::Status::Ok);
    EXPECT_NE(y[0], 9.0f);
}

} // namespace
