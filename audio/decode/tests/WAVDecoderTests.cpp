/*
 * Tests the WAV decoder on files assembled byte by byte, so that each header field, chunk order
 * and size can be set exactly. The tests build a body from chunks, write it through the fixture's
 * Make or OpenOk and check format, length, samples or the error text. Sample values are also
 * compared with libsndfile and Python, and with files made by ffmpeg when it is installed. A
 * decoder must be open before samples can be read, and reads share one position, so tests seek
 * back before comparing another sample form.
 */
#include "audio/decode/WAVDecoder.h"
#include "tools/testsupport/AllocationCounter.h"
#include "tools/testsupport/TempFolder.h"

#include "Fixtures.h"
#include "OracleSupport.h"
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>

namespace WAVDecoderTests {

using namespace AudioFixtures;
using Audio::String;
using Audio::Decode::FourCC;
using Audio::Decode::WAV::Decoder;

namespace {

// Gives the base class helpers a default file name. A test that keeps several decoders alive gives
// the later ones names of their own, so that a file still in use is not overwritten.
class WAVDecoderTest : public DecoderFileTest<Decoder> {
protected:
    std::unique_ptr<Decoder> Make(const Bytes& bytes, const std::string& name = "test.wav")
    {
        return DecoderFileTest::Make(bytes, name);
    }
    std::unique_ptr<Decoder> OpenOk(const Bytes& bytes, const std::string& name = "test.wav")
    {
        return DecoderFileTest::OpenOk(bytes, name);
    }
};

Bytes Pcm16(std::initializer_list<int> values)
{
    Bytes b;
    // The cast wraps negative values to two's complement, so -32768 is stored as 0x8000.
    for (int v : values)
        b.Le16(static_cast<std::uint16_t>(v));
    return b;
}

// The fixed part is 28 bytes: three 8-byte sizes, of which just the data size is set, and a 4-byte
// table count of 0. Larger sizes are filled with zeros, so 1024 adds 996 of them; a size under 28
// still gives 28 bytes.
Bytes Ds64(std::uint32_t size, std::uint64_t dataSize)
{
    Bytes d;
    d.Le(0, 8).Le(dataSize, 8).Le(0, 8).Le32(0).Zeros(size > 28 ? size - 28 : 0);
    return d;
}

// Builds an RF64 file with ds64 as its first chunk. The stated size is written even when it is out
// of range, and no pad byte follows an odd one.
Bytes Rf64(std::uint32_t ds64Size, std::uint64_t dataSize, const Bytes& rest)
{
    Bytes body;
    body.Tag("ds64").Le32(ds64Size);
    const Bytes ds64 = Ds64(ds64Size < 28 ? 28 : ds64Size, dataSize);
    for (std::uint32_t i = 0; i < ds64Size; ++i) // a short ds64 is cut at its stated size
        body.U8(ds64.b[i]);
    body.Append(rest);
    return Wav(body, "RF64");
}

} // namespace

TEST_F(WAVDecoderTest, EveryOpenDefectHasItsMessageAndCode)
{
    const Bytes fmt16 = FmtBody(1, 2, 44100, 16);
    const Bytes data = Pcm16({1, 2, 3, 4});
    Bytes badGuid = ExtensibleBody(2, 44100, 16, 2);
    // The extension size is right and the GUID is all zeros, so the GUID itself is what gets
    // rejected.
    Bytes zeroGuid = FmtBody(0xFFFE, 2, 44100, 16);
    zeroGuid.Le16(22).Zeros(22);
    // The 22 bytes are present but the extension size says 0; the stated size decides.
    Bytes shortExtension = FmtBody(0xFFFE, 2, 44100, 16);
    shortExtension.Le16(0).Zeros(22);
    // One byte less than the 602 that the originator reference test opens successfully.
    Bytes bext601;
    bext601.Zeros(601);
    // The rows also fix the order of the checks: a file with tag 2 and no channels is reported for
    // its channels, not its tag. The oversized "junk" chunk claims 1000 bytes and so swallows the
    // format and data chunks behind it, which is why the format is the one reported missing.
    struct Case {
        const char* name;
        Bytes file;
        // Format tags are printed as signed 16-bit numbers: 0x8001 appears as -32767 and the
        // extensible tag 0xFFFE as -2.
        std::string message;
        // 2 stands for a missing format chunk, 1 for missing data and 0 for the other defects.
        int code;
    } cases[] = {
        {"11 bytes", Bytes().Tag("RIFF").Le32(3).Text("WAV"),
         "File size too small to contain a valid RIFF header: 11 bytes", 0},
        {"header only", Wav(Bytes()), "Didn't find 'format' chunk", 2},
        {"RIFX", Bytes().Tag("RIFX").Le32(4).Tag("WAVE"), "Invalid RIFF header", 0},
        {"not WAVE", Bytes().Tag("RIFF").Le32(4).Tag("AVI "), "Invalid RIFF header", 0},
        {"RF64 cut", Bytes().Tag("RF64").Le32(4).Tag("WAVE").Tag("ds64"),
         "File size too small to contain a valid RF64 header: 4 bytes", 0},
        {"RF64 without ds64", Wav(Chunk("fmt ", fmt16), "RF64"),
         "Invalid RF64 WAVE file: missing 'ds64' chunk", 0},
        {"ds64 of 27", Rf64(27, 8, Bytes()), "Invalid RF64 WAVE file: invalid size of 'ds64' chunk", 0},
        {"ds64 of 1025", Rf64(1025, 8, Bytes().Zeros(1024)),
         "Invalid RF64 WAVE file: invalid size of 'ds64' chunk", 0},
        {"14-byte fmt", Wav(Chunk("fmt ", Bytes().Le16(1).Le16(2).Le32(44100).Le32(0).Le16(4))),
         "Format chunk is 14 bytes, expected at least 16 bytes", 0},
        {"tag 2 with 0 channels", SimpleWav(FmtBody(2, 0, 44100, 16), data), "Bad number of channels: 0", 0},
        {"tag 2", SimpleWav(FmtBody(2, 2, 44100, 16), data), "Bad wave format tag: 2", 0},
        {"signed tag", SimpleWav(FmtBody(0x8001, 2, 44100, 16), data), "Bad wave format tag: -32767", 0},
        {"rate 0", SimpleWav(FmtBody(1, 2, 0, 16), data), "Bad sampling rate: 0", 0},
        {"rate 999", SimpleWav(FmtBody(1, 2, 999, 16), data), "Bad sampling rate: 999", 0},
        {"rate 2^32-1", SimpleWav(FmtBody(1, 2, 0xFFFFFFFF, 16), data), "Bad sampling rate: 4294967295", 0},
        {"PCM 33", SimpleWav(FmtBody(1, 2, 44100, 33), data),
         "Unsupported bit depth / wave format combination: 33/1", 0},
        {"PCM 64", SimpleWav(FmtBody(1, 2, 44100, 64), data),
         "Unsupported bit depth / wave format combination: 64/1", 0},
        {"float 16", SimpleWav(FmtBody(3, 2, 44100, 16), data),
         "Unsupported bit depth / wave format combination: 16/3", 0},
        {"float 24", SimpleWav(FmtBody(3, 2, 44100, 24), data),
         "Unsupported bit depth / wave format combination: 24/3", 0},
        {"extension 0", SimpleWav(shortExtension, data),
         "Expected wave format extensible chunk, only 0 extra bytes", 0},
        {"bad GUID", SimpleWav(badGuid, data),
         "Invalid wave format extensible subtype GUID 2/0/10/8000AA0389B71", 0},
        {"zero GUID", SimpleWav(zeroGuid, data), "Invalid wave format extensible subtype GUID 0/0/0/00000000",
         0},
        {"extensible 0 bits", SimpleWav(ExtensibleBody(2, 44100, 0, 1), data),
         "Unsupported bit depth / wave format combination: 0/-2", 0},
        {"no data", Wav(Chunk("fmt ", fmt16)), "Didn't find 'data' chunk", 1},
        {"bext 601",
         Wav(Bytes().Append(Chunk("bext", bext601)).Append(Chunk("fmt ", fmt16)).Append(Chunk("data", data))),
         "Invalid size for BWF bext chunk", 0},
        {"oversized chunk hides fmt",
         Wav(Bytes()
                 .Append(Chunk("junk", Bytes().Zeros(4), false, 1000))
                 .Append(Chunk("fmt ", fmt16))
                 .Append(Chunk("data", data))),
         "Didn't find 'format' chunk", 2},
    };
    for (auto& c : cases) {
        auto decoder = Make(c.file);
        auto opened = decoder->Open();
        ASSERT_FALSE(opened.has_value()) << c.name;
        EXPECT_EQ(Message(opened.error()), c.message) << c.name;
        EXPECT_EQ(opened.error().GetCode(), c.code) << c.name;
        EXPECT_EQ(opened.error().GetCategory().StdString(), "Audio::Decode::BadFormatError") << c.name;
        // A failed open must not leave a length behind from a header that was partly read.
        EXPECT_EQ(decoder->GetLength(), 0u) << c.name;
    }
}

// Bit depths that do not fill a byte are rounded up to whole bytes: 12 and 13 bits take two, 20
// bits take three. The last field is the speaker mask, which is nonzero just for the extensible
// formats.
TEST_F(WAVDecoderTest, AcceptedFormatsFillTheFormatRecord)
{
    const Bytes data = Pcm16({1, 2, 3, 4, 5, 6});
    struct Case {
        Bytes fmt;
        Audio::WaveFormat format;
    } cases[] = {
        {FmtBody(1, 1, 8000, 8), {1, 1, 8000, false, 0}},
        {FmtBody(1, 2, 44100, 24), {2, 3, 44100, false, 0}},
        {FmtBody(1, 1, 1000000, 13), {1, 2, 1000000, false, 0}}, // in a 16-bit container
        {FmtBody(3, 1, 48000, 64), {1, 8, 48000, true, 0}},
        {Bytes().Append(FmtBody(1, 2, 44100, 16)).Le16(0), {2, 2, 44100, false, 0}}, // 18-byte PCM
        {ExtensibleBody(2, 96000, 20, 1, 0x3), {2, 3, 96000, false, 3}},
        {ExtensibleBody(1, 96000, 12, 1, 0x4), {1, 2, 96000, false, 4}},
        {ExtensibleBody(2, 96000, 32, 3, 0x3), {2, 4, 96000, true, 3}},
    };
    for (auto& c : cases) {
        auto decoder = OpenOk(SimpleWav(c.fmt, data));
        EXPECT_EQ(decoder->GetFormat(), c.format);
        // The same 12 bytes serve each format: 24-bit stereo gives 12 / 6 = 2 frames, and 64-bit
        // mono gives 12 / 8 = 1 with the remainder dropped.
        EXPECT_EQ(decoder->GetLength(), 12u / (c.format.bytesPerSample * c.format.channels));
    }
}

TEST_F(WAVDecoderTest, ChunkWalkRecordsChunksPadsOddSizesAndTakesTheFirstFormatAndData)
{
    Bytes chunks;
    // Three bytes need a pad byte after them; a walk that did not skip it would read every later
    // chunk one byte off.
    chunks.Append(Chunk("odd ", Bytes().Text("abc")))
        .Append(Chunk("data", Pcm16({10, 20, 30, 40})))
        .Append(Chunk("fmt ", FmtBody(1, 2, 44100, 16))) // after the data: accepted
        .Append(Chunk("fmt ", FmtBody(1, 1, 8000, 8)))
        .Append(Chunk("data", Pcm16({1, 1})))
        .Append(Chunk("LIST", Bytes().Tag("INFO")));
    auto decoder = OpenOk(Wav(chunks));
    EXPECT_EQ(decoder->GetFormat().channels, 2u);
    // The first data chunk holds 8 bytes, or two stereo frames. Had the second format or data
    // chunk won, the count would differ.
    EXPECT_EQ(decoder->GetLength(), 2u);
    // Format and data chunks, including the duplicates, are not listed, which leaves "odd " and
    // "LIST".
    ASSERT_EQ(decoder->GetChunkCount(), 2u);
    std::int32_t id = 0;
    // Starts as true so that the false expected for the first chunk must really have been written.
    bool afterData = true;
    decoder->GetChunkInfo(0, id, afterData);
    EXPECT_EQ(static_cast<std::uint32_t>(id), FourCC("odd "));
    EXPECT_FALSE(afterData);
    decoder->GetChunkInfo(1, id, afterData);
    EXPECT_EQ(static_cast<std::uint32_t>(id), FourCC("LIST"));
    EXPECT_TRUE(afterData);
    std::vector<std::uint8_t> bytes{9};
    ASSERT_TRUE(decoder->ReadChunkAt(0, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "abc");
    bytes = {9};
    ASSERT_TRUE(decoder->ReadChunkAt(2, bytes)); // out of range: untouched
    EXPECT_EQ(bytes, std::vector<std::uint8_t>{9});
    // Asking for an absent id empties the vector, unlike an index out of range, which leaves it
    // alone.
    ASSERT_TRUE(decoder->ReadChunk(static_cast<std::int32_t>(FourCC("nope")), bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_TRUE(decoder->HasChunk(static_cast<std::int32_t>(FourCC("LIST"))));
    EXPECT_TRUE(decoder->HasApplicationChunk(static_cast<std::int32_t>(FourCC("odd "))));
    EXPECT_FALSE(decoder->HasChunk(static_cast<std::int32_t>(FourCC("fmt "))));

    // A chunk read between sample reads does not move the stream.
    std::int16_t s[4];
    std::uint32_t n = 0;
    ASSERT_TRUE(decoder->ReadInt16Interleaved(1, s, n));
    ASSERT_TRUE(decoder->ReadChunkAt(1, bytes));
    ASSERT_TRUE(decoder->ReadInt16Interleaved(1, s, n));
    // The first read took 10 and 20, so the second must start at 30 although a chunk was read from
    // elsewhere in the file in between.
    EXPECT_EQ(s[0], 30);

    // Open again while synced: the same format, no second walk.
    EXPECT_EQ(decoder->Open().value(), decoder->GetFormat());
    ASSERT_TRUE(decoder->Close());
    // Close drops the chunk list, and the next open builds it afresh, so the count is 2 again and
    // not 4.
    EXPECT_FALSE(decoder->HasChunk(static_cast<std::int32_t>(FourCC("LIST"))));
    ASSERT_TRUE(decoder->Open());
    EXPECT_EQ(decoder->GetChunkCount(), 2u);
}

// Ten megabytes of small chunks ahead of the data (as some editors leave behind): every chunk is
// walked and recorded, and the samples after them read as written.
TEST_F(WAVDecoderTest, AMillionChunksBeforeTheDataAreWalked)
{
    constexpr std::uint32_t kChunks = 1000000;
    Bytes chunks;
    chunks.Append(Chunk("fmt ", FmtBody(1, 2, 44100, 16)));
    // Each small chunk takes 10 bytes: id, size and a two-byte body that needs no padding.
    chunks.b.reserve(kChunks * 10 + 64);
    for (std::uint32_t i = 0; i < kChunks; ++i)
        chunks.Tag("junq").Le32(2).Le16(static_cast<std::uint16_t>(i));
    chunks.Append(Chunk("data", Pcm16({100, -100, 200, -200})));
    auto decoder = OpenOk(Wav(chunks));
    EXPECT_EQ(decoder->GetChunkCount(), kChunks);
    EXPECT_EQ(decoder->GetLength(), 2u);
    std::vector<std::uint8_t> last;
    ASSERT_TRUE(decoder->ReadChunkAt(kChunks - 1, last));
    // The last index is 999999, or 0xF423F; its low 16 bits, 0x423F, are stored low byte first.
    EXPECT_EQ(last, (std::vector<std::uint8_t>{0x3F, 0x42}));
    std::int16_t s[4];
    std::uint32_t n = 0;
    ASSERT_TRUE(decoder->ReadInt16Interleaved(2, s, n));
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(std::vector<std::int16_t>(s, s + 4), (std::vector<std::int16_t>{100, -100, 200, -200}));
}

TEST_F(WAVDecoderTest, TruncatedDataReadsWholeFramesOnly)
{
    // Five 16-bit values are two stereo frames and half of a third, while the chunk claims 1000
    // bytes. The incomplete frame is neither counted nor returned.
    Bytes data = Pcm16({1, 2, 3, 4, 5});
    Bytes file =
        Wav(Bytes().Append(Chunk("fmt ", FmtBody(1, 2, 44100, 16))).Append(Chunk("data", data, false, 1000)));
    file.b.pop_back(); // the pad byte that Chunk added to the odd body
    auto decoder = OpenOk(file);
    EXPECT_TRUE(decoder->IsTruncated());
    EXPECT_EQ(decoder->GetLength(), 2u);
    std::vector<float> out(20);
    std::uint32_t n = 0;
    ASSERT_TRUE(decoder->ReadFloatInterleaved(10, out.data(), n));
    EXPECT_EQ(n, 2u);
    EXPECT_FLOAT_EQ(out[3], 4.0f / 32768.0f);
    // Reading at the end succeeds with zero frames, even in a truncated file.
    ASSERT_TRUE(decoder->ReadFloatInterleaved(10, out.data(), n));
    EXPECT_EQ(n, 0u);

    // The same placeholder size in a RIFF file is cut to the file and marks it truncated.
    auto riff = OpenOk(Wav(Bytes()
                               .Append(Chunk("fmt ", FmtBody(1, 1, 44100, 16)))
                               .Append(Chunk("data", Pcm16({7, 8}), false, 0xFFFFFFFF))),
                       "riff.wav");
    EXPECT_TRUE(riff->IsTruncated());
    EXPECT_EQ(riff->GetLength(), 2u);
}

TEST_F(WAVDecoderTest, RF64TakesTheDataSizeFromDs64)
{
    // The data chunk's own size is the placeholder 0xFFFFFFFF, so the real size can only come from
    // ds64.
    const Bytes rest = Bytes()
                           .Append(Chunk("fmt ", FmtBody(1, 1, 44100, 16)))
                           .Append(Chunk("data", Pcm16({1, 2, 3, 4}), false, 0xFFFFFFFF));
    // These are the smallest and largest sizes tested as accepted; 27 and 1025 are refused in the
    // defect test.
    for (std::uint32_t size : {28u, 1024u}) {
        auto decoder = OpenOk(Rf64(size, 6, rest), "rf64_" + std::to_string(size) + ".wav");
        // ds64 says 6 bytes, or three mono frames, although four are stored. The stated size wins,
        // and since it fits in the file nothing counts as truncated.
        EXPECT_EQ(decoder->GetLength(), 3u) << size;
        EXPECT_FALSE(decoder->IsTruncated());
    }
    // A ds64 size beyond the file is cut to it.
    auto huge = OpenOk(Rf64(28, 1ull << 40, rest), "huge.wav");
    // With 2^40 bytes claimed, all four stored frames are read.
    EXPECT_TRUE(huge->IsTruncated());
    EXPECT_EQ(huge->GetLength(), 4u);
}

TEST_F(WAVDecoderTest, MarkersFromCuePointsAndAssociatedData)
{
    // Each cue point takes 24 bytes: id, play position, chunk id, chunk start, block start and
    // sample offset. The offset is the one the markers use, and the play position stays 0.
    auto cue = [](std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> points) {
        Bytes c;
        c.Le32(static_cast<std::uint32_t>(points.size()));
        for (auto [id, offset] : points)
            c.Le32(id).Le32(0).Tag("data").Le32(0).Le32(0).Le32(offset);
        return c;
    };
    auto labl = [](const char* id, std::uint32_t cueId, const std::string& text) {
        return Chunk(id, Bytes().Le32(cueId).Text(text));
    };
    // Cue 9 does not exist, so its label has nowhere to go. The note has a zero byte in the middle
    // and is expected to end there. The two ltxt chunks give cue 1 a length of 100 and cue 2 a
    // length of 0.
    Bytes adtl;
    adtl.Tag("adtl")
        .Append(labl("labl", 2, "second"))
        .Append(labl("labl", 9, "nobody"))
        .Append(labl("note", 1, std::string("fir\0st", 6)))
        .Append(Chunk("ltxt", Bytes().Le32(1).Le32(100).Tag("rgn ").Le16(0).Le16(0).Le16(0).Le16(0)))
        .Append(Chunk("ltxt", Bytes().Le32(2).Le32(0).Tag("rgn ").Le16(0).Le16(0).Le16(0).Le16(0)));
    Bytes secondAdtl;
    secondAdtl.Tag("adtl").Append(labl("labl", 1, "ignored"));
    Bytes chunks;
    chunks.Append(Chunk("fmt ", FmtBody(1, 1, 44100, 16)))
        .Append(Chunk("data", Pcm16({0, 0})))
        .Append(Chunk("cue ", cue({{2, 5}, {1, 7}, {1, 1000}})))
        .Append(Chunk("LIST", Bytes().Tag("INFO").Append(Chunk("INAM", Bytes().Text("x")))))
        .Append(Chunk("LIST", adtl))
        .Append(Chunk("list", secondAdtl));
    auto decoder = OpenOk(Wav(chunks));
    // Starts with one entry to show that the markers replace the vector's contents; the second
    // call further down checks the same.
    std::vector<Audio::Marker> markers{{}};
    ASSERT_TRUE(decoder->GetMarkers(markers));
    ASSERT_EQ(markers.size(), 2u);
    // Markers come in order of cue id, not of file or position: cue 1 is first although cue 2 was
    // written first and lies earlier. Cue 1 appears twice, and the later offset, 1000, replaces 7.
    EXPECT_EQ(markers[0].position, 1000u);
    // The end is inclusive: 1000 + 100 - 1.
    EXPECT_EQ(markers[0].end, std::optional<std::uint32_t>(1099));
    EXPECT_EQ(markers[0].note.StdString(), "fir");
    // The label in the second list, "ignored", must not reach the marker.
    EXPECT_EQ(markers[0].label.StdString(), "");
    EXPECT_EQ(markers[1].position, 5u);
    EXPECT_EQ(markers[1].label.StdString(), "second");
    // A length of 0 marks a point, so there is no end.
    EXPECT_FALSE(markers[1].end);
    ASSERT_TRUE(decoder->GetMarkers(markers));
    EXPECT_EQ(markers.size(), 2u);

    // One cue point needs 4 + 24 = 28 bytes, so a stated 29 is refused. A label needs at least its
    // 4-byte cue id and a labelled text at least 20 bytes; the rows offer 3 and 19.
    struct Case {
        Bytes chunk;
        const char* message;
    } defects[] = {
        {Chunk("cue ", cue({{1, 0}}), false, 29), "Invalid size for cue points"},
        // A count whose 4 + 24n wraps 32 bits onto the chunk size.
        {Chunk("cue ", Bytes().Le32(0x0AAAAAAB).Zeros(0), false, 8), "Invalid size for cue points"},
        {Chunk("LIST", Bytes().Tag("adtl").Append(Chunk("labl", Bytes().Zeros(3)))),
         "Invalid size for label"},
        {Chunk("LIST", Bytes().Tag("adtl").Append(Chunk("note", Bytes().Le32(1), false, 4000))),
         "Invalid size for label"},
        {Chunk("LIST", Bytes().Tag("adtl").Append(Chunk("ltxt", Bytes().Zeros(19)))),
         "Invalid size for labeled text"},
    };
    int i = 0;
    for (auto& d : defects) {
        Bytes file;
        file.Append(Chunk("fmt ", FmtBody(1, 1, 44100, 16))).Append(Chunk("data", Pcm16({0})));
        // The label and text defects get a valid cue chunk first, so that reading gets past the
        // cue points and reaches the list.
        if (std::string(d.message) != "Invalid size for cue points")
            file.Append(Chunk("cue ", cue({{1, 0}})));
        file.Append(d.chunk).Zeros(8);
        // Opening succeeds with these defects; they are reported when the markers are asked for.
        auto bad = OpenOk(Wav(file), "defect" + std::to_string(i++) + ".wav");
        auto result = bad->GetMarkers(markers);
        ASSERT_FALSE(result.has_value()) << d.message;
        EXPECT_EQ(Message(result.error()), d.message);
    }
}

TEST_F(WAVDecoderTest, BroadcastExtensionOriginatorReference)
{
    Bytes bext;
    // The reference starts at byte 288, after a 256-byte description and a 32-byte originator, and
    // the total is 602. It fills all 32 bytes with no terminating zero, so the reader must stop at
    // the field's width.
    bext.Zeros(288).Text(std::string(32, 'R')).Zeros(602 - 320);
    auto decoder = Make(Wav(Bytes()
                                .Append(Chunk("bext", bext))
                                .Append(Chunk("fmt ", FmtBody(1, 1, 8000, 16)))
                                .Append(Chunk("data", Pcm16({0})))));
    String reference("x");
    // Asking before Open is an error, and its text carries the file's path.
    auto early = decoder->GetOriginatorReference(reference);
    ASSERT_FALSE(early.has_value());
    EXPECT_EQ(Message(early.error()), "GetOriginatorReference " +
                                          FilePath(temp.Join("test.wav")).ToNativeString().StdString() +
                                          " when not sync'd");
    ASSERT_TRUE(decoder->Open());
    ASSERT_TRUE(decoder->GetOriginatorReference(reference));
    EXPECT_EQ(reference.StdString(), std::string(32, 'R'));
    EXPECT_TRUE(decoder->HasChunk(static_cast<std::int32_t>(FourCC("bext"))));

    auto plain = OpenOk(SimpleWav(FmtBody(1, 1, 8000, 16), Pcm16({0})), "plain.wav");
    // Without a bext chunk the call succeeds and clears the string left from the previous file.
    ASSERT_TRUE(plain->GetOriginatorReference(reference));
    EXPECT_EQ(reference.StdString(), "");
}

TEST_F(WAVDecoderTest, ConversionsAtTheirLimits)
{
    std::vector<float> f(8);
    std::vector<std::int16_t> s(8);
    std::vector<double> d(8);
    std::uint32_t n = 0;

    // Eight-bit samples are unsigned around 128: 0 becomes -1, 128 becomes 0 and 255 becomes
    // 127/128.
    auto u8 = OpenOk(SimpleWav(FmtBody(1, 1, 8000, 8), Bytes().U8(0).U8(128).U8(255)), "u8.wav");
    ASSERT_TRUE(u8->ReadFloatInterleaved(3, f.data(), n));
    EXPECT_EQ(f[0], -1.0f);
    EXPECT_EQ(f[1], 0.0f);
    EXPECT_EQ(f[2], 0.9921875f);
    ASSERT_TRUE(u8->Seek(0));
    auto unsupported = u8->ReadInt16Interleaved(3, s.data(), n);
    EXPECT_EQ(Message(unsupported.error()), "ReadInt16Interleaved 3 called, unsupported conversion");
    // The double read reports its errors under the name of the float read.
    EXPECT_EQ(Message(u8->ReadDoubleInterleaved(3, d.data(), n).error()),
              "ReadFloatInterleaved 3 called, unsupported conversion");

    auto p16 = OpenOk(SimpleWav(FmtBody(1, 1, 8000, 16), Pcm16({-32768, 32767})), "p16.wav");
    ASSERT_TRUE(p16->ReadFloatInterleaved(2, f.data(), n));
    EXPECT_EQ(f[0], -1.0f);
    // The divisor is 32768, so the largest positive sample gives 32767/32768 and never reaches 1.
    EXPECT_EQ(f[1], 0.999969482421875f);
    ASSERT_TRUE(p16->Seek(0));
    ASSERT_TRUE(p16->ReadInt16Interleaved(2, s.data(), n));
    EXPECT_EQ(s[0], -32768);
    EXPECT_EQ(s[1], 32767);

    Bytes floats;
    // The values cover the limits of float to 16 bits: 1.0 and 1.5 are clamped to 32767, -1.0 fits
    // exactly, and 0.00002 * 32768 = 0.66 is cut to 0 instead of being rounded up.
    for (float v : {1.0f, -1.0f, 0.00002f, 1.5f}) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        floats.Le32(bits);
    }
    auto f32 = OpenOk(SimpleWav(FmtBody(3, 1, 8000, 32), floats), "f32.wav");
    ASSERT_TRUE(f32->ReadInt16Interleaved(4, s.data(), n));
    EXPECT_EQ(std::vector<std::int16_t>(s.begin(), s.begin() + 4),
              (std::vector<std::int16_t>{32767, -32768, 0, 32767}));

    Bytes p24;
    // The lowest, the highest and -1 as 24-bit two's complement.
    for (std::uint32_t v : {0x800000u, 0x7FFFFFu, 0xFFFFFFu})
        p24.Le(v, 3);
    auto i24 = OpenOk(SimpleWav(FmtBody(1, 1, 8000, 24), p24), "p24.wav");
    ASSERT_TRUE(i24->ReadFloatInterleaved(3, f.data(), n));
    EXPECT_EQ(f[0], -1.0f);
    EXPECT_EQ(f[1], 0.99999988079071044921875f);
    ASSERT_TRUE(i24->Seek(0));
    ASSERT_TRUE(i24->ReadInt16Interleaved(3, s.data(), n));
    EXPECT_EQ(s[1], 32767);
    // Conversion truncates towards zero: -1 / 256 gives 0, where a plain arithmetic shift would
    // give -1.
    EXPECT_EQ(s[2], 0);
    ASSERT_TRUE(i24->Seek(0));
    ASSERT_TRUE(i24->ReadDoubleInterleaved(3, d.data(), n));
    EXPECT_EQ(d[0], -1.0);
    // A double holds the smallest 24-bit step exactly.
    EXPECT_EQ(d[2], -1.0 / 8388608.0);

    auto p32 = OpenOk(SimpleWav(FmtBody(1, 1, 8000, 32), Bytes().Le32(0)), "p32.wav");
    // The message repeats the frame count that was asked for, not the single frame the file has.
    EXPECT_EQ(Message(p32->ReadInt16Interleaved(256, s.data(), n).error()),
              "ReadInt16Interleaved 256 called, unsupported conversion");
    auto f64 = OpenOk(SimpleWav(FmtBody(3, 1, 8000, 64), Bytes().Le(0, 8)), "f64.wav");
    EXPECT_EQ(Message(f64->ReadInt16Interleaved(1, s.data(), n).error()),
              "ReadInt16Interleaved 1 called, unsupported conversion");
}

TEST_F(WAVDecoderTest, ReadsSeeksAndTheirStateMessages)
{
    Bytes data;
    // Frame k holds 2k on the left and 2k + 1 on the right, so a value shows which frame and
    // channel it came from.
    for (int i = 0; i < 20; ++i)
        data.Le16(static_cast<std::uint16_t>(i));
    auto decoder = Make(SimpleWav(FmtBody(1, 2, 44100, 16), data));
    std::vector<float> f(400);
    std::vector<std::int16_t> s(400);
    std::vector<double> d(400);
    std::vector<std::uint8_t> raw(800);
    // Starts nonzero to show that a failed read sets the count to 0.
    std::uint32_t n = 7;
    float* fc[2] = {f.data(), f.data() + 200};
    std::int16_t* sc[2] = {s.data(), s.data() + 200};
    // Seeking to 0 is allowed before Open; any other position tried there is refused.
    EXPECT_TRUE(decoder->Seek(0));
    EXPECT_EQ(Message(decoder->Seek(1).error()), "Seek to 1 when not sync'd");
    EXPECT_EQ(Message(decoder->ReadFloatInterleaved(4, f.data(), n).error()),
              "ReadFloatInterleaved 4 when not sync'd");
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(Message(decoder->ReadDoubleInterleaved(4, d.data(), n).error()),
              "ReadFloatInterleaved 4 when not sync'd");
    EXPECT_EQ(Message(decoder->ReadFloatDeinterleaved(4, fc, n).error()),
              "ReadFloatDeinterleaved 4 when not sync'd");
    EXPECT_EQ(Message(decoder->ReadInt16Interleaved(4, s.data(), n).error()),
              "ReadInt16Interleaved 4 when not sync'd");
    EXPECT_EQ(Message(decoder->ReadInt16Deinterleaved(4, sc, n).error()),
              "ReadInt16Deinterleaved 4 when not sync'd");
    EXPECT_EQ(Message(decoder->ReadRawInterleaved(4, raw.data(), n).error()),
              "ReadRawInterleaved 4 when not sync'd");
    EXPECT_EQ(decoder->GetFramesRemaining(), 0u);

    ASSERT_TRUE(decoder->Open());
    EXPECT_EQ(decoder->GetFramesRemaining(), 10u);
    ASSERT_TRUE(decoder->ReadFloatDeinterleaved(3, fc, n));
    EXPECT_EQ(n, 3u);
    // The third frame read is frame 2, holding 4 and 5.
    EXPECT_EQ(fc[0][2], 4.0f / 32768.0f);
    EXPECT_EQ(fc[1][2], 5.0f / 32768.0f);
    ASSERT_TRUE(decoder->ReadInt16Deinterleaved(100, sc, n));
    // Three of the ten frames are gone, so a request for 100 returns 7, from frame 3 (6 and 7) to
    // frame 9 (18 and 19).
    EXPECT_EQ(n, 7u);
    EXPECT_EQ(sc[0][0], 6);
    EXPECT_EQ(sc[1][6], 19);
    ASSERT_TRUE(decoder->ReadFloatInterleaved(100, f.data(), n));
    EXPECT_EQ(n, 0u);
    ASSERT_TRUE(decoder->ReadInt16Interleaved(100, s.data(), n));
    EXPECT_EQ(n, 0u);
    ASSERT_TRUE(decoder->ReadRawInterleaved(100, raw.data(), n));
    EXPECT_EQ(n, 0u);
    // A request for no frames is also a success at the end of the data.
    ASSERT_TRUE(decoder->ReadFloatInterleaved(0, f.data(), n));

    ASSERT_TRUE(decoder->Seek(10));
    EXPECT_EQ(decoder->GetFramesRemaining(), 0u);
    EXPECT_EQ(Message(decoder->Seek(11).error()), "Seek to 11, total sample frames 10");
    ASSERT_TRUE(decoder->Seek(8));
    ASSERT_TRUE(decoder->ReadRawInterleaved(100, raw.data(), n));
    EXPECT_EQ(n, 2u);
    // Frame 8 starts with the value 16, whose low byte comes first in the raw data.
    EXPECT_EQ(raw[0], 16);
    ASSERT_TRUE(decoder->Close());
    // Close keeps the last position, yet reads are refused from then on.
    EXPECT_EQ(decoder->GetPosition(), 10u);
    EXPECT_FALSE(decoder->ReadRawInterleaved(1, raw.data(), n).has_value());
}

TEST_F(WAVDecoderTest, SamplesEqualLibsndfileAndPython)
{
    // The fixed seed gives the same samples on every run.
    std::mt19937 random(7);
    struct Case {
        std::uint16_t tag, bits;
    } cases[] = {{1, 8}, {1, 16}, {1, 24}, {1, 32}, {3, 32}, {3, 64}};
    for (auto c : cases) {
        const std::uint32_t channels = 2, frames = 1000, width = c.bits / 8u;
        Bytes data;
        for (std::uint32_t i = 0; i < frames * channels; ++i) {
            if (c.tag == 3 && c.bits == 32) {
                // The range goes beyond full scale so that the 16-bit comparison also covers
                // clipping.
                float v = std::uniform_real_distribution<float>(-1.2f, 1.2f)(random);
                std::uint32_t b;
                std::memcpy(&b, &v, 4);
                data.Le32(b);
            } else if (c.tag == 3) {
                double v = std::uniform_real_distribution<double>(-1.0, 1.0)(random);
                std::uint64_t b;
                std::memcpy(&b, &v, 8);
                data.Le(b, 8);
            } else {
                data.Le(random(), static_cast<int>(width));
            }
        }
        // Integer extremes in the first frame.
        if (c.tag == 1 && width > 1) {
            // The left sample gets the minimum and the right the maximum: for 16 bits 0x8000 and
            // 0x7FFF, written low byte first. Eight-bit samples are unsigned and are left out.
            const std::uint64_t minimum = 1ull << (8 * width - 1);
            for (std::uint32_t k = 0; k < width; ++k) {
                data.b[k] = static_cast<std::uint8_t>(minimum >> (8 * k));
                data.b[width + k] = static_cast<std::uint8_t>((minimum - 1) >> (8 * k));
            }
        }
        const std::string name = "s" + std::to_string(c.tag) + "_" + std::to_string(c.bits) + ".wav";
        auto decoder = OpenOk(SimpleWav(FmtBody(c.tag, channels, 44100, c.bits), data), name);
        const std::string path = temp.Join(name);
        auto floats = AudioOracle::DecodeFloats(*decoder);
        int sfChannels = 0;
        // The floats must match exactly, with no tolerance, against both readers.
        EXPECT_EQ(floats, AudioOracle::SndfileFloats(path, sfChannels)) << name;
        EXPECT_EQ(sfChannels, 2);
        EXPECT_EQ(floats, AudioOracle::PythonValues<float>(path, "float")) << name;
        // The previous read ran to the end of the stream, so each new comparison starts from frame
        // 0 again.
        ASSERT_TRUE(decoder->Seek(0));
        EXPECT_EQ(AudioOracle::DecodeRaw(*decoder), AudioOracle::PythonBytes(path, "raw")) << name;
        ASSERT_TRUE(decoder->Seek(0));
        // These are the formats the decoder can turn into 16 bits; for the others the read fails
        // and DecodeInt16 would return nothing.
        if ((c.tag == 1 && (c.bits == 16 || c.bits == 24)) || (c.tag == 3 && c.bits == 32)) {
            EXPECT_EQ(AudioOracle::DecodeInt16(*decoder),
                      AudioOracle::PythonValues<std::int16_t>(path, "int16"))
                << name;
        }
    }
}

namespace {

bool HaveFfmpeg()
{
    // The shell returns nonzero when the program is absent, and the redirection keeps its output
    // out of the test log.
    return std::system("ffmpeg -version > /dev/null 2>&1") == 0;
}

} // namespace

TEST_F(WAVDecoderTest, FilesWrittenByFfmpeg)
{
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    const std::string rf64 = temp.Join("rf64.wav");
    const std::string bext = temp.Join("bext.wav");
    // A quarter of a second at 48000 gives the 12000 frames expected below.
    const std::string source = "-f lavfi -i sine=frequency=441:sample_rate=48000:duration=0.25 -ac 2 ";
    ASSERT_EQ(
        std::system(("ffmpeg -loglevel error -y " + source + "-c:a pcm_s24le -rf64 always " + rf64).c_str()),
        0);
    ASSERT_EQ(
        std::system(("ffmpeg -loglevel error -y " + source +
                     "-c:a pcm_s16le -write_bext 1 -metadata originator_reference=VELTRANE-REF-0042 " + bext)
                        .c_str()),
        0);
    for (const std::string& path : {rf64, bext}) {
        // Braces are needed: with parentheses this line would declare a function taking a
        // parameter named path.
        Decoder decoder{FilePath(path)};
        auto opened = decoder.Open();
        ASSERT_TRUE(opened.has_value()) << Message(opened.error());
        EXPECT_EQ(opened.value().sampleRate, 48000u);
        EXPECT_EQ(decoder.GetLength(), 12000u);
        int channels = 0;
        EXPECT_EQ(AudioOracle::DecodeFloats(decoder), AudioOracle::SndfileFloats(path, channels)) << path;
    }
    // Such a short file would fit in plain RIFF, so the tag is checked to be sure that the RF64
    // path was the one tested.
    std::vector<std::uint8_t> head(4);
    std::FILE* f = std::fopen(rf64.c_str(), "rb");
    ASSERT_EQ(std::fread(head.data(), 1, 4, f), 4u);
    std::fclose(f);
    EXPECT_EQ(std::string(head.begin(), head.end()), "RF64");
    Decoder broadcast{FilePath(bext)};
    ASSERT_TRUE(broadcast.Open());
    String reference;
    ASSERT_TRUE(broadcast.GetOriginatorReference(reference));
    EXPECT_EQ(reference.StdString(), "VELTRANE-REF-0042");
}

TEST_F(WAVDecoderTest, SteadyReadsAllocateNothing)
{
    Bytes data;
    // 4096 stereo frames at 24 bits, and more than that at 16.
    data.Zeros(4096 * 2 * 3);
    for (int bits : {16, 24}) {
        auto decoder = OpenOk(SimpleWav(FmtBody(1, 2, 44100, static_cast<std::uint16_t>(bits)), data),
                              "steady" + std::to_string(bits) + ".wav");
        std::vector<float> f(2 * 256);
        std::vector<float> left(256), right(256);
        float* channels[2] = {left.data(), right.data()};
        std::vector<std::int16_t> s(2 * 256);
        std::vector<double> d(2 * 256);
        std::uint32_t n = 0;
        // The first blocks size the scratch buffers.
        ASSERT_TRUE(decoder->ReadFloatInterleaved(256, f.data(), n));
        ASSERT_TRUE(decoder->ReadFloatDeinterleaved(256, channels, n));
        // Counting starts after the vectors and the first blocks, so their allocations are not
        // included.
        XqTest::AllocationCounter counter;
        for (int i = 0; i < 4; ++i) {
            ASSERT_TRUE(decoder->ReadFloatInterleaved(256, f.data(), n));
            ASSERT_TRUE(decoder->ReadFloatDeinterleaved(256, channels, n));
            ASSERT_TRUE(decoder->ReadInt16Interleaved(256, s.data(), n));
            ASSERT_TRUE(decoder->ReadDoubleInterleaved(256, d.data(), n));
        }
        EXPECT_EQ(counter.Count(), 0u) << bits;
    }
}

} // namespace WAVDecoderTests
