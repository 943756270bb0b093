#pragma once

#include <cstdint>
#include <cstdlib>

// Exchangeable raw-memory allocators and the base class of objects that take their storage from
// one. An allocator that an object only uses (does not own) must outlive it. Thread safety is the
// allocator's own; the default one (the C heap) may be used from any thread.
namespace Util {

class Allocator {
public:
    virtual ~Allocator() = default;
    virtual void* Allocate(std::uint32_t bytes, int hint) = 0;
    virtual void Deallocate(void* pointer, std::uint32_t bytes) = 0;
    virtual std::uint32_t MaxSize() const { return 0xFFFFFFFFu; }
    virtual bool IsEqual(const Allocator&) const { return true; }
    virtual bool IsNotEqual(const Allocator& other) const { return !IsEqual(other); }
};

class DefaultAllocator : public Allocator {
public:
    void* Allocate(std::uint32_t bytes, int) override { return std::malloc(bytes); }
    void Deallocate(void* pointer, std::uint32_t) override { std::free(pointer); }
};

class HasAllocator {
public:
    HasAllocator() : m_owned(new DefaultAllocator), m_allocator(m_owned) {}
    HasAllocator(const HasAllocator& other) : HasAllocator() { SetAllocatorFrom(other); }
    HasAllocator& operator=(const HasAllocator&) = delete;
    virtual ~HasAllocator()
    {
        m_allocator = nullptr;
        delete m_owned;
    }

    // An owned allocator is never shared: copying from an owner makes a fresh default one.
    void SetAllocatorFrom(const HasAllocator& other)
    {
        if (&other == this) {
            return;
        }
        if (other.m_owned) {
            UseDefaultAllocator();
            return;
        }
        delete m_owned;
        m_owned = nullptr;
        m_allocator = other.m_allocator;
    }

    void UseDefaultAllocator()
    {
        delete m_owned;
        m_owned = new DefaultAllocator;
        m_allocator = m_owned;
    }

    // Uses an allocator without owning it.
    void UseAllocator(Allocator* allocator)
    {
        delete m_owned;
        m_owned = nullptr;
        m_allocator = allocator;
    }

    Allocator* GetAllocator() const { return m_allocator; }

private:
    DefaultAllocator* m_owned;
    Allocator* m_allocator;
};

} // namespace Util
