/*
 * Supplies the clustering with random numbers, log output and elapsed time. Both generators keep
 * their state per thread, so draws need no lock, while the two stream lists are shared by all
 * threads and written without one.
 */
#include "XqBase/Math/ClusteringSupport.h"

#include "XqBase/Math/detail/ClusteringDetail.h"
#include "platform/threads/ThreadSupport.h"

#include <ostream>
#include <vector>

namespace Util {
namespace {

constexpr std::uint32_t kGeneratorSeed = 82764918u;

thread_local std::uint32_t t_runtimeRandomState = 1;

// The lists hold plain pointers and delete nothing: a stream must outlive its use here or be
// cleared first.
std::vector<std::ostream*> g_iterationStreams;
std::vector<std::ostream*> g_runStreams;

// Taken when the library is loaded, which is as close to the process start as code gets.
const std::int64_t g_startNanoseconds = XqPlatform::Threads::MonotonicNanoseconds();

} // namespace

namespace detail {

// Threads share the seed but not the state, so two fresh threads draw the same sequence.
std::mt19937& ThreadGenerator()
{
    thread_local std::mt19937 generator(kGeneratorSeed);
    return generator;
}

std::uint32_t UniformInt(std::mt19937& generator, std::uint32_t lo, std::uint32_t hi)
{
    std::uint32_t x = static_cast<std::uint32_t>(generator());
    // For the full range hi - lo + 1 would wrap to 0, and the remainder below would divide by
    // zero.
    if (lo == 0 && hi == 0xFFFFFFFFu)
        return x;
    const std::uint32_t m = hi - lo + 1;
    std::uint64_t product = static_cast<std::uint64_t>(x) * m;
    // The high half of x * m is the result. Low halves below t are redrawn to keep it uniform: for
    // m = 10, t is 2^32 mod 10 = 6. The outer test avoids the division in most draws.
    if (static_cast<std::uint32_t>(product) < m) {
        const std::uint32_t t = (0u - m) % m; // (2^32 - m) mod m
        while (static_cast<std::uint32_t>(product) < t) {
            x = static_cast<std::uint32_t>(generator());
            product = static_cast<std::uint64_t>(x) * m;
        }
    }
    return lo + static_cast<std::uint32_t>(product >> 32);
}

bool HasIterationStreams()
{
    return !g_iterationStreams.empty();
}

bool HasRunStreams()
{
    return !g_runStreams.empty();
}

void WriteIterationLine(const char* line)
{
    for (std::ostream* s : g_iterationStreams)
        *s << line;
}

void WriteRunLine(const char* line)
{
    for (std::ostream* s : g_runStreams)
        *s << line;
}

} // namespace detail

int RandomIndex(int n)
{
    if (n < 1)
        return 0;
    return static_cast<int>(
        detail::UniformInt(detail::ThreadGenerator(), 0, static_cast<std::uint32_t>(n - 1)));
}

void SeedRandomIndex(std::uint32_t seed) { detail::ThreadGenerator().seed(seed); }

void SeedRuntimeRandom(std::uint32_t seed)
{
    t_runtimeRandomState = seed;
}

int RuntimeRandom()
{
    // Unsigned arithmetic wraps modulo 2^32. From state 1 the next state is 2745024, which gives
    // 41.
    t_runtimeRandomState = t_runtimeRandomState * 214013u + 2531011u;
    return static_cast<int>((t_runtimeRandomState >> 16) & 32767u);
}

void AddClusteringLogStream(std::ostream* stream, bool perIteration)
{
    // Duplicates are not filtered: a stream added twice gets each line twice.
    if (perIteration)
        g_iterationStreams.push_back(stream);
    g_runStreams.push_back(stream);
}

void ClearClusteringLogStreams()
{
    g_iterationStreams.clear();
    g_runStreams.clear();
}

double GetElapsedSeconds()
{
    // Whole milliseconds: the clustering log's times step in thousandths of a second.
    const std::int64_t ms = (XqPlatform::Threads::MonotonicNanoseconds() - g_startNanoseconds) / 1000000;
    return static_cast<double>(ms) / 1000.0;
}

} // namespace Util
