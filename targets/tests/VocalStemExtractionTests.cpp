/*
 * Checks that vocal stem extraction returns the vocals at the right level and position, keeps
 * partial output when cancelled, and reports an absent model or runner. A guard object installs a
 * small fake model file and a runner factory that splits each bin in fixed proportions, so the
 * expected stem is simply the input times a constant. Both installations are process-wide and are
 * undone when the guard goes, which the failure test depends on.
 */
#include "targets/VocalStemExtraction.h"

#include "XqBase/Util/ResourceManager.h"
#include "ml/SourceSeparator.h"
#include "ml/tests/FakeSeparationRunner.h"
#include "targets/ReferenceAnalysisTasks.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <random>
#include <vector>

namespace {

// The seed is fixed, so equal arguments give equal audio, while the channels differ because they
// draw from one generator in turn. The pointer array limits the layout to 8 channels.
std::shared_ptr<Tavi::AudioCache> Noise(DSP::ChannelConfig layout, std::int64_t frames, float rate = 44100.0f)
{
    const std::uint32_t channels = DSP::GetNumChannels(layout);
    auto cache = std::make_shared<Tavi::AudioCache>(rate, layout, frames);
    std::mt19937 random(11);
    std::normal_distribution<float> gauss(0.0f, 0.2f);
    std::vector<std::vector<float>> audio(channels, std::vector<float>(static_cast<std::size_t>(frames)));
    const float* pointers[8];
    for (std::uint32_t c = 0; c < channels; ++c) {
        for (float& v : audio[c])
            v = gauss(random);
        pointers[c] = audio[c].data();
    }
    cache->Append(DSP::MultichannelBufferView<const float>(channels, static_cast<std::uint32_t>(frames), pointers), 0);
    return cache;
}

// A stand-in model file in an override folder and a runner factory for it: the vocals take 0.6
// of every bin, the other stems 0.4 between them.
class FourStemModel {
public:
    FourStemModel()
    {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // anything can load it.
        std::ofstream(m_folder.Path() + "/4stems.tflite") << "stand-in";
        Util::ResourceManager::Instance().SetOverrideFolder(Util::String(m_folder.Path()));
        FakeRunnerConfig config;
        config.bins = 64;
        config.fractions = {{0.6f, 0.6f}, {0.2f, 0.2f}, {0.1f, 0.1f}, {0.1f, 0.1f}};
        // The configuration is captured by value because the factory outlives this constructor.
        // The check inside shows that the bytes of the override file are what reaches the runner.
        SourceSepTFLite::SetModelRunnerFactory([config](std::span<const std::byte> model, std::int32_t threads) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(model.data()), model.size()), "stand-in");
            EXPECT_GE(threads, 1);
            return std::make_unique<FakeSeparationRunner>(config);
        });
    }
    ~FourStemModel()
    {
        // Both global settings are withdrawn here, before m_folder is destroyed.
        SourceSepTFLite::SetModelRunnerFactory({});
        Util::ResourceManager::Instance().SetOverrideFolder(Util::String());
    }

    // The vocal share with its mask exponent. The model has two channels; a mono stream's estimate
    // is the sum of both, which the exponent does not scale away.
    static double VocalShare(std::uint32_t channels)
    {
        const double scale = channels == 1 ? 2.0 : 1.0;
        // Only the vocals get the exponent. In stereo 0.6 becomes 0.562 and the share is 0.562 /
        // 0.962 = 0.584; in mono 1.2 becomes 1.228 and the share is 1.228 / 2.028 = 0.606.
        const double vocals = std::pow(0.6 * scale, 1.128);
        return vocals / (vocals + 0.4 * scale);
    }

private:
    XqTest::TempFolder m_folder;
};

std::vector<float> Channel(const Tavi::AudioCache& cache, std::uint32_t channel)
{
    const auto frames = static_cast<std::uint32_t>(cache.GetNumSamples());
    DSP::MultichannelBuffer buffer(cache.GetNumChannels(), frames);
    cache.Read(DSP::MultichannelBufferView<float>(buffer), 0);
    // Copies the samples out, since the buffer is released on return.
    return std::vector<float>(buffer.channelPointers[channel], buffer.channelPointers[channel] + frames);
}

} // namespace

TEST(VocalStemExtraction, GivesTheVocalStemAlignedWithTheInput)
{
    const FourStemModel model;
    struct Case {
        DSP::ChannelConfig layout;
        std::int64_t frames;
    };
    // A few seconds of stereo, and mono shorter than one block.
    for (const Case c : {Case{DSP::kConfigStereo, 3 * 44100 + 17}, Case{DSP::kConfigMono, 500}}) {
        const auto input = Noise(c.layout, c.frames);
        const auto stem = Referencing::ExtractVocalStem(std::make_shared<Tavi::AudioCacheReader>(input), {});
        ASSERT_NE(stem, nullptr);
        EXPECT_EQ(stem->GetNumSamples(), c.frames);
        EXPECT_EQ(stem->GetChannelConfig(), c.layout);
        EXPECT_EQ(stem->GetSamplingRate(), 44100.0f);
        const double share = FourStemModel::VocalShare(input->GetNumChannels());
        for (std::uint32_t ch = 0; ch < input->GetNumChannels(); ++ch) {
            const std::vector<float> x = Channel(*input, ch);
            const std::vector<float> y = Channel(*stem, ch);
            double error = 0, power = 0;
            for (std::size_t i = 0; i < x.size(); ++i) {
                const double expected = x[i] * share;
                error += (y[i] - expected) * (y[i] - expected);
                power += expected * expected;
            }
            // The error energy must stay under a ten-millionth of the expected energy. This also
            // tests alignment: noise shifted by a single sample would give an error about 3 dB
            // above the signal.
            EXPECT_LT(10 * std::log10(error / power), -70.0) << c.frames << " channel " << ch;
        }
    }
}

TEST(VocalStemExtraction, CancellingKeepsWhatWasMade)
{
    const FourStemModel model;
    int blocks = 0;
    const auto stem = Referencing::ExtractVocalStem(
        std::make_shared<Tavi::AudioCacheReader>(Noise(DSP::kConfigStereo, 44100)), [&] {
            // Calls 1 to 20 continue and call 21 cancels, well before the 44 blocks that 44100
            // frames need. The length expected below is 20480 - 8192 = 12288 frames.
            return ++blocks > 20 ? Tavi::CancelTaskStatus::Cancel : Tavi::CancelTaskStatus::Continue;
        });
    // 20 blocks of 1024 frames less the latency: the 4096-point FFT and the stand-in's 4 frames.
    EXPECT_EQ(stem->GetNumSamples(), 20 * 1024 - (4096 + 4 * 1024));
}

TEST(VocalStemExtraction, FailsVisiblyWithoutTheModelOrARunner)
{
    const auto reader = std::make_shared<Tavi::AudioCacheReader>(Noise(DSP::kConfigStereo, 4096));
    // This part needs no runner factory to be installed, so it must come before the guard below is
    // created.
    try {
        Referencing::ExtractVocalStem(reader, {});
        ADD_FAILURE() << "stems without a runner";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("not available"), std::string::npos) << e.what();
    }
    {
        // With the factory in place and the override withdrawn, the exception comes from the
        // absent model. Leaving this scope removes the factory again before the task runs.
        const FourStemModel model;
        Util::ResourceManager::Instance().SetOverrideFolder(Util::String()); // the model is gone
        EXPECT_THROW(Referencing::ExtractVocalStem(reader, {}), std::runtime_error);
    }
    // The task ends abandoned instead of handing on a stem that is not one.
    Util::TaskQueue queue(true);
    auto task = Referencing::runExtractAcapellaAsync(queue, reader);
    // The result is read only after the queue has drained, so a null result means failure and not
    // a task still pending.
    queue.WaitForAll();
    EXPECT_EQ(task->TryGetResult(), nullptr);
    EXPECT_TRUE(task->IsAbandoned());
}
