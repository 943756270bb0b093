/*
 * Checks the musical position record delivered by the hook and the transport object that answers
 * queries from it. Bytes packed by Python are decoded into a context, which is then given to a
 * transport; the other tests fill a context directly. The transport works on its own copy, so a
 * changed context has to be passed to SetContext again before it has an effect. Answers are
 * optional values, and the tests fix when they are absent, how positions are rounded and how
 * sub-blocks move them.
 */
#include "XqBase/Util/HookMusicalContext.h"
#include "dsp/host/HostTransport.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Turns pairs of hex digits into bytes. The loop condition leaves out a single unpaired character
// at the end, such as the newline that Python's print adds: 272 digits and a newline still give
// 136 bytes.
std::vector<std::uint8_t> FromHex(const std::string& hex)
{
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// The record as the hook writes it, packed field by field at the documented offsets.
const char* kPackScript = R"(
import struct
b = bytearray(136)
def put(fmt, off, v): struct.pack_into('<' + fmt, b, off, v)
put('d', 0, 120.5); put('i', 8, 2); put('i', 12, 6); put('i', 16, 8)
put('d', 24, 48000.5); put('i', 32, 1)
put('q', 40, -7); put('i', 48, 1)
put('d', 56, 17.25); put('d', 64, 16.0); put('d', 72, 333.0); put('q', 80, 1234567890123)
put('i', 88, 1); put('i', 92, 1); put('i', 96, 1); put('i', 100, 1)
put('i', 104, 1); put('i', 108, 1); put('d', 112, 4.5); put('d', 120, 8.25)
put('i', 128, 1); put('i', 132, 1)
print(b.hex())
)";

// The fields that are not flags get distinct values, so a field read from a neighbour's offset
// fails. The script packs little-endian without implicit padding, which makes the gaps before
// 8-byte fields, for example bytes 20 to 23, explicit in the offsets.
TEST(HookMusicalContext, ReadsTheFieldsAtTheirOffsets)
{
    const XqTest::PythonResult packed = XqTest::RunPython(kPackScript);
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
    const std::vector<std::uint8_t> bytes = FromHex(packed.out);
    ASSERT_EQ(bytes.size(), 136u);

    const auto context = HookMusicalContext::FromBytes(bytes);
    ASSERT_TRUE(context.has_value());
    EXPECT_EQ(context->tempo, 120.5);
    EXPECT_EQ(context->playbackState, 2);
    EXPECT_EQ(context->timeSigNumerator, 6);
    EXPECT_EQ(context->timeSigDenominator, 8);
    EXPECT_EQ(context->samplePosition, 48000.5);
    EXPECT_EQ(context->samplePositionValid, 1);
    EXPECT_EQ(context->currentBeat, -7);
    EXPECT_EQ(context->currentBeatValid, 1);
    EXPECT_EQ(context->musicalPosition, 17.25);
    EXPECT_EQ(context->barStartPosition, 16.0);
    EXPECT_EQ(context->samplesToNextBeat, 333.0);
    EXPECT_EQ(context->measureDownBeat, 1234567890123);
    EXPECT_EQ(context->loopActive, 1);
    EXPECT_EQ(context->loopStart, 4.5);
    EXPECT_EQ(context->loopEnd, 8.25);
    EXPECT_EQ(context->loopEndValid, 1);

    DSP::HostTransport transport;
    transport.SetContext(&*context);
    // Rounding half to even would give 48000 for 48000.5, so this value pins the rounding rule.
    EXPECT_EQ(transport.GetSamplePosition(), std::int64_t{48001}); // half away from zero
    EXPECT_EQ(transport.GetTempo(), 120.5);
    EXPECT_EQ(transport.GetCurrentBeat(), std::int64_t{-7});
    EXPECT_EQ(transport.GetMeasureDownBeat(), std::int64_t{1234567890123});
    // A distance supplied by the record is passed on as it is; the computed fallback has its own
    // test below.
    EXPECT_EQ(transport.GetSamplesToNextBeat(), 333.0);
    DSP::HostTransport::Optional<bool> active;
    DSP::HostTransport::Optional<float> start, end;
    // The loop points are narrowed from double to float; 4.5 and 8.25 are exact in both, so plain
    // equality works.
    transport.GetLoopInfo(active, start, end);
    EXPECT_EQ(active, true);
    EXPECT_EQ(start, 4.5f);
    EXPECT_EQ(end, 8.25f);

    // One byte short of the full record is refused as a whole rather than decoded in part.
    EXPECT_FALSE(HookMusicalContext::FromBytes(std::span(bytes).first(135)).has_value());
}

TEST(HostTransport, WithoutAContextEverythingIsEmpty)
{
    DSP::HostTransport transport;
    // A sample rate alone yields no values. The playback state is the one query here that answers
    // with a plain 0 instead of an empty optional.
    transport.SetSampleRate(48000);
    EXPECT_EQ(transport.GetPlaybackState(), 0);
    EXPECT_FALSE(transport.GetPlaying().valid);
    EXPECT_FALSE(transport.GetSamplePosition().valid);
    EXPECT_FALSE(transport.GetTempo().valid);
    EXPECT_FALSE(transport.GetSamplesToNextBeat().valid);
    // Both start out filled, so the checks prove that GetTimeSignature clears its outputs instead
    // of leaving old values in them.
    DSP::HostTransport::Optional<std::int32_t> num(3), den(3);
    transport.GetTimeSignature(num, den);
    EXPECT_FALSE(num.valid);
    EXPECT_FALSE(den.valid);
}

TEST(HostTransport, PlaybackStatesAndPlayingFlag)
{
    struct Case {
        std::int32_t state;
        std::int32_t expectedState;
        bool playingPresent;
        std::int32_t playing;
    };
    // States 2 and 3 count as playing, 1 and 4 as present but not playing. State 0 gives no
    // playing flag, and numbers outside 0 to 4, such as 5 and -1, are treated as 0.
    const Case cases[] = {{0, 0, false, 0}, {1, 1, true, 0},  {2, 2, true, 1},  {3, 3, true, 1},
                          {4, 4, true, 0},  {5, 0, false, 0}, {-1, 0, false, 0}};
    for (const Case& c : cases) {
        HookMusicalContext context;
        context.playbackState = c.state;
        DSP::HostTransport transport;
        transport.SetContext(&context);
        EXPECT_EQ(transport.GetPlaybackState(), c.expectedState) << c.state;
        EXPECT_EQ(transport.GetPlaying().valid, c.playingPresent) << c.state;
        EXPECT_EQ(transport.GetPlaying().value, c.playing) << c.state;
    }
}

TEST(HostTransport, TempoAndTimeSignatureNeedSensibleValues)
{
    HookMusicalContext context;
    DSP::HostTransport transport;
    DSP::HostTransport::Optional<std::int32_t> num, den;

    context.tempo = 0;
    context.timeSigNumerator = 4;
    // The signature is present as a pair or not at all: a zero denominator also withholds the
    // usable numerator 4.
    context.timeSigDenominator = 0;
    transport.SetContext(&context);
    EXPECT_FALSE(transport.GetTempo().valid);
    transport.GetTimeSignature(num, den);
    EXPECT_FALSE(num.valid);
    EXPECT_FALSE(den.valid);

    // A NaN tempo is absent like a zero one, but it does not affect the time signature, which is
    // valid again with denominator 4.
    context.tempo = std::numeric_limits<double>::quiet_NaN();
    context.timeSigDenominator = 4;
    transport.SetContext(&context);
    EXPECT_FALSE(transport.GetTempo().valid);
    transport.GetTimeSignature(num, den);
    EXPECT_EQ(num, 4);
    EXPECT_EQ(den, 4);
}

TEST(HostTransport, SamplesToNextBeatFallback)
{
    struct Case {
        double position;
        double expected;
    };
    // At 120 beats per minute and 48000 Hz a beat lasts 24000 samples. Position 47000 is 23000
    // into its beat, which leaves 1000; a position exactly on a beat gives 0, not 24000.
    const Case cases[] = {{48000, 0}, {47000, 1000}, {0, 0}, {1, 23999}, {24001, 23999}};
    for (const Case& c : cases) {
        HookMusicalContext context;
        context.tempo = 120;
        context.samplePosition = c.position;
        context.samplePositionValid = 1;
        DSP::HostTransport transport;
        transport.SetSampleRate(48000);
        transport.SetContext(&context);
        EXPECT_EQ(transport.GetSamplesToNextBeat(), c.expected) << c.position;
    }
    // No tempo: nothing to measure a beat with.
    HookMusicalContext context;
    context.samplePosition = 100;
    context.samplePositionValid = 1;
    DSP::HostTransport transport;
    transport.SetSampleRate(48000);
    transport.SetContext(&context);
    EXPECT_FALSE(transport.GetSamplesToNextBeat().valid);
}

TEST(HostTransport, SubBlocksAdvanceTheCopyAndTheOffsetAddsOn)
{
    HookMusicalContext context;
    context.samplePosition = 1000;
    context.samplePositionValid = 1;
    DSP::HostTransport transport;
    transport.SetContext(&context);
    // The offset is added when the position is read: 1000 + 64 = 1064.
    transport.SetBlockOffset(64);
    EXPECT_EQ(transport.GetSamplePosition(), std::int64_t{1064});
    EXPECT_EQ(transport.GetProcessingPosition(), 64);
    // Advancing moves the position by the sub-block length and resets the offset, so the result is
    // 1000 + 8192 = 9192 and the earlier 64 is not counted twice.
    transport.AdvanceSubBlock(8192);
    EXPECT_EQ(transport.GetBlockOffset(), 0u);
    EXPECT_EQ(transport.GetSamplePosition(), std::int64_t{9192});
    EXPECT_EQ(transport.GetProcessingPosition(), 8192);
    EXPECT_EQ(context.samplePosition, 1000); // the caller's record is untouched

    // A new host block starts from the record it brings.
    context.samplePosition = 20000;
    // The result is 20000 and not 28192: progress from earlier sub-blocks must not carry over into
    // a new record.
    transport.SetContext(&context);
    EXPECT_EQ(transport.GetSamplePosition(), std::int64_t{20000});

    // Absent or unusable positions stay absent.
    context.samplePositionValid = 0;
    transport.SetContext(&context);
    transport.AdvanceSubBlock(10);
    EXPECT_FALSE(transport.GetSamplePosition().valid);
    context.samplePositionValid = 1;
    // The valid flag is not enough by itself; an infinite position has no integer form and is
    // reported as absent.
    context.samplePosition = std::numeric_limits<double>::infinity();
    transport.SetContext(&context);
    EXPECT_FALSE(transport.GetSamplePosition().valid);
    // Negative positions are allowed, and -2.5 rounds away from zero to -3.
    context.samplePosition = -2.5;
    transport.SetContext(&context);
    EXPECT_EQ(transport.GetSamplePosition(), std::int64_t{-3});

    // A null context discards the previous one, so the last position is not reported any longer.
    transport.SetContext(nullptr);
    EXPECT_FALSE(transport.HasContext());
    EXPECT_FALSE(transport.GetSamplePosition().valid);
}

TEST(HostTransport, LoopValuesKeepTheirOwnPresence)
{
    HookMusicalContext context;
    context.loopActive = 0;
    context.loopActiveValid = 1;
    context.loopStart = 1e300; // beyond float: saturates, never infinite
    context.loopStartValid = 1;
    // The end has a value but its valid flag is left unset, so it must be reported as absent: the
    // flags decide, not the numbers, and each loop value has its own.
    context.loopEnd = 3;
    DSP::HostTransport transport;
    transport.SetContext(&context);
    DSP::HostTransport::Optional<bool> active;
    DSP::HostTransport::Optional<float> start, end;
    transport.GetLoopInfo(active, start, end);
    EXPECT_EQ(active, false);
    ASSERT_TRUE(start.valid);
    EXPECT_TRUE(std::isfinite(start.value));
    EXPECT_FALSE(end.valid);
}

} // namespace
