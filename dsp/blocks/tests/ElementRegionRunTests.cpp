/*
 * Checks that an element can be run over a region of stored audio and that only the samples inside
 * the region change. RunRegionProcessing pulls input through the job's Read, passes it to the
 * element and returns the result through Write, while the job records the settings and status text
 * it is given. HalfGain makes processed samples easy to predict, and Listener stands for an
 * element that leaves audio alone.
 */
#include "dsp/blocks/ElementRegionRun.h"
#include "tools/testsupport/TestElementHost.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class HalfGain : public DSP::ElementImpl {
public:
    explicit HalfGain(DSP::ElementHost* host)
        : DSP::ElementImpl(host, "Half Gain", 48000.0f, static_cast<DSP::ChannelConfig>(0), Options())
    {
    }
    // Starts below any real position, so a run that never supplies a valid one fails the range
    // check.
    std::int64_t lastPosition = -1;

protected:
    void ProcessInPlaceInternal(std::uint32_t n, float** channels) override
    {
        const DSP::TimelineInfo info = GetTimelineInfo();
        // Each call overwrites the value, so the position of the last processed block remains.
        if (info.samplePosition.valid)
            lastPosition = info.samplePosition.value;
        for (std::uint32_t i = 0; i < n; ++i)
            channels[0][i] *= 0.5f;
    }
};

class Listener : public DSP::ElementImpl {
public:
    explicit Listener(DSP::ElementHost* host)
        : DSP::ElementImpl(host, "Listener", 48000.0f, static_cast<DSP::ChannelConfig>(0), Options())
    {
    }

protected:
    // This answer is what ElementRegionRunElement is expected to pass on; HalfGain keeps the
    // default, which the test expects to be true.
    bool ModifiesAudio() const override { return false; }
};

TEST(ElementRegionRun, AnElementThatOnlyListensIsNotWrittenBack)
{
    XqTest::TestElementHost host;
    HalfGain writer(&host);
    Listener listener(&host);
    EXPECT_TRUE(DSP::ElementRegionRunElement(writer).ModifiesAudio());
    EXPECT_FALSE(DSP::ElementRegionRunElement(listener).ModifiesAudio());
}

// Serves one channel from memory. Reads come from `source` and writes go to `audio`, so input that
// is read again after a write is still unprocessed.
class OneChannelJob : public DSP::RegionJob {
public:
    explicit OneChannelJob(std::shared_ptr<DSP::Region> region) : m_region(std::move(region))
    {
        for (std::size_t i = 0; i < audio.size(); ++i)
            audio[i] = std::sin(0.01f * static_cast<float>(i));
        source = audio;
    }
    std::uint64_t GetLength() override { return audio.size(); }
    void GetSpan(std::uint64_t& start, std::uint64_t& length) override
    {
        start = 0;
        length = audio.size();
    }
    std::shared_ptr<DSP::Region> GetRegion() override { return m_region; }
    void SetRunSettings(std::int32_t c, bool f) override
    {
        count = c;
        flag = f;
    }
    bool Read(std::uint64_t start, std::uint32_t n, float** d) override
    {
        // There is no range check: start + n must stay within the 20000 samples, here and in
        // Write.
        std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(start), n, d[0]);
        return true;
    }
    bool Write(std::uint64_t start, std::uint32_t n, float** s) override
    {
        std::copy_n(s[0], n, audio.begin() + static_cast<std::ptrdiff_t>(start));
        return true;
    }
    bool IsCancelled() override { return false; }
    void SetProgress(float) override {}
    void SetStatusText(const char* text) override { status = text; }
    bool HasAuxInput() override { return false; }
    void ReadAuxInput(DSP::MultichannelBuffer&, std::uint64_t, std::uint32_t) override {}

    std::vector<float> audio = std::vector<float>(20000), source;
    std::int32_t count = 0;
    bool flag = false;
    std::string status;

private:
    std::shared_ptr<DSP::Region> m_region;
};

TEST(ElementRegionRun, RunsAnElementOverARegion)
{
    XqTest::TestElementHost host;
    HalfGain element(&host);
    auto region = std::make_shared<DSP::Region>(0.0f, 0.0f);
    // The x values are sample positions, and the loop is closed by repeating its first point. The
    // height reaches 24000, half the 48000 Hz rate, so the region spans the whole spectrum.
    region->GetPolygons().AddPolygonLoop({{5000, 0}, {9999, 0}, {9999, 24000}, {5000, 24000}, {5000, 0}});
    OneChannelJob job(region);
    ASSERT_TRUE(DSP::RunRegionProcessing(element, job));
    EXPECT_EQ(job.count, 32);
    EXPECT_TRUE(job.flag);
    EXPECT_EQ(job.status, "Running Half Gain");
    for (std::size_t i = 0; i < job.audio.size(); ++i) {
        // Both end samples belong to the region, which makes 5000 halved samples. Halving is exact
        // in floating point here, so the comparison needs no tolerance.
        const float want = (i >= 5000 && i <= 9999) ? job.source[i] * 0.5f : job.source[i];
        ASSERT_EQ(job.audio[i], want) << i;
    }
    // The element saw the transport at the frames it processed.
    EXPECT_GE(element.lastPosition, 5000);
    EXPECT_LE(element.lastPosition, 9999);
}

} // namespace
