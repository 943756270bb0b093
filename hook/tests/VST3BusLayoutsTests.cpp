/*
 * Checks how a host's speaker arrangements, channel orders and events are translated for the audio
 * core. The layout tests build a description with chosen flags, map the host's masks for a host
 * number and then match or pick a layout, so the same masks can pass for one host and fail for
 * another. The MIDI tests pin exact 32-bit words, status byte on top, and the inputs that yield no
 * word.
 */
#include "XqBase/Util/ChannelConfig.h"
#include "hook/VST3BusLayouts.h"
#include "PluginCore/Protocol/PluginInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

namespace L = Hook::VST3BusLayouts;

constexpr std::uint32_t kReaper = 4;
constexpr std::uint32_t kOther = 5;

// Starts from an all-zero description, so a flag that is not listed is off, then writes a 32-bit 1
// at each byte offset. The offsets have to follow PluginInfo's layout if that changes. Offset 1372
// is the switch that lets surround layouts through in REAPER.
std::unique_ptr<PluginInfo> Description(std::initializer_list<std::uint32_t> flagOffsets, bool surroundInReaper = false)
{
    auto info = std::make_unique<PluginInfo>();
    std::memset(info.get(), 0, sizeof(PluginInfo));
    const std::uint32_t one = 1;
    for (std::uint32_t offset : flagOffsets)
        std::memcpy(reinterpret_cast<unsigned char*>(info.get()) + offset, &one, 4);
    if (surroundInReaper)
        std::memcpy(reinterpret_cast<unsigned char*>(info.get()) + 1372, &one, 4);
    return info;
}

TEST(VST3BusLayouts, NegotiationTable)
{
    // mono, mono-in/stereo-out, stereo, 5.1, 7.0 SDDS, 7.0.2, 7.1, 7.1.4
    const auto info = Description({1200, 1204, 1208, 1232, 1240, 1252, 1244, 1264});
    struct Case {
        Vst3::SpeakerArrangement in, out;
        std::uint32_t host;
        bool accepted;
        std::uint32_t config;
        const char* inName;
        const char* outName;
    };
    // Masks have one bit per speaker: 3 is left and right, 63 the six of 5.1, and 55 is 63 without
    // bit 3, the LFE. In refused rows the config and names are placeholders that the loop does not
    // compare.
    const Case cases[] = {
        {0x80000, 0x80000, kOther, true, 0, "Mono In", "Mono Out"},
        {0x80000, 3, kOther, true, 1, "Mono In", "Stereo Out"},
        {3, 3, kOther, true, 1, "Stereo In", "Stereo Out"},
        {3, 0x80000, kOther, false, 0, nullptr, nullptr},
        {63, 63, kOther, true, 8, "5.1 In", "5.1 Out"},
        {63, 63, kReaper, false, 0, nullptr, nullptr},        // surround refused in REAPER
        {247, 247, kOther, true, 10, "7.0 In", "7.0 Out"},    // negotiated names differ
        {0x3000637, 0x3000637, kOther, true, 11, "9.1 In", "9.1 Out"},
        {0x2d63f, 0x2d63f, kOther, true, 16, "7.1.4 In", "7.1.4 Out"},
        {55, 55, kOther, false, 0, nullptr, nullptr},         // 5.0 not enabled
        {63, 3, kOther, false, 0, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const L::Layout* layout = L::MatchLayout(*info, c.host, L::MapHostArrangement(c.in, c.host),
                                                 L::MapHostArrangement(c.out, c.host));
        ASSERT_EQ(layout != nullptr, c.accepted) << c.in << " -> " << c.out << " host " << c.host;
        if (!layout)
            continue;
        EXPECT_EQ(layout->channelConfig, c.config);
        EXPECT_STREQ(layout->negotiatedInputName, c.inName);
        EXPECT_STREQ(layout->negotiatedOutputName, c.outName);
    }
}

TEST(VST3BusLayouts, ReaperReadsItsEightAndFourChannelArrangementsAs71AndQuad)
{
    const auto info = Description({1244, 1224}, /*surroundInReaper=*/true);
    // 255 sets bits 0 to 7 and 1599 sets bits 0 to 5, 9 and 10, so bits 6 and 7 move to the side
    // speakers. Likewise 15 (bits 0 to 3) becomes 51 (bits 0, 1, 4 and 5): centre and LFE turn
    // into the surround pair.
    EXPECT_EQ(L::MapHostArrangement(255, kReaper), 1599u);
    EXPECT_EQ(L::MapHostArrangement(15, kReaper), 51u);
    EXPECT_EQ(L::MapHostArrangement(255, kOther), 255u);
    const L::Layout* layout = L::MatchLayout(*info, kReaper, L::MapHostArrangement(255, kReaper),
                                             L::MapHostArrangement(255, kReaper));
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->channelConfig, 12u);
    EXPECT_NE(L::MatchLayout(*info, kReaper, 51, 51), nullptr);
}

TEST(VST3BusLayouts, InitializeOffersTheFirstEnabledPairInItsOwnOrder)
{
    // The pick does not follow the flag offsets: stereo at 1208 wins over mono at 1200, yet mono
    // to mono wins over mono to stereo at 1204.
    EXPECT_STREQ(L::InitialEffectLayout(*Description({1200, 1208}), kOther)->inputName, "Stereo In");
    EXPECT_STREQ(L::InitialEffectLayout(*Description({1200, 1204}), kOther)->outputName, "Mono Out");
    // Quad comes before L R C S when initialize picks.
    EXPECT_STREQ(L::InitialEffectLayout(*Description({1220, 1224}), kOther)->inputName, "Quad In");
    EXPECT_STREQ(L::InitialEffectLayout(*Description({1240}), kOther)->inputName, "7.0 SDDS In");
    // 7.0.4 and 7.1.4 are only negotiated, never offered first.
    EXPECT_EQ(L::InitialEffectLayout(*Description({1260, 1264}), kOther), nullptr);
    EXPECT_EQ(L::InitialEffectLayout(*Description({1232}), kReaper), nullptr);
}

// Each host channel's speaker lands where the core's layout lists that speaker.
TEST(VST3BusLayouts, HostChannelsMoveToTheCoresOrder)
{
    for (std::uint32_t config : {7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 15u, 16u, 19u, 20u}) {
        for (std::uint32_t host : {kOther, kReaper}) {
            const auto dsp = static_cast<DSP::ChannelConfig>(config);
            const auto order = L::HostChannelOrder(config, host);
            ASSERT_EQ(order.size(), DSP::GetNumChannels(dsp)) << config;
            std::size_t positions[L::kMaxMainChannels];
            ASSERT_TRUE(L::ComputeReorder(order, DSP::GetChannelOrder(dsp), DSP::GetNumChannels(dsp), positions))
                << config;
            // No slot may be taken twice; with as many channels as slots, that makes positions a
            // full permutation, so no channel is lost or doubled.
            bool used[L::kMaxMainChannels] = {};
            for (std::size_t i = 0; i < order.size(); ++i) {
                EXPECT_EQ(DSP::GetChannelOrder(dsp)[positions[i]], order[i]) << config << " channel " << i;
                EXPECT_FALSE(used[positions[i]]);
                used[positions[i]] = true;
            }
        }
    }
    // 7.0 as the host sends it (L R C Sl Sr Ls Rs) against the core's L R C Ls Rs Sl Sr.
    std::size_t positions[L::kMaxMainChannels];
    ASSERT_TRUE(L::ComputeReorder(L::HostChannelOrder(9, kOther), DSP::GetChannelOrder(DSP::kConfig70), 7, positions));
    // Host channel 3 is Sl, which the core lists at index 5, and host channel 5 is Ls, at index 3:
    // the two pairs trade places.
    const std::size_t expected[] = {0, 1, 2, 5, 6, 3, 4};
    for (std::size_t i = 0; i < 7; ++i)
        EXPECT_EQ(positions[i], expected[i]);
    EXPECT_TRUE(L::HostChannelOrder(1, kOther).empty());
    // The count matches the five channels of 5.0, so the refusal comes from an entry that the
    // core's order lacks.
    const std::uint32_t missing[] = {4, 5, 6, 99, 8};
    EXPECT_FALSE(L::ComputeReorder(missing, DSP::GetChannelOrder(DSP::kConfig50), 5, positions));
}

Vst3::Event NoteOn(std::int16_t channel, std::int16_t pitch, float velocity)
{
    Vst3::Event e{};
    e.type = Vst3::Event::kNoteOnEvent;
    e.noteOn.channel = channel;
    e.noteOn.pitch = pitch;
    e.noteOn.velocity = velocity;
    return e;
}

TEST(VST3BusLayouts, MidiWordsOfHostEvents)
{
    // 0x92 is note-on for channel 2, 0x3C is pitch 60 and 0x7F full velocity; the lowest byte
    // stays 0. Velocity scales by 127 and drops the fraction, so 0.5 gives 63.5 and then 0x3F.
    EXPECT_EQ(L::PackHostEvent(NoteOn(2, 60, 1.0f)), 0x923C7F00u);
    EXPECT_EQ(L::PackHostEvent(NoteOn(0, 64, 0.5f)), 0x90403F00u);
    EXPECT_EQ(L::PackHostEvent(NoteOn(16, 64, 0.5f)), std::nullopt); // no such MIDI channel
    EXPECT_EQ(L::PackHostEvent(NoteOn(0, 64, std::nanf(""))), 0x90400000u);

    Vst3::Event off{};
    off.type = Vst3::Event::kNoteOffEvent;
    off.noteOff.channel = 15;
    off.noteOff.pitch = 1;
    off.noteOff.velocity = 0.25f;
    EXPECT_EQ(L::PackHostEvent(off), 0x8F011F00u);

    const std::uint8_t bytes[] = {0xB1, 0x07, 0x64};
    Vst3::Event data{};
    data.type = Vst3::Event::kDataEvent;
    data.data.bytes = bytes;
    data.data.size = 3;
    EXPECT_EQ(L::PackHostEvent(data), 0xB1076400u);
    // Bytes past the given size count as 0. With a null pointer the result is a word of 0, which
    // is still a value and not nullopt.
    data.data.size = 1;
    EXPECT_EQ(L::PackHostEvent(data), 0xB1000000u);
    data.data.bytes = nullptr;
    data.data.size = 3;
    EXPECT_EQ(L::PackHostEvent(data), 0u);

    Vst3::Event poly{};
    poly.type = Vst3::Event::kPolyPressureEvent;
    EXPECT_EQ(L::PackHostEvent(poly), std::nullopt);
}

TEST(VST3BusLayouts, MidiWordsOfControllerParameters)
{
    EXPECT_EQ(L::PackControllerChange(7, 1.0), 0xB0077F00u);
    EXPECT_EQ(L::PackControllerChange(64, 0.5), 0xB0403F00u);
    // v = 8191: data bytes 0x7F and 0x3F.
    EXPECT_EQ(L::PackControllerChange(129, 0.5), 0xE07F3F00u);
    // Numbers 128 and 129 are VST3's aftertouch and pitch bend, so they get status 0xD0 and 0xE0
    // instead of 0xB0. Aftertouch carries its value in both data bytes.
    EXPECT_EQ(L::PackControllerChange(128, 1.0), 0xD07F7F00u);
    EXPECT_EQ(L::PackControllerChange(130, 1.0), std::nullopt);
}

} // namespace
