/*
 * Hands out aligned memory from a linked list of fixed-size blocks by advancing each block's used
 * count, and joins or frees such lists. The list head owns the whole chain.
 */
#include "tasks/ArenaBlock.h"

#include <algorithm>

namespace OperationChain {

std::unique_ptr<ArenaBlock> ArenaBlock::Make()
{
    auto block = std::make_unique<ArenaBlock>();
    block->storage.resize(kSize);
    return block;
}

void* ArenaAllocate(ArenaBlock* first, std::size_t bytes, std::size_t alignment) noexcept
{
    alignment = std::max<std::size_t>(alignment, 8);
    for (ArenaBlock* block = first; block != nullptr; block = block->next.get()) {
        const std::size_t size = block->storage.size();
        if (block->used >= size) {
            continue;
        }
        auto cursor = reinterpret_cast<std::uintptr_t>(block->storage.data()) + block->used;
        std::size_t padding = (alignment - cursor % alignment) % alignment;
        // Padding is compared first so that the unsigned subtraction cannot wrap. A cursor 5 past
        // a multiple of 8 needs 3 bytes of padding.
        if (size - block->used >= padding && size - block->used - padding >= bytes) {
            block->used += padding + bytes;
            return reinterpret_cast<void*>(cursor + padding);
        }
    }
    return nullptr;
}

void ArenaAppend(ArenaList& a, ArenaList b) noexcept
{
    if (!b) {
        return;
    }
    if (!a) {
        a = std::move(b);
        return;
    }
    ArenaBlock* last = a.get();
    while (last->next) {
        last = last->next.get();
    }
    last->next = std::move(b);
}

void ArenaFree(ArenaList& list) noexcept
{
    while (list) {
        // Detaching the rest first leaves the head without a successor, so its destructor does not
        // recurse.
        ArenaList next = std::move(list->next);
        list = std::move(next);
    }
}

} // namespace OperationChain
