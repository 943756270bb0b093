#pragma once

#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>

// A type-erased value with value semantics: copying clones the held value, and two values are
// equal when both are empty, or both hold the same type with equal values. Carries the values a
// product defines through the assistant. Same thread rules as the held type.
namespace Daraz {

class AnyEqualityComparable {
public:
    AnyEqualityComparable() = default;
    template <class T>
    requires(!std::is_same_v<std::decay_t<T>, AnyEqualityComparable>) AnyEqualityComparable(T&& value)
        : m_holder(std::make_unique<Typed<std::decay_t<T>>>(std::forward<T>(value)))
    {
    }
    AnyEqualityComparable(const AnyEqualityComparable& other) : m_holder(other.m_holder ? other.m_holder->Clone() : nullptr)
    {
    }
    AnyEqualityComparable(AnyEqualityComparable&&) noexcept = default;
    AnyEqualityComparable& operator=(const AnyEqualityComparable& other)
    {
        if (this != &other)
            m_holder = other.m_holder ? other.m_holder->Clone() : nullptr;
        return *this;
    }
    AnyEqualityComparable& operator=(AnyEqualityComparable&&) noexcept = default;

    bool HasValue() const { return m_holder != nullptr; }
    // The held value when it is a T; null otherwise.
    template <class T> const T* Get() const
    {
        return m_holder && m_holder->Type() == typeid(T) ? &static_cast<const Typed<T>&>(*m_holder).value : nullptr;
    }

    friend bool operator==(const AnyEqualityComparable& a, const AnyEqualityComparable& b)
    {
        if (!a.m_holder || !b.m_holder)
            return !a.m_holder && !b.m_holder;
        return a.m_holder->Equals(*b.m_holder);
    }

private:
    struct Holder {
        virtual ~Holder() = default;
        virtual const std::type_info& Type() const = 0;
        virtual bool Equals(const Holder& other) const = 0;
        virtual std::unique_ptr<Holder> Clone() const = 0;
    };
    template <class T> struct Typed final : Holder {
        template <class U> explicit Typed(U&& v) : value(std::forward<U>(v)) {}
        const std::type_info& Type() const override { return typeid(T); }
        bool Equals(const Holder& other) const override
        {
            return other.Type() == typeid(T) && static_cast<const Typed&>(other).value == value;
        }
        std::unique_ptr<Holder> Clone() const override { return std::make_unique<Typed>(value); }
        T value;
    };

    std::unique_ptr<Holder> m_holder;
};

} // namespace Daraz
