#pragma once

#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>

// A type-erased value with value semantics: copying clones the held value, and two values are
// equal when both are empty, or both hold the same type with equal values. Carries the values a
// product defines through the assistant, and the target identities of the target list with its
// selection. Same thread rules as the held type (the target list's boxes: UI thread).
namespace Daraz {

class AnyEqualityComparable;

namespace AnyEqualityComparable_detail {

// The holder of one value. Type identity is std::type_info equality, which g++ settles by the
// mangled name for every type with linkage, so a record from another module still matches.
class EqualityComparableBase {
public:
    virtual ~EqualityComparableBase() = default;
    virtual const std::type_info& GetType() const = 0;
    // Same held type and equal values by the type's own ==.
    virtual bool IsEqual(const EqualityComparableBase& other) const = 0;
    virtual const void* GetConstValueAddress() const = 0;
    virtual void* GetValueAddress() = 0;
    // A new holder with a copy of the value; an allocation or copy failure passes to the caller.
    virtual std::unique_ptr<EqualityComparableBase> Clone() const = 0;
};

// The value lives in the holder itself: a non-empty box costs one allocation.
template <class T> class EqualityComparableDispatcher final : public EqualityComparableBase {
public:
    static_assert(!std::is_same_v<T, AnyEqualityComparable>, "a box never holds another box");

    template <class U> explicit EqualityComparableDispatcher(U&& v) : m_value(std::forward<U>(v)) {}

    const std::type_info& GetType() const override { return typeid(T); }
    bool IsEqual(const EqualityComparableBase& other) const override
    {
        return other.GetType() == GetType() &&
               static_cast<bool>(*static_cast<const T*>(other.GetConstValueAddress()) == m_value);
    }
    const void* GetConstValueAddress() const override { return &m_value; }
    void* GetValueAddress() override { return &m_value; }
    std::unique_ptr<EqualityComparableBase> Clone() const override
    {
        return std::make_unique<EqualityComparableDispatcher>(m_value);
    }

private:
    T m_value;
};

template <class T>
concept NotABox = !std::is_same_v<std::remove_cvref_t<T>, AnyEqualityComparable>;

} // namespace AnyEqualityComparable_detail

class AnyEqualityComparable {
public:
    AnyEqualityComparable() = default;
    // Holds the value's plain type. Running out of memory here ends the process: making a box is
    // meant never to fail.
    template <AnyEqualityComparable_detail::NotABox T>
    AnyEqualityComparable(T&& value) noexcept
        : m_holder(std::make_unique<AnyEqualityComparable_detail::EqualityComparableDispatcher<std::remove_cvref_t<T>>>(
              std::forward<T>(value)))
    {
    }
    AnyEqualityComparable(const AnyEqualityComparable& other) : m_holder(other.m_holder ? other.m_holder->Clone() : nullptr)
    {
    }
    // The source is empty afterwards.
    AnyEqualityComparable(AnyEqualityComparable&& other) noexcept : m_holder(std::move(other.m_holder)) {}
    // The clone is made before the old holder goes, so a failed copy leaves this box as it was.
    AnyEqualityComparable& operator=(const AnyEqualityComparable& other)
    {
        if (this != &other)
            m_holder = other.m_holder ? other.m_holder->Clone() : nullptr;
        return *this;
    }
    AnyEqualityComparable& operator=(AnyEqualityComparable&& other) noexcept
    {
        if (this != &other)
            m_holder = std::move(other.m_holder);
        return *this;
    }
    // The new holder is made first, then the old one is destroyed.
    template <AnyEqualityComparable_detail::NotABox T> AnyEqualityComparable& operator=(T&& value) noexcept
    {
        return *this = AnyEqualityComparable(std::forward<T>(value));
    }

    bool HasValue() const { return m_holder != nullptr; }
    bool IsEmpty() const { return m_holder == nullptr; }
    // The held type's identity; typeid(void) when empty.
    const std::type_info& GetType() const { return m_holder ? m_holder->GetType() : typeid(void); }

    // The held value when it is exactly a T; null otherwise. Writing through the result changes
    // this box alone.
    template <class T> const T* Get() const
    {
        return m_holder && m_holder->GetType() == typeid(T) ? static_cast<const T*>(m_holder->GetConstValueAddress())
                                                             : nullptr;
    }
    template <class T> T* Get()
    {
        return m_holder && m_holder->GetType() == typeid(T) ? static_cast<T*>(m_holder->GetValueAddress()) : nullptr;
    }

    friend bool operator==(const AnyEqualityComparable& a, const AnyEqualityComparable& b)
    {
        if (!a.m_holder)
            return !b.m_holder;
        return b.m_holder && a.m_holder->IsEqual(*b.m_holder);
    }

private:
    std::unique_ptr<AnyEqualityComparable_detail::EqualityComparableBase> m_holder;
};

} // namespace Daraz
