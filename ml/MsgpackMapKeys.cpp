/*
 * Lists the top-level keys of a msgpack map and builds the key tests on that list; exceptions stop
 * in the key reader, which answers with an empty optional that the tests turn into false.
 */
#include "ml/MsgpackMapKeys.h"

#include "XqBase/Util/MsgpackRecord.h"

#include <algorithm>
#include <array>

namespace Plumbline {

std::optional<std::vector<std::string>> MsgpackMapKeys(std::span<const std::byte> bytes)
{
    try {
        // Limits come from the payload's own length, so a header announcing billions of entries
        // is refused before anything large is allocated.
        const Util::Msgpack::Unpacked unpacked(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        std::vector<std::string> keys;
        const auto entries = Util::Msgpack::ReadMap(unpacked.Get());
        keys.reserve(entries.size());
        // Repeated keys stay in the list; the tests need just one match.
        for (const msgpack::object_kv& entry : entries)
            keys.emplace_back(Util::Msgpack::ReadText(entry.key));
        return keys;
    } catch (const std::exception&) {
        // Running out of memory ends here too, since std::bad_alloc is a std::exception, so
        // nullopt does not prove the bytes malformed.
        return std::nullopt;
    }
}

bool MsgpackMapHasKeys(std::span<const std::string_view> requiredKeys, std::span<const std::byte> bytes)
{
    const auto keys = MsgpackMapKeys(bytes);
    if (!keys)
        return false;
    return std::all_of(requiredKeys.begin(), requiredKeys.end(), [&](std::string_view required) {
        return std::find(keys->begin(), keys->end(), required) != keys->end();
    });
}

bool IsTargetCurveMsgpack(std::span<const std::byte> bytes)
{
    static constexpr std::array<std::string_view, 1> kRequired{"targetCurve"};
    return MsgpackMapHasKeys(kRequired, bytes);
}

} // namespace Plumbline
