/*
 * Covers the window's named properties, with most attention to the cursor: its text forms, its
 * registration with the canvas's serializer, binding to a reporter, and when a change is passed on
 * to the host. Building a window in a canvas registers the "Cursor" type there, which is why some
 * tests create one before they use the serializer. Values enter through typed calls, serializer
 * text or a style class, and are checked in the property store, in the window's getters and in the
 * host's cursor log.
 */
#include "canvas/core/tests/WindowFixture.h"
#include "controller/ParamMemory.h"
#include "controller/Properties/StyleSheet.h"

#include <gtest/gtest.h>

#include <vector>

#include <memory>

namespace {

using namespace CanvasTest;
using UI::Cursor;
using UI::Frame;
using UI::Window;
using XqCore::Private::String;

class ShapeReporter : public Controller::ValueReporter<Cursor::CursorShape> {
public:
    explicit ShapeReporter(Cursor::CursorShape v) : ValueReporter("shape"), m_value(v) {}
    Connectable<const Cursor::CursorShape&>& GetValueChangedSignal() override { return m_changed; }
    Cursor::CursorShape GetValue() const override { return m_value; }
    void Set(Cursor::CursorShape v)
    {
        // Stored before the signal goes out, so a listener that calls GetValue from its handler
        // sees the new shape.
        m_value = v;
        m_changed.Emit(v);
    }

private:
    Cursor::CursorShape m_value;
    Signal<const Cursor::CursorShape&> m_changed;
};

// Reads the stored property, which lets a test compare it with what GetCursor returns and what the
// host was told.
Cursor::CursorShape ShapeOf(const Window& w)
{
    return w.Util::PropertyHolder::GetValue<Cursor::CursorShape>("Cursor").value;
}

TEST(WindowProperties, CursorShapeTextForms)
{
    Scene s;
    // Needed for its side effect: the serializer does not know "Cursor" until a window exists in
    // the canvas.
    new TestWindow(&s.frame, nullptr, "w");
    struct Read {
        const char* text;
        int shape;
    };
    // Letter case is ignored, but a leading or trailing space makes the text unknown. A shape of
    // -1 stands for text that must yield an empty value.
    for (const Read& r : {Read{"Arrow", 0}, Read{"ARROW", 0}, Read{"arrow", 0}, Read{"hand grab closed", 18},
                          Read{"Custom", 21}, Read{"Zoom In", 12}, Read{" Arrow", -1}, Read{"Arrow ", -1},
                          Read{"", -1}, Read{"Pointer", -1}}) {
        const boost::any value = s.serializer.DeserializeValue("Cursor", r.text);
        if (r.shape < 0)
            EXPECT_TRUE(value.empty()) << r.text;
        else
            EXPECT_EQ(boost::any_cast<Cursor::CursorShape>(value), r.shape) << r.text;
    }
    EXPECT_EQ(s.serializer.SerializeValue("Cursor", boost::any(Cursor::CustomIBeam)).value.StdString(),
              "Custom I-Beam");
    // The valid shapes run from 0 to 21, so 22 and -1 lie just outside. The plain int 3 is in
    // range but has the wrong type, and is refused as well.
    for (const boost::any& odd : {boost::any(static_cast<Cursor::CursorShape>(22)),
                                  boost::any(static_cast<Cursor::CursorShape>(-1)), boost::any(3)})
        EXPECT_FALSE(s.serializer.SerializeValue("Cursor", odd).valid);
    EXPECT_EQ(s.serializer.GetEnumValueNames("Cursor").size(), 22u);
}

TEST(WindowProperties, CursorTypeIsRegisteredOncePerCanvas)
{
    Scene s;
    EXPECT_FALSE(s.serializer.IsTypeRegistered("Cursor"));
    new TestWindow(&s.frame, nullptr, "first");
    EXPECT_TRUE(s.serializer.IsTypeRegistered("Cursor"));
    new TestWindow(&s.frame, nullptr, "second");
    const char* other[] = {"Only"};
    // The second registration fails and leaves the first list of 22 names in place.
    EXPECT_FALSE(s.serializer.RegisterNamedEnumType<Cursor::CursorShape>("Cursor", other));
    EXPECT_EQ(s.serializer.GetEnumValueNames("Cursor").size(), 22u);

    auto loose = std::make_unique<TestWindow>(nullptr, nullptr, "loose");
    EXPECT_EQ(ShapeOf(*loose), Cursor::Arrow);
    // Two validity flags are nested here: the outer one says the property exists, the inner one
    // says whether a rectangle has been set. The unset rectangle 0, -1, 0, -1 is empty, as its
    // right and bottom edges lie before the left and top ones.
    const auto focus =
        loose->Util::PropertyHolder::GetValue<XqCore::Private::checked_value<Rect>>("Focus Rect Override");
    ASSERT_TRUE(focus.valid);
    EXPECT_FALSE(focus.value.valid);
    EXPECT_EQ(focus.value.value, (Rect{0, -1, 0, -1}));
}

TEST(WindowProperties, CursorBindsToAReporter)
{
    Scene s;
    // The serializer resolves the name inside "$react(...)" through this context, so the frame has
    // to be set here and given its "shape" and "flag" entries before the property is read.
    s.serializer.SetContext<Controller::KeyValueCoding*>(&s.frame);
    auto reporter = std::make_unique<ShapeReporter>(Cursor::ZoomIn);
    Controller::BoolParamMemory flag(true);
    s.frame["shape"] = static_cast<Controller::KVCObject*>(reporter.get());
    s.frame["flag"] = static_cast<Controller::KVCObject*>(&flag);
    auto* w = new TestWindow(&s.frame, nullptr, "w");
    w->SetGeometry(0, 0, 10, 10);
    // With the pointer inside the window, changes to the property also show up in the host's
    // cursor log.
    s.host.pointer = Point{5, 5};

    s.serializer.DeserializeProperty(*w, "Cursor", "Cursor", "$react(shape)").Release();
    EXPECT_EQ(ShapeOf(*w), Cursor::ZoomIn);
    EXPECT_EQ(w->GetCursor().GetShape(), Cursor::ZoomIn);
    EXPECT_EQ(s.host.cursorsSet.back(), Cursor::ZoomIn);
    reporter->Set(Cursor::ZoomOut);
    EXPECT_EQ(ShapeOf(*w), Cursor::ZoomOut);
    // Destroying the reporter ends the updates but keeps the last shape it delivered.
    reporter.reset();
    EXPECT_EQ(ShapeOf(*w), Cursor::ZoomOut);

    // The flag reports a bool and cannot drive a cursor: no binding results, and the current shape
    // is left alone.
    EXPECT_FALSE(s.serializer.DeserializeProperty(*w, "Cursor", "Cursor", "$react(flag)").IsValid());
    EXPECT_EQ(ShapeOf(*w), Cursor::ZoomOut);
}

TEST(WindowProperties, CursorIsAppliedOnlyWhereThePointerIs)
{
    Scene s;
    auto* parent = new TestWindow(&s.frame, nullptr, "parent");
    parent->SetGeometry(0, 0, 100, 100);
    auto* inner = new TestWindow(&s.frame, parent, "inner");
    inner->SetGeometry(10, 10, 20, 20);
    auto* elsewhere = new TestWindow(&s.frame, parent, "elsewhere");
    elsewhere->SetGeometry(50, 50, 20, 20);
    // The point lies in inner, which spans 10 to 29 both ways, and outside elsewhere, which starts
    // at 50.
    s.host.pointer = Point{15, 15};

    inner->Util::PropertyHolder::SetValue("Cursor", Cursor::Hand);
    EXPECT_EQ(s.host.cursorsSet, std::vector<Cursor::CursorShape>{Cursor::Hand});
    // The property always forces; a call with force false on a window elsewhere only stores.
    elsewhere->SetCursor(Cursor(Cursor::Cross), false);
    EXPECT_EQ(elsewhere->GetCursor().GetShape(), Cursor::Cross);
    EXPECT_EQ(s.host.cursorsSet.size(), 1u);

    // An unforced call with the cursor already shown is not repeated to the host; the forced one
    // below is.
    inner->SetCursor(Cursor(Cursor::Hand), false);
    EXPECT_EQ(s.host.cursorsSet.size(), 1u);
    inner->SetCursor(Cursor(Cursor::Hand), true);
    EXPECT_EQ(s.host.cursorsSet.size(), 2u);

    // The deeper window owns the cursor, so its parent's change is only stored.
    parent->SetCursor(Cursor(Cursor::IBeam), false);
    EXPECT_EQ(s.host.cursorsSet.size(), 2u);
    // Not in the foreground: stored, not shown.
    s.host.foreground = false;
    inner->SetCursor(Cursor(Cursor::Lasso), false);
    EXPECT_EQ(s.host.cursorsSet.size(), 2u);
    s.host.foreground = true;

    // Gives the window an explicit cursor that differs from Arrow, so the first reset has
    // something to undo. The second reset finds nothing to change and makes no host call.
    inner->SetCursor(Cursor(Cursor::Hand), false);
    inner->ResetCursor();
    EXPECT_EQ(s.host.cursorsSet.back(), Cursor::Arrow);
    const std::size_t before = s.host.cursorsSet.size();
    inner->ResetCursor();
    EXPECT_EQ(s.host.cursorsSet.size(), before);
    EXPECT_FALSE(inner->HasExplicitCursor());

    // Custom cursors differ by name.
    const std::vector<std::uint8_t> andPlane(8, 0x0F), xorPlane(8, 0x00);
    // Both cursors share size, hot spot and planes and differ in name alone, yet each one reaches
    // the host. If the images were compared instead, the second would count as already shown.
    inner->SetCursor(Cursor("pen", {8, 8}, {0, 0}, andPlane, xorPlane, Cursor::NoMark, {}), false);
    inner->SetCursor(Cursor("brush", {8, 8}, {0, 0}, andPlane, xorPlane, Cursor::NoMark, {}), false);
    EXPECT_EQ(s.host.cursorsSet.size(), before + 2);
}

// Every window property written as text by a style class, read back into a new window, and
// written out again as the same text.
TEST(WindowProperties, EveryPropertyRoundTripsThroughStyleSheetAndSerializer)
{
    Scene s;
    struct Entry {
        const char* name;
        const char* type;
        const char* text;
    };
    // Each text is already in the form the serializer writes, since the test expects the same
    // characters back. Another spelling that reads as the same value, such as "hand grab open",
    // would fail the comparison.
    const Entry entries[] = {
        {"ToolTip", "String", "Gain of the band"},
        {"Color", "Color", "336699.80"},
        {"Alpha", "UInt", "200"},
        {"UndoPrefix", "String", "Band"},
        {"UndoUnits", "String", "dB"},
        {"HelpLayoutKey", "String", "help/band"},
        {"SaveXPosition", "Bool", "false"},
        {"SaveYPosition", "Bool", "false"},
        {"SaveWidth", "Bool", "false"},
        {"SaveHeight", "Bool", "false"},
        {"SaveProperties", "Bool", "false"},
        {"Enable/Disable Controller", "KeyPath", "band.enabled"},
        {"Invert Enable/Disable Controller", "Bool", "true"},
        {"Cursor", "Cursor", "Hand Grab Open"},
        {"Focus Rect Override", "Checked Rect", "2, 3, 8, 5"},
    };
    // Has to come before the style class is filled, because one of the entries is of type
    // "Cursor".
    new TestWindow(&s.frame, nullptr, "registers the cursor type");
    for (const Entry& e : entries)
        s.canvas.GetStyleSheet()->AddProperty("Tool", e.name, e.type, e.text);

    auto* w = new TestWindow(&s.frame, nullptr, "w");
    w->AddClass("Tool");
    for (const Entry& e : entries)
        EXPECT_EQ(
            s.serializer.SerializeValue(e.type, w->FindProperty(e.name)->second.value).value.StdString(),
            e.text)
            << e.name;
    // The text "336699.80" puts the alpha after the dot; in the stored number it becomes the top
    // byte.
    EXPECT_EQ(w->GetStoredColor(), 0x80336699u);
    EXPECT_EQ(w->GetOwnAlpha(), 200);
    EXPECT_EQ(w->GetHelpLayoutKey().value.StdString(), "help/band");
    EXPECT_EQ(w->GetCursor().GetShape(), Cursor::HandGrabOpen);
    // The text gives left, top, width and height: 2, 3, 8, 5 yields right = 2 + 8 - 1 = 9 and
    // bottom = 3 + 5 - 1 = 7.
    EXPECT_EQ(w->GetFocusRect(), (Rect{2, 9, 3, 7}));

    // The same texts set through the serializer on a plain window.
    auto* v = new TestWindow(&s.frame, nullptr, "v");
    for (const Entry& e : entries) {
        s.serializer.DeserializeProperty(*v, e.name, e.type, e.text).Release();
        const auto written = s.serializer.SerializePropertyByName(*v, e.name);
        // An assertion that ends the test, because the lines below read from the optional.
        ASSERT_TRUE(written) << e.name;
        EXPECT_EQ(std::get<1>(*written).StdString(), e.type);
        EXPECT_EQ(std::get<2>(*written).StdString(), e.text) << e.name;
    }
}

} // namespace
