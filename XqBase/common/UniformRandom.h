#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <vector>

namespace Util {

struct UniformRandomBounds {
    float low = 0.0f;
    float high = 1.0f;
};

// A seeded source of floats uniformly distributed between two bounds, which remembers its seed
// so that a randomised run can be reported and repeated (with this implementation). One thread
// at a time per object; objects are independent.
class UniformRandom {
public:
    // Without a seed, the calendar time in seconds (truncated to 32 bits) is the seed. An object
    // made without a generator only reports its seed; its generating operations then write the
    // low bound.
    explicit UniformRandom(UniformRandomBounds bounds, bool withoutGenerator = false,
                           std::optional<std::uint32_t> seed = std::nullopt);

    std::uint32_t GetSeed() const { return m_seed; }
    bool HasGenerator() const { return m_state != nullptr; }

    // Replaces every element; an empty vector leaves the generator untouched.
    void Fill(std::vector<float>& values);
    void Generate(std::size_t count, float* out);
    float Next();

private:
    float Draw();

    std::uint32_t m_seed;
    UniformRandomBounds m_bounds;
    std::unique_ptr<std::mt19937> m_state;
};

} // namespace Util
