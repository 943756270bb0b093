/*
 * These tests fix the behaviour of DSP::Region and of the free functions that split, pad and
 * analyse it. Regions are built from closed loops whose x values are sample positions and whose y
 * values are frequencies in Hz. The first group checks ranges, classification, equality, printing
 * and the stored record, including damaged records. The second checks grouping by time gaps, the
 * analysis window with its FFT size, and the padded range that processing needs. Expected values
 * are written out as numbers, so a change in rounding or limits shows up directly.
 */
#include "XqBase/Util/ByteStream.h"
#include "dsp/blocks/Region.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

namespace {

using DSP::Region;

// A loop is closed by repeating its first vertex at the end.
PolygonLoop Rect(double x0, double x1, double y0, double y1)
{
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

// Each loop becomes the outer loop of its own polygon, numbered in the order given. Holes are
// added afterwards by polygon index.
std::shared_ptr<Region> RegionOf(std::vector<PolygonLoop> outers, float fade = 10.0f, float smoothing = 0.0f)
{
    auto r = std::make_shared<Region>(fade, smoothing);
    for (PolygonLoop& l : outers)
        r->GetPolygons().AddPolygonLoop(std::move(l));
    return r;
}

// What a call writes to standard output.
template <class F> std::string CaptureStdout(F f)
{
    // Flushing first keeps text that is already buffered out of the capture, and the flush after
    // the call pushes the output of f into it.
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    f();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// An empty range is one whose min lies above its max, which is why min is 1 here. With no polygons
// the region still counts as a time selection, yet it doesn't cover all frequencies, so callers
// can't take one answer for the other.
TEST(Region, NewRegionIsEmpty)
{
    const Region r(5, 0);
    EXPECT_TRUE(r.GetSampleRange().IsEmpty());
    EXPECT_EQ(r.GetSampleRange().min, 1u);
    EXPECT_EQ(r.GetNumSamples(), 0u);
    EXPECT_TRUE(r.GetFrequencyRange().IsEmpty());
    EXPECT_FALSE(r.HasPolygons());
    EXPECT_FALSE(r.IsRectangle());
    EXPECT_FALSE(r.CoversAllFrequencies(48000));
    EXPECT_TRUE(r.IsTimeSelection(48000));
    EXPECT_EQ(CaptureStdout([&] { r.Print(); }), "PolyRegion: ");
}

TEST(Region, SampleRanges)
{
    struct Case {
        double x0, x1;
        std::uint64_t first, last, count;
    };
    // The first sample is x0 rounded up and the last is x1 rounded down: 10.2 to 99.7 gives 11 to
    // 99, which is 89 samples. Between 4.2 and 4.8 no whole sample lies, so first 5 exceeds last 4
    // and the count is 0. A negative start is raised to 0, leaving samples 0 to 3.
    for (const Case& c : {Case{10.2, 99.7, 11, 99, 89}, Case{4.2, 4.8, 5, 4, 0}, Case{-5.5, 3.2, 0, 3, 4}}) {
        const auto r = RegionOf({Rect(c.x0, c.x1, 0, 100)});
        EXPECT_EQ(r->GetSampleRange().min, c.first) << c.x0;
        EXPECT_EQ(r->GetSampleRange().max, c.last) << c.x0;
        EXPECT_EQ(r->GetNumSamples(), c.count) << c.x0;
    }
    // Wholly before sample 0: no samples rather than a wrapped index.
    EXPECT_EQ(RegionOf({Rect(-50, -10, 0, 100)})->GetNumSamples(), 0u);
}

TEST(Region, FrequencyTests)
{
    struct Case {
        std::vector<PolygonLoop> loops;
        bool rectangle, coversAll, timeSelection;
    };
    // At 48000 Hz the top frequency is 24000. A rectangle reaching beyond both limits still covers
    // all frequencies, but a time selection needs exactly 0 to 24000. Two full-height rectangles
    // remain a time selection, although covering all frequencies is only granted to a single
    // rectangle.
    const Case cases[] = {
        {{Rect(0, 100, 0, 24000)}, true, true, true},
        {{Rect(0, 100, -10, 30000)}, true, true, false},
        {{Rect(0, 100, 0, 20000)}, true, false, false},
        {{Rect(0, 100, 0, 24000), Rect(200, 300, 0, 24000)}, false, false, true},
    };
    for (const Case& c : cases) {
        const auto r = RegionOf(c.loops);
        EXPECT_EQ(r->IsRectangle(), c.rectangle);
        EXPECT_EQ(r->CoversAllFrequencies(48000), c.coversAll);
        EXPECT_EQ(r->IsTimeSelection(48000), c.timeSelection);
    }
    const auto holed = RegionOf({Rect(0, 100, 0, 24000)});
    // A hole takes away both properties, even though the outer loop is still a full-height
    // rectangle.
    holed->GetPolygons().AddInnerLoopPoints(0, Rect(10, 20, 100, 200));
    EXPECT_FALSE(holed->IsRectangle());
    EXPECT_FALSE(holed->IsTimeSelection(48000));
}

TEST(Region, OffsetFadeAndEquality)
{
    const auto r = RegionOf({Rect(50, 500, 0, 100)});
    // The polygon now runs from -50 to 400, and only the sample range is cut at 0.
    r->Offset(-100, 0);
    EXPECT_EQ(r->GetSampleRange().min, 0u);
    EXPECT_EQ(r->GetSampleRange().max, 400u);
    Region empty(1, 0);
    // Shifting an empty region must leave its range as it is. Adding 10 to the bounds would turn
    // min from 1 into 11.
    empty.Offset(10, 10);
    EXPECT_TRUE(empty.GetPolygons().xRange.IsEmpty());
    EXPECT_EQ(empty.GetPolygons().xRange.min, 1.0);
    r->SetFadeTime(5);
    EXPECT_EQ(r->GetEdgeFadeTime(), 5.0f);
    const std::unique_ptr<Region> copy = r->Clone();
    EXPECT_TRUE(copy->IsEqual(*r));
    // Changing the copy must not reach the original; if the two shared their settings, they would
    // still compare equal.
    copy->SetFrequencySmoothing(1);
    EXPECT_FALSE(copy->IsEqual(*r));
    // NaN differs from itself, so two regions with a NaN fade time are unequal although they were
    // built alike.
    const Region nanA(NAN, 0), nanB(NAN, 0);
    EXPECT_FALSE(nanA.IsEqual(nanB));
}

TEST(Region, PrintForm)
{
    // Coordinates are printed as hexadecimal floats, which lose no bits: 0.5 is 0x1p-1 and 3 is
    // 0x1.8p+1, that is 1.5 times 2. The hole gets loop number 1, after the outer loop 0.
    const auto r = RegionOf({{{0.5, 1}, {2, 3}}});
    r->GetPolygons().AddInnerLoopPoints(0, {{1, 1}});
    EXPECT_EQ(CaptureStdout([&] { r->Print(); }),
              "PolyRegion: \tPoly 0 edgeloops: 0,1\n\t edge loop 0 vertices: 0x1p-1,0x1p+0 0x1p+1,0x1.8p+1\n"
              "\t edge loop 1 vertices: 0x1p+0,0x1p+0\n");
}

TEST(Region, RecordRoundTripAndOlderMagic)
{
    const auto r = RegionOf({Rect(0, 100, 0, 24000), Rect(200, 300.5, 10, 20)}, 12.5f, 3.0f);
    r->GetPolygons().AddInnerLoopPoints(1, Rect(210, 220, 12, 14));
    Util::ByteStream out;
    ASSERT_TRUE(r->Write(out));
    // Writing leaves the position at the end of the stream, so it has to go back to 0 before
    // reading.
    out.Seek(0);
    const std::unique_ptr<Region> back = Region::Read(out);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->IsEqual(*r));
    EXPECT_TRUE(back->GetPolygons().xRange == r->GetPolygons().xRange);

    Util::ByteStream old;
    // The older record has no smoothing field: the fade time is followed directly by the two
    // counts. Reading it must give a smoothing of 0 instead of taking the first count for it.
    old << static_cast<std::int32_t>(0xA7EA00) << static_cast<unsigned char>(0) << 7.0f << 0u << 0u;
    old.Seek(0);
    const std::unique_ptr<Region> legacy = Region::Read(old);
    ASSERT_TRUE(legacy);
    EXPECT_EQ(legacy->GetFadeTime(), 7.0f);
    EXPECT_EQ(legacy->GetFrequencySmoothing(), 0.0f);

    Util::ByteStream wrong;
    wrong << static_cast<std::int32_t>(0xA7EA14) << 0u << 0u << 0u;
    wrong.Seek(0);
    EXPECT_FALSE(Region::Read(wrong));
    // An unknown leading number is refused after its four bytes, and the rest of the stream isn't
    // consumed.
    EXPECT_EQ(wrong.Tell(), 4u);
}

TEST(Region, MalformedRecordsGiveNoRegion)
{
    // Writes a valid start of a current record, so that each case below fails only because of what
    // follows it.
    const auto header = [](Util::ByteStream& s) {
        s << static_cast<std::int32_t>(0xA7EA13) << static_cast<unsigned char>(0) << 1.0f << 0.0f;
    };
    {
        // A loop count far beyond the data.
        Util::ByteStream s;
        header(s);
        // The reader has to notice that the data ends here rather than rely on the count, for
        // instance to reserve memory.
        s << 0x7fffffffu;
        s.Seek(0);
        EXPECT_FALSE(Region::Read(s));
    }
    {
        // A polygon naming a loop that is not there.
        Util::ByteStream s;
        header(s);
        // One loop with no vertices, then one polygon whose outer loop is number 1. With a single
        // loop only number 0 exists.
        s << 1u << 0u << 1u << static_cast<std::int32_t>(1) << 0u;
        s.Seek(0);
        EXPECT_FALSE(Region::Read(s));
    }
    {
        // A truncated vertex.
        Util::ByteStream s;
        header(s);
        // One loop with one vertex, of which only the first coordinate is present.
        s << 1u << 1u << 1.0;
        s.Seek(0);
        EXPECT_FALSE(Region::Read(s));
    }
}

// Flipped bytes, truncations and spliced counts of stored records: every read either fails or
// gives a region that is consistent and can be used (run under the sanitizers).
TEST(Region, MutatedRecordsAreReadSafely)
{
    const auto r = RegionOf({Rect(0, 100, 0, 24000), Rect(200, 300.5, 10, 20)}, 12.5f, 3.0f);
    r->GetPolygons().AddInnerLoopPoints(1, Rect(210, 220, 12, 14));
    Util::ByteStream out;
    ASSERT_TRUE(r->Write(out));
    out.Seek(0);
    std::vector<char> record(out.Size());
    out.ReadBytes(out.Size(), record.data());
    // The fixed seed makes a failing record reproducible.
    std::mt19937 rng(99);
    int accepted = 0;
    for (int i = 0; i < 4000; ++i) {
        std::vector<char> bytes = record;
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = rng() % bytes.size();
            // The four edits overwrite a byte, cut the record off, set up to four bytes to 0xff,
            // or insert a byte. An insertion shifts everything after it, so later fields are read
            // from the wrong bytes; a run of 0xff can turn a count or an index into a huge or
            // negative number.
            switch (rng() % 4) {
            case 0:
                bytes[at] = static_cast<char>(rng());
                break;
            case 1:
                bytes.resize(at);
                break;
            case 2:
                for (std::size_t k = at; k < std::min(at + 4, bytes.size()); ++k)
                    bytes[k] = static_cast<char>(0xff);
                break;
            default:
                bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), static_cast<char>(rng()));
                break;
            }
            // Truncating at position 0 leaves nothing, and the next edit would then take a
            // remainder by zero.
            if (bytes.empty())
                break;
        }
        Util::ByteStream in(std::move(bytes));
        const std::unique_ptr<Region> got = Region::Read(in);
        if (!got)
            continue;
        ++accepted;
        const PolygonBag& bag = got->GetPolygons();
        for (const PolygonBag::Polygon& p : bag.polygons) {
            // The cast turns a negative index into a very large number, so one comparison rejects
            // both negative and too large indices.
            ASSERT_LT(static_cast<std::size_t>(p.outerLoop), bag.loops.size());
            for (std::int32_t k : p.innerLoops)
                ASSERT_LT(static_cast<std::size_t>(k), bag.loops.size());
        }
        (void)got->GetSampleRange();
        (void)got->IsTimeSelection(48000);
        (void)got->GetAnalysisWindowTime(48000);
        (void)DSP::GetPaddedSampleRange(*got, 48000, 100000);
        (void)DSP::SplitRegionByTime(std::shared_ptr<Region>(got->Clone()), 100);
    }
    // Without this the test would also pass if every changed record were refused and the checks in
    // the loop never ran.
    EXPECT_GT(accepted, 0);
}

TEST(RegionTimeGroups, SplitByGap)
{
    // Samples 0 to 999 are covered by an x extent from 0 to 1000.
    const auto two = RegionOf({Rect(0, 1000, 0, 100), Rect(1500, 2000, 0, 100)}, 7.0f, 2.0f);
    // The gap is 1500 - 1000 = 500. A gap equal to the limit keeps the polygons together, and only
    // a larger one splits them, as with 499.
    EXPECT_EQ(DSP::SplitRegionByTime(two, 500).size(), 1u);
    const auto parts = DSP::SplitRegionByTime(two, 499);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[1]->GetSampleRange().min, 1500u);
    EXPECT_EQ(parts[1]->GetEdgeFadeTime(), 7.0f);
    EXPECT_EQ(parts[1]->GetFrequencySmoothing(), 2.0f);
    // Splitting builds new regions with the same fade and smoothing, and the input keeps both of
    // its polygons.
    EXPECT_EQ(two->GetPolygons().polygons.size(), 2u);

    // C is compared with B (the span before it), not with A that overlaps it.
    const auto abc = RegionOf({Rect(0, 10000, 0, 1), Rect(5000, 6000, 0, 1), Rect(100, 200, 0, 1)});
    // In order of their start the spans are 0 to 10000, 100 to 200 and 5000 to 6000. The last
    // begins 4800 after the end of the second, so it gets its own group although the first span
    // contains it.
    const auto groups = DSP::SplitRegionByTime(abc, 100);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0]->GetPolygons().polygons.size(), 2u);
    EXPECT_EQ(groups[1]->GetSampleRange().min, 5000u);

    const auto holed = RegionOf({Rect(0, 10, 0, 10), Rect(100, 200, 0, 10)});
    holed->GetPolygons().AddInnerLoopPoints(1, Rect(110, 120, 2, 3));
    const auto split = DSP::SplitRegionByTime(holed, 10);
    ASSERT_EQ(split.size(), 2u);
    // In the input this polygon uses loop 1 and hole loop 2. Its new region holds only these two,
    // so they are renumbered to 0 and 1.
    EXPECT_EQ(split[1]->GetPolygons().polygons[0].outerLoop, 0);
    EXPECT_EQ(split[1]->GetPolygons().polygons[0].innerLoops, std::list<std::int32_t>{1});
    EXPECT_TRUE(DSP::SplitRegionByTime(std::make_shared<Region>(1, 0), 10).empty());
}

TEST(RegionTimeGroups, WindowAndFFTSize)
{
    EXPECT_FLOAT_EQ(RegionOf({Rect(0, 48000, 0, 24000)})->GetAnalysisWindowTime(48000), 0.05f);
    // A length of 0.1 s gives a sixteenth of it, 0.00625 s. The 1 s region above would get 0.0625
    // s by that rule but stays at 0.05 s.
    EXPECT_FLOAT_EQ(RegionOf({Rect(0, 4800, 0, 24000)})->GetAnalysisWindowTime(48000), 0.00625f);
    EXPECT_FLOAT_EQ(RegionOf({Rect(0, 48000, 0, 100)})->GetAnalysisWindowTime(48000), 0.32f);
    EXPECT_FLOAT_EQ(Region(1, 0).GetAnalysisWindowTime(48000), 0.05f);
    // Zero width or zero height must still give a finite window, here 0.001 s and 2 s.
    EXPECT_FLOAT_EQ(RegionOf({Rect(10, 10, 0, 100)})->GetAnalysisWindowTime(48000), 0.001f);
    EXPECT_FLOAT_EQ(RegionOf({Rect(0, 100, 50, 50)})->GetAnalysisWindowTime(48000), 2.0f);
    struct Case {
        float t;
        std::uint32_t n;
    };
    // The window in samples goes to a power of two by rounding the exponent: 0.05 s is 2400
    // samples, log2 is about 11.2, so 2048; 96000 samples give about 16.6, so 131072. The last
    // case, 4.8 samples, would round to 4 but gives 8.
    for (const Case& c : {Case{0.05f, 2048}, Case{2.0f, 131072}, Case{0.001f, 64}, Case{0.0001f, 8}})
        EXPECT_EQ(DSP::GetAnalysisFFTSize(c.t, 48000), c.n) << c.t;
}

TEST(RegionTimeGroups, PaddedRanges)
{
    const auto rect = RegionOf({Rect(48000, 95999, 0, 24000)}, 10.0f);
    auto range = DSP::GetPaddedSampleRange(*rect, 48000, 1000000);
    // Half of the 480-sample fade is added on each side, 240 samples.
    EXPECT_EQ(range.min, 47760u);
    EXPECT_EQ(range.max, 96239u);
    // Two polygons: not a rectangle; each 48000 samples long and 24000 Hz high: window 0.05 s.
    const auto shaped = RegionOf({Rect(48000, 95999, 0, 24000), Rect(48000, 95999, 0, 24000)}, 10.0f);
    ASSERT_FLOAT_EQ(shaped->GetAnalysisWindowTime(48000), 0.05f);
    range = DSP::GetPaddedSampleRange(*shaped, 48000, 1000000);
    // The same extent as two polygons is padded by 640 samples on each side instead of 240, so the
    // padding depends on the shape and not only on the fade.
    EXPECT_EQ(range.min, 47360u);
    EXPECT_EQ(range.max, 96639u);
    const auto shortOne = RegionOf({Rect(100, 199, 0, 24000)}, 1000.0f);
    range = DSP::GetPaddedSampleRange(*shortOne, 48000, 1000000);
    // Half of a 1000 ms fade would be 24000 samples, but the region has only 100. The padding is
    // held to a quarter of that length, 25 samples, which also keeps the start above 0.
    EXPECT_EQ(range.min, 75u);
    EXPECT_EQ(range.max, 224u);
    const auto late = RegionOf({Rect(2000, 3000, 0, 24000)}, 1.0f);
    // The audio is 1000 samples long and the region starts at 2000, so the result is an inverted,
    // empty range. Callers must check for that before computing a length from it.
    range = DSP::GetPaddedSampleRange(*late, 48000, 1000);
    EXPECT_GT(range.min, range.max);
    EXPECT_TRUE(DSP::GetPaddedSampleRange(*late, 48000, 0).IsEmpty());
}

} // namespace
