#include "canvas/draw/tests/ImageFolder.h"
#include "canvas/core/SimpleTimer.h"
#include "canvas/core/WindowFactory.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/draw/DIBits.h"
#include "canvas/draw/Image.h"
#include "canvas/widgets/Text.h"
#include "canvas/widgets/audio/AudioWidgetClasses.h"
#include "canvas/widgets/audio/FilmStripAnimationLoop.h"
#include "canvas/widgets/audio/PixmapKnob.h"
#include "canvas/widgets/audio/tests/AudioWidgetFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace FilmStripTests {

namespace {

using AudioWidgetTest::AudioScene;
using UI::FilmStripAnimationLoop;
using UI::PixmapKnob;
using UI::Point;
using UI::Size;
using XqCore::Private::String;

std::uint32_t SourcePixel(const char* name, int x, int y)
{
    const auto bits = UI::Image(String(name)).GetBitmapForScale(1.0f);
    return bits->pixels[y * bits->stride + x];
}

std::uint32_t DrawnPixel(const UI::OffscreenMemoryDrawContext& dc, int x, int y)
{
    return dc.GetBuffer()->bits[y * dc.GetBuffer()->stride + x];
}

// Strips of seeded noise, so every frame differs from every other.
struct StripScene : AudioScene {
    ControlTest::ImageFolder images{"knob.png 4 404 noise\nshort.png 4 10 noise\nloop.png 400 50 noise\n"};
};

TEST(PixmapKnob, ShowsTheFrameOfItsPosition)
{
    StripScene s;
    auto* knob = new PixmapKnob(&s.frame, nullptr, String("Knob"));
    knob->SetGeometry(0, 0, 40, 20);
    EXPECT_EQ(knob->GetClasses(), std::vector<String>{String("PixmapKnob")});
    knob->SetValue<String>(String("Filmstrip Image"), String("knob.png"));
    EXPECT_EQ(knob->GetFrameCount(), 0); // no frame size yet
    knob->SetValue<Size>(String("Filmstrip Frame Size"), Size{4, 4});
    ASSERT_EQ(knob->GetFrameCount(), 101);

    // 101 frames over positions 1 to 20000: the ends show the first and last frames, the middle 50.
    struct Case {
        float value;
        int frame;
    };
    for (const Case& c : std::vector<Case>{{0.0f, 0}, {1.0f, 100}, {9999.0f / 19999.0f, 50}}) {
        knob->GetController()->SetValue(c.value);
        EXPECT_EQ(knob->GetFrameIndex(), c.frame) << c.value;
        auto dc = WidgetTest::DrawInto(knob, {40, 20});
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                ASSERT_EQ(DrawnPixel(*dc, x, y), SourcePixel("knob.png", x, 4 * c.frame + y)) << c.value;
        // Drawn at its natural size: nothing beside or below the frame.
        EXPECT_EQ(DrawnPixel(*dc, 4, 0), 0xff000000u);
        EXPECT_EQ(DrawnPixel(*dc, 0, 4), 0xff000000u);
    }

    // The image after the size counts too, partial frames are dropped, and a frame height of 0 or
    // a strip shorter than a frame gives no frames (nothing of the strip is drawn).
    knob->SetValue<Size>(String("Filmstrip Frame Size"), Size{4, 3});
    EXPECT_EQ(knob->GetFrameCount(), 134);
    knob->SetValue<String>(String("Filmstrip Image"), String("short.png"));
    EXPECT_EQ(knob->GetFrameCount(), 3);
    knob->SetValue<Size>(String("Filmstrip Frame Size"), Size{4, 0});
    EXPECT_EQ(knob->GetFrameCount(), 0);
    knob->SetValue<Size>(String("Filmstrip Frame Size"), Size{4, 11});
    EXPECT_EQ(knob->GetFrameCount(), 0);
    auto dc = WidgetTest::DrawInto(knob, {40, 20});
    EXPECT_EQ(DrawnPixel(*dc, 1, 1), 0xff000000u);
    delete knob;
}

TEST(PixmapKnob, LayoutFilesMakeTheFilmStripClasses)
{
    AudioScene s;
    UI::InstallAudioWidgets();
    UI::WindowFactory& factory = UI::WindowFactory::GetMutableDefaults();
    for (const char* name : {"PixmapKnob", "FilmStripAnimationLoop"})
        EXPECT_TRUE(factory.IsRegistered(String(name))) << name;
    // Without a strip only the texts are drawn; the knob still turns.
    auto* knob = new PixmapKnob(&s.frame, nullptr, String("Knob"));
    knob->SetGeometry(0, 0, 60, 30);
    knob->GetController()->SetValue(0.75f);
    EXPECT_EQ(knob->GetReadout()->GetText(), String("1"));
    WidgetTest::DrawInto(knob, {60, 30});
    EXPECT_EQ(s.font->drawn.size(), 1u);
    EXPECT_TRUE(knob->OnMouseWheelSteps({}, 120, 0));
    EXPECT_EQ(knob->GetPosition(), 15000 + 500);
    delete knob;
}

// The loop on a scripted clock.
struct LoopScene : StripScene {
    UI::ManualTimerTickSource ticks;
    UI::TimerTickSource* previousTicks = UI::GetTimerTickSource();
    FilmStripAnimationLoop* loop = nullptr;

    LoopScene()
    {
        UI::SetTimerTickSource(&ticks);
        platform->SetTickCount(1000);
        loop = new FilmStripAnimationLoop(&frame, nullptr, String("Loop"));
    }
    ~LoopScene()
    {
        delete loop;
        UI::SetTimerTickSource(previousTicks);
    }
    // Moves both the timers' clock and the tick count.
    void Advance(std::uint64_t ms)
    {
        now += ms;
        platform->SetTickCount(now);
        ticks.Advance(ms);
    }
    std::uint64_t now = 1000;
};

TEST(FilmStripAnimationLoop, PlaysTheStripFrameByFrame)
{
    LoopScene s;
    EXPECT_EQ(s.ticks.CountTickers(), 0u);
    s.loop->SetValue<unsigned>(String("Num Frames"), 8u);
    EXPECT_EQ(s.ticks.CountTickers(), 0u); // no strip yet
    s.loop->SetValue<float>(String("Animation FPS"), 4.0f);
    s.loop->SetValue<String>(String("Film Strip"), String("loop.png"));
    // 400 x 50 in 8 frames: a 50 x 50 window that layouts cannot resize.
    EXPECT_EQ(s.loop->Width(), 50);
    EXPECT_EQ(s.loop->Height(), 50);
    s.loop->SetGeometry(0, 0, 80, 80);
    EXPECT_EQ(s.loop->Width(), 50);
    EXPECT_EQ(s.loop->GetTimerPeriod(), 125u);
    EXPECT_EQ(s.ticks.CountTickers(), 1u);

    // At 4 frames a second each 250 ms is one frame; the loop repeats every 2 seconds.
    s.Advance(125); // the first tick only starts the clock
    for (int frame : {0, 1, 2, 3, 4, 5, 6, 7, 0, 1}) {
        EXPECT_EQ(static_cast<int>(s.loop->GetPhase()), frame);
        auto dc = WidgetTest::DrawInto(s.loop, {60, 60});
        EXPECT_EQ(DrawnPixel(*dc, 0, 0), SourcePixel("loop.png", 50 * frame, 0)) << frame;
        EXPECT_EQ(DrawnPixel(*dc, 49, 49), SourcePixel("loop.png", 50 * frame + 49, 49)) << frame;
        EXPECT_EQ(DrawnPixel(*dc, 50, 10), 0xff000000u);
        s.Advance(250);
    }
}

TEST(FilmStripAnimationLoop, TimerPeriodsAndPhaseWraps)
{
    struct Case {
        float fps;
        std::optional<unsigned> period;
    };
    for (const Case& c : std::vector<Case>{{0.5f, 1000u}, {4.0f, 125u}, {30.0f, 17u}, {100.0f, 17u}, {-2.0f, 17u},
                                           {0.0f, std::nullopt}})
        EXPECT_EQ(FilmStripAnimationLoop::TimerPeriodFor(c.fps), c.period) << c.fps;

    LoopScene s;
    s.loop->SetValue<unsigned>(String("Num Frames"), 0u);
    EXPECT_EQ(s.loop->GetFrameCount(), 1u);
    s.loop->SetValue<unsigned>(String("Num Frames"), 8u);
    s.loop->SetValue<String>(String("Film Strip"), String("loop.png"));
    s.loop->Tick();
    // A long pause lands inside the loop: 1000 s at 0.5 frames a second is 500 frames, 4 past 62 loops.
    s.Advance(1000000);
    s.loop->Tick();
    EXPECT_DOUBLE_EQ(s.loop->GetPhase(), 4.0);
    // A rate so high that subtracting 8 would no longer change the phase still ends inside.
    s.loop->SetValue<float>(String("Animation FPS"), 3e38f);
    s.Advance(1000000);
    s.loop->Tick();
    EXPECT_GE(s.loop->GetPhase(), 0.0);
    EXPECT_LT(s.loop->GetPhase(), 8.0);
    // Backwards stays inside too.
    s.loop->SetValue<float>(String("Animation FPS"), -2.0f);
    s.loop->SetPhase(1);
    s.Advance(1000);
    s.loop->Tick();
    EXPECT_DOUBLE_EQ(s.loop->GetPhase(), 7.0);
    // At 0 frames a second no timer runs and the phase stays.
    s.loop->SetValue<float>(String("Animation FPS"), 0.0f);
    EXPECT_EQ(s.loop->GetTimerPeriod(), std::nullopt);
    EXPECT_EQ(s.ticks.CountTickers(), 0u);
    s.Advance(5000);
    s.loop->Tick();
    EXPECT_DOUBLE_EQ(s.loop->GetPhase(), 7.0);
}

TEST(FilmStripAnimationLoop, AStripThatDoesNotLoadLeavesTheWindowAlone)
{
    LoopScene s;
    s.loop->SetGeometry(0, 0, 20, 20);
    s.loop->SetValue<String>(String("Film Strip"), String("missing.png"));
    EXPECT_EQ(s.loop->Width(), 20);
    EXPECT_EQ(s.loop->GetTimerPeriod(), std::nullopt);
    auto dc = WidgetTest::DrawInto(s.loop, {20, 20}, 1.0f, 0xff123456u);
    EXPECT_EQ(DrawnPixel(*dc, 5, 5), 0xff123456u);
}

} // namespace

} // namespace FilmStripTests
