/*
 * Writes text fields into a caller's block at fixed byte offsets. The two functions share no state
 * and touch separate ranges, so either may run first.
 */
#include "audio/encode/BroadcastExtension.h"

#include "platform/locale/LocalTime.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace Audio::Encode {

using XqCore::Private::String;

namespace {

String TwoDigits(int value)
{
    return String("%1%2").Arg(value < 10 ? "0" : "").Arg(value);
}

} // namespace

String FillBextDateTime(std::span<std::uint8_t> block)
{
    Platform::Locale::LocalTimeParts now;
    // 338 is where the time field ends: offset 330 plus 8 characters.
    if (block.size() < 338 ||
        !Platform::Locale::ToLocalTime(static_cast<std::int64_t>(std::time(nullptr)), now))
        return String();
    // The month counts from zero, so March arrives as 2 and is written "03".
    const String date =
        String("%1-%2-%3").Arg(now.year).Arg(TwoDigits(now.month + 1)).Arg(TwoDigits(now.dayOfMonth));
    // A year without exactly four digits changes the length, and the date bytes then keep their
    // old content.
    if (date.size() == 10)
        std::memcpy(block.data() + 320, date.c_str(), 10);
    const String time =
        String("%1:%2:%3").Arg(TwoDigits(now.hour)).Arg(TwoDigits(now.minute)).Arg(TwoDigits(now.second));
    if (time.size() == 8)
        std::memcpy(block.data() + 330, time.c_str(), 8);
    return time;
}

void SetBextOriginator(std::span<std::uint8_t> block, const String& originator)
{
    if (block.size() < 288)
        return;
    std::fill(block.begin() + 256, block.begin() + 288, std::uint8_t(0));
    String text = originator;
    // One byte less than the 32-byte field, so a zero from the fill always follows the text.
    text.TruncateUtf8(31);
    std::memcpy(block.data() + 256, text.c_str(), text.size());
}

} // namespace Audio::Encode
