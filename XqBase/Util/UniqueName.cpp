/*
 * Finds a free name in one pass over the names in use, noting both whether the proposal is taken
 * and the highest number after it. Gaps are not filled: with "Track", "Track 2" and "Track 7" in
 * use, "Track" becomes "Track 8".
 */
#include "XqBase/Util/UniqueName.h"

#include <cstdint>

namespace Util {

using XqCore::Private::String;

String MakeUniqueName(String proposed, std::span<const String> inUse)
{
    const std::string_view p = proposed.View();
    bool taken = false;
    // Unsigned, so that a name numbered with the largest 64-bit value still gets a number above it.
    std::uint64_t next = 2;
    for (const String& name : inUse) {
        const std::string_view n = name.View();
        if (n.size() < p.size() || n.substr(0, p.size()) != p)
            continue;
        if (n.size() == p.size()) {
            taken = true;
            continue;
        }
        // A number needs a blank and at least one more character, so "Tracker" and "Track " do not
        // count for "Track".
        if (n.size() < p.size() + 2 || n[p.size()] != ' ')
            continue;
        const XqCore::Private::checked_value<long long> number =
            String::ToInt64(String(n.substr(p.size() + 1)));
        if (number.valid && number.value >= 1 && static_cast<std::uint64_t>(number.value) + 1 > next)
            next = static_cast<std::uint64_t>(number.value) + 1;
    }
    if (!taken)
        return proposed;
    return String("%1 %2").Arg(proposed).Arg(static_cast<unsigned long long>(next));
}

} // namespace Util
