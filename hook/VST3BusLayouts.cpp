/*
 * Decides which speaker layout a plug-in instance uses and translates between the host's and the
 * core's conventions. A fixed table lists the supported input/output pairs, and flags read from
 * the core's description at run time decide which rows are enabled. A starting layout comes from a
 * preference order, while a host's own request is normalised for Reaper and then matched exactly.
 * Per-configuration channel orders are turned into index maps against the core's order.
 * Separately, note, data and controller events are packed into MIDI words. Nothing here keeps
 * mutable state.
 */
#include "hook/VST3BusLayouts.h"

#include "PluginCore/Protocol/PluginInfo.h"

#include <cmath>
#include <cstring>

namespace Hook::VST3BusLayouts {
namespace {

constexpr Vst3::SpeakerArrangement kMono = Vst3::SpeakerArr::kMono;
constexpr Vst3::SpeakerArrangement kStereo = Vst3::SpeakerArr::kStereo;

// Row positions matter: kInitialOrder refers to rows by index, so inserting or moving a row means
// renumbering it. The third number lines up with the cases of HostChannelOrder, but it does not
// identify a row, since mono-to-stereo and stereo-to-stereo both carry 1. The fourth is the byte
// offset of the row's enabling flag in PluginInfo.
const Layout kLayouts[] = {
    {kMono, kMono, 0, 1200, "Mono In", "Mono Out", "Mono In", "Mono Out", false},
    {kMono, kStereo, 1, 1204, "Mono In", "Stereo Out", "Mono In", "Stereo Out", false},
    {kStereo, kStereo, 1, 1208, "Stereo In", "Stereo Out", "Stereo In", "Stereo Out", false},
    {7, 7, 3, 1212, "LRC In", "LRC Out", "LRC In", "LRC Out", true},
    {259, 259, 4, 1216, "LRS In", "LRS Out", "LRS In", "LRS Out", true},
    {263, 263, 5, 1220, "LRCS In", "LRCS Out", "LRCS In", "LRCS Out", true},
    {51, 51, 6, 1224, "Quad In", "Quad Out", "Quad In", "Quad Out", true},
    {55, 55, 7, 1228, "5.0 In", "5.0 Out", "5.0 In", "5.0 Out", true},
    {63, 63, 8, 1232, "5.1 In", "5.1 Out", "5.1 In", "5.1 Out", true},
    {1591, 1591, 9, 1236, "7.0 In", "7.0 Out", "7.0 In", "7.0 Out", true},
    {247, 247, 10, 1240, "7.0 SDDS In", "7.0 SDDS Out", "7.0 In", "7.0 Out", true},
    {0x3000637, 0x3000637, 11, 1252, "7.0.2 In", "7.0.2 Out", "9.1 In", "9.1 Out", true},
    {1599, 1599, 12, 1244, "7.1 In", "7.1 Out", "7.1 In", "7.1 Out", true},
    {255, 255, 13, 1256, "7.1 SDDS In", "7.1 SDDS Out", "7.1 In", "7.1 Out", true},
    {0x300063f, 0x300063f, 14, 1248, "9.1 In", "9.1 Out", "9.1 In", "9.1 Out", true},
    {0x2d637, 0x2d637, 15, 1260, nullptr, nullptr, "7.0.4 In", "7.0.4 Out", true},
    {0x2d63f, 0x2d63f, 16, 1264, nullptr, nullptr, "7.1.4 In", "7.1.4 Out", true},
    {0x302d6f7, 0x302d6f7, 19, 1268, "9.0.6 In", "9.0.6 Out", "9.0.6 In", "9.0.6 Out", true},
    {0x302d6ff, 0x302d6ff, 20, 1272, "9.1.6 In", "9.1.6 Out", "9.1.6 In", "9.1.6 Out", true},
};

// Indices into kLayouts in the order initialize tries them.
constexpr std::size_t kInitialOrder[] = {2, 0, 1, 3, 4, 6, 5, 7, 8, 10, 9, 13, 12, 11, 14, 17, 18};

constexpr std::uint32_t kSurroundInReaperOffset = 1372;

// Channel identifiers in the order the host delivers them. ComputeReorder looks them up in the
// core's order, so both sides must use the same numbering and no identifier may repeat within a
// list.
const std::uint32_t kOrder50[] = {4, 5, 6, 8, 9};
const std::uint32_t kOrder51[] = {4, 5, 6, 7, 8, 9};
const std::uint32_t kOrder70[] = {4, 5, 6, 10, 11, 8, 9};
const std::uint32_t kOrder70Sdds[] = {4, 5, 6, 8, 9, 12, 13};
const std::uint32_t kOrder702[] = {4, 5, 6, 10, 11, 8, 9, 14, 15};
const std::uint32_t kOrder71[] = {4, 5, 6, 7, 10, 11, 8, 9};
const std::uint32_t kOrder71Sdds[] = {4, 5, 6, 7, 8, 9, 12, 13};
const std::uint32_t kOrder712[] = {4, 5, 6, 7, 10, 11, 8, 9, 14, 15};
const std::uint32_t kOrder704[] = {4, 5, 6, 10, 11, 8, 9, 16, 17, 20, 21};
const std::uint32_t kOrder714[] = {4, 5, 6, 7, 10, 11, 8, 9, 16, 17, 20, 21};
const std::uint32_t kOrder906[] = {4, 5, 6, 10, 11, 22, 23, 8, 9, 16, 17, 20, 21, 18, 19};
// The same fifteen identifiers as kOrder906 in another sequence, so only the positions change for
// Reaper, not the channel set.
const std::uint32_t kOrder906Reaper[] = {4, 5, 6, 8, 9, 10, 11, 22, 23, 16, 17, 18, 19, 20, 21};
const std::uint32_t kOrder916[] = {4, 5, 6, 7, 10, 11, 22, 23, 8, 9, 16, 17, 20, 21, 18, 19};
const std::uint32_t kOrder916Reaper[] = {4, 5, 6, 7, 8, 9, 10, 11, 22, 23, 16, 17, 18, 19, 20, 21};

bool Enabled(const PluginInfo& info, const Layout& layout, std::uint32_t hostKind)
{
    if (DescriptionU32(info, layout.flagOffset) == 0)
        return false;
    // Mono and stereo rows need only their own flag; surround rows must also pass the host check.
    return !layout.surround || SurroundAllowed(info, hostKind);
}

std::uint32_t ToByte(double normalized, double scale)
{
    // NaN and both infinities become 0, so positive infinity does not end up as full scale. This
    // and the clamp come before the cast because converting an out-of-range double to an integer
    // is undefined.
    if (!std::isfinite(normalized))
        normalized = 0.0;
    normalized = std::fmin(std::fmax(normalized, 0.0), 1.0);
    // Truncates rather than rounds: 0.5 with scale 127 gives 63, and only 1.0 reaches 127.
    return static_cast<std::uint32_t>(normalized * scale);
}

} // namespace

std::span<const Layout> AllLayouts()
{
    return kLayouts;
}

std::uint32_t DescriptionU32(const PluginInfo& info, std::size_t offset)
{
    // An offset beyond the structure reads as 0, which callers see as a cleared flag.
    if (offset + sizeof(std::uint32_t) > sizeof(PluginInfo))
        return 0;
    std::uint32_t value = 0;
    // Copying the bytes avoids alignment and aliasing trouble when reading at an arbitrary offset.
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(&info) + offset, sizeof value);
    return value;
}

bool SurroundAllowed(const PluginInfo& info, std::uint32_t hostKind)
{
    return DescriptionU32(info, kSurroundInReaperOffset) != 0 || hostKind != kHostReaper;
}

// Returns the first enabled row in preference order, stereo before mono, or null when none is
// enabled. Rows 15 and 16 (7.0.4 and 7.1.4) are absent from that order, so they can be reached
// only through MatchLayout. The pointer refers to the static table and must not be freed.
const Layout* InitialEffectLayout(const PluginInfo& info, std::uint32_t hostKind)
{
    for (std::size_t index : kInitialOrder)
        if (Enabled(info, kLayouts[index], hostKind))
            return &kLayouts[index];
    return nullptr;
}

Vst3::SpeakerArrangement MapHostArrangement(Vst3::SpeakerArrangement arrangement, std::uint32_t hostKind)
{
    if (hostKind != kHostReaper)
        return arrangement;
    // Without this, 255 would match the 7.1 SDDS row (configuration 13); as 1599 it matches the
    // 7.1 row (configuration 12), which has a different channel order.
    if (arrangement == 255)
        return 1599;
    // No row uses 15, so the request would match nothing; 51 is the quad row.
    if (arrangement == 15)
        return 51;
    return arrangement;
}

// Compares both sides exactly as given, so a Reaper arrangement has to go through
// MapHostArrangement first. Each pair occurs once in the table, so table order does not affect the
// result.
const Layout* MatchLayout(const PluginInfo& info, std::uint32_t hostKind, Vst3::SpeakerArrangement in,
                          Vst3::SpeakerArrangement out)
{
    for (const Layout& layout : kLayouts)
        if (layout.input == in && layout.output == out && Enabled(info, layout, hostKind))
            return &layout;
    return nullptr;
}

std::span<const std::uint32_t> HostChannelOrder(std::uint32_t channelConfig, std::uint32_t hostKind)
{
    const bool reaper = hostKind == kHostReaper;
    switch (channelConfig) {
    case 7: return kOrder50;
    case 8: return kOrder51;
    case 9: return kOrder70;
    case 10: return kOrder70Sdds;
    case 11: return kOrder702;
    case 12: return kOrder71;
    case 13: return kOrder71Sdds;
    case 14: return kOrder712;
    case 15: return kOrder704;
    case 16: return kOrder714;
    case 19: return reaper ? std::span<const std::uint32_t>(kOrder906Reaper) : kOrder906;
    case 20: return reaper ? std::span<const std::uint32_t>(kOrder916Reaper) : kOrder916;
    // Configurations without a listed order, such as mono, stereo and quad, give an empty span,
    // which ComputeReorder answers with false.
    default: return {};
    }
}

// Fills positions[i] with the index in the core's order of the host's channel i. For host order
// 4,5,6,7,8,9 and core order 4,6,5,8,9,7 the result is 0,2,1,5,3,4. On false, positions may
// already be partly overwritten, so the caller must not use it.
bool ComputeReorder(std::span<const std::uint32_t> hostOrder, const std::uint32_t* coreOrder,
                    std::size_t coreCount, std::size_t (&positions)[kMaxMainChannels])
{
    if (hostOrder.empty() || !coreOrder || hostOrder.size() > kMaxMainChannels || coreCount < hostOrder.size())
        return false;
    for (std::size_t i = 0; i < hostOrder.size(); ++i) {
        // coreCount serves as the "not found" mark; it cannot clash with a real index because j
        // stays below hostOrder.size(), which is at most coreCount.
        std::size_t found = coreCount;
        // Only the first hostOrder.size() core entries are searched, so with distinct host
        // identifiers a successful result is a permutation of that range.
        for (std::size_t j = 0; j < hostOrder.size(); ++j)
            if (coreOrder[j] == hostOrder[i]) {
                found = j;
                break;
            }
        if (found == coreCount)
            return false;
        positions[i] = found;
    }
    return true;
}

std::optional<std::uint32_t> PackHostEvent(const Vst3::Event& event)
{
    switch (event.type) {
    case Vst3::Event::kNoteOnEvent:
        // The channel is merged into the low four bits of the status byte, so a value outside 0 to
        // 15 would corrupt the message type.
        if (event.noteOn.channel < 0 || event.noteOn.channel > 15)
            return std::nullopt;
        return PackMidiWord(0x90u | static_cast<std::uint32_t>(event.noteOn.channel),
                            static_cast<std::uint32_t>(event.noteOn.pitch),
                            ToByte(event.noteOn.velocity, 127.0));
    case Vst3::Event::kNoteOffEvent:
        if (event.noteOff.channel < 0 || event.noteOff.channel > 15)
            return std::nullopt;
        return PackMidiWord(0x80u | static_cast<std::uint32_t>(event.noteOff.channel),
                            static_cast<std::uint32_t>(event.noteOff.pitch),
                            ToByte(event.noteOff.velocity, 127.0));
    case Vst3::Event::kDataEvent: {
        // Shorter data is padded with zeros and longer data contributes only its first three
        // bytes.
        std::uint32_t bytes[3] = {0, 0, 0};
        if (event.data.bytes)
            for (std::uint32_t i = 0; i < 3 && i < event.data.size; ++i)
                bytes[i] = event.data.bytes[i];
        return PackMidiWord(bytes[0], bytes[1], bytes[2]);
    }
    default:
        return std::nullopt;
    }
}

std::optional<std::uint32_t> PackControllerChange(std::uint32_t controller, double normalized)
{
    // Plain controllers use status 0xB0, whose low four bits are zero, so they go out on the first
    // MIDI channel.
    if (controller < 128)
        return PackMidiWord(0xB0, controller, ToByte(normalized, 127.0));
    if (controller == 128 || controller == 129) {
        // For 129 the value is scaled to 14 bits and split with the low seven bits first: 0.25
        // gives 4095, sent as 127 then 31.
        const std::uint32_t v = ToByte(normalized, 16383.0);
        return PackMidiWord(controller == 128 ? 0xD0 : 0xE0, v & 0x7Fu, (v >> 7) & 0x7Fu);
    }
    return std::nullopt;
}

} // namespace Hook::VST3BusLayouts
