#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// The module's own declarations of the VST 3 binary interface as Linux hosts use it: Itanium C++
// vtables, the non-COM result codes and identifier byte order, UTF-16 texts, natural alignment.
// Interfaces declare no destructor in their vtable: objects die through release(), so the vtable
// slots must be exactly the declared functions, in the declared order.
namespace Vst3 {

using int8 = std::int8_t;
using uint8 = std::uint8_t;
using int16 = std::int16_t;
using uint16 = std::uint16_t;
using int32 = std::int32_t;
using uint32 = std::uint32_t;
using int64 = std::int64_t;
using uint64 = std::uint64_t;
using char8 = char;
using char16 = char16_t;
using TChar = char16;
using TBool = uint8;
using tresult = int32;
using FIDString = const char8*;
using CString = const char8*;
using TUID = char[16];
using String128 = TChar[128];

// Result codes of the non-COM convention.
enum : tresult {
    kNoInterface = -1,
    kResultOk = 0,
    kResultTrue = kResultOk,
    kResultFalse = 1,
    kInvalidArgument = 2,
    kNotImplemented = 3,
    kInternalError = 4,
    kNotInitialized = 5,
    kOutOfMemory = 6,
};

// A 128-bit identifier written as four 32-bit groups ("{l1-l2h-l2l-l3h-l3l l4}"); outside COM the
// bytes are each group's bytes from the most significant down.
struct Uid {
    char bytes[16];

    constexpr Uid() : bytes{} {}
    constexpr Uid(uint32 l1, uint32 l2, uint32 l3, uint32 l4)
        : bytes{Byte(l1, 24), Byte(l1, 16), Byte(l1, 8), Byte(l1, 0), Byte(l2, 24), Byte(l2, 16),
                Byte(l2, 8),  Byte(l2, 0),  Byte(l3, 24), Byte(l3, 16), Byte(l3, 8), Byte(l3, 0),
                Byte(l4, 24), Byte(l4, 16), Byte(l4, 8),  Byte(l4, 0)}
    {
    }

    const char* data() const { return bytes; }
    bool Matches(const char* other) const { return other && std::memcmp(bytes, other, 16) == 0; }
    friend bool operator==(const Uid& a, const Uid& b) { return std::memcmp(a.bytes, b.bytes, 16) == 0; }

private:
    static constexpr char Byte(uint32 v, int shift) { return static_cast<char>((v >> shift) & 0xFFu); }
};
static_assert(sizeof(Uid) == 16);

inline bool IidEqual(const char* a, const char* b)
{
    return a && b && std::memcmp(a, b, 16) == 0;
}

class FUnknown {
public:
    virtual tresult queryInterface(const TUID iid, void** obj) = 0;
    virtual uint32 addRef() = 0;
    virtual uint32 release() = 0;

    static constexpr Uid iid{0x00000000, 0x00000000, 0xC0000000, 0x00000046};

protected:
    ~FUnknown() = default;
};

// Owns one reference of an interface pointer.
template <typename I>
class IPtr {
public:
    IPtr() = default;
    // Takes over a reference that the caller already holds.
    static IPtr Adopt(I* p)
    {
        IPtr r;
        r.m_p = p;
        return r;
    }
    // Adds a reference of its own.
    static IPtr Share(I* p)
    {
        if (p)
            p->addRef();
        return Adopt(p);
    }
    IPtr(const IPtr& o) : m_p(o.m_p)
    {
        if (m_p)
            m_p->addRef();
    }
    IPtr(IPtr&& o) noexcept : m_p(o.m_p) { o.m_p = nullptr; }
    IPtr& operator=(IPtr o) noexcept
    {
        I* t = m_p;
        m_p = o.m_p;
        o.m_p = t;
        return *this;
    }
    ~IPtr() { reset(); }

    void reset()
    {
        if (m_p) {
            I* t = m_p;
            m_p = nullptr;
            t->release();
        }
    }
    I* get() const { return m_p; }
    I* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    // Gives up the reference to the caller.
    I* detach()
    {
        I* t = m_p;
        m_p = nullptr;
        return t;
    }

private:
    I* m_p = nullptr;
};

// Asks obj for interface I; the answer holds the reference that queryInterface added.
template <typename I, typename From>
IPtr<I> QueryInterface(From* obj)
{
    void* out = nullptr;
    if (!obj || obj->queryInterface(I::iid.data(), &out) != kResultOk || !out)
        return {};
    return IPtr<I>::Adopt(static_cast<I*>(out));
}

// Copies terminated text into a fixed field with its terminator, cut to the field.
template <typename Char>
inline void CopyTerminated(Char* dst, std::size_t capacity, const Char* src)
{
    if (capacity == 0)
        return;
    std::size_t i = 0;
    if (src)
        for (; i + 1 < capacity && src[i] != 0; ++i)
            dst[i] = src[i];
    dst[i] = 0;
}

// Copies UTF-16 text into a fixed field with its terminator, cut to the field.
inline void CopyString16(TChar* dst, std::size_t capacity, const char16* src)
{
    CopyTerminated<char16>(dst, capacity, src);
}

// Copies NUL-terminated bytes into a fixed field with its NUL, cut to the field.
inline void CopyString8(char8* dst, std::size_t capacity, const char* src)
{
    CopyTerminated<char>(dst, capacity, src);
}

} // namespace Vst3
