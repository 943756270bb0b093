/*
 * Turns tracked events and profile updates into lines of text, so that a test can compare them
 * with expected strings. MakeTrackers builds trackers from a catalogue, Offer passes an action
 * through each of them, and what they send lands in a Recorder. The caller owns the tracker
 * vector, so whatever a tracker remembers lasts from one Offer to the next.
 */
#pragma once

#include "analytics/AnalyticsContext.h"

#include <fmt/format.h>

#include <string>
#include <utility>
#include <vector>

namespace AnalyticsTest {

// A dispatcher that keeps what it was sent, each event as "name|property=value|...".
class Recorder : public Analytics::AnalyticsDispatcher {
public:
    void SendEvent(Analytics::TrackedEvent& event) override
    {
        events.push_back(event);
        lines.push_back(Describe(event));
    }
    void SendProfileUpdate(std::string_view name, const Analytics::PropertyValue& value) override
    {
        // Goes to lines alone, so events and lines can differ in length.
        lines.push_back(fmt::format("profile {}={}", name, Text(value)));
    }

    static std::string Text(const Analytics::PropertyValue& value)
    {
        if (std::holds_alternative<std::monostate>(value))
            return "null";
        if (const bool* flag = std::get_if<bool>(&value))
            return *flag ? "true" : "false";
        // Whole numbers print without a fraction: 44100.0 gives "44100", 2.5 gives "2.5".
        if (const double* number = std::get_if<double>(&value))
            return fmt::format("{}", *number);
        if (const std::string* text = std::get_if<std::string>(&value))
            return *text;
        return "?";
    }
    static std::string Describe(const Analytics::TrackedEvent& event)
    {
        std::string line = event.name;
        for (const auto& [name, value] : event.properties)
            line += "|" + name + "=" + Text(value);
        return line;
    }

    // Keeps the typed values, which the text blurs: a null and the string "null" both print as
    // "null".
    std::vector<Analytics::TrackedEvent> events;
    std::vector<std::string> lines;
};

// One tracker per entry, in name order, as the router makes them.
inline std::vector<Analytics::EventTracker> MakeTrackers(const Analytics::EventTrackerMap& map)
{
    std::vector<Analytics::EventTracker> trackers;
    for (const auto& [name, factory] : map)
        trackers.push_back(factory());
    return trackers;
}

inline void Offer(std::vector<Analytics::EventTracker>& trackers, Analytics::AnalyticsDispatcher& to,
                  const boost::any& action, Analytics::PersistentState persistent = {})
{
    for (auto& tracker : trackers)
        tracker(to, action, XqBase::State(), persistent);
}

template <class Map> std::vector<std::string> NamesOf(const Map& map)
{
    std::vector<std::string> names;
    for (const auto& entry : map)
        names.push_back(entry.first);
    return names;
}

} // namespace AnalyticsTest
