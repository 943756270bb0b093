#pragma once

#include "analytics/PropertyValue.h"
#include "controller/ArrayRef.h"

#include <boost/any.hpp>

#include <optional>
#include <span>

// The usage events that the assistant's web page sends ("send-analytics"). The payload is one
// msgpack map with text keys; "name" is a text (str or bin) and "properties" an array of
// [name, value] pairs, other keys are ignored and a missing one leaves its field empty. A value is
// [index, payload]: 0 null, 1 boolean, 2 number (any integer or float), 3 text, 4 point in time
// (the timestamp extension, type -1, of 4, 8 or 12 bytes), 5 list of values. Anything else, a
// wrong type anywhere, or a time that the event cannot hold refuses the whole payload. Of two
// properties with one name the first counts.
// Threads: any; pure.
namespace Analytics {

std::optional<TrackedEvent> DecodeWebViewEvent(std::span<const char> payload);

// The decoded event as the action that the trackers pass on (an EventFromWebView).
std::optional<boost::any> ReadWebViewEventAction(array_ref<char> payload);

} // namespace Analytics
