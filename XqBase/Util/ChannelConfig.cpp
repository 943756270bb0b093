/*
 * Answers questions about channel layouts from constant tables: name, channel count, the speaker
 * at each channel, and the layout for a count or a name. Lookups try FindLayout first, which
 * covers the two tables of positioned layouts, then IsDiscrete for unpositioned ones, whose count
 * is the value minus 18. Speaker searches, group queries and pointer remapping build on those
 * lookups. Values outside these ranges yield a question mark as name, a count of zero and no
 * speaker order.
 */
#include "XqBase/Util/ChannelConfig.h"

#include <cctype>
#include <locale>
#include <map>
#include <mutex>
#include <string>

namespace DSP {
namespace {

// Unused trailing entries of order are zero, so count must bound each walk through it. Rows are
// found by position, so moving one changes the meaning of stored layout numbers.
struct Layout {
    const char* name;
    std::uint32_t count;
    std::uint32_t order[16];
};

// Values 0 to 20.
const Layout kNamed[] = {
    {"Mono", 1, {1}},
    {"Stereo", 2, {4, 5}},
    {"Mid-Side", 2, {2, 3}},
    {"LRC", 3, {4, 5, 6}},
    {"LRS", 3, {4, 5, 3}},
    {"LCRS", 4, {4, 5, 6, 3}},
    {"Quad", 4, {4, 5, 10, 11}},
    {"5.0", 5, {4, 5, 6, 8, 9}},
    {"5.1", 6, {4, 5, 6, 7, 8, 9}},
    {"7.0", 7, {4, 5, 6, 8, 9, 10, 11}},
    {"7.0 SDDS", 7, {4, 12, 6, 13, 5, 8, 9}},
    {"7.0.2", 9, {4, 5, 6, 8, 9, 10, 11, 14, 15}},
    {"7.1", 8, {4, 5, 6, 7, 8, 9, 10, 11}},
    {"7.1 SDDS", 8, {4, 12, 6, 13, 5, 8, 9, 7}},
    {"7.1.2", 10, {4, 5, 6, 7, 8, 9, 10, 11, 14, 15}},
    {"7.0.4", 11, {4, 5, 6, 8, 9, 10, 11, 16, 17, 20, 21}},
    {"7.1.4", 12, {4, 5, 6, 7, 8, 9, 10, 11, 16, 17, 20, 21}},
    {"7.0.6", 13, {4, 5, 6, 8, 9, 10, 11, 16, 17, 18, 19, 20, 21}},
    {"7.1.6", 14, {4, 5, 6, 7, 8, 9, 10, 11, 16, 17, 18, 19, 20, 21}},
    {"9.0.6", 15, {4, 5, 6, 8, 9, 10, 11, 22, 23, 16, 17, 18, 19, 20, 21}},
    {"9.1.6", 16, {4, 5, 6, 7, 8, 9, 10, 11, 22, 23, 16, 17, 18, 19, 20, 21}},
};

// Values 44 to 58.
const Layout kFilm[] = {
    {"LCR", 3, {4, 6, 5}},
    {"5.0 FILM", 5, {4, 6, 5, 8, 9}},
    {"5.1", 6, {4, 6, 5, 7, 8, 9}},
    {"5.1 DTS", 6, {4, 5, 8, 9, 6, 7}},
    {"5.1 FILM", 6, {4, 6, 5, 8, 9, 7}},
    {"7.0 FILM", 7, {4, 6, 5, 8, 9, 10, 11}},
    {"7.1 FILM", 8, {4, 6, 5, 8, 9, 10, 11, 7}},
    {"7.1.2 FILM", 10, {4, 6, 5, 8, 9, 10, 11, 7, 14, 15}},
    {"7.0.2 FILM", 9, {4, 6, 5, 8, 9, 10, 11, 14, 15}},
    {"7.0.4 FILM", 11, {4, 6, 5, 8, 9, 10, 11, 16, 17, 20, 21}},
    {"7.1.4 FILM", 12, {4, 6, 5, 8, 9, 10, 11, 7, 16, 17, 20, 21}},
    {"7.0.6 FILM", 13, {4, 6, 5, 8, 9, 10, 11, 16, 17, 18, 19, 20, 21}},
    {"7.1.6 FILM", 14, {4, 6, 5, 8, 9, 10, 11, 7, 16, 17, 18, 19, 20, 21}},
    {"9.0.6 FILM", 15, {4, 6, 5, 22, 23, 8, 9, 10, 11, 16, 17, 18, 19, 20, 21}},
    {"9.1.6 FILM", 16, {4, 6, 5, 22, 23, 8, 9, 10, 11, 7, 16, 17, 18, 19, 20, 21}},
};

const std::uint32_t kDiscreteOrder[24] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                          1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

// Indexed by speaker code. Code 1 counts as front, so discrete layouts are front throughout; code
// 2 has no group, and the wide pair 22 and 23 counts as surround.
const std::uint32_t kGroups[24] = {0, 1, 0, 2, 1, 1, 1, 4, 2, 2, 3, 3, 1, 1, 5, 5, 5, 5, 5, 5, 5, 5, 2, 2};

std::uint32_t Value(ChannelConfig config)
{
    return static_cast<std::uint32_t>(config);
}

const Layout* FindLayout(ChannelConfig config)
{
    const std::uint32_t v = Value(config);
    if (v <= 20) {
        return &kNamed[v];
    }
    if (v >= 44 && v <= 58) {
        return &kFilm[v - 44];
    }
    return nullptr;
}

bool IsDiscrete(ChannelConfig config)
{
    return Value(config) >= 21 && Value(config) <= 42;
}

std::string LowerCase(const std::string& text)
{
    const std::locale locale;
    std::string lower = text;
    for (char& c : lower) {
        c = std::tolower(c, locale);
    }
    return lower;
}

// Covers values 0 to 42 only, so "LCR" finds nothing and "5.1" gives value 8, not 46. A bare
// number stays only if a single layout in that range has the count, which leaves 1 for Mono and 17
// to 24 for discrete layouts.
std::map<std::string, ChannelConfig> BuildParseTable()
{
    std::map<std::string, ChannelConfig> table;
    std::map<std::uint32_t, bool> countSeen;
    for (std::uint32_t v = 0; v <= 42; ++v) {
        const auto config = static_cast<ChannelConfig>(v);
        table.emplace(LowerCase(GetChannelConfigName(config).StdString()), config);
        const std::uint32_t count = GetNumChannels(config);
        const std::string digits = std::to_string(count);
        if (countSeen.find(count) == countSeen.end()) {
            countSeen[count] = true;
            table.emplace(digits, config);
        } else {
            // Runs at the second and later layouts of a count: Stereo adds "2", Mid-Side removes
            // it. The count stays marked in countSeen, so a third layout can't add it back.
            table.erase(digits);
        }
    }
    return table;
}

} // namespace

XqCore::Private::String GetChannelConfigName(ChannelConfig config)
{
    if (const Layout* layout = FindLayout(config)) {
        return XqCore::Private::String(layout->name);
    }
    if (IsDiscrete(config)) {
        const XqCore::Private::String n = XqCore::Private::String::NumberUInt(Value(config) - 18);
        return XqCore::Private::String("%1->%1").Arg(n).Arg(n);
    }
    return XqCore::Private::String("?");
}

std::uint32_t GetNumChannels(ChannelConfig config)
{
    if (const Layout* layout = FindLayout(config)) {
        return layout->count;
    }
    return IsDiscrete(config) ? Value(config) - 18 : 0;
}

const std::uint32_t* GetChannelOrder(ChannelConfig config)
{
    if (const Layout* layout = FindLayout(config)) {
        return layout->order;
    }
    return IsDiscrete(config) ? kDiscreteOrder : nullptr;
}

std::uint32_t GetChannelSpeaker(ChannelConfig config, std::uint32_t channel)
{
    const std::uint32_t* order = GetChannelOrder(config);
    if (!order || channel >= GetNumChannels(config)) {
        return kSpeakerNone;
    }
    return order[channel];
}

std::optional<std::uint32_t> FindSpeakerIndex(ChannelConfig config, std::uint32_t speaker)
{
    const std::uint32_t* order = GetChannelOrder(config);
    if (!order) {
        return std::nullopt;
    }
    const std::uint32_t count = GetNumChannels(config);
    // Stops at count, since the zero padding would otherwise match speaker 0. Repeated codes give
    // the first channel, so speaker 1 in a discrete layout is index 0.
    for (std::uint32_t i = 0; i < count; ++i) {
        if (order[i] == speaker) {
            return i;
        }
    }
    return std::nullopt;
}

std::uint32_t GetSpeakerGroup(std::uint32_t speaker)
{
    return speaker < 24 ? kGroups[speaker] : kGroupNone;
}

bool IsFrontSpeaker(std::uint32_t speaker)
{
    return GetSpeakerGroup(speaker) == kGroupFront;
}

bool IsSurroundSpeaker(std::uint32_t speaker)
{
    return GetSpeakerGroup(speaker) == kGroupSurround;
}

std::vector<std::uint32_t> GetChannelIndicesInGroup(ChannelConfig config, std::uint32_t group)
{
    std::vector<std::uint32_t> indices;
    const std::uint32_t count = GetNumChannels(config);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (GetSpeakerGroup(GetChannelSpeaker(config, i)) == group) {
            indices.push_back(i);
        }
    }
    return indices;
}

// The arrays in and out must be different, as pointers are read after earlier slots are written. A
// false result can leave out partly filled when the source lacks a speaker.
bool RemapChannels(ChannelConfig source, float* const* in, ChannelConfig target, float** out)
{
    const std::uint32_t count = GetNumChannels(source);
    if (count != GetNumChannels(target)) {
        return false;
    }
    // Discrete layouts depend on this path: their channels share one speaker code, so the search
    // below would pick channel 0 for each.
    if (source == target) {
        for (std::uint32_t i = 0; i < count; ++i) {
            out[i] = in[i];
        }
        return true;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t speaker = GetChannelSpeaker(target, i);
        if (speaker == kSpeakerNone || !GetChannelOrder(source)) {
            return false;
        }
        const std::optional<std::uint32_t> j = FindSpeakerIndex(source, speaker);
        if (!j) {
            return false;
        }
        // From value 8 to value 46, output 1 takes input 2, the centre, and output 2 takes input
        // 1.
        out[i] = in[*j];
    }
    return true;
}

ChannelConfig GetDefaultChannelConfig(std::uint32_t channels)
{
    // Indexed by channel count. Counts 13 and 14 give the discrete layouts 31 and 32, although
    // 7.0.6 and 7.1.6 have those counts; zero gives kConfigNone.
    static const std::uint32_t kDefaults[17] = {43, 0, 1, 3, 6, 7, 8, 9, 12, 11, 14, 15, 16, 31, 32, 19, 20};
    if (channels <= 16) {
        return static_cast<ChannelConfig>(kDefaults[channels]);
    }
    return channels <= 24 ? static_cast<ChannelConfig>(channels + 18) : kConfigNone;
}

// One and two channels have no discrete value and give kConfigNone, as does a count above 24.
ChannelConfig GetDiscreteChannelConfig(std::uint32_t channels)
{
    return channels >= 3 && channels <= 24 ? static_cast<ChannelConfig>(channels + 18) : kConfigNone;
}

std::optional<ChannelConfig> ParseChannelConfig(const XqCore::Private::String& text)
{
    static const std::map<std::string, ChannelConfig> table = BuildParseTable();
    const auto it = table.find(LowerCase(text.StdString()));
    if (it == table.end()) {
        return std::nullopt;
    }
    return it->second;
}

} // namespace DSP
