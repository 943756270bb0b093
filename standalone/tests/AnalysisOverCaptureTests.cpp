#include "PluginCore/Plugin/FloatingPointMode.h"
#include "controller/Trackable.h"
#include "dsp/chain/AudioRecorder.h"
#include "dsp/chain/CircularAudioRecorder.h"
#include "dsp/chain/DSPSet.h"
#include "dsp/fft/IIRFilter.h"
#include "dsp/host/StandaloneElementHost.h"
#include "dsp/meters/CorrelationMeter.h"
#include "dsp/meters/CrestFactorMeter.h"
#include "dsp/meters/LoudnessMeter.h"
#include "dsp/meters/MeterResultDelegate.h"
#include "dsp/meters/ResultBase.h"
#include "dsp/meters/SmoothAudioStreamer.h"
#include "dsp/meters/VocalsLUFSDetector.h"
#include "standalone/SystemAudioDevice.h"
#include "tools/testsupport/EnvScope.h"
#include "tools/testsupport/PulseServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace AnalysisOverCaptureTests {

namespace {

using XqCore::Private::String;

// The program's seven analysis modules process what the capture thread delivers while the UI
// thread changes a parameter and services the modules' command queues (a race test under TSan).
TEST(AnalysisOverCaptureThreaded, SevenModulesProcessCapturedBlocksWhileTheUIPostsCommands)
{
    PulseTest::PulseServer server({{"s44", 44100}});
    XQ_SKIP_WITHOUT_PULSE(server);
    XqTest::EnvScope address("PULSE_SERVER", server.Address());

    Neuron::ElementHostImpl host;
    DSP::DSPSet set(&host, 1);
    set.CreateModules(48000.0f, DSP::kConfigStereo);
    host.SetReconfiguring(false);
    ASSERT_FALSE(set.IsFailed());
    const std::vector<DSP::Element*> modules = {
        set.GetAnalysisCircularAudioRecorder(), set.GetSystemAudioRecorder(), set.GetSmoothAudioStreamer(),
        set.GetCrestFactorMeter(), set.GetVocalsLUFSDetector(), set.GetLoudnessMeter(), set.GetPhaseMeter()};
    for (DSP::Element* module : modules)
        ASSERT_NE(module, nullptr);

    std::atomic<std::uint64_t> blocks{0};
    {
        Plumbline::SystemAudioDevice device(
            [&](DSP::MultichannelBufferRef<float> block) {
                float* channels[2] = {block.ChannelPointers()[0], block.ChannelPointers()[1]};
                for (DSP::Element* module : modules)
                    module->ProcessInPlace(block.frames, channels);
                blocks.fetch_add(1, std::memory_order_relaxed);
            },
            8192, 48000);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(6);
        int step = 0;
        while (blocks.load() < 40 && std::chrono::steady_clock::now() < deadline) {
            if (step % 20 == 0)
                server.Wake("s44");
            set.GetCrestFactorMeter()->SetParamValueByID(DSP::UIThread, String("Crossover Frequency"),
                                                         DSP::ParamValue(100.0f + static_cast<float>(step % 50)));
            set.ServiceCommandQueues();
            device.UpdateLoadStatus();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ++step;
        }
    }
    EXPECT_GE(blocks.load(), 40u);
    set.ServiceCommandQueues();
}

// Every value a meter publishes, in order, with the frames it covers and its channel.
struct Published {
    float value;
    std::uint32_t frames;
    std::uint32_t channel;
    bool valid;

    bool operator==(const Published& other) const
    {
        return std::memcmp(&value, &other.value, sizeof(float)) == 0 && frames == other.frames &&
               channel == other.channel && valid == other.valid;
    }
};

template <typename Result> class Collector : public Trackable {
public:
    explicit Collector(DSP::Meter::MeterResultDelegate<Result>& provider) : m_provider(provider)
    {
        provider.resultsSignal.Connect(*this, [this](boost::any*, const std::vector<Result*>& batch) {
            for (const Result* r : batch)
                results.push_back({r->fValue, r->uSampleFrames, r->channel.value_or(0), IsValid(*r)});
        });
        provider.AddSubscriber();
    }
    ~Collector() { m_provider.RemoveSubscriber(); }

    std::vector<Published> results;

private:
    static bool IsValid(const DSP::Meter::SingleValueResult&) { return true; }
    static bool IsValid(const Plumbline::ExtendedSingleValueResult& r) { return r.isValid; }

    DSP::Meter::MeterResultDelegate<Result>& m_provider;
};

// The program's modules fed as the capture feeds them, with the values of four meters kept.
struct Analysis {
    Analysis() : set(&host, 1)
    {
        set.CreateModules(48000.0f, DSP::kConfigStereo);
        host.SetReconfiguring(false);
        modules = {set.GetAnalysisCircularAudioRecorder(), set.GetSystemAudioRecorder(), set.GetSmoothAudioStreamer(),
                   set.GetCrestFactorMeter(),              set.GetVocalsLUFSDetector(),  set.GetLoudnessMeter(),
                   set.GetPhaseMeter()};
        crest = std::make_unique<Collector<DSP::Meter::SingleValueResult>>(set.GetCrestFactorMeter()->GetResultDelegate());
        vocals = std::make_unique<Collector<Plumbline::ExtendedSingleValueResult>>(
            *set.GetVocalsLUFSDetector()->GetResultDelegate());
        loudness = std::make_unique<Collector<Plumbline::ExtendedSingleValueResult>>(
            set.GetLoudnessMeter()->GetResultDelegate());
        phase =
            std::make_unique<Collector<Plumbline::ExtendedSingleValueResult>>(set.GetPhaseMeter()->GetResultDelegate());
    }

    // `left` and `right` from `start`, in blocks of `block` frames (the last one shorter).
    void Feed(const std::vector<float>& left, const std::vector<float>& right, std::size_t start, std::size_t count,
              std::uint32_t block)
    {
        std::vector<float> l(block), r(block);
        for (std::size_t at = start; at < start + count; at += block) {
            const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(block, start + count - at));
            std::copy_n(left.begin() + static_cast<std::ptrdiff_t>(at), n, l.begin());
            std::copy_n(right.begin() + static_cast<std::ptrdiff_t>(at), n, r.begin());
            float* channels[2] = {l.data(), r.data()};
            for (DSP::Element* module : modules)
                module->ProcessInPlace(n, channels);
            set.ServiceCommandQueues();
        }
    }

    std::vector<std::vector<Published>*> Results()
    {
        return {&crest->results, &vocals->results, &loudness->results, &phase->results};
    }

    Neuron::ElementHostImpl host;
    DSP::DSPSet set;
    std::vector<DSP::Element*> modules;
    std::unique_ptr<Collector<DSP::Meter::SingleValueResult>> crest;
    std::unique_ptr<Collector<Plumbline::ExtendedSingleValueResult>> vocals;
    std::unique_ptr<Collector<Plumbline::ExtendedSingleValueResult>> loudness;
    std::unique_ptr<Collector<Plumbline::ExtendedSingleValueResult>> phase;
};

// Two seconds of correlated stereo noise, a silence as long as the capture waits before its longer
// blocks and four seconds more, then two seconds of noise again.
struct MusicSilenceMusic {
    explicit MusicSilenceMusic(unsigned seed) : left(2 * music + silence, 0.0f), right(left.size(), 0.0f)
    {
        std::mt19937 random(seed);
        std::normal_distribution<float> normal(0.0f, 0.2f);
        for (std::size_t i = 0; i < left.size(); ++i) {
            if (i >= music && i < music + silence)
                continue;
            left[i] = normal(random);
            right[i] = 0.5f * left[i] + normal(random) * 0.5f;
        }
    }

    static constexpr std::size_t rate = 48000;
    static constexpr std::size_t music = 2 * rate;
    static constexpr std::size_t quiet = Plumbline::SystemAudioDevice::kQuietAfterMs * rate / 1000;
    static constexpr std::size_t silence = quiet + 4 * rate;
    std::vector<float> left;
    std::vector<float> right;
};

// Every value the modules of `a` published is the same, bit for bit and in order, as those of `b`.
void ExpectSamePublished(Analysis& a, Analysis& b)
{
    const std::vector<std::vector<Published>*> x = a.Results();
    const std::vector<std::vector<Published>*> y = b.Results();
    for (std::size_t m = 0; m < x.size(); ++m) {
        SCOPED_TRACE(m);
        ASSERT_EQ(x[m]->size(), y[m]->size());
        for (std::size_t i = 0; i < x[m]->size(); ++i)
            ASSERT_TRUE((*x[m])[i] == (*y[m])[i]) << i << ": " << (*x[m])[i].value << " " << (*y[m])[i].value;
    }
}

// Silence reaches the modules in the capture's longer blocks once it has lasted as long as the
// device waits: the meters then publish the same values as with 10 ms blocks, and after the music
// resumes every value they publish is the same bit for bit, so nothing of the longer blocks shows.
// (Longer blocks from the first silent one on would leave a trace in the loudness meter's values.)
TEST(AnalysisOverCaptureThreaded, MetersAfterALongSilenceDoNotDependOnTheBlocksThatCarriedIt)
{
    const MusicSilenceMusic signal(5);
    const std::size_t music = signal.music;
    const std::size_t quiet = signal.quiet;
    const std::size_t silence = signal.silence;
    const std::vector<float>& left = signal.left;
    const std::vector<float>& right = signal.right;
    Analysis shortBlocks;
    Analysis longBlocks;
    for (Analysis* a : {&shortBlocks, &longBlocks}) {
        a->Feed(left, right, 0, music, 480);
        a->Feed(left, right, music, quiet, 480);
        a->Feed(left, right, music + quiet, silence - quiet, a == &shortBlocks ? 480 : 4096);
    }
    const std::vector<std::vector<Published>*> s = shortBlocks.Results();
    const std::vector<std::vector<Published>*> l = longBlocks.Results();
    for (std::size_t m = 0; m < s.size(); ++m) {
        SCOPED_TRACE(m);
        ASSERT_EQ(s[m]->empty(), l[m]->empty());
        if (s[m]->empty())
            continue; // the vocal detector without its model publishes nothing
        // At rest by the end of the silence: the last values agree but for the frames they cover.
        Published last = l[m]->back();
        last.frames = s[m]->back().frames;
        EXPECT_TRUE(last == s[m]->back()) << l[m]->back().value << " " << s[m]->back().value;
    }
    for (std::size_t m = 0; m < s.size(); ++m) {
        s[m]->clear();
        l[m]->clear();
    }
    shortBlocks.Feed(left, right, music + silence, music, 480);
    longBlocks.Feed(left, right, music + silence, music, 480);
    ExpectSamePublished(shortBlocks, longBlocks);
}

// In the processing mode of the capture (denormals flushed), the filters' histories decay to zero
// in a long silence, and blocks of zeros then take no recursion. The same modules with that
// shortcut off publish the same values bit for bit, in the music, through the silence in 10 ms
// and then longer blocks, and after the music resumes.
TEST(AnalysisOverCaptureThreaded, MetersPublishWhatTheFiltersFullRecursionGivesThroughALongSilence)
{
    const MusicSilenceMusic signal(6);
    const std::size_t music = signal.music;
    const std::size_t quiet = signal.quiet;
    const std::size_t silence = signal.silence;
    const std::vector<float>& left = signal.left;
    const std::vector<float>& right = signal.right;
    Analysis shortcut;
    Analysis full;
    for (Analysis* a : {&shortcut, &full}) {
        const ScopedProcessingFloatMode mode;
        DSP::IIRFilter::SetZeroShortcut(a == &shortcut);
        a->Feed(left, right, 0, music, 480);
        a->Feed(left, right, music, quiet, 480);
        a->Feed(left, right, music + quiet, silence - quiet, 4096);
        a->Feed(left, right, music + silence, music, 480);
    }
    DSP::IIRFilter::SetZeroShortcut(true);
    ExpectSamePublished(shortcut, full);
}

} // namespace

} // namespace AnalysisOverCaptureTests
