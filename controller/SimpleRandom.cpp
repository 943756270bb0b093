/*
 * Steps a 32-bit linear congruential state, wrapping on overflow, and returns its bits 16 to 30,
 * so an equal seed replays the same sequence.
 */
#include "controller/SimpleRandom.h"

#include <ctime>

namespace Util {

SimpleRandom::SimpleRandom(std::optional<std::uint32_t> seed)
{
    Reseed(seed);
}

void SimpleRandom::Reseed(std::optional<std::uint32_t> seed)
{
    const std::uint32_t s = seed ? *seed : static_cast<std::uint32_t>(std::time(nullptr));
    m_seed = s;
    m_initialSeed = s;
}

std::uint32_t SimpleRandom::NextInt()
{
    m_seed = m_seed * 214013u + 2531011u;
    return (m_seed >> 16) & 0x7FFF;
}

} // namespace Util
