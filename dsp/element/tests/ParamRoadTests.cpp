/*
 * Changes parameters from the UI and the processing side and checks what arrives at each end: the
 * UI-side value, the module's storage, the handler calls with their source tags, and the notices
 * to the host. While host.processingActive is set, a UI change waits as a command until
 * ProcessInPlace delivers it; otherwise it reaches the storage at once. SyncParamChanges carries
 * processing-side changes back to the UI side, and ServiceCommandQueues works through what comes
 * back from the queues. Bindings are registered before Finish, which pushes the initial values
 * through them.
 */
#include "dsp/element/ElementDispatcherControllerSet.h"
#include "dsp/element/ElementParamInfo.h"
#include "dsp/element/HumanReadableParamVisitor.h"
#include "tools/testsupport/TestElementHost.h"
#include "dsp/element/tests/TestModules.h"
#include "tasks/DiagnosticSink.h"
#include "tools/testsupport/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using DSP::ParamValue;
using DSP::ParamValueSource;
using DSPTest::GainModule;
using DSPTest::MixModule;
using XqTest::TestElementHost;

// Collect is a plain function without state of its own, so its lines go to this one list, shared
// by the tests of the fixture. SetUp has to clear it, or a test would see the lines of the one
// before.
std::vector<std::string>& Diagnostics()
{
    static std::vector<std::string> lines;
    return lines;
}
void Collect(std::string_view text)
{
    // Makes a std::string of its own, since the viewed text need not outlive the call.
    Diagnostics().emplace_back(text);
}

// The host is declared first because both modules take its address. Members are destroyed in
// reverse order, so it also outlives them.
struct RoadFixture : ::testing::Test {
    TestElementHost host;
    MixModule target{&host};
    GainModule gain{&host};
    void SetUp() override
    {
        // The modules are already constructed here, so whatever they log during construction is
        // not collected.
        Diagnostics().clear();
        OperationChain::SetDiagnosticSink(&Collect);
    }
    // Takes the collector out again, so that tests without this fixture do not add to the list.
    void TearDown() override { OperationChain::SetDiagnosticSink(nullptr); }
    // Runs one block through both modules, gain before target, in the direction of the bindings.
    // Each call delivers the commands waiting for its own module, so queued UI changes take effect
    // here and not earlier.
    void Block()
    {
        float x[4] = {1, 1, 1, 1};
        float* ch[] = {x};
        gain.ProcessInPlace(4, ch);
        target.ProcessInPlace(4, ch);
    }
};

TEST_F(RoadFixture, FreshElementProcessesWithItsDefaults)
{
    gain.Finish();
    EXPECT_EQ(gain.gainDb, 0.0f);
    EXPECT_FLOAT_EQ(gain.linear, 1.0f);
    // The default arrives through the same handler as later changes, exactly once and tagged {0,
    // 0}. Tests that count calls must therefore start from the size after Finish.
    ASSERT_EQ(gain.gainCalls.size(), 1u);
    EXPECT_EQ(gain.gainCalls[0].source, (ParamValueSource{0, 0}));
    EXPECT_EQ(gain.onCalls, (std::vector<bool>{true}));
    EXPECT_EQ(gain.mode, 1u);
    // 0 dB is a factor of 10^(0/20) = 1, so the samples must come through unchanged.
    float x[3] = {0.5f, -1.0f, 0.25f};
    float* ch[] = {x};
    gain.ProcessInPlace(3, ch);
    EXPECT_FLOAT_EQ(x[0], 0.5f);
    EXPECT_FLOAT_EQ(x[1], -1.0f);
}

// One UI change: the table of what each step must have done.
struct UIChange {
    float set;
    // Passed to the handler as it is. A first number of 1 marks the host's own change, for which
    // hostNotices is 0 even when the value is new.
    ParamValueSource source;
    float uiAfter;
    float storageAfter;
    // Growth of host.posted, so a change that is dropped as equal must not even reach the queue.
    int commands;
    int handlerCalls;
    int hostNotices;
};

TEST_F(RoadFixture, UIChangesClampPostOnceCallOnceAndSkipTheHostForHostChanges)
{
    gain.Finish();
    // Set after Finish, so the defaults are already delivered and the changes below wait in the
    // queue for Block.
    host.processingActive = true;
    // The rows depend on their order, as each starts from the values the row before left. The last
    // one counts as no change only because -30 was clamped to -24 just before.
    const UIChange table[] = {
        {6.0f, {0, 1}, 6.0f, 6.0f, 1, 1, 1},       // ordinary change
        {6.0f, {0, 1}, 6.0f, 6.0f, 0, 0, 0},       // same value: nothing
        {30.0f, {0, 1}, 24.0f, 24.0f, 1, 1, 1},    // clamped to the maximum
        {-30.0f, {1, 1}, -24.0f, -24.0f, 1, 1, 0}, // the host's own change is not sent back
        {-24.0f, {1, 1}, -24.0f, -24.0f, 0, 0, 0},
    };
    DSP::ElementDispatcherParam<float>* p = gain.FindFloatParam("Gain");
    ASSERT_NE(p, nullptr);
    for (const UIChange& c : table) {
        // The counters run on through the whole test, and Finish has already added to them, so
        // each row is judged by the difference.
        const int posted = host.posted;
        const std::size_t calls = gain.gainCalls.size();
        const std::size_t notices = host.changed.size();
        p->SetValue(DSP::UIThread, c.set, c.source);
        // Read before Block: the UI side shows the clamped value at once, while the storage still
        // has the old one.
        EXPECT_EQ(p->GetValue(DSP::UIThread), c.uiAfter) << c.set;
        Block();
        gain.ServiceCommandQueues();
        // The poll comes last to show that a change from the UI is not taken for a processing-side
        // one and reported to the host a second time.
        gain.SyncParamChanges();
        EXPECT_EQ(gain.gainDb, c.storageAfter) << c.set;
        EXPECT_EQ(host.posted - posted, c.commands) << c.set;
        EXPECT_EQ(int(gain.gainCalls.size() - calls), c.handlerCalls) << c.set;
        EXPECT_EQ(int(host.changed.size() - notices), c.hostNotices) << c.set;
        if (c.handlerCalls) {
            EXPECT_EQ(gain.gainCalls.back().source, c.source);
        }
    }
    // Each queued command holds its record, so a hold left over here would mean a command that was
    // never finished.
    EXPECT_FALSE(gain.IsParamHeld(0));
}

TEST_F(RoadFixture, PollSkipsPendingRecordsAndReportsProcessingChanges)
{
    gain.Finish();
    host.processingActive = true;
    std::vector<float> signalled;
    auto signal = gain.GetParamChangeSignal<float>(0);
    Trackable tracker;
    signal->Connect(tracker, [&](float v) { signalled.push_back(v); });

    gain.SetParamValueOnThread<float>(DSP::UIThread, 0, 3.0f); // queued: the record is pending
    // Setting the value may itself signal. Emptying the list leaves only what the polls report.
    signalled.clear();
    gain.gainDb = -5.0f; // the module's own write, older than the queued change
    // Without the check for pending records this poll would copy -5 over the newer 3 and the
    // user's change would jump back.
    gain.SyncParamChanges();
    EXPECT_EQ(gain.GetParamValue<float>(DSP::UIThread, 0), 3.0f);
    EXPECT_TRUE(signalled.empty());
    // Delivery overwrites -5 with 3. Both sides then agree, so the next poll has nothing to
    // signal.
    Block();
    gain.SyncParamChanges();
    EXPECT_EQ(gain.GetParamValue<float>(DSP::UIThread, 0), 3.0f);
    EXPECT_TRUE(signalled.empty());

    // A processing-side change by the host: signalled, not reported back to the host.
    const std::size_t notices = host.changed.size();
    gain.FindFloatParam("Gain")->SetValue(DSP::DSPThread, 9.0f, {1, 0});
    gain.SyncParamChanges();
    EXPECT_EQ(signalled, (std::vector<float>{9.0f}));
    EXPECT_EQ(host.changed.size(), notices);
    // The same kind of change with source {0, 0} did not come from the host, so this time the host
    // gets one notice.
    gain.FindFloatParam("Gain")->SetValue(DSP::DSPThread, 10.0f, {0, 0});
    gain.SyncParamChanges();
    EXPECT_EQ(host.changed.size(), notices + 1);

    // A held record keeps its UI side still until released.
    gain.HoldParam(0);
    // The storage takes 11 while the UI side keeps the 10 of the step before. The difference is
    // not lost: the first poll after the release finds it.
    gain.FindFloatParam("Gain")->SetValue(DSP::DSPThread, 11.0f, {0, 0});
    gain.SyncParamChanges();
    EXPECT_EQ(gain.GetParamValue<float>(DSP::UIThread, 0), 10.0f);
    gain.ReleaseParam(0);
    gain.SyncParamChanges();
    EXPECT_EQ(gain.GetParamValue<float>(DSP::UIThread, 0), 11.0f);
}

TEST_F(RoadFixture, RescaledBindingForwardsOnceOnTheThreadOfOrigin)
{
    // The binding maps Gain's range onto [0, 1] as (v + 24) / 48, so 24 gives 1 and -24 gives 0.
    GainModule::RegisterFloatParamHandle(&gain, 0).Bind(&target, 0, 0.0f, 1.0f);
    gain.Finish();
    // Initial push: Gain 0 of [-24, 24] is 0.5 of [0, 1].
    EXPECT_FLOAT_EQ(target.mix, 0.5f);
    // Counted after Finish, because the initial push has already called the target's handler.
    const std::size_t before = target.calls.size();
    host.processingActive = true;
    gain.FindFloatParam("Gain")->SetValue(DSP::UIThread, 24.0f, {0, 1});
    EXPECT_FLOAT_EQ(target.GetParamValue<float>(DSP::UIThread, 0), 1.0f); // forwarded at once on the UI side
    Block();
    ASSERT_EQ(target.calls.size(), before + 1); // once, not again when the change reaches processing
    EXPECT_FLOAT_EQ(target.calls.back().value, 1.0f);
    // The tag travels with the forwarded value, so the target can tell where a change began just
    // as the source can.
    EXPECT_EQ(target.calls.back().source, (ParamValueSource{0, 1}));
    // Processing-side change of the source reaches the target with the source's tag.
    gain.FindFloatParam("Gain")->SetValue(DSP::DSPThread, -24.0f, {1, 0});
    // No Block is needed: a change made on the processing side is forwarded within the same call.
    EXPECT_FLOAT_EQ(target.mix, 0.0f);
    EXPECT_EQ(target.calls.back().source, (ParamValueSource{1, 0}));
    // The source is in force only while the change is being passed on. If it stayed, later changes
    // of the target would carry a wrong tag.
    EXPECT_FALSE(target.GetCurrentValueSource(DSP::DSPThread).valid);
}

TEST_F(RoadFixture, BindingsToUnknownTargetsOrInCyclesDoNothing)
{
    GainModule::RegisterFloatParamHandle handle(&gain, 0);
    handle.Bind(&target, DSP::ElementDispatcher::kNoParamIndex);
    handle.Bind(&target, XqCore::Private::String("NoSuchParam"));
    GainModule::RegisterFloatParamHandle(&gain, 7).Bind(&target, 0); // index without a record
    gain.Finish();
    // 0.25 is the target's own default. Had one of the bindings of Gain taken hold, Finish would
    // have pushed Gain's 0 into it.
    EXPECT_EQ(target.mix, 0.25f);

    TestElementHost h2;
    GainModule a(&h2, "A");
    GainModule b(&h2, "B");
    // This first direction is accepted and stays in force. Only the two bindings after it are
    // refused, so A drives B but not the other way round.
    GainModule::RegisterFloatParamHandle(&a, 0).Bind(&b, 0);
    GainModule::RegisterFloatParamHandle(&b, 0).Bind(&a, 0); // closes a cycle: refused
    GainModule::RegisterFloatParamHandle(&a, 0).Bind(&a, 0); // onto itself: refused
    b.Finish();
    a.Finish();
    bool refused = false;
    // Looks for one word and not the whole message, so the wording may change as long as "cycle"
    // stays in it.
    for (const std::string& d : Diagnostics())
        refused = refused || d.find("cycle") != std::string::npos;
    EXPECT_TRUE(refused);
    // With processing inactive no Block is needed, and the storage of both elements can be checked
    // right after the call.
    h2.processingActive = false;
    a.FindFloatParam("Gain")->SetValue(DSP::UIThread, 5.0f, {0, 1});
    EXPECT_EQ(b.GetParamValue<float>(DSP::UIThread, 0), 5.0f);
    EXPECT_EQ(b.gainDb, 5.0f);
    // B's change does not come back to A.
    b.FindFloatParam("Gain")->SetValue(DSP::UIThread, 7.0f, {0, 1});
    EXPECT_EQ(a.gainDb, 5.0f);

    // A lookup by an unknown ID still gives an object that can be asked, but it is not valid.
    // Reading gives a float 0 and setting returns false, so callers must check for themselves if
    // they need to tell 0 from missing.
    EXPECT_FALSE(gain.FindParam("NoSuchParam").AsFloat()->IsValid());
    EXPECT_EQ(std::get<float>(gain.GetParamValueByID(DSP::UIThread, "NoSuchParam")), 0.0f);
    EXPECT_FALSE(gain.SetParamValueByID(DSP::UIThread, "NoSuchParam", ParamValue(1.0f)));
}

// Comparisons with NaN are false, so neither bound of the clamp takes hold and the test for an
// equal old value never succeeds. A repeated NaN is therefore posted again, unlike a repeated
// number.
TEST_F(RoadFixture, NaNPassesTheClampAndAlwaysCountsAsAChange)
{
    gain.Finish();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    DSP::ElementDispatcherParam<float>* p = gain.FindFloatParam("Gain");
    const int posted = host.posted;
    p->SetValue(DSP::UIThread, nan, {0, 1});
    p->SetValue(DSP::UIThread, nan, {0, 1});
    EXPECT_EQ(host.posted - posted, 2);
    EXPECT_TRUE(std::isnan(gain.gainDb));
    const std::size_t notices = host.changed.size();
    gain.SetParamValue<float>(0, nan); // the UI side alone: stored and notified every time
    gain.SetParamValue<float>(0, nan);
    EXPECT_EQ(host.changed.size(), notices + 2);
}

TEST_F(RoadFixture, TypedValuesByIDNeverConvert)
{
    gain.Finish();
    // "On" holds a bool, so a float is refused and not read as true. The type inside ParamValue
    // must match the registered one.
    EXPECT_FALSE(gain.SetParamValueByID(DSP::UIThread, "On", ParamValue(1.0f)));
    EXPECT_TRUE(gain.SetParamValueByID(DSP::UIThread, "On", ParamValue(false)));
    EXPECT_EQ(std::get<bool>(gain.GetParamValueByID(DSP::DSPThread, "On")), false);
    EXPECT_TRUE(gain.SetParamValueByID(DSP::UIThread, "Mode", ParamValue(7u)));
    // There are three labels, so index 7 becomes 2. The label lookups below do not clamp: index 3
    // gives an empty text.
    EXPECT_EQ(gain.mode, 2u); // clamped to the last label
    EXPECT_EQ(gain.FindParam("Mode").AsEnum()->GetValueLabel(2), "Hard");
    EXPECT_EQ(gain.FindParam("Mode").AsEnum()->GetValueLabel(3), "");
    EXPECT_EQ(gain.GetParamIDForIndex(1), "On");
    EXPECT_EQ(gain.GetParamIDForIndex(9), "");
}

TEST_F(RoadFixture, PostParamValueIsClampedOnTheProcessingSideAndReportedByTheNextSync)
{
    gain.Finish();
    std::vector<float> signalled;
    Trackable tracker;
    gain.GetParamChangeSignal<float>(0)->Connect(tracker, [&](float v) { signalled.push_back(v); });
    host.processingActive = true;
    // Unlike SetValue, this shows the raw 40 on the UI side until the processing side has clamped
    // it to 24.
    gain.PostParamValue<float>(0, 40.0f);
    EXPECT_EQ(gain.GetParamValue<float>(DSP::UIThread, 0), 40.0f);
    Block();
    gain.SyncParamChanges();
    EXPECT_EQ(gain.GetParamValue<float>(DSP::UIThread, 0), 24.0f);
    // Posting 40 signals nothing. Listeners hear only the corrected value, once, when the sync
    // finds that the two sides differ.
    EXPECT_EQ(signalled, (std::vector<float>{24.0f}));
}

TEST_F(RoadFixture, RegistrationProblemsAreSkippedAndLogged)
{
    TestElementHost h;
    class Holes : public DSP::ElementDispatcher {
    public:
        // Leaves out index 2 and uses the ID "A" twice. After A and B the next free index is 2, so
        // D lands there although it asks for 3, and the second A is not added, which leaves three
        // records.
        explicit Holes(DSP::ElementHost* host)
            : DSP::ElementDispatcher(host, "Holes", 48000.0f, DSPTest::kMonoConfig)
        {
            AddParam<float>(0, "A", value_range<float>{0, 1}, 0.0f, &a);
            AddParam<float>(1, "B", value_range<float>{0, 1}, 0.0f, &b);
            AddParam<float>(3, "D", value_range<float>{0, 1}, 0.5f, &d);
            AddParam<float>(4, "A", value_range<float>{0, 1}, 0.0f, &e);
            FinishParamRegistration();
        }
        float a = 0, b = 0, d = 0, e = 0;
    } holes(&h);
    EXPECT_EQ(holes.GetNumParams(), 3u);
    // Index 3 has no record and reads as 0. D's default of 0.5 would show here if D had been
    // stored under the index it asked for.
    EXPECT_EQ(holes.GetParamValue<float>(DSP::UIThread, 3), 0.0f);
    // The whole list is compared, so order counts and an extra line fails the test. The repeated
    // ID logs two lines, one for the ID and one for the index.
    const std::vector<std::string> expected = {
        "Parameter index 2 has not been registered",
        "Parameter registration for parameter index 3 returned in the wrong index: 2",
        "Parameter \"A\" has already been registered",
        "Parameter registration for parameter index 4 failed. Was there already a parameter with the same "
        "ID?",
    };
    EXPECT_EQ(Diagnostics(), expected);
}

TEST_F(RoadFixture, ControllersReadClampAndFollowTheRecord)
{
    gain.Finish();
    Controller::ControllerSet* set = gain.GetControllerSet();
    // The set and its controllers are created once and handed out again, so pointers to them can
    // be compared and kept by the caller while the element lives.
    EXPECT_EQ(set, gain.GetControllerSet());
    Controller::FloatParam* c = set->GetFloatParam("Gain");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c, set->GetFloatParam("Gain"));
    // A name of the wrong type is treated like an unknown one: the result is null, and callers
    // must check it.
    EXPECT_EQ(set->GetBoolParam("Gain"), nullptr);
    EXPECT_EQ(set->GetFloatParam("Nope"), nullptr);
    int changes = 0;
    Trackable tracker;
    c->GetValueChangedSignal().Connect(tracker, [&](const float&) { ++changes; });
    c->SetValue(100.0f);
    EXPECT_EQ(c->GetValue(), 24.0f);
    EXPECT_EQ(gain.gainDb, 24.0f);
    EXPECT_EQ(changes, 1);
    // A single SetValue is wrapped in its own pair of gestures, so the host sees a complete edit.
    EXPECT_EQ(host.gestures, (std::vector<std::string>{"begin Gain", "end Gain"}));
    gain.SetParamValueByID(DSP::UIThread, "Gain", ParamValue(3.0f)); // e.g. a preset
    // The controller's listeners also hear changes that did not go through the controller.
    EXPECT_EQ(changes, 2);
    c->SetDefaultValue(9.0f);
    // The default belongs to the registration. Setting it through the controller has no effect.
    EXPECT_EQ(c->GetDefaultValue(), 0.0f);
    EXPECT_EQ(set->GetEnumParam("Mode")->GetValueName(0), "Soft");
    EXPECT_EQ(set->GetEnumParam("Mode")->GetValueName(5), "");
    auto* fc = static_cast<Controller::ElementDispatcherFloatController*>(c);
    // any_cast throws unless the stored type is exactly this one, so the test also pins the type
    // of the identity.
    const auto id = boost::any_cast<Controller::ElementParamIdentity>(fc->GetIdentity());
    EXPECT_EQ(id.first, &gain);
    EXPECT_EQ(id.second, "Gain");
}

TEST_F(RoadFixture, RecursiveControllerSetCreationThrows)
{
    class Recursive : public DSP::ElementDispatcher {
    public:
        explicit Recursive(DSP::ElementHost* h)
            : DSP::ElementDispatcher(h, "R", 48000.0f, DSPTest::kMonoConfig)
        {
            FinishParamRegistration();
        }

    protected:
        // Runs inside GetControllerSet, so asking for the set again here would go round without
        // end. The nested request ends in std::logic_error instead, and the return is not reached.
        std::unique_ptr<Controller::ControllerSet> CreateControllerSet() override
        {
            GetControllerSet();
            return nullptr;
        }
    } r(&host);
    EXPECT_THROW(r.GetControllerSet(), std::logic_error);
}

TEST_F(RoadFixture, VisitorsAndDescriptionsReadTheRegisteredData)
{
    gain.Finish();
    gain.SetParamValueByID(DSP::UIThread, "Gain", ParamValue(2.0f));
    gain.SetParamValueByID(DSP::UIThread, "Mode", ParamValue(2u));
    std::map<XqCore::Private::String, float> floats;
    std::map<XqCore::Private::String, bool> bools;
    std::map<XqCore::Private::String, XqCore::Private::String> enums;
    gain.CollectReadableParams(floats, bools, enums);
    EXPECT_EQ(floats.size(), 1u);
    EXPECT_EQ(floats["Gain"], 2.0f);
    // Stays empty although the element has an "On" parameter, so being registered is not enough to
    // be listed.
    EXPECT_TRUE(bools.empty());
    // Enums are given by label: index 2 reads as "Hard".
    EXPECT_EQ(enums["Mode"], "Hard");

    const DSP::ElementParamInfo info = DSP::ElementParamInfoForIndex(gain, 2);
    const auto& e = std::get<DSP::ElementEnumParamInfo>(info);
    EXPECT_EQ(e.displayName, "Mode");
    EXPECT_EQ(e.defaultIndex, 1u);
    EXPECT_EQ(e.labels.size(), 3u);
    EXPECT_EQ(e.role, 25);
    // An empty variant yields float data with the lower bound above the upper one, a range that
    // holds no value. std::get would throw for another type.
    const auto f = std::get<DSP::ElementFloatParamInfo>(
        DSP::MakeElementParamInfo("Nothing", DSP::ElementParamVariant()));
    EXPECT_EQ(f.lowerBound, 1.0f);
    EXPECT_EQ(f.upperBound, 0.0f);
    // Here an index without a record throws, while GetParamIDForIndex answers it with an empty
    // text.
    EXPECT_THROW(DSP::ElementParamInfoForIndex(gain, 9), std::out_of_range);
}

TEST_F(RoadFixture, ForwardedParameterMirrorsAndDrivesTheOther)
{
    class Front : public DSP::ElementDispatcher {
    public:
        Front(DSP::ElementHost* h, DSP::ElementDispatcher* other)
            : DSP::ElementDispatcher(h, "Front", 48000.0f, DSPTest::kMonoConfig)
        {
            // Default and range are not given here. They come from the target's own "Mix", as the
            // checks for 0.25 and 1 below show.
            registerForwardedParam(0, "Mix", other, "Mix");
            FinishParamRegistration();
        }
    } front(&host, &target);
    DSP::ElementDispatcherParam<float>* p = front.FindFloatParam("Mix");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetDefault(), 0.25f);
    EXPECT_EQ(p->GetRange().max, 1.0f);
    p->SetValue(DSP::UIThread, 0.75f, {0, 1});
    EXPECT_EQ(target.mix, 0.75f);
}

TEST_F(RoadFixture, ProcessingSideDispatchDoesNotAllocate)
{
    GainModule::RegisterFloatParamHandle(&gain, 0).Bind(&target, 0, 0.0f, 1.0f);
    gain.Finish();
    // The handlers append to these lists, and a list that had to grow would be counted as an
    // allocation of the dispatch.
    gain.gainCalls.reserve(1000);
    target.calls.reserve(1000);
    host.processingActive = true;
    // Queued before the counter starts, so only delivery and processing-side changes are measured,
    // not the work of posting.
    for (int i = 0; i < 100; ++i)
        gain.SetParamValueOnThread<float>(DSP::UIThread, 0, float(i % 48) - 24.0f);
    float x[64] = {};
    float* ch[] = {x};
    {
        XqTest::AllocationCounter counter;
        gain.ProcessInPlace(64, ch);
        target.ProcessInPlace(64, ch);
        for (int i = 0; i < 10; ++i)
            gain.SetParamValueOnThread<float>(DSP::DSPThread, 0, float(i));
        EXPECT_EQ(counter.Count(), 0u);
    }
    // The loop ends with 9, which the binding turns into (9 + 24) / 48 = 0.6875.
    EXPECT_EQ(gain.gainDb, 9.0f);
    EXPECT_FLOAT_EQ(target.mix, (9.0f + 24.0f) / 48.0f);
    gain.ServiceCommandQueues();
    target.ServiceCommandQueues();
    EXPECT_EQ(host.posted, host.finished);
}

} // namespace

#include "dsp/element/ElementParamRegistrationData.h"

namespace ParamRoadTests {

namespace {

class Listed : public DSP::ElementDispatcher {
public:
    // m_mix must be set before RegisterParams runs, because the binding in the list asks for it
    // when the initial value is pushed.
    Listed(DSP::ElementHost* host, DSP::ElementDispatcher* mix)
        : DSP::ElementDispatcher(host, "Listed", 48000.0f, DSPTest::kMonoConfig), m_mix(mix)
    {
        DSP::RegisterParams(this, List());
        FinishParamRegistration();
    }
    // One list serves all instances, so it holds no object addresses: storage is given as a member
    // pointer, and the callbacks get the instance as self.
    static const DSP::ElementParamRegistrationData::ParamRegistrations<Listed>& List()
    {
        using namespace DSP::ElementParamRegistrationData;
        static const ParamRegistrations<Listed> list = [] {
            ParamRegistrations<Listed> l;
            Param<Listed, float> depth;
            depth.id = "Depth";
            depth.defaultValue = 0.5f;
            depth.range = {0.0f, 1.0f};
            depth.member = &Listed::depth;
            depth.onProcessing = [](Listed* self, float v) { self->seen = v; };
            depth.paramSpec.units = "%";
            depth.paramSpec.typeCode = 12;
            // Names the target through a function, then its parameter, then the conversion: a
            // Depth of 0.5 arrives as 0.125.
            depth.bindings.push_back({[](Listed* self) { return self->m_mix; },
                                      XqCore::Private::String("Mix"), [](float v) { return v / 4.0f; }});
            l.push_back(depth);
            Param<Listed, bool> on;
            on.id = "On";
            on.defaultValue = true;
            l.push_back(on); // a slot the dispatcher allocates
            return l;
        }();
        return list;
    }
    // Both start away from the default 0.5, so a default that was never delivered would show.
    float depth = 0.0f;
    float seen = -1.0f;

private:
    DSP::ElementDispatcher* m_mix;
};

TEST(ParamRegistrationList, WalksTheListInIndexOrderWithSpecsAndBindings)
{
    TestElementHost host;
    MixModule mix(&host);
    Listed listed(&host, &mix);
    EXPECT_EQ(listed.GetNumParams(), 2u);
    EXPECT_EQ(listed.seen, 0.5f);     // initial value delivered
    EXPECT_FLOAT_EQ(mix.mix, 0.125f); // and pushed through the declared binding
    EXPECT_EQ(listed.GetParamInfo("Depth").units, "%");
    EXPECT_EQ(listed.GetParamInfo("Depth").typeCode, 12u);
    EXPECT_EQ(listed.GetParamIDForIndex(1), "On");
    EXPECT_TRUE(std::get<bool>(listed.GetParamValueByID(DSP::DSPThread, "On")));
    // Without this the UI side of mix would still have its default 0.25. Depth 1.0 forwards 1 / 4
    // = 0.25, which would then count as no change and leave the storage at 0.125.
    mix.SyncParamChanges(); // the pushed value reaches the target's UI side at its next sync
    listed.FindFloatParam("Depth")->SetValue(DSP::UIThread, 1.0f, {0, 1});
    EXPECT_EQ(listed.depth, 1.0f);
    EXPECT_FLOAT_EQ(mix.mix, 0.25f);
}

class Members : public DSP::ElementDispatcher {
public:
    explicit Members(DSP::ElementHost* host)
        : DSP::ElementDispatcher(host, "Members", 48000.0f, DSPTest::kMonoConfig)
    {
        AddParam<float>(0, "Level", value_range<float>{0, 10}, 2.0f, &level, &Members::OnLevel,
                        &Members::OnLevelUI);
        // A bare nullptr has no member function type to choose the overload by, so the cast names
        // it.
        AddParam<bool>(1, "Solo", false, &solo, &Members::OnSolo,
                       static_cast<void (Members::*)(bool)>(nullptr));
        FinishParamRegistration();
    }
    void OnLevel(float v) { processing.push_back(v); }
    void OnLevelUI(float v) { ui.push_back(v); }
    void OnSolo(bool) { ++soloCalls; }
    float level = 0;
    // Starts opposite to the registered default, so the first delivery has something to change.
    bool solo = true;
    int soloCalls = 0;
    std::vector<float> processing, ui;
};

TEST(ParamRegistrationList, MemberFunctionCallbacksAreBoundToTheModule)
{
    TestElementHost host;
    Members m(&host);
    EXPECT_EQ(m.processing, std::vector<float>{2.0f});
    EXPECT_EQ(m.soloCalls, 1);
    // A UI callback takes the change instead of a command: the storage stays until it sends it on.
    m.FindFloatParam("Level")->SetValue(DSP::UIThread, 4.0f, {0, 1});
    // Just the one value: the initial delivery in the constructor called OnLevel but not this
    // callback.
    EXPECT_EQ(m.ui, std::vector<float>{4.0f});
    EXPECT_EQ(m.level, 2.0f);
}

} // namespace

namespace {

TEST(ParamValueSources, ScopedSourceIsTakenByChangesAndRestored)
{
    TestElementHost host;
    MixModule mix(&host);
    {
        // The source lasts as long as the guard, so the inner braces decide where it ends. The
        // change inside names no source and takes this one.
        auto guard = mix.ScopedValueSource(DSP::DSPThread, {1, 0});
        EXPECT_TRUE(mix.GetCurrentValueSource(DSP::DSPThread).valid);
        mix.SetParamValueOnThread<float>(DSP::DSPThread, 0, 0.9f);
    }
    EXPECT_FALSE(mix.GetCurrentValueSource(DSP::DSPThread).valid);
    EXPECT_EQ(mix.calls.back().source, (DSP::ParamValueSource{1, 0}));
    // A thread number that is not in use is answered with an invalid source.
    EXPECT_FALSE(mix.GetCurrentValueSource(7).valid);
}

} // namespace

} // namespace ParamRoadTests
