#pragma once

#include <cstddef>

namespace XqTest {

// Counts heap allocations made by the current thread while an instance is alive.
// Used to prove that processing paths never allocate.
class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    std::size_t Count() const;
    // Bytes asked for by those allocations, freed or not.
    std::size_t Bytes() const;

private:
    std::size_t start_;
    std::size_t startBytes_;
    bool wasActive_;
};

} // namespace XqTest
