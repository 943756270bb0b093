#pragma once

#include "XqBase/common/detail/EnumPreprocessor.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

// Enumerations that carry their member names. XQ_ENUM(Name, Underlying, members...) declares
// `enum class Name : Underlying { members... }` in the enclosing namespace together with its name
// table: the members' declaration texts, their values and one writable name buffer that is cut
// into names in place once. A member's name is its text up to the first '=', blank, tab or line
// feed. Every file that includes the declaration prepares the table while the library loads; the
// table is read-only afterwards, so any thread may read it without a lock, and nothing allocates
// except the text of the exception thrown by EnumFromIntegral.
namespace XqCore {

namespace EnumDetail {

// Turns "X = 3" into the value of X: the cast happens before the assignment, which is eaten.
template <class Underlying> struct EatAssign {
    Underlying value;
    template <class E> explicit constexpr EatAssign(E e) noexcept : value(static_cast<Underlying>(e)) {}
    template <class Any> constexpr const EatAssign& operator=(Any) const noexcept { return *this; }
    constexpr operator Underlying() const noexcept { return value; }
};

constexpr bool IsNameEnd(char c) noexcept
{
    return c == '=' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',' || c == '\0';
}

constexpr bool IsBlank(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The declaration texts, stringised: "A, B = 3, C". Each raw name is a comma-separated segment
// without the blanks the preprocessor puts after the comma.
class NameTable {
public:
    constexpr NameTable(const char* typeName, std::string_view declaration, char* storage, const char** names,
                        std::size_t count) noexcept
        : m_typeName(typeName), m_declaration(declaration), m_storage(storage), m_names(names), m_count(count)
    {
    }

    // Cuts the storage into names; once, whichever thread calls first; later calls test a flag.
    void Initialize() const noexcept;
    std::span<const char* const> Names() const noexcept
    {
        Initialize();
        return {m_names, m_count};
    }
    std::size_t Count() const noexcept { return m_count; }
    const char* TypeName() const noexcept { return m_typeName; }
    // Member i's declaration text, e.g. "X = 3"; empty outside the table.
    std::string_view RawName(std::size_t i) const noexcept;
    // The first member whose name equals the text without regard to ASCII case. Reads the raw
    // texts, so it works before preparation too.
    std::optional<std::size_t> FindNoCase(std::string_view text) const noexcept;

private:
    const char* m_typeName;
    std::string_view m_declaration;
    char* m_storage;
    const char** m_names;
    std::size_t m_count;
    mutable std::once_flag m_once;
};

template <class E> using InfoOf = decltype(XqEnumInfo(static_cast<E*>(nullptr)));

// Forces preparation when a file that includes the declaration is loaded.
template <class E> struct ForcedInitialize {
    ForcedInitialize() noexcept { InfoOf<E>::Table().Initialize(); }
};

} // namespace EnumDetail

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires
{
    typename EnumDetail::InfoOf<E>;
};

template <NamedEnum E> void EnumInitialize() noexcept
{
    EnumDetail::InfoOf<E>::Table().Initialize();
}

// The member count, without preparing anything.
template <NamedEnum E> constexpr std::size_t EnumCount() noexcept
{
    return EnumDetail::InfoOf<E>::kCount;
}

template <NamedEnum E> const char* EnumTypeName() noexcept
{
    return EnumDetail::InfoOf<E>::Table().TypeName();
}

// The names in declaration order.
template <NamedEnum E> std::span<const char* const> EnumNames() noexcept
{
    return EnumDetail::InfoOf<E>::Table().Names();
}

template <NamedEnum E> std::string_view EnumRawName(std::size_t index) noexcept
{
    return EnumDetail::InfoOf<E>::Table().RawName(index);
}

// The name of the first member with this value; null when no member has it.
template <NamedEnum E> const char* EnumName(E value) noexcept
{
    using Info = EnumDetail::InfoOf<E>;
    const auto names = Info::Table().Names();
    for (std::size_t i = 0; i < Info::kCount; ++i) {
        if (Info::kValues[i] == static_cast<std::underlying_type_t<E>>(value))
            return names[i];
    }
    return nullptr;
}

// The member whose name matches without regard to ASCII case; a longer text does not match.
template <NamedEnum E> std::optional<E> EnumFromName(std::string_view text) noexcept
{
    using Info = EnumDetail::InfoOf<E>;
    if (const std::optional<std::size_t> i = Info::Table().FindNoCase(text))
        return static_cast<E>(Info::kValues[*i]);
    return std::nullopt;
}

// The member with this value, or nothing.
template <NamedEnum E> std::optional<E> EnumFromIntegralNothrow(std::int64_t value) noexcept
{
    using Info = EnumDetail::InfoOf<E>;
    for (std::size_t i = 0; i < Info::kCount; ++i) {
        if (static_cast<std::int64_t>(Info::kValues[i]) == value)
            return static_cast<E>(Info::kValues[i]);
    }
    return std::nullopt;
}

// The member with this value; throws std::runtime_error "<Name>::_from_integral: invalid
// argument" otherwise (for code that validates outside input at its own edge).
template <NamedEnum E> E EnumFromIntegral(std::int64_t value)
{
    if (const std::optional<E> e = EnumFromIntegralNothrow<E>(value))
        return *e;
    throw std::runtime_error(std::string(EnumTypeName<E>()) + "::_from_integral: invalid argument");
}

} // namespace XqCore

#define XQ_ENUM_DETAIL_VALUE(Name, member)                                                                   \
    ((::XqCore::EnumDetail::EatAssign<std::underlying_type_t<Name>>)Name::member)

// The name table of the enumeration `Type`, named `TypeName` (a string literal).
#define XQ_ENUM_DETAIL_INFO(InfoName, TypeName, Type, Underlying, ...)                                      \
    struct InfoName {                                                                                        \
        static constexpr Underlying kValues[] = {XQ_ENUM_PP_MAP(XQ_ENUM_DETAIL_VALUE, Type, __VA_ARGS__)};   \
        static constexpr std::size_t kCount = sizeof(kValues) / sizeof(kValues[0]);                          \
        static const ::XqCore::EnumDetail::NameTable& Table() noexcept                                       \
        {                                                                                                    \
            static char storage[] = #__VA_ARGS__;                                                            \
            static const char* names[kCount] = {};                                                           \
            static const ::XqCore::EnumDetail::NameTable table(TypeName, #__VA_ARGS__, storage, names, kCount); \
            return table;                                                                                    \
        }                                                                                                    \
    }

// Declares the enumeration and its name table in the enclosing namespace.
#define XQ_ENUM(Name, Underlying, ...)                                                                       \
    enum class Name : Underlying { __VA_ARGS__ };                                                            \
    XQ_ENUM_DETAIL_INFO(XqEnumInfo_##Name, #Name, Name, Underlying, __VA_ARGS__);                            \
    XqEnumInfo_##Name XqEnumInfo(Name*);                                                                     \
    [[maybe_unused]] inline const ::XqCore::EnumDetail::ForcedInitialize<Name> XqEnumForcedInitialize_##Name \
    {                                                                                                        \
    }

// Declares a class `Name` that wraps an unscoped enumeration `Name::_enumerated`, so that members
// read `Name::Member` and convert to integers implicitly, with conversions over the same name
// table as XQ_ENUM: _to_integral, _from_integral (throws std::runtime_error "<Name>::_from_integral:
// invalid argument" for a value no member has), _from_integral_nothrow,
// _from_string_nocase_nothrow, _size, _name_of (null outside the table) and _to_string. Any thread;
// nothing allocates except the exception's text.
#define XQ_ENUM_CLASS(Name, Underlying, ...)                                                                 \
    class Name {                                                                                             \
    public:                                                                                                  \
        enum _enumerated : Underlying { __VA_ARGS__ };                                                       \
        XQ_ENUM_DETAIL_INFO(XqEnumInfo_, #Name, _enumerated, Underlying, __VA_ARGS__);                       \
        friend XqEnumInfo_ XqEnumInfo(_enumerated*);                                                         \
                                                                                                             \
        constexpr Name(_enumerated value) : m_value(value) {}                                                \
        constexpr operator _enumerated() const { return m_value; }                                           \
        constexpr Underlying _to_integral() const { return m_value; }                                        \
                                                                                                             \
        static Name _from_integral(std::int64_t value)                                                       \
        {                                                                                                    \
            return ::XqCore::EnumFromIntegral<_enumerated>(value);                                           \
        }                                                                                                    \
        static std::optional<Name> _from_integral_nothrow(std::int64_t value) noexcept                       \
        {                                                                                                    \
            if (const std::optional<_enumerated> e = ::XqCore::EnumFromIntegralNothrow<_enumerated>(value))  \
                return Name(*e);                                                                             \
            return std::nullopt;                                                                             \
        }                                                                                                    \
        static std::optional<Name> _from_string_nocase_nothrow(std::string_view name) noexcept               \
        {                                                                                                    \
            if (const std::optional<_enumerated> e = ::XqCore::EnumFromName<_enumerated>(name))              \
                return Name(*e);                                                                             \
            return std::nullopt;                                                                             \
        }                                                                                                    \
        static constexpr std::size_t _size() noexcept { return XqEnumInfo_::kCount; }                        \
        static const char* _name_of(std::size_t index) noexcept                                              \
        {                                                                                                    \
            const auto names = ::XqCore::EnumNames<_enumerated>();                                           \
            return index < names.size() ? names[index] : nullptr;                                           \
        }                                                                                                    \
        const char* _to_string() const noexcept { return ::XqCore::EnumName(m_value); }                      \
                                                                                                             \
    private:                                                                                                 \
        _enumerated m_value;                                                                                 \
    };                                                                                                       \
    [[maybe_unused]] inline const ::XqCore::EnumDetail::ForcedInitialize<Name::_enumerated>                  \
        XqEnumForcedInitialize_##Name                                                                        \
    {                                                                                                        \
    }
