#include "analytics/PersistentState.h"

#include "XqBase/common/ConfigFileImpl.h"

#include <vector>

namespace Analytics {

using XqCore::Private::String;

std::optional<std::string> PersistentState::Get(std::string_view key) const
{
    if (!m_store)
        return std::nullopt;
    // Matched byte for byte: the store itself may treat names that differ in case as one.
    std::vector<String> names;
    m_store->GetValueNames(names, String());
    for (const String& name : names)
        if (name.StdString() == key)
            return m_store->GetString(name, String()).StdString();
    return std::nullopt;
}

void PersistentState::Set(std::string_view key, const std::string& value) const
{
    if (m_store)
        m_store->SetString(String(std::string(key)), String(value));
}

} // namespace Analytics
