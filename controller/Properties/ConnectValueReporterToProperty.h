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

// Sets the property from every value it is called with; the int result only gives the derived
// reporter something to report.
template <class T> struct SetPropertyFromReporter {
    PropertyHolder* holder;
    std::string name;

    int operator()(T value) const
    {
        (void)holder->template SetValue<T>(XqCore::Private::String(name), std::move(value));
        return 42;
    }
};

} // namespace PropertyBinding_detail

// Keeps the holder's property equal to the reporter: set at once, then again on every announcement
// (with the reporter's current value) until the returned binding is destroyed or the reporter goes.
// The binding holds the holder by pointer and must not outlive it. UI thread.
template <class T>
std::unique_ptr<Object> ConnectValueReporterToProperty(Controller::ValueReporter<T>& reporter,
                                                       PropertyHolder* holder, std::string name)
{
    return Controller::ApplyFunctionToReporters(
        PropertyBinding_detail::SetPropertyFromReporter<T>{holder, std::move(name)}, &reporter);
}

} // namespace Util
