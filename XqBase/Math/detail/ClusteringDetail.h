#pragma once

#include <cstdint>
#include <random>

// Internals of the clustering services shared by the clustering code.
namespace Util::detail {

// lo .. hi (inclusive) by multiply-and-shift with rejection from 32-bit outputs of `generator`.
std::uint32_t UniformInt(std::mt19937& generator, std::uint32_t lo, std::uint32_t hi);
// The calling thread's generator.
std::mt19937& ThreadGenerator();
// Writes a formatted line to every stream of one list (nothing is formatted for an empty list).
bool HasIterationStreams();
bool HasRunStreams();
void WriteIterationLine(const char* line);
void WriteRunLine(const char* line);

} // namespace Util::detail
