#pragma once

#include "XqBase/common/String.h"

#include <boost/any.hpp>

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

// The usage events that the product's own actions become. Each tracker knows one action type and
// ignores every other action; usage analytics sends what a tracker returns. Any thread; pure.
namespace Plumbline {

struct UsageEvent {
    XqCore::Private::String name;
    std::vector<std::pair<XqCore::Private::String, std::variant<XqCore::Private::String, bool>>> properties;
};

using EventTracker = std::function<std::optional<UsageEvent>(const boost::any& action)>;

// One tracker per product action, keyed by the event name.
std::map<XqCore::Private::String, EventTracker> MakeEventTrackers();

} // namespace Plumbline
