/*
 * Publishes element meters as a two-level key lookup, where an element name leads to a map of its
 * meters.
 */
#include "dsp/host/MeterSet.h"

#include "dsp/host/detail/ElementSaveSupport.h"

namespace DSP::Meter {

using XqCore::Private::String;

Controller::KVCAny MeterSet::LookupKey(std::string_view key) const
{
    const auto it = m_elements.find(String(key));
    if (it == m_elements.end())
        return {};
    return Controller::KVCAny(
        static_cast<Controller::KVCObject*>(const_cast<Controller::KeyValueCodingMap*>(&it->second)));
}

std::set<String> MeterSet::ListKeys() const
{
    std::set<String> keys;
    for (const auto& entry : m_elements)
        keys.insert(entry.first);
    return keys;
}

void MeterSet::AddElement(Element* element)
{
    if (element)
        AddElement(element->GetName(), detail::MeterMapOf(*element));
}

void MeterSet::AddElement(const String& elementName, const MeterMap& meters)
{
    // The entry is cleared and refilled in place, so a map pointer handed out earlier by LookupKey
    // still points to this element's map. An element without meters is listed too.
    Controller::KeyValueCodingMap& map = m_elements[elementName];
    map.clear();
    for (const auto& [name, meter] : meters)
        map.emplace(name, Controller::KVCAny(meter));
}

} // namespace DSP::Meter
