#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace XqCore::Private {
class ConfigFileImpl;
}

namespace Analytics {

// Small string values kept in the product's settings store for the trackers (what a tracker must
// remember across runs). Refers to the store without owning it; copied freely. Thread of the
// trackers (the one that reports actions); reads and writes settings files.
class PersistentState {
public:
    PersistentState() = default;
    explicit PersistentState(XqCore::Private::ConfigFileImpl* store) : m_store(store) {}

    // The string value of exactly that name (case-sensitive), the empty text included; nothing
    // without a store or when no value has the name.
    std::optional<std::string> Get(std::string_view key) const;
    // Creates the key path when needed; a failed write is not reported.
    void Set(std::string_view key, const std::string& value) const;

private:
    XqCore::Private::ConfigFileImpl* m_store = nullptr;
};

} // namespace Analytics
