#include "PluginCore/Plugin/FloatingPointMode.h"
#include "PluginCore/Protocol/ParameterInfoRecords.h"
#include "PluginTestHarness.h"
#include "tools/testsupport/AllocationCounter.h"
#include "tools/testsupport/Python.h"

#include "HexText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace PluginParametersTests {

namespace {

using namespace PluginTest;
using String = XqCore::Private::String;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

DSP::Element& EQ(Plugin& plugin)
{
    return *plugin.GetDSPSet()->GetElementPtr(String(DSP::DSPSet::kEQ));
}

template <class T> T UIValue(Plugin& plugin, const char* name)
{
    return std::get<T>(EQ(plugin).GetParams().at(String(name)).ReadValue(DSP::UIThread));
}

std::uint32_t AuxIndex(Plugin& plugin, const char* module, const char* param)
{
    const auto& list = plugin.GetAuxParams();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].moduleName == String(module) && list[i].paramName == String(param))
            return static_cast<std::uint32_t>(i);
    ADD_FAILURE() << module << " " << param;
    return 0;
}

float Get(Plugin& plugin, std::uint32_t thread, std::uint32_t index, bool aux = false)
{
    ParameterValueData data{index, -1.0f};
    EXPECT_EQ(aux ? plugin.getAuxParameterValue(thread, data) : plugin.getParameterValue(thread, data),
              CoreRetval::Success);
    return data.value;
}

CoreRetval Set(Plugin& plugin, std::uint32_t thread, std::uint32_t index, float value, bool aux = false)
{
    ParameterValueData data{index, value};
    return aux ? plugin.setAuxParameterValue(thread, data) : plugin.setParameterValue(thread, data);
}

class PluginParametersThreadedTest : public ::testing::Test {
protected:
    void SetUp() override { plugin = MakePlugin(&log); }
    HookLog log;
    std::unique_ptr<PlumblinePlugin> plugin;
};

TEST_F(PluginParametersThreadedTest, ShippedAutomatableListThroughTheSelectors)
{
    ParameterCountData count{};
    ASSERT_EQ(plugin->getParameterCount(count), CoreRetval::Success);
    ASSERT_EQ(count.count, 65u);

    std::vector<PluginParamInfo> records(count.count);
    std::memset(records.data(), 0, records.size() * sizeof(PluginParamInfo));
    EXPECT_EQ(plugin->getParameterInfos(count.count - 1, records.data()), CoreRetval::Unsupported);
    EXPECT_EQ(records[0].name[0], '\0') << "a count mismatch writes nothing";
    ASSERT_EQ(plugin->getParameterInfos(count.count, records.data()), CoreRetval::Success);

    const auto result = XqTest::RunPython(R"(
import sys, struct
data = bytes.fromhex(sys.stdin.read().strip())
size = 6440
assert len(data) == 65 * size
def rec(i):
    r = data[i * size:(i + 1) * size]
    name = r[256:1280].split(b'\0')[0].decode()
    labels = r[2304:6400].split(b'\0')[0].decode()
    kind, number, a1, a2, zero, lo, hi, default, flag, code = struct.unpack_from('<IiIIifffII', r, 6400)
    assert (a1, a2, zero) == (1, 1, 0), (i, a1, a2, zero)
    assert r[:256] == bytes(256)
    return name, labels, kind, lo, hi, default, code
names = [rec(i)[0] for i in range(65)]
assert names[0] == 'EQ Bypass' and names[1] == 'EQ B1 Enable' and names[64] == 'EQ B8 Dyn Mode', names
assert names[2] == 'EQ B1 Freq' and names[9] == 'EQ B2 Enable'
name, labels, kind, lo, hi, default, code = rec(0)
assert kind == 1 and (lo, hi) == (0.0, 1.0), rec(0)
name, labels, kind, lo, hi, default, code = rec(2)
assert kind == 0 and lo < default < hi and labels == '', rec(2)
name, labels, kind, lo, hi, default, code = rec(5)
assert kind == 2 and lo == 0.0 and len(labels.split('\t')) == int(hi - lo) + 1, rec(5)
print('ok')
)",
                                         {}, Hex(records));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "ok\n");
}

TEST_F(PluginParametersThreadedTest, AuxRecordsPointIntoTheAutomatableList)
{
    ParameterCountData count{};
    ASSERT_EQ(plugin->getAuxParameterCount(count), CoreRetval::Success);
    ASSERT_EQ(count.count, plugin->GetAuxParams().size());
    std::vector<PluginAuxParamInfo> records(count.count);
    std::memset(records.data(), 0, records.size() * sizeof(PluginAuxParamInfo));
    ASSERT_EQ(plugin->getAuxParameterInfos(count.count, records.data()), CoreRetval::Success);
    const std::uint32_t freq = AuxIndex(*plugin, "EQ", "Band 0 Frequency");
    EXPECT_STREQ(records[freq].name, "EQ Band 0 Frequency");
    EXPECT_EQ(records[freq].automatable, 1u);
    EXPECT_EQ(records[freq].automatableAgain, 1u);
    EXPECT_EQ(records[freq].automatableIndex, Index(*plugin, "Band 0 Frequency"));
    const std::uint32_t gain = AuxIndex(*plugin, "Simple Gain", "Gain(dB)");
    EXPECT_EQ(records[gain].automatable, 0u);
    EXPECT_EQ(records[gain].automatableAgain, 0u);
    EXPECT_EQ(plugin->getAuxParameterInfos(count.count + 1, records.data()), CoreRetval::Unsupported);
}

TEST_F(PluginParametersThreadedTest, ValuesFromBothThreadsWithConversions)
{
    const std::uint32_t gain = Index(*plugin, "Band 0 Gain");
    const std::uint32_t enable = Index(*plugin, "Band 0 Enable");
    const std::uint32_t shape = Index(*plugin, "Band 0 Shape");

    EXPECT_EQ(Set(*plugin, 1, gain, 6.5f), CoreRetval::Success);
    EXPECT_EQ(Get(*plugin, 1, gain), 6.5f);
    EXPECT_EQ(Set(*plugin, 1, gain, kNaN), CoreRetval::Success);
    EXPECT_EQ(UIValue<float>(*plugin, "Band 0 Gain"), 6.5f) << "NaN is ignored";

    EXPECT_EQ(Set(*plugin, 1, enable, 0.5f), CoreRetval::Success);
    EXPECT_EQ(Get(*plugin, 1, enable), 1.0f);
    EXPECT_EQ(Set(*plugin, 1, enable, 0.49f), CoreRetval::Success);
    EXPECT_EQ(Get(*plugin, 1, enable), 0.0f);

    EXPECT_EQ(Set(*plugin, 1, shape, 1.5f), CoreRetval::Success);
    EXPECT_EQ(Get(*plugin, 1, shape), 2.0f);
    EXPECT_EQ(Set(*plugin, 1, shape, 1.0e6f), CoreRetval::Success);
    const auto& range = std::get<DSP::HostEnumParamDescription>(plugin->GetAutomatableParams()[shape].description);
    EXPECT_EQ(Get(*plugin, 1, shape), static_cast<float>(range.maximum)) << "an index beyond the range is clamped";

    // The processing thread: the mark is set only during the call, the floating-point mode comes back.
    const std::uint32_t modeBefore = FloatingPointMode::Read();
    plugin->TakeStateChanged();
    EXPECT_EQ(Set(*plugin, 0, gain, -3.0f), CoreRetval::Success);
    EXPECT_EQ(FloatingPointMode::Read(), modeBefore);
    EXPECT_EQ(plugin->GetCurrentThreadID(), DSP::UIThread);
    EXPECT_EQ(Get(*plugin, 0, gain), -3.0f);
    EXPECT_TRUE(plugin->TakeStateChanged()) << "a processing-thread change is flagged for the UI tick";
    EXPECT_EQ(Set(*plugin, 0, gain, -3.0f), CoreRetval::Success);
    EXPECT_FALSE(plugin->TakeStateChanged()) << "an equal value is no change";

    ParameterValueData bad{65, 1.0f};
    EXPECT_EQ(plugin->getParameterValue(1, bad), CoreRetval::Unsupported);
    EXPECT_EQ(plugin->setParameterValue(1, bad), CoreRetval::Unsupported);
    EXPECT_EQ(bad.value, 1.0f);

    EXPECT_TRUE(log.gestures.empty()) << "host changes are not sent back to the host";
}

TEST_F(PluginParametersThreadedTest, ProcessingThreadValuesAllocateNothing)
{
    const std::uint32_t gain = Index(*plugin, "Band 0 Gain");
    const std::uint32_t shape = Index(*plugin, "Band 0 Shape");
    const std::uint32_t auxGain = AuxIndex(*plugin, "EQ", "Band 1 Gain");
    // First calls warm what the processing side caches.
    Set(*plugin, 0, gain, 1.0f);
    Get(*plugin, 0, gain);
    XqTest::AllocationCounter counter;
    ParameterValueData a{gain, 2.0f}, b{shape, 3.0f}, c{auxGain, -4.0f};
    plugin->setParameterValue(0, a);
    plugin->setParameterValue(0, b);
    plugin->setAuxParameterValue(0, c);
    plugin->getParameterValue(0, a);
    plugin->getAuxParameterValue(0, c);
    EXPECT_EQ(counter.Count(), 0u);
    EXPECT_EQ(a.value, 2.0f);
    EXPECT_EQ(c.value, -4.0f);
}

TEST_F(PluginParametersThreadedTest, AuxValuesRoundAndSwitchAtOneHalf)
{
    const std::uint32_t shape = AuxIndex(*plugin, "EQ", "Band 0 Shape");
    const std::uint32_t enable = AuxIndex(*plugin, "EQ", "Band 0 Enable");
    struct Case {
        std::uint32_t index;
        float host;
        float expected;
    };
    const Case cases[] = {
        {shape, 2.5f, 3.0f}, {shape, 2.49f, 2.0f}, {enable, 0.49f, 0.0f}, {enable, 0.5f, 1.0f},
        {enable, kNaN, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(Set(*plugin, 1, c.index, c.host, true), CoreRetval::Success);
        EXPECT_EQ(Get(*plugin, 1, c.index, true), c.expected);
    }
    ParameterValueData bad{static_cast<std::uint32_t>(plugin->GetAuxParams().size()), 0.0f};
    EXPECT_EQ(plugin->setAuxParameterValue(1, bad), CoreRetval::Unsupported);
    EXPECT_TRUE(log.gestures.empty());
}

TEST_F(PluginParametersThreadedTest, InterceptorConsumesTheChange)
{
    const std::uint32_t gain = Index(*plugin, "Band 0 Gain");
    std::vector<std::uint32_t> seen;
    plugin->setParameterInterceptor([&seen, gain](std::uint32_t, std::uint32_t index, float) {
        seen.push_back(index);
        return index == gain ? 1 : 0;
    });
    EXPECT_EQ(Set(*plugin, 1, gain, 9.0f), CoreRetval::Success);
    EXPECT_EQ(UIValue<float>(*plugin, "Band 0 Gain"), 0.0f);
    EXPECT_EQ(Set(*plugin, 1, gain + 1, 1.0f), CoreRetval::Success);
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{gain, gain + 1}));
}

TEST_F(PluginParametersThreadedTest, UserEditsReachTheHostAsGestures)
{
    DSP::Element& eq = EQ(*plugin);
    const std::uint32_t gain = Index(*plugin, "Band 0 Gain");

    // An element's own change reports a perform gesture even without an editor.
    eq.SetParamValueByID(DSP::UIThread, String("Band 0 Gain"), DSP::ParamValue(4.0f));
    ASSERT_FALSE(log.gestures.empty());
    EXPECT_EQ(log.gestures.back().kind, 1u);
    EXPECT_EQ(log.gestures.back().index, gain);
    EXPECT_EQ(log.gestures.back().value, 4.0f);

    // Begin and end need an open editor.
    log.gestures.clear();
    plugin->beginParameterGesture(eq, String("Band 0 Gain"));
    plugin->endParameterGesture(eq, String("Band 0 Gain"));
    EXPECT_TRUE(log.gestures.empty());

    // Parameters outside the automatable list send nothing.
    DSP::Element& gainStage = *plugin->GetDSPSet()->GetElementPtr(String(DSP::DSPSet::kSimpleGain));
    gainStage.SetParamValueByID(DSP::UIThread, String("Gain(dB)"), DSP::ParamValue(-2.0f));
    plugin->performParameterGesture(gainStage, String("Gain(dB)"));
    plugin->performParameterGesture(eq, String("No Such Parameter"));
    EXPECT_TRUE(log.gestures.empty());

    // The index-based gestures of the editor.
    plugin->beginParameterGesture(gain);
    plugin->performParameterGesture(gain, 1.5f);
    plugin->endParameterGesture(gain);
    ASSERT_EQ(log.gestures.size(), 3u);
    EXPECT_EQ(log.gestures[0].kind, 0u);
    EXPECT_EQ(log.gestures[0].value, 4.0f);
    EXPECT_EQ(log.gestures[1].value, 1.5f);
    EXPECT_EQ(log.gestures[2].kind, 2u);
}

TEST_F(PluginParametersThreadedTest, MouseOffersCarryUpToThirtyTwoIndices)
{
    const DSP::Element* eq = &EQ(*plugin);
    std::vector<std::pair<const DSP::Element*, String>> pairs;
    for (const auto& entry : plugin->GetAutomatableParams()) {
        if (pairs.size() == 40)
            break;
        pairs.emplace_back(eq, entry.paramName);
    }
    ASSERT_EQ(pairs.size(), 40u);
    EXPECT_TRUE(plugin->offerMouseEventToHost(6, 0x4 | 0x10, pairs));
    ASSERT_EQ(log.offers.size(), 1u);
    std::uint32_t words[39];
    std::memcpy(words, log.offers[0].offer, sizeof words);
    EXPECT_EQ(words[0], 1u);  // right click
    EXPECT_EQ(words[1], 1u);  // modifier bit 0x1 clear
    EXPECT_EQ(words[2], 0x10u);
    EXPECT_EQ(words[38], 32u);
    for (std::uint32_t i = 0; i < 32; ++i)
        EXPECT_EQ(words[6 + i], i);

    log.mouseAnswer = 0;
    EXPECT_FALSE(plugin->offerMouseEventToHost(0, 0, pairs)) << "the host did not take it";
    EXPECT_FALSE(plugin->offerMouseEventToHost(6, 0x2, pairs));
    EXPECT_FALSE(plugin->offerMouseEventToHost(2, 0, pairs));
    EXPECT_EQ(log.offers.size(), 2u);
    const std::vector<std::pair<const DSP::Element*, String>> unknown = {{eq, String("Nope")}};
    EXPECT_FALSE(plugin->offerMouseEventToHost(0, 0, unknown));
    EXPECT_EQ(log.offers.size(), 2u);
}

} // namespace

} // namespace PluginParametersTests
