/*
 * Checks how meter windows find their result providers, when they subscribe, and what they do with
 * the batches that arrive. A window is bound either directly or by a key path looked up through
 * the frame; results are then emitted on the provider's signal and the test reads back what the
 * window recorded or shows. Subscriber counts are checked beside the values, because a provider is
 * expected to have subscribers only while some window wants its results. Tests delete their
 * windows before local providers go out of scope.
 */
#include "FakeProvider.h"
#include "canvas/core/tests/WindowFixture.h"
#include "canvas/meters/ExtendedSingleValueMeterUI.h"
#include "canvas/meters/MeterUI.h"
#include "canvas/meters/SingleValueReadout.h"
#include "canvas/meters/SingleValueMeter.h"
#include "canvas/widgets/Text.h"
#include "controller/ParamMemory.h"
#include "dsp/meters/MeterResultDelegate.h"
#include "messaging/RemoteMeterResultProvider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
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
    // The slot name given to the meter base also names the property that binds it: "Single Value"
    // is bound through "Single Value Result Delegate".
    explicit RecordingMeter(UI::Frame* frame)
        : UI::Window(frame, nullptr, String("Recorder")), UI::MeterUI<SingleValueResult>(this, String("Single Value"))
    {
    }
    std::vector<std::vector<float>> batches;
    // Keeps the sequence of calls over both hooks, 'r' for onResults and 'm' for onResultBatch,
    // which separate counters could not show.
    std::vector<char> order;
    int multiple = 0;
    int changes = 0;

protected:
    void onResults(const Batch& batch, Channel channel) override
    {
        // No channel is selected in these tests, so the hook has to be told of none.
        EXPECT_FALSE(channel.valid);
        std::vector<float> values;
        for (SingleValueResult* r : batch)
            values.push_back(r->fValue);
        // The values are copied out of the records, since a batch holds pointers and a test may
        // rewrite the records for a later post.
        batches.push_back(values);
        order.push_back('r');
    }
    void onResultBatch(const Batch&, Channel) override
    {
        ++multiple;
        order.push_back('m');
    }
    void onProvidersChanged(std::vector<Provider*>) override { ++changes; }
};

// Publishes a fake provider under the key path "meter.Crest Factor Meter.Crest Factor Stream"
// through two nested maps. The maps hold plain pointers to members of this fixture.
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
        // The records become 0.1, 0.2 and 0.3. In float these products equal the literals 0.1f,
        // 0.2f and 0.3f, which lets the tests compare exactly.
        for (std::size_t i = 0; i < records.size(); ++i)
            records[i].fValue = 0.1f * static_cast<float>(i + 1);
    }
    // Returns pointers to the first n records, so n may be at most 3 and the records vector must
    // not be resized while a batch is in use.
    std::vector<SingleValueResult*> Batch(std::size_t n)
    {
        std::vector<SingleValueResult*> b;
        for (std::size_t i = 0; i < n; ++i)
            b.push_back(&records[i]);
        return b;
    }
};

// An element as the meter framework needs it to host real providers; commands are dropped, so
// subscribing arms a delivery that never runs.
struct HostElement {
    XqCore::Private::String GetName() const { return "Binding Element"; }
    DSP::ElementHost* GetHost() const { return nullptr; }
    bool IsActive(DSP::ElementThreadID) const { return true; }
    // The command is handed over with the call, so dropping it means deleting it here.
    void PostCommand(DSP::DSPCommand* command) { delete command; }
    float GetSamplingRate() const { return 48000.0f; }
    DSP::ChannelConfig GetChannelConfig() const { return DSP::kConfigStereo; }
};
using Delegate = DSP::Meter::MeterResultDelegate<SingleValueResult>;

// One window through a sequence of bindings with real providers: after each step, the subscriber
// counts, the bound list and the number of re-bindings the window was told of.
TEST_F(MeterUITest, BindingFollowsKeyPathsResetsAndDestruction)
{
    HostElement element;
    Delegate a(&element, "A");
    // B is held by pointer so that one step can destroy it in the middle of the sequence; A and C
    // live until the end of the test.
    auto b = std::make_unique<Delegate>(&element, "B");
    Delegate c(&element, "C");
    // A key path can lead to an object that is not a result provider. The parameter stands for
    // that case, and the existing binding has to survive it.
    Controller::BoolParamMemory param(false);
    Controller::KeyValueCodingMap streams;
    streams.emplace(String("A"), Controller::KVCAny(static_cast<Controller::KVCObject*>(&a)));
    // This entry keeps its pointer after B is destroyed, so no step after that one may look up
    // "streams.B".
    streams.emplace(String("B"), Controller::KVCAny(static_cast<Controller::KVCObject*>(b.get())));
    streams.emplace(String("Param"), Controller::KVCAny(static_cast<Controller::KVCObject*>(&param)));
    scene.frame.emplace(String("streams"), Controller::KVCAny(static_cast<Controller::KVCObject*>(&streams)));
    auto* meter = new RecordingMeter(&scene.frame);
    const String property("Single Value Result Delegate");
    auto setPath = [&](const char* path) { meter->SetValue(property, String(path)); };

    // Steps build on each other and cannot be reordered. The count of changes is a running total:
    // failed lookups leave it at 2, the reset of B raises it to 3, and the destruction of B clears
    // the slot without raising it.
    const struct Step {
        const char* what;
        std::function<void()> act;
        std::uint32_t subsA, subsB, subsC;
        std::vector<Delegate*> bound; // null for a cleared slot
        int changes;
    } steps[] = {
        {"bind A by key path", [&] { setPath("streams.A"); }, 1, 0, 0, {&a}, 1},
        {"rebind the name to B", [&] { setPath("streams.B"); }, 0, 1, 0, {b.get()}, 2},
        {"empty text", [&] { setPath(""); }, 0, 1, 0, {b.get()}, 2},
        {"a parameter", [&] { setPath("streams.Param"); }, 0, 1, 0, {b.get()}, 2},
        {"nothing", [&] { setPath("streams.Nothing"); }, 0, 1, 0, {b.get()}, 2},
        {"reset of B", [&] { b->changedSignal.Emit(); }, 0, 1, 0, {b.get()}, 3},
        {"B destroyed", [&] { b.reset(); }, 0, 0, 0, {nullptr}, 3},
        {"A under the name reuses the slot", [&] { setPath("streams.A"); }, 1, 0, 0, {&a}, 4},
        {"C appended without a name", [&] { meter->setResultProvider(&c); }, 1, 0, 1, {&a, &c}, 5},
        {"reset of A subscribes each once", [&] { a.changedSignal.Emit(); }, 1, 0, 1, {&a, &c}, 6},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(a.GetSubscriberCount(), step.subsA) << step.what;
        // Once B is destroyed there is no count left to read.
        if (b) {
            EXPECT_EQ(b->GetSubscriberCount(), step.subsB) << step.what;
        }
        EXPECT_EQ(c.GetSubscriberCount(), step.subsC) << step.what;
        std::vector<Delegate*> bound;
        // The cast holds because each provider bound here is a Delegate; a cleared slot stays null
        // through it.
        for (auto* p : meter->GetResultProviders())
            bound.push_back(static_cast<Delegate*>(p));
        EXPECT_EQ(bound, step.bound) << step.what;
        EXPECT_EQ(meter->changes, step.changes) << step.what;
    }
    // Deleting the window must give back both remaining subscriptions, the named one to A and the
    // unnamed one to C.
    delete meter;
    EXPECT_EQ(a.GetSubscriberCount(), 0u);
    EXPECT_EQ(c.GetSubscriberCount(), 0u);
}

// Empty batches call nothing; one result calls onResults only; several call onResultBatch first.
TEST_F(MeterUITest, BatchesReachTheSlotsBySize)
{
    HostElement element;
    Delegate provider(&element, "A");
    auto* meter = new RecordingMeter(&scene.frame);
    meter->setResultProvider(&provider, String("Single Value"));
    // The expected counts are running totals over the three emits. The batch of three adds one
    // call to each hook, giving 2 and 1.
    const struct {
        std::size_t size;
        std::size_t batches;
        int multiple;
    } cases[] = {{0, 0, 0}, {1, 1, 0}, {3, 2, 1}};
    for (const auto& c : cases) {
        const auto batch = Batch(c.size);
        // Emitting on the signal directly takes the place of the delivery, which never runs with
        // this element.
        provider.resultsSignal.Emit(nullptr, batch);
        EXPECT_EQ(meter->batches.size(), c.batches) << c.size;
        EXPECT_EQ(meter->multiple, c.multiple) << c.size;
        EXPECT_EQ(meter->order.size(), c.batches + static_cast<std::size_t>(c.multiple)) << c.size;
    }
    EXPECT_EQ(meter->order, (std::vector<char>{'r', 'm', 'r'}));
    EXPECT_EQ(meter->batches.back(), (std::vector<float>{0.1f, 0.2f, 0.3f}));
    delete meter;
}

TEST_F(MeterUITest, HistoryModesKeepCopies)
{
    auto* meter = new RecordingMeter(&scene.frame);
    meter->BindOnly(&provider, String("Single Value"));
    meter->historyMode = RecordingMeter::KeepLast;
    provider.Post(Batch(3));
    // Of the three results only the newest is kept, not the whole last batch.
    ASSERT_EQ(meter->GetResultHistory().size(), 1u);
    EXPECT_EQ(meter->GetResultHistory()[0].fValue, 0.3f);

    meter->historyMode = RecordingMeter::KeepBounded;
    // Three new results against a limit of 2 push out the oldest first, so 9.0 is gone and 0.2 and
    // 0.3 remain in order of arrival.
    meter->historyLimit = 2;
    records[0].fValue = 9.0f; // copies do not follow the records
    provider.Post(Batch(3));
    ASSERT_EQ(meter->GetResultHistory().size(), 2u);
    EXPECT_EQ(meter->GetResultHistory()[0].fValue, 0.2f);
    EXPECT_EQ(meter->GetResultHistory()[1].fValue, 0.3f);
    delete meter;
}

TEST_F(MeterUITest, OnlyWhileVisibleSubscribesWhileShown)
{
    auto* meter = new RecordingMeter(&scene.frame);
    meter->SetParent(scene.frame.GetRootWindow());
    meter->BindOnly(&provider, String("Single Value"));
    // The window is already bound and shown, so turning this on must leave exactly one
    // subscription, neither dropping it nor adding a second.
    meter->SetOnlyWhileVisible(true);
    EXPECT_EQ(provider.subscribers, 1);
    meter->Hide();
    EXPECT_EQ(provider.subscribers, 0);
    // The fake provider emits whatever its subscriber count is, so an empty record shows that the
    // window has disconnected from the signal too, not just lowered the count.
    provider.Post(Batch(1));
    EXPECT_TRUE(meter->batches.empty());
    meter->Show();
    EXPECT_EQ(provider.subscribers, 1);
    delete meter;
}

// The host hides its window (the user closed the editor): a meter that shows only the last result
// ends its subscriptions, so the element posts nothing for it, and shows the next result once seen
// again; a tray's read-out, which smooths, settles and holds over every result, stays subscribed
// and shows on reopening what it would have shown seen throughout.
TEST_F(MeterUITest, MetersNobodySeesInAHiddenHostWindowSubscribeToNothing)
{
    // The flag changes before the signal goes out, so that a listener which asks the host finds
    // the new state.
    auto setHiding = [this](bool hiding) {
        scene.host.hiding = hiding;
        scene.frame.ShownByHostSignal().Emit(!hiding);
    };
    auto* band = new UI::SingleValueMeter(&scene.frame, String("Band"));
    band->SetParent(scene.frame.GetRootWindow());
    static_cast<Util::PropertyHolder&>(*band)
        .SetValue(String("Single Value Result Delegate"), String("meter.Crest Factor Meter.Crest Factor Stream"));
    Plumbline::ExtendedSingleValueResult loudnessRecord;
    FakeProvider<Plumbline::ExtendedSingleValueResult> loudness{"Loudness"};
    UI::ExtendedSingleValueMeterUI::Config config;
    config.resultName = String("Loudness");
    config.smoothValues = true;
    config.smoothingFactor = 0.05f;
    config.displayRange = {0.0f, 18.0f};
    auto* tray = new UI::ExtendedSingleValueMeterUI(&scene.frame, scene.frame.GetRootWindow(), String("Tray"), config);
    tray->SetGeometry(0, 0, 150, 20);
    tray->BindOnly(&loudness, String("Loudness"));
    // Posts batches of one result, reusing a single record. The number of posts matters because
    // the tray's smoothing advances once per result.
    auto postLoudness = [&](float value, int times) {
        for (int i = 0; i < times; ++i) {
            loudnessRecord.fValue = value;
            loudnessRecord.isValid = true;
            loudness.Post({&loudnessRecord});
        }
    };
    // 30 results settle, the rest are smoothed from 4.
    postLoudness(4.0f, 40);
    EXPECT_EQ(provider.subscribers, 1);
    EXPECT_EQ(loudness.subscribers, 1);

    // Only the band lets go of its provider. The tray must keep its subscription, or its smoothing
    // would miss the results posted while hidden.
    setHiding(true);
    EXPECT_EQ(provider.subscribers, 0);
    EXPECT_EQ(loudness.subscribers, 1);
    provider.Post(Batch(1));
    EXPECT_NE(band->GetValue(), 0.1f);
    // Smoothing with 0.05 leaves 0.95 of the distance at each result, so after n results from 4
    // towards 14 the value is 14 - 10 x 0.95^n: about 6.26 after these five.
    postLoudness(14.0f, 5);

    setHiding(false);
    EXPECT_EQ(provider.subscribers, 1);
    EXPECT_EQ(loudness.subscribers, 1);
    // Two results arrive at once and the band shows the later one, 0.2. The 0.1 posted while
    // hidden is not made up for.
    provider.Post(Batch(2));
    EXPECT_EQ(band->GetValue(), 0.2f);
    EXPECT_NEAR(tray->GetIndicatorX(), tray->ValueToPosition(14.0f - 10.0f * std::pow(0.95f, 5.0f)), 1e-3f);
    // A sixth result moves the value on to about 6.65. If reopening had restarted the smoothing,
    // the marker would not continue from 6.26.
    postLoudness(14.0f, 1);
    EXPECT_NEAR(tray->GetIndicatorX(), tray->ValueToPosition(14.0f - 10.0f * std::pow(0.95f, 6.0f)), 1e-3f);
    delete tray;
    delete band;
}

TEST_F(MeterUITest, ReadoutShowsTheLastResultOfABatch)
{
    auto* readout = new UI::SingleValueReadout(&scene.frame, nullptr, String("Crest"));
    // With the conversion off, 0.3 is printed as it stands and only gets the unit; converted as an
    // amplitude it would read about -10.5 dB.
    readout->SetValue<bool>(String("Convert result to dB"), false);
    readout->SetValue(String("Single Value Result Delegate"), String("meter.Crest Factor Meter.Crest Factor Stream"));
    provider.Post(Batch(3));
    EXPECT_EQ(readout->GetTextChild()->GetText(), String("0.3 dB"));
    delete readout;
}

// Another instance's stream reaches a meter through the same binding as a local one.
TEST_F(MeterUITest, AMeterOfAnotherInstanceIsShownTheSameWay)
{
    // The remote provider is published under a key path like a local one, so the meter needs no
    // knowledge of where its results come from.
    RemoteKVC::RemoteMeterResultProvider<SingleValueResult> remote(
        {String("Crest Factor Stream"), 1u, 48000.0f, 1u});
    Controller::KeyValueCodingMap remoteMeters;
    remoteMeters.emplace(String("Crest"), Controller::KVCAny(static_cast<Controller::KVCObject*>(&remote)));
    scene.frame.emplace(String("remote"), Controller::KVCAny(static_cast<Controller::KVCObject*>(&remoteMeters)));
    auto* meter = new UI::SingleValueMeter(&scene.frame, String("Other"));
    static_cast<Util::PropertyHolder&>(*meter).SetValue(String("Single Value Result Delegate"), String("remote.Crest"));
    EXPECT_EQ(remote.GetSubscriberCount(), 1u);
    // Emitted by hand, in place of results received from the other instance. The meter takes the
    // last of the two records.
    remote.resultsSignal.Emit(nullptr, Batch(2));
    EXPECT_EQ(meter->GetValue(), 0.2f);
    delete meter;
    // The subscription has to end with the window here too, just as it does for a local provider.
    EXPECT_EQ(remote.GetSubscriberCount(), 0u);
}

} // namespace
