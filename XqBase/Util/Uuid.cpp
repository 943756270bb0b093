/*
 * Makes random UUIDs and converts them to and from their 36-character text. Writing and parsing
 * share the same hyphen positions and must change together. Failure is reported as the nil UUID,
 * so the nil UUID's own text cannot be told from bad input.
 */
#include "XqBase/Util/Uuid.h"

#include "XqBase/common/HexDigit.h"

#include <boost/uuid/random_generator.hpp>
#include <string>
#include <utility>

namespace Util {

Uuid MakeRandomUuid()
{
    boost::uuids::random_generator generator;
    return generator();
}

XqCore::Private::String UuidToString(const Uuid& u)
{
    // Written digit by digit: this runs for every message that names its publisher.
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(36, '-');
    std::size_t at = 0;
    for (int i = 0; i < 16; ++i) {
        // The string starts out filled with hyphens, so stepping over a position leaves one there;
        // before byte 4 that is index 8.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            ++at;
        text[at++] = kDigits[u.data[i] >> 4];
        text[at++] = kDigits[u.data[i] & 15];
    }
    return XqCore::Private::String(std::move(text));
}

Uuid ParseUuid(std::string_view text)
{
    Uuid nil{};
    if (text.size() != 36)
        return nil;
    const auto digit = XqCore::Private::HexDigitValue;
    Uuid out{};
    std::size_t byte = 0;
    // The index moves by one at a hyphen and by two at a byte, so the last pair read is 34 and 35,
    // inside the checked length.
    for (std::size_t i = 0; i < 36;) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-')
                return nil;
            ++i;
            continue;
        }
        const int high = digit(text[i]);
        const int low = digit(text[i + 1]);
        if (high < 0 || low < 0 || i + 1 == 8 || i + 1 == 13 || i + 1 == 18 || i + 1 == 23)
            return nil;
        out.data[byte++] = static_cast<std::uint8_t>(high << 4 | low);
        i += 2;
    }
    return out;
}

} // namespace Util
