/*
 * Binds properties to live values through texts such as "$react(r)" and checks that they follow.
 * The serializer looks the key path up in a root object, finds a reporter there, copies its value
 * into the property and listens for changes. Follow takes one type through that whole life,
 * including the moment the reporter disappears, while OnlyItsTypeBinds offers one reporter to each
 * registered name and expects a refusal wherever the types differ. The remaining tests cover which
 * root is searched: one set by hand, or the canvas's own children. Reporters are entered as plain
 * pointers, so the tests remove them from the root before they die.
 */
#include "canvas/core/Canvas.h"
#include "canvas/draw/Geometry.h"
#include "controller/KeyValueCoding.h"
#include "controller/Properties/PropertyHolder.h"
#include "controller/Properties/PropertySerializer.h"
#include "controller/ValueRange.h"
#include "controller/ValueReporter.h"

#include <boost/any.hpp>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <typeindex>

namespace {

using Controller::KVCAny;
using Controller::KVCObject;
using UI::Point;
using UI::Rect;
using UI::Size;
using XqCore::Private::checked_value;
using XqCore::Private::String;

// A reporter whose change signal lives outside it, so the signal can still be emitted once the
// reporter is gone; a binding that then read the reporter would touch freed memory.
template <class T> class OutsideSignalReporter : public Controller::ValueReporter<T> {
public:
    OutsideSignalReporter(Signal<const T&>& changed, T value)
        : Controller::ValueReporter<T>("ValueReporter"), m_changed(changed), m_value(std::move(value))
    {
    }
    Connectable<const T&>& GetValueChangedSignal() override { return m_changed; }
    T GetValue() const override { return m_value; }
    // The value is stored before the signal goes out, so a listener that calls GetValue already
    // sees the new one. There is no test for equality: setting the same value emits again, and
    // Follow relies on that.
    void Set(T value)
    {
        m_value = std::move(value);
        m_changed.Emit(m_value);
    }

private:
    // Only a reference, so the signal has to be declared before the reporter and outlive it.
    Signal<const T&>& m_changed;
    T m_value;
};

// Field by field: an unset checked value keeps its content, an empty range its bounds.
template <class T> bool Same(const T& a, const T& b)
{
    return a == b;
}
// The content counts even when valid is false: Unset(9) and Unset(8) differ here. A binding that
// passed on the flag but lost the value would be caught.
template <class T> bool Same(const checked_value<T>& a, const checked_value<T>& b)
{
    return a.valid == b.valid && Same(a.value, b.value);
}
// Compares the bounds as they stand, so the reversed ranges 5..2 and 7..3 are different values and
// not two equal empty ones.
template <class T> bool Same(const value_range<T>& a, const value_range<T>& b)
{
    return a.min == b.min && a.max == b.max;
}

template <class T> checked_value<T> Unset(T content)
{
    // Building a checked_value from a content makes it valid, so the content is put in by hand and
    // the flag cleared.
    checked_value<T> v;
    v.value = std::move(content);
    v.valid = false;
    return v;
}

template <class T> value_range<T> Range(T min, T max)
{
    // Filled field by field, so a reversed pair goes in as given: Range(5.0f, 2.0f) has min 5 and
    // max 2.
    value_range<T> r;
    r.min = min;
    r.max = max;
    return r;
}

// The value type behind every name the canvas registers.
const std::map<std::string, std::type_index> kValueTypes = {
    {"Int", typeid(int)},
    {"UInt", typeid(unsigned int)},
    {"Point", typeid(Point)},
    {"Size", typeid(Size)},
    {"Rect", typeid(Rect)},
    {"Checked Rect", typeid(checked_value<Rect>)},
    {"String", typeid(String)},
    {"KeyPath", typeid(String)},
    {"Image", typeid(String)},
    {"Float", typeid(float)},
    {"Checked UInt", typeid(checked_value<unsigned int>)},
    {"Checked Int", typeid(checked_value<int>)},
    {"Checked Point", typeid(checked_value<Point>)},
    {"Checked Float", typeid(checked_value<float>)},
    {"Bool", typeid(bool)},
    {"Float Range", typeid(value_range<float>)},
    {"UInt Range", typeid(value_range<unsigned int>)},
    {"Color", typeid(unsigned int)},
    {"Checked Color", typeid(checked_value<unsigned int>)},
    {"CommandID", typeid(String)},
};

class CanvasBinding : public ::testing::Test {
protected:
    // The serializer is given the address of root, not its entries. Tests can therefore add and
    // remove keys later and the next lookup sees them.
    CanvasBinding() { serializer().SetContext<Controller::KeyValueCoding*>(&root); }

    Util::PropertySerializer& serializer() { return canvas.GetPropertySerializer(); }

    // Binds a property of the named type to a reporter of its value type and follows it through two
    // changes, an equal value and the reporter's end.
    template <class T> void Follow(const char* typeName, T initial, T first, T second)
    {
        SCOPED_TRACE(typeName);
        // Declared before the reporter, and still alive after the reporter is destroyed further
        // down.
        Signal<const T&> changed;
        auto reporter = std::make_unique<OutsideSignalReporter<T>>(changed, first);
        // Stored as a pointer to the base class, so the static type says nothing about T and the
        // binding has to find out the value type by itself.
        root["r"] = KVCAny(static_cast<KVCObject*>(reporter.get()));
        Util::PropertyHolder holder;
        ASSERT_TRUE(holder.AddProperty<T>("P", typeName, initial));
        int announced = 0;
        Trackable listener;
        holder.GetPropertyChangedSignal("P").Connect(listener, [&] { ++announced; });
        const auto value = [&] { return holder.GetValue<T>("P"); };

        // Binding takes the reporter's current value at once: the property must hold first
        // although no change has been emitted yet.
        ASSERT_TRUE(serializer().DeserializeProperty(holder, "P", typeName, "$react(r)").IsValid());
        ASSERT_TRUE(value().valid);
        EXPECT_TRUE(Same(value().value, first));
        // A bound property no longer counts as following its default, even if the reporter's value
        // happened to equal it.
        EXPECT_FALSE(holder.FindProperty("P")->second.followsDefault);
        // Writing the property back gives the binding text and not the current value, so a saved
        // layout keeps the connection.
        EXPECT_EQ(String("$react(r)"), std::get<2>(*serializer().SerializePropertyByName(holder, "P")));

        // Binding may have announced a change of its own, so counting starts afresh here.
        announced = 0;
        reporter->Set(second);
        EXPECT_TRUE(Same(value().value, second));
        EXPECT_EQ(1, announced);
        reporter->Set(second);
        EXPECT_EQ(2, announced) << "an equal value is set and announced again";

        // Moves the property back to first, the third announcement, so that a late change to
        // second would show as a different value.
        reporter->Set(first);
        reporter.reset();
        // The entry still holds the address of the destroyed reporter, so it must go before
        // anything looks the key up again.
        root.erase("r");
        // Emits through the surviving signal. A binding still attached would either set second or
        // announce a fourth time.
        changed.Emit(second);
        EXPECT_TRUE(Same(value().value, first)) << "a binding whose reporter is gone stays still";
        EXPECT_EQ(3, announced);
    }

    // A reporter of T offered to every registered name: only names of value type T take it, and a
    // refused binding leaves the property, its default and its state alone.
    template <class T> void OnlyItsTypeBinds(T value)
    {
        SCOPED_TRACE(typeid(T).name());
        Signal<const T&> changed;
        OutsideSignalReporter<T> reporter(changed, value);
        const KVCAny found(static_cast<KVCObject*>(&reporter));
        root["r"] = found;
        for (const auto& [name, type] : kValueTypes) {
            SCOPED_TRACE(name);
            // Acceptance must match type equality in both directions. Names may share a type, so a
            // String reporter is taken by String, KeyPath, Image and CommandID, and an unsigned
            // one by both UInt and Color.
            EXPECT_EQ(type == std::type_index(typeid(T)), serializer().AcceptsValueReporter(name, found));
        }
        // The property has to be of a type other than T: Bool serves in general, and Int when T is
        // bool itself. Its value, 5 or true, is checked afterwards to show that the refusal
        // changed nothing.
        const bool isBool = std::is_same_v<T, bool>;
        Util::PropertyHolder holder;
        holder.AddProperty("Other", isBool ? "Int" : "Bool", isBool ? boost::any(5) : boost::any(true),
                           boost::any());
        EXPECT_FALSE(serializer()
                         .DeserializeProperty(holder, "Other", isBool ? "Int" : "Bool", "$react(r)")
                         .IsValid());
        const Util::PropertyRecord& record = holder.FindProperty("Other")->second;
        EXPECT_TRUE(record.followsDefault);
        EXPECT_TRUE(record.scratchSpace.empty());
        if (isBool)
            EXPECT_EQ(5, boost::any_cast<int>(record.value));
        else
            EXPECT_TRUE(boost::any_cast<bool>(record.value));
        // The reporter is local to this call while root lives as long as the fixture, so the
        // pointer must not stay behind.
        root.erase("r");
    }

    // Declared before root, so both exist by the time the constructor body links them.
    UI::Canvas canvas;
    Controller::KeyValueCodingMap root;
};

TEST_F(CanvasBinding, EveryValueTypeFollowsItsReporter)
{
    // The arguments are the default, the value at binding time and the later one. The last two
    // must differ, or Follow could not tell whether the property moved. The later values lean
    // towards awkward ones: negative numbers, 4000000000 beyond the int range, unset values with
    // content and reversed ranges.
    Follow<int>("Int", 0, 7, -3);
    Follow<unsigned int>("UInt", 0u, 7u, 4000000000u);
    Follow<unsigned int>("Color", 0xFF000000u, 0x80336699u, 0xFFFFFFFFu);
    Follow<float>("Float", 0.0f, 0.25f, -1.5f);
    Follow<bool>("Bool", false, true, false);
    Follow<String>("String", String(), String("a"), String("b, c"));
    Follow<String>("KeyPath", String(), String("x.y"), String());
    Follow<String>("Image", String(), String("a.png"), String("b.svg"));
    Follow<String>("CommandID", String(), String("Edit.Undo"), String("Edit.Redo"));
    Follow<Point>("Point", Point{}, Point{1, 2}, Point{-3, 4});
    Follow<Size>("Size", Size{}, Size{640, 480}, Size{-1, -1});
    Follow<Rect>("Rect", Rect{}, Rect{1, 10, 2, 20}, Rect{});
    Follow<checked_value<int>>("Checked Int", {}, checked_value<int>(5), Unset(9));
    Follow<checked_value<unsigned int>>("Checked UInt", {}, checked_value<unsigned int>(5u), Unset(9u));
    Follow<checked_value<unsigned int>>("Checked Color", {}, checked_value<unsigned int>(0xFF102030u),
                                        Unset(0x11223344u));
    Follow<checked_value<float>>("Checked Float", {}, checked_value<float>(0.5f), Unset(2.5f));
    Follow<checked_value<Point>>("Checked Point", {}, checked_value<Point>(Point{1, 2}), Unset(Point{3, 4}));
    Follow<checked_value<Rect>>("Checked Rect", {}, checked_value<Rect>(Rect{0, 9, 0, 9}),
                                Unset(Rect{1, 2, 3, 4}));
    Follow<value_range<float>>("Float Range", {}, Range(0.0f, 1.0f), Range(5.0f, 2.0f));
    Follow<value_range<unsigned int>>("UInt Range", {}, Range(1u, 9u), Range(7u, 3u));
}

TEST_F(CanvasBinding, OnlyNamesOfTheReportersExactTypeBind)
{
    OnlyItsTypeBinds<int>(1);
    // Signed and unsigned integers count as different types; no conversion is made even though 1
    // fits both.
    OnlyItsTypeBinds<unsigned int>(1u);
    OnlyItsTypeBinds<float>(1.0f);
    OnlyItsTypeBinds<bool>(true);
    OnlyItsTypeBinds<String>(String("x"));
    OnlyItsTypeBinds<Point>(Point{1, 1});
    OnlyItsTypeBinds<Size>(Size{1, 1});
    OnlyItsTypeBinds<Rect>(Rect{0, 1, 0, 1});
    OnlyItsTypeBinds<checked_value<int>>(checked_value<int>(1));
    OnlyItsTypeBinds<checked_value<unsigned int>>(checked_value<unsigned int>(1u));
    OnlyItsTypeBinds<checked_value<float>>(checked_value<float>(1.0f));
    OnlyItsTypeBinds<checked_value<Point>>(checked_value<Point>(Point{1, 1}));
    OnlyItsTypeBinds<checked_value<Rect>>(checked_value<Rect>(Rect{}));
    OnlyItsTypeBinds<value_range<float>>(Range(0.0f, 1.0f));
    OnlyItsTypeBinds<value_range<unsigned int>>(Range(0u, 1u));
    // A reporter of a type no canvas name has.
    OnlyItsTypeBinds<double>(1.0);
}

TEST_F(CanvasBinding, KeyPathsResolveFromTheLatestRoot)
{
    Signal<const int&> changed;
    OutsideSignalReporter<int> first(changed, 1);
    OutsideSignalReporter<int> second(changed, 2);
    Controller::KeyValueCodingMap other;
    root["r"] = KVCAny(static_cast<KVCObject*>(&first));
    other["r"] = KVCAny(static_cast<KVCObject*>(&second));
    Util::PropertyHolder holder;
    holder.AddProperty<int>("P", "Int", 0);
    // Replaces the root that the fixture set. Both roots have the key r, so the value tells which
    // was searched: 2 from this one, 1 from the old.
    serializer().SetContext<Controller::KeyValueCoding*>(&other);
    ASSERT_TRUE(serializer().DeserializeProperty(holder, "P", "Int", "$react(r)").IsValid());
    EXPECT_EQ(2, holder.GetValue<int>("P").value);
    ASSERT_NE(nullptr, serializer().FindContext<Controller::KeyValueCoding*>());
    // FindContext answers a pointer to the stored context, which is itself a pointer here, hence
    // the dereference before comparing.
    EXPECT_EQ(&other, *serializer().FindContext<Controller::KeyValueCoding*>());
    // Contexts are found by their type, and one that was never set gives null.
    EXPECT_EQ(nullptr, serializer().FindContext<double>());
}

TEST(CanvasBindingRoot, KeyPathsStartAtTheCanvassChildren)
{
    UI::Canvas canvas;
    Signal<const int&> changed;
    OutsideSignalReporter<int> level(changed, 4);
    Controller::KeyValueCodingMap meters;
    meters["level"] = KVCAny(static_cast<KVCObject*>(&level));
    // No SetContext call is made in this test: the canvas's own children are the starting point.
    // The path meters.level takes two steps, first to the child and then to the key inside it.
    canvas.AddChild("meters", KVCAny(static_cast<KVCObject*>(&meters)));
    Util::PropertyHolder holder;
    holder.AddProperty<int>("P", "Int", 0);
    ASSERT_TRUE(canvas.GetPropertySerializer()
                    .DeserializeProperty(holder, "P", "Int", "$react(meters.level)")
                    .IsValid());
    EXPECT_EQ(4, holder.GetValue<int>("P").value);
    level.Set(5);
    EXPECT_EQ(5, holder.GetValue<int>("P").value);
}

} // namespace
