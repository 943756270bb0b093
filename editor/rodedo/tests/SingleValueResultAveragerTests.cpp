#include "dsp/meters/MeterResultDelegate.h"
#include "editor/rodedo/SingleValueResultAverager.h"
#include "tools/testsupport/NumpyOracle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using DSP::Meter::SingleValueResult;

// An element as the meter framework needs it to host a real provider; commands are dropped.
struct HostElement {
    XqCore::Private::String GetName() const { return "Averaged Element"; }
    DSP::ElementHost* GetHost() const { return nullptr; }
    bool IsActive(DSP::ElementThreadID) const { return true; }
    void PostCommand(DSP::DSPCommand* command) { delete command; }
    float GetSamplingRate() const { return 48000.0f; }
    DSP::ChannelConfig GetChannelConfig() const { return DSP::kConfigStereo; }
};

struct Case {
    const char* what;
    std::vector<float> values;
    std::vector<std::uint32_t> frames;
};

// Each batch's average against numpy's weighted average (the weighted sum where no frames count).
TEST(SingleValueResultAverager, AveragesEachBatchByItsSampleFrames)
{
    HostElement element;
    DSP::Meter::MeterResultDelegate<SingleValueResult> provider(&element, "Dynamic Gain");
    Util::SingleValueResultAverager averager(&provider);
    EXPECT_EQ(provider.GetSubscriberCount(), 1u);
    std::vector<float> emitted;
    Trackable lifetime;
    averager.ValueAveraged.Connect(lifetime, [&](float v) { emitted.push_back(v); });

    const Case cases[] = {
        {"one result", {3.0f}, {512}},
        {"weighted, not the plain mean", {1.0f, 4.0f}, {100, 300}},
        {"no frames at all", {2.0f, 5.0f}, {0, 0}},
        {"frames beyond 2^32", {2.0f, 4.0f, 1.0f}, {0xFFFFFFFFu, 0xFFFFFFFFu, 2}},
    };
    std::vector<std::vector<double>> lines;
    for (const Case& c : cases) {
        std::vector<SingleValueResult> records(c.values.size());
        std::vector<SingleValueResult*> batch;
        for (std::size_t i = 0; i < records.size(); ++i) {
            records[i].fValue = c.values[i];
            records[i].uSampleFrames = c.frames[i];
            batch.push_back(&records[i]);
        }
        provider.resultsSignal.Emit(nullptr, batch);
        lines.emplace_back(c.values.begin(), c.values.end());
        lines.emplace_back(c.frames.begin(), c.frames.end());
    }
    const std::string script = std::string(XqTest::kNumpyPrelude) +
                               "for v, w in zip(L[0::2], L[1::2]):\n"
                               "    out([np.average(v, weights=w) if w.sum() else (v * w).sum()])\n";
    const std::vector<double> expected = XqTest::RunNumberOracle(script, XqTest::NumberLines(lines));
    ASSERT_EQ(expected.size(), std::size(cases));
    ASSERT_EQ(emitted.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_NEAR(emitted[i], expected[i], 1e-6 * std::max(1.0, std::abs(expected[i]))) << cases[i].what;
    EXPECT_FLOAT_EQ(emitted[1], 3.25f);

    provider.resultsSignal.Emit(nullptr, {});
    EXPECT_EQ(emitted.size(), std::size(cases)); // an empty batch announces nothing
}

// A new source replaces the old one instead of adding a second subscription.
TEST(SingleValueResultAverager, RebindingMovesTheSubscription)
{
    HostElement element;
    DSP::Meter::MeterResultDelegate<SingleValueResult> first(&element, "Gain");
    DSP::Meter::MeterResultDelegate<SingleValueResult> second(&element, "Gain");
    {
        Util::SingleValueResultAverager averager(&first);
        averager.resetResultProviders({&second});
        EXPECT_EQ(first.GetSubscriberCount(), 0u);
        EXPECT_EQ(second.GetSubscriberCount(), 1u);
    }
    EXPECT_EQ(second.GetSubscriberCount(), 0u);
}

} // namespace
