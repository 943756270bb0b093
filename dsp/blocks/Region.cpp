/*
 * Holds a time-frequency selection as polygons and answers what processing asks of it: which
 * samples and frequencies it covers, which analysis window suits it and how far its fades reach.
 * Whole-region bounds come from the ranges kept by the polygon bag, while per-polygon work
 * measures the outer loops directly. Read and Write mirror each other, so a change in the field
 * order of one must be made in the other. SplitRegionByTime cuts a region into pieces;
 * GetPaddedSampleRange then widens the sample range of a piece, with a margin that for
 * non-rectangles follows from the window time and the FFT size.
 */
#include "dsp/blocks/Region.h"

#include "XqBase/Util/DataStream.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace DSP {

namespace {

// Whole doubles to unsigned sample indices, half away from zero; positions before 0 and beyond the
// unsigned range are clamped rather than wrapped.
std::uint64_t ToIndex(double v)
{
    // The negated comparison also catches NaN, which compares false with everything and so becomes
    // 0.
    if (!(v > 0.0))
        return 0;
    // This is 2^64 - 2048, the largest double below 2^64. Converting a double of 2^64 or more to
    // the integer type is undefined, so the test has to come before the cast.
    if (v >= 18446744073709549568.0)
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(std::round(v));
}

// Extent of one loop along x or y. A loop without vertices returns the range as
// default-constructed, which callers must handle as empty.
value_range<double> LoopAxisExtent(const PolygonLoop& loop, bool x)
{
    value_range<double> r;
    for (const FloatPoint& p : loop)
        WidenExtent(r, x ? p.x : p.y);
    return r;
}

// Null for an index outside the bag. Read rejects such indices, but a bag passed to the
// constructor is not checked there, so callers test the result.
const PolygonLoop* LoopAt(const PolygonBag& bag, std::int32_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= bag.loops.size())
        return nullptr;
    return &bag.loops[static_cast<std::size_t>(index)];
}

} // namespace

Region::Region(float fadeTimeMs, float frequencySmoothing)
    : m_fadeTime(fadeTimeMs), m_frequencySmoothing(frequencySmoothing)
{
}

Region::Region(PolygonBag polygons, float fadeTimeMs, float frequencySmoothing)
    : m_polygons(std::move(polygons)), m_fadeTime(fadeTimeMs), m_frequencySmoothing(frequencySmoothing)
{
}

Region::~Region() = default;

void Region::GetBounds(value_range<std::uint64_t>& samples, value_range<float>& frequencies) const
{
    samples = GetSampleRange();
    frequencies = GetFrequencyRange();
}

value_range<std::uint64_t> Region::GetSampleRange() const
{
    const value_range<double>& x = m_polygons.xRange;
    if (x.IsEmpty())
        return {};
    // Rounding inwards keeps just the whole sample positions inside the polygons: x from 10.2 to
    // 20.7 gives 11 to 20. An extent between two samples, 10.2 to 10.8, gives the reversed range
    // 11 to 10, which GetNumSamples counts as 0.
    const double last = std::floor(x.max);
    // A region wholly before sample 0 covers no sample.
    if (last < 0.0)
        return {};
    return {ToIndex(std::max(0.0, std::ceil(x.min))), ToIndex(last)};
}

value_range<float> Region::GetFrequencyRange() const
{
    const value_range<double>& y = m_polygons.yRange;
    if (y.IsEmpty())
        return {};
    return {static_cast<float>(y.min), static_cast<float>(y.max)};
}

std::uint64_t Region::GetNumSamples() const
{
    const value_range<std::uint64_t> r = GetSampleRange();
    return r.min > r.max ? 0 : r.max - r.min + 1;
}

// A rectangle may reach beyond the band and still cover it: at 48000 Hz both 0 to 24000 and -100
// to 30000 qualify, 0 to 23999 does not.
bool Region::CoversAllFrequencies(float sampleRate) const
{
    if (!IsRectangle())
        return false;
    const float nyquist = sampleRate * 0.5f;
    // A negative or NaN rate leaves no band to miss, so the rectangle counts as covering it.
    if (nyquist < 0.0f || std::isnan(nyquist))
        return true;
    const value_range<float> f = GetFrequencyRange();
    return f.min <= f.max && f.min <= 0.0f && nyquist <= f.max;
}

// Stricter than CoversAllFrequencies about the extent, which must equal 0 to half the rate
// exactly, but open to several rectangles. A region without polygons passes, since no polygon
// fails the test.
bool Region::IsTimeSelection(float sampleRate) const
{
    const value_range<double> full{0.0, static_cast<double>(sampleRate * 0.5f)};
    for (std::uint32_t i = 0; i < m_polygons.polygons.size(); ++i) {
        if (!m_polygons.IsAxisAlignedRectangle(i))
            return false;
        const PolygonLoop* outer = LoopAt(m_polygons, m_polygons.polygons[i].outerLoop);
        if (outer == nullptr || !(LoopAxisExtent(*outer, false) == full))
            return false;
    }
    return true;
}

float Region::GetFadeTime() const
{
    return m_fadeTime;
}
void Region::SetFadeTime(float ms)
{
    m_fadeTime = ms;
}
// Edge fade and fade share m_fadeTime, so setting either one changes both.
float Region::GetEdgeFadeTime() const
{
    return m_fadeTime;
}
void Region::SetEdgeFadeTime(float ms)
{
    m_fadeTime = ms;
}
float Region::GetFrequencySmoothing() const
{
    return m_frequencySmoothing;
}
void Region::SetFrequencySmoothing(float amount)
{
    m_frequencySmoothing = amount;
}

void Region::Offset(std::int64_t samples, float hz)
{
    m_polygons.Translate(static_cast<double>(samples), static_cast<double>(hz));
}

bool Region::HasPolygons() const
{
    return !m_polygons.polygons.empty();
}

// The loop count matters as well: a hole or an unreferenced loop makes the region a non-rectangle,
// and so do two adjoining rectangles. RegionRunner then takes its slower mask path.
bool Region::IsRectangle() const
{
    return m_polygons.polygons.size() == 1 && m_polygons.loops.size() == 1 &&
           m_polygons.IsAxisAlignedRectangle(0);
}

bool Region::IsEqual(const Region& other) const
{
    return m_fadeTime == other.m_fadeTime && m_frequencySmoothing == other.m_frequencySmoothing &&
           m_polygons == other.m_polygons;
}

// Copying is deleted, so the clone goes through the constructor, whose by-value parameter takes a
// copy of the polygons.
std::unique_ptr<Region> Region::Clone() const
{
    return std::make_unique<Region>(m_polygons, m_fadeTime, m_frequencySmoothing);
}

// Order in the stream: magic, a zero byte, fade, smoothing; the loop count and for each loop its
// vertex count and x, y pairs; the polygon count and for each polygon its outer loop, inner count
// and inner loops. The magic is kMagic in every case, so a record read without smoothing is
// written back with a smoothing of 0.
bool Region::Write(Util::DataStream& stream) const
{
    try {
        stream << static_cast<std::int32_t>(kMagic) << static_cast<unsigned char>(0) << m_fadeTime
               << m_frequencySmoothing;
        stream << static_cast<std::uint32_t>(m_polygons.loops.size());
        for (const PolygonLoop& loop : m_polygons.loops) {
            stream << static_cast<std::uint32_t>(loop.size());
            for (const FloatPoint& p : loop)
                stream << p.x << p.y;
        }
        stream << static_cast<std::uint32_t>(m_polygons.polygons.size());
        for (const PolygonBag::Polygon& p : m_polygons.polygons) {
            stream << static_cast<std::int32_t>(p.outerLoop)
                   << static_cast<std::uint32_t>(p.innerLoops.size());
            for (std::int32_t inner : p.innerLoops)
                stream << static_cast<std::int32_t>(inner);
        }
        return true;
    } catch (const Util::Exception::DataStreamIO&) {
        return false;
    }
}

std::unique_ptr<Region> Region::Read(Util::DataStream& stream)
{
    try {
        const std::int32_t magic = stream.ReadInt();
        if (magic != kMagic && magic != kMagicWithoutSmoothing)
            return nullptr;
        unsigned char reserved = 0;
        stream >> reserved;
        float fade = 0.0f;
        float smoothing = 0.0f;
        stream >> fade;
        // The form without smoothing has no such field. Reading one would consume the loop count,
        // so the amount stays 0.
        if (magic == kMagic)
            stream >> smoothing;
        if (!std::isfinite(fade) || !std::isfinite(smoothing))
            return nullptr;

        // Every count is checked against the bytes that are left before anything is sized by it,
        // and the lists grow only as their elements arrive.
        const std::uint32_t loopCount = stream.ReadUInt();
        // A loop takes at least the 4 bytes of its vertex count. The product is formed in 64 bits,
        // since 2^30 loops times 4 would wrap to 0 in 32.
        if (static_cast<std::uint64_t>(loopCount) * 4 > stream.Remaining())
            return nullptr;
        std::vector<PolygonLoop> loops;
        for (std::uint32_t l = 0; l < loopCount; ++l) {
            const std::uint32_t vertices = stream.ReadUInt();
            // A vertex is two doubles, 16 bytes.
            if (static_cast<std::uint64_t>(vertices) * 16 > stream.Remaining())
                return nullptr;
            PolygonLoop& loop = loops.emplace_back();
            for (std::uint32_t v = 0; v < vertices; ++v) {
                const double x = stream.ReadDouble();
                const double y = stream.ReadDouble();
                if (!std::isfinite(x) || !std::isfinite(y))
                    return nullptr;
                loop.emplace_back(x, y);
            }
        }
        const std::uint32_t polygonCount = stream.ReadUInt();
        // The smallest polygon is an outer index and an inner count, 8 bytes together.
        if (static_cast<std::uint64_t>(polygonCount) * 8 > stream.Remaining())
            return nullptr;
        std::vector<PolygonBag::Polygon> polygons;
        // The loops precede the polygons in the stream, so each index can be checked as soon as it
        // is read.
        const auto validLoop = [loopCount](std::int32_t k) {
            return k >= 0 && static_cast<std::uint32_t>(k) < loopCount;
        };
        for (std::uint32_t i = 0; i < polygonCount; ++i) {
            PolygonBag::Polygon& p = polygons.emplace_back();
            p.outerLoop = stream.ReadInt();
            const std::uint32_t inner = stream.ReadUInt();
            if (!validLoop(p.outerLoop) || static_cast<std::uint64_t>(inner) * 4 > stream.Remaining())
                return nullptr;
            for (std::uint32_t k = 0; k < inner; ++k) {
                const std::int32_t index = stream.ReadInt();
                if (!validLoop(index))
                    return nullptr;
                p.innerLoops.push_back(index);
            }
        }
        return std::make_unique<Region>(PolygonBag(std::move(polygons), std::move(loops)), fade, smoothing);
    } catch (const Util::Exception::DataStreamIO&) {
        return nullptr;
    }
}

void Region::Print() const
{
    std::printf("PolyRegion: ");
    for (std::size_t i = 0; i < m_polygons.polygons.size(); ++i) {
        const PolygonBag::Polygon& p = m_polygons.polygons[i];
        std::printf("\tPoly %d edgeloops: %d", static_cast<int>(i), p.outerLoop);
        for (std::int32_t inner : p.innerLoops)
            std::printf(",%d", inner);
        std::printf("\n");
    }
    for (std::size_t k = 0; k < m_polygons.loops.size(); ++k) {
        std::printf("\t edge loop %d vertices: ", static_cast<int>(k));
        bool first = true;
        for (const FloatPoint& p : m_polygons.loops[k]) {
            // The %a format prints the exact binary value in hexadecimal, so close vertices stay
            // distinguishable.
            std::printf(first ? "%a,%a" : " %a,%a", p.x, p.y);
            first = false;
        }
        std::printf("\n");
    }
}

float Region::GetAnalysisWindowTime(float sampleRate) const
{
    if (m_polygons.polygons.empty())
        return 0.05f;
    const auto a = static_cast<double>(sampleRate * 0.8f);
    float sum = 0.0f;
    for (const PolygonBag::Polygon& p : m_polygons.polygons) {
        // Stands in for an outer loop that does not exist, so width and height both come out as 0.
        static const PolygonLoop kEmpty;
        const PolygonLoop* outer = LoopAt(m_polygons, p.outerLoop);
        const value_range<double> xr = LoopAxisExtent(outer ? *outer : kEmpty, true);
        const value_range<double> yr = LoopAxisExtent(outer ? *outer : kEmpty, false);
        const double width = xr.max >= xr.min ? xr.max - xr.min : 0.0;
        const double height = yr.max >= yr.min ? yr.max - yr.min : 0.0;
        const auto timeFactor = static_cast<float>(std::max(1.0, a / width));
        const auto freqFactor =
            static_cast<float>(std::max(1.0, 32.0 / (height * static_cast<double>(0.05f))));
        float t = freqFactor * 0.05f / timeFactor;
        // A polygon without width or height has no meaningful window: the shortest one.
        if (std::isnan(t) || t < 0.001f)
            t = 0.001f;
        else if (t > 2.0f)
            t = 2.0f;
        sum += t;
    }
    return sum / static_cast<float>(m_polygons.polygons.size());
}

std::vector<std::shared_ptr<Region>> SplitRegionByTime(std::shared_ptr<Region> region, std::uint32_t maxGap)
{
    std::vector<std::shared_ptr<Region>> out;
    if (!region)
        return out;
    const PolygonBag& bag = region->GetPolygons();
    std::vector<PolygonTimeSpan> spans;
    for (std::uint32_t i = 0; i < bag.polygons.size(); ++i) {
        const PolygonLoop* outer = LoopAt(bag, bag.polygons[i].outerLoop);
        if (outer == nullptr)
            continue;
        const value_range<double> xr = LoopAxisExtent(*outer, true);
        // First 1 and last 0 mark an empty span; it remains in place for an outer loop without
        // vertices.
        PolygonTimeSpan span{i, 1, 0};
        if (!xr.IsEmpty()) {
            span.first = ToIndex(std::ceil(xr.min));
            span.last = ToIndex(std::floor(xr.max));
        }
        spans.push_back(span);
    }
    // Grouping compares neighbours, so the spans must be in order of start. The stable sort keeps
    // polygons with the same start in their original order.
    std::stable_sort(spans.begin(), spans.end(),
                     [](const PolygonTimeSpan& a, const PolygonTimeSpan& b) { return a.first < b.first; });
    for (std::size_t start = 0; start < spans.size();) {
        std::size_t end = start + 1;
        // With maxGap 100 and spans 0-500, 600-900 and 1200-1500, 500 + 100 reaches 600 and joins
        // the first two, while 900 + 100 falls short of 1200, so the third begins a new group.
        while (end < spans.size() && spans[end - 1].last + maxGap >= spans[end].first)
            ++end;
        std::vector<PolygonBag::Polygon> polygons;
        std::vector<PolygonLoop> loops;
        for (std::size_t s = start; s < end; ++s) {
            const PolygonBag::Polygon& source = bag.polygons[spans[s].polygon];
            PolygonBag::Polygon& p = polygons.emplace_back();
            // The new bag holds just the loops of this group, so indices are renumbered to the
            // position at which each loop is appended.
            p.outerLoop = static_cast<std::int32_t>(loops.size());
            loops.push_back(*LoopAt(bag, source.outerLoop));
            for (std::int32_t inner : source.innerLoops) {
                // Inner indices that name no loop are dropped rather than copied.
                if (const PolygonLoop* l = LoopAt(bag, inner)) {
                    p.innerLoops.push_back(static_cast<std::int32_t>(loops.size()));
                    loops.push_back(*l);
                }
            }
        }
        out.push_back(std::make_shared<Region>(PolygonBag(std::move(polygons), std::move(loops)),
                                               region->GetEdgeFadeTime(), region->GetFrequencySmoothing()));
        start = end;
    }
    return out;
}

std::uint32_t GetAnalysisFFTSize(float windowTime, float sampleRate)
{
    const float w = (windowTime * 0.7f) * sampleRate;
    std::uint32_t n = 8;
    // A window of 0.05 s at 48000 Hz gives w = 1680 and n = 2048. The bound at 2^31 keeps the
    // doubling from wrapping to 0, which would never end the loop.
    while (w > static_cast<float>(n) && n < (1u << 31))
        n *= 2;
    return n;
}

value_range<std::uint64_t> GetPaddedSampleRange(const Region& region, float sampleRate,
                                                std::uint64_t totalLength)
{
    const value_range<std::uint64_t> range = region.GetSampleRange();
    const std::uint64_t first = range.min;
    const std::uint64_t len = range.min <= range.max ? range.max - range.min + 1 : 0;
    const std::uint64_t fade = ToIndex(static_cast<double>((region.GetEdgeFadeTime() * 0.001f) * sampleRate));
    // Half the length at most, so that the fades at both ends do not overlap.
    const std::uint64_t limit = std::min(fade, len / 2);
    std::uint64_t pad = 0;
    if (region.IsRectangle()) {
        // Half of the fade lies outside the region and half inside. With 10 ms at 48000 Hz the
        // fade is 480 samples and pad 240, so samples 10000 to 57999 widen to 9760 to 58239.
        pad = limit / 2;
    } else {
        const std::uint32_t n = GetAnalysisFFTSize(region.GetAnalysisWindowTime(sampleRate), sampleRate);
        const std::uint64_t hop = n / 8;
        // Counts the fade in quarter hops, as RunRegionPiece does for its mask smoother; the two
        // formulas must stay in step. For n = 2048 and a limit of 480: hop 256, q = round(1920 /
        // 256) = 8, pad = 256 * 10 / 4 = 640.
        const std::uint64_t q =
            ToIndex(static_cast<double>(static_cast<float>(limit * 4) / static_cast<float>(hop)));
        pad = (hop * (q + 2)) / 4;
    }
    const std::uint64_t end = std::min(first + len + pad, totalLength);
    // Nothing to process in an empty clip.
    if (end == 0)
        return {};
    // The start is held at 0 because the unsigned subtraction would wrap. A region far enough
    // beyond the clip yields min above max, which users of the range take as empty.
    return {first < pad ? 0 : first - pad, end - 1};
}

} // namespace DSP
