#include "tools/testsupport/AllocationCounter.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {
thread_local std::size_t t_allocations = 0;
thread_local std::size_t t_bytes = 0;
thread_local std::size_t t_largest = 0;
thread_local std::size_t t_total = 0;
thread_local bool t_counting = false;

void NoteRequest(std::size_t size)
{
    if (!t_counting)
        return;
    t_largest = std::max(t_largest, size);
    t_total += size;
}

#if defined(XQ_SANITIZED)
// The sanitizers own malloc; they report each allocation they grant to a hook.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, std::size_t),
                                                         void (*)(const volatile void*));
void GrantedHook(const volatile void*, std::size_t size)
{
#if defined(__SANITIZE_THREAD__)
    // The thread checker keeps its own operator new (below), so every allocation is counted here.
    if (t_counting) {
        ++t_allocations;
        t_bytes += size;
    }
#endif
    NoteRequest(size);
}
[[maybe_unused]] const int g_hooked = __sanitizer_install_malloc_and_free_hooks(GrantedHook, nullptr);
#endif

// Its requests are noted by malloc below, or by the sanitizers' hook.
[[maybe_unused]] void* Allocate(std::size_t size, std::size_t alignment)
{
    if (t_counting) {
        ++t_allocations;
        t_bytes += size;
    }
    if (size == 0)
        size = 1;
    void* p = nullptr;
    if (alignment <= alignof(std::max_align_t)) {
        p = std::malloc(size);
    } else {
#if !defined(XQ_SANITIZED)
        NoteRequest(size);
#endif
        if (posix_memalign(&p, alignment, size) != 0)
            p = nullptr;
    }
    return p;
}
} // namespace

namespace XqTest {

AllocationCounter::AllocationCounter()
    : start_(t_allocations), startBytes_(t_bytes), startTotal_(t_total), outerLargest_(t_largest),
      wasActive_(t_counting)
{
    t_largest = 0;
    t_counting = true;
}

AllocationCounter::~AllocationCounter()
{
    t_counting = wasActive_;
    t_largest = std::max(t_largest, outerLargest_);
}

std::size_t AllocationCounter::Count() const
{
    return t_allocations - start_;
}

std::size_t AllocationCounter::Bytes() const
{
    return t_bytes - startBytes_;
}

std::size_t AllocationCounter::Largest() const
{
    return t_largest;
}

std::size_t AllocationCounter::Total() const
{
    return t_total - startTotal_;
}

} // namespace XqTest

#if !defined(XQ_SANITIZED)
// Every request through the C allocator is seen too (libraries such as msgpack-cxx use it), then
// served by the C library's own allocator, whose free releases it.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);

void* malloc(std::size_t size)
{
    NoteRequest(size);
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size)
{
    std::size_t total = 0;
    NoteRequest(__builtin_mul_overflow(count, size, &total) ? SIZE_MAX : total);
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size)
{
    NoteRequest(size);
    return __libc_realloc(p, size);
}
}
#endif

// Under the thread checker a library's own calls must reach the checker's operator new and delete
// directly: it ignores the calls made from the libraries it is told to ignore, and a block such a
// library made on one thread and frees on another through ours would read as a race.
#if !defined(__SANITIZE_THREAD__)
void* operator new(std::size_t size)
{
    if (void* p = Allocate(size, alignof(std::max_align_t)))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    return operator new(size);
}
void* operator new(std::size_t size, std::align_val_t al)
{
    if (void* p = Allocate(size, static_cast<std::size_t>(al)))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t al)
{
    return operator new(size, al);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size, alignof(std::max_align_t));
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size, alignof(std::max_align_t));
}
void* operator new(std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept
{
    return Allocate(size, static_cast<std::size_t>(al));
}
void* operator new[](std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept
{
    return Allocate(size, static_cast<std::size_t>(al));
}
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
#endif
