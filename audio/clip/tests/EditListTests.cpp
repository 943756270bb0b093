/*
 * Checks how a clip's versions are described as runs of frames, each run taken from a source file,
 * the temp file, the data file or silence. Tests build a list from a map of entries, change it
 * through edits or version calls, and compare the whole segment list, so a wrong start, length or
 * offset shows at once. Readers belong to a list and are expected to notice its changes. A segment
 * reads as start, length, source, offset; an entry maps its start to offset, optional length and
 * source.
 */
#include "audio/clip/EditList.h"

#include <gtest/gtest.h>

namespace {

using Neuron::EditList;
using Segment = EditList::Segment;
using Segments = std::vector<Segment>;

constexpr std::int32_t kSilence = EditList::kSilence;
constexpr std::int32_t kTemp = EditList::kTempFile;

struct EditListTest : ::testing::Test {
    // Lists are built on this lock. They are locals of the test bodies, so they are gone before
    // the fixture releases it.
    Atomic::CriticalSection lock{XqCore::Private::String("test")};

    // The channel count matters for byte offsets: the tests reckon a stereo frame of temp-file or
    // data-file audio as 2 * 4 = 8 bytes, although the list is made with 24 bits.
    std::unique_ptr<EditList> Make(std::uint64_t length, const EditList::EntryMap& entries,
                                   std::uint32_t channels = 2)
    {
        return std::make_unique<EditList>(lock, channels, length, 48000.0f, 24, false, entries);
    }
};

TEST_F(EditListTest, VersionZeroCoversTheEntriesWithSilenceBetween)
{
    struct Case {
        std::uint64_t length;
        EditList::EntryMap entries;
        Segments segments;
    };
    // An entry without a length takes the list's full length, even from a late start: the third
    // row runs from 1000 to 2000. Gaps before an entry become silence, as 100 to 300 in the second
    // row, but nothing fills the end: those segments stop at 350 while GetLength still says 500.
    const Case cases[] = {
        {1000, {{0, {0, std::nullopt, 0}}}, {{0, 1000, 0, 0}}},
        {500,
         {{0, {0, 100, 0}}, {300, {7, 50, 1}}},
         {{0, 100, 0, 0}, {100, 200, kSilence, 0}, {300, 50, 1, 7}}},
        {1000, {{1000, {0, std::nullopt, 0}}}, {{0, 1000, kSilence, 0}, {1000, 1000, 0, 0}}},
        {100, {}, {}},
    };
    for (const Case& c : cases) {
        auto list = Make(c.length, c.entries);
        EXPECT_EQ(list->GetVersion(0).segments, c.segments);
        EXPECT_EQ(list->GetLength(0), c.length);
    }
    auto list = Make(10, {});
    int bits = 0;
    bool isFloat = true;
    // Version 5 does not exist, and the queries answer with zeros. isFloat starts as true so that
    // the check proves it was overwritten.
    list->GetFormat(5, &bits, &isFloat);
    EXPECT_EQ(bits, 0);
    EXPECT_FALSE(isFloat);
    EXPECT_EQ(list->GetLength(5), 0u);
    EXPECT_EQ(list->GetSampleRate(5), 0.0f);
}

TEST_F(EditListTest, ReadersWalkRunByRun)
{
    auto list = Make(500, {{0, {0, 100, 0}}, {300, {7, 50, 1}}});
    auto reader = list->CreateReader(0);
    std::int32_t source = 99;
    std::uint64_t offset = 0;
    // Next never crosses a segment border: from 90, a request for 1024 gets the 10 frames left
    // before 100. The silence up to 300 then comes as 150 and 50, and the last segment as 30 and
    // 20.
    reader->Seek(90);
    EXPECT_EQ(reader->Next(1024, &source, &offset), 10u);
    EXPECT_EQ(source, 0);
    EXPECT_EQ(offset, 90u);
    EXPECT_EQ(reader->Next(150, &source, &offset), 150u);
    EXPECT_EQ(source, kSilence);
    EXPECT_EQ(reader->Next(1024, &source, &offset), 50u);
    EXPECT_EQ(reader->Next(30, &source, &offset), 30u);
    EXPECT_EQ(offset, 7u);
    EXPECT_EQ(reader->Next(1024, &source, &offset), 20u);
    EXPECT_EQ(source, 1);
    EXPECT_EQ(offset, 7u + 30u);
    // The segments end at 350 although the list's length is 500, so reading stops here and stays
    // stopped until a seek back.
    EXPECT_EQ(reader->Next(1024, &source, &offset), 0u);
    EXPECT_EQ(reader->Next(1024, &source, &offset), 0u);
    reader->Seek(350);
    EXPECT_EQ(reader->Next(1, &source, &offset), 0u);
    reader->Seek(0);
    EXPECT_EQ(reader->Next(1, &source, &offset), 1u);
    auto clone = reader->Clone();
    // The reader has already taken frame 0, yet its clone starts at 0: the position is not carried
    // over.
    EXPECT_EQ(clone->GetPosition(), 0u);
    EXPECT_EQ(clone->GetSampleRate(), 48000.0f);
}

TEST_F(EditListTest, EditsCutAndInsertAndMoveReaders)
{
    auto list = Make(1000, {{0, {0, std::nullopt, 0}}});
    auto reader = list->CreateReader(0);
    // The reader keeps its frame number through the edit and does not follow the audio. Afterwards
    // frame 500 lies 400 frames into the segment that starts at 100 with offset 200, which gives
    // 600.
    reader->Seek(500);
    list->ApplyEdit(0, {100, 100, 0, 0});
    EXPECT_EQ(list->GetVersion(0).segments, (Segments{{0, 100, 0, 0}, {100, 800, 0, 200}}));
    EXPECT_EQ(list->GetLength(0), 900u);
    std::int32_t source = 0;
    std::uint64_t offset = 0;
    EXPECT_EQ(reader->Next(1, &source, &offset), 1u);
    EXPECT_EQ(offset, 600u); // frame 500 now comes from frame 600 of the file

    // Inserting right after temp-file audio that ends where the new audio starts extends it.
    const std::uint64_t frameBytes = 2 * 4;
    // Ten frames end at byte 4000 + 80 = 4080, where the next insert starts, so the two become one
    // segment of 60 frames.
    list->ApplyEdit(0, {100, 0, 10, 4000});
    list->ApplyEdit(0, {110, 0, 50, 4000 + 10 * frameBytes});
    EXPECT_EQ(list->GetVersion(0).segments,
              (Segments{{0, 100, 0, 0}, {100, 60, kTemp, 4000}, {160, 800, 0, 200}}));
    EXPECT_EQ(list->GetLength(0), 960u);
    // Replacing frames cuts a temp-file segment with a byte offset.
    list->ApplyEdit(0, {120, 20, 5, 9000});
    EXPECT_EQ(list->GetVersion(0).segments, (Segments{{0, 100, 0, 0},
                                                      {100, 20, kTemp, 4000},
                                                      {120, 5, kTemp, 9000},
                                                      {125, 20, kTemp, 4000 + 40 * frameBytes},
                                                      {145, 800, 0, 200}}));
    // A range past the end is ignored.
    list->ApplyEdit(0, {900, 100, 0, 0});
    EXPECT_EQ(list->GetLength(0), 945u);
    EXPECT_TRUE(list->IsContiguous(list->GetVersion(0).segments));
}

TEST_F(EditListTest, SegmentListOperations)
{
    auto list = Make(10, {});
    // The starts line up here, but a segment of length zero is enough to fail the check.
    EXPECT_FALSE(list->IsContiguous({{0, 10, 0, 0}, {10, 0, 0, 0}, {10, 5, 0, 0}}));
    EXPECT_TRUE(list->IsContiguous({{0, 10, 0, 0}, {10, 5, 0, 0}}));
    EXPECT_FALSE(list->IsContiguous({{0, 10, 0, 0}, {11, 5, 0, 0}}));
    const Segments segments{{0, 10, 0, 0}, {10, 5, 1, 0}};
    EXPECT_EQ(list->FindSegment(segments, 12), std::make_pair(1u, true));
    EXPECT_EQ(list->FindSegment(segments, 3), std::make_pair(0u, true));
    // The end is exclusive, so frame 15 is not found. The index is then 0, which is also a valid
    // answer, so the flag has to be read first.
    EXPECT_EQ(list->FindSegment(segments, 15), std::make_pair(0u, false));
    Segments erased = segments;
    // Neither call removes a segment. A start at the end returns 2, the index after the last one;
    // a start inside the first returns 0 and leaves that segment whole.
    EXPECT_EQ(list->EraseRange(erased, 15, 3), 2u);
    EXPECT_EQ(list->EraseRange(erased, 4, 3), 0u);
    EXPECT_EQ(erased.size(), 2u);

    // A data-file cut moves its offset in bytes; silence keeps none.
    Segments data{{0, 10, EditList::kDataFile, 16}, {10, 10, kSilence, 0}};
    list->SplitAt(data, 4);
    list->SplitAt(data, 12);
    EXPECT_EQ(data, (Segments{{0, 4, EditList::kDataFile, 16},
                              {4, 6, EditList::kDataFile, 16 + 4 * 8},
                              {10, 2, kSilence, 0},
                              {12, 8, kSilence, 0}}));
}

TEST_F(EditListTest, VersionsAreReplacedAndRebased)
{
    auto list = Make(1000, {{0, {0, 400, 0}}, {600, {0, 400, 1}}});
    auto reader = list->CreateReader(0);
    reader->Seek(700);
    // An empty replacement keeps version 0 and its segments and leaves the reader where it was.
    list->ReplaceVersions({}, std::nullopt);
    EXPECT_EQ(list->GetVersionCount(), 1u);
    EXPECT_EQ(reader->GetPosition(), 700u);

    EditList::Version second = list->GetVersion(0);
    // The odd length marks this version so that its copy can be recognised later.
    second.length = 77;
    list->ReplaceVersions({list->GetVersion(0), second}, std::nullopt);
    EXPECT_EQ(list->GetVersionCount(), 2u);
    // With two versions put in, the reader moves to the last one and starts again at frame 0.
    EXPECT_EQ(reader->GetVersionIndex(), 1u);
    EXPECT_EQ(reader->GetPosition(), 0u);
    // An index out of range falls back to version 0.
    reader->SetVersion(9);
    EXPECT_EQ(reader->GetVersionIndex(), 0u);

    // The target comes first: version 1 is copied to index 3, and the skipped index 2 is filled
    // with an empty version.
    list->CopyVersion(3, 1);
    EXPECT_EQ(list->GetVersionCount(), 4u);
    EXPECT_EQ(list->GetLength(3), 77u);
    EXPECT_EQ(list->GetLength(2), 0u);

    // Both audio segments had offset 0 in their own sources, so both land at 1000 although one
    // starts at frame 600. Silence keeps offset 0.
    list->RebaseToTempFile(1000, 0);
    EXPECT_EQ(list->GetVersion(0).segments,
              (Segments{{0, 400, kTemp, 1000}, {400, 200, kSilence, 0}, {600, 400, kTemp, 1000}}));
}

} // namespace
