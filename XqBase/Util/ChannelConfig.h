#pragma once

#include "XqBase/common/String.h"

#include <cstdint>
#include <optional>
#include <vector>

// Channel layouts: numbers (stored and exchanged, so fixed), names, counts and speaker orders.
// Everything is constant data and safe on any thread; the parse table is built once, thread-safely.
namespace DSP {

// Unscoped: the numbers are used as plain integers across the module boundary.
enum ChannelConfig : std::uint32_t {
    kConfigMono = 0,
    kConfigStereo = 1,
    kConfigMidSide = 2,
    kConfigLRC = 3,
    kConfigLRS = 4,
    kConfigLCRS = 5,
    kConfigQuad = 6,
    kConfig50 = 7,
    kConfig51 = 8,
    kConfig70 = 9,
    kConfig70SDDS = 10,
    kConfig702 = 11,
    kConfig71 = 12,
    kConfig71SDDS = 13,
    kConfig712 = 14,
    kConfig704 = 15,
    kConfig714 = 16,
    kConfig706 = 17,
    kConfig716 = 18,
    kConfig906 = 19,
    kConfig916 = 20,
    kConfigDiscrete3 = 21, // 21..42: N = value - 18 unpositioned channels
    kConfigDiscrete24 = 42,
    kConfigNone = 43,
    kConfigLCR = 44,
    kConfig50Film = 45,
    kConfig51LCR = 46,
    kConfig51DTS = 47,
    kConfig51Film = 48,
    kConfig70Film = 49,
    kConfig71Film = 50,
    kConfig712Film = 51,
    kConfig702Film = 52,
    kConfig704Film = 53,
    kConfig714Film = 54,
    kConfig706Film = 55,
    kConfig716Film = 56,
    kConfig906Film = 57,
    kConfig916Film = 58,
};

// Speaker codes; 0 is none.
enum Speaker : std::uint32_t {
    kSpeakerNone = 0,
    kSpeakerUnpositioned = 1,
    kSpeakerMid = 2,
    kSpeakerSurround = 3,
    kSpeakerLeft = 4,
    kSpeakerRight = 5,
    kSpeakerCentre = 6,
    kSpeakerLFE = 7,
    kSpeakerLeftSurround = 8,
    kSpeakerRightSurround = 9,
    kSpeakerLeftRearSurround = 10,
    kSpeakerRightRearSurround = 11,
    kSpeakerLeftCentre = 12,
    kSpeakerRightCentre = 13,
    kSpeakerLeftTop = 14,
    kSpeakerRightTop = 15,
    kSpeakerLeftTopFront = 16,
    kSpeakerRightTopFront = 17,
    kSpeakerLeftTopMiddle = 18,
    kSpeakerRightTopMiddle = 19,
    kSpeakerLeftTopRear = 20,
    kSpeakerRightTopRear = 21,
    kSpeakerLeftWide = 22,
    kSpeakerRightWide = 23,
};

// Speaker groups: 0 none, 1 front, 2 surround, 3 rear, 4 LFE, 5 height.
enum SpeakerGroup : std::uint32_t {
    kGroupNone = 0,
    kGroupFront = 1,
    kGroupSurround = 2,
    kGroupRear = 3,
    kGroupLFE = 4,
    kGroupHeight = 5,
};

XqCore::Private::String GetChannelConfigName(ChannelConfig config);
std::uint32_t GetNumChannels(ChannelConfig config);
// The speaker code of every channel (GetNumChannels entries), or null without a table.
const std::uint32_t* GetChannelOrder(ChannelConfig config);
std::uint32_t GetChannelSpeaker(ChannelConfig config, std::uint32_t channel);
std::optional<std::uint32_t> FindSpeakerIndex(ChannelConfig config, std::uint32_t speaker);
std::uint32_t GetSpeakerGroup(std::uint32_t speaker);
bool IsFrontSpeaker(std::uint32_t speaker);
bool IsSurroundSpeaker(std::uint32_t speaker);
// Allocates the result: not for the audio thread.
std::vector<std::uint32_t> GetChannelIndicesInGroup(ChannelConfig config, std::uint32_t group);
// Reorders channel pointers from the source layout to the target layout; only pointers move.
bool RemapChannels(ChannelConfig source, float* const* in, ChannelConfig target, float** out);
ChannelConfig GetDefaultChannelConfig(std::uint32_t channels);
ChannelConfig GetDiscreteChannelConfig(std::uint32_t channels);
// Case-insensitive (global locale), exact otherwise; numeric counts only where one layout has them.
std::optional<ChannelConfig> ParseChannelConfig(const XqCore::Private::String& text);

} // namespace DSP
