#include "controller/Properties/ClassList.h"

namespace Util {

using XqCore::Private::String;

ClassList::ClassList(const String& text) : m_form(text.Simplified()) {}

ClassList& ClassList::operator=(const String& text)
{
    m_form = text.Simplified();
    return *this;
}

ClassList& ClassList::operator=(const std::vector<String>& names)
{
    m_form = names;
    return *this;
}

ClassList& ClassList::operator=(std::vector<String>&& names)
{
    m_form = std::move(names);
    return *this;
}

std::vector<String> ClassList::Names() const
{
    if (const auto* text = std::get_if<String>(&m_form))
        return text->Split(' ');
    return std::get<std::vector<String>>(m_form);
}

unsigned int ClassList::Size() const
{
    if (const auto* names = std::get_if<std::vector<String>>(&m_form))
        return static_cast<unsigned int>(names->size());
    return static_cast<unsigned int>(Names().size());
}

String ClassList::Text() const
{
    if (const auto* text = std::get_if<String>(&m_form))
        return *text;
    return String::Join(String(" "), std::get<std::vector<String>>(m_form));
}

bool operator==(const ClassList& a, const ClassList& b)
{
    if (a.m_form.index() == b.m_form.index())
        return a.m_form == b.m_form;
    return a.Names() == b.Names();
}

} // namespace Util
