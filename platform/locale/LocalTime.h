#pragma once

#include <cstdint>

namespace Platform::Locale {

// Broken-down local time (the user's time zone) of a calendar time in seconds.
struct LocalTimeParts {
    int year = 0;       // e.g. 2026
    int month = 0;      // 0..11
    int dayOfMonth = 0; // 1..31
    int dayOfWeek = 0;  // 0 = Sunday
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Thread-safe; false when the time cannot be converted.
bool ToLocalTime(std::int64_t secondsSinceEpoch, LocalTimeParts& out);

} // namespace Platform::Locale
