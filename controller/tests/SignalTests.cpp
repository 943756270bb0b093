/*
 * Checks how signals deliver values to connected slots when slots emit, connect, disconnect, throw
 * or destroy things in the middle of a pass. An Emit made inside a slot is queued: the current
 * pass runs to its end, then the queued passes follow in the order requested. The table-driven
 * cases compare a text log written by their slots, while the standalone tests cover argument
 * copying, lifetimes, exceptions, forwarding between signals, blocking and destruction notices.
 * Slots capture locals by reference, so logs, trackers and handles must be in place before the
 * emission that uses them.
 */
#include "controller/DestructorObserver.h"
#include "controller/Signal.h"

#include <boost/function.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace SignalTests {

namespace {

// Derives from Trackable so that a connection to a member function can follow the lifetime of the
// object itself. The log pointer must be set before the first emission, because the methods
// dereference it unchecked.
struct Listener : Trackable {
    std::vector<std::string>* log = nullptr;
    std::string name;
    void OnValue(int v) { log->push_back(name + std::to_string(v)); }
    void OnAnything() { log->push_back(name + "!"); }
    void OnBound(unsigned v) { log->push_back(name + "#" + std::to_string(v)); }
};

using Log = std::vector<std::string>;

// Each case builds a signal of int with slots that log "<slot><value>", drives it, and checks the log.
struct EmissionCase {
    const char* name;
    // Does both the connecting and the emitting on a signal and log that are new for the case, so
    // nothing from one case reaches the next through them.
    std::function<void(Signal<int>&, Log&)> run;
    Log expected;
};

// Printed by name: gtest would print the case's bytes (pointers, padding) into the test names.
void PrintTo(const EmissionCase& c, std::ostream* os)
{
    *os << c.name;
}

class SignalEmission : public ::testing::TestWithParam<EmissionCase> {};

TEST_P(SignalEmission, DeliversInTheDocumentedOrder)
{
    // The whole log is compared at the end, so a missing, extra or misplaced call fails the case,
    // not just a wrong value.
    Signal<int> signal;
    Log log;
    GetParam().run(signal, log);
    EXPECT_EQ(GetParam().expected, log);
}

EmissionCase Cases[] = {
    {"NoConnections", [](Signal<int>& s, Log&) { s.Emit(1); }, {}},
    {"NestedEmissionsNeverInterleave",
     [](Signal<int>& s, Log& log) {
         // Static storage lets the tracker outlive the signal, which belongs to the test body and
         // is still alive when this function returns.
         static Trackable t;
         s.Connect(t, [&log](int v) { log.push_back("a" + std::to_string(v)); });
         s.Connect(t, [&log, &s](int v) {
             log.push_back("b" + std::to_string(v));
             if (v == 1) {
                 // Both calls return before any slot has seen 2 or 3. Slot c still gets 1 first,
                 // then the passes for 2 and 3 run whole, one after the other.
                 s.Emit(2);
                 s.Emit(3);
             }
         });
         s.Connect(t, [&log](int v) { log.push_back("c" + std::to_string(v)); });
         s.Emit(1);
     },
     {"a1", "b1", "c1", "a2", "b2", "c2", "a3", "b3", "c3"}},
    {"SlotConnectedDuringPassSkippedButSeesQueuedEmission",
     [](Signal<int>& s, Log& log) {
         static Trackable t;
         s.Connect(t, [&log, &s](int v) {
             log.push_back("a" + std::to_string(v));
             if (v == 1) {
                 s.Emit(2);
                 // Connected after Emit(2) was requested, yet before that pass starts. The slot
                 // misses 1, whose pass is already running, but receives 2. The v == 1 test keeps
                 // the second pass from connecting another one.
                 s.Connect(t, [&log](int w) { log.push_back("late" + std::to_string(w)); });
             }
         });
         s.Emit(1);
     },
     {"a1", "a2", "late2"}},
    {"TrackerDestroyedByEarlierSlotIsSkipped",
     [](Signal<int>& s, Log& log) {
         static Trackable keep;
         static auto victim = std::make_unique<Trackable>();
         s.Connect(keep, [&log](int v) {
             log.push_back("killer" + std::to_string(v));
             // Ends the tracker before its slot's turn in the same pass, so "victim1" must not
             // appear. On the second emission the pointer is already null and the reset does
             // nothing.
             victim.reset();
         });
         s.Connect(*victim, [&log](int v) { log.push_back("victim" + std::to_string(v)); });
         s.Connect(keep, [&log](int v) { log.push_back("after" + std::to_string(v)); });
         s.Emit(1);
         s.Emit(2);
     },
     {"killer1", "after1", "killer2", "after2"}},
    {"DisconnectBeforeTurnStopsTheCall",
     [](Signal<int>& s, Log& log) {
         static Trackable t;
         static Connection second;
         s.Connect(t, [&log](int v) {
             log.push_back("a" + std::to_string(v));
             // The handle is filled in after this slot is connected but before Emit, so it already
             // refers to slot b here. The check made at b's turn sees the disconnection.
             second.Disconnect();
         });
         second = s.Connect(t, [&log](int v) { log.push_back("b" + std::to_string(v)); });
         s.Emit(1);
     },
     {"a1"}},
    {"DiscardedConnectionStaysConnected",
     [](Signal<int>& s, Log& log) {
         // The returned handle is thrown away at once. Destroying a Connection does not disconnect
         // its slot, so 5 still arrives.
         static Trackable t;
         (void)s.Connect(t, [&log](int v) { log.push_back("a" + std::to_string(v)); });
         s.Emit(5);
     },
     {"a5"}},
    {"ConnectionMadeDuringPassCanBeDisconnectedBeforeTheQueuedEmission",
     [](Signal<int>& s, Log& log) {
         static Trackable t;
         s.Connect(t, [&log, &s](int v) {
             log.push_back("a" + std::to_string(v));
             if (v == 1) {
                 Connection late = s.Connect(t, [&log](int w) { log.push_back("late" + std::to_string(w)); });
                 s.Emit(2);
                 // Comes after Emit(2) was queued and still counts: a disconnection is honoured
                 // when the queued pass runs, unlike a block, which is judged at the request.
                 late.Disconnect();
             }
         });
         s.Emit(1);
     },
     {"a1", "a2"}},
    {"ConnectionMadeDuringPassCanBeBlockedForTheQueuedEmission",
     [](Signal<int>& s, Log& log) {
         static Trackable t;
         static Connection late;
         static std::unique_ptr<ConnectionBlock> block;
         s.Connect(t, [&log, &s](int v) {
             log.push_back("a" + std::to_string(v));
             if (v == 1) {
                 late = s.Connect(t, [&log](int w) { log.push_back("late" + std::to_string(w)); });
                 // The guard covers the request for 2 but is gone before the request for 3. The
                 // late slot therefore misses 2, although its block has ended by the time that
                 // pass runs, and receives 3.
                 block = std::make_unique<ConnectionBlock>(&late, true);
                 s.Emit(2);
                 block.reset();
                 s.Emit(3);
             }
         });
         s.Emit(1);
     },
     {"a1", "a2", "a3", "late3"}},
    {"MemberForms",
     [](Signal<int>& s, Log& log) {
         static Listener l;
         l.log = &log;
         l.name = "m";
         // Three ways to bind a member for one emission of 4: OnValue takes the emitted value,
         // OnAnything drops it, and OnBound gets the 7 given at connection time instead.
         s.Connect(&Listener::OnValue, &l);
         s.Connect(&Listener::OnAnything, &l);
         s.Connect(&Listener::OnBound, &l, 7u);
         s.Emit(4);
     },
     {"m4", "m!", "m#7"}},
};

// The case names become part of the test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Signal, SignalEmission, ::testing::ValuesIn(Cases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(Signal, QueuedConstReferenceArgumentIsCopiedWhenQueued)
{
    Signal<const std::string&> s;
    Trackable t;
    std::vector<std::string> seen;
    std::string variable = "first";
    s.Connect(t, [&](const std::string& v) {
        seen.push_back(v);
        if (v == "first") {
            // In the first pass v refers to variable itself, which is why the value is recorded
            // before this change. Emit copies "second" into the queue, so the later "changed" does
            // not reach the second pass.
            variable = "second";
            s.Emit(variable);
            variable = "changed";
        }
    });
    s.Emit(variable);
    EXPECT_EQ((std::vector<std::string>{"first", "second"}), seen);
}

// Slots of one pass share the emitted objects: a reference argument is the emitter's own object,
// and a queued emission's copy is shared by the slots of its pass.
TEST(Signal, SlotsOfAPassShareTheReferencedObject)
{
    Signal<int&> s;
    Trackable t;
    std::vector<int> seen;
    s.Connect(t, [&](int& v) {
        seen.push_back(v);
        v += 10;
        // Holds only in the first pass, where 1 becomes 11. The second slot then sees 11. The
        // queued copy of 100 becomes 110 for the second slot, unaffected by the local being set to
        // -1.
        if (v == 11) {
            int queued = 100;
            s.Emit(queued);
            queued = -1;
        }
    });
    s.Connect(t, [&](int& v) { seen.push_back(v); });
    int value = 1;
    s.Emit(value);
    EXPECT_EQ(11, value) << "the queued pass works on its own copy";
    EXPECT_EQ((std::vector<int>{1, 11, 100, 110}), seen);
}

// A slot that ends its own connection finishes its call with its captures intact, and is not
// called again; its function object goes once the pass is over.
TEST(Signal, SlotDisconnectingItselfFinishesItsCall)
{
    Signal<int> s;
    Trackable t;
    std::vector<std::string> seen;
    auto witness = std::make_shared<std::string>("a slot's captured text, long enough for the heap");
    std::weak_ptr<std::string> watch = witness;
    Connection self;
    self = s.Connect(t, [&, witness](int v) {
        self.Disconnect();
        s.Emit(v + 1);
        seen.push_back(*witness + std::to_string(v));
    });
    // Leaves the slot's own capture as the last owner of the text, so the weak pointer expires
    // exactly when the function object is destroyed.
    witness.reset();
    s.Emit(1);
    EXPECT_EQ((std::vector<std::string>{"a slot's captured text, long enough for the heap1"}), seen);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(0u, s.RecordCount());
}

// The slot queues 2 and then destroys the signal, in that order because s is null afterwards. The
// running pass still reaches the second slot with 10, and the queued pass gives 2 and 20.
TEST(Signal, DestroyedInsideItsOwnSlotFinishesPassAndQueue)
{
    auto s = std::make_unique<Signal<int>>();
    Trackable t;
    std::vector<int> seen;
    auto witness = std::make_shared<int>(0);
    std::weak_ptr<int> watch = witness;
    s->Connect(t, [&, witness](int v) {
        seen.push_back(v);
        if (v == 1) {
            s->Emit(2);
            s.reset();
        }
    });
    s->Connect(t, [&](int v) { seen.push_back(10 * v); });
    witness.reset();
    s->Emit(1);
    EXPECT_EQ((std::vector<int>{1, 10, 2, 20}), seen);
    EXPECT_TRUE(watch.expired()) << "slot functions go with the state after the emission";
}

// The exception leaves Emit and takes the rest of the pass with it: no 10 is logged. The later
// Emit(3) logs just 3 and 30, which shows that the queued 2 was discarded and not kept for the
// next emission.
TEST(Signal, ThrowingSlotLeavesSignalIdleAndUsable)
{
    Signal<int> s;
    Trackable t;
    std::vector<int> seen;
    s.Connect(t, [&](int v) {
        seen.push_back(v);
        if (v == 1) {
            s.Emit(2);
            throw std::runtime_error("slot failed");
        }
    });
    s.Connect(t, [&](int v) { seen.push_back(10 * v); });
    EXPECT_THROW(s.Emit(1), std::runtime_error);
    EXPECT_FALSE(s.IsEmitting());
    EXPECT_EQ((std::vector<int>{1}), seen) << "later slots and the queued emission are dropped";
    s.Emit(3);
    EXPECT_EQ((std::vector<int>{1, 3, 30}), seen);
}

TEST(Signal, ConnectionMadeInThrowingPassSurvives)
{
    Signal<int> s;
    Trackable t;
    std::vector<int> seen;
    s.Connect(t, [&](int v) {
        if (v == 1) {
            s.Connect(t, [&](int w) { seen.push_back(w); });
            throw std::runtime_error("x");
        }
    });
    // The new slot is connected before the throw and is not rolled back. On Emit(2) the first slot
    // does nothing, so the single 2 in the log comes from the new one.
    EXPECT_THROW(s.Emit(1), std::runtime_error);
    s.Emit(2);
    EXPECT_EQ((std::vector<int>{2}), seen);
}

TEST(Signal, EmptySlotRaisesBadFunctionCall)
{
    Signal<int> s;
    Trackable t;
    // Connecting an empty function is accepted; the error surfaces at Emit. The try block is used
    // in place of EXPECT_THROW so that the message can be checked too.
    s.Connect(t.GetToken(), boost::function<void(int)>());
    try {
        s.Emit(1);
        FAIL() << "no exception";
    } catch (const boost::bad_function_call& e) {
        EXPECT_STREQ("call to empty boost::function", e.what());
    }
    EXPECT_FALSE(s.IsEmitting());
}

TEST(Signal, ForwardingStopsWhenTargetIsDestroyed)
{
    Signal<float> source;
    auto target = std::make_unique<Signal<const float&>>();
    Trackable t;
    std::vector<float> seen;
    target->Connect(t, [&](const float& v) { seen.push_back(v); });
    // The target signal serves as both the slot and its own tracker, so destroying it is enough to
    // end the forwarding. The source can go on emitting without an explicit disconnect.
    source.Connect(*target);
    source.Emit(1.5f);
    target.reset();
    source.Emit(2.5f);
    EXPECT_EQ((std::vector<float>{1.5f}), seen);
}

TEST(Signal, NoArgumentSignalForwardsBoundValue)
{
    Signal<> source;
    Signal<unsigned int> target;
    Trackable t;
    std::vector<unsigned> seen;
    target.Connect(t, [&](unsigned v) { seen.push_back(v); });
    source.Connect(target, 42u);
    source.Emit();
    EXPECT_EQ((std::vector<unsigned>{42}), seen);
}

TEST(Signal, ForwardingToASignalWithoutArgumentsDropsTheValue)
{
    Signal<const float&> source;
    auto target = std::make_unique<Signal<>>();
    Trackable t;
    int calls = 0;
    target->Connect(t, [&] { ++calls; });
    source.Connect(*target);
    source.Emit(0.5f);
    target.reset();
    source.Emit(0.25f);
    EXPECT_EQ(calls, 1);
}

TEST(Signal, DisconnectIsIdempotentAndSafeAfterSignalDies)
{
    auto s = std::make_unique<Signal<int>>();
    Trackable t;
    int calls = 0;
    Connection c = s->Connect(t, [&](int) { ++calls; });
    // Copies of a handle refer to the same connection: disconnecting through c is visible through
    // copy. The last call goes through copy after the signal is gone and must do nothing.
    Connection copy = c;
    EXPECT_TRUE(c.IsConnected());
    c.Disconnect();
    c.Disconnect();
    s->Emit(1);
    EXPECT_EQ(0, calls);
    EXPECT_FALSE(copy.IsConnected());
    s.reset();
    copy.Disconnect();
}

TEST(Signal, DeadRecordsAreRemovedLazily)
{
    Signal<int> s;
    Trackable keep;
    {
        Trackable gone;
        for (int i = 0; i < 10; ++i)
            s.Connect(gone, [](int) {});
    }
    EXPECT_EQ(10u, s.RecordCount()) << "nothing happens when a tracker dies";
    // The ten dead records are still counted up to here. The test checks the count after both a
    // Connect and an Emit, so it does not settle which of the two removes them.
    s.Connect(keep, [](int) {});
    s.Emit(0);
    EXPECT_EQ(1u, s.RecordCount());
}

TEST(ConnectionBlock, SkipsBlockedConnectionAndRestoresIt)
{
    Signal<int> s;
    Trackable t;
    std::vector<std::string> log;
    Connection a = s.Connect(t, [&](int v) { log.push_back("a" + std::to_string(v)); });
    s.Connect(t, [&](int v) { log.push_back("b" + std::to_string(v)); });
    {
        ConnectionBlock block(&a, true);
        EXPECT_TRUE(block.IsActive());
        s.Emit(1);
        {
            ConnectionBlock second(&a, true);
            // A guard that finds the connection already blocked stays inactive, and its destructor
            // must not lift the block. The missing "a2" proves that a is still blocked after this
            // scope.
            EXPECT_FALSE(second.IsActive()) << "the block belongs to the first guard";
        }
        s.Emit(2);
        ConnectionBlock off(&a, false);
        EXPECT_FALSE(off.IsActive());
    }
    s.Emit(3);
    EXPECT_EQ((std::vector<std::string>{"b1", "b2", "a3", "b3"}), log);
}

TEST(ConnectionBlock, BlockingIsJudgedWhenTheEmissionIsRequested)
{
    Signal<int> s;
    Trackable t;
    std::vector<std::string> log;
    Connection b;
    std::unique_ptr<ConnectionBlock> guard;
    s.Connect(t, [&](int v) {
        log.push_back("a" + std::to_string(v));
        if (v == 1) {
            // The block starts and ends within slot a's first call, before b's turn, so b1 is
            // still delivered.
            guard = std::make_unique<ConnectionBlock>(&b, true);
            s.Emit(2); // b blocked at request: skipped even though the block ends first
            guard.reset();
            s.Emit(3);
        }
    });
    b = s.Connect(t, [&](int v) { log.push_back("b" + std::to_string(v)); });
    s.Emit(1);
    EXPECT_EQ((std::vector<std::string>{"a1", "b1", "a2", "a3", "b3"}), log);
}

TEST(DestructorObserver, AnnouncesDestructionOnce)
{
    Trackable t;
    int calls = 0;
    {
        DestructorObserver observed;
        // The tracker and the counter live outside the scope, so they are still valid when the
        // observer's destructor emits.
        observed.DestroyedSignal().Connect(t, [&] { ++calls; });
    }
    EXPECT_EQ(1, calls);
}

} // namespace

} // namespace SignalTests
