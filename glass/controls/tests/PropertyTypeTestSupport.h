#pragma once

#include "controller/KeyValueCoding.h"
#include "controller/ParamMemory.h"
#include "controller/Properties/PropertyHolder.h"
#include "controller/Properties/PropertySerializer.h"
#include "controller/Signal.h"
#include "controller/Trackable.h"
#include "controller/ValueReporter.h"
#include "glass/core/PropertyTypeData.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace PropertyTypeTest {

using XqCore::Private::String;

// A reporter that announces every value it is given, an equal one too.
template <class T> class Reporter : public Controller::ValueReporter<T> {
public:
    explicit Reporter(T value) : Controller::ValueReporter<T>("ValueReporter"), m_value(std::move(value)) {}
    Connectable<const T&>& GetValueChangedSignal() override { return m_changed; }
    T GetValue() const override { return m_value; }
    void Announce(T value)
    {
        m_value = std::move(value);
        m_changed.Emit(m_value);
    }

private:
    Signal<const T&> m_changed;
    T m_value;
};

// One property "P" of the given type name, bound through a serializer filled from the table
// over a key-value root holding a reporter of T ("r"), one of int ("int"), one of T's optional
// ("optional") and a float parameter ("param"). `a` is the default, the reporter starts at `b`,
// and `c` differs from `b`; `text` is a constant text of the type.
template <class T, class Same = std::equal_to<>>
void CheckBinding(const char* type, const T& a, const T& b, const T& c, const char* text, Same same = {})
{
    SCOPED_TRACE(type);
    Util::PropertySerializer serializer;
    Glass::Private::GlobalPropertyData::RegisterAllTypes(serializer);
    Controller::KeyValueCodingMap root;
    serializer.SetContext<Controller::KeyValueCoding*>(&root);
    auto reporter = std::make_unique<Reporter<T>>(b);
    Reporter<int> ints(1);
    Reporter<std::optional<T>> optionals{std::optional<T>(b)};
    Controller::FloatParamMemory param(0.5f, {0.0f, 1.0f});
    root.emplace("r", Controller::KVCAny(static_cast<Controller::KVCObject*>(reporter.get())));
    root.emplace("direct", Controller::KVCAny(static_cast<Controller::ValueReporter<T>*>(reporter.get())));
    root.emplace("int", Controller::KVCAny(static_cast<Controller::KVCObject*>(&ints)));
    root.emplace("optional", Controller::KVCAny(static_cast<Controller::KVCObject*>(&optionals)));
    root.emplace("param", Controller::KVCAny(static_cast<Controller::KVCObject*>(&param)));

    auto holder = std::make_unique<Util::PropertyHolder>();
    holder->AddProperty<T>("P", type, a);
    int changes = 0;
    Trackable tracker;
    holder->GetPropertyChangedSignal("P").Connect(tracker, [&] { ++changes; });
    const auto value = [&] { return holder->template GetValue<T>("P").value; };
    const auto bind = [&](const char* keyPath) {
        return serializer.DeserializeProperty(*holder, "P", type, String("$react(") + keyPath + ")").IsValid();
    };

    for (const char* refused : {"int", "optional", "param", "missing"}) {
        EXPECT_FALSE(bind(refused)) << refused;
        EXPECT_FALSE(serializer.AcceptsValueReporter(type, root.ValueForKeyPath(refused))) << refused;
    }
    EXPECT_TRUE(same(value(), a));
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(serializer.AcceptsValueReporter(type, root.at("direct")));

    ASSERT_TRUE(bind("r"));
    EXPECT_TRUE(same(value(), b)) << "set at once";
    const int bound = changes;
    EXPECT_GE(bound, 1);
    reporter->Announce(b);
    EXPECT_EQ(changes, bound + 1) << "an equal value is set again";
    reporter->Announce(c);
    EXPECT_TRUE(same(value(), c));
    EXPECT_EQ(changes, bound + 2);

    // A constant text ends the binding.
    ASSERT_TRUE(serializer.DeserializeProperty(*holder, "P", type, text).IsValid());
    const T before = value();
    const int changesBefore = changes;
    reporter->Announce(b);
    EXPECT_TRUE(same(value(), before));
    EXPECT_EQ(changes, changesBefore);

    // The connection reports 42 of its own, whatever it carries.
    const auto record = Glass::Private::GlobalPropertyData::GetPropertyTypeDataMap().at(type)();
    std::unique_ptr<Object> connection = record.connectValueReporter(root.at("r"), *holder, "P");
    auto* own = dynamic_cast<Controller::ValueReporter<int>*>(connection.get());
    ASSERT_NE(own, nullptr);
    reporter->Announce(c);
    EXPECT_EQ(own->GetValue(), 42);
    connection.reset();

    // After the reporter dies the property keeps its last value.
    ASSERT_TRUE(bind("direct"));
    reporter->Announce(b);
    root.erase("r");
    root.erase("direct");
    reporter.reset();
    EXPECT_TRUE(same(value(), b));
    holder.reset();
}

} // namespace PropertyTypeTest
