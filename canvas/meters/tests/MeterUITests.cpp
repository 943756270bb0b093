#include "FakeProvider.h"
#include "canvas/core/tests/WindowFixture.h"
#include "canvas/meters/MeterUI.h"
#include "canvas/meters/SingleValueReadout.h"
#include "canvas/meters/SingleValueMeter.h"
#include "canvas/widgets/Text.h"
#include "messaging/RemoteMeterResultProvider.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using DSP::Meter::SingleValueResult;
using MeterViewTest::FakeProvider;
using XqCore::Private::String;

// A window with the meter base that records what reaches each hook.
class RecordingMeter : public UI::Window, public UI::MeterUI<SingleValueResult> {
public:
    using String = XqCore::Private::String;
    explicit RecordingMeter(UI::Frame* frame)
        : UI::Window(frame, nullptr, String("Recorder")), UI::MeterUI<SingleValueResult>(this, String("Single Value"))
    {
    }
    std::vector<std::vector<float>> batches;
    int multiple = 0;
    int changes = 0;

protected:
    void onResults(const Batch& batch, Channel channel) override
    {
        EXPECT_FALSE(channel.valid);
        std::vector<float> values;
        for (SingleValueResult* r : batch)
            values.push_back(r->fValue);
        batches.push_back(values);
    }
    void onResultBatch(const Batch&, Channel) override { ++multiple; }
    void onProvidersChanged(std::vector<Provider*>) override { ++changes; }
};

struct MeterUITest : ::testing::Test {
    CanvasTest::Scene scene;
    Controller::KeyValueCodingMap meters;
    Controller::KeyValueCodingMap crest;
    FakeProvider<SingleValueResult> provider{"Crest Factor Stream"};
    std::vector<SingleValueResult> records = std::vector<SingleValueResult>(3);

    MeterUITest()
    {
        scene.frame.emplace(String("meter"), Controller::KVCAny(static_cast<Controller::KVCObject*>(&meters)));
        meters.emplace(String("Crest Factor Meter"), Controller::KVCAny(static_cast<Controller::KVCObject*>(&crest)));
        crest.emplace(String("Crest Factor Stream"), Controller::KVCAny(static_cast<Controller::KVCObject*>(&provider)));
        for (std::size_t i = 0; i < records.size(); ++i)
            records[i].fValue = 0.1f * static_cast<float>(i + 1);
    }
    std::vector<SingleValueResult*> Batch(std::size_t n)
    {
        std::vector<SingleValueResult*> b;
        for (std::size_t i = 0; i < n; ++i)
            b.push_back(&records[i]);
        return b;
    }
};

TEST_F(MeterUITest, KeyPathBindsSubscribesAndDeliversBatches)
{
    auto* meter = new RecordingMeter(&scene.frame);
    meter->SetParent(scene.frame.GetRootWindow());
    provider.Post(Batch(1));
    EXPECT_TRUE(meter->batches.empty()); // unbound: nothing arrives
    EXPECT_EQ(provider.subscribers, 0);

    // A path to something that is not a single-value provider changes nothing.
    meter->SetValue(String("Single Value Result Delegate"), String("meter.Crest Factor Meter"));
    meter->SetValue(String("Single Value Result Delegate"), String("meter.Nothing.Here"));
    EXPECT_EQ(provider.subscribers, 0);
    EXPECT_EQ(meter->changes, 0);

    meter->SetValue(String("Single Value Result Delegate"), String("meter.Crest Factor Meter.Crest Factor Stream"));
    EXPECT_EQ(provider.subscribers, 1);
    EXPECT_EQ(meter->changes, 1);
    provider.Post(Batch(3));
    provider.Post({});
    ASSERT_EQ(meter->batches.size(), 1u);
    EXPECT_EQ(meter->batches[0], (std::vector<float>{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(meter->multiple, 1);

    // Rebinding the same name replaces the provider rather than adding one.
    meter->SetValue(String("Single Value Result Delegate"), String("meter.Crest Factor Meter.Crest Factor Stream"));
    EXPECT_EQ(provider.subscribers, 1);
    EXPECT_EQ(meter->GetResultProviders().size(), 1u);

    // A changed stream rebinds once more.
    provider.changedSignal.Emit();
    EXPECT_EQ(meter->changes, 3);
    EXPECT_EQ(provider.subscribers, 1);

    delete meter;
    EXPECT_EQ(provider.subscribers, 0);
}

TEST_F(MeterUITest, HistoryModesKeepCopies)
{
    auto* meter = new RecordingMeter(&scene.frame);
    meter->BindOnly(&provider, String("Single Value"));
    meter->historyMode = RecordingMeter::KeepLast;
    provider.Post(Batch(3));
    ASSERT_EQ(meter->GetResultHistory().size(), 1u);
    EXPECT_EQ(meter->GetResultHistory()[0].fValue, 0.3f);

    meter->historyMode = RecordingMeter::KeepBounded;
    meter->historyLimit = 2;
    records[0].fValue = 9.0f; // copies do not follow the records
    provider.Post(Batch(3));
    ASSERT_EQ(meter->GetResultHistory().size(), 2u);
    EXPECT_EQ(meter->GetResultHistory()[0].fValue, 0.2f);
    EXPECT_EQ(meter->GetResultHistory()[1].fValue, 0.3f);
    delete meter;
}

TEST_F(MeterUITest, ADestroyedProviderIsForgotten)
{
    auto* meter = new RecordingMeter(&scene.frame);
    {
        FakeProvider<SingleValueResult> shortLived;
        meter->BindByName(&shortLived, String("Single Value"));
        EXPECT_EQ(shortLived.subscribers, 1);
    }
    ASSERT_EQ(meter->GetResultProviders().size(), 1u);
    EXPECT_EQ(meter->GetResultProviders()[0], nullptr);
    // The null entry is replaced by the next binding of the same name.
    meter->BindByName(&provider, String("Single Value"));
    EXPECT_EQ(meter->GetResultProviders().size(), 1u);
    EXPECT_EQ(provider.subscribers, 1);
    delete meter;
}

TEST_F(MeterUITest, OnlyWhileVisibleSubscribesWhileShown)
{
    auto* meter = new RecordingMeter(&scene.frame);
    meter->SetParent(scene.frame.GetRootWindow());
    meter->BindOnly(&provider, String("Single Value"));
    meter->SetOnlyWhileVisible(true);
    EXPECT_EQ(provider.subscribers, 1);
    meter->Hide();
    EXPECT_EQ(provider.subscribers, 0);
    provider.Post(Batch(1));
    EXPECT_TRUE(meter->batches.empty());
    meter->Show();
    EXPECT_EQ(provider.subscribers, 1);
    delete meter;
}

TEST_F(MeterUITest, ReadoutShowsTheLastResultOfABatch)
{
    auto* readout = new UI::SingleValueReadout(&scene.frame, nullptr, String("Crest"));
    readout->SetValue<bool>(String("Convert result to dB"), false);
    readout->SetValue(String("Single Value Result Delegate"), String("meter.Crest Factor Meter.Crest Factor Stream"));
    provider.Post(Batch(3));
    EXPECT_EQ(readout->GetTextChild()->GetText(), String("0.3 dB"));
    delete readout;
}

// Another instance's stream reaches a meter through the same binding as a local one.
TEST_F(MeterUITest, AMeterOfAnotherInstanceIsShownTheSameWay)
{
    RemoteKVC::RemoteMeterResultProvider<SingleValueResult> remote(
        {String("Crest Factor Stream"), 1u, 48000.0f, 1u});
    Controller::KeyValueCodingMap remoteMeters;
    remoteMeters.emplace(String("Crest"), Controller::KVCAny(static_cast<Controller::KVCObject*>(&remote)));
    scene.frame.emplace(String("remote"), Controller::KVCAny(static_cast<Controller::KVCObject*>(&remoteMeters)));
    auto* meter = new UI::SingleValueMeter(&scene.frame, String("Other"));
    static_cast<Util::PropertyHolder&>(*meter).SetValue(String("Single Value Result Delegate"), String("remote.Crest"));
    EXPECT_EQ(remote.GetSubscriberCount(), 1u);
    remote.resultsSignal.Emit(nullptr, Batch(2));
    EXPECT_EQ(meter->GetValue(), 0.2f);
    delete meter;
    EXPECT_EQ(remote.GetSubscriberCount(), 0u);
}

} // namespace
