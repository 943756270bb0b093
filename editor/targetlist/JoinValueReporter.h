#pragma once

#include "controller/AppliedFunctionValueReporter.h"
#include "controller/ValueReporter.h"

#include <memory>
#include <utility>

// One reporter out of a reporter of reporters: the inner reporter's value, or `defaultValue`
// without one. The inner value is read only when the outer reporter reports (a change of the
// inner reporter alone is not followed), and a read that gives the same value emits nothing. The
// result keeps the outer reporter alive; should the outer one go first all the same, the value
// stays at its last. UI thread only.
namespace RodedoUI::TargetList {

template <class T>
std::shared_ptr<Controller::ValueReporter<T>>
joinValueReporter(std::shared_ptr<Controller::ValueReporter<std::shared_ptr<Controller::ValueReporter<T>>>> outer,
                  const T& defaultValue)
{
    using Inner = std::shared_ptr<Controller::ValueReporter<T>>;
    auto read = [defaultValue](const Inner& inner) -> T { return inner ? inner->GetValue() : defaultValue; };
    using Joined = Controller::ValueReporter_detail::AppliedFunctionValueReporter<decltype(read), Inner>;
    // Members go in reverse order: the outer reporter first, whose end the joined one notices.
    struct Held {
        std::unique_ptr<Joined> joined;
        std::shared_ptr<Controller::ValueReporter<Inner>> outer;
    };
    auto held = std::make_shared<Held>();
    held->joined = std::make_unique<Joined>(std::move(read), outer.get());
    held->outer = std::move(outer);
    Controller::ValueReporter<T>* joined = held->joined.get();
    return std::shared_ptr<Controller::ValueReporter<T>>(std::move(held), joined);
}

} // namespace RodedoUI::TargetList
