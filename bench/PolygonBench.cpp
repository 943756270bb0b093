/*
 * Times set operations on two overlapping 1000-edge polygons, once through PolygonBag and once
 * through the Clipper library, on the same vertices. Both benchmarks take their operands from one
 * static object, built from fixed seeds on first use and before the timed loops start. The
 * benchmark argument picks the operation on both sides, and each side reports the loop count of
 * its last result beside the time.
 */
#include "dsp/blocks/PolygonBag.h"

#include <benchmark/benchmark.h>
#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

// A star-shaped loop of n edges with random radii: simple, strongly non-convex.
PolygonLoop Star(unsigned seed, double cx, double cy, int n)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    PolygonLoop l;
    for (int i = 0; i < n; ++i) {
        // The jitter stays below half a step, so the angles strictly increase and the edges cannot
        // cross: with n = 1000 a step is 0.36 degrees and vertex i lies less than 0.18 degrees
        // past i steps.
        const double a = 2.0 * M_PI * (i + 0.5 * u(rng)) / n;
        const double r = 100.0 * (0.4 + 0.6 * u(rng));
        l.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    return l;
}

struct Operands {
    PolygonBag bag;
    std::vector<PolygonLoop> argument;
    ClipperLib::Paths subject, clip;
};

const Operands& Shared()
{
    static const Operands ops = [] {
        Operands o;
        PolygonLoop a = Star(1, 0, 0, 1000);
        PolygonLoop closed = a;
        // The bag gets its loop with the first point repeated at the end; the other paths stay
        // open.
        closed.push_back(a.front());
        o.bag.AddPolygonLoop(closed);
        o.argument.push_back(Star(2, 30, 20, 1000));
        // The peer works on integers: micro-units keep the same geometry.
        const auto toPath = [](const PolygonLoop& l) {
            ClipperLib::Path p;
            for (const FloatPoint& pt : l)
                p.emplace_back(static_cast<ClipperLib::cInt>(std::llround(pt.x * 1e6)),
                               static_cast<ClipperLib::cInt>(std::llround(pt.y * 1e6)));
            return p;
        };
        o.subject.push_back(toPath(a));
        o.clip.push_back(toPath(o.argument.front()));
        return o;
    }();
    return ops;
}

void BM_SweepSetOperation(benchmark::State& state)
{
    const Operands& shared = Shared();
    std::vector<PolygonLoop> argument = shared.argument;
    // The cast relies on SetOp numbering its values in the order listed at the registrations.
    const auto op = static_cast<PolygonBag::SetOp>(state.range(0));
    PolygonBag result;
    for (auto _ : state) {
        const bool ok = shared.bag.SimplifyAndApplyOperation(argument, op, result);
        benchmark::DoNotOptimize(ok);
        if (!ok)
            state.SkipWithError("sweep failed");
    }
    state.counters["loops"] = static_cast<double>(result.loops.size());
}

void BM_PolyclippingSetOperation(benchmark::State& state)
{
    const Operands& shared = Shared();
    // Indexed by the benchmark argument, so the order must match that list and the range must stay
    // within 0 to 3.
    static const ClipperLib::ClipType types[] = {ClipperLib::ctIntersection, ClipperLib::ctUnion,
                                                 ClipperLib::ctDifference, ClipperLib::ctXor};
    const ClipperLib::ClipType type = types[state.range(0)];
    ClipperLib::PolyTree tree;
    for (auto _ : state) {
        // A new Clipper each time puts loading the paths inside the measured time.
        ClipperLib::Clipper clipper;
        clipper.AddPaths(shared.subject, ClipperLib::ptSubject, true);
        clipper.AddPaths(shared.clip, ClipperLib::ptClip, true);
        const bool ok = clipper.Execute(type, tree, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
        benchmark::DoNotOptimize(ok);
    }
    state.counters["loops"] = static_cast<double>(tree.Total());
}

// Arguments: 0 intersection, 1 union, 2 subtraction, 3 exclusive or.
BENCHMARK(BM_SweepSetOperation)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PolyclippingSetOperation)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

} // namespace
