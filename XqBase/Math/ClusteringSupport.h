#pragma once

#include <cstdint>
#include <iosfwd>

// Services of the k-means clustering: per-thread random sequences, the two lists of streams
// that receive its progress lines, and a clock.
//
// Threads: the random functions use the calling thread's own generators (no lock, no
// allocation after a thread's first draw). The stream lists are plain process-wide lists:
// fill and clear them while no clustering runs.
namespace Util {

// Uniform over 0 .. n - 1 from the calling thread's Mersenne Twister, which is seeded with
// 82764918 on the thread's first draw and never again. 0 when n < 1.
int RandomIndex(int n);
// Restarts the calling thread's Mersenne Twister, for callers whose clustering must repeat.
void SeedRandomIndex(std::uint32_t seed);

// The 15-bit linear congruential sequence that the clustering's seeding draws from: state =
// state * 214013 + 2531011, value = (state >> 16) & 32767. Our own rather than the C library's,
// so that a seeded clustering repeats on every platform. Per thread; the state starts at 1 and
// callers seed it.
void SeedRuntimeRandom(std::uint32_t seed);
int RuntimeRandom();

// Adds a stream to the run list and, when perIteration, to the iteration list too.
void AddClusteringLogStream(std::ostream* stream, bool perIteration);
void ClearClusteringLogStreams();

// Seconds since the process started, from the monotonic clock.
double GetElapsedSeconds();

} // namespace Util
