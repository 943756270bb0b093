#include "messaging/MeterSubscriber.h"

#include <new>

namespace RemoteKVC {

std::optional<std::vector<std::string_view>> ReadMeterBatch(array_ref<char> bytes)
{
    try {
        const Util::Msgpack::Unpacked unpacked(bytes);
        const std::span<const msgpack::object> array = Util::Msgpack::ReadArray(unpacked.Get());
        std::vector<std::string_view> elements;
        elements.reserve(array.size());
        for (const msgpack::object& element : array)
            elements.push_back(Util::Msgpack::ReadText(element));
        return elements;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace RemoteKVC
