#pragma once

#include "controller/Properties/PropertyHolder.h"
#include "controller/Object.h"
#include "controller/ValueReporter.h"

#include <memory>
#include <string>
#include <utility>

namespace Util {

namespace PropertyBinding_detail {

// Sets the property from every value it is called with, while the holder lives.
template <class T> struct SetPropertyFromReporter {
    PropertyHolder* holder;
    std::weak_ptr<void> holderLifetime;
    std::string name;

    void operator()(T value) const
    {
        if (!holderLifetime.expired())
            (void)holder->template SetValue<T>(XqCore::Private::String(name), std::move(value));
    }
};

// What the caller owns: the reporter's connections end with it. One class for every value type
// (compiled once), so a type registered for binding adds two small slots and nothing more. It
// reports a constant, for the design tools that show what is bound.
class ReporterBinding final : public Controller::ValueReporter<int> {
public:
    ReporterBinding();
    ~ReporterBinding() override;

    Connectable<const int&>& GetValueChangedSignal() override;
    int GetValue() const override;

    // Cleared when the reporter announces its destruction; nothing is set afterwards.
    bool reporterAlive = true;

private:
    Signal<const int&> m_valueChanged;
};

} // namespace PropertyBinding_detail

// Keeps the holder's property equal to the reporter: set at once, then again on every announcement
// (with the reporter's current value) until the returned binding is destroyed or the reporter goes.
// A binding that outlives its holder stays inert. Setting the property may destroy the binding (a
// handler that binds the property anew); nothing of it is touched afterwards. UI thread.
template <class T>
std::unique_ptr<Object> ConnectValueReporterToProperty(Controller::ValueReporter<T>& reporter,
                                                       PropertyHolder* holder, std::string name)
{
    auto binding = std::make_unique<PropertyBinding_detail::ReporterBinding>();
    PropertyBinding_detail::SetPropertyFromReporter<T> set{holder, holder->GetLifetimeToken(), std::move(name)};
    set(reporter.GetValue());
    PropertyBinding_detail::ReporterBinding* const alive = binding.get();
    reporter.DestroyedSignal().Connect(*binding, [alive] { alive->reporterAlive = false; });
    reporter.GetValueChangedSignal().Connect(*binding, [alive, &reporter, set = std::move(set)](const T&) {
        if (alive->reporterAlive)
            set(reporter.GetValue());
    });
    return binding;
}

} // namespace Util
