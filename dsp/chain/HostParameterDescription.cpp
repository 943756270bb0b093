/*
 * Translates one element parameter into the description a host receives, choosing the result's
 * struct by the alternative the handle holds. The branches share display name, default and spec;
 * float and enumeration add their range, and only the enumeration needs a label built for each
 * value.
 */
#include "dsp/chain/HostParameterDescription.h"

#include <range/v3/range/conversion.hpp>
#include <range/v3/view/iota.hpp>
#include <range/v3/view/transform.hpp>

namespace DSP {

namespace {

// Enumerations are small; a corrupt range must not make a huge label list.
constexpr unsigned int kMaxEnumLabels = 4096;

} // namespace

HostParamDescription DescribeHostParameter(const ElementParamVariant& param,
                                           const XqCore::Private::String& displayName)
{
    switch (param.index()) {
    case 1: {
        const auto& p = std::get<1>(param.Get());
        return HostBoolParamDescription{displayName, p.GetDefault(), p.GetSpec()};
    }
    case 2: {
        const auto& p = std::get<2>(param.Get());
        const value_range<unsigned int> range = p.GetRange();
        HostEnumParamDescription d{displayName, range.min, range.max, p.GetDefault(), {}, p.GetSpec()};
        // The difference is one less than the number of labels: 0 to 3 gives 3, and iota(0, 4)
        // yields four. A range of 0 to 4096 fails the test, so its labels stay empty while
        // minimum, maximum and default are still reported.
        if (!range.IsEmpty() && range.max - range.min < kMaxEnumLabels) {
            d.labels = ranges::views::iota(range.min, range.max + 1) |
                       ranges::views::transform([&p](unsigned int v) { return p.GetValueLabel(v); }) |
                       ranges::to<std::vector<XqCore::Private::String>>();
        }
        return d;
    }
    default: {
        const auto& p = std::get<0>(param.Get());
        const value_range<float> range = p.GetRange();
        return HostFloatParamDescription{displayName, range.min, range.max, p.GetDefault(),
                                         p.GetSpec().units, p.GetSpec()};
    }
    }
}

} // namespace DSP
