/*
 * Collects the calls of a dictionary visitor into a Dictionary, one reader object per nesting
 * level. OnBeginDictionary hands out a fresh child that knows its own key, the child gathers its
 * entries, and OnDictionaryDone stores them in the parent under that key. A key reported twice on
 * one level keeps the later value.
 */
#pragma once

#include "XqBase/Util/Dictionary.h"

namespace Util::detail {

// Rebuilds a dictionary from visitor calls; each nested level is collected by its own child and
// attached to the parent under the child's name when done.
class ReadDictionaryActions : public DictionaryActions {
public:
    ReadDictionaryActions() = default;
    explicit ReadDictionaryActions(String name) : m_name(std::move(name)) {}

    void OnFloat(const String& key, float value) override { m_values[key] = value; }
    void OnBool(const String& key, bool value) override { m_values[key] = value; }
    void OnUInt(const String& key, uint32_t value) override { m_values[key] = value; }
    void OnInt(const String& key, int32_t value) override { m_values[key] = value; }
    void OnString(const String& key, const String& value) override { m_values[key] = value; }
    void OnData(const String& key, const DictionaryData& value) override { m_values[key] = value; }
    std::shared_ptr<DictionaryActions> OnBeginDictionary(const String& key) override
    {
        return std::make_shared<ReadDictionaryActions>(key);
    }
    void OnEndDictionary(const String&) override {}
    void OnDictionaryDone(const std::shared_ptr<DictionaryActions>& child) override
    {
        // The child's values are taken as they stand at this call, so it has to come after the
        // child's last entry. A null child, or one of another class, adds nothing.
        if (auto* reader = dynamic_cast<ReadDictionaryActions*>(child.get())) {
            m_values[reader->m_name] = reader->m_values;
        }
    }

    const String& GetName() const { return m_name; }
    const Dictionary& GetValues() const { return m_values; }

private:
    String m_name;
    Dictionary m_values;
};

} // namespace Util::detail
