#pragma once

#include "XqBase/common/CheckedValue.h"
#include "XqBase/common/String.h"

#include <functional>
#include <utility>

namespace Util {

// Text form of an optional value built on the plain type's converters: "invalid" for an absent
// value, the plain text otherwise (or "valid:" and the plain text with the prefix option on).
// Reading never fails as a whole: an unreadable text gives an absent value.
template <class T> class CheckedValueTextConverter {
public:
    using String = XqCore::Private::String;
    using Checked = XqCore::Private::checked_value<T>;

    CheckedValueTextConverter(std::function<String(const T&)> toText, std::function<Checked(const String&)> fromText,
                              bool validPrefix = false)
        : m_toText(std::move(toText)), m_fromText(std::move(fromText)), m_validPrefix(validPrefix)
    {
    }

    String ToText(const Checked& value) const
    {
        if (!value.valid)
            return String("invalid");
        return m_validPrefix ? String("valid:" + m_toText(value.value).StdString()) : m_toText(value.value);
    }

    // Always valid; the inner value says whether the text was read.
    XqCore::Private::checked_value<Checked> FromText(const String& text) const
    {
        using Outer = XqCore::Private::checked_value<Checked>;
        if (text.StdString() == "invalid")
            return Outer(Checked());
        if (!m_validPrefix)
            return Outer(m_fromText(text));
        const std::string& t = text.StdString();
        return Outer(m_fromText(String(t.size() > 6 ? t.substr(6) : std::string())));
    }

private:
    std::function<String(const T&)> m_toText;
    std::function<Checked(const String&)> m_fromText;
    bool m_validPrefix;
};

} // namespace Util
