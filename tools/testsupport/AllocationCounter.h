#pragma once

#include <cstddef>

namespace XqTest {

// Counts heap allocations made by the current thread while an instance is alive.
// Used to prove that processing paths never allocate, and that limits refuse input before a
// large allocation is even tried.
class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    // Allocations through operator new.
    std::size_t Count() const;
    // Bytes asked for by those allocations, freed or not.
    std::size_t Bytes() const;
    // The largest single request through operator new, malloc, calloc or realloc, granted or not
    // (in the sanitized trees: the largest granted; the sanitizer aborts on a refused one).
    std::size_t Largest() const;
    // The sum of those requests.
    std::size_t Total() const;

private:
    std::size_t start_;
    std::size_t startBytes_;
    std::size_t startTotal_;
    std::size_t outerLargest_;
    bool wasActive_;
};

} // namespace XqTest
