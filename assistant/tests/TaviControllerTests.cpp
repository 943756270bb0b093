/*
 * Drives the assistant controller through its states and checks which calls it accepts, what it
 * reports and what it asks of the product. Reach puts a fresh rig into a starting state, Fire
 * sends one event, and Describe turns the outcome into text that a table row can hold. The tests
 * after the table follow longer runs: a full recording cycle, a recorder replaced midway,
 * snapshots over several steps, a listener that acts while being notified, and the key-value map.
 * They share no rig; within a test, rig.log keeps what the product functions were asked and
 * rig.reported keeps the states announced, so counts build up from step to step.
 */
#include "assistant/TaviController.h"
#include "assistant/tests/AssistantRig.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using AssistantTest::Describe;
using AssistantTest::Rig;
using AssistantTest::Saved;

// The three Closed values differ in their learned data and in the flag for having closed from
// adjusting. Waiting, Listening and Creating are not restored directly; Reach gets there by
// running the controller.
enum class Start { Closed, ClosedLearnedFromAdjusting, ClosedLearned, Pre, PreLearned, Waiting, Listening, Creating, Adjusting, Specific };
enum class Event { Open, StartWaiting, Cancel, CancelAndForget, Accept, Relearn, Enter, Back, Update };

// Brings a fresh rig into the state; restored states carry learned data 7 and snapshot 5.
void Reach(Rig& rig, Start setup)
{
    // A failed ASSERT_TRUE returns from this lambda only, not from Reach, so the caller has to
    // check for a fatal failure afterwards.
    const auto restore = [&](const Saved& s) { ASSERT_TRUE(rig.controller->Deserialize(AssistantTest::Encode(s))); };
    switch (setup) {
    case Start::Closed:
        break;
    case Start::ClosedLearnedFromAdjusting:
        // The fields are the saved state number, the learned data, the closed-from-adjusting flag
        // and the snapshot, then the page id and its data. Saved numbers are not the public ones:
        // adjusting is saved as 2, but listeners see index 5.
        restore({0, 7, true});
        break;
    case Start::ClosedLearned:
        restore({0, 7, false});
        break;
    case Start::Pre:
        restore({1, std::nullopt, false, 5});
        break;
    case Start::PreLearned:
        restore({1, 7, false, 5});
        break;
    case Start::Adjusting:
        restore({2, 7, false, 5});
        break;
    case Start::Specific:
        restore({3, 7, false, 5, "p", "d"});
        break;
    case Start::Waiting:
    case Start::Listening:
    case Start::Creating:
        // No learned data may be restored here: with it, StartWaiting goes straight to adjusting,
        // as the PreLearned row shows. Snapshot 5 stays with the run, which is why later rows
        // expect 5 to be handed back.
        restore({1, std::nullopt, false, 5});
        ASSERT_TRUE(rig.controller->StartWaiting());
        if (setup != Start::Waiting) {
            ASSERT_TRUE(rig.DriveTo(3));
        }
        // Creating lies beyond Listening, so the rig is driven to public state 3 first and then to
        // 4.
        if (setup == Start::Creating) {
            ASSERT_TRUE(rig.DriveTo(4));
        }
        break;
    }
}

// Returns whether the controller accepted the event. Update returns nothing and counts as
// accepted, so Update rows in the table must say true.
bool Fire(Rig& rig, Event event)
{
    Tavi::TaviController& c = *rig.controller;
    switch (event) {
    case Event::Open:
        return c.Open();
    case Event::StartWaiting:
        return c.StartWaiting();
    case Event::Cancel:
        return c.Cancel();
    case Event::CancelAndForget:
        return c.CancelAndForget();
    case Event::Accept:
        return c.Accept();
    case Event::Relearn:
        return c.Relearn();
    case Event::Enter:
        // Page "q" with data "e" differs from the restored page "p" with "d", so entering from
        // Specific shows up as a change.
        return c.EnterProductSpecificState("q", Daraz::AnyEqualityComparable(std::string("e")));
    case Event::Back:
        return c.Back();
    case Event::Update:
        c.Update();
        return true;
    }
    // Each enumerator returns above; this line covers a value outside the enumeration, where
    // running off the end would be undefined behaviour.
    return false;
}

// The transition table: state, event, product (pre-assistant step, closing policy), whether the
// event applies, the next state and the snapshots handed back to the product during the event.
// "ld" is learned data, "s" the snapshot (5 restored, 1 newly taken), "ua" closed from adjusting.
TEST(AssistantStateMachineThreaded, TransitionTable)
{
    // P keeps learned data on closing and C drops it: Cancel from PreLearned ends with ld=7 under
    // P and ld=- under C. The one row with policy 2 expects the data to be dropped as well.
    constexpr std::uint32_t P = 0, C = 1;
    struct Row {
        Start from;
        Event event;
        // Decides where Back leads: from Waiting it returns to Pre when this is true, and begins
        // waiting again when it is false.
        bool pre;
        std::uint32_t policy;
        bool accepted;
        const char* next;
        std::vector<int> restored;
        // Stays empty unless a row sets it, so learning remains unfinished; the one row with 9
        // lets Creating move on to adjusting.
        std::optional<int> pollAnswer = std::nullopt;
    };
    // Refused rows repeat the starting state as their next state, so they also prove that a
    // refusal leaves the state alone. ClosedLearnedFromAdjusting opens straight into adjusting
    // with its data, while ClosedLearned without the pre-assistant step has to record again.
    const Row rows[] = {
        {Start::Closed, Event::Open, false, P, true, "Waiting r1", {}},
        {Start::Closed, Event::Open, true, P, true, "Pre(ld=-,s=1)", {}},
        {Start::ClosedLearnedFromAdjusting, Event::Open, false, P, true, "UA(ld=7,s=1)", {}},
        {Start::ClosedLearned, Event::Open, true, P, true, "Pre(ld=7,s=1)", {}},
        {Start::ClosedLearned, Event::Open, false, P, true, "Waiting r1", {}},
        {Start::Closed, Event::Cancel, false, P, false, "Closed(ld=-,ua=f)", {}},
        {Start::Closed, Event::Accept, false, P, false, "Closed(ld=-,ua=f)", {}},
        {Start::Closed, Event::Relearn, false, P, false, "Closed(ld=-,ua=f)", {}},
        {Start::Closed, Event::StartWaiting, false, P, false, "Closed(ld=-,ua=f)", {}},
        {Start::Closed, Event::Back, false, P, false, "Closed(ld=-,ua=f)", {}},
        {Start::Closed, Event::Enter, false, P, false, "Closed(ld=-,ua=f)", {}},
        {Start::Closed, Event::Update, false, P, true, "Closed(ld=-,ua=f)", {}},

        {Start::PreLearned, Event::StartWaiting, true, P, true, "UA(ld=7,s=5)", {}},
        {Start::Pre, Event::StartWaiting, true, P, true, "Waiting r1", {}},
        {Start::PreLearned, Event::Enter, true, P, true, "PS(id=q,ld=7,s=5)", {}},
        {Start::PreLearned, Event::Cancel, true, P, true, "Closed(ld=7,ua=f)", {5}},
        {Start::PreLearned, Event::Cancel, true, C, true, "Closed(ld=-,ua=f)", {5}},
        {Start::PreLearned, Event::Back, true, P, false, "Pre(ld=7,s=5)", {}},
        {Start::PreLearned, Event::Accept, true, P, false, "Pre(ld=7,s=5)", {}},
        {Start::PreLearned, Event::Open, true, P, false, "Pre(ld=7,s=5)", {}},

        {Start::Waiting, Event::Cancel, true, P, true, "Closed(ld=-,ua=f)", {5}},
        {Start::Waiting, Event::Back, true, P, true, "Pre(ld=-,s=5)", {5}},
        {Start::Waiting, Event::Back, false, P, true, "Waiting r1", {5}},
        {Start::Waiting, Event::Enter, true, P, false, "Waiting r1", {}},
        {Start::Waiting, Event::Accept, true, P, false, "Waiting r1", {}},
        {Start::Waiting, Event::Update, true, P, true, "Waiting r1", {}},

        {Start::Listening, Event::Cancel, true, P, true, "Closed(ld=-,ua=f)", {5}},
        {Start::Listening, Event::Back, true, P, true, "Pre(ld=-,s=5)", {5}},
        {Start::Listening, Event::Back, false, P, true, "Waiting r1", {5}},
        {Start::Listening, Event::Relearn, true, P, false, "Listening r1", {}},

        {Start::Creating, Event::Update, true, P, true, "Creating", {}},
        {Start::Creating, Event::Update, true, P, true, "UA(ld=9,s=5)", {}, 9},
        {Start::Creating, Event::Cancel, true, P, true, "Closed(ld=-,ua=f)", {5}},
        {Start::Creating, Event::Back, true, P, true, "Pre(ld=-,s=5)", {5}},
        {Start::Creating, Event::Back, false, P, true, "Waiting r1", {5}},

        {Start::Adjusting, Event::Accept, false, P, true, "Closed(ld=7,ua=t)", {}},
        {Start::Adjusting, Event::Accept, false, C, true, "Closed(ld=-,ua=t)", {}},
        {Start::Adjusting, Event::Accept, false, 2, true, "Closed(ld=-,ua=t)", {}},
        {Start::Adjusting, Event::Cancel, false, P, true, "Closed(ld=7,ua=t)", {5}},
        {Start::Adjusting, Event::CancelAndForget, false, P, true, "Closed(ld=-,ua=t)", {5}},
        {Start::Adjusting, Event::Relearn, false, P, true, "Waiting r1", {}},
        {Start::Adjusting, Event::Back, true, P, true, "Pre(ld=7,s=5)", {5}},
        {Start::Adjusting, Event::Back, false, P, true, "Waiting r1", {5}},
        {Start::Adjusting, Event::StartWaiting, false, P, false, "UA(ld=7,s=5)", {}},
        {Start::Adjusting, Event::Enter, false, P, false, "UA(ld=7,s=5)", {}},
        {Start::Adjusting, Event::Update, false, P, true, "UA(ld=7,s=5)", {}},

        {Start::Specific, Event::Enter, true, P, true, "PS(id=q,ld=7,s=5)", {}},
        {Start::Specific, Event::Accept, true, P, true, "Closed(ld=7,ua=f)", {}},
        {Start::Specific, Event::Cancel, true, P, true, "Closed(ld=7,ua=f)", {5}},
        {Start::Specific, Event::Cancel, true, C, true, "Closed(ld=-,ua=f)", {5}},
        {Start::Specific, Event::Back, true, P, true, "Pre(ld=7,s=5)", {5}},
        {Start::Specific, Event::Back, false, P, true, "Waiting r1", {5}},
        {Start::Specific, Event::Relearn, true, P, false, "PS(id=p,ld=7,s=5)", {}},
    };
    int line = 0;
    for (const Row& row : rows) {
        // Counted from 1 and printed with each failure, so a row added in the middle renumbers
        // those after it.
        ++line;
        Rig rig({row.pre, row.policy});
        Reach(rig, row.from);
        // Fatal assertions inside Reach end only that function; without this check the event would
        // be fired from the wrong state.
        if (testing::Test::HasFatalFailure())
            return;
        // Set only after Reach, so that an answer cannot end the learning while the rig is still
        // on its way to Creating.
        rig.log.pollAnswer = row.pollAnswer;
        // Snapshots handed back on the way to the starting state must not count towards the event
        // under test.
        rig.log.restored.clear();
        const std::string before = Describe(rig);
        const std::size_t reportsBefore = rig.reported.size();
        const bool accepted = Fire(rig, row.event);
        EXPECT_EQ(accepted, row.accepted) << "row " << line;
        EXPECT_EQ(Describe(rig), row.next) << "row " << line;
        EXPECT_EQ(rig.log.restored, row.restored) << "row " << line;
        if (!accepted) {
            EXPECT_EQ(rig.reported.size(), reportsBefore) << "row " << line << ": a refused event reports nothing";
        } else if (before.substr(0, 7) != std::string(row.next).substr(0, 7)) {
            // Seven characters hold the state name and, for short names, some of the data.
            // "PS(id=p" against "PS(id=q" therefore counts as a change and needs exactly one
            // report, while "Pre(ld=" hides the learned data. Accepted rows whose prefix stays the
            // same are not checked for reports.
            EXPECT_EQ(rig.reported.size(), reportsBefore + 1) << "row " << line;
        }
    }
}

// A whole cycle through the recorder, with every report in order and the recording handed over.
TEST(AssistantStateMachineThreaded, CycleRecordsLearnsOnceAndReportsEachStep)
{
    Rig rig;
    EXPECT_TRUE(rig.Public(0));
    EXPECT_TRUE(rig.controller->Open());
    // A second Open is refused, and the counts of 1 below prove that it neither asked for the
    // recorder again nor took another snapshot.
    EXPECT_FALSE(rig.controller->Open());
    EXPECT_EQ(rig.log.recorderCalls, 1);
    EXPECT_EQ(rig.log.taken, 1);
    EXPECT_EQ(rig.recorder->GetNumRequests(), 1u);
    ASSERT_TRUE(rig.DriveTo(4));
    ASSERT_EQ(rig.log.learnedFrom.size(), 1u);
    EXPECT_EQ(rig.log.learnedFrom[0]->GetNumSamples(), 480);
    EXPECT_EQ(rig.recorder->GetNumRequests(), 0u) << "the served request is withdrawn";
    // Without an answer each Update polls once and the state stays at creating, so no further
    // report may appear in the list checked below.
    for (int i = 0; i < 3; ++i)
        rig.controller->Update();
    EXPECT_EQ(rig.log.polls, 3);
    // The fourth poll gets the answer and ends the learning. The second Update then finds the
    // controller in adjusting and does not poll, so the count stops at 3 + 1 = 4.
    rig.log.pollAnswer = 11;
    rig.controller->Update();
    rig.controller->Update();
    EXPECT_EQ(rig.log.polls, 4);
    // The initial Closed state is not in the list, since only changes are reported, and creating
    // appears once in spite of the repeated updates.
    const std::vector<Tavi::State> expected{Tavi::State::WaitingForAudio{}, Tavi::State::Listening{},
                                            Tavi::State::CreatingSuggestions{},
                                            Tavi::State::UserAdjustment{Tavi::LearnedData{11}}};
    EXPECT_EQ(rig.reported, expected);
    EXPECT_EQ(rig.controller->GetStateReporter().GetValue(), expected.back());
    EXPECT_EQ(rig.log.learnedFrom.size(), 1u);
    EXPECT_TRUE(rig.log.restored.empty());
}

// A recorder rebuilt mid-recording: the next Update asks the new one; only leaving Listening reports.
TEST(AssistantStateMachineThreaded, UpdateRestartsARecordingWhoseRecorderIsGone)
{
    Rig rig;
    ASSERT_TRUE(rig.controller->Open());
    rig.NewRecorder();
    const std::size_t reports = rig.reported.size();
    // The controller finds its recorder gone and fetches the new one, which raises the recorder
    // calls from 1 to 2 and places a fresh request.
    rig.controller->Update();
    EXPECT_EQ(rig.log.recorderCalls, 2);
    EXPECT_EQ(rig.recorder->GetNumRequests(), 1u);
    EXPECT_EQ(rig.reported.size(), reports) << "still waiting: nothing new to report";
    rig.controller->Update();
    EXPECT_EQ(rig.log.recorderCalls, 2) << "the new recorder lives";

    ASSERT_TRUE(rig.DriveTo(3));
    rig.NewRecorder();
    // Losing the recorder while listening throws the controller back to waiting, public state 2.
    // That is a real change, so unlike the first replacement it has to be reported.
    rig.controller->Update();
    EXPECT_TRUE(rig.Public(2));
    EXPECT_EQ(rig.reported.back(), Tavi::State(Tavi::State::WaitingForAudio{}));
    EXPECT_EQ(rig.recorder->GetNumRequests(), 1u);
    // The cycle goes on with the new recorder, and the first snapshot is still the one restored.
    ASSERT_TRUE(rig.DriveTo(4));
    EXPECT_TRUE(rig.controller->Cancel());
    EXPECT_EQ(rig.log.restored, std::vector<int>{1});
}

// The snapshot taken on opening travels through Back, Relearn and learning and is restored each time.
TEST(AssistantStateMachineThreaded, SnapshotIsTakenOnceAndRestoredOnEveryStepBack)
{
    Rig rig({true, 0});
    ASSERT_TRUE(rig.controller->Open());
    ASSERT_TRUE(rig.controller->StartWaiting());
    // The first hand-back of snapshot 1. The controller has to keep it, because the Cancel at the
    // end must hand back the same one again.
    EXPECT_TRUE(rig.controller->Back());
    ASSERT_TRUE(rig.controller->StartWaiting());
    ASSERT_TRUE(rig.DriveTo(4));
    rig.log.pollAnswer = 3;
    rig.controller->Update();
    // Relearn applies in adjusting, which is why an answer and an Update come first. It hands back
    // no snapshot itself, so the list holds two entries: one from Back and one from Cancel.
    ASSERT_TRUE(rig.controller->Relearn());
    EXPECT_TRUE(rig.controller->Cancel());
    EXPECT_EQ(rig.log.taken, 1);
    EXPECT_EQ(rig.log.restored, (std::vector<int>{1, 1}));

    // Without the pre-assistant step Back starts waiting again. Cancel must then withdraw that new
    // request too, so that the recorder ends with none.
    Rig plain({false, 0, false});
    ASSERT_TRUE(plain.controller->Open());
    EXPECT_TRUE(plain.controller->Back());
    EXPECT_TRUE(plain.controller->Cancel());
    EXPECT_EQ(plain.recorder->GetNumRequests(), 0u);
}

// An empty product function throws before anything changes.
TEST(AssistantStateMachineThreaded, MissingProductFunctionsThrowAndChangeNothing)
{
    // Its functions are left unset, and calling an empty std::function throws
    // std::bad_function_call.
    Tavi::ProductInterface product;
    Tavi::TaviController controller(std::move(product));
    EXPECT_THROW((void)controller.Open(), std::bad_function_call);
    EXPECT_EQ(controller.GetStateReporter().GetValue(), Tavi::State(Tavi::State::Closed{}));
    // Cancel is refused in Closed, so this confirms from the outside that the failed Open left
    // nothing half open.
    EXPECT_FALSE(controller.Cancel());
}

// A listener that accepts while it hears of the result: every listener hears of UserAdjustment
// before any hears of Closed.
TEST(AssistantStateMachineThreaded, ListenerMayActInsideANotification)
{
    Rig rig({false, 0});
    std::vector<std::string> heard;
    bool acceptResult = false;
    Trackable tracker;
    auto& signal = rig.controller->GetStateReporter().GetValueChangedSignal();
    signal.Connect(tracker, [&](const Tavi::State& s) {
        heard.push_back("a" + std::to_string(s.index()));
        if (s.Is<Tavi::State::UserAdjustment>())
            acceptResult = rig.controller->Accept();
    });
    signal.Connect(tracker, [&](const Tavi::State& s) { heard.push_back("b" + std::to_string(s.index())); });
    // Restoring the adjusting state is itself a change of value, so it sets off the first
    // notification and, through it, the nested Accept.
    ASSERT_TRUE(rig.controller->Deserialize(AssistantTest::Encode({2, 7, false, 5})));
    EXPECT_TRUE(acceptResult);
    // The letter names the listener and the digit the state's index, 5 for adjusting and 0 for
    // closed. If the nested change were delivered at once, "a0" and "b0" would come before "b5".
    EXPECT_EQ(heard, (std::vector<std::string>{"a5", "b5", "a0", "b0"}));
    EXPECT_EQ(Describe(rig), "Closed(ld=7,ua=t)");
}

TEST(AssistantController, KeyValueMapOffersTheActionsAndTheState)
{
    Rig rig({true, 0});
    Controller::KeyValueCodingMap map = rig.controller->GetKeyValueCoding();
    // The whole set is compared, so a new action in the map needs an entry here. CancelAndForget
    // and Update are not offered.
    const std::set<XqCore::Private::String> keys{"accept", "back", "cancel", "enterProductSpecificState",
                                                 "open", "relearn", "startWaiting", "state"};
    EXPECT_EQ(map.ListKeys(), keys);
    using Action = std::function<void()>;
    using Enter = std::function<void(std::string, Daraz::AnyEqualityComparable)>;
    (*map.LookupKey("cancel").GetAs<Action>())();
    // The action returns nothing, so a refused Cancel on a closed controller can be seen only by
    // the missing report.
    EXPECT_TRUE(rig.reported.empty());
    // Compared by address: the map hands out the controller's own reporter and not a copy of its
    // value.
    EXPECT_EQ(map.LookupKey("state").GetAs<Controller::ValueReporter<Tavi::State>>(),
              &rig.controller->GetStateReporter());
    Controller::KeyValueCodingMap again = rig.controller->GetKeyValueCoding();
    // Both maps lead to the same action object, again compared by address, so an action is not
    // built anew for each map.
    EXPECT_EQ(again.LookupKey("open").GetAs<Action>(), map.LookupKey("open").GetAs<Action>());

    (*map.LookupKey("open").GetAs<Action>())();
    EXPECT_TRUE(rig.Public(1));
    (*map.LookupKey("enterProductSpecificState").GetAs<Enter>())("page", Daraz::AnyEqualityComparable(4));
    // A second controller takes the same steps by direct calls and serves as the yardstick; equal
    // states mean the map passed on both the page id and its data.
    Rig direct({true, 0});
    ASSERT_TRUE(direct.controller->Open());
    ASSERT_TRUE(direct.controller->EnterProductSpecificState("page", Daraz::AnyEqualityComparable(4)));
    EXPECT_EQ(rig.controller->GetStateReporter().GetValue(), direct.controller->GetStateReporter().GetValue());
    // The same page again changes the state object but reports nothing.
    const std::size_t reports = rig.reported.size();
    (*map.LookupKey("enterProductSpecificState").GetAs<Enter>())("page", Daraz::AnyEqualityComparable(4));
    EXPECT_EQ(rig.reported.size(), reports);
    (*map.LookupKey("back").GetAs<Action>())();
    // Back returns the snapshot taken when the map's open action ran, so actions and direct calls
    // work on one controller state.
    EXPECT_EQ(rig.log.restored, std::vector<int>{1});
}

} // namespace
