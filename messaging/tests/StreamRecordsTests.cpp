/*
 * Checks the byte form of meter stream results and stream descriptors, and what their decoders
 * accept or refuse. Builders make buffers and descriptors, and the Py functions describe the same
 * values as Python text, so a golden row can compare an encoded record with an independent
 * description. The decode tests assemble records by hand, including ones the encoder would not
 * write. A refused stream result comes back in its default state, while a refused descriptor comes
 * back as an empty optional, so the two are tested differently.
 */
#include "messaging/MeterResultRecords.h"
#include "messaging/MeterStreamDescriptor.h"
#include "messaging/tests/RecordTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace RecordTest;
using DSP::MultichannelBuffer;
using DSP::Meter::DataStreamResult;
using MeterResults::DecodeResult;
using MeterResults::DecodeStreamDescriptor;
using MeterResults::EncodeResult;
using MeterResults::EncodeStreamDescriptor;
using MeterResults::MeterStreamDescriptor;

namespace {

// Fills the buffer to its capacity and not just to its frame count, so spare samples hold real
// values and would show up if a record included them. Sample i of channel c is first + (c * 100 +
// i) / 4: with first at 1.0, channel 0 starts 1.0, 1.25 and channel 1 starts at 26.0.
std::unique_ptr<MultichannelBuffer> Buffer(std::uint32_t channels, std::uint32_t capacity, std::uint32_t frames,
                                           float first)
{
    auto b = std::make_unique<MultichannelBuffer>(channels, capacity);
    b->SetFrameCount(frames);
    for (std::uint32_t c = 0; c < channels; ++c) {
        for (std::uint32_t i = 0; i < capacity; ++i) {
            b->channelPointers[c][i] = first + static_cast<float>(c * 100 + i) * 0.25f;
        }
    }
    return b;
}

// The planar samples that the buffer's record carries.
std::vector<float> Planar(const MultichannelBuffer& b)
{
    std::vector<float> out;
    for (std::uint32_t c = 0; c < b.channelCount; ++c) {
        // Stops at frameCount, so two channels of capacity 8 with three frames give 6 samples and
        // not 16.
        out.insert(out.end(), b.channelPointers[c], b.channelPointers[c] + b.frameCount);
    }
    return out;
}

std::string PyBuffer(const MultichannelBuffer& b)
{
    return "{'numChannels':" + std::to_string(b.channelCount) + ",'rawData':Samples(" + PyList(Planar(b), true) + ")}";
}

std::string PyDataStream(const DataStreamResult& r)
{
    // Both dictionaries are built with a comma after each entry, which Python allows before the
    // closing brace; an empty map gives a plain {}.
    std::string ids = "{";
    for (const auto& [index, name] : r.m_mapIndexToID) {
        ids += std::to_string(index) + ":" + PyText(name.StdString()) + ",";
    }
    std::string data = "{";
    for (const auto& [index, buffer] : r.m_mapIndexToData) {
        data += std::to_string(index) + ":" + PyBuffer(*buffer) + ",";
    }
    // The time travels as a signed 64-bit integer, so the largest unsigned value is written as -1.
    // A missing time becomes None, which keeps it distinct from a time of zero.
    const std::string time =
        r.sampleTime ? std::to_string(static_cast<std::int64_t>(*r.sampleTime)) : std::string("None");
    return "{'m_mapIndexToID':" + ids + "},'m_mapIndexToData':" + data + "},'uSampleTimestamp':" + time +
           ",'m_runningSettleCount':" + std::to_string(static_cast<std::int64_t>(r.m_runningSettleCount)) + "}";
}

std::string PyDescriptor(const MeterStreamDescriptor& d)
{
    return "{'dataStreamName':" + PyText(d.dataStreamName.StdString()) + ",'channelConfig':" +
           std::to_string(d.channelConfig) + ",'samplingRate':" + Py(d.samplingRate) +
           ",'decimationFactor':" + std::to_string(d.decimationFactor) + "}";
}

MeterStreamDescriptor Descriptor(std::string name, std::uint32_t config, float rate, std::uint32_t decimation)
{
    return MeterStreamDescriptor{XqCore::Private::String(std::move(name)), config, rate, decimation};
}

// Stands for "refused" in the decode tests, since DecodeResult has no separate failure value. It
// also holds for a valid empty record, so a refusal is more telling when the input has a good
// field as well.
bool IsEmpty(const DataStreamResult& r)
{
    return r.m_mapIndexToID.empty() && r.m_mapIndexToData.empty() && !r.sampleTime && r.m_runningSettleCount == 0;
}

} // namespace

TEST(StreamRecordGolden, DataStreamResults)
{
    DataStreamResult partial;
    // Index 300 does not fit in one byte and needs the two-byte form cd 012c; the second name has
    // a two-byte UTF-8 character, so its length in bytes is not its length in characters.
    partial.m_mapIndexToID = {{0, XqCore::Private::String(std::string("Input"))},
                              {300, XqCore::Private::String(std::string("EQ \xc3\xbc"))}};
    partial.m_mapIndexToData.emplace(0, Buffer(2, 8, 3, 1.0f));
    // 64 samples are 256 bytes, the first size past the 255 that a bin 8 header can hold.
    partial.m_mapIndexToData.emplace(7, Buffer(1, 64, 64, -0.5f));
    partial.sampleTime = std::numeric_limits<std::uint64_t>::max(); // travels as -1
    partial.m_runningSettleCount = 3;

    DataStreamResult wide;
    // 24 channels of 700 frames are 67200 bytes, more than the 65535 that a bin 16 header can
    // announce.
    wide.m_mapIndexToData.emplace(1, Buffer(24, 700, 700, 0.0f));
    // One channel of 16384 frames is 65536 bytes, exactly one past the bin 16 limit.
    wide.m_mapIndexToData.emplace(2, Buffer(1, 16384, 16384, 2.0f));
    // One above the largest 32-bit value, so the time needs a 64-bit integer on the wire.
    wide.sampleTime = 0x100000000ull;
    wide.m_runningSettleCount = static_cast<std::uint64_t>(-5);

    // The 75 bytes of the empty record are one map header, keys of 15, 17, 17 and 21 bytes with
    // their length bytes, and four one-byte values. All four keys are written even when there is
    // nothing to report, and a missing time is nil.
    CheckGoldens({
        {"empty", EncodeResult(DataStreamResult{}), PyDataStream(DataStreamResult{}), 75,
         "84" + KeyHex("m_mapIndexToID") + "80" + KeyHex("m_mapIndexToData") + "80" + KeyHex("uSampleTimestamp") + "c0" +
             KeyHex("m_runningSettleCount") + "00"},
        {"partial buffers, index 300, time -1", EncodeResult(partial), PyDataStream(partial)},
        {"24 channels, bin 16 and bin 32", EncodeResult(wide), PyDataStream(wide)},
    });

    const std::string hex = Hex(EncodeResult(partial));
    EXPECT_NE(hex.find("cd012c"), std::string::npos);
    // The single byte ff is MessagePack's short form of -1, here the largest unsigned time seen as
    // signed.
    EXPECT_NE(hex.find(KeyHex("uSampleTimestamp") + "ff"), std::string::npos);
    // Capacity 8, three frames: the record holds channel 0's three samples, then channel 1's.
    EXPECT_NE(hex.find(KeyHex("numChannels") + "02" + KeyHex("rawData") + "c418" + "0000803f"), std::string::npos);
}

TEST(StreamRecordGolden, BufferRecordIgnoresSpareCapacity)
{
    auto spare = Buffer(2, 8, 3, 1.0f);
    // Has no SetFrameCount call: the comparison counts on a new buffer's frames filling its
    // capacity of 3.
    auto tight = std::make_unique<MultichannelBuffer>(2, 3);
    for (std::uint32_t c = 0; c < 2; ++c) {
        std::copy_n(spare->channelPointers[c], 3, tight->channelPointers[c]);
    }
    std::vector<char> a, b;
    Util::Msgpack::Writer wa(a), wb(b);
    MeterResults::WriteBufferRecord(wa, *spare);
    MeterResults::WriteBufferRecord(wb, *tight);
    wa.Finish();
    wb.Finish();
    EXPECT_EQ(Hex(a), Hex(b));
    // Map header 1, key numChannels 12, its value 1, key rawData 8, bin 8 header 2, and 2 * 3
    // floats of 4 bytes: 48 in all.
    EXPECT_EQ(a.size(), 1 + 12 + 1 + 8 + 2 + 24u);
}

TEST(StreamRecordDecode, DataStreamRoundTrip)
{
    DataStreamResult r;
    r.m_mapIndexToID = {{4, XqCore::Private::String(std::string("Side"))}};
    r.m_mapIndexToData.emplace(4, Buffer(2, 8, 3, 1.0f));
    // A NaN start makes all 15 samples NaN, to show that such samples survive the trip.
    r.m_mapIndexToData.emplace(9, Buffer(3, 5, 5, std::nanf("")));
    // A time that is present and reads -1 on the wire; it must not come back as a missing time.
    r.sampleTime = static_cast<std::uint64_t>(-1);
    // Only the top bit is set, which as a signed value is the lowest 64-bit integer, the far end
    // of the range that can travel.
    r.m_runningSettleCount = 0x8000000000000000ull;

    const DataStreamResult back = DecodeResult<DataStreamResult>(EncodeResult(r));
    EXPECT_EQ(back.m_mapIndexToID, r.m_mapIndexToID);
    ASSERT_EQ(back.m_mapIndexToData.size(), 2u);
    for (const auto& [index, buffer] : r.m_mapIndexToData) {
        const MultichannelBuffer& got = *back.m_mapIndexToData.at(index);
        EXPECT_EQ(got.channelCount, buffer->channelCount);
        EXPECT_EQ(got.frameCount, buffer->frameCount);
        // The capacity of the source is not carried, so the decoded buffer is just large enough: 3
        // for the buffer that had 8.
        EXPECT_EQ(got.capacity, buffer->frameCount);
        const std::vector<float> want = Planar(*buffer), have = Planar(got);
        ASSERT_EQ(have.size(), want.size());
        // Compares bytes because NaN is unequal to itself and a comparison of floats would fail
        // for index 9.
        EXPECT_EQ(std::memcmp(have.data(), want.data(), want.size() * sizeof(float)), 0);
        EXPECT_EQ(got.channelSpans.size(), got.channelCount);
        EXPECT_EQ(got.channelSpans.back().length, got.frameCount);
    }
    EXPECT_EQ(back.sampleTime, r.sampleTime);
    EXPECT_EQ(back.m_runningSettleCount, r.m_runningSettleCount);
    // Counts samples in use, not capacity or bytes: 6 + 15 = 21.
    EXPECT_EQ(back.GetDataSize(), 2u * 3u + 3u * 5u);

    const DataStreamResult none = DecodeResult<DataStreamResult>(EncodeResult(DataStreamResult{}));
    EXPECT_TRUE(IsEmpty(none));
}

// Feeds hand-made buffer records through the stream decoder. A bad buffer costs the whole result,
// not just its own entry.
TEST(StreamRecordDecode, BufferRecordTable)
{
    // Wraps a buffer record as stream index 0 of a result that has no other field.
    auto stream = [](const std::vector<char>& buffer) {
        return Raw().Map(1).Str("m_mapIndexToData").Map(1).U(0).Bytes(buffer).Get();
    };
    // The channel and frame counts are looked at when ok is true; the refused rows fill them with
    // zeros.
    struct Case {
        const char* name;
        std::vector<char> buffer;
        bool ok;
        std::uint32_t channels;
        std::uint32_t frames;
    };
    std::vector<Case> cases;
    // Five samples over two channels give 5 / 2 = 2 whole frames, and the fifth sample is dropped.
    // The check after the loop reads this row as cases[0], so it has to stay first.
    cases.push_back({"2 channels, 5 samples: 2 frames", Raw().Map(2).Str("numChannels").U(2).Str("rawData").Bin({1, 2, 3, 4, 5}).Get(), true, 2, 2});
    cases.push_back({"keys shuffled", Raw().Map(2).Str("rawData").Bin({1, 2}).Str("numChannels").U(1).Get(), true, 1, 2});
    cases.push_back({"no channels, no samples", Raw().Map(2).Str("numChannels").U(0).Str("rawData").Bin({}).Get(), true, 0, 0});
    // Without samples the channel count is kept and the buffer has no frames, whereas samples
    // without a channel count are refused below.
    cases.push_back({"no rawData", Raw().Map(1).Str("numChannels").U(3).Get(), true, 3, 0});
    // The highest channel count accepted; the row with 25 shows that a larger one is refused and
    // not cut down to 24.
    cases.push_back({"24 channels", Raw().Map(2).Str("numChannels").U(24).Str("rawData").Bin(std::vector<float>(48)).Get(), true, 24, 2});
    // Ten bytes are two floats and a half. An incomplete frame is tolerated, an incomplete sample
    // is not.
    cases.push_back({"10 bytes: not whole floats", Raw().Map(2).Str("numChannels").U(2).Str("rawData").Bin("0123456789", 10).Get(), false, 0, 0});
    cases.push_back({"no channels with samples", Raw().Map(2).Str("numChannels").U(0).Str("rawData").Bin({1}).Get(), false, 0, 0});
    cases.push_back({"numChannels missing", Raw().Map(1).Str("rawData").Bin({1}).Get(), false, 0, 0});
    cases.push_back({"25 channels", Raw().Map(2).Str("numChannels").U(25).Str("rawData").Bin(std::vector<float>(25)).Get(), false, 0, 0});
    cases.push_back({"-1 channels", Raw().Map(2).Str("numChannels").I(-1).Str("rawData").Bin({1}).Get(), false, 0, 0});
    cases.push_back({"2^31 channels", Raw().Map(2).Str("numChannels").U(2147483648u).Str("rawData").Bin({1}).Get(), false, 0, 0});
    cases.push_back({"rawData as floats", Raw().Map(2).Str("numChannels").U(1).Str("rawData").Array(1).F32(1.0f).Get(), false, 0, 0});
    // Four bytes of text would make one float, but samples have to come as bin. Names are more
    // lenient and may come as either.
    cases.push_back({"rawData as str", Raw().Map(2).Str("numChannels").U(1).Str("rawData").Str("abcd").Get(), false, 0, 0});
    cases.push_back({"buffer not a map", Raw().Array(0).Get(), false, 0, 0});
    for (const Case& c : cases) {
        const DataStreamResult r = DecodeResult<DataStreamResult>(stream(c.buffer));
        if (!c.ok) {
            EXPECT_TRUE(IsEmpty(r)) << c.name;
            continue;
        }
        // Has to be an ASSERT, because at(0) on the next line throws if the stream is not there.
        ASSERT_EQ(r.m_mapIndexToData.count(0), 1u) << c.name;
        const MultichannelBuffer& b = *r.m_mapIndexToData.at(0);
        EXPECT_EQ(b.channelCount, c.channels) << c.name;
        EXPECT_EQ(b.frameCount, c.frames) << c.name;
    }

    const DataStreamResult five = DecodeResult<DataStreamResult>(stream(cases[0].buffer));
    const MultichannelBuffer& b = *five.m_mapIndexToData.at(0);
    // Channel 1 begins after the two frames of channel 0, so it holds the third and fourth
    // samples.
    EXPECT_EQ(b.channelPointers[1][0], 3.0f);
    EXPECT_EQ(b.channelPointers[1][1], 4.0f);
}

TEST(StreamRecordDecode, DataStreamTable)
{
    const std::vector<char> buffer = Raw().Map(2).Str("numChannels").U(1).Str("rawData").Bin({1.0f}).Get();
    {
        // Another order, an extra key, no m_mapIndexToID; a repeated stream index: the later wins.
        const DataStreamResult r = DecodeResult<DataStreamResult>(
            Raw().Map(4).Str("m_runningSettleCount").U(9).Str("extra").Array(1).Nil().Str("uSampleTimestamp").I(-1)
                .Str("m_mapIndexToData").Map(2).U(3).Bytes(buffer).U(3)
                .Map(2).Str("numChannels").U(2).Str("rawData").Bin({1, 2}).Get());
        EXPECT_TRUE(r.m_mapIndexToID.empty());
        ASSERT_EQ(r.m_mapIndexToData.size(), 1u);
        EXPECT_EQ(r.m_mapIndexToData.at(3)->channelCount, 2u);
        // The -1 in the record comes back as the largest unsigned time, the reverse of the cast
        // made when writing.
        EXPECT_EQ(r.sampleTime, std::numeric_limits<std::uint64_t>::max());
        EXPECT_EQ(r.m_runningSettleCount, 9u);
    }
    {
        // The same index is named twice, first as str and then as bin: both forms are accepted and
        // the later one wins. A nil time reads as no time.
        const DataStreamResult r = DecodeResult<DataStreamResult>(
            Raw().Map(2).Str("m_mapIndexToID").Map(2).U(1).Str("a").U(1).Bin("b", 1).Str("uSampleTimestamp").Nil().Get());
        EXPECT_EQ(r.m_mapIndexToID.at(1).StdString(), "b");
        EXPECT_FALSE(r.sampleTime);
    }
    // Each row has to empty the whole result. In the integer key row the settle count of 1 is read
    // first and still must not survive. Nil is refused for the settle count although the time
    // allows it, and a time of 2^63 is refused because it does not fit the signed form.
    const std::vector<std::pair<const char*, std::vector<char>>> failing = {
        {"negative index", Raw().Map(1).Str("m_mapIndexToID").Map(1).I(-1).Str("a").Get()},
        {"index 2^32", Raw().Map(1).Str("m_mapIndexToData").Map(1).U(4294967296u).Bytes(buffer).Get()},
        {"name not text", Raw().Map(1).Str("m_mapIndexToID").Map(1).U(1).U(1).Get()},
        {"names not a map", Raw().Map(1).Str("m_mapIndexToID").Array(0).Get()},
        {"time as whole float", Raw().Map(1).Str("uSampleTimestamp").F32(5.0f).Get()},
        {"time above 2^63", Raw().Map(1).Str("uSampleTimestamp").U(0x8000000000000000ull).Get()},
        {"settle count as float", Raw().Map(1).Str("m_runningSettleCount").F64(1.0).Get()},
        {"settle count nil", Raw().Map(1).Str("m_runningSettleCount").Nil().Get()},
        {"integer key", Raw().Map(2).Str("m_runningSettleCount").U(1).U(0).U(0).Get()},
        {"truncated by one byte",
         [&] {
             std::vector<char> bytes = Raw().Map(1).Str("m_mapIndexToData").Map(1).U(0).Bytes(buffer).Get();
             // The removed byte belongs to the last sample, so the bin header announces 4 bytes
             // and 3 are left.
             bytes.pop_back();
             return bytes;
         }()},
    };
    for (const auto& [name, bytes] : failing) {
        EXPECT_TRUE(IsEmpty(DecodeResult<DataStreamResult>(bytes))) << name;
    }
}

TEST(StreamRecordGolden, StreamDescriptors)
{
    std::vector<Golden> cases = {
        {"default", EncodeStreamDescriptor({}), PyDescriptor({}), 64,
         "84" + KeyHex("dataStreamName") + "a0" + KeyHex("channelConfig") + "00" + KeyHex("samplingRate") + "00" +
             KeyHex("decimationFactor") + "00"},
    };
    // A rate that is a whole number travels as the shortest integer, so 48000 is cd bb80 and
    // 96000, above 65535, is ce 00017700. Negative zero loses its sign. Fractions, NaN, the
    // infinities and 2^64, which is beyond any 64-bit integer, stay 32-bit floats.
    const std::vector<std::pair<float, std::string>> rates = {
        {48000.0f, "cdbb80"}, {44100.0f, "cdac44"}, {96000.0f, "ce00017700"}, {0.5f, "ca3f000000"}, {-1.0f, "ff"},
        {-0.0f, "00"}, {std::nanf(""), "ca7fc00000"}, {std::numeric_limits<float>::infinity(), "ca7f800000"},
        {-std::numeric_limits<float>::infinity(), "caff800000"}, {0x1p64f, "ca5f800000"}};
    for (const auto& [rate, form] : rates) {
        const MeterStreamDescriptor d = Descriptor("Loudness", 1, rate, 1);
        // The name has 8 characters, so its header is a0 + 8 = a8. Just the rate differs between
        // these records.
        const std::string expected = "84" + KeyHex("dataStreamName") + Hex(std::vector<char>{'\xa8'}) +
                                     Hex(std::vector<char>{'L', 'o', 'u', 'd', 'n', 'e', 's', 's'}) +
                                     KeyHex("channelConfig") + "01" + KeyHex("samplingRate") + form +
                                     KeyHex("decimationFactor") + "01";
        cases.push_back({"rate " + form, EncodeStreamDescriptor(d), PyDescriptor(d), 0, expected});
    }
    // The lengths sit on both sides of each change of string header: up to 31 bytes in the short
    // form, up to 255 in str 8, up to 65535 in str 16, and str 32 beyond.
    for (std::size_t length : {31u, 32u, 40u, 255u, 256u, 65535u, 65536u}) {
        const MeterStreamDescriptor d = Descriptor(std::string(length, 'n'), 200, 44100.0f, 300);
        cases.push_back({"name of " + std::to_string(length), EncodeStreamDescriptor(d), PyDescriptor(d)});
    }
    // The literal is split because b and e are hexadecimal digits and would otherwise be read as
    // part of the \x9c escape. The decimation is the largest 32-bit value.
    cases.push_back({"UTF-8 name", EncodeStreamDescriptor(Descriptor("\xc3\x9c" "ber", 8, 48000.0f, 4294967295u)),
                     PyDescriptor(Descriptor("\xc3\x9c" "ber", 8, 48000.0f, 4294967295u))});
    CheckGoldens(cases);

    // Looks at single fields in values just too large for a shorter form: 40 bytes of text give d9
    // 28, 200 gives cc c8 and 300 gives cd 012c.
    const std::string named = Hex(EncodeStreamDescriptor(Descriptor(std::string(40, 'n'), 200, 1.0f, 300)));
    EXPECT_NE(named.find(KeyHex("dataStreamName") + "d928"), std::string::npos);
    EXPECT_NE(named.find(KeyHex("channelConfig") + "ccc8"), std::string::npos);
    EXPECT_NE(named.find(KeyHex("decimationFactor") + "cd012c"), std::string::npos);
    EXPECT_NE(Hex(EncodeStreamDescriptor(Descriptor(std::string(31, 'n'), 0, 0, 0))).find(KeyHex("dataStreamName") + "bf"),
              std::string::npos);
}

// An empty optional means refused, so an empty map, which decodes to a default descriptor, can be
// told from bad input.
TEST(StreamRecordDecode, StreamDescriptorTable)
{
    const MeterStreamDescriptor full = Descriptor("Crest", 2, 48000.0f, 4);
    auto record = [](const Raw& r) { return r.Get(); };
    struct Case {
        const char* name;
        std::vector<char> bytes;
        std::optional<MeterStreamDescriptor> expected;
    };
    // Missing keys keep their zero or empty defaults, and bytes after the record are ignored. The
    // rate may be an integer or a float of either width, but the two counts have to be integers
    // within 32 bits. For a repeated key the first value counts, unlike a repeated index inside a
    // stream result, where the last one wins.
    const std::vector<Case> cases = {
        {"written", EncodeStreamDescriptor(full), full},
        {"shuffled with extra keys",
         record(Raw().Map(6).Str("decimationFactor").U(4).Str("x").Map(1).U(1).U(2).Str("samplingRate").U(48000)
                    .Str("channelConfig").U(2).Str("y").Nil().Str("dataStreamName").Str("Crest")),
         full},
        {"no samplingRate", record(Raw().Map(3).Str("dataStreamName").Str("Crest").Str("channelConfig").U(2)
                                       .Str("decimationFactor").U(4)),
         Descriptor("Crest", 2, 0.0f, 4)},
        {"float 64 rate", record(Raw().Map(1).Str("samplingRate").F64(48000.0)), Descriptor("", 0, 48000.0f, 0)},
        {"name as bin", record(Raw().Map(1).Str("dataStreamName").Bin("Crest", 5)), Descriptor("Crest", 0, 0.0f, 0)},
        {"first decimation counts", record(Raw().Map(2).Str("decimationFactor").U(2).Str("decimationFactor").U(4)),
         Descriptor("", 0, 0.0f, 2)},
        {"trailing bytes", record(Raw().Bytes(EncodeStreamDescriptor(full)).Hex("0102")), full},
        {"empty map", record(Raw().Map(0)), MeterStreamDescriptor{}},
        {"channelConfig -1", record(Raw().Map(1).Str("channelConfig").I(-1)), std::nullopt},
        {"channelConfig 2^32", record(Raw().Map(1).Str("channelConfig").U(4294967296u)), std::nullopt},
        {"channelConfig float", record(Raw().Map(1).Str("channelConfig").F32(2.0f)), std::nullopt},
        {"decimation bool", record(Raw().Map(1).Str("decimationFactor").Bool(true)), std::nullopt},
        {"rate str", record(Raw().Map(1).Str("samplingRate").Str("48000")), std::nullopt},
        {"name integer", record(Raw().Map(1).Str("dataStreamName").U(1)), std::nullopt},
        {"integer key",
         [&] {
             std::vector<char> bytes = EncodeStreamDescriptor(full);
             // Raises the header from four entries to five, and the two bytes added next are key 1
             // and value 1. The record is then well formed, and the type of the key is the sole
             // reason to refuse it.
             bytes[0] = static_cast<char>(0x85);
             bytes.push_back(1);
             bytes.push_back(1);
             return bytes;
         }(),
         std::nullopt},
        {"array", record(Raw().Array(1).Str("Crest")), std::nullopt},
        {"empty input", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<MeterStreamDescriptor> got = DecodeStreamDescriptor(c.bytes);
        // Stops the test on a mismatch, so that both optionals hold a value when they are
        // dereferenced below.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name;
        if (got) {
            EXPECT_EQ(*got, *c.expected) << c.name;
        }
    }
    std::vector<char> cut = EncodeStreamDescriptor(full);
    // Takes away the one-byte value of decimationFactor, leaving the last key without a value.
    cut.pop_back();
    EXPECT_FALSE(DecodeStreamDescriptor(cut));
}

TEST(StreamDescriptor, EqualityComparesRatesAsFloats)
{
    EXPECT_EQ(Descriptor("a", 1, 0.0f, 1), Descriptor("a", 1, -0.0f, 1));
    // NaN is unequal to itself, so a descriptor with a NaN rate does not equal even an identical
    // one.
    EXPECT_NE(Descriptor("a", 1, std::nanf(""), 1), Descriptor("a", 1, std::nanf(""), 1));
    EXPECT_NE(Descriptor("a", 1, 1.0f, 1), Descriptor("ab", 1, 1.0f, 1));
    EXPECT_NE(Descriptor("a", 1, 1.0f, 1), Descriptor("a", 2, 1.0f, 1));
    EXPECT_NE(Descriptor("a", 1, 1.0f, 1), Descriptor("a", 1, 1.0f, 2));
}

// A few bytes announcing four billion elements, or nesting a million deep, decode to nothing
// without a large allocation (none is even asked for) or a deep recursion.
TEST(MeterRecordDecode, HugeHeadersAndDeepNestingAreRefused)
{
    // Makes depth arrays of one element, 0x91, inside each other with a nil at the centre, so each
    // level costs one byte.
    auto nested = [](std::size_t depth) {
        std::vector<char> out(depth, static_cast<char>(0x91));
        out.push_back(static_cast<char>(0xc0));
        return out;
    };
    const std::vector<std::vector<char>> inputs = {
        FromHex("ddffffffff"),
        FromHex("dfffffffff"),
        Raw().Map(1).Str("fLevelData").Hex("ddffffffff").Get(),
        Raw().Map(1).Str("fMidResults").Hex("ddffffffff").Get(),
        Raw().Map(1).Str("m_mapIndexToData").Hex("dfffffffff").Get(),
        Raw().Map(1).Str("dataStreamName").Hex("dbffffffff").Get(),
        Raw().Map(1).Str("x").Bytes(nested(1000000)).Get(),
    };
    // Compares encodings, so one check serves all the result types without needing an equality
    // operator for them.
    const auto initial = [](const auto& r) { return EncodeResult(r) == EncodeResult(std::decay_t<decltype(r)>{}); };
    for (const std::vector<char>& bytes : inputs) {
        // Built before the counter starts, so its allocation is not measured, and cut to 24 bytes
        // so that the million-byte input does not fill a failure message.
        const std::string name = Hex(std::vector<char>(bytes.begin(), bytes.begin() + std::min<std::size_t>(bytes.size(), 24)));
        XqTest::AllocationCounter allocations;
        // All decoders get all inputs, so a huge header is met both under a key the decoder reads
        // and under one it has to skip.
        EXPECT_TRUE(initial(DecodeResult<DSP::Meter::SingleValueResult>(bytes))) << name;
        EXPECT_TRUE(initial(DecodeResult<DSP::Meter::Level::LevelResult>(bytes))) << name;
        EXPECT_TRUE(initial(DecodeResult<DSP::Meter::SpectrumMeter::SpectrumMeterResult>(bytes))) << name;
        EXPECT_TRUE(initial(DecodeResult<MeterResults::SimpleStereoLevelResult>(bytes))) << name;
        EXPECT_TRUE(IsEmpty(DecodeResult<DataStreamResult>(bytes))) << name;
        EXPECT_FALSE(DecodeStreamDescriptor(bytes)) << name;
        EXPECT_LT(allocations.Largest(), kLargeAllocation) << name;
    }

    // The record map is the first of at most 64 levels.
    auto single = [&](std::size_t depth) {
        return DecodeResult<DSP::Meter::SingleValueResult>(
                   Raw().Map(2).Str("fValue").F32(1.5f).Str("x").Bytes(nested(depth)).Get())
            .fValue;
    };
    EXPECT_EQ(single(63), 1.5f);
    EXPECT_EQ(single(64), 0.0f);
}
