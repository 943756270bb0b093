#pragma once

#include "controller/Properties/PropertyHolder.h"
#include "controller/Properties/PropertySerializer.h"
#include "controller/Properties/StyleSheet.h"
#include "XqBase/common/String.h"
#include "controller/Signal.h"
#include "controller/Trackable.h"
#include "controller/ValueReporter.h"

#include <memory>

namespace PropertyTest {

using XqCore::Private::checked_value;
using XqCore::Private::String;

// The value types the tests read and write by name, registered as a canvas would.
inline void RegisterBasicTypes(Util::PropertySerializer& serializer)
{
    serializer.RegisterType<unsigned int>(
        "UInt", [](const unsigned int& v) { return String::Number(v); },
        [](const String& text) { return text.ToUInt(); });
    serializer.RegisterType<int>(
        "Int", [](const int& v) { return String::Number(v); },
        [](const String& text) { return text.ToInt(); });
    serializer.RegisterType<float>(
        "Float", [](const float& v) { return String::NumberDoublePoint(v, 9, 'g'); },
        [](const String& text) { return text.ToFloat(); });
    serializer.RegisterType<bool>(
        "Bool", [](const bool& v) { return String(v ? "true" : "false"); },
        [](const String& text) { return text.ToBool(); });
    serializer.RegisterType<String>(
        "String", [](const String& v) { return v; },
        [](const String& text) { return checked_value<String>(text); });
}

// Counts the emissions of one property's change signal.
class EmissionCounter {
public:
    EmissionCounter(Util::PropertyHolder& holder, const String& name)
    {
        holder.GetPropertyChangedSignal(name).Connect(m_tracker, [this] { ++m_count; });
    }
    int Count() const { return m_count; }
    // The count since the last call.
    int Take() { return std::exchange(m_count, 0); }

private:
    Trackable m_tracker;
    int m_count = 0;
};

// A reporter whose value the test sets and whose announcements it controls.
template <class T> class TestReporter : public Controller::ValueReporter<T> {
public:
    explicit TestReporter(T value) : Controller::ValueReporter<T>("ValueReporter"), m_value(std::move(value))
    {
    }

    Connectable<const T&>& GetValueChangedSignal() override { return m_changed; }
    T GetValue() const override { return m_value; }

    void Set(T value)
    {
        m_value = std::move(value);
        m_changed.Emit(m_value);
    }
    // Announces a value that is not the current one.
    void Announce(const T& carried) { m_changed.Emit(carried); }

private:
    Signal<const T&> m_changed;
    T m_value;
};

// A serializer with the basic types and a style sheet attached to it, loaded from the document.
struct SheetFixture {
    SheetFixture() { RegisterBasicTypes(serializer); }
    std::shared_ptr<Util::StyleSheet> Load(const char* document)
    {
        auto sheet = std::make_shared<Util::StyleSheet>();
        if (!sheet->AddPropertiesFromJSONString(document, &serializer))
            return nullptr;
        return sheet;
    }
    Util::PropertySerializer serializer;
};

} // namespace PropertyTest
