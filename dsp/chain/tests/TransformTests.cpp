#include "XqBase/common/BufferProfiler.h"
#include "dsp/chain/DSPSet.h"
#include "dsp/chain/OnnxRuntimeLocation.h"
#include "dsp/chain/SimpleGain.h"
#include "dsp/chain/Transform.h"
#include "dsp/chain/tests/ChainFixture.h"
#include "dsp/eq/EQElement.h"
#include "tools/testsupport/AllocationCounter.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace {

using DSP::DSPSet;
using XqCore::Private::String;

// Records what every module is handed, and the first frames of the buffer as the module sees it.
class ProbeTransform : public DSP::Transform {
public:
    struct Visit {
        DSP::Element* module;
        std::uint32_t frames;
        float** channels;
        std::vector<float> left;
    };
    using Transform::Transform;

    std::vector<Visit> visits;

protected:
    void ProcessModule(DSP::Element& module, std::uint32_t frames, float** channels) override
    {
        visits.push_back({&module, frames, channels, std::vector<float>(channels[0], channels[0] + frames)});
        Transform::ProcessModule(module, frames, channels);
    }
};

struct Stereo {
    explicit Stereo(std::uint32_t frames, unsigned seed = 1) : left(frames), right(frames)
    {
        Fill(seed);
        pointers = {left.data(), right.data()};
    }
    // In place, without allocating.
    void Fill(unsigned seed)
    {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> d(-0.5f, 0.5f);
        for (std::size_t i = 0; i < left.size(); ++i) {
            left[i] = d(rng);
            right[i] = d(rng);
        }
    }
    std::vector<float> left, right;
    std::array<float*, 2> pointers;
};

struct TransformThreadedFixture : ::testing::Test {
    TransformThreadedFixture() { DSP::SetOnnxRuntimeLibraryPath(""); }

    template <class T = DSP::Transform> std::unique_ptr<T> Make()
    {
        plugin.host.SetInSetupState(true);
        auto transform = std::make_unique<T>(&plugin);
        plugin.host.SetInSetupState(false);
        return transform;
    }
    void Reconfigure(DSP::Transform& transform, float rate)
    {
        plugin.rate = rate;
        plugin.host.SetInSetupState(true);
        transform.SetAudioConfiguration(rate, plugin.config);
        plugin.host.SetInSetupState(false);
    }
    void Block(DSP::Transform& transform, Stereo& audio, std::uint32_t frames)
    {
        DSP::ProcessCallScope call(plugin.host, nullptr);
        transform.ProcessSubBlock(frames, audio.pointers.data());
    }

    ChainTest::FakePlugin plugin;
};

TEST_F(TransformThreadedFixture, EveryModuleGetsTheSameBlockInProcessingOrder)
{
    auto transform = Make<ProbeTransform>();
    DSPSet& set = *transform->GetDSPSet();
    // A loud band, so the equalized signal differs from the input.
    set.GetEQ()->SetParamValueByID(DSP::UIThread, "Band 0 Enable", DSP::ParamValue(true));
    set.GetEQ()->SetParamValueByID(DSP::UIThread, "Band 0 Gain", DSP::ParamValue(12.0f));
    set.GetEQ()->SetParamValueByID(DSP::UIThread, "Band 0 Frequency", DSP::ParamValue(1000.0f));

    Stereo audio(480);
    for (int i = 0; i < 50; ++i) {
        audio.Fill(7 + i);
        transform->visits.clear();
        Block(*transform, audio, 480);
    }
    const auto& order = DSP::Transform::ProcessingOrder();
    ASSERT_EQ(transform->visits.size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        const auto& visit = transform->visits[i];
        EXPECT_EQ(visit.module, set.GetElementPtr(order[i])) << order[i];
        EXPECT_EQ(visit.frames, 480u) << order[i];
        EXPECT_EQ(visit.channels, audio.pointers.data()) << order[i];
    }
    // The recorder and the EQ see the host's input; the meters after it see the equalized signal.
    EXPECT_EQ(std::string(order[0]), "System Audio Recorder");
    EXPECT_EQ(std::string(order[1]), "EQ");
    const Stereo last(480, 7 + 49);
    EXPECT_EQ(transform->visits[0].left, last.left);
    EXPECT_EQ(transform->visits[1].left, last.left);
    EXPECT_NE(transform->visits[2].left, last.left);
    for (std::size_t i = 3; i < 9; ++i)
        EXPECT_EQ(transform->visits[i].left, transform->visits[2].left) << order[i];
    // The output gain comes last; at 0 dB the audio leaves as the audition stages left it.
    EXPECT_EQ(std::string(order[10]), "Simple Gain");
}

// Every module starts from its defaults: nothing silences or changes the audio on its way through.
TEST_F(TransformThreadedFixture, AtDefaultsTheChainPassesTheAudioThrough)
{
    auto transform = Make();
    Stereo audio(512);
    double worst = 0.0, energy = 0.0;
    for (int i = 0; i < 100; ++i) {
        audio.Fill(40 + i);
        const std::vector<float> in = audio.left;
        Block(*transform, audio, 512);
        for (std::size_t k = 0; k < in.size(); ++k) {
            worst = std::max(worst, std::abs(static_cast<double>(audio.left[k]) - in[k]));
            energy += static_cast<double>(audio.left[k]) * audio.left[k];
        }
    }
    EXPECT_GT(energy, 100.0);
    EXPECT_LT(worst, 1e-5);
}

// A replacement that failed midway leaves modules of two configurations: none of them runs until
// the next complete configuration.
TEST_F(TransformThreadedFixture, AFailedReconfigurationLeavesTheAudioAlone)
{
    auto transform = Make();
    DSPSet& set = *transform->GetDSPSet();
    set.GetSimpleGain()->SetParamValueByID(DSP::UIThread, "Gain(dB)", DSP::ParamValue(-6.0f));
    bool armed = true;
    const Trackable tracker;
    set.ElementAdded().Connect(tracker, [&armed](const String& name, std::shared_ptr<DSP::Element>) {
        if (armed && name == "Band Solo")
            throw std::runtime_error("slot failure");
    });
    plugin.config = DSP::kConfigMono;
    EXPECT_THROW(Reconfigure(*transform, 44100.0f), std::runtime_error);
    ASSERT_TRUE(set.IsFailed());
    Stereo audio(512, 9);
    const Stereo input(512, 9);
    Block(*transform, audio, 512);
    EXPECT_EQ(audio.left, input.left);
    EXPECT_EQ(audio.right, input.right);

    armed = false;
    plugin.config = DSP::kConfigStereo;
    Reconfigure(*transform, 44100.0f);
    EXPECT_FALSE(set.IsFailed());
    set.GetSimpleGain()->SetParamValueByID(DSP::UIThread, "Gain(dB)", DSP::ParamValue(-6.0f));
    Block(*transform, audio, 512);
    EXPECT_NE(audio.left, input.left);
}

TEST_F(TransformThreadedFixture, DestructionTakesEveryModuleBeforeTheBasesOwnMembers)
{
    auto transform = Make();
    const Trackable tracker;
    std::vector<std::size_t> sectionsAlive;
    for (const auto& entry : transform->GetDSPSet()->GetElements())
        entry.second->DestroyedSignal().Connect(
            tracker, [this, &sectionsAlive] { sectionsAlive.push_back(plugin.profiler.GetProfilerCount()); });
    ASSERT_EQ(plugin.profiler.GetProfilerCount(), 1u);
    transform.reset();
    EXPECT_EQ(sectionsAlive, std::vector<std::size_t>(DSP::Transform::kNumModules, 1u));
    EXPECT_EQ(plugin.profiler.GetProfilerCount(), 0u);
}

TEST_F(TransformThreadedFixture, ResetWalksTheModulesByNameAndClearsTheFrameCount)
{
    auto transform = Make();
    Stereo audio(512);
    Block(*transform, audio, 512);
    Block(*transform, audio, 488);
    EXPECT_EQ(transform->GetProcessedFrames(), 1000u);

    struct Seen {
        std::vector<std::pair<DSP::Element*, bool>> calls;
    } seen;
    transform->SetResetObserver(
        [](void* context, DSP::Element* element, bool starting) {
            static_cast<Seen*>(context)->calls.emplace_back(element, starting);
        },
        &seen, false);
    transform->Reset();
    EXPECT_EQ(transform->GetProcessedFrames(), 0u);
    EXPECT_TRUE(transform->IsResetPending());

    const auto& elements = transform->GetDSPSet()->GetElements();
    ASSERT_EQ(seen.calls.size(), elements.size() * 2);
    std::size_t i = 0;
    for (const auto& entry : elements) {
        EXPECT_EQ(seen.calls[i], std::make_pair(entry.second.get(), true));
        EXPECT_EQ(seen.calls[i + 1], std::make_pair(entry.second.get(), false));
        i += 2;
    }
    EXPECT_EQ(elements.begin()->first.StdString(), "Alt Solo");
    EXPECT_EQ(elements.rbegin()->first.StdString(), "Vocals LUFS Detector");
}

TEST_F(TransformThreadedFixture, ConfigurationSignalsProfilerAndDefaults)
{
    auto transform = Make();
    EXPECT_EQ(transform->GetName().StdString(), "Studio Transform Base");
    ASSERT_NE(transform->GetProfilerSection(), nullptr);
    EXPECT_EQ(transform->GetProfilerSection()->GetName().StdString(), "Plugin");
    EXPECT_EQ(transform->GetProfilerSection()->GetGroup(), std::optional<std::uint32_t>(0u));
    EXPECT_EQ(transform->GetProfilerSection()->GetSampleRate(), std::optional<float>(48000.0f));

    std::vector<std::string> fired;
    const Trackable tracker;
    transform->BeforeAudioConfiguration().Connect(tracker, [&] { fired.push_back("before"); });
    transform->SetupDone().Connect(tracker, [&] { fired.push_back("setup"); });
    transform->AfterAudioConfiguration().Connect(tracker, [&] { fired.push_back("after"); });
    Reconfigure(*transform, 96000.0f);
    EXPECT_EQ(fired, (std::vector<std::string>{"before", "setup", "after"}));
    EXPECT_EQ(transform->GetProfilerSection()->GetSampleRate(), std::optional<float>(96000.0f));

    EXPECT_EQ(transform->GetDelayLength(), 1);
    EXPECT_EQ(transform->GetOutputState(), 2);
    EXPECT_EQ(transform->GetBypassLatencySamples(), 0);
    transform->Initialize();
    EXPECT_EQ(transform->GetPresetHandler(), nullptr);
    const std::uint8_t preset[4] = {1, 2, 3, 4};
    EXPECT_FALSE(transform->LoadPreset(preset, 1));
    EXPECT_FALSE(transform->LoadLegacyChunk(4, preset));
    EXPECT_TRUE(transform->IsElementCountedForLatency(0, "EQ"));
}

// A transform with a preset handler that records the requests it is handed.
class PresetTransform : public DSP::Transform {
public:
    struct Handler : DSP::TransformPresetHandler {
        explicit Handler(std::vector<std::pair<std::string, std::uint32_t>>* requests) : log(requests) {}
        bool LoadPreset(std::span<const std::uint8_t> data, std::uint32_t mode) override
        {
            log->emplace_back(std::string(data.begin(), data.end()), mode);
            return mode == 1;
        }
        std::vector<std::pair<std::string, std::uint32_t>>* log;
    };
    using Transform::Transform;
    std::unique_ptr<DSP::TransformPresetHandler> CreatePresetHandler() override
    {
        return std::make_unique<Handler>(&requests);
    }
    std::vector<std::pair<std::string, std::uint32_t>> requests;
};

TEST_F(TransformThreadedFixture, PresetRequestsReachTheHandlerWithTheirModeUnchanged)
{
    auto transform = Make<PresetTransform>();
    const std::uint8_t path[3] = {'a', '.', 'x'};
    EXPECT_FALSE(transform->LoadPreset(path, 1)) << "no handler before initialisation";
    transform->Initialize();
    EXPECT_TRUE(transform->LoadPreset(path, 1));
    EXPECT_FALSE(transform->LoadPreset(path, 2));
    EXPECT_FALSE(transform->LoadPreset(path, 0x80000001u));
    EXPECT_EQ(transform->requests, (std::vector<std::pair<std::string, std::uint32_t>>{
                                       {"a.x", 1u}, {"a.x", 2u}, {"a.x", 0x80000001u}}));
}

TEST_F(TransformThreadedFixture, AutomatableListIsBuiltOnceAndItsCacheFollowsTheModules)
{
    auto transform = Make();
    const auto& params = transform->GetAutomatableParams();
    ASSERT_EQ(params.size(), 65u);
    EXPECT_EQ(params[0].paramName.StdString(), "Bypass");
    EXPECT_EQ(params[64].paramName.StdString(), "Band 7 DynamicsMode");
    const DSP::Element* eq = transform->GetDSPSet()->GetElementPtr("EQ");
    for (const auto& binding : transform->GetAutomatableParamCache())
        EXPECT_EQ(binding.element, eq);

    Reconfigure(*transform, 44100.0f);
    ASSERT_EQ(transform->GetAutomatableParams().size(), 65u);
    const DSP::Element* newEQ = transform->GetDSPSet()->GetElementPtr("EQ");
    ASSERT_NE(newEQ, eq);
    ASSERT_EQ(transform->GetAutomatableParamCache().size(), 65u);
    for (const auto& binding : transform->GetAutomatableParamCache())
        EXPECT_EQ(binding.element, newEQ);
    // Index 2 is band 1's frequency.
    EXPECT_TRUE(transform->SetAutomatableParamValue(1, 2, Controller::KVCAny(2000.0f)));
    EXPECT_EQ(std::get<float>(transform->GetAutomatableParamValue(0, 2)), 2000.0f);
}

TEST_F(TransformThreadedFixture, OnnxRuntimeLocationComesFromAnInstallFolderThatHoldsTheLibrary)
{
    XqTest::TempFolder folder;
    const std::string withLibrary = folder.Join("Prög ラ");
    const std::string withoutLibrary = folder.Join("empty");
    ASSERT_EQ(::system(("mkdir -p '" + withLibrary + "' '" + withoutLibrary + "'").c_str()), 0);
    std::ofstream(withLibrary + "/libonnxruntime.so") << "not really a library";
    ASSERT_EQ(::system(("mkdir -p '" + withoutLibrary + "/libonnxruntime.so'").c_str()), 0);

    struct Case {
        std::optional<std::string> installPath;
        std::string stored;
    };
    const std::vector<Case> cases = {
        {std::nullopt, ""},
        {std::string(), ""},
        {withLibrary, withLibrary + "/libonnxruntime.so"},
        {withLibrary + "/", withLibrary + "/libonnxruntime.so"},
        // A folder of that name is no library; relative and missing folders count as unset.
        {withoutLibrary, ""},
        {"relative/folder", ""},
        {folder.Join("missing"), ""},
    };
    for (const Case& c : cases) {
        DSP::SetOnnxRuntimeLibraryPath("");
        plugin.settings.texts.clear();
        if (c.installPath)
            plugin.settings.texts["InstallPath"] = *c.installPath;
        auto transform = Make();
        EXPECT_EQ(DSP::GetOnnxRuntimeLibraryPath(), c.stored) << c.installPath.value_or("(unset)");
        if (c.stored.empty())
            EXPECT_NE(DSP::ResolveOnnxRuntimeLibraryPath(), withLibrary + "/libonnxruntime.so");
        else
            EXPECT_EQ(DSP::ResolveOnnxRuntimeLibraryPath(), c.stored);
    }
    // An unusable setting keeps what an earlier instance stored.
    DSP::SetOnnxRuntimeLibraryPath("/earlier/libonnxruntime.so");
    plugin.settings.texts["InstallPath"] = withoutLibrary;
    auto transform = Make();
    EXPECT_EQ(DSP::GetOnnxRuntimeLibraryPath(), "/earlier/libonnxruntime.so");
    DSP::SetOnnxRuntimeLibraryPath("");
}

// The whole chain, defaults and with every EQ band dynamic: no heap allocation per block.
TEST_F(TransformThreadedFixture, TheChainAllocatesNothingPerBlock)
{
    for (bool dynamic : {false, true}) {
        auto transform = Make();
        DSP::Element* eq = transform->GetDSPSet()->GetElementPtr("EQ");
        if (dynamic) {
            for (unsigned b = 0; b < 8; ++b) {
                const std::string band = "Band " + std::to_string(b) + " ";
                eq->SetParamValueByID(DSP::UIThread, band + "Enable", DSP::ParamValue(true));
                eq->SetParamValueByID(DSP::UIThread, band + "IsStatic", DSP::ParamValue(false));
                eq->SetParamValueByID(DSP::UIThread, band + "Gain", DSP::ParamValue(b % 2 ? 4.0f : -6.0f));
                eq->SetParamValueByID(DSP::UIThread, band + "Threshold", DSP::ParamValue(-40.0f));
                eq->SetParamValueByID(DSP::UIThread, band + "Frequency",
                                      DSP::ParamValue(60.0f * std::pow(2.0f, static_cast<float>(b))));
            }
        }
        Stereo audio(512, 3);
        // Shape changes fade through and the meters fill their first windows.
        for (int i = 0; i < 200; ++i) {
            Block(*transform, audio, 512);
            transform->GetDSPSet()->ServiceCommandQueues();
        }
        XqTest::AllocationCounter counter;
        for (int i = 0; i < 400; ++i) {
            audio.Fill(100 + i);
            Block(*transform, audio, i % 3 == 0 ? 512 : 300);
        }
        EXPECT_EQ(counter.Count(), 0u) << (dynamic ? "dynamic" : "defaults");
        for (float x : audio.left)
            ASSERT_TRUE(std::isfinite(x));
    }
}

} // namespace
