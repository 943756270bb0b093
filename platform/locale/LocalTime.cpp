/*
 * Converts seconds since the epoch with localtime_r, which fills a caller's struct instead of
 * shared storage, and copies the fields over.
 */
#include "platform/locale/LocalTime.h"

#include <time.h>

namespace Platform::Locale {

bool ToLocalTime(std::int64_t secondsSinceEpoch, LocalTimeParts& out)
{
    const time_t t = static_cast<time_t>(secondsSinceEpoch);
    struct tm parts {};
    if (localtime_r(&t, &parts) == nullptr)
        return false;
    // tm_year counts from 1900: 126 becomes 2026.
    out.year = parts.tm_year + 1900;
    out.month = parts.tm_mon;
    out.dayOfMonth = parts.tm_mday;
    out.dayOfWeek = parts.tm_wday;
    out.hour = parts.tm_hour;
    out.minute = parts.tm_min;
    out.second = parts.tm_sec;
    return true;
}

} // namespace Platform::Locale
