#include "PluginCore/Plugin/HostParamValue.h"
#include "StateTestModules.h"
#include "dsp/host/PluginElementHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace PluginCore;
using namespace PluginStateTest;
using String = XqCore::Private::String;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Counts the changes the elements would report to the host.
class CountingHost : public DSP::PluginElementHost {
public:
    void ParamChanged(DSP::Element*, const String&) override { ++reported; }
    int reported = 0;
};

DSP::HostParamDescription EnumRange(unsigned int min, unsigned int max)
{
    DSP::HostEnumParamDescription d;
    d.minimum = min;
    d.maximum = max;
    return d;
}

TEST(HostParamValue, ToAndFromHostValues)
{
    EXPECT_EQ(ToHostValue(DSP::ParamValue(std::in_place_index<0>, -3.5f)), -3.5f);
    EXPECT_EQ(ToHostValue(DSP::ParamValue(std::in_place_index<1>, true)), 1.0f);
    EXPECT_EQ(ToHostValue(DSP::ParamValue(std::in_place_index<1>, false)), 0.0f);
    EXPECT_EQ(ToHostValue(DSP::ParamValue(std::in_place_index<2>, 7u)), 7.0f);

    struct Case {
        DSP::HostParamDescription description;
        float host;
        std::optional<DSP::ParamValue> expected;
    };
    using V = DSP::ParamValue;
    const Case cases[] = {
        {DSP::HostFloatParamDescription{}, 12.5f, V(std::in_place_index<0>, 12.5f)},
        {DSP::HostFloatParamDescription{}, kNaN, std::nullopt},
        {DSP::HostFloatParamDescription{}, -kInf, std::nullopt},
        {DSP::HostBoolParamDescription{}, 0.49f, V(std::in_place_index<1>, false)},
        {DSP::HostBoolParamDescription{}, 0.5f, V(std::in_place_index<1>, true)},
        {DSP::HostBoolParamDescription{}, kNaN, std::nullopt},
        {EnumRange(0, 7), 1.5f, V(std::in_place_index<2>, 2u)},
        {EnumRange(0, 7), 2.49f, V(std::in_place_index<2>, 2u)},
        {EnumRange(0, 7), 2.5f, V(std::in_place_index<2>, 3u)},
        {EnumRange(0, 7), 99.0f, V(std::in_place_index<2>, 7u)},
        {EnumRange(2, 7), -1.5f, V(std::in_place_index<2>, 2u)},
        {EnumRange(0, 7), kInf, std::nullopt},
        {EnumRange(0, 7), kNaN, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.description.index() << " " << c.host);
        EXPECT_EQ(FromHostValue(c.description, c.host), c.expected);
    }
}

TEST(HostParamValue, SetFromHostChangesOnlyWhatDiffersAndIsNotReportedBack)
{
    CountingHost host;
    StateModule module(&host, "EQ");
    const auto& params = module.GetParams();
    const DSP::ElementParamVariant gain = params.at(String("Gain"));
    const DSP::ElementParamVariant on = params.at(String("On"));
    const DSP::ElementParamVariant mode = params.at(String("Mode"));
    const int before = host.reported;

    EXPECT_FALSE(SetFromHostIfChanged(gain, 0.0f, DSP::UIThread)) << "equal to the current value";
    EXPECT_TRUE(SetFromHostIfChanged(gain, 6.0f, DSP::UIThread));
    EXPECT_EQ(ReadHostValue(gain), 6.0f);
    EXPECT_FALSE(SetFromHostIfChanged(gain, kNaN, DSP::UIThread));
    EXPECT_EQ(ReadHostValue(gain), 6.0f);

    EXPECT_TRUE(SetFromHostIfChanged(on, 0.49f, DSP::UIThread));
    EXPECT_EQ(ReadHostValue(on), 0.0f);
    EXPECT_FALSE(SetFromHostIfChanged(on, 0.2f, DSP::UIThread));
    EXPECT_TRUE(SetFromHostIfChanged(on, 0.5f, DSP::UIThread));

    EXPECT_TRUE(SetFromHostIfChanged(mode, 2.5f, DSP::UIThread)) << "clamped to the last index";
    EXPECT_EQ(ReadHostValue(mode), 2.0f);
    EXPECT_FALSE(SetFromHostIfChanged(mode, 2.49f, DSP::UIThread));
    EXPECT_TRUE(SetFromHostIfChanged(mode, 0.49f, DSP::UIThread));
    EXPECT_EQ(ReadHostValue(mode), 0.0f);

    EXPECT_EQ(host.reported, before) << "host changes are not reported back to the host";
    SetUI(module, "Gain", 1.0f);
    EXPECT_GT(host.reported, before) << "a user change is";

    const DSP::ElementParamVariant empty{};
    EXPECT_FALSE(SetFromHostIfChanged(empty, 5.0f, DSP::UIThread));
    EXPECT_EQ(ReadHostValue(empty), 0.0f);
}

} // namespace
