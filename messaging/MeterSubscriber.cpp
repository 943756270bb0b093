#include "messaging/MeterSubscriber.h"

#include <new>

namespace RemoteKVC {

namespace {

// The element count an array header announces; nothing for another first byte or a short header.
std::optional<std::size_t> AnnouncedElements(array_ref<char> bytes)
{
    if (bytes.size() == 0)
        return std::nullopt;
    const auto byte = [&](std::size_t i) {
        return static_cast<std::size_t>(static_cast<unsigned char>(bytes[i]));
    };
    const std::size_t first = byte(0);
    if ((first & 0xf0) == 0x90)
        return first & 0x0f;
    const std::size_t width = first == 0xdc ? 2 : first == 0xdd ? 4 : 0;
    if (width == 0 || bytes.size() < 1 + width)
        return std::nullopt;
    std::size_t count = 0;
    for (std::size_t i = 1; i <= width; ++i)
        count = count << 8 | byte(i);
    return count;
}

} // namespace

std::optional<std::vector<std::string_view>> ReadMeterBatch(array_ref<char> bytes, std::size_t resultBytes)
{
    // Refused from the header, before the unpacker builds an object per element.
    const std::optional<std::size_t> announced = AnnouncedElements(bytes);
    if (!announced || (resultBytes != 0 && *announced > MeterBatchBudget(bytes.size()) / resultBytes))
        return std::nullopt;
    try {
        const Util::Msgpack::Unpacked unpacked(bytes);
        const std::span<const msgpack::object> array = Util::Msgpack::ReadArray(unpacked.Get());
        std::vector<std::string_view> elements;
        elements.reserve(array.size());
        for (const msgpack::object& element : array)
            elements.push_back(Util::Msgpack::ReadText(element));
        return elements;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace RemoteKVC
