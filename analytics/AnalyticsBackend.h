#pragma once

#include "analytics/PropertyValue.h"

#include <string_view>

namespace Analytics {

// What the analytics manager sends through while analytics is on. One caller at a time.
class AnalyticsBackend {
public:
    virtual ~AnalyticsBackend() = default;
    // Discards every message the backend still holds.
    virtual void DeleteAllStoredMessages() = 0;
    virtual void SendEvent(TrackedEvent& event) = 0;
    // Sets one profile property of the current user.
    virtual void SendProfileUpdate(std::string_view name, const PropertyValue& value) = 0;
};

} // namespace Analytics
