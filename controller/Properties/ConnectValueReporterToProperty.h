#pragma once

#include "controller/Properties/PropertyHolder.h"
#include "controller/AppliedFunctionValueReporter.h"
#include "controller/Object.h"
#include "controller/ValueReporter.h"

#include <memory>
#include <string>
#include <utility>

namespace Util {

namespace PropertyBinding_detail {

// Sets the property from every value it is called with, while the holder lives; the int result
// only gives the derived reporter something to report.
template <class T> struct SetPropertyFromReporter {
    PropertyHolder* holder;
    std::weak_ptr<void> holderLifetime;
    std::string name;

    int operator()(T value) const
    {
        if (!holderLifetime.expired())
            (void)holder->template SetValue<T>(XqCore::Private::String(name), std::move(value));
        return 42;
    }
};

} // namespace PropertyBinding_detail

// Keeps the holder's property equal to the reporter: set at once, then again on every announcement
// (with the reporter's current value) until the returned binding is destroyed or the reporter goes.
// A binding that outlives its holder stays inert. UI thread.
template <class T>
std::unique_ptr<Object> ConnectValueReporterToProperty(Controller::ValueReporter<T>& reporter,
                                                       PropertyHolder* holder, std::string name)
{
    return Controller::ApplyFunctionToReporters(
        PropertyBinding_detail::SetPropertyFromReporter<T>{holder, holder->GetLifetimeToken(),
                                                           std::move(name)},
        &reporter);
}

} // namespace Util
