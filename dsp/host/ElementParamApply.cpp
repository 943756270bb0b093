/*
 * Moves a saved record into an element and tells whether an element still equals one. Both entry
 * points check name and version first, then go through the record's parameters and end with the
 * extra bytes. Applying may upgrade the record in place, while comparing takes it as it stands.
 */
#include "dsp/host/ElementParamApply.h"

#include "dsp/host/detail/ElementSaveSupport.h"

#include <cmath>

namespace DSP {

using XqCore::Private::String;

void ApplyElementParamData(Element& element, ElementParamData& record)
{
    if (element.GetName() != record.GetElementName() || !record.GetParamVersion().valid)
        return;
    // Any difference in version counts, newer or older. The upgrade comes first so that the loop
    // reads the record as the upgrade left it.
    if (element.GetParamVersion() != record.GetParamVersion().value)
        detail::UpgradeParamData(element, record);

    // Stays open to the end of the function, so the extra bytes are read within the same batch.
    ParamChangeScope batch(&element);
    for (const auto& [name, value] : record.GetParams()) {
        if (detail::StorageKindOf(element, name) != ParamStorageKind::Param)
            continue;
        // Saved state is outside input: a non-finite float leaves the parameter as it is.
        if (const float* f = std::get_if<float>(&value); f && !std::isfinite(*f))
            continue;
        element.SetParamValueByID(UIThread, name, value);
    }
    const std::vector<std::uint8_t> extra = record.ExtraBytes();
    detail::ReadExtraBytes(element, std::span<const std::uint8_t>(extra.data(), extra.size()));
}

namespace {

bool EntryEquals(const Element& element, const String& name, const ElementParamValue& stored, float tolerance)
{
    if (detail::StorageKindOf(element, name) != ParamStorageKind::Param)
        return true;
    const ElementParamMap& params = element.GetParams();
    const auto it = params.find(name);
    // Copying stored first fixes the variant's type, so the std::get<float> below cannot throw. A
    // missing float compares as 0: stored 0.05 passes with tolerance 0.1, stored 0.5 does not.
    ElementParamValue current = stored;
    // A parameter the element lacks, or one of another type, counts as zero of the stored type.
    std::visit([](auto& v) { v = {}; }, current);
    if (it != params.end()) {
        const ElementParamValue live = it->second.ReadValue(UIThread);
        if (live.index() == stored.index())
            current = live;
    }
    if (const float* s = std::get_if<float>(&stored)) {
        // Two equal infinities differ by NaN and so count as unequal.
        const float difference = std::get<float>(current) - *s;
        const float magnitude = static_cast<float>(std::fabs(static_cast<double>(difference)));
        return tolerance >= magnitude; // false for NaN
    }
    return current == stored;
}

} // namespace

XqCore::Private::checked_value<bool> CompareElementParamData(const Element& element,
                                                             const ElementParamData& record, float tolerance)
{
    if (element.GetName() != record.GetElementName() || !record.GetParamVersion().valid)
        return {};
    for (const auto& [name, value] : record.GetParams()) {
        if (!EntryEquals(element, name, value, tolerance))
            return false;
    }
    // Sizes are compared first, so the buffer below is made and filled only when the lengths
    // agree.
    const std::uint32_t size = detail::ExtraBytesSize(element);
    if (size != record.ExtraBytes().size())
        return false;
    if (size == 0)
        return true;
    std::vector<std::uint8_t> current(size, 0);
    detail::WriteExtraBytes(element, current);
    return current == record.ExtraBytes();
}

} // namespace DSP
