/*
 * Drives a rotary knob with scripted mouse, wheel, key, clipboard and text-entry input and checks
 * the resulting position, parameter value, gestures and undo texts. KnobScene joins a knob to a
 * recording parameter; parameter gestures and knob signals go into one log, so their relative
 * order can be compared, and undo descriptions go into a second list. Deliver sets the live
 * modifier keys and then calls the knob's handler directly. Positions run from 1 to 20000, so
 * expected values are worked out over 19999 steps. The last test compares drawn knobs with stored
 * images.
 */
#include "canvas/draw/tests/GoldenImage.h"
#include "canvas/widgets/Text.h"
#include "canvas/widgets/audio/Knob.h"
#include "canvas/widgets/audio/tests/AudioWidgetFixture.h"
#include "canvas/widgets/tests/GestureParam.h"
#include "controller/Clipboard.h"
#include "platform/clipboard/Clipboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace KnobTests {

namespace {

using AudioWidgetTest::AudioScene;
using UI::Knob;
using UI::Point;
using XqCore::Private::String;

constexpr int kControl = 0x08, kShift = 0x10, kRight = 0x04;

// A knob 80 x 40 on a logged parameter from 0 to 1 (default 0.5), with an undo prefix, recording
// its undo descriptions and signals.
struct KnobScene : AudioScene {
    // Declared before param, which is handed this list at construction and so needs it to exist
    // first.
    std::vector<std::string> log;
    WidgetTest::GestureParam param{"p", 0.0f, {0.0f, 1.0f}, log};
    Knob* knob = nullptr;
    std::vector<std::string> undo;

    explicit KnobScene(float value = 0.0f, int precision = 2)
    {
        param.SetDefaultValue(0.5f);
        param.SetValue(value);
        knob = new Knob(&frame, nullptr, String("Drive"), String("Drive"), &param, precision);
        knob->SetGeometry(0, 0, 80, 40);
        knob->SetValue<String>(String("UndoPrefix"), String("Drive"));
        knob->SetValue<String>(String("UndoUnits"), String(" dB"));
        knob->UndoDescriptionSignal().Connect(*knob, [this](const String& d) { undo.push_back(d.StdString()); });
        knob->DragStarted.Connect(*knob, [this] { log.push_back("drag started"); });
        knob->DragEnded.Connect(*knob, [this] { log.push_back("drag ended"); });
        knob->RightClicked.Connect(*knob, [this] { log.push_back("right clicked"); });
        knob->ResetToDefault.Connect(*knob, [this] { log.push_back("reset"); });
    }
    // The knob goes before param and the frame, which it uses. A test that has deleted the knob
    // itself must leave the pointer null.
    ~KnobScene() { delete knob; }
};

// Events as the frame delivers them; modifier flags as in mouse and key events, live keys held
// through the platform.
struct Event {
    enum Kind { Down, Move, Up, Double, RightDown, RightUp, Wheel, Key, KeyUp } kind;
    Point at{};
    int value = 0;     // wheel delta or key code
    int modifiers = 0; // event flags
    // Held in the platform for this event, apart from the flags above: the Control drag reads
    // these live keys, the Control wheel step the flag.
    bool shift = false, alt = false, control = false;
    // The return value expected from the handler. It comes last so that an initialiser can leave
    // it out when it is true.
    bool handled = true;
};

bool Deliver(KnobScene& s, const Event& e)
{
    // Set for every event, so a key held for one event is released again by the next that does not
    // ask for it.
    s.platform->Hold(e.shift, e.alt, e.control);
    switch (e.kind) {
    case Event::Down:
        return s.knob->OnLeftMouseDown(e.at, e.modifiers);
    case Event::Move:
        return s.knob->OnMouseMove(e.at, e.modifiers);
    case Event::Up:
        return s.knob->OnLeftMouseUp(e.at, e.modifiers);
    case Event::Double:
        return s.knob->OnLeftMouseDoubleClick(e.at, e.modifiers);
    case Event::RightDown:
        return s.knob->OnRightMouseDown(e.at, e.modifiers);
    case Event::RightUp:
        return s.knob->OnRightMouseUp(e.at, e.modifiers);
    case Event::Wheel:
        return s.knob->OnMouseWheel(e.at, 0.0f, static_cast<float>(e.value), e.modifiers);
    case Event::Key:
        return s.knob->OnKeyDown(e.value, e.modifiers, false);
    case Event::KeyUp:
        return s.knob->OnKeyUp(e.value, e.modifiers);
    }
    return false;
}

// Positions 1 to 20000 over 0 to 1: the position's value, straight from the line.
float ValueAt(int position) { return static_cast<float>(position - 1) / 19999.0f; }

struct GestureCase {
    const char* name;
    float start;
    std::vector<Event> events;
    // A value of 0.5 lies at 1 + 0.5 x 19999 = 10000.5 and rounds to 10001, which reads back as
    // about 0.500025.
    int position; // afterwards
    std::vector<std::string> log;
    std::vector<std::string> undo;
};

// The full drag covers 19999 positions in 100 pixels, so a pixel is worth 200, and Control makes
// it 20: 10 pixels give 1 + 200 = 201. Wheel and key steps add up the same way; the four notches
// end at 1 + 500 + 5000 + 50 + 500 = 6051, and 6050 / 19999 is the 0.30 of the last undo text.
TEST(Knob, ScriptedGesturesMoveThePositionAndWriteTheParameter)
{
    // In the first key case 38 and 33 add 200 and 2000, then 39 and 40 cancel each other, which
    // leaves 2201 and a value of 0.11. In the next, End (35) goes to the minimum and Home (36) to
    // the maximum, which is easy to get the wrong way round. Each press there logs two gestures:
    // one for the write that comes before the key gesture opens, and the key gesture itself, which
    // the key release closes.
    const std::vector<GestureCase> cases = {
        {"100 px up from the minimum reaches the maximum",
         0.0f,
         {{Event::Down, {10, 60}}, {Event::Move, {10, 10}}, {Event::Move, {30, -40}}, {Event::Up, {30, -40}}},
         20000,
         {"p begin", "drag started", "p end", "drag ended"},
         {"Drive: 1.00 dB"}},
        {"Control makes 10 px 200 positions",
         0.0f,
         {{Event::Down, {10, 60}}, {Event::Move, {10, 50}, 0, 0, false, false, true}, {Event::Up, {10, 50}}},
         201,
         {"p begin", "drag started", "p end", "drag ended"},
         {"Drive: 0.01 dB"}},
        {"horizontal drags change nothing and register no undo",
         0.5f,
         {{Event::Down, {10, 10}}, {Event::Move, {70, 10}}, {Event::Up, {70, 10}}},
         10001,
         {"p begin", "drag started", "p end", "drag ended"},
         {}},
        {"a right release during a drag ends the drag and its gesture",
         0.0f,
         {{Event::Down, {10, 60}},
          {Event::RightDown, {10, 60}, 0, 0x01},
          {Event::Move, {10, 40}, 0, 0x05},
          {Event::RightUp, {10, 40}, 0, 0x01},
          {Event::Move, {10, 0}, 0, 0x01, false, false, false, false}},
         1,
         {"p begin", "drag started", "p end", "drag ended", "right clicked"},
         {}},
        {"one wheel notch is 500 positions, Shift 5000, Control 50, both 500",
         0.0f,
         {{Event::Wheel, {}, 120}, {Event::Wheel, {}, 120, kShift}, {Event::Wheel, {}, 120, kControl},
          {Event::Wheel, {}, 120, kShift | kControl}},
         1 + 500 + 5000 + 50 + 500,
         // The wheel grabs nothing: each write is a gesture of its own.
         {"p begin", "p end", "p begin", "p end", "p begin", "p end", "p begin", "p end"},
         {"Drive: 0.03 dB", "Drive: 0.28 dB", "Drive: 0.28 dB", "Drive: 0.30 dB"}},
        {"keys step within one gesture and one undo",
         0.0f,
         {{Event::Key, {}, 38}, {Event::Key, {}, 33}, {Event::Key, {}, 39}, {Event::Key, {}, 40}, {Event::KeyUp, {}, 40}},
         1 + 200 + 2000,
         // The first step is written before the key gesture opens.
         {"p begin", "p end", "p begin", "p end"},
         {"Drive: 0.11 dB"}},
        {"Shift+Page Up clamps, End and Home go to the ends",
         0.3f,
         {{Event::Key, {}, 33, kShift}, {Event::KeyUp, {}, 33}, {Event::Key, {}, 35}, {Event::KeyUp, {}, 35},
          {Event::Key, {}, 36}, {Event::KeyUp, {}, 36}},
         20000,
         {"p begin", "p end", "p begin", "p end", "p begin", "p end", "p begin", "p end", "p begin", "p end",
          "p begin", "p end"},
         {"Drive: 1.00 dB", "Drive: 0.00 dB", "Drive: 1.00 dB"}},
        {"Alt-click resets to the default",
         0.2f,
         {{Event::Down, {10, 10}, 0, 0, false, true}},
         10001,
         {"p begin", "p end", "reset"},
         {"Drive: 0.50 dB"}},
        {"a double-click resets without a drag",
         0.2f,
         {{Event::Double, {10, 10}}},
         10001,
         {"p begin", "p end"},
         {"Drive: 0.50 dB"}},
    };
    for (const GestureCase& c : cases) {
        KnobScene s(c.start);
        // Building the scene writes the parameter, so anything logged up to here is dropped.
        s.log.clear();
        for (const Event& e : c.events)
            EXPECT_EQ(Deliver(s, e), e.handled) << c.name;
        EXPECT_EQ(s.knob->GetPosition(), c.position) << c.name;
        // Within half a position (resets write the default itself).
        EXPECT_NEAR(s.param.GetValue(), ValueAt(c.position), 2.5e-5) << c.name;
        EXPECT_EQ(s.log, c.log) << c.name;
        EXPECT_EQ(s.undo, c.undo) << c.name;
        EXPECT_FALSE(s.knob->IsDragging()) << c.name;
        EXPECT_NE(s.frame.GetCaptureWindow(), s.knob) << c.name;
    }
}

// Each swap stores the value it replaces. With 0.25 remembered and 0.75 current, the first
// Shift-click leaves 0.75 remembered and 0.25 current, and the second turns them back.
TEST(Knob, ShiftClickSwapsWithTheValueBeforeTheLastGesture)
{
    KnobScene s(0.25f);
    // A plain press remembers 0.25; the value then moves elsewhere.
    EXPECT_TRUE(Deliver(s, {Event::Down, {5, 5}}));
    EXPECT_TRUE(Deliver(s, {Event::Up, {5, 5}}));
    s.param.SetValue(0.75f);
    // Shift-clicks go back and forth; Shift+Alt counts as Shift, and so does a Shift double-click.
    EXPECT_TRUE(Deliver(s, {Event::Down, {5, 5}, 0, 0, true}));
    EXPECT_FLOAT_EQ(s.param.GetValue(), 0.25f);
    // If Alt won, this would reset to the default 0.5 and not swap to 0.75.
    EXPECT_TRUE(Deliver(s, {Event::Down, {5, 5}, 0, 0, true, true}));
    EXPECT_FLOAT_EQ(s.param.GetValue(), 0.75f);
    EXPECT_TRUE(Deliver(s, {Event::Double, {5, 5}, 0, 0, true}));
    EXPECT_FLOAT_EQ(s.param.GetValue(), 0.25f);
    EXPECT_EQ(s.undo, (std::vector<std::string>{"Drive: 0.25 dB", "Drive: 0.75 dB", "Drive: 0.25 dB"}));
    // Only the plain press started a drag.
    EXPECT_EQ(std::count(s.log.begin(), s.log.end(), "drag started"), 1);
    EXPECT_NE(s.frame.GetCaptureWindow(), s.knob);
}

TEST(Knob, UnownedEventsAreLeftToTheFrame)
{
    KnobScene s;
    s.log.clear();
    EXPECT_FALSE(s.knob->OnMouseMove({1, 1}, 0));
    EXPECT_FALSE(s.knob->OnLeftMouseUp({1, 1}, 0));
    EXPECT_FALSE(s.knob->OnRightMouseUp({1, 1}, 0));
    EXPECT_FALSE(s.knob->OnKeyDown(65, 0, false));
    // A key release is taken even for a key whose press was refused, so press and release do not
    // answer alike.
    EXPECT_TRUE(s.knob->OnKeyUp(65, 0));
    EXPECT_TRUE(s.log.empty());
}

TEST(Knob, PositionFollowsTheParameterThroughTheScaleType)
{
    KnobScene s(0.25f);
    // Linear: 1 + 0.25 x 19999 rounded.
    EXPECT_EQ(s.knob->GetPosition(), 5001);
    std::vector<int> changes;
    s.knob->PositionChanged.Connect(*s.knob, [&](int p) { changes.push_back(p); });
    s.param.SetValue(1.0f);
    EXPECT_EQ(changes, std::vector<int>{20000});
    // A logarithmic knob over 20 Hz - 20 kHz puts 632.5 Hz (the geometric middle) in the middle.
    Controller::FloatParamMemory hz(20.0f, {20.0f, 20000.0f});
    Knob log(&s.frame, nullptr, String("f"), String("f"), &hz, 0);
    log.SetValue<UI::SliderScaleType>(String("Scale Type"), UI::SliderScaleType::Log);
    hz.SetValue(static_cast<float>(std::sqrt(20.0 * 20000.0)));
    EXPECT_NEAR(log.GetPosition(), 1 + 19999 / 2.0, 1.0);
    // Angles: 225 degrees at the minimum, -45 at the maximum, straight up in the middle.
    EXPECT_FLOAT_EQ(log.AngleForPosition(1), 3.9269909858703613f);
    // The angle falls as the position rises, through 270 degrees in all. Half of that down from
    // 225 is 90, and on the way back 1 + 19999 / 2 = 10000.5 rounds to 10001.
    EXPECT_FLOAT_EQ(log.AngleForPosition(20000), -0.7853981852531433f);
    EXPECT_NEAR(log.AngleForPosition(), 1.5707963, 1e-3);
    EXPECT_EQ(log.PositionForAngle(1.5707963f), 10001);
    // One position: every angle is the start angle and every value maps to it.
    log.SetPositionRange(7, 7);
    // With first and last equal the span is 0, so no proportion can be formed and the single
    // position has to be given directly.
    EXPECT_EQ(log.GetPosition(), 7);
    EXPECT_FLOAT_EQ(log.AngleForPosition(), 3.9269909858703613f);
    EXPECT_EQ(log.PositionForValue(19000.0f), 7);
}

TEST(Knob, ReadoutTextAndUndoDescriptions)
{
    struct Case {
        float value;
        int precision;
        bool plus;
        const char* text;
    };
    // -0.001 would print as -0.00 and loses its sign. The plus follows the value and not the
    // printed digits: 0.2 shows +0 while an exact 0 shows 0. A precision of -1 prints the digits
    // the value needs and not a fixed number.
    const std::vector<Case> cases = {
        {-0.001f, 2, false, "0.00"}, {0.6f, 0, true, "+1"}, {0.2f, 0, true, "+0"}, {0.0f, 0, true, "0"},
        {0.123456f, -1, false, "0.123456"},
    };
    for (const Case& c : cases) {
        KnobScene s(0.0f, c.precision);
        // Widened first, because the scene's range of 0 to 1 would cut the negative values to 0.
        s.param.SetValueRange({-1.0f, 1.0f});
        s.knob->SetLeadingPlus(c.plus);
        s.param.SetValue(c.value);
        EXPECT_EQ(s.knob->GetReadout()->GetText().StdString(), c.text) << c.value;
    }
    // "-0" becomes "0" with no decimals.
    KnobScene s(0.0f, 0);
    s.param.SetValueRange({-1.0f, 1.0f});
    s.param.SetValue(-0.2f);
    EXPECT_EQ(s.knob->GetReadout()->GetText(), String("0"));

    // Hidden readout: the description still carries the value; no prefix: no description.
    s.knob->SetValue<bool>(String("Show Readout"), false);
    EXPECT_FALSE(s.knob->GetReadout()->IsVisible());
    EXPECT_FALSE(s.knob->GetLabel()->IsVisible());
    EXPECT_FALSE(s.knob->GetUnit()->IsVisible());
    s.knob->RegisterUndo();
    EXPECT_EQ(s.undo, std::vector<std::string>{"Drive: 0 dB"});
    s.knob->SetValue<String>(String("UndoPrefix"), String());
    s.knob->RegisterUndo();
    EXPECT_EQ(s.undo.size(), 1u);

    // The override replaces the value; the readout ends 3 columns before the unit.
    s.knob->SetUnitText(String("dB"));
    s.knob->SetReadoutText(String("Off"));
    EXPECT_EQ(s.knob->GetReadout()->GetText(), String("Off"));
    // Two characters of 7 pixels make the unit 14 wide, and 2 columns stay free at the right edge:
    // 80 - 14 - 2 = 64. The readout then ends at column 60, leaving 61 to 63 empty.
    EXPECT_EQ(s.knob->GetUnit()->GetRect().left, 80 - 14 - 2);
    EXPECT_EQ(s.knob->GetReadout()->GetRect().right + 1 + 3, s.knob->GetUnit()->GetRect().left);
}

TEST(Knob, TypedValuesAreClampedAndBadTextChangesNothing)
{
    KnobScene s(0.5f);
    s.knob->SetGeometry(20, 30, 80, 40);
    s.platform->origin = {100, 200};
    struct Case {
        const char* typed; // none: cancelled
        float value;
    };
    // The rows share one knob. 7 and -3 are clamped to the ends and do register an undo; 1-2 and
    // the cancelled entry leave the 0 from the row before and register none.
    const std::vector<Case> cases = {{" 0.75 ", 0.75f}, {"7", 1.0f}, {"-3", 0.0f}, {"1-2", 0.0f}, {nullptr, 0.0f}};
    for (const Case& c : cases) {
        s.platform->answer = c.typed ? std::optional<String>(String(c.typed)) : std::nullopt;
        s.knob->EditValueText();
        EXPECT_FLOAT_EQ(s.param.GetValue(), c.value) << (c.typed ? c.typed : "cancelled");
    }
    EXPECT_EQ(s.undo, (std::vector<std::string>{"Drive: 0.75 dB", "Drive: 1.00 dB", "Drive: 0.00 dB"}));
    ASSERT_FALSE(s.platform->entries.empty());
    const auto& entry = s.platform->entries.front();
    EXPECT_EQ(entry.text, String("0.50"));
    EXPECT_EQ(entry.width, 50);
    // Centred on the edit rectangle over the readout, in screen terms.
    const UI::Rect edit = s.knob->GetValueEditRect();
    EXPECT_EQ(edit.Width(), 50);
    EXPECT_EQ(entry.position, (Point{100 + 20 + edit.left + 25, 200 + 30 + edit.top + edit.Height() / 2}));
    // 176 codes refused: blanks and line controls, Latin-1 letters and symbols; digits pass.
    EXPECT_EQ(entry.forbiddenCharacters.size(), 176u);
    // Codes above 127 are negative where char is signed, 176 being -80, so they are compared as
    // unsigned.
    auto refused = [&](int c) {
        for (char r : entry.forbiddenCharacters)
            if (static_cast<unsigned char>(r) == c)
                return true;
        return false;
    };
    for (int c : std::vector<int>{9, 13, 32, 'a', 'e', 'Z', '+', 173, 176, 254})
        EXPECT_TRUE(refused(c)) << c;
    for (int c : std::vector<int>{'0', '9', ',', '-', '.', 0, 8, 14, 127, 159, 178, 190})
        EXPECT_FALSE(refused(c)) << c;

    // A knob deleted while its editor is up is left alone afterwards.
    s.platform->answer = String("0.1");
    // Runs while the editor is open. Clearing s.knob keeps the scene's destructor from deleting
    // the knob a second time.
    s.platform->during = [&] {
        delete s.knob;
        s.knob = nullptr;
    };
    Knob* doomed = s.knob;
    doomed->EditValueText();
    // The answer 0.1 must not arrive in the parameter: once the editor returns, the knob has to
    // notice that it is gone before it writes.
    EXPECT_FLOAT_EQ(s.param.GetValue(), 0.0f);
}

TEST(Knob, ClipboardCarriesTheFloatAndItsText)
{
    namespace Clip = Platform::Clipboard;
    KnobScene a(0.0f), b(0.0f);
    a.param.SetValue(0.123456789f);
    a.knob->HandleClipboardCommand(Knob::Copy);
    const auto bytes = Clip::GetData(a.knob->GetClipboardFormat());
    ASSERT_TRUE(bytes);
    ASSERT_EQ(bytes->size(), 4u);
    float copied = 0.0f;
    std::memcpy(&copied, bytes->data(), 4);
    EXPECT_EQ(copied, 0.123456789f);
    // The text has five decimals whatever the knob's own precision of 2, so 0.123456789 is rounded
    // to 0.12346.
    EXPECT_EQ(Util::GetClipboardText(nullptr, 1000), String("0.12346"));
    EXPECT_EQ(a.knob->GetClipboardFormat(), b.knob->GetClipboardFormat());

    // Between knobs the exact float travels, not the rounded text.
    b.knob->HandleClipboardCommand(Knob::Paste);
    EXPECT_EQ(b.param.GetValue(), 0.123456789f);
    EXPECT_EQ(b.undo, std::vector<std::string>{"Drive: 0.12 dB"});

    // From another program only text: numbers are used, clamped; other text and non-finite
    // values change nothing.
    struct Case {
        const char* text;
        float value;
    };
    const std::vector<Case> cases = {{"0.5", 0.5f}, {"12", 1.0f}, {"-4", 0.0f}, {"loud", 0.0f},
                                     {"nan", 0.0f}, {"inf", 0.0f}};
    for (const Case& c : cases) {
        // Put back to 0 so that a refused text shows as an unchanged 0. The -4 row clamps to the
        // same 0, so its result alone does not tell clamped from refused.
        b.param.SetValue(0.0f);
        const std::string t = c.text;
        std::vector<std::uint8_t> textBytes(t.begin(), t.end());
        textBytes.push_back(0);
        // Replacing the contents with text alone drops the private float copied earlier, which
        // would otherwise be used first.
        ASSERT_TRUE(Clip::Replace(std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>>{
            {Clip::kTextFormat, textBytes}}));
        b.knob->HandleClipboardCommand(Knob::Paste);
        EXPECT_FLOAT_EQ(b.param.GetValue(), c.value) << c.text;
    }
    // Private data shorter than a float is refused even with text beside it.
    const std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> shortData = {
        {b.knob->GetClipboardFormat(), {1, 2, 3}}, {Clip::kTextFormat, {'0', '.', '9', 0}}};
    ASSERT_TRUE(Clip::Replace(shortData));
    b.knob->HandleClipboardCommand(Knob::Paste);
    EXPECT_FLOAT_EQ(b.param.GetValue(), 0.0f);
    // A private NaN is no value either.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<std::uint8_t> nanBytes(4);
    std::memcpy(nanBytes.data(), &nan, 4);
    ASSERT_TRUE(Clip::Replace(std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>>{
        {b.knob->GetClipboardFormat(), nanBytes}}));
    b.knob->HandleClipboardCommand(Knob::Paste);
    EXPECT_FLOAT_EQ(b.param.GetValue(), 0.0f);

    // Edit runs only from a pop-up, which it hides first.
    b.platform->answer = String("0.3");
    // Without a pop-up the command does nothing, so the waiting answer 0.3 does not reach the
    // parameter.
    b.knob->HandleClipboardCommand(Knob::Edit);
    EXPECT_FLOAT_EQ(b.param.GetValue(), 0.0f);
    auto* popup = new CanvasTest::TestWindow(&b.frame, nullptr, "menu");
    b.frame.SetPopupWindow(popup);
    b.knob->HandleClipboardCommand(Knob::Edit);
    EXPECT_FALSE(popup->IsVisible());
    EXPECT_FLOAT_EQ(b.param.GetValue(), 0.3f);
    delete popup;
    EXPECT_EQ(b.frame.GetPopupWindow(), nullptr);
}

TEST(Knob, DisabledKnobsFadeTheirTexts)
{
    KnobScene s;
    s.knob->SetEnabled(false);
    EXPECT_EQ(s.knob->GetEffectiveAlpha(), 90);
    // The readout reports the same 90 as the knob, so the fade is applied once; twice would give
    // about 90 x 90 / 255 = 32.
    EXPECT_EQ(s.knob->GetReadout()->GetEffectiveAlpha(), 90);
    s.knob->SetEnabled(true);
    EXPECT_EQ(s.knob->GetEffectiveAlpha(), 255);
}

using RealFontKnobs = AudioWidgetTest::RealFontTest;

TEST_F(RealFontKnobs, KnobsMatchGoldenImages)
{
    for (float scale : {1.0f, 2.0f}) {
        auto* root = new CanvasTest::TestWindow(&s.frame, nullptr, "root", UI::Rect{0, 199, 0, 59}, 0xff30343au);
        Controller::FloatParamMemory gain(-6.0f, {-24.0f, 24.0f}), mix(0.8f, {0.0f, 1.0f});
        auto* a = new Knob(&s.frame, root, String("Gain"), String("Gain"), &gain, 1);
        a->SetUnitText(String("dB"));
        a->SetGeometry(0, 0, 100, 60);
        auto* b = new Knob(&s.frame, root, String("Mix"), String("Mix"), &mix, 2);
        b->SetGeometry(100, 0, 100, 60);
        b->SetEnabled(false);
        auto dc = WidgetTest::DrawInto(root, {200, 60}, scale);
        XqTest::CompareWithGolden(scale == 1.0f ? "knobs.png" : "knobs@2x.png", *dc, 24);
        // The knobs are children of root and go with it, while gain and mix, declared inside the
        // loop, still exist.
        delete root;
    }
}

} // namespace

} // namespace KnobTests
