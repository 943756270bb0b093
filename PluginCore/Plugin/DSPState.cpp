/*
 * Converts a DSP set to and from a dictionary of element records plus optional extra bytes. Saving
 * walks the set's elements into state trees; restoring and comparing both turn the dictionary into
 * records first, then look up an element for each. Records that cannot be matched are passed over,
 * so a state from a different set applies as far as it fits.
 */
#include "PluginCore/Plugin/DSPState.h"

#include "dsp/host/ElementParamApply.h"
#include "dsp/host/ElementStateTree.h"

#include <span>

namespace DSP {

using XqCore::Private::String;

namespace {

Util::Dictionary BuildState(const DSPSetBase& set, bool defaults)
{
    Util::Dictionary elements;
    for (const auto& [name, element] : set.GetElements()) {
        if (element)
            elements[name] = defaults ? WriteElementDefaultStateTree(*element) : WriteElementStateTree(*element);
    }
    Util::Dictionary state;
    state[String(kDSPElementsKey)] = Util::DictionaryValue(std::move(elements));
    if (auto extra = set.GetExtraStateBytes())
        state[String(kDSPSetExtraBytesKey)] = Util::DictionaryValue(std::move(*extra));
    return state;
}

// A linear search by the element's own name, which may differ from its key in the set; with
// duplicates the first one wins. Null entries are skipped, and null is returned when nothing
// matches.
Element* FindByElementName(const DSPSetBase& set, const String& elementName)
{
    for (const auto& [name, element] : set.GetElements()) {
        if (element && element->GetName() == elementName)
            return element.get();
    }
    return nullptr;
}

} // namespace

Util::Dictionary GetDSPState(const DSPSetBase& set)
{
    return BuildState(set, false);
}

Util::Dictionary GetDefaultDSPState(const DSPSetBase& set)
{
    return BuildState(set, true);
}

void SetDSPState(DSPSetBase& set, const Util::Dictionary& state)
{
    const auto extra = state.find(String(kDSPSetExtraBytesKey));
    const Util::DictionaryData* bytes = extra == state.end() ? nullptr : extra->second.GetData();
    // A missing entry, or one that holds no data, is passed on as nullopt, so the set is told
    // there are no extra bytes instead of the call being left out.
    if (bytes)
        set.SetExtraStateBytes(std::span<const std::uint8_t>(bytes->data(), bytes->size()));
    else
        set.SetExtraStateBytes(std::nullopt);

    std::vector<ElementParamData> records = ReadElementParamData(state);
    ApplyElementParamData(set, records);
}

std::vector<ElementParamData> ReadElementParamData(const Util::Dictionary& state)
{
    std::vector<ElementParamData> records;
    const auto it = state.find(String(kDSPElementsKey));
    if (it == state.end())
        return records;
    const Util::Dictionary* elements = it->second.GetDictionary();
    if (!elements)
        return records;
    for (const auto& [key, value] : *elements) {
        // The tree is copied, so the records do not depend on the state dictionary staying alive.
        if (const Util::Dictionary* tree = value.GetDictionary())
            records.emplace_back(Util::Dictionary(*tree));
    }
    return records;
}

void ApplyElementParamData(DSPSetBase& set, std::vector<ElementParamData>& records)
{
    for (ElementParamData& record : records) {
        if (!record.GetParamVersion().valid)
            continue;
        if (Element* element = FindByElementName(set, record.GetElementName()))
            ApplyElementParamData(*element, record);
    }
}

bool CompareDSPState(const DSPSetBase& set, const Util::Dictionary& state, float tolerance)
{
    for (const ElementParamData& record : ReadElementParamData(state)) {
        if (!record.GetParamVersion().valid)
            continue;
        const Element* element = FindByElementName(set, record.GetElementName());
        if (!element)
            continue;
        const auto same = CompareElementParamData(*element, record, tolerance);
        // A comparison that reports itself as not valid does not count as a difference. A state
        // without usable records therefore compares as equal.
        if (same.valid && !same.value)
            return false;
    }
    return true;
}

} // namespace DSP
