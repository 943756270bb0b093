#include "canvas/core/WindowFactory.h"

namespace UI {

bool WindowFactory::Register(const String& typeName, Maker maker)
{
    if (!maker)
        return false;
    return m_makers.emplace(typeName, std::move(maker)).second;
}

Window* WindowFactory::Create(const String& typeName, Frame* frame, Window* parent, const String& name) const
{
    const auto found = m_makers.find(typeName);
    return found == m_makers.end() ? nullptr : found->second(frame, parent, name);
}

std::vector<WindowFactory::String> WindowFactory::GetTypeNames() const
{
    std::vector<String> names;
    names.reserve(m_makers.size());
    for (const auto& entry : m_makers)
        names.push_back(entry.first);
    return names;
}

} // namespace UI
