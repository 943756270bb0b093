#pragma once

#include "canvas/native/PlatformSupport.h"
#include "canvas/native/PlatformSupportHeadless.h"
#include "canvas/native/NativeTextEntry.h"
#include "canvas/widgets/tests/WidgetFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace AudioWidgetTest {

using XqCore::Private::String;
using UI::Point;
using UI::Rect;

// Headless platform services whose pointer, frame origin and in-place entry the test scripts.
class ScriptedPlatform : public UI::Native::PlatformSupportFactoryHeadless {
public:
    Point GetMousePositionInFrame(const UI::Frame&) override { return pointer; }
    Point GetFrameScreenOrigin(const UI::Frame&) override { return origin; }
    unsigned RunNativeTextEntry(UI::Native::NativeTextEntry& entry) override
    {
        entries.push_back(entry);
        if (during)
            during();
        if (!answer)
            return UI::Native::TextEntryCancelled;
        entry.text = *answer;
        return UI::Native::TextEntryCommittedWithEnter;
    }
    void Hold(bool shift, bool alt, bool control = false)
    {
        Keys keys;
        keys.shift = shift;
        keys.alt = alt;
        keys.control = control;
        SetKeys(keys);
    }

    Point pointer;
    Point origin;
    // Typed text that confirms the entry; none cancels it.
    std::optional<String> answer;
    std::vector<UI::Native::NativeTextEntry> entries;
    // Runs while the entry is up, as the modal loop's other events would.
    std::function<void()> during;
};

// A widget scene (fonts 0 and 1 recording) over scripted platform services, put back at the end.
struct AudioScene : WidgetTest::WidgetScene {
    AudioScene()
    {
        auto scripted = std::make_unique<ScriptedPlatform>();
        platform = scripted.get();
        previous = scripted.release();
        UI::Native::SwapPlatformSupport(previous);
    }
    ~AudioScene()
    {
        UI::Native::SwapPlatformSupport(previous);
        delete previous;
    }

    ScriptedPlatform* platform = nullptr;
    UI::Native::PlatformSupportFactoryImpl* previous = nullptr;
};

// An audio scene whose font 0 is a real face with Arial's metrics, for the golden images; the test
// is skipped when no such face is installed.
class RealFontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto font = std::make_shared<UI::Font>(nullptr, UI::FontDescription{String("Arial"), 11.0f});
        if (!font->IsRealised())
            GTEST_SKIP() << "no face for Arial (scripts/setup installs Liberation Sans)";
        s.canvas.SetFont(0, font);
    }
    AudioScene s;
};

} // namespace AudioWidgetTest
