#pragma once

#include "platform/vst3/Vst3Processing.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

struct PluginInfo;

// The VST 3 component's main-bus layouts, their negotiation, the host's surround channel orders
// and the packed MIDI words of host events. Pure functions over constant tables: any thread,
// no allocation.
namespace Hook::VST3BusLayouts {

inline constexpr std::uint32_t kHostReaper = 4;

struct Layout {
    Vst3::SpeakerArrangement input;
    Vst3::SpeakerArrangement output;
    std::uint32_t channelConfig; // DSP::ChannelConfig sent to the core
    std::uint32_t flagOffset;    // PluginInfo flag that enables the layout
    const char* inputName;       // names published by initialize (null: not offered there)
    const char* outputName;
    const char* negotiatedInputName; // names published by setBusArrangements
    const char* negotiatedOutputName;
    bool surround;
};

// Every layout, in the table's order (mono, mono-in/stereo-out, stereo, then the surround ones).
std::span<const Layout> AllLayouts();

// Reads a 32-bit field of the description by its byte offset; 0 outside the record.
std::uint32_t DescriptionU32(const PluginInfo& info, std::size_t offset);

bool SurroundAllowed(const PluginInfo& info, std::uint32_t hostKind);

// The main pair that initialize publishes for an effect: the first enabled one in the order
// stereo, mono, mono-in/stereo-out, then the surround layouts while surround is allowed.
const Layout* InitialEffectLayout(const PluginInfo& info, std::uint32_t hostKind);

// In REAPER, 255 is read as 7.1 (1599) and 15 as quad (51).
Vst3::SpeakerArrangement MapHostArrangement(Vst3::SpeakerArrangement arrangement, std::uint32_t hostKind);

// The enabled layout matching (already mapped) arrangements, or null.
const Layout* MatchLayout(const PluginInfo& info, std::uint32_t hostKind, Vst3::SpeakerArrangement in,
                          Vst3::SpeakerArrangement out);

// The host's order of a configuration as speaker codes, or empty when the host order is the core's.
std::span<const std::uint32_t> HostChannelOrder(std::uint32_t channelConfig, std::uint32_t hostKind);

// Maximum channels of any main layout.
inline constexpr std::size_t kMaxMainChannels = 24;

// For each host channel i, the core position it moves to; false when no reordering applies
// (no host order, or a speaker missing from the core's order).
bool ComputeReorder(std::span<const std::uint32_t> hostOrder, const std::uint32_t* coreOrder,
                    std::size_t coreCount, std::size_t (&positions)[kMaxMainChannels]);

// Packed MIDI word: status in bits 31-24, data bytes in 23-16 and 15-8, low byte zero.
constexpr std::uint32_t PackMidiWord(std::uint32_t status, std::uint32_t data1, std::uint32_t data2)
{
    return (status & 0xFFu) << 24 | (data1 & 0xFFu) << 16 | (data2 & 0xFFu) << 8;
}

// The word of one host event; none for event types that carry no MIDI, or for a channel outside
// 0..15.
std::optional<std::uint32_t> PackHostEvent(const Vst3::Event& event);

// The word of a MIDI-controller parameter change on channel 0: control change for 0..127,
// channel pressure for 128, pitch bend for 129 (14-bit value); none outside 0..129.
std::optional<std::uint32_t> PackControllerChange(std::uint32_t controller, double normalized);

} // namespace Hook::VST3BusLayouts
