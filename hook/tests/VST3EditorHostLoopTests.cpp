#include "RealTimeFeed.h"
#include "VST3RealCoreFixtures.h"

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

// The product's editor on the host's run loop: every instance's editor paints whatever the order
// of opening and closing, and an editor whose display has settled paints nothing.
namespace {

using HookTest::RealTimeFeed;
using HookTest::Vst3TestHost;

class VST3EditorHostLoopThreaded : public HookTest::VST3RealCoreMainWindow {
protected:
    // Two editors of 800 x 600 side by side.
    static void SetUpTestSuite() { server = new X11Test::XvfbServer(96, "1700x640x24"); }

    // The product's content in an editor of 800 x 600 at the parent's origin: the capture button's
    // red dot in the header and the target's teal band across the plot, at its left, middle and right.
    bool ShowsContent(std::uint32_t parent)
    {
        const std::vector<std::uint32_t> pixels = Pixels(parent, 800, 600);
        if (pixels.empty())
            return false;
        const auto near = [&](int cx, int cy, const std::function<bool(int, int, int)>& is) {
            for (int y = cy - 3; y <= cy + 3; ++y)
                for (int x = cx - 3; x <= cx + 3; ++x) {
                    const std::uint32_t p = pixels[static_cast<std::size_t>(y * 800 + x)];
                    if (is(static_cast<int>(p >> 16 & 255), static_cast<int>(p >> 8 & 255), static_cast<int>(p & 255)))
                        return true;
                }
            return false;
        };
        const auto red = [](int r, int g, int b) { return r > 180 && g < 120 && b < 120; };
        const auto teal = [](int r, int g, int b) { return r < 40 && g > 50 && g < 110 && b > g && b < g + 30; };
        return near(580, 19, red) && near(100, 150, teal) && near(400, 255, teal) && near(700, 355, teal);
    }
    // Paints the editor's window over in the parent's colour and has the server tell it so: only
    // the editor's own repaint brings its content back.
    void Smudge(std::uint32_t parent)
    {
        const std::uint32_t editor = Children(parent).at(0);
        const std::uint32_t gc = xcb_generate_id(peer);
        const std::uint32_t colour = kParentColour;
        xcb_create_gc(peer, gc, editor, XCB_GC_FOREGROUND, &colour);
        const xcb_rectangle_t all{0, 0, 800, 600};
        xcb_poly_fill_rectangle(peer, editor, gc, 1, &all);
        xcb_free_gc(peer, gc);
        xcb_clear_area(peer, 1, editor, 0, 0, 0, 0);
        xcb_flush(peer);
        ASSERT_FALSE(ShowsContent(parent));
    }

    struct LayoutCase {
        const char* host;
        bool apply;
        Vst3::tresult answer;
        int parentWidth;
        int width;
    };
    // Opens the target menu in a fresh instance's editor of 800 x 600 for each kind of host.
    void ExpectTheMenuLaidOutInTheHostsWindow(const std::vector<LayoutCase>& cases)
    {
        for (const LayoutCase& c : cases) {
            frame->applyResize = c.apply;
            frame->resizeAnswer = c.answer;
            Vst3TestHost::Instance instance;
            ASSERT_TRUE(m_host->Create(instance));
            const std::uint32_t parent = MakeParent(0, 0, c.parentWidth, 600);
            Vst3::IPlugView* view = Attach(instance, parent, 800, 600);
            ASSERT_NE(view, nullptr);
            const std::uint32_t editor = Children(parent).at(0);
            ASSERT_TRUE(RunUntil([&] { return Count(parent, c.parentWidth, 600).first >= 800 * 600; })) << c.host;
            // The header's target button, wherever the window's scale puts it.
            const float scale = static_cast<float>(Size(editor).first) / 800.0f;
            ASSERT_EQ(Xdotool("mousemove " + std::to_string(static_cast<int>(445 * std::min(scale, 1.0f))) + " 19 click 1"), 0);
            // The editor's window and what it paints are the host's size; the header's capture
            // button (its red dot) still shows inside it.
            const auto laidOut = [&] {
                if (Size(editor) != std::make_pair(c.width, 600) ||
                    Count(parent, c.parentWidth, 600).second != (c.parentWidth - c.width) * 600)
                    return false;
                const std::vector<std::uint32_t> pixels = Pixels(parent, c.width, 600);
                for (int y = 10; y <= 28; ++y)
                    for (int x = 220; x < c.width; ++x) {
                        const std::uint32_t p = pixels[static_cast<std::size_t>(y * c.width + x)];
                        if ((p >> 16 & 255) > 180 && (p >> 8 & 255) < 120 && (p & 255) < 120)
                            return true;
                    }
                return false;
            };
            EXPECT_TRUE(RunUntil(laidOut, 15)) << "a host that " << c.host << ": " << Size(editor).first << " x "
                                               << Size(editor).second << ", "
                                               << Screenshot("target-menu-layout.png", 1100, 640);
            ASSERT_EQ(view->removed(), Vst3::kResultOk);
            view->release();
            Vst3TestHost::Destroy(instance);
            xcb_destroy_window(peer, parent);
            xcb_flush(peer);
        }
    }
    // Drawing the server reports on a window, counted by the test's own connection.
    class Damage {
    public:
        Damage(xcb_connection_t* peer, std::uint32_t window) : m_peer(peer)
        {
            std::free(xcb_damage_query_version_reply(peer, xcb_damage_query_version(peer, 1, 1), nullptr));
            m_damage = xcb_generate_id(peer);
            xcb_damage_create(peer, m_damage, window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
            xcb_flush(peer);
            m_event = xcb_get_extension_data(peer, &xcb_damage_id)->first_event + XCB_DAMAGE_NOTIFY;
        }
        ~Damage() { xcb_damage_destroy(m_peer, m_damage); }
        // The reports that arrived since the last call; each one is taken back, so that the next
        // drawing is reported again.
        int Take()
        {
            int reports = 0;
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_peer)) {
                if ((event->response_type & 0x7F) == m_event) {
                    ++reports;
                    xcb_damage_subtract(m_peer, m_damage, XCB_NONE, XCB_NONE);
                    xcb_flush(m_peer);
                }
                std::free(event);
            }
            return reports;
        }

    private:
        xcb_connection_t* m_peer;
        std::uint32_t m_damage = 0;
        int m_event = 0;
    };
    // Runs the host's loop for `ms` milliseconds; the drawing reported meanwhile.
    int DrawnDuring(Damage& damage, int ms)
    {
        damage.Take();
        int reports = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            frame->RunOnce(10);
            reports += damage.Take();
        }
        return reports + damage.Take();
    }
    // Runs the host's loop until `wanted` drawings were reported or `seconds` passed; the drawing
    // reported meanwhile (none is wanted when `wanted` is not positive).
    int DrawnUntil(Damage& damage, int wanted, int seconds)
    {
        int reports = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (reports < wanted && std::chrono::steady_clock::now() < end) {
            frame->RunOnce(10);
            reports += damage.Take();
        }
        return reports;
    }
    // Runs the host's loop until `wanted` pictures of music were drawn or `seconds` passed; the
    // pictures seen. A picture of music is one that shows the measured curve (a near-white line)
    // in the plot, each different from the last: whatever else the editor redraws as results
    // arrive does not count, and a meter that stays at rest draws none.
    int MusicDrawnUntil(Damage& damage, std::uint32_t parent, int wanted, int seconds)
    {
        // The plot below its band names and height slider, left of its decibel scale and above
        // its frequency scale.
        const auto curve = [&] {
            const std::vector<std::uint32_t> pixels = Pixels(parent, 800, 600);
            std::vector<std::uint32_t> plot;
            int white = 0;
            for (int y = 100; y < 530 && !pixels.empty(); ++y)
                for (int x = 12; x < 760; ++x) {
                    const std::uint32_t p = pixels[static_cast<std::size_t>(y * 800 + x)];
                    white += (p >> 16 & 255) > 180 && (p >> 8 & 255) > 180 && (p & 255) > 180;
                    plot.push_back(p);
                }
            return white >= 100 ? plot : std::vector<std::uint32_t>{};
        };
        std::vector<std::uint32_t> last = curve();
        int pictures = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (pictures < wanted && std::chrono::steady_clock::now() < end) {
            frame->RunOnce(10);
            if (damage.Take() == 0)
                continue;
            std::vector<std::uint32_t> now = curve();
            if (!now.empty() && now != last) {
                ++pictures;
                last = std::move(now);
            }
        }
        return pictures;
    }
    // The calls of the editor's handlers by the host's loop per idle round of the instance, over
    // about two seconds. The idle timer falls due ten times a second, on multiples of 100 ms of
    // the clock: the rounds due in the time measured bound those run, which a slow machine makes
    // fewer, never more.
    double CallsPerIdleRound()
    {
        using std::chrono::steady_clock;
        const auto round = [](steady_clock::time_point t) {
            return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count() / 100;
        };
        const steady_clock::time_point start = steady_clock::now();
        int calls = 0;
        while (steady_clock::now() < start + std::chrono::seconds(2))
            calls += frame->RunOnce(10);
        const long rounds = static_cast<long>(round(steady_clock::now()) - round(start)) + 1;
        std::printf("The host's loop called the editor's handlers %d times in %ld idle rounds\n", calls, rounds);
        return static_cast<double>(calls) / static_cast<double>(rounds);
    }
    // Within a generous time (the meters decay first), a whole second without drawing.
    bool Settles(Damage& damage)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end)
            if (DrawnDuring(damage, 1000) == 0)
                return true;
        return false;
    }
};

// The host's loop knows its handlers by descriptor, as some hosts' do: each editor still gets its
// own, and one editor's closing leaves the other's in place.
TEST_F(VST3EditorHostLoopThreaded, EveryInstancesEditorPaintsItsContentWhateverTheOrderOfOpeningAndClosing)
{
    frame->oneHandlerPerDescriptor = true;
    Vst3TestHost::Instance second;
    ASSERT_TRUE(m_host->Create(second));
    Vst3TestHost::Instance* instances[2] = {&m_first, &second};
    const std::uint32_t parents[2] = {MakeParent(0, 0, 800, 600), MakeParent(850, 0, 800, 600)};
    Vst3::IPlugView* views[2] = {};
    const auto open = [&](int i) {
        views[i] = Attach(*instances[i], parents[i], 800, 600);
        return views[i] != nullptr;
    };
    const auto close = [&](int i) {
        const bool closed = views[i]->removed() == Vst3::kResultOk;
        views[i]->release();
        views[i] = nullptr;
        return closed;
    };
    const auto bothShow = [&] { return RunUntil([&] { return ShowsContent(parents[0]) && ShowsContent(parents[1]); }); };

    ASSERT_TRUE(open(0) && open(1));
    EXPECT_TRUE(bothShow()) << Screenshot("two-editors.png", 1700, 640);
    // The first one opened goes first, then the second one.
    for (const int gone : {0, 1}) {
        const int kept = 1 - gone;
        ASSERT_TRUE(close(gone));
        Smudge(parents[kept]);
        EXPECT_TRUE(RunUntil([&] { return ShowsContent(parents[kept]); }))
            << "editor " << kept << " after editor " << gone << " closed: " << Screenshot("one-editor.png", 1700, 640);
        ASSERT_TRUE(open(gone));
        EXPECT_TRUE(bothShow()) << "editor " << gone << " reopened: " << Screenshot("two-editors-again.png", 1700, 640);
    }
    EXPECT_EQ(frame->Registrations(), 6u);
    ASSERT_TRUE(close(1) && close(0));
    EXPECT_EQ(frame->Registrations(), 0u);
    Vst3TestHost::Destroy(second);
}

// Nothing is drawn once nothing changes: before any audio, with silent input whether the transport
// plays or not; with music the editor draws, at most once per frame of the display.
TEST_F(VST3EditorHostLoopThreaded, AnEditorStopsDrawingOnceItsDisplayHasSettled)
{
    const std::uint32_t parent = MakeParent(0, 0, 800, 600);
    Vst3::IPlugView* view = Attach(m_first, parent, 800, 600);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(RunUntil([&] { return ShowsContent(parent); }));
    Damage damage(peer, Children(parent).at(0));
    EXPECT_TRUE(Settles(damage)) << "drawing before any audio";
    Smudge(parent);
    EXPECT_GT(DrawnUntil(damage, 1, 30), 0) << "no drawing reported after an exposure";

    StartProcessing();
    const auto silence = [](long, float* left, float* right) {
        std::fill(left, left + RealTimeFeed::kFrames, 0.0f);
        std::fill(right, right + RealTimeFeed::kFrames, 0.0f);
    };
    std::atomic<bool> music{true};
    {
        RealTimeFeed feed(m_first.processor, [&, noise = RealTimeFeed::PinkNoiseAndTone()](long first, float* left,
                                                                                          float* right) mutable {
            if (music.load())
                noise(first, left, right);
            else
                silence(first, left, right);
        });
        const int drawn = DrawnDuring(damage, 2000);
        // Frames of a display of at least 60 Hz over two seconds.
        EXPECT_LE(drawn, 2 * 75) << "with music";
        // A few pictures of the music at least, however long they take: under the thread checker
        // on a loaded machine the first drawing with music takes far longer than a period.
        EXPECT_GE(MusicDrawnUntil(damage, parent, 3, 30), 3)
            << "with music: " << Screenshot("editor-music.png", 800, 600) << " blocks " << feed.Blocks();

        music.store(false);
        EXPECT_TRUE(Settles(damage)) << "silent input, the transport playing";
        feed.SetPlaying(false);
        EXPECT_TRUE(Settles(damage)) << "silent input, the transport stopped";
        // Music again after the rest: the meter draws again.
        feed.SetPlaying(true);
        music.store(true);
        EXPECT_GE(MusicDrawnUntil(damage, parent, 3, 30), 3)
            << "music after silence: " << Screenshot("editor-music-again.png", 800, 600);
    }
    ASSERT_EQ(view->removed(), Vst3::kResultOk);
    view->release();
}

// Once its display has settled, the editor wakes the host's loop only for the instance's idle
// round (ten times a second), not at the frame rate of its update timers; what changes after the
// rest is still drawn, and the editor settles again.
TEST_F(VST3EditorHostLoopThreaded, ASettledEditorWakesTheHostsLoopOnlyForTheInstancesIdleRound)
{
    const std::uint32_t parent = MakeParent(0, 0, 800, 600);
    Vst3::IPlugView* view = Attach(m_first, parent, 800, 600);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(RunUntil([&] { return ShowsContent(parent); }));
    Damage damage(peer, Children(parent).at(0));
    // One call per readable descriptor at a wake: one wake per round, and now and then another
    // for the display.
    constexpr double kCallsPerRound = 1.5;
    ASSERT_TRUE(Settles(damage)) << "drawing before any audio";
    EXPECT_LE(CallsPerIdleRound(), kCallsPerRound) << "a settled editor";

    // The pointer rests on the header's capture button: its hover look is drawn at once, and its
    // tool tip shows after the delay, which only the master update's ticks count out.
    const auto shownTopLevels = [&] {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(peer)).data;
        int shown = 0;
        for (const std::uint32_t window : Children(screen->root)) {
            xcb_get_window_attributes_reply_t* a =
                xcb_get_window_attributes_reply(peer, xcb_get_window_attributes(peer, window), nullptr);
            shown += a && a->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(a);
        }
        return shown;
    };
    const int before = shownTopLevels();
    ASSERT_EQ(Xdotool("mousemove 580 19"), 0);
    EXPECT_GT(DrawnUntil(damage, 1, 30), 0) << "nothing drawn for the pointer";
    EXPECT_TRUE(RunUntil([&] { return shownTopLevels() > before; }, 10))
        << "no tool tip: " << Screenshot("settled-tool-tip.png", 800, 600);
    ASSERT_EQ(Xdotool("mousemove 1200 620"), 0);
    ASSERT_TRUE(Settles(damage)) << "drawing after the pointer left";
    EXPECT_LE(CallsPerIdleRound(), kCallsPerRound) << "settled again after the pointer left";

    // Music plays while the host hides the editor's window (as hosts do when the user closes it):
    // the idle round takes the meters' results, and nothing else wakes the loop; shown again, the
    // editor draws the music.
    StartProcessing();
    {
        RealTimeFeed feed(m_first.processor, RealTimeFeed::PinkNoiseAndTone());
        // However long the first drawing with music takes (under the thread checker on a loaded
        // machine, far longer than the idle round that brings the first results).
        EXPECT_GE(MusicDrawnUntil(damage, parent, 3, 30), 3) << "with music: " << Screenshot("music.png", 800, 600);
        xcb_unmap_window(peer, parent);
        xcb_flush(peer);
        // Until the editor has seen its window hidden.
        CallsPerIdleRound();
        EXPECT_LE(CallsPerIdleRound(), kCallsPerRound) << "hidden while music plays";
        xcb_map_window(peer, parent);
        xcb_flush(peer);
        EXPECT_GE(MusicDrawnUntil(damage, parent, 3, 30), 3) << "shown again: " << Screenshot("shown-again.png", 800, 600);
    }
    ASSERT_EQ(view->removed(), Vst3::kResultOk);
    view->release();
}

// The editor fills exactly the window the host gives: a host that takes the size the target menu
// asks for grows the editor by it; one that refuses, never answers, or takes the size without
// growing its own window keeps the editor at its window's size, and the menu takes its room
// inside, with nothing of the editor cut off or left unpainted.
TEST_F(VST3EditorHostLoopThreaded, TheTargetMenuGrowsTheEditorOnlyWhereTheHostTakesTheSize)
{
    ExpectTheMenuLaidOutInTheHostsWindow({{"accepts", true, Vst3::kResultOk, 1100, 800 + 220},
                                          {"refuses", false, Vst3::kResultFalse, 1100, 800},
                                          {"never answers", false, Vst3::kResultOk, 1100, 800},
                                          {"takes the size but keeps its window", true, Vst3::kResultOk, 800, 800}});
}

// At the desktop's scale of 1.25 the editor's own scale would make its window larger than the host's.
class VST3EditorHostLoopAtScale125Threaded : public VST3EditorHostLoopThreaded {
protected:
    static void SetUpTestSuite()
    {
        server = new X11Test::XvfbServer(96, "1700x640x24");
        EXPECT_TRUE(server->SetDesktopDpi("120")) << "xprop could not set the desktop's scale";
    }
};

TEST_F(VST3EditorHostLoopAtScale125Threaded, TheEditorKeepsToTheHostsWindowWhenTheTargetMenuOpens)
{
    ExpectTheMenuLaidOutInTheHostsWindow({{"refuses", false, Vst3::kResultFalse, 800, 800},
                                          {"takes the size but keeps its window", true, Vst3::kResultOk, 800, 800}});
}

// Dragging the resize grip arranges the window: the click took the keyboard as any click in the
// editor does, and the end of the drag gives it back to the host's window, so that the host's
// shortcuts work again.
TEST_F(VST3EditorHostLoopThreaded, AfterDraggingTheGripTheKeyboardIsTheHostsAgain)
{
    const std::uint32_t parent = MakeParent(0, 0, 1000, 640);
    Vst3::IPlugView* view = Attach(m_first, parent, 800, 600);
    ASSERT_NE(view, nullptr);
    const std::uint32_t editor = Children(parent).at(0);
    ASSERT_TRUE(RunUntil([&] { return ShowsContent(parent); }));
    const auto focus = [&] {
        xcb_get_input_focus_reply_t* r = xcb_get_input_focus_reply(peer, xcb_get_input_focus(peer), nullptr);
        const std::uint32_t window = r ? r->focus : 0;
        std::free(r);
        return window;
    };
    // A click in the editor's plot takes the keyboard.
    ASSERT_EQ(Xdotool("mousemove 400 300 click 1"), 0);
    EXPECT_TRUE(RunUntil([&] { return focus() == editor; }, 10));
    ASSERT_EQ(Xdotool("mousemove 790 590 mousedown 1 mousemove 830 620 sleep 0.2 mouseup 1"), 0);
    EXPECT_TRUE(RunUntil([&] { return Size(editor) == std::make_pair(840, 630) && focus() == parent; }, 10))
        << "the focus is on " << focus() << " (the editor is " << editor << ", the host's window " << parent << ")";
    ASSERT_EQ(view->removed(), Vst3::kResultOk);
    view->release();
}

} // namespace
