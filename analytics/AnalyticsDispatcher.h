#pragma once

#include "analytics/PropertyValue.h"

#include <string_view>

namespace Analytics {

// Everything that accepts tracked events: the property decorator and the analytics manager.
// Called on the thread that reports actions (never the audio thread); implementations may allocate.
class AnalyticsDispatcher {
public:
    virtual ~AnalyticsDispatcher() = default;
    virtual void SendEvent(TrackedEvent& event) = 0;
    virtual void SendProfileUpdate(std::string_view name, const PropertyValue& value) = 0;
};

} // namespace Analytics
