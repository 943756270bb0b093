#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace Bench {

// Mean microseconds of one call of run over `runs` calls.
template <class Run> double MicrosecondsPerRun(int runs, Run&& run)
{
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < runs; ++r)
        run();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / runs;
}

// Runs body once per iteration and records the peer's time beside ours: fftw_us, and fftw_ratio
// (below 1: our call takes that many of the peer's calls' time, and more).
template <class Body> void RunBesideFftw(benchmark::State& state, double peerMicroseconds, Body&& body)
{
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        body();
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
                      static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["fftw_us"] = peerMicroseconds;
    state.counters["fftw_ratio"] = us > 0.0 ? peerMicroseconds / us : 0.0;
}

} // namespace Bench
