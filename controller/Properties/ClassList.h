#pragma once

#include "XqBase/common/String.h"

#include <variant>
#include <vector>

namespace Util {

// The style classes of a property holder: either one text of blank-separated names, or a list of
// names. A default-constructed class list is the empty list. Plain value; any thread.
class ClassList {
public:
    ClassList() = default;
    // The text is simplified (outer white space dropped, inner runs made one blank) and kept.
    ClassList(const XqCore::Private::String& text);
    ClassList(const char* text) : ClassList(XqCore::Private::String(text)) {}
    ClassList(const std::vector<XqCore::Private::String>& names) : m_form(names) {}
    ClassList(std::vector<XqCore::Private::String>&& names) : m_form(std::move(names)) {}

    ClassList& operator=(const XqCore::Private::String& text);
    ClassList& operator=(const char* text) { return *this = XqCore::Private::String(text); }
    ClassList& operator=(const std::vector<XqCore::Private::String>& names);
    ClassList& operator=(std::vector<XqCore::Private::String>&& names);

    // The text split at every blank (empty pieces kept: an empty text is one empty name), or the
    // list's names.
    std::vector<XqCore::Private::String> Names() const;
    unsigned int Size() const;
    // The stored text, or the names joined with single blanks.
    XqCore::Private::String Text() const;
    bool IsText() const { return std::holds_alternative<XqCore::Private::String>(m_form); }

    // Same form: same content; different forms: the same names one by one.
    friend bool operator==(const ClassList& a, const ClassList& b);

private:
    std::variant<std::vector<XqCore::Private::String>, XqCore::Private::String> m_form;
};

} // namespace Util
