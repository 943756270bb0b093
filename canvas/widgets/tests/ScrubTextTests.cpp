/*
 * Drives a ScrubText readout through its public calls and checks the value, the text and the order
 * of its signals. A scene builds the readout over a parameter that writes "p begin" and "p end"
 * into a shared log, and the readout's undo texts land in the same log, so its order shows how
 * gestures and undo steps nest. Input arrives as direct mouse, key, wheel, clipboard and
 * accessibility calls, while a scripted entry stands in for the inline editor. Tables of cases
 * mostly build a new scene per case. The decimal separator and the clipboard outlive a scene, so
 * the tests that change them put them back or empty them.
 */
#include "canvas/widgets/ScrubText.h"

#include "canvas/core/AccessibilityInterface.h"
#include "canvas/core/Menu.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/native/NativeTextEntry.h"
#include "canvas/native/PlatformSupportHeadless.h"
#include "canvas/widgets/tests/GestureParam.h"
#include "canvas/widgets/tests/InPlaceEntryScript.h"
#include "canvas/widgets/tests/WidgetFixture.h"
#include "controller/Clipboard.h"
#include "platform/clipboard/Clipboard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ScrubTextTests {

namespace {

using UI::Point;
using UI::ScrubText;
using XqCore::Private::checked_value;
using XqCore::Private::String;

// Modifier bits as the mouse, wheel and key calls take them; they combine with OR. Alt is not
// passed this way but set as key state through Keys().
constexpr int kShift = 0x10;
constexpr int kControl = 0x08;

// A readout of a logging parameter in a frame with a recording font, a scripted in-place entry and
// key state; it collects the undo texts and counts the user changes.
struct ScrubScene : CanvasTest::Scene {
    std::shared_ptr<WidgetTest::RecordingFont> font = std::make_shared<WidgetTest::RecordingFont>();
    WidgetTest::InPlaceEntryScript entry;
    // Declared before param, which goes on writing to it, so that it is destroyed after param.
    std::vector<std::string> log;
    std::unique_ptr<WidgetTest::GestureParam> param;
    // Owned by the scene. A test that deletes the readout itself must set this to null, or the
    // destructor would delete it twice.
    ScrubText* scrub = nullptr;
    int userChanged = 0;

    explicit ScrubScene(value_range<float> range = {0.0f, 1.0f}, float value = 0.5f)
    {
        canvas.SetFont(0, font);
        param = std::make_unique<WidgetTest::GestureParam>("p", value, range, log);
        scrub = new ScrubText(&frame, nullptr, String("scrub"), param.get());
        scrub->SetGeometry(10, 20, 60, 14);
        // The prefix makes an undo text read "Gain: 3.00", which the tests look for in the log.
        scrub->SetValue<String>(String("UndoPrefix"), String("Gain"));
        // The handlers capture the scene's address, so a scene has to stay where it was built.
        scrub->UndoDescriptionSignal().Connect(*scrub, [this](const String& t) { log.push_back(t.StdString()); });
        scrub->UserChanged.Connect(*scrub, [this] { ++userChanged; });
    }
    ~ScrubScene()
    {
        // Runs before the members are destroyed, so the readout goes while its frame, parameter
        // and log still exist.
        delete scrub;
    }
    // Replaces all three key states at once: Keys(false) also lets go of Shift and Control.
    void Keys(bool alt, bool shift = false, bool control = false)
    {
        UI::Native::PlatformSupportFactoryHeadless::Keys keys;
        keys.alt = alt;
        keys.shift = shift;
        keys.control = control;
        entry.headless->SetKeys(keys);
    }
    float Value() const { return param->GetValue(); }
    std::string Text() const { return scrub->GetText().StdString(); }
    // Press, move along the points, release; the modifiers apply to the moves.
    void Drag(Point from, const std::vector<Point>& path, int modifiers = 0)
    {
        // The press carries no modifiers, because a press with Shift swaps values instead of
        // starting a drag. With an empty path the release falls on the press point.
        scrub->OnLeftMouseDown(from, 0);
        for (Point p : path)
            scrub->OnMouseMove(p, modifiers);
        scrub->OnLeftMouseUp(path.empty() ? from : path.back(), 0);
    }
};

// Restores the process's decimal separator.
struct SeparatorGuard {
    // Read when the guard is built and written back on leaving the scope, also when an ASSERT
    // returns early.
    char saved = String::DecimalSeparator();
    ~SeparatorGuard() { String::SetDecimalSeparator(saved); }
};

} // namespace

TEST(ScrubText, ReadoutTextFollowsRangeDecimalsAndModes)
{
    struct Case {
        const char* what;
        value_range<float> range;
        float value;
        std::function<void(ScrubText&)> setup;
        const char* text;
    };
    // Returns a setup function with the digit count bound by value, so it stays usable after this
    // call ends.
    auto precision = [](int d) { return [d](ScrubText& s) { s.SetDecimalPrecision(d); }; };
    auto noZeros = [](ScrubText& s) { s.SetValue<bool>(String("Show Leading Zeros"), false); };
    // With one decimal and the suffix, 0.25 shows as its inverse 1 / 0.25 in brackets, "(4.0):1",
    // while 2 stays "2.0:1".
    auto ratio = [](ScrubText& s) {
        s.SetDecimalPrecision(1);
        s.SetValue<bool>(String("Ratio Control"), true);
        s.SetValue<String>(String("Ratio Suffix"), String(":1"));
    };
    // Without a set precision the span of the range picks the decimals: 0 to 100 gives one, so
    // 42.26 reads "42.3". The sign is judged after rounding: -0.001 at two decimals is all zeros
    // and loses its minus.
    const Case cases[] = {
        {"span up to 20: two decimals", {0, 1}, 0.5f, nullptr, "0.50"},
        {"span from 1000: none", {20, 20000}, 1234.4f, nullptr, "1234"},
        {"span between: one", {0, 100}, 42.26f, nullptr, "42.3"},
        {"a set precision wins", {0, 100}, 0.5f, precision(3), "0.500"},
        {"a negative precision shows none", {0, 100}, 0.7f, precision(-2), "1"},
        {"no minus before zeros", {-1, 1}, -0.001f, nullptr, "0.00"},
        {"leading zero dropped", {0, 1}, 0.5f, noZeros, ".50"},
        {"leading zero dropped after the sign", {-1, 1}, -0.5f, noZeros, "-.50"},
        {"a lone zero leaves nothing", {0, 1}, 0.0f,
         [&](ScrubText& s) {
             // At no decimals the text is just "0", and dropping the leading zero then leaves an
             // empty string.
             s.SetDecimalPrecision(0);
             noZeros(s);
         },
         ""},
        {"ratio below one is inverted", {0, 10}, 0.25f, ratio, "(4.0):1"},
        {"ratio from one", {0, 10}, 2.0f, ratio, "2.0:1"},
        {"adaptive small", {0, 2000}, 0.5f, [](ScrubText& s) { s.SetAdaptivePrecision(true); }, "0.50"},
        {"adaptive middle", {0, 2000}, 42.0f, [](ScrubText& s) { s.SetAdaptivePrecision(true); }, "42.0"},
        {"adaptive large", {0, 2000}, 1000.0f, [](ScrubText& s) { s.SetAdaptivePrecision(true); }, "1000"},
        // Logarithmic up to 20000: decimals grow as the value falls below the range's decade.
        {"logarithmic far below", {1, 20000}, 5.0f, [](ScrubText& s) { s.SetLogarithmic(true); }, "5.00"},
        {"logarithmic below", {1, 20000}, 50.0f, [](ScrubText& s) { s.SetLogarithmic(true); }, "50.0"},
        {"logarithmic near", {1, 20000}, 100.0f, [](ScrubText& s) { s.SetLogarithmic(true); }, "100"},
        {"minimum digits add decimals", {0, 2000}, 55.0f,
         [](ScrubText& s) {
             // 55 has two digits without decimals and three are wanted, so one decimal is added.
             // 550 in the next case already has three and stays as it is.
             s.SetDecimalPrecision(0);
             s.SetMinDisplayedDigits(3);
         },
         "55.0"},
        {"minimum digits reached", {0, 2000}, 550.0f,
         [](ScrubText& s) {
             s.SetDecimalPrecision(0);
             s.SetMinDisplayedDigits(3);
         },
         "550"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScrubScene s(c.range, c.value);
        if (c.setup)
            c.setup(*s.scrub);
        // Settings made after construction may show only at the next value change, so the value is
        // moved away and back. The detour goes to the minimum, or to the maximum when the case's
        // value is the minimum itself, as with 0 in 0 to 1; otherwise the first call would change
        // nothing.
        s.param->SetValue(c.value == c.range.min ? c.range.max : c.range.min);
        s.param->SetValue(c.value);
        EXPECT_EQ(s.Text(), c.text);
    }
}

TEST(ScrubText, RangeDefaultsAndFirstLook)
{
    ScrubScene s({0, 1});
    EXPECT_FLOAT_EQ(s.scrub->GetDragStep(), 0.01f);
    EXPECT_EQ(s.Text(), "0.50");
    // Without a parameter the readout still gets a size of its own, 30 by 14.
    UI::ScrubText fresh(&s.frame, nullptr, String("fresh"), static_cast<Controller::FloatParam*>(nullptr));
    EXPECT_EQ(fresh.Width(), 30);
    EXPECT_EQ(fresh.Height(), 14);
    // The step follows the span: 19980 gives 10, 100 gives 1, 10 gives 0.1 and the 0 to 1 above
    // gives 0.01. The reversed range 1 to 0 has a negative span and ends at the smallest step
    // here, 0.001.
    const struct {
        value_range<float> range;
        float step;
    } steps[] = {{{20, 20000}, 10.0f}, {{0, 100}, 1.0f}, {{0, 10}, 0.1f}, {{1, 0}, 0.001f}};
    for (const auto& c : steps) {
        ScrubScene r(c.range, c.range.min);
        EXPECT_FLOAT_EQ(r.scrub->GetDragStep(), c.step) << c.range.min << ".." << c.range.max;
    }
    // Turning the ratio on shows only at the next value change.
    s.scrub->SetValue<bool>(String("Ratio Control"), true);
    EXPECT_EQ(s.Text(), "0.50");
    // 1 / 0.25 is 4, with the two decimals of a 0 to 1 range and no suffix set.
    s.param->SetValue(0.25f);
    EXPECT_EQ(s.Text(), "(4.00)");
}

TEST(ScrubText, TypedValuesAreOutsideInputClampedToTheRange)
{
    SeparatorGuard guard;
    struct Case {
        const char* typed;
        float result; // NAN: unchanged
        char separator = '.';
    };
    // A "k" multiplies by 1000, with or without "Hz" and in either case, so "3k" is 3000 and is
    // clamped to 2000. Numbers too large for a float, such as 1e40 or 3e38 times 1000, are clamped
    // like other large ones, but a typed "inf" or "nan" is refused. An unknown unit refuses the
    // whole text.
    const Case cases[] = {
        {"1k", 1000.0f},     {"250hz", 250.0f},  {"2 kHz", 2000.0f},     {"1.5 k", 1500.0f},  {"2000 Hz", 2000.0f},
        {"3k", 2000.0f},     {"-5", 0.0f},       {"1e40", 2000.0f},      {"-1e40", 0.0f},     {"3e38k", 2000.0f},
        {"-inf", NAN},       {"inf", NAN},       {"nan", NAN},           {"abc", NAN},        {"k", NAN},
        {"", NAN},           {"12 dB", NAN},     {",5", 0.5f, ','},      {"1,5k", 1500.0f, ','}, {" 7 ", 7.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The separator belongs to the whole process, so each case sets its own, including the
        // plain point after a comma case.
        String::SetDecimalSeparator(c.separator);
        ScrubScene s({0, 2000}, 100.0f);
        s.log.clear();
        s.scrub->SetValueFromText(String(c.typed));
        // NAN is unequal even to itself, so the marker has to be tested with isnan.
        if (std::isnan(c.result)) {
            EXPECT_EQ(s.Value(), 100.0f);
            EXPECT_EQ(s.userChanged, 0);
            EXPECT_TRUE(s.log.empty());
        } else {
            EXPECT_FLOAT_EQ(s.Value(), c.result);
            EXPECT_EQ(s.userChanged, 1);
            ASSERT_FALSE(s.log.empty());
            // rfind with position 0 matches only at the start, which makes this a prefix test; the
            // number after it varies by case.
            EXPECT_EQ(s.log.back().rfind("Gain: ", 0), 0u) << s.log.back();
        }
    }
    // The value before a typed change is what Shift-click goes back to.
    ScrubScene s({0, 2000}, 100.0f);
    s.scrub->SetValueFromText(String("3k"));
    s.scrub->OnLeftMouseDown({1, 1}, kShift);
    EXPECT_EQ(s.Value(), 100.0f);
}

TEST(ScrubText, TheInlineEditorStartsFromTheValueAndLeavesItAloneWhenUntouched)
{
    ScrubScene s({0, 100}, 42.4f);
    // Opened by F2 over the readout, centred on the text, ten wider than the readout.
    s.entry.answerer = [](UI::Native::NativeTextEntry&) { return 1u; };
    EXPECT_TRUE(s.scrub->OnKeyDown(113, 0, false));
    ASSERT_EQ(s.entry.asked.size(), 1u);
    const UI::Native::NativeTextEntry& entry = s.entry.asked[0];
    // The editor starts without decimals although the readout shows one for this range, which is
    // why an untouched text must not be written back: 42 would replace 42.4.
    EXPECT_EQ(entry.text.StdString(), "42");
    EXPECT_EQ(entry.width, std::optional<int>(70));
    EXPECT_EQ(entry.alignment, 1);
    // The readout lies at (10, 20), its text is 28 wide and its height is 14, so the entry's
    // anchor is (24, 26).
    EXPECT_EQ(entry.position, (Point{10 + 28 / 2, 20 + 7 - 1}));
    // Accepting the rounded text unchanged keeps 42.4.
    EXPECT_FLOAT_EQ(s.Value(), 42.4f);
    EXPECT_EQ(s.userChanged, 0);

    // The answer 2 also commits: "0.5k" is 500, clamped to the maximum of 100.
    s.entry.answerer = [](UI::Native::NativeTextEntry& e) {
        e.text = String("0.5k");
        return 2u;
    };
    s.scrub->OnLeftMouseDoubleClick({3, 3}, 0);
    EXPECT_FLOAT_EQ(s.Value(), 100.0f);
    // The answer 0 discards the text. 7 lies within the range, so the unchanged 100 shows that it
    // was not taken.
    s.entry.answerer = [](UI::Native::NativeTextEntry& e) {
        e.text = String("7");
        return 0u;
    };
    s.scrub->OnKeyDown(4096, 0, false);
    EXPECT_FLOAT_EQ(s.Value(), 100.0f);

    // Six decimals for the "no precision" setting; the readout's own text while it is not a UInt.
    s.scrub->SetValue<unsigned int>(String("Inline Edit Decimal Precision"), 4294967295u);
    s.scrub->BeginInlineEdit();
    EXPECT_EQ(s.entry.asked.back().text.StdString(), "100.000000");
}

TEST(ScrubText, AReadoutDestroyedWhileItsEditorRunsIsNotTouched)
{
    ScrubScene s({0, 100}, 10.0f);
    // Runs inside OnKeyDown, while the readout waits for its editor. The accepted "50" would be a
    // valid value, so a parameter still at 10 shows that nothing was written after the deletion.
    s.entry.answerer = [&](UI::Native::NativeTextEntry& e) {
        delete s.scrub;
        s.scrub = nullptr;
        e.text = String("50");
        return 1u;
    };
    // A separate pointer for the call, since s.scrub turns null while the call is still running.
    UI::Window* readout = s.scrub;
    readout->OnKeyDown(113, 0, false);
    EXPECT_EQ(s.scrub, nullptr);
    EXPECT_FLOAT_EQ(s.Value(), 10.0f);
}

TEST(ScrubText, DragsMoveByPixelsTimesStepRightAndUpAndZeroTravelChangesNothing)
{
    struct Case {
        const char* what;
        std::vector<Point> path; // from (20, 7)
        int modifiers;
        float change; // from 10, drag step 0.1
    };
    // Pixels to the right and upwards add, those to the left and downwards subtract: right 10 and
    // up 4 is 14 pixels, times 0.1 is 1.4. Shift multiplies by ten, Control divides by ten, and
    // both together cancel out. 1980 pixels would add 198, but the range ends at 40, so 30 is
    // left.
    const Case cases[] = {
        {"right 10, up 4", {{30, 3}}, 0, 1.4f},
        {"with Shift", {{30, 3}}, kShift, 14.0f},
        {"with Control", {{30, 3}}, kControl, 0.14f},
        {"with both", {{30, 3}}, kShift | kControl, 1.4f},
        {"in steps", {{25, 7}, {25, 5}, {30, 3}}, 0, 1.4f},
        {"left and down", {{15, 9}}, 0, -0.7f},
        {"no travel", {{20, 7}}, 0, 0.0f},
        {"right as far as down", {{23, 10}}, kShift, 0.0f},
        {"past the end", {{2000, 7}}, 0, 30.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScrubScene s({0, 40}, 10.0f);
        s.log.clear();
        s.Drag({20, 7}, c.path, c.modifiers);
        if (c.change == 0.0f) {
            EXPECT_EQ(s.Value(), 10.0f);
            // A press without change opens and closes the gesture but names no undo step.
            EXPECT_EQ(s.log, (std::vector<std::string>{"p begin", "p end"}));
        } else {
            EXPECT_NEAR(s.Value(), 10.0f + c.change, 1e-4f);
            // The gesture opens first and the undo text comes last, after the gesture has closed.
            EXPECT_EQ(s.log.front(), "p begin");
            EXPECT_EQ(s.log.back().rfind("Gain: ", 0), 0u);
        }
        EXPECT_EQ(s.frame.GetCaptureWindow(), nullptr);
    }
}

TEST(ScrubText, LogarithmicDragsCrossTheRangeInAThousandPixels)
{
    ScrubScene s({20, 20000}, 20.0f);
    s.scrub->SetLogarithmicDrag(true);
    // The whole range takes 1000 pixels, so 500 reach the middle of the logarithmic scale, the
    // geometric mean of the ends: sqrt(20 * 20000), about 632.5.
    s.Drag({0, 0}, {{500, 0}});
    EXPECT_NEAR(s.Value(), std::sqrt(20.0f * 20000.0f), 0.05f);
    s.Drag({0, 0}, {{500, 0}});
    EXPECT_NEAR(s.Value(), 20000.0f, 0.5f);
    // Zero travel, also diagonally, leaves a value that no round trip would give back exactly.
    s.param->SetValue(1234.567f);
    const float before = s.Value();
    // Right 3 and down 3 cancel out, so this path has no travel at any of its points. The
    // comparison is exact because even a rounding error from going through the logarithm and back
    // would count as a change.
    s.Drag({40, 40}, {{40, 40}, {43, 43}, {40, 40}});
    EXPECT_EQ(s.Value(), before);
    // Through zero the range is shifted: 0 to 100 runs on 1 to 101.
    ScrubScene z({0, 100}, 0.0f);
    z.scrub->SetLogarithmic(true, {0.0f, 10.0f});
    // Here 50 pixels are half the way. On the shifted scale that is sqrt(101), about 10.05, and
    // taking off the shift of 1 leaves about 9.05.
    z.Drag({0, 0}, {{50, 0}});
    EXPECT_NEAR(z.Value(), std::pow(10.0f, std::log10(101.0f) / 2.0f) - 1.0f, 1e-3f);
}

TEST(ScrubText, AltClickResetsShiftClickSwaps)
{
    ScrubScene s({0, 10}, 3.0f);
    s.param->SetDefaultValue(3.0f);
    s.Keys(true);
    s.log.clear();
    s.scrub->OnLeftMouseDown({1, 1}, 0);
    // Also when the value already is the default.
    EXPECT_EQ(s.userChanged, 1);
    EXPECT_EQ(s.log.back(), "Gain: 3.00");
    // Alt is held in the key state and Shift comes with the press; Shift decides.
    s.Keys(true, true);
    s.scrub->OnLeftMouseDown({1, 1}, kShift);
    EXPECT_EQ(s.userChanged, 2) << "Alt with Shift is a swap, not a reset";
    s.Keys(false);

    // Dragging 40 pixels at a step of 0.1 goes from 3 to 7 and leaves 3 as the value to swap with.
    // Each Shift click then exchanges the two, so a second one returns to 7.
    s.param->SetValue(3.0f);
    s.Drag({0, 0}, {{40, 0}});
    EXPECT_FLOAT_EQ(s.Value(), 7.0f);
    s.scrub->OnLeftMouseDown({1, 1}, kShift);
    EXPECT_FLOAT_EQ(s.Value(), 3.0f);
    EXPECT_EQ(s.log.back(), "Gain: 3.00");
    s.scrub->OnLeftMouseDown({1, 1}, kShift);
    EXPECT_FLOAT_EQ(s.Value(), 7.0f);
    s.scrub->OnLeftMouseDoubleClick({1, 1}, kShift);
    EXPECT_FLOAT_EQ(s.Value(), 3.0f);
    EXPECT_EQ(s.log.back(), "p end") << "a Shift double click swaps without an undo text";
}

TEST(ScrubText, KeysStepInsideOneGestureEndedByTheRelease)
{
    struct Case {
        int key, modifiers;
        float from, to;
        checked_value<float> keyboardDelta;
    };
    // Home and End (36, 35) go to the ends of the range, Page Up and Page Down (33, 34) move by
    // 10. An arrow moves by 10 with Shift and by 0.1 with Control; a keyboard delta of 0.5 makes
    // Right move by 0.5.
    const Case cases[] = {
        {36, 0, 1000, 20, {}},        {35, 0, 1000, 20000, {}},     {38, kShift, 1000, 1010, {}},
        {40, kControl, 1000, 999.9f, {}}, {33, 0, 1000, 1010, {}},  {34, 0, 1000, 990, {}},
        {39, 0, 1000, 1000.5f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ScrubScene s({20, 20000}, c.from);
        s.scrub->SetKeyboardDelta(c.keyboardDelta);
        int ended = 0;
        s.scrub->KeyStepEnded.Connect(*s.scrub, [&] { ++ended; });
        s.log.clear();
        EXPECT_TRUE(s.scrub->OnKeyDown(c.key, c.modifiers, false));
        EXPECT_NEAR(s.Value(), c.to, 1e-3f);
        // The gesture stays open while the key is down, so a held key can go on stepping within
        // one undo step.
        EXPECT_EQ(s.log.back(), "p begin");
        s.scrub->OnKeyUp(c.key, 0);
        EXPECT_EQ(ended, 1);
        EXPECT_EQ(s.log.back(), "p end");
        // For keys the undo text comes before "p end", so it is the last entry but one. A drag
        // logs it after the end.
        EXPECT_EQ(s.log[s.log.size() - 2].rfind("Gain: ", 0), 0u);
    }
    ScrubScene s;
    // False tells the caller that the key was not used. The same holds for an arrow while Alt is
    // down.
    EXPECT_FALSE(s.scrub->OnKeyDown(65, 0, false));
    s.Keys(true);
    EXPECT_FALSE(s.scrub->OnKeyDown(38, 0, false));
    EXPECT_FLOAT_EQ(s.Value(), 0.5f);
}

TEST(ScrubText, AccessibilityReportsARangeAndItsStepsEndTheirGesture)
{
    ScrubScene s({0, 10}, 5.0f);
    UI::AccessibilityInterface* ax = s.scrub->GetAccessibilityInterface();
    ASSERT_NE(ax, nullptr);
    EXPECT_EQ(ax->GetAccessibleName().StdString(), "scrub");
    EXPECT_EQ(ax->GetAccessibleRole(), UI::AccessibilityRole::ScrubField);
    const auto value = ax->GetAccessibleValue();
    // The optional is tested before its content, and the type before std::get, which would throw
    // on another alternative.
    ASSERT_TRUE(value && std::holds_alternative<UI::AccessibleFloatRange>(*value));
    const auto range = std::get<UI::AccessibleFloatRange>(*value);
    EXPECT_EQ(range.value, 5.0f);
    EXPECT_EQ(range.maximum, 10.0f);
    s.log.clear();
    // Action 1 steps up and action 2 steps down, by 1 each: 5, 6, 5, 4. Action 0 opens the inline
    // editor.
    ax->PerformAccessibleAction(1);
    EXPECT_FLOAT_EQ(s.Value(), 6.0f);
    ax->PerformAccessibleAction(2);
    ax->PerformAccessibleAction(2);
    EXPECT_FLOAT_EQ(s.Value(), 4.0f);
    // Each step: the value's own change, then the key gesture that its release ends with the undo text.
    std::vector<std::string> expected;
    for (const char* undo : {"Gain: 6.00", "Gain: 5.00", "Gain: 4.00"})
        expected.insert(expected.end(), {"p begin", "p end", "p begin", undo, "p end"});
    EXPECT_EQ(s.log, expected);
    s.entry.answerer = [](UI::Native::NativeTextEntry&) { return 0u; };
    ax->PerformAccessibleAction(0);
    EXPECT_EQ(s.entry.asked.size(), 1u);
}

TEST(ScrubText, TheWheelStepsByTheDragStepTimesTheMultiplier)
{
    ScrubScene s({0, 100}, 50.0f);
    int wheel = 0;
    s.scrub->WheelChanged.Connect(*s.scrub, [&] { ++wheel; });
    s.scrub->OnMouseWheelSteps({1, 1}, 120, 0);
    EXPECT_FLOAT_EQ(s.Value(), 51.0f);
    s.scrub->SetWheelDeltaMultiplier(2.5f);
    // -240 is two notches of 120: 2 * step 1 * multiplier 2.5 * 10 for Shift is 50, which takes 51
    // to 1.
    s.scrub->OnMouseWheelSteps({1, 1}, -240, kShift);
    EXPECT_FLOAT_EQ(s.Value(), 1.0f);
    // The first notch asks for -2.5 and stops at 0; the second finds the value already there and
    // emits no signal.
    s.scrub->OnMouseWheelSteps({1, 1}, -120, 0);
    s.scrub->OnMouseWheelSteps({1, 1}, -120, 0);
    EXPECT_FLOAT_EQ(s.Value(), 0.0f);
    EXPECT_EQ(wheel, 3) << "a turn at the end changes nothing";
    EXPECT_EQ(s.log.back(), "Gain: 0.0");
}

TEST(ScrubText, CopyAndPasteThroughThePrivateFormatAndText)
{
    namespace Clip = Platform::Clipboard;
    ScrubScene s({0, 2000}, 0.5f);
    UI::Menu menu(&s.frame, nullptr, String("menu"), UI::MenuStyle::Framed);
    s.frame.SetContextMenu(&menu);
    // The items are Copy, then Paste when there is something to paste.
    auto items = [&] { return menu.GetItems().size(); };
    // Emits the item's signal as a click on it would; at() throws if the menu has fewer items than
    // expected.
    auto choose = [&](std::size_t index) { menu.GetItems().at(index).chosen->Emit(); };

    // Starts from an empty clipboard, so that only Copy is offered.
    Clip::Replace({});
    ASSERT_TRUE(s.scrub->OnRightMouseDown({5, 5}, 0));
    EXPECT_EQ(items(), 1u);
    // The menu opens at the press in the frame, holding the pointer until it closes.
    EXPECT_EQ(menu.GetRect().left, 15);
    EXPECT_EQ(s.frame.GetCaptureWindow(), &menu);
    choose(0);
    menu.Dismiss();
    const std::uint32_t format = Clip::RegisterFormat(u"Korvane_Audio_ScrubTextValue");
    // 0.5 as a 32-bit float, 0x3f000000, with the low byte first. The text form keeps five
    // decimals, although the readout shows none for this range.
    EXPECT_EQ(Clip::GetData(format), (std::vector<std::uint8_t>{0x00, 0x00, 0x00, 0x3f}));
    EXPECT_EQ(Util::GetClipboardText(nullptr, 100).StdString(), "0.50000");

    // Text that is wholly a number is pasted, clamped to the range; other text is not offered.
    const struct {
        const char* text;
        bool offered;
        float result;
    } texts[] = {{"1e3", true, 1000.0f}, {" 2.5 ", true, 2.5f}, {"1e9", true, 2000.0f}, {"12 dB", false, 0.5f},
                 {"nan", true, 0.5f}};
    for (const auto& t : texts) {
        SCOPED_TRACE(t.text);
        s.param->SetValue(0.5f);
        Util::SetClipboardData(nullptr, std::nullopt, {}, String(t.text));
        s.scrub->OnRightMouseDown({5, 5}, 0);
        EXPECT_EQ(items(), t.offered ? 2u : 1u);
        // The open menu holds the pointer, and the next right press would not open it again until
        // that is released.
        menu.Dismiss();
        // Pastes even when the menu did not offer it, so "12 dB" and "nan" must also leave the
        // value alone here.
        s.scrub->OnContextMenuItem(ScrubText::ITEM_PASTE);
        EXPECT_FLOAT_EQ(s.Value(), t.result);
    }

    // The private format wins over text; short or non-finite data changes nothing.
    const struct {
        std::vector<std::uint8_t> bytes;
        float result;
    } data[] = {{{0x00, 0x00, 0x20, 0x41, 0x99}, 10.0f}, {{0x00, 0x00}, 0.5f}, {{0x00, 0x00, 0xc0, 0x7f}, 0.5f},
                {{0x00, 0x00, 0x80, 0xff}, 0.5f}, {{0x00, 0x00, 0x80, 0xc0}, 0.0f}};
    for (const auto& d : data) {
        s.param->SetValue(0.5f);
        Util::SetClipboardData(nullptr, format, d.bytes, String("7"));
        s.scrub->OnContextMenuItem(ScrubText::ITEM_PASTE);
        EXPECT_FLOAT_EQ(s.Value(), d.result) << d.bytes.size();
    }
    EXPECT_EQ(s.log.back(), "Gain: 0");
    Clip::Replace({});

    // No menu while another window holds the capture, none without a context menu.
    s.scrub->OnLeftMouseDown({1, 1}, 0);
    // Items of the last opening are still in the menu; only after clearing them does a count of 0
    // show that nothing was added. The press still counts as handled.
    menu.ClearItems();
    EXPECT_TRUE(s.scrub->OnRightMouseDown({5, 5}, 0));
    EXPECT_EQ(items(), 0u);
    s.scrub->OnLeftMouseUp({1, 1}, 0);
    s.frame.SetContextMenu(nullptr);
    EXPECT_FALSE(s.scrub->OnRightMouseDown({5, 5}, 0));
}

TEST(ScrubText, DrawsTheTextByItsJustificationDimmedWhileDisabled)
{
    ScrubScene s({0, 1}, 0.5f);
    s.scrub->SetGeometry(0, 0, 60, 14);
    s.scrub->SetColor(0xff336699u);
    struct Case {
        const char* justification;
        bool enabled;
        int x;
        std::uint8_t alpha;
    };
    // The text is 28 wide in a readout of 60, so the free 32 pixels give x = 0, 16 or 32.
    const Case cases[] = {{"Left", true, 0, 255}, {"Center", true, 16, 255}, {"Right", false, 32, 136}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.justification);
        ASSERT_TRUE(s.canvas.GetPropertySerializer()
                        .DeserializeProperty(*s.scrub, String("Text Justification"), String("Text Justification"),
                                             String(c.justification))
                        .IsValid());
        s.scrub->SetEnabled(c.enabled);
        // Drops the calls of the case before, so that drawn[0] belongs to this pass.
        s.font->drawn.clear();
        WidgetTest::DrawInto(s.scrub, {60, 14});
        ASSERT_EQ(s.font->drawn.size(), 1u);
        EXPECT_EQ(s.font->drawn[0].at, (Point{c.x, 0}));
        EXPECT_EQ(s.font->drawn[0].text, "0.50");
        EXPECT_EQ(s.font->drawn[0].alpha, c.alpha);
        // The focus rectangle hugs the text, two inside the top and bottom.
        EXPECT_EQ(s.scrub->GetFocusRect(), (UI::Rect{c.x, c.x + 27, 2, 11}));
    }
    // The dotted underline: every other pixel one below the ascent.
    s.scrub->SetEnabled(true);
    s.scrub->SetDottedUnderline(true);
    auto dc = WidgetTest::DrawInto(s.scrub, {60, 14});
    // The last case left the text at the right, so it covers columns 32 to 59 and the dots fall on
    // the even ones. The masks drop the top byte and compare the colour alone.
    const std::uint32_t* row = dc->GetBuffer()->bits + 11 * dc->GetBuffer()->stride;
    EXPECT_EQ(row[32] & 0xffffffu, 0x336699u);
    EXPECT_EQ(row[33] & 0xffffffu, 0u);
    EXPECT_EQ(row[58] & 0xffffffu, 0x336699u);
    EXPECT_EQ(row[31] & 0xffffffu, 0u);
}

TEST(ScrubText, LayoutsMakeItUnderItsTypeName)
{
    ScrubScene s;
    UI::Window* made = s.canvas.GetWindowFactory().CreateWindow(String("ScrubText"), &s.frame, String("made"));
    ASSERT_NE(dynamic_cast<ScrubText*>(made), nullptr);
    EXPECT_EQ(static_cast<ScrubText*>(made)->GetText(), String("0.00"));
    // The test deletes the window itself, before the scene takes down the frame it was made on.
    delete made;
}

} // namespace ScrubTextTests
