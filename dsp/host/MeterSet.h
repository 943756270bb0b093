#pragma once

#include "XqBase/common/String.h"
#include "controller/KeyValueCoding.h"
#include "dsp/element/Element.h"

#include <map>
#include <set>
#include <string_view>

namespace DSP::Meter {

// The meters of a DSP set's elements by key path: "<element name>.<meter name>". Holds plain
// pointers to meters the elements own; elements outlive their entries. UI thread only.
class MeterSet : public Controller::KeyValueCoding {
public:
    using MeterMap = std::map<XqCore::Private::String, Controller::KVCObject*>;

    MeterSet() = default;
    ~MeterSet() override = default;

    // An any holding a KVCObject pointer to the element's map, or empty.
    Controller::KVCAny LookupKey(std::string_view key) const override;
    std::set<XqCore::Private::String> ListKeys() const override;

    // Registers the element's meters, replacing what an earlier call registered for its name.
    void AddElement(Element* element);
    // The same for a name and a meter map.
    void AddElement(const XqCore::Private::String& elementName, const MeterMap& meters);

private:
    std::map<XqCore::Private::String, Controller::KeyValueCodingMap> m_elements;
};

} // namespace DSP::Meter
