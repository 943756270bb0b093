#pragma once

#include <cstdint>
#include <optional>

namespace Util {

// The classic linear congruential generator (214013, 2531011). The record belongs to its caller:
// one thread at a time, no allocation.
class SimpleRandom {
public:
    // Without a seed the current calendar time in seconds is used.
    explicit SimpleRandom(std::optional<std::uint32_t> seed = std::nullopt);
    void Reseed(std::optional<std::uint32_t> seed = std::nullopt);

    // 0 to 32767.
    std::uint32_t NextInt();
    // 0 to 1.
    float NextFloat() { return static_cast<float>(NextInt()) * m_scale; }

    std::uint32_t GetSeed() const { return m_seed; }
    std::uint32_t GetInitialSeed() const { return m_initialSeed; }

private:
    std::uint32_t m_seed = 0;
    std::uint32_t m_initialSeed = 0;
    float m_scale = 1.0f / 32767.0f;
};

} // namespace Util
