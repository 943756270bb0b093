#include "canvas/core/SimpleTimer.h"
#include "canvas/core/tests/WindowFixture.h"
#include "controller/CanvasUICodeToken.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

using namespace CanvasTest;
using UI::Window;

// Logs "name id" for every timer it gets and runs an optional action.
class Ticking : public TestWindow {
public:
    Ticking(UI::Frame* f, const char* name, std::vector<std::string>& log)
        : TestWindow(f, nullptr, name), m_log(log)
    {
    }
    void OnTimer(unsigned id) override
    {
        m_log.push_back(GetName().StdString() + " " + std::to_string(id));
        if (action)
            action(id);
    }
    std::function<void(unsigned)> action;

private:
    std::vector<std::string>& m_log;
};

struct TimerScene : Scene {
    std::uint64_t now = 1000;
    std::vector<std::string> log;
    TimerScene()
    {
        canvas.SetClock([this] { return now; });
    }
    std::vector<unsigned> Ids() const { return canvas.GetTimers().GetIds(); }
    void Pass(std::uint64_t advance)
    {
        now += advance;
        log.clear();
        canvas.ProcessTimers();
    }
};

// A target that invalidates nothing, so that only its animation wakes the master update.
struct QuietTarget : UI::AnimationTarget {
    void SetAnimatedAlpha(std::uint8_t) override {}
    void SetAnimatedGeometry(int, int, int, int) override {}
};

// What in the scene's frame wakes a resting master update: an invalidation, a layout request and
// a 50 ms animation of `quiet`.
std::vector<std::pair<const char*, std::function<void()>>> FrameWakes(TimerScene& s, QuietTarget& quiet)
{
    return {
        {"invalidation", [&s] { s.frame.InvalidateRect(nullptr, {0, 9, 0, 9}, false); }},
        {"layout", [&s] { s.frame.SetNeedsGlassLayout(); }},
        {"animation",
         [&s, &quiet] {
             s.frame.GetWindowAnimator().AnimateAlpha(std::nullopt, &quiet, 0, 255, 50, std::nullopt, std::nullopt);
         }},
    };
}

TEST(CanvasTimers, IdsAreReusedLowestFirst)
{
    TimerScene s;
    auto* w = new Ticking(&s.frame, "w", s.log);
    EXPECT_EQ(s.canvas.SetTimer(w, 10, false), 1u);
    EXPECT_EQ(s.canvas.SetTimer(w, 20, false), 2u);
    EXPECT_EQ(s.frame.SetTimer(w, 30), 3u);
    s.canvas.KillTimer(2);
    s.canvas.KillTimer(7);
    EXPECT_EQ(s.Ids(), (std::vector<unsigned>{1, 3}));
    EXPECT_EQ(s.canvas.SetTimer(w, 20, false), 2u);
    EXPECT_EQ(s.Ids(), (std::vector<unsigned>{1, 2, 3}));
    EXPECT_EQ(s.canvas.SetTimer(nullptr, 5, false), 0u);
    EXPECT_EQ(s.frame.SetTimer(nullptr, 5), 0u);

    // Due timers fire at most once a pass, counting from the pass in which they fired.
    s.Pass(9);
    EXPECT_TRUE(s.log.empty());
    s.Pass(1);
    EXPECT_EQ(s.log, (std::vector<std::string>{"w 1"}));
    s.Pass(100);
    EXPECT_EQ(s.log, (std::vector<std::string>{"w 1", "w 2", "w 3"}));
    s.Pass(9);
    EXPECT_TRUE(s.log.empty());

    // A destroyed window takes its timers with it; killing their ids later changes nothing.
    auto* other = new Ticking(&s.frame, "other", s.log);
    EXPECT_EQ(s.canvas.SetTimer(other, 0, false), 4u);
    delete w;
    EXPECT_EQ(s.Ids(), std::vector<unsigned>{4});
    s.canvas.KillTimer(1);
    s.Pass(0);
    EXPECT_EQ(s.log, std::vector<std::string>{"other 4"});
    s.Pass(0);
    EXPECT_EQ(s.log, std::vector<std::string>{"other 4"});
}

TEST(CanvasTimers, ChangesDuringThePass)
{
    TimerScene s;
    auto* a = new Ticking(&s.frame, "a", s.log);
    auto* b = new Ticking(&s.frame, "b", s.log);
    const unsigned oneShot = s.canvas.SetTimer(a, 0, true);
    const unsigned killer = s.canvas.SetTimer(a, 0, false);
    s.canvas.SetTimer(b, 0, false);
    // Timer 2 kills itself and starts another (which takes the free id 1 and shifts the list).
    unsigned started = 0;
    a->action = [&](unsigned id) {
        if (id == killer) {
            s.canvas.KillTimer(killer);
            started = s.canvas.SetTimer(b, 0, false);
        }
    };
    s.Pass(0);
    EXPECT_EQ(s.log, (std::vector<std::string>{"a 1", "a 2", "b 3"}));
    EXPECT_EQ(oneShot, 1u);
    EXPECT_EQ(started, 1u);
    EXPECT_EQ(s.Ids(), (std::vector<unsigned>{1, 3}));
    // The timer set during the pass fires in the next one.
    a->action = nullptr;
    s.Pass(0);
    EXPECT_EQ(s.log, (std::vector<std::string>{"b 1", "b 3"}));

    // A window destroyed in its own timer call: the pass goes on with the next record.
    auto* c = new Ticking(&s.frame, "c", s.log);
    s.canvas.SetTimer(c, 0, false);
    b->action = [&](unsigned id) {
        if (id == 1)
            delete b;
    };
    s.Pass(0);
    EXPECT_EQ(s.log, (std::vector<std::string>{"b 1", "c 2"}));
    EXPECT_EQ(s.Ids(), std::vector<unsigned>{2});
}

// A fake tick source drives the master timer; the master update runs the host's callback, every
// frame's tick, the timers and the help steps, in that order, and never nests.
TEST(CanvasTimers, MasterUpdateOrder)
{
    struct Designer : UI::FrameDesignObserver {
        explicit Designer(std::vector<std::string>& log) : log(log) {}
        void WindowCreated(Window*) override {}
        void WindowAttached(Window*) override {}
        void WindowDetached(Window*) override {}
        void UpdateActive() override { log.push_back("frame tick"); }
        std::vector<std::string>& log;
    };
    UI::ManualTimerTickSource source;
    UI::SetTimerTickSource(&source);
    {
        TimerScene s;
        Designer designer(s.log);
        s.frame.SetDesignObserver(&designer);
        auto* w = new Ticking(&s.frame, "w", s.log);
        s.canvas.SetTimer(w, 0, false);
        s.canvas.SetMasterUpdateCallback([&] {
            s.log.push_back("master");
            s.canvas.MasterUpdate();
        });
        s.canvas.SetMasterUpdateInterval(15);
        UI::SimpleTimer* timer = s.canvas.GetMasterUpdateTimer();
        ASSERT_NE(timer, nullptr);
        s.canvas.SetMasterUpdateInterval(30);
        EXPECT_EQ(s.canvas.GetMasterUpdateTimer(), timer);
        source.Advance(14);
        EXPECT_TRUE(s.log.empty());
        source.Advance(1);
        EXPECT_EQ(s.log, (std::vector<std::string>{"master", "frame tick", "w 1"}));
        s.canvas.RestartMasterUpdateTimer(30);
        EXPECT_EQ(source.CountTickers(), 1u);
        s.log.clear();
        source.Advance(29);
        EXPECT_TRUE(s.log.empty());
        source.Advance(1);
        EXPECT_EQ(s.log.size(), 3u);
        s.frame.SetDesignObserver(nullptr);
    }
    EXPECT_EQ(source.CountTickers(), 0u);
    UI::SetTimerTickSource(nullptr);
}

// A master update that rests stops its timer after a few ticks with nothing to do, and whatever
// gives a tick something to do starts it again: an invalidation, a layout request, an animation,
// a window timer (which keeps it ticking while it exists). A master callback never lets it rest.
TEST(CanvasTimers, ARestingMasterUpdateStopsWhenIdleAndEveryWakeStartsItAgain)
{
    UI::ManualTimerTickSource source;
    UI::SetTimerTickSource(&source);
    {
        TimerScene s;
        auto* w = new Ticking(&s.frame, "w", s.log);
        s.canvas.SetMasterUpdateRests(true);
        s.canvas.SetMasterUpdateInterval(10);
        const auto restsWithin = [&](int ticks) {
            for (int i = 0; i < ticks && source.CountTickers() != 0; ++i) {
                s.now += 10;
                source.Advance(10);
            }
            return source.CountTickers() == 0 && s.canvas.IsMasterUpdateResting();
        };
        ASSERT_TRUE(restsWithin(9));
        QuietTarget quiet;
        const auto wakes = FrameWakes(s, quiet);
        for (const auto& [name, wake] : wakes) {
            wake();
            EXPECT_EQ(source.CountTickers(), 1u) << name;
            // The animation runs its 50 ms, then eight idle ticks.
            EXPECT_FALSE(restsWithin(7)) << name;
            EXPECT_TRUE(restsWithin(10)) << name;
        }
        const unsigned timer = s.canvas.SetTimer(w, 25, false);
        EXPECT_FALSE(restsWithin(30));
        EXPECT_FALSE(s.log.empty());
        s.canvas.KillTimer(timer);
        EXPECT_TRUE(restsWithin(9));

        s.canvas.SetMasterUpdateCallback([] {});
        s.canvas.WakeMasterUpdate();
        EXPECT_FALSE(restsWithin(30));
        s.canvas.SetMasterUpdateCallback(nullptr);
    }
    EXPECT_EQ(source.CountTickers(), 0u);
    UI::SetTimerTickSource(nullptr);
}

// A master update whose callback polls slows to its idle interval after as many idle ticks as a
// rest waits for, and anything that wakes a resting one brings the usual interval back at once;
// without an idle interval, or with the interval taken back, it keeps its pace.
TEST(CanvasTimers, AnIdleMasterUpdateSlowsAndEveryWakeBringsItsPaceBack)
{
    UI::ManualTimerTickSource source;
    UI::SetTimerTickSource(&source);
    {
        TimerScene s;
        int calls = 0;
        s.canvas.SetMasterUpdateCallback([&] { ++calls; });
        s.canvas.SetMasterUpdateInterval(10);
        // Master callbacks over `ms` of 1 ms steps.
        const auto callsWithin = [&](int ms) {
            calls = 0;
            for (int i = 0; i < ms; ++i) {
                s.now += 1;
                source.Advance(1);
            }
            return calls;
        };
        EXPECT_EQ(callsWithin(200), 20);
        s.canvas.SetMasterUpdateIdleInterval(50);
        EXPECT_EQ(callsWithin(80), 8);
        EXPECT_TRUE(s.canvas.IsMasterUpdateSlowed());
        EXPECT_EQ(callsWithin(500), 10);
        EXPECT_EQ(source.CountTickers(), 1u);
        QuietTarget quiet;
        auto wakes = FrameWakes(s, quiet);
        wakes.insert(wakes.begin(), {"wake", [&] { s.canvas.WakeMasterUpdate(); }});
        for (const auto& [name, wake] : wakes) {
            SCOPED_TRACE(name);
            wake();
            EXPECT_FALSE(s.canvas.IsMasterUpdateSlowed());
            EXPECT_EQ(callsWithin(10), 1);
            // Slowed again within the animation's 50 ms and eight idle ticks.
            callsWithin(150);
            EXPECT_TRUE(s.canvas.IsMasterUpdateSlowed());
            EXPECT_EQ(callsWithin(500), 10);
        }
        auto* w = new Ticking(&s.frame, "w", s.log);
        const unsigned timer = s.canvas.SetTimer(w, 25, false);
        EXPECT_EQ(callsWithin(500), 50);
        s.canvas.KillTimer(timer);
        callsWithin(100);
        EXPECT_EQ(callsWithin(500), 10);
        s.canvas.SetMasterUpdateIdleInterval(std::nullopt);
        EXPECT_FALSE(s.canvas.IsMasterUpdateSlowed());
        EXPECT_EQ(callsWithin(500), 50);
        s.canvas.SetMasterUpdateCallback(nullptr);
    }
    EXPECT_EQ(source.CountTickers(), 0u);
    UI::SetTimerTickSource(nullptr);
}

struct CountingToken : UI::CanvasUICodeToken {
    CountingToken() : CanvasUICodeToken([] { return LockHolder(); }, [] { return LockHolder(); }) {}
    void OnEntered() override { ++entries; }
    bool IsEntryRefused() override { return skip; }
    int entries = 0;
    bool skip = false;
};

TEST(SimpleTimerThreaded, TicksInsideTheTokenWithoutNesting)
{
    UI::ManualTimerTickSource source;
    UI::SetTimerTickSource(&source);
    auto token = std::make_shared<CountingToken>();
    int calls = 0;
    int depthSeen = -1;
    std::unique_ptr<UI::SimpleTimer> timer;
    timer = std::make_unique<UI::SimpleTimer>(
        [&] {
            ++calls;
            depthSeen = token->GetDepth();
            // A nested loop inside the callback delivers no nested tick of this timer.
            source.Advance(100);
        },
        10, token, 1);
    EXPECT_TRUE(timer->IsStarted());
    EXPECT_EQ(timer->GetHeartbeatTimeout(), 750);
    source.Advance(10);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(depthSeen, 1);
    EXPECT_EQ(token->entries, 1);

    // A token that refuses entry suppresses the call; the next tick comes again.
    token->skip = true;
    source.Advance(10);
    EXPECT_EQ(calls, 1);
    token->skip = false;
    source.Advance(10);
    EXPECT_EQ(calls, 2);
    timer.reset();
    EXPECT_EQ(source.CountTickers(), 0u);

    // Without a tick source nothing starts and nothing is called.
    UI::SetTimerTickSource(nullptr);
    UI::SimpleTimer idle([&] { ++calls; }, 10, nullptr, 0, 200);
    EXPECT_FALSE(idle.IsStarted());
    EXPECT_EQ(idle.GetHeartbeatTimeout(), 200);
}

TEST(SimpleTimerThreaded, DestroyedInItsOwnCallbackOrFromAnotherThread)
{
    UI::ManualTimerTickSource source;
    UI::SetTimerTickSource(&source);
    int calls = 0;
    std::unique_ptr<UI::SimpleTimer> timer;
    timer = std::make_unique<UI::SimpleTimer>(
        [&] {
            ++calls;
            timer.reset();
        },
        5, nullptr, 0);
    source.Advance(20);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(source.CountTickers(), 0u);

    // From another thread: no call after the destructor returned; the owner's loop stops the ticks.
    auto token = std::make_shared<CountingToken>();
    calls = 0;
    auto remote = std::make_unique<UI::SimpleTimer>([&] { ++calls; }, 5, token, 1);
    source.Advance(5);
    EXPECT_EQ(calls, 1);
    std::thread([&] { remote.reset(); }).join();
    source.Advance(20);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(source.CountTickers(), 1u);
    source.RunPosted();
    EXPECT_EQ(source.CountTickers(), 0u);
    UI::SetTimerTickSource(nullptr);
}

} // namespace
