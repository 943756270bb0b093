/*
 * Turns a registered parameter into a plain record for the host. The variant is probed for bool,
 * then for enumeration, and is otherwise taken as float; CopySpec fills the part the three forms
 * share, and default and range are added per form. A lookup by index first gets the ID at that
 * index and then searches the dispatcher's map with it.
 */
#include "dsp/element/ElementParamInfo.h"

#include "dsp/element/ElementDispatcher.h"

#include <stdexcept>

namespace DSP {

namespace {
void CopySpec(ElementParamInfoCommon& info, XqCore::Private::String displayName, const ParamSpec& paramSpec)
{
    info.displayName = std::move(displayName);
    // This is the spec's saving class, not the form of the parameter; the form shows in which
    // alternative the returned variant holds.
    info.kind = static_cast<std::int32_t>(paramSpec.kind);
    info.label = paramSpec.units;
    info.flag = paramSpec.displaySetting;
    info.role = static_cast<std::int32_t>(paramSpec.typeCode);
}
} // namespace

ElementParamInfo MakeElementParamInfo(XqCore::Private::String displayName, const ElementParamVariant& param)
{
    if (const ElementParam<bool>* p = param.AsBool()) {
        ElementBoolParamInfo info;
        CopySpec(info, std::move(displayName), p->GetSpec());
        info.defaultValue = p->GetDefault();
        return info;
    }
    if (const ElementParamEnum* p = param.AsEnum()) {
        ElementEnumParamInfo info;
        CopySpec(info, std::move(displayName), p->GetSpec());
        info.defaultIndex = p->GetDefault();
        const value_range<unsigned int> range = p->GetRange();
        info.firstIndex = range.min;
        info.lastIndex = range.max;
        // An inverted range leaves the labels empty. The 64-bit counter lets the loop end even
        // when the maximum is 4294967295, where a 32-bit one would wrap to 0.
        if (!(range.max < range.min))
            for (std::uint64_t i = range.min; i <= range.max; ++i)
                info.labels[static_cast<std::uint32_t>(i)] = p->GetValueLabel(static_cast<unsigned int>(i));
        return info;
    }
    // Relies on float being the one form left, so a further form needs its own branch above.
    const ElementParam<float>* p = param.AsFloat();
    ElementFloatParamInfo info;
    CopySpec(info, std::move(displayName), p->GetSpec());
    info.defaultValue = p->GetDefault();
    const value_range<float> range = p->GetRange();
    info.lowerBound = range.min;
    info.upperBound = range.max;
    return info;
}

ElementParamInfo ElementParamInfoForIndex(const ElementDispatcher& dispatcher, std::uint32_t index)
{
    const XqCore::Private::String name = dispatcher.GetParamIDForIndex(index);
    const auto found = dispatcher.GetParams().find(name);
    if (found == dispatcher.GetParams().end())
        throw std::out_of_range("no element parameter at this index");
    return MakeElementParamInfo(name, found->second);
}

} // namespace DSP
