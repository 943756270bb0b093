/*
 * Maps the built-in targets between index, name and display name, and loads a target's curve from
 * the resources. The row's position in one constant table is the index used throughout. Loading
 * turns the index into a name, the name into a resource path, and hands the bytes found there to
 * the target curve decoder.
 */
#include "targets/FactoryTargets.h"

#include "XqBase/Util/ResourceManager.h"
#include "targets/TargetCurveEncoding.h"

#include <fmt/format.h>

namespace Plumbline {

namespace {

struct FactoryRow {
    std::string_view name;
    std::string_view displayName;
};

// Moving a row changes its index, and changing the first text changes the resource path it loads
// from; the second text is for display only.
constexpr std::array<FactoryRow, kFactoryTargetCount> kRows = {{
    {"AllPurpose", "All-Purpose"},
    {"Orchestral", "Orchestral"},
    {"Country", "Country"},
    {"EDM", "EDM"},
    {"Folk", "Folk"},
    {"HipHop", "Hip-Hop"},
    {"Jazz", "Jazz"},
    {"Pop", "Pop"},
    {"Reggae", "Reggae"},
    {"RnbSoul", "Rnb/Soul"},
    {"Rock", "Rock"},
    {"AltRock", "Alt Rock"},
    {"Ambient", "Ambient"},
    {"ClassicHipHop", "Classic Hip-Hop"},
    {"ClassicRock", "Classic Rock"},
    {"DancePop", "Dance Pop"},
    {"DrumAndBass", "Drum & Bass"},
    {"Dubstep", "Dubstep"},
    {"Electropop", "Electropop"},
    {"FutureBass", "Future Bass"},
    {"House", "House"},
    {"Hyperpop", "Hyperpop"},
    {"IndiePop", "Indie Pop"},
    {"IndieRock", "Indie Rock"},
    {"KPopJPop", "K-Pop/J-Pop"},
    {"LatinPop", "Latin Pop"},
    {"LoFi", "LoFi"},
    {"Metal", "Metal"},
    {"PopCountry", "Pop Country"},
    {"PostRock", "Post Rock"},
    {"PunkRock", "Punk Rock"},
    {"Reggaeton", "Reggaeton"},
    {"Techno", "Techno"},
    {"Trap", "Trap"},
    {"VocalJazz", "Vocal Jazz"},
}};

// The list order is the table order at present, built at compile time as 0, 1, 2 and so on up to
// 34. A different order can be given here without touching the row indices.
constexpr std::array<std::int32_t, kFactoryTargetCount> kListOrder = [] {
    std::array<std::int32_t, kFactoryTargetCount> order{};
    for (std::int32_t i = 0; i < kFactoryTargetCount; ++i) {
        order[static_cast<std::size_t>(i)] = i;
    }
    return order;
}();

bool InTable(std::int32_t index)
{
    // Both ends are checked because the index is signed and is cast to an unsigned type for the
    // lookup: -1 and 35 are refused, 0 and 34 pass.
    return index >= 0 && index < kFactoryTargetCount;
}

} // namespace

std::string_view GetFactoryTargetName(std::int32_t index)
{
    return InTable(index) ? kRows[static_cast<std::size_t>(index)].name : std::string_view();
}

std::string_view GetFactoryTargetDisplayName(std::int32_t index)
{
    return InTable(index) ? kRows[static_cast<std::size_t>(index)].displayName : std::string_view();
}

const std::array<std::int32_t, kFactoryTargetCount>& GetFactoryTargets()
{
    return kListOrder;
}

std::optional<std::int32_t> FindFactoryTarget(std::string_view name)
{
    for (std::int32_t i = 0; i < kFactoryTargetCount; ++i) {
        if (kRows[static_cast<std::size_t>(i)].name == name) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<Referencing::ReferenceData> LoadFactoryTarget(std::int32_t index)
{
    // Index 0 gives "DSP/Target Curves/AllPurpose.msgpack". An index outside the table gives an
    // empty name, and the path then ends in "/.msgpack".
    const std::string path = fmt::format("DSP/Target Curves/{}.msgpack", GetFactoryTargetName(index));
    const std::byte* data = nullptr;
    std::uint32_t size = 0;
    if (!Util::ResourceManager::Instance().Find(XqCore::Private::String(path), data, size) || data == nullptr) {
        return std::nullopt;
    }
    return DecodeTargetCurve(data, size);
}

} // namespace Plumbline
