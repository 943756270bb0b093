#pragma once

#include <boost/container/flat_map.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ratio>
#include <string>
#include <variant>
#include <vector>

namespace Analytics {

// 100-nanosecond ticks since 1970-01-01 00:00:00 UTC.
using PropertyTimePoint =
    std::chrono::time_point<std::chrono::system_clock,
                            std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>>;

struct PropertyValue;
using PropertyList = std::vector<PropertyValue>;

// The value of an analytics property: null, bool, double, UTF-8 text, a time point or a list.
struct PropertyValue
    : std::variant<std::monostate, bool, double, std::string, PropertyTimePoint, PropertyList> {
    using variant::variant;
    PropertyValue(std::nullptr_t) : variant(std::monostate{}) {}
    PropertyValue(const char* text) : variant(std::string(text)) {}
};

// Names unique and in ascending byte order; insert keeps a present value, operator[] replaces it.
using PropertyMap = boost::container::flat_map<std::string, PropertyValue>;

// One analytics event; dispatchers receive it by reference and may add properties.
struct TrackedEvent {
    std::string name;
    PropertyMap properties;
};

} // namespace Analytics
