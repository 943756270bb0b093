// One k-means step over the box tree beside the brute-force step (every point against every
// centre), on pixel-like colours with many duplicates, 256 centres.
#include "XqBase/Math/KMeans.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

// Sizes the brute-force step as well as the starting centres, so both benchmarks fit the same
// number of clusters.
constexpr int kCentres = 256;

// Each point picks one of 40 random blob centres and adds Gaussian jitter per channel. The fixed
// seed makes the result depend on n alone, so the two benchmarks see identical points for the same
// argument.
std::vector<double> Pixels(int n)
{
    std::mt19937 rng(11);
    std::normal_distribution<double> jitter(0.0, 12.0);
    // Both ends are inclusive, so 0 to 39 must stay in step with the 40 triples in blobs.
    std::uniform_int_distribution<int> blob(0, 39);
    std::vector<double> blobs(40 * 3);
    for (double& v : blobs)
        v = std::uniform_real_distribution<double>(20, 235)(rng);
    std::vector<double> points(static_cast<std::size_t>(n) * 3);
    for (int i = 0; i < n; ++i) {
        const int b = blob(rng);
        for (int j = 0; j < 3; ++j) // integer levels, as 8-bit colours have
            points[static_cast<std::size_t>(i) * 3 + j] =
                std::round(std::clamp(blobs[b * 3 + j] + jitter(rng), 0.0, 255.0));
    }
    return points;
}

// Takes the first 256 points as starting centres, so points must hold at least 768 values. Points
// repeat, so two centres may start out equal.
std::vector<double> FirstCentres(const std::vector<double>& points)
{
    std::vector<double> c(points.begin(), points.begin() + kCentres * 3);
    return c;
}

// Peer: the plain step.
double BruteForceStep(const std::vector<double>& points, std::vector<double>& centres,
                      std::vector<int>& assignment)
{
    const std::size_t n = points.size() / 3;
    std::vector<double> sums(centres.size(), 0.0);
    std::vector<int> counts(kCentres, 0);
    double cost = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double* p = &points[i * 3];
        int best = 0;
        double bestD = std::numeric_limits<double>::infinity();
        for (int c = 0; c < kCentres; ++c) {
            const double* q = &centres[static_cast<std::size_t>(c) * 3];
            const double d =
                (p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]);
            // The strict comparison gives a tie to the lowest index. Of two equal centres the
            // later one therefore gets no points.
            if (d < bestD) {
                bestD = d;
                best = c;
            }
        }
        assignment[i] = best;
        // The cost is measured against the centres as passed in, before this step moves them.
        cost += bestD;
        for (int j = 0; j < 3; ++j)
            sums[static_cast<std::size_t>(best) * 3 + j] += p[j];
        ++counts[static_cast<std::size_t>(best)];
    }
    // Centres move only after every point has been assigned, so that all distances in one step
    // refer to the same positions.
    for (int c = 0; c < kCentres; ++c) {
        // A centre without points keeps its place, which also avoids dividing zero by zero.
        if (counts[static_cast<std::size_t>(c)] > 0) {
            for (int j = 0; j < 3; ++j)
                centres[static_cast<std::size_t>(c) * 3 + j] =
                    sums[static_cast<std::size_t>(c) * 3 + j] / counts[static_cast<std::size_t>(c)];
        }
    }
    return cost;
}

void BM_TreeStep(benchmark::State& state)
{
    const auto points = Pixels(static_cast<int>(state.range(0)));
    // Building the tree stays outside the loop, so the timing covers the step and not the set-up.
    KMeansTree tree(static_cast<int>(state.range(0)), 3, points.data(), 2);
    std::vector<int> assignment(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto centres = FirstCentres(points);
        state.ResumeTiming();
        benchmark::DoNotOptimize(tree.RunStep(kCentres, centres.data(), assignment.data()));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_BruteForceStep(benchmark::State& state)
{
    const auto points = Pixels(static_cast<int>(state.range(0)));
    std::vector<int> assignment(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        // The step overwrites the centres, so each iteration gets a fresh copy, made off the
        // clock. Without it later iterations would start from centres that had already moved.
        state.PauseTiming();
        auto centres = FirstCentres(points);
        state.ResumeTiming();
        benchmark::DoNotOptimize(BruteForceStep(points, centres, assignment));
    }
    // An item is one point, so the reported rate is points per second and can be set beside the
    // tree's.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_TreeStep)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BruteForceStep)->Arg(100000)->Unit(benchmark::kMillisecond);
