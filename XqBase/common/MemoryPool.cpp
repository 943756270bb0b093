#include "XqBase/common/MemoryPool.h"

#include "platform/vector/AlignedMemory.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace Util {

MemoryPool::MemoryPool(const XqCore::Private::String& name) : m_name(name) {}

MemoryPool::~MemoryPool() = default;

void MemoryPool::Reserve(unsigned size)
{
    if (m_block.size() >= size) {
        return;
    }
    // Growth by half again at least, so that a series of slightly larger reservations does not
    // move the block every time.
    if (m_block.capacity() < size) {
        m_block.reserve(std::max<std::size_t>(size, m_block.capacity() + m_block.capacity() / 2));
    }
    m_block.resize(size);
}

void* MemoryPool::Allocate(unsigned size)
{
    if (m_used > m_block.size()) {
        m_used = 0;
    }
    // In 64 bits: a huge request must not wrap around into the block.
    if (std::uint64_t{m_used} + size > m_block.size()) {
        void* buffer = XqPlatform::Vector::Malloc(size);
        if (buffer == nullptr && size > 0) {
            throw std::bad_alloc();
        }
        return buffer;
    }
    void* buffer = m_block.data() + m_used;
    m_used += size;
    return buffer;
}

void MemoryPool::Release(void* buffer, unsigned size)
{
    // A heap fallback is freed whatever the count says, or it would leak.
    if (!InBlock(buffer)) {
        XqPlatform::Vector::Free(buffer);
        return;
    }
    if (m_used > m_block.size()) {
        m_used = 0;
        return;
    }
    if (size <= m_used) {
        m_used -= size;
    }
}

unsigned MemoryPool::SetUsed(unsigned used)
{
    if (used <= m_block.size()) {
        m_used = used;
    }
    return used;
}

bool MemoryPool::InBlock(const void* buffer) const
{
    if (m_block.empty() || buffer == nullptr) {
        return false;
    }
    const auto address = reinterpret_cast<std::uintptr_t>(buffer);
    const auto begin = reinterpret_cast<std::uintptr_t>(m_block.data());
    // The end counts as inside: a 0-byte request at a full block gets the end pointer.
    return address >= begin && address <= begin + m_block.size();
}

} // namespace Util
