/*
 * Exercises the AIFF decoder on files assembled chunk by chunk in memory and written to a
 * temporary folder. The fixture's Make returns a decoder still to be opened, while OpenOk returns
 * one ready to read. The tests cover refused headers, the chunk walk, markers, and sample
 * conversion with seeking. Later ones compare whole decodes with libsndfile, Python and files from
 * ffmpeg, and count allocations during steady reads.
 */
#include "audio/decode/AIFFDecoder.h"
#include "tools/testsupport/AllocationCounter.h"
#include "tools/testsupport/TempFolder.h"

#include "Fixtures.h"
#include "OracleSupport.h"
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>

namespace AIFFDecoderTests {

using namespace AudioFixtures;
using Audio::Decode::FourCC;
using Audio::Decode::AIFF::Decoder;

namespace {

class AIFFDecoderTest : public DecoderFileTest<Decoder> {
protected:
    // The decoder comes back unopened, so a test can check the error from Open itself or the calls
    // made before it.
    std::unique_ptr<Decoder> Make(const Bytes& bytes, const std::string& name = "test.aiff")
    {
        return DecoderFileTest::Make(bytes, name);
    }
    std::unique_ptr<Decoder> OpenOk(const Bytes& bytes, const std::string& name = "test.aiff")
    {
        return DecoderFileTest::OpenOk(bytes, name);
    }
};

// The cast keeps the two's complement bits, so -1 would be written as FF FF.
Bytes Be16s(std::initializer_list<int> values)
{
    Bytes b;
    for (int v : values)
        b.Be16(static_cast<std::uint16_t>(v));
    return b;
}

// The compression type sits in comm while aifc selects the container, so callers have to pass a
// matching pair.
Bytes Simple(const Bytes& comm, const Bytes& samples, bool aifc = false)
{
    return Aiff(Bytes().Append(Chunk("COMM", comm, true)).Append(Chunk("SSND", SsndBody(samples), true)),
                aifc);
}

// Takes the rate as ten raw bytes, so a test can give bit patterns that no ordinary number would
// produce. The body is 2 + 4 + 2 + 10 = 18 bytes, the smallest COMM accepted: one channel, one
// frame, 16 bits.
Bytes RateComm(const Bytes& rate)
{
    Bytes c;
    c.Be16(1).Be32(1).Be16(16).Append(rate);
    return c;
}

} // namespace

// Each row breaks one thing and fixes the exact message, code and category, so rewording an error
// in the decoder fails here. The rate of 999.4 is reported as 999, which shows that rounding comes
// before the range check. The exponent 0x7FFE stands for 2^16383, far beyond a double, hence
// "inf". The SSND body has 4 + 4 + 42 = 50 bytes, so an offset of 100 lies outside it.
TEST_F(AIFFDecoderTest, EveryOpenDefectHasItsMessageAndCode)
{
    const Bytes samples = Be16s({1, 2});
    struct Case {
        const char* name;
        Bytes file;
        std::string message;
        int code;
    } cases[] = {
        {"11 bytes", Bytes().Tag("FORM").Be32(3).Text("AIF"),
         "File size too small to contain a valid AIFF header: 11 bytes", 0},
        {"header only", Aiff(Bytes()), "Didn't find common chunk", 0},
        {"RIFF", Bytes().Tag("RIFF").Le32(4).Tag("WAVE"), "Invalid AIFF header", 0},
        {"short COMM", Aiff(Chunk("COMM", Bytes().Zeros(16), true)),
         "Common chunk is 16 bytes, expected at least 18 bytes", 0},
        {"twos", Simple(CommBody(1, 2, 16, 44100, "twos"), samples, true),
         "Bad compression type: " + std::to_string(FourCC("twos")), 0},
        {"51 channels", Simple(CommBody(51, 2, 16, 44100), samples), "Bad number of channels: 51", 0},
        {"0 channels", Simple(CommBody(0, 2, 16, 44100), samples), "Bad number of channels: 0", 2},
        {"12 bits", Simple(CommBody(1, 2, 12, 44100), samples), "Unsupported bit depth: 12", 0},
        {"8 bits", Simple(CommBody(1, 2, 8, 44100), samples), "Unsupported bit depth: 8", 0},
        {"999.4 Hz", Simple(CommBody(1, 2, 16, 999.4), samples), "Bad sampling rate: 999", 2},
        {"rate beyond any integer", Simple(RateComm(Bytes().Be16(0x7FFE).Be32(0x80000000).Be32(0)), samples),
         "Bad sampling rate: inf", 2},
        {"SSND offset",
         Aiff(Bytes()
                  .Append(Chunk("COMM", CommBody(1, 2, 16, 44100), true))
                  .Append(Chunk("SSND", Bytes().Be32(100).Be32(0).Zeros(42), true))),
         "Invalid offset 100, data chunk only contains 50 bytes", 0},
        {"no SSND", Aiff(Chunk("COMM", CommBody(1, 2, 16, 44100), true)), "Didn't find sound data chunk", 0},
    };
    for (auto& c : cases) {
        auto decoder = Make(c.file);
        auto opened = decoder->Open();
        // An ASSERT, because the checks below read the error, which a successful open would not
        // have.
        ASSERT_FALSE(opened.has_value()) << c.name;
        EXPECT_EQ(Message(opened.error()), c.message) << c.name;
        EXPECT_EQ(opened.error().GetCode(), c.code) << c.name;
        EXPECT_EQ(opened.error().GetCategory().StdString(), "Audio::Decode::BadFormatError") << c.name;
    }
}

TEST_F(AIFFDecoderTest, ExtendedSampleRates)
{
    const Bytes samples = Be16s({1});
    struct Case {
        Bytes rate;
        std::uint32_t expected;
    } cases[] = {
        {Bytes().Be16(0x400E).Be32(0xAC440000).Be32(0), 44100},
        {Bytes().Be16(0x400D).Be32(0xFA000000).Be32(0), 32000},
        {Extended(999.6), 1000},
        {Extended(1000000), 1000000},
    };
    int i = 0;
    for (auto& c : cases) {
        auto decoder = OpenOk(Simple(RateComm(c.rate), samples), "rate" + std::to_string(i++) + ".aiff");
        EXPECT_EQ(decoder->GetFormat().sampleRate, c.expected);
    }
    // 0xC00E is 0x400E with the sign bit set, so the magnitude stays 44100 and only the sign
    // changes.
    EXPECT_EQ(Decoder::ExtendedToDouble(0xC00E, 0xAC440000, 0), -44100.0);
}

// Covers first how the compression type sets the sample format, then how the walk treats odd,
// repeated, misplaced and oversized chunks.
TEST_F(AIFFDecoderTest, CompressionTypesAndTheChunkWalk)
{
    auto sowt =
        OpenOk(Simple(CommBody(2, 1, 16, 44100, "sowt"), Bytes().Le16(0x1234).Le16(1), true), "sowt.aifc");
    EXPECT_EQ(sowt->GetFormat(), (Audio::WaveFormat{2, 2, 44100, false, 0}));
    // COMM gives 0 bits here and 24 for the upper-case spelling below, yet both open as float: the
    // compression type decides, not the bit depth. 0x3F800000 is 1.0f.
    auto fl32 = OpenOk(Simple(CommBody(1, 1, 0, 48000, "fl32"), Bytes().Be32(0x3F800000), true), "fl32.aifc");
    EXPECT_EQ(fl32->GetFormat(), (Audio::WaveFormat{1, 4, 48000, true, 0}));
    EXPECT_TRUE(OpenOk(Simple(CommBody(1, 1, 24, 48000, "FL32"), Bytes().Be32(0), true), "FL32.aifc")
                    ->GetFormat()
                    .isFloat);
    EXPECT_TRUE(Decoder::CanOpen(FilePath(temp.Join("fl32.aifc"))));

    // Odd sizes, APPL records, a second COMM ignored, SSND before COMM, chunks listed in order.
    Bytes chunks;
    // The four samples take 8 bytes, and the first COMM makes a frame 2 channels of 2 bytes, so
    // the file holds 2 frames. Had the second COMM won, the format would be mono 24-bit at 8000
    // Hz.
    chunks.Append(Chunk("SSND", SsndBody(Be16s({1, 2, 3, 4})), true))
        .Append(Chunk("odd ", Bytes().Text("1234567"), true))
        .Append(Chunk("COMM", CommBody(2, 100, 16, 44100), true))
        .Append(Chunk("COMM", CommBody(1, 1, 24, 8000), true))
        .Append(Chunk("APPL", Bytes().Tag("auFM").Be16(0), true))
        .Append(Chunk("APPL", Bytes().Text("ab"), true))
        .Append(Chunk("tail", Bytes().Text("1234567"), true));
    Bytes file = Aiff(chunks);
    file.b.pop_back(); // the last odd chunk ends the file without its pad byte
    auto decoder = OpenOk(file, "walk.aiff");
    EXPECT_EQ(decoder->GetFormat().channels, 2u);
    EXPECT_EQ(decoder->GetLength(), 2u); // clamped to the sound data, not COMM's 100
    ASSERT_EQ(decoder->GetChunkCount(), 3u);
    std::int32_t id = 0;
    bool after = false;
    // Index 0 is "odd " although SSND comes first in the file: the sound chunk is not listed. "odd
    // " stands behind SSND, and the flag comes back true.
    decoder->GetChunkInfo(0, id, after);
    EXPECT_EQ(static_cast<std::uint32_t>(id), FourCC("odd "));
    EXPECT_TRUE(after);
    decoder->GetChunkInfo(2, id, after);
    EXPECT_EQ(static_cast<std::uint32_t>(id), FourCC("tail"));
    // The 9 is a marker value: a successful read has to replace it, and the out-of-range read
    // further down has to leave it alone.
    std::vector<std::uint8_t> bytes{9};
    ASSERT_TRUE(decoder->ReadChunkAt(0, bytes));
    EXPECT_EQ(bytes.size(), 8u); // the pad byte counts as body
    ASSERT_TRUE(decoder->ReadChunkAt(2, bytes));
    // Seven bytes rather than eight, because the pad byte of this last chunk was removed from the
    // file.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "1234567");
    bytes = {9};
    // An index past the list counts as success and leaves the vector as it was.
    ASSERT_TRUE(decoder->ReadChunkAt(99, bytes));
    EXPECT_EQ(bytes, std::vector<std::uint8_t>{9});
    // The whole body comes back: the four-byte signature "auFM" and two zero bytes.
    // ReadApplicationChunk below strips the signature and returns only the two zeros.
    ASSERT_TRUE(decoder->ReadChunk(static_cast<std::int32_t>(FourCC("APPL")), bytes));
    EXPECT_EQ(bytes.size(), 6u);
    EXPECT_TRUE(decoder->HasApplicationChunk(static_cast<std::int32_t>(FourCC("auFM"))));
    ASSERT_TRUE(decoder->ReadApplicationChunk(static_cast<std::int32_t>(FourCC("auFM")), bytes));
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0, 0}));
    EXPECT_FALSE(decoder->HasApplicationChunk(static_cast<std::int32_t>(FourCC("none"))));
    // A signature that isn't found is still a success but empties the vector, unlike ReadChunkAt
    // with a bad index.
    ASSERT_TRUE(decoder->ReadApplicationChunk(static_cast<std::int32_t>(FourCC("none")), bytes));
    EXPECT_TRUE(bytes.empty());
    // Reopening has to rebuild the chunk list; appending to the old one would give 6.
    ASSERT_TRUE(decoder->Close());
    ASSERT_TRUE(decoder->Open());
    EXPECT_EQ(decoder->GetChunkCount(), 3u);

    // A chunk too large for the file ends the walk; SSND is cut and marks the file truncated.
    auto hidden = OpenOk(Aiff(Bytes()
                                  .Append(Chunk("COMM", CommBody(1, 10, 16, 44100), true))
                                  .Append(Chunk("SSND", SsndBody(Be16s({1, 2})), true))
                                  .Append(Chunk("MARK", Bytes().Zeros(4), true, 1000))),
                         "hidden.aiff");
    EXPECT_EQ(hidden->GetChunkCount(), 0u);
    auto cut = OpenOk(Aiff(Bytes()
                               .Append(Chunk("COMM", CommBody(2, 1000, 16, 44100), true))
                               .Append(Chunk("SSND", SsndBody(Be16s({1, 2, 3, 4, 5})), true, 1000000))),
                      "cut.aiff");
    EXPECT_TRUE(cut->IsTruncated());
    // Five samples are 10 bytes and a frame takes 4, so two whole frames remain and the fifth
    // sample is dropped.
    EXPECT_EQ(cut->GetLength(), 2u);
}

TEST_F(AIFFDecoderTest, TrnsAndBascAreCheckedNotTrusted)
{
    // Builds 72 zero bytes, the record count, then 24-byte records. The count and the number of
    // records written are separate arguments, so a body can claim more than it holds.
    auto trns = [](std::uint32_t count, std::uint32_t records, std::uint32_t position) {
        Bytes t;
        t.Zeros(72).Be32(count);
        for (std::uint32_t i = 0; i < records; ++i)
            t.Be32(0).Be32(position).Zeros(16);
        return t;
    };
    // Two bodies claim 50001 and 3 records but hold one, one points to position 5000 in a file of
    // four frames, and the last has a matching count and a small position. In each case the file
    // still opens at full length, and neither trns nor basc appears in the chunk list.
    for (auto body : {trns(50001, 1, 0), trns(1, 1, 5000), trns(3, 1, 0), trns(1, 1, 1)}) {
        auto decoder = OpenOk(Aiff(Bytes()
                                       .Append(Chunk("COMM", CommBody(1, 4, 16, 44100), true))
                                       .Append(Chunk("trns", body, true))
                                       .Append(Chunk("basc", Bytes().Zeros(17), true))
                                       .Append(Chunk("SSND", SsndBody(Be16s({1, 2, 3, 4})), true))),
                              "trns.aiff");
        EXPECT_EQ(decoder->GetLength(), 4u);
        EXPECT_EQ(decoder->GetChunkCount(), 0u);
    }
}

// Three chunks combine into one list: MARK gives identifiers, positions and names, COMT attaches
// notes by marker identifier, and the "auFM" record joins two markers into a region.
TEST_F(AIFFDecoderTest, MarkersCommentsAndRegions)
{
    auto marker = [](Bytes& b, std::uint16_t id, std::uint32_t position, const std::string& name) {
        b.Be16(id).Be32(position).U8(static_cast<std::uint8_t>(name.size())).Text(name);
        // The length byte and the name together must take an even number of bytes, so a name of
        // even length gets a pad: "two222" takes 1 + 6 + 1 = 8 bytes, while "seven" takes 1 + 5 =
        // 6.
        if (name.size() % 2 == 0)
            b.U8(0);
    };
    Bytes mark;
    mark.Be16(5);
    // The markers are out of order on purpose. The result is sorted by identifier, not by
    // position: 7 comes before 9 although 700 lies behind 50.
    marker(mark, 7, 700, "seven");
    marker(mark, 2, 100, "two222");
    marker(mark, 5, 500, "five");
    marker(mark, 3, 300, "x");
    marker(mark, 9, 50, "nine");
    Bytes comt;
    comt.Be16(3);
    comt.Be32(0).Be16(3).Be16(5).Text("hello").U8(0);
    // No marker has identifier 4, so this note must not turn up anywhere. The comments around it
    // belong to 3 and 7.
    comt.Be32(0).Be16(4).Be16(2).Text("no");
    comt.Be32(0).Be16(7).Be16(2).Text("ok");
    Bytes regions;
    regions.Tag("auFM").Be16(2);
    // Writes a length of 4 and then cuts "verse" to "vers", so the name ends where its length
    // says. Unlike the names in MARK, it has no pad byte, and the two marker identifiers follow
    // directly.
    regions.Be16(0).U8(4).Text("verse").b.pop_back();
    regions.Text("").Be16(2).Be16(5).Zeros(8);
    regions.Be16(0).U8(3).Text("bad").Be16(5).Be16(9).Zeros(8); // end before start: nothing changes
    auto decoder = OpenOk(Aiff(Bytes()
                                   .Append(Chunk("COMM", CommBody(1, 4, 16, 44100), true))
                                   .Append(Chunk("SSND", SsndBody(Be16s({1, 2, 3, 4})), true))
                                   .Append(Chunk("MARK", mark, true))
                                   .Append(Chunk("COMT", comt, true))
                                   .Append(Chunk("APPL", regions, true))));
    // Starts with one element, so the count of 4 also shows that GetMarkers replaces the old
    // contents. The same vector is reused below for that reason.
    std::vector<Audio::Marker> markers{{}};
    ASSERT_TRUE(decoder->GetMarkers(markers));
    ASSERT_EQ(markers.size(), 4u); // 2 (a region to 5's position), 3, 7, 9
    // The region from 2 to 5 gives marker 2 the end 500 and the region's name in place of
    // "two222"; marker 5 no longer appears by itself.
    EXPECT_EQ(markers[0].position, 100u);
    EXPECT_EQ(markers[0].end, std::optional<std::uint32_t>(500));
    EXPECT_EQ(markers[0].label.StdString(), "vers");
    EXPECT_EQ(markers[1].label.StdString(), "x");
    EXPECT_EQ(markers[1].note.StdString(), "hello");
    EXPECT_EQ(markers[2].label.StdString(), "seven");
    EXPECT_EQ(markers[2].note.StdString(), "ok");
    EXPECT_EQ(markers[3].position, 50u);
    // Marker 9 was named as the end of the refused region from 500 to 50, so it stays a plain
    // marker.
    EXPECT_FALSE(markers[3].end);

    // A count far beyond the chunk stops at its end; a name longer than the chunk too.
    Bytes hostile;
    hostile.Be16(60000);
    marker(hostile, 1, 10, "a");
    // The name claims 200 bytes and only five follow, so this marker is dropped while the complete
    // one before it is kept.
    hostile.Be16(2).Be32(20).U8(200).Text("short");
    auto bounded =
        OpenOk(Aiff(Bytes()
                        .Append(Chunk("COMM", CommBody(1, 4, 16, 44100), true))
                        .Append(Chunk("SSND", SsndBody(Be16s({1, 2, 3, 4})), true))
                        .Append(Chunk("MARK", hostile, true))
                        .Append(Chunk("COMT", Bytes().Be16(1).Be32(0).Be16(1).Be16(60000).Text("x"), true))),
               "hostile.aiff");
    ASSERT_TRUE(bounded->GetMarkers(markers));
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers[0].label.StdString(), "a");
    // The comment claims 60000 bytes of text and has one; the marker survives with an empty note.
    EXPECT_EQ(markers[0].note.StdString(), "");

    // No MARK: no markers, whatever else is there.
    auto none = OpenOk(Aiff(Bytes()
                                .Append(Chunk("COMM", CommBody(1, 4, 16, 44100), true))
                                .Append(Chunk("SSND", SsndBody(Be16s({1, 2, 3, 4})), true))
                                .Append(Chunk("COMT", comt, true))
                                .Append(Chunk("APPL", regions, true))),
                       "none.aiff");
    ASSERT_TRUE(none->GetMarkers(markers));
    EXPECT_TRUE(markers.empty());
}

// Fixes the exact numbers at the edges of each integer format, then the rules for position and for
// calls made before Open.
TEST_F(AIFFDecoderTest, ConversionsReadsAndSeeks)
{
    std::vector<float> f(4096 * 2);
    std::vector<std::int16_t> s(4096 * 2);
    std::vector<std::uint8_t> raw(4096 * 8);
    std::uint32_t n = 0;

    // The two extremes of 16 bits: 0x8000 is -32768 / 32768 = -1, and 0x7FFF stays one step below
    // 1.
    auto be16 =
        OpenOk(Simple(CommBody(1, 2, 16, 44100), Bytes().U8(0x80).U8(0).U8(0x7F).U8(0xFF)), "be16.aiff");
    ASSERT_TRUE(be16->ReadFloatInterleaved(2, f.data(), n));
    EXPECT_EQ(f[0], -1.0f);
    EXPECT_EQ(f[1], 32767.0f / 32768.0f);
    ASSERT_TRUE(be16->Seek(0));
    // Raw reads deliver little-endian samples: the file holds 80 00 and the caller gets 00 80.
    ASSERT_TRUE(be16->ReadRawInterleaved(1, raw.data(), n));
    EXPECT_EQ(raw[0], 0x00);
    EXPECT_EQ(raw[1], 0x80);

    Bytes be24, le24;
    // As 24-bit samples these are -1, the minimum, the maximum and 128. Going to 16 bits divides
    // by 256 with rounding: -1 becomes 0, where a plain shift would give -1; the maximum would
    // round up to 32768 and is held at 32767; 128 is exactly one half and becomes 0.
    for (std::uint32_t v : {0xFFFFFFu, 0x800000u, 0x7FFFFFu, 0x000080u}) {
        be24.Be(v, 3);
        le24.Le(v, 3);
    }
    auto i24 = OpenOk(Simple(CommBody(1, 4, 24, 44100), be24), "be24.aiff");
    auto s24 = OpenOk(Simple(CommBody(1, 4, 24, 44100, "sowt"), le24, true), "le24.aifc");
    // Both byte orders carry the same four values, so one set of expectations serves both.
    for (auto* d : {i24.get(), s24.get()}) {
        ASSERT_TRUE(d->ReadFloatInterleaved(4, f.data(), n));
        EXPECT_EQ(f[0], -1.0f / 8388608.0f);
        EXPECT_EQ(f[1], -1.0f);
        ASSERT_TRUE(d->Seek(0));
        ASSERT_TRUE(d->ReadInt16Interleaved(4, s.data(), n));
        EXPECT_EQ(std::vector<std::int16_t>(s.begin(), s.begin() + 4),
                  (std::vector<std::int16_t>{0, -32768, 32767, 0}));
    }

    // The file itself opens; only the conversion from 32-bit integers to 16 bits is refused.
    auto i32 = OpenOk(Simple(CommBody(1, 4, 32, 44100), Bytes().Zeros(16)), "i32.aiff");
    EXPECT_EQ(Message(i32->ReadInt16Interleaved(256, s.data(), n).error()),
              "GetNextBlock 4 called, unsupported conversion");

    Bytes frames;
    // Each sample holds its own index, so stereo frame k contains 2k and 2k + 1, and a wrong
    // position shows directly in the values.
    for (int i = 0; i < 2000; ++i)
        frames.Be16(static_cast<std::uint16_t>(i));
    auto decoder = Make(Simple(CommBody(2, 1000, 16, 44100), frames), "long.aiff");
    // Succeeds before Open because the position is already 0; a seek to another frame needs an
    // open stream.
    EXPECT_TRUE(decoder->Seek(0));
    EXPECT_EQ(Message(decoder->Seek(5).error()), "Seek to 5 when not sync'd");
    float* fc[2] = {f.data(), f.data() + 4096};
    std::int16_t* sc[2] = {s.data(), s.data() + 4096};
    EXPECT_EQ(Message(decoder->ReadFloatInterleaved(3, f.data(), n).error()),
              "ReadFloatInterleaved 3 when not sync'd");
    EXPECT_EQ(Message(decoder->ReadFloatDeinterleaved(3, fc, n).error()),
              "ReadFloatDeinterleaved 3 when not sync'd");
    EXPECT_EQ(Message(decoder->ReadInt16Interleaved(3, s.data(), n).error()),
              "ReadInt16Interleaved 3 when not sync'd");
    EXPECT_EQ(Message(decoder->ReadInt16Deinterleaved(3, sc, n).error()),
              "ReadInt16Deinterleaved 3 when not sync'd");
    EXPECT_EQ(Message(decoder->ReadRawInterleaved(3, raw.data(), n).error()),
              "ReadRawInterleaved 3 when not sync'd");
    ASSERT_TRUE(decoder->Open());
    // A request beyond the end is shortened to the 1000 frames there are, and the next one
    // succeeds with 0.
    ASSERT_TRUE(decoder->ReadFloatInterleaved(4096, f.data(), n));
    EXPECT_EQ(n, 1000u);
    ASSERT_TRUE(decoder->ReadFloatInterleaved(4096, f.data(), n));
    EXPECT_EQ(n, 0u);
    // The length itself is a valid target, one past the last frame; 1001 is the first refused.
    ASSERT_TRUE(decoder->Seek(1000));
    EXPECT_EQ(Message(decoder->Seek(1001).error()), "Seek to 1001, total sample frames 1000");
    ASSERT_TRUE(decoder->Seek(10));
    // Reads frames 10 and 11, so the second value in each channel is 22 and 23.
    ASSERT_TRUE(decoder->ReadInt16Deinterleaved(2, sc, n));
    EXPECT_EQ(sc[0][1], 22);
    EXPECT_EQ(sc[1][1], 23);
    std::vector<std::uint8_t> chunk;
    // Looking for a chunk must not move the sample position: the next read still starts at frame
    // 12, whose right sample is 25.
    ASSERT_TRUE(decoder->ReadChunk(static_cast<std::int32_t>(FourCC("none")), chunk));
    ASSERT_TRUE(decoder->ReadFloatDeinterleaved(1, fc, n));
    EXPECT_EQ(fc[1][0], 25.0f / 32768.0f);
}

TEST_F(AIFFDecoderTest, SamplesEqualLibsndfileAndPython)
{
    // A fixed seed gives the same files on every run, so a mismatch can be reproduced.
    std::mt19937 random(11);
    struct Case {
        std::int16_t bits;
        const char* compression;
    } cases[] = {{16, nullptr}, {24, nullptr}, {32, nullptr}, {16, "NONE"},
                 {24, "sowt"},  {16, "sowt"},  {32, "fl32"}};
    for (auto c : cases) {
        const std::uint32_t channels = 2, frames = 1000, width = static_cast<std::uint32_t>(c.bits) / 8;
        const bool little = c.compression && std::string(c.compression) == "sowt";
        const bool isFloat = c.compression && std::string(c.compression) == "fl32";
        Bytes data;
        for (std::uint32_t i = 0; i < frames * channels; ++i) {
            std::uint64_t v = random();
            if (isFloat) {
                // Floats are drawn as values rather than as random bits, since those could form a
                // NaN, which compares unequal even to itself. Their bits then go through v, so the
                // same byte writer serves floats and integers.
                float x = std::uniform_real_distribution<float>(-1.0f, 1.0f)(random);
                std::uint32_t b;
                std::memcpy(&b, &x, 4);
                v = b;
            }
            little ? data.Le(v, static_cast<int>(width)) : data.Be(v, static_cast<int>(width));
        }
        const std::string name =
            std::string("a") + std::to_string(c.bits) + (c.compression ? c.compression : "") + ".aiff";
        auto decoder = OpenOk(
            Simple(CommBody(2, frames, c.bits, 44100, c.compression), data, c.compression != nullptr), name);
        const std::string path = temp.Join(name);
        auto floats = AudioOracle::DecodeFloats(*decoder);
        int sfChannels = 0;
        EXPECT_EQ(floats, AudioOracle::SndfileFloats(path, sfChannels)) << name;
        EXPECT_EQ(floats, AudioOracle::PythonValues<float>(path, "float")) << name;
        // The decode before this ran to the end, so each further comparison has to rewind first.
        ASSERT_TRUE(decoder->Seek(0));
        EXPECT_EQ(AudioOracle::DecodeRaw(*decoder), AudioOracle::PythonBytes(path, "raw")) << name;
        // Four-byte samples are left out, as reading 32-bit integers as 16-bit is unsupported.
        if (width < 4) {
            ASSERT_TRUE(decoder->Seek(0));
            EXPECT_EQ(AudioOracle::DecodeInt16(*decoder),
                      AudioOracle::PythonValues<std::int16_t>(path, "int16"))
                << name;
        }
        // Doubles round to the floats (32-bit integers keep more precision as doubles).
        ASSERT_TRUE(decoder->Seek(0));
        std::vector<double> d(frames * channels);
        std::uint32_t n = 0;
        ASSERT_TRUE(decoder->ReadDoubleInterleaved(frames, d.data(), n));
        EXPECT_EQ(n, frames);
        std::vector<float> narrowed(d.begin(), d.end());
        EXPECT_EQ(narrowed, floats) << name;
    }
}

TEST_F(AIFFDecoderTest, FilesWrittenByFfmpeg)
{
    if (std::system("ffmpeg -version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "ffmpeg is not installed";
    // The trailing space matters, as the codec options are appended directly. A quarter of a
    // second at 44100 Hz is the 11025 frames expected below.
    const std::string source =
        "ffmpeg -loglevel error -y -f lavfi -i sine=frequency=441:sample_rate=44100:duration=0.25 -ac 2 ";
    const std::string sowt = temp.Join("sowt.aifc");
    const std::string be24 = temp.Join("be24.aiff");
    ASSERT_EQ(std::system((source + "-c:a pcm_s16le -f aiff " + sowt).c_str()), 0);
    ASSERT_EQ(std::system((source + "-c:a pcm_s24be " + be24).c_str()), 0);
    for (const std::string& path : {sowt, be24}) {
        Decoder decoder{FilePath(path)};
        auto opened = decoder.Open();
        ASSERT_TRUE(opened.has_value()) << Message(opened.error());
        EXPECT_EQ(opened.value().sampleRate, 44100u);
        EXPECT_EQ(decoder.GetLength(), 11025u);
        int channels = 0;
        EXPECT_EQ(AudioOracle::DecodeFloats(decoder), AudioOracle::SndfileFloats(path, channels)) << path;
    }
}

TEST_F(AIFFDecoderTest, SteadyReadsAllocateNothing)
{
    for (std::int16_t bits : {16, 24}) {
        Bytes data;
        data.Zeros(4096 * 2 * 3);
        auto decoder =
            OpenOk(Simple(CommBody(2, 4096, bits, 44100), data), "steady" + std::to_string(bits) + ".aiff");
        std::vector<float> f(2 * 256), left(256), right(256);
        float* channels[2] = {left.data(), right.data()};
        std::vector<std::int16_t> s(2 * 256);
        std::uint32_t n = 0;
        // One read of each kind first lets the scratch buffers reach their size, so that growth
        // isn't counted.
        ASSERT_TRUE(decoder->ReadFloatInterleaved(256, f.data(), n));
        ASSERT_TRUE(decoder->ReadFloatDeinterleaved(256, channels, n));
        ASSERT_TRUE(decoder->ReadInt16Interleaved(256, s.data(), n));
        XqTest::AllocationCounter counter;
        // With the warm-up this makes 15 reads of 256 frames, 3840 in all, so the 4096-frame file
        // doesn't run out and every counted read handles a full block.
        for (int i = 0; i < 4; ++i) {
            ASSERT_TRUE(decoder->ReadFloatInterleaved(256, f.data(), n));
            ASSERT_TRUE(decoder->ReadFloatDeinterleaved(256, channels, n));
            ASSERT_TRUE(decoder->ReadInt16Interleaved(256, s.data(), n));
        }
        EXPECT_EQ(counter.Count(), 0u) << bits;
    }
}

} // namespace AIFFDecoderTests
