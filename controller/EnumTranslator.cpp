/*
 * Builds a look-up function that carries its own map, so the pairs need not outlive the call.
 */
#include "controller/EnumTranslator.h"

#include <map>

namespace Util {

boost::function<unsigned int(unsigned int)>
MakeEnumTranslator(array_ref<std::pair<unsigned int, unsigned int>> pairs, unsigned int fallback)
{
    std::map<unsigned int, unsigned int> map;
    // emplace does not overwrite: {1, 5} followed by {1, 7} maps 1 to 5.
    for (const auto& [from, to] : pairs)
        map.emplace(from, to);
    return [map = std::move(map), fallback](unsigned int v) {
        auto it = map.find(v);
        return it == map.end() ? fallback : it->second;
    };
}

} // namespace Util
