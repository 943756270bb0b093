#include "XqBase/Util/Uuid.h"

#include "XqBase/common/HexDigit.h"

#include <boost/uuid/random_generator.hpp>
#include <fmt/format.h>

namespace Util {

Uuid MakeRandomUuid()
{
    boost::uuids::random_generator generator;
    return generator();
}

XqCore::Private::String UuidToString(const Uuid& u)
{
    const auto* b = u.data;
    return XqCore::Private::String(
        fmt::format("{:02X}{:02X}{:02X}{:02X}-{:02X}{:02X}-{:02X}{:02X}-{:02X}{:02X}-"
                    "{:02X}{:02X}{:02X}{:02X}{:02X}{:02X}",
                    b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                    b[14], b[15]));
}

Uuid ParseUuid(std::string_view text)
{
    Uuid nil{};
    if (text.size() != 36)
        return nil;
    const auto digit = XqCore::Private::HexDigitValue;
    Uuid out{};
    std::size_t byte = 0;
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
