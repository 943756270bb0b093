#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace OperationChain {

// One 1024-byte block of the bump arena that holds a chain's nodes. Blocks are never reused or
// compacted; a list is freed as a whole. Only the thread that runs the chain touches it.
struct ArenaBlock {
    static constexpr std::size_t kSize = 1024;

    std::unique_ptr<ArenaBlock> next;
    std::vector<std::byte> storage;
    std::uint64_t used = 0;

    // A zero-filled block; throws std::bad_alloc when memory is exhausted.
    static std::unique_ptr<ArenaBlock> Make();
};

using ArenaList = std::unique_ptr<ArenaBlock>;

// Places `bytes` in the first block with room, at an address aligned to `alignment` (at least 8);
// null when no block has room. Never adds a block.
void* ArenaAllocate(ArenaBlock* first, std::size_t bytes, std::size_t alignment = 8) noexcept;

// Links `b` after the last block of `a` (or makes it `a` when `a` is empty).
void ArenaAppend(ArenaList& a, ArenaList b) noexcept;

// Frees a list iteratively, so a long list cannot exhaust the stack.
void ArenaFree(ArenaList& list) noexcept;

} // namespace OperationChain
