/*
 * Checks an EQ element against the engine it wraps: the parameter table, the delivery of defaults
 * and changes, the audio and the meter stream. Element ids count bands from 0 and engine ids from
 * 1, so a value written to "Band 0 Gain" is read back as "Band 1 Gain". The EQ fixture sets up the
 * host and the element; tests then write on the UI side of the element and read the engine's DSP
 * side. The audio test runs a separately built engine next to the element and expects identical
 * samples. The stream test alternates processing with queue servicing, because results arrive
 * through the queues.
 */
#include "controller/Trackable.h"
#include "XqBase/Util/ChannelConfig.h"
#include "dsp/eq/EQElement.h"
#include "dsp/eq/HybridDynamicEQ.h"
#include "dsp/host/PluginElementHost.h"
#include "dsp/meters/DataStreamResult.h"
#include "dsp/meters/EQStreamPublisher.h"
#include "tools/testsupport/AllocationCounter.h"
#include "tools/testsupport/ConfiguredPaths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

namespace EQElementTests {

namespace {

using PlumblineDSP::EQElement;
using XqCore::Private::String;
using Engine = DSP::Shared::HybridDynamicEQ::HybridDynamicEQ;
constexpr float kRate = 48000.0f;
// Serves as the host's maximum and as the length of each processed block. Two blocks fill one
// 1024-frame stream result.
constexpr std::uint32_t kBlock = 512;

// The same seed gives the same sequence within a run, so a test can call this again to get the
// unprocessed input back after processing in place.
std::vector<float> Noise(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-0.5f, 0.5f);
    std::vector<float> v(n);
    for (float& x : v) {
        x = d(rng);
    }
    return v;
}

// Holds an element on its own host, already out of the setup state, so a test can set parameters
// and process straight away.
struct EQ {
    explicit EQ(DSP::ChannelConfig config = DSP::kConfigStereo)
    {
        // The order matters: the element must exist before it can be asked how much memory to
        // reserve, and the reservation is made before the setup state ends.
        host.SetMaxBlockSize(kBlock);
        eq = std::make_unique<EQElement>(&host, kRate, config);
        host.ReserveProcessingMemory(eq->GetTotalMemoryRequirement());
        host.SetInSetupState(false);
    }
    // T picks the type stored in the ParamValue, so callers spell it out: a shape is set as
    // unsigned int, not as a plain int literal.
    template <class T> void Set(const String& id, T value)
    {
        // A failed ASSERT returns from this helper, not from the calling test. An unknown id is
        // therefore reported and its write skipped, while the test goes on.
        ASSERT_NE(eq->GetParamIndexForID(id), DSP::ElementDispatcher::kNoParamIndex) << id.c_str();
        eq->SetParamValueByID(DSP::UIThread, id, DSP::ParamValue(value));
    }
    // Takes the engine's own id, with its one-based band number and its own parameter names, not
    // the element's id. The lookup result is not checked here, so the id must exist.
    template <class T> T EngineValue(const String& id) const
    {
        Engine& engine = eq->GetEngine();
        return engine.GetParamValue<T>(DSP::DSPThread, engine.GetParamIndexForID(id));
    }

    // Declared before eq so that it is destroyed after it; the element is built with a pointer to
    // this host.
    DSP::PluginElementHost host;
    std::unique_ptr<EQElement> eq;
};

// Expected registration of one per-band parameter. The type number doubles as the variant
// alternative that the table row must hold; min and max are not compared for bool rows.
struct Golden {
    // Offset of the parameter within its band's group of nine.
    std::uint32_t kind;
    const char* name;
    std::size_t type; // 0 float, 1 bool, 2 enumeration
    float min, max;
    const char* units;
    // Compared with paramSpec.typeCode. The similarly named paramSpec.kind is a different field,
    // expected to be 0 on these rows.
    std::uint32_t valueKind;
};

// Nine rows repeated for eight bands, plus Bypass at index 0, give the 73 entries of the table.
const Golden kGolden[] = {
    {0, "Enable", 1, 0, 0, "", 23},        {1, "Frequency", 0, 20, 20000, "Hz", 16},
    {2, "Gain", 0, -30, 15, "dB", 17},     {3, "Q", 0, 0.2f, 12, "", 22},
    {4, "Shape", 2, 0, 17, "", 13},        {5, "Visible", 1, 0, 0, "", 23},
    {6, "Threshold", 0, -80, 0, "dB", 12}, {7, "IsStatic", 1, 0, 0, "", 23},
    {8, "DynamicsMode", 2, 0, 1, "", 13},
};
// Default frequency by zero-based band. It is the one default that differs between bands.
const float kFrequencies[] = {100, 240, 540, 1200, 2700, 5500, 10000, 16000};

float DefaultOf(const Golden& g, std::uint32_t band)
{
    switch (g.kind) {
    case 1:
        return kFrequencies[band];
    case 3:
        return 0.707f;
    case 6:
        return -50.0f;
    case 7:
        return 1.0f;
    default:
        return 0.0f;
    }
}

} // namespace

TEST(EQElement, RegistrationTableIsTheGoldenTable)
{
    const auto table = EQElement::getParamRegistrationData();
    ASSERT_EQ(table.size(), 73u);
    // std::get throws if row 0 does not hold the bool alternative, which also fails the test.
    const auto& bypass = std::get<1>(table[0]);
    EXPECT_EQ(bypass.id, String("Bypass"));
    EXPECT_FALSE(bypass.defaultValue);
    EXPECT_EQ(bypass.paramSpec.typeCode, 0u);
    for (std::uint32_t b = 0; b < 8; ++b) {
        for (const Golden& g : kGolden) {
            // Bypass takes index 0 and shifts the bands by one. Threshold (kind 6) of band 2 is at
            // 6 + 18 + 1 = 25.
            const std::uint32_t index = g.kind + 9 * b + 1;
            // The alternative is asserted before the visit because the casts to float inside it
            // would hide a wrong type.
            ASSERT_EQ(table[index].index(), g.type == 0 ? 0u : g.type == 1 ? 1u : 2u) << index;
            std::visit(
                [&](const auto& p) {
                    EXPECT_EQ(p.id, String("Band %1 %2").Arg(b).Arg(g.name)) << index;
                    EXPECT_EQ(static_cast<float>(p.defaultValue), DefaultOf(g, b)) << index;
                    EXPECT_EQ(p.paramSpec.units, String(g.units)) << index;
                    EXPECT_EQ(p.paramSpec.typeCode, g.valueKind) << index;
                    EXPECT_EQ(p.paramSpec.kind, 0u) << index;
                    EXPECT_FALSE(p.paramSpec.displaySetting) << index;
                    // This is a run-time test, so the generic lambda is compiled for bool rows as
                    // well; each variant alternative needs a range member even where it is not
                    // compared.
                    if (g.type != 1) {
                        EXPECT_EQ(static_cast<float>(p.range.min), g.min) << index;
                        EXPECT_EQ(static_cast<float>(p.range.max), g.max) << index;
                    }
                    // Shape and Visible are the element's own; the rest forward to the engine.
                    EXPECT_EQ(p.bindings.size(), g.kind == 4 || g.kind == 5 ? 0u : 1u) << index;
                },
                table[index]);
        }
    }
}

TEST(EQElement, FreshElementDeliversDefaultsToEngine)
{
    // No block is processed before the reads below, so the defaults must have reached the engine
    // by the end of the fixture's setup.
    EQ e;
    EXPECT_EQ(e.eq->GetNumParams(), 73u);
    EXPECT_EQ(e.eq->GetParamIndexForID("Band 0 Gain"), 3u);
    // Kind 8 of band 7: 8 + 63 + 1 = 72, the last index.
    EXPECT_EQ(e.eq->GetParamIndexForID("Band 7 DynamicsMode"), 72u);
    EXPECT_FALSE(e.EngineValue<bool>("Bypass"));
    for (std::uint32_t b = 0; b < 8; ++b) {
        const auto n = b + 1;
        EXPECT_FALSE(e.EngineValue<bool>(String("Band %1 Enable").Arg(n))) << b;
        EXPECT_EQ(e.EngineValue<float>(String("Band %1 Frequency").Arg(n)), kFrequencies[b]) << b;
        EXPECT_EQ(e.EngineValue<float>(String("Band %1 Gain").Arg(n)), 0.0f) << b;
        EXPECT_FLOAT_EQ(e.EngineValue<float>(String("Band %1 Q").Arg(n)), 0.707f) << b;
        // The element's default shape 0 is Bell, which the engine numbers 10. Seeing 0 here would
        // mean the value was forwarded untranslated.
        EXPECT_EQ(e.EngineValue<unsigned int>(String("Band %1 Shape").Arg(n)), 10u) << b;
        EXPECT_EQ(e.EngineValue<float>(String("Band %1 Threshold").Arg(n)), -50.0f) << b;
        EXPECT_TRUE(e.EngineValue<bool>(String("Band %1 is static (dynamics off)").Arg(n))) << b;
        EXPECT_EQ(e.EngineValue<unsigned int>(String("Band %1 Dynamics Mode (Compression/Expansion)").Arg(n)),
                  0u)
            << b;
        // Link Threshold and Level Mode have no counterpart among the element's parameters, so
        // these values cannot be changed through its ids.
        EXPECT_FALSE(e.EngineValue<bool>(String("Band %1 Link Threshold").Arg(n))) << b;
        EXPECT_EQ(e.EngineValue<unsigned int>(String("Band %1 Level Mode").Arg(n)), 1u) << b;
    }
}

TEST(EQElement, AutomatableParamListResolves)
{
    EQ e;
    std::ifstream in(std::string(XqTest::SourceDir()) + "/resources/DSP/AutomatableParamList.txt");
    ASSERT_TRUE(in.good());
    std::string line;
    int rows = 0;
    while (std::getline(in, line)) {
        // getline leaves the carriage return of a CRLF file in place, and it would otherwise
        // become part of the id.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty()) {
            continue;
        }
        std::istringstream fields(line);
        std::string label, module, id;
        ASSERT_TRUE(std::getline(fields, label, '\t')) << line;
        ASSERT_TRUE(std::getline(fields, module, '\t')) << line;
        // The id ends at the next tab or at the end of the line, so further columns are ignored.
        ASSERT_TRUE(std::getline(fields, id, '\t')) << line;
        EXPECT_EQ(module, "EQ") << line;
        EXPECT_NE(e.eq->GetParamIndexForID(String(id.c_str())), DSP::ElementDispatcher::kNoParamIndex)
            << line;
        ++rows;
    }
    // The exact count catches an empty or shortened file, for which the loop would pass. With 73
    // parameters and 65 rows, the test shows that listed ids resolve, not that each parameter is
    // listed.
    EXPECT_EQ(rows, 65);
}

TEST(EQElement, ChangesReachTheEngine)
{
    EQ e;
    e.Set<float>("Band 0 Gain", 6.0f);
    EXPECT_EQ(e.EngineValue<float>("Band 1 Gain"), 6.0f);
    // The neighbouring band must stay untouched, which catches a write that lands one band off.
    EXPECT_EQ(e.EngineValue<float>("Band 2 Gain"), 0.0f);
    e.Set<bool>("Band 7 Enable", true);
    EXPECT_TRUE(e.EngineValue<bool>("Band 8 Enable"));
    e.Set<bool>("Bypass", true);
    EXPECT_TRUE(e.EngineValue<bool>("Bypass"));

    // Shapes are renumbered on the way: element 1 becomes engine 0, element 0 becomes 10, and 16
    // stays 16. The value goes to 1 first so that the return to 0 is a real change from the
    // default.
    e.Set<unsigned int>("Band 3 Shape", 1u);
    EXPECT_EQ(e.EngineValue<unsigned int>("Band 4 Shape"), 0u);
    e.Set<unsigned int>("Band 3 Shape", 0u);
    EXPECT_EQ(e.EngineValue<unsigned int>("Band 4 Shape"), 10u);
    e.Set<unsigned int>("Band 3 Shape", 16u);
    EXPECT_EQ(e.EngineValue<unsigned int>("Band 4 Shape"), 16u);

    // Visible is the element's alone.
    Engine& engine = e.eq->GetEngine();
    // Snapshot of the engine's whole parameter set, so that a stray write to an unrelated
    // parameter shows up as well.
    std::vector<DSP::ParamValue> before;
    for (std::uint32_t i = 0; i < engine.GetNumParams(); ++i) {
        before.push_back(engine.GetParamValueByID(DSP::DSPThread, engine.GetParamIDForIndex(i)));
    }
    // Visible defaults to false, so this write does change the element's value.
    e.Set<bool>("Band 2 Visible", true);
    for (std::uint32_t i = 0; i < engine.GetNumParams(); ++i) {
        EXPECT_EQ(engine.GetParamValueByID(DSP::DSPThread, engine.GetParamIDForIndex(i)), before[i]) << i;
    }
}

// The element adds nothing to the engine's audio.
TEST(EQElement, OutputEqualsBareEngine)
{
    EQ e;
    DSP::PluginElementHost bareHost;
    // The second host goes through the same setup steps as the fixture's, so that the two engines
    // can be compared sample for sample.
    bareHost.SetMaxBlockSize(kBlock);
    // These options have to match the ones the element gives its engine, since the comparison
    // below allows no tolerance.
    Engine::Options options;
    options.numBands = 8;
    options.defaultQRange = {0.2f, 12.0f};
    options.skipIdleDetection = true;
    Engine bare(&bareHost, kRate, DSP::kConfigStereo, options);
    bareHost.ReserveProcessingMemory(bare.GetTotalMemoryRequirement());
    bareHost.SetInSetupState(false);
    auto setBare = [&](const String& id, DSP::ParamValue v) { bare.SetParamValueByID(DSP::UIThread, id, v); };
    // Brings the bare engine to the values a fresh element delivers. Gain, dynamics mode and
    // bypass are not written, so for those the comparison relies on the engine's own starting
    // values.
    for (std::uint32_t b = 0; b < 8; ++b) {
        const auto n = b + 1;
        setBare(String("Band %1 Link Threshold").Arg(n), DSP::ParamValue(false));
        setBare(String("Band %1 Level Mode").Arg(n), DSP::ParamValue(1u));
        setBare(String("Band %1 Shape").Arg(n), DSP::ParamValue(10u));
        setBare(String("Band %1 Frequency").Arg(n), DSP::ParamValue(kFrequencies[b]));
        setBare(String("Band %1 Q").Arg(n), DSP::ParamValue(0.707f));
        setBare(String("Band %1 Threshold").Arg(n), DSP::ParamValue(-50.0f));
        setBare(String("Band %1 is static (dynamics off)").Arg(n), DSP::ParamValue(true));
        setBare(String("Band %1 Enable").Arg(n), DSP::ParamValue(false));
    }
    // Static bell, dynamic low shelf, a static high pass.
    e.Set<bool>("Band 1 Enable", true);
    e.Set<float>("Band 1 Gain", 5.0f);
    e.Set<bool>("Band 4 Enable", true);
    // Element shape 3 is engine shape 2 (low shelf); shape 5 on band 6 below is engine shape 4
    // (flat high pass).
    e.Set<unsigned int>("Band 4 Shape", 3u);
    e.Set<bool>("Band 4 IsStatic", false);
    e.Set<float>("Band 4 Gain", -6.0f);
    e.Set<float>("Band 4 Threshold", -30.0f);
    e.Set<bool>("Band 6 Enable", true);
    e.Set<unsigned int>("Band 6 Shape", 5u);
    // The same settings in the engine's terms: band numbers one higher and shapes already
    // translated.
    setBare("Band 2 Enable", DSP::ParamValue(true));
    setBare("Band 2 Gain", DSP::ParamValue(5.0f));
    setBare("Band 5 Enable", DSP::ParamValue(true));
    setBare("Band 5 Shape", DSP::ParamValue(2u));
    setBare("Band 5 is static (dynamics off)", DSP::ParamValue(false));
    setBare("Band 5 Gain", DSP::ParamValue(-6.0f));
    setBare("Band 5 Threshold", DSP::ParamValue(-30.0f));
    setBare("Band 7 Enable", DSP::ParamValue(true));
    setBare("Band 7 Shape", DSP::ParamValue(4u));

    std::vector<float> l = Noise(8 * kBlock, 1), r = Noise(8 * kBlock, 2);
    // Copied before the loop because both sides process in place and need the same untouched
    // input.
    std::vector<float> bl(l), br(r);
    // Eight consecutive blocks let filter and dynamics state carry over block borders, so a
    // difference in state would show up too.
    for (std::size_t s = 0; s < l.size(); s += kBlock) {
        {
            DSP::ProcessCallScope call(e.host, nullptr);
            float* ch[2] = {l.data() + s, r.data() + s};
            e.eq->ProcessInPlace(kBlock, ch);
        }
        {
            DSP::ProcessCallScope call(bareHost, nullptr);
            float* ch[2] = {bl.data() + s, br.data() + s};
            bare.ProcessInPlace(kBlock, ch);
        }
    }
    EXPECT_EQ(l, bl);
    EXPECT_EQ(r, br);
    // Guards against a pass where neither side did anything: seed 1 regenerates the left input,
    // and the output must differ from it.
    EXPECT_NE(l, Noise(8 * kBlock, 1));
    EXPECT_EQ(e.eq->GetLatency(DSP::DSPThread), e.eq->GetEngine().GetLatency(DSP::DSPThread));
    EXPECT_EQ(e.eq->GetMaxLatency(), e.eq->GetEngine().GetMaxLatency());
}

TEST(EQElement, StreamsTheEqualizedSignal)
{
    for (DSP::ChannelConfig config : {DSP::kConfigStereo, DSP::kConfigMono}) {
        EQ e(config);
        const DSP::MeterResultProviderMap& providers = e.eq->GetMeterResultDelegates();
        ASSERT_EQ(providers.count("SmoothNDimAudioDataStream"), 1u);
        // The element's map has to contain the engine's providers as well as its own stream. A
        // name that is missing makes at() throw.
        for (const auto& [name, provider] : e.eq->GetEngine().GetMeterResultProviders()) {
            EXPECT_EQ(providers.at(name), provider) << name.c_str();
        }
        auto* delegate = e.eq->GetStreamPublisher().GetDelegate();
        EXPECT_EQ(providers.at("SmoothNDimAudioDataStream"), delegate);
        const std::uint32_t n = DSP::GetNumChannels(config);
        // Both configurations come to 500 channel buffers: 250 slots of two channels or 500 of
        // one.
        EXPECT_EQ(delegate->GetNumResultSlots(), n == 2 ? 250u : 500u);

        struct Collect : Trackable {
        } owner;
        std::vector<std::vector<float>> got;
        delegate->resultsSignal.Connect(
            owner, [&](boost::any*, const std::vector<DSP::Meter::DataStreamResult*>& batch) {
                for (const auto* r : batch) {
                    const DSP::MultichannelBuffer& b = *r->m_mapIndexToData.at(0);
                    EXPECT_EQ(b.channelCount, n);
                    EXPECT_EQ(b.frameCount, 1024u);
                    // Copies the samples out, since the result is only borrowed during the
                    // callback. Channel n - 1 is the right one in stereo and the single one in
                    // mono.
                    got.emplace_back(b.channelPointers[n - 1], b.channelPointers[n - 1] + b.frameCount);
                }
            });
        std::vector<std::vector<float>> signal;
        for (std::uint32_t c = 0; c < n; ++c) {
            // A different seed per channel makes a mix-up of channels visible.
            signal.push_back(Noise(4 * kBlock, 10 + c));
        }
        // Processes one block in place from frame "at", so afterwards signal holds the output for
        // that stretch.
        auto process = [&](std::size_t at) {
            DSP::ProcessCallScope call(e.host, nullptr);
            std::vector<float*> ch;
            for (auto& s : signal) {
                ch.push_back(s.data() + at);
            }
            e.eq->ProcessInPlace(kBlock, ch.data());
        };
        e.Set<bool>("Band 2 Enable", true);
        e.Set<float>("Band 2 Gain", 9.0f);
        process(0);
        e.eq->ServiceCommandQueues();
        EXPECT_TRUE(got.empty()) << "no subscriber, no result";

        // Subscribing after block 0 means that the result must start at frame 512, with nothing of
        // the earlier block in it.
        delegate->AddSubscriber();
        e.eq->ServiceCommandQueues();
        // Taken after block 0 was processed, so it holds unprocessed input from frame 512 on,
        // which is the stretch compared below.
        std::vector<std::vector<float>> dry(signal);
        // 512 of the 1024 frames a result needs, so nothing may arrive yet.
        process(kBlock);
        e.eq->ServiceCommandQueues();
        EXPECT_TRUE(got.empty());
        {
            // Repeats the process lambda inline so that the pointer vector allocates before the
            // counter starts. This block completes the 1024 frames, so the check covers the call
            // with the most streaming work.
            DSP::ProcessCallScope call(e.host, nullptr);
            std::vector<float*> ch;
            for (auto& s : signal) {
                ch.push_back(s.data() + 2 * kBlock);
            }
            XqTest::AllocationCounter counter;
            e.eq->ProcessInPlace(kBlock, ch.data());
            EXPECT_EQ(counter.Count(), 0u);
        }
        e.eq->ServiceCommandQueues();
        // The shuttle carries the posted result on its next round.
        process(3 * kBlock);
        e.eq->ServiceCommandQueues();
        // The fourth block adds only 512 frames towards a second result, so exactly one is
        // expected.
        ASSERT_EQ(got.size(), 1u);
        // The processed signal, not the input.
        EXPECT_EQ(got[0],
                  std::vector<float>(signal[n - 1].begin() + kBlock, signal[n - 1].begin() + 3 * kBlock));
        EXPECT_NE(got[0], std::vector<float>(dry[n - 1].begin() + kBlock, dry[n - 1].begin() + 3 * kBlock));
        delegate->RemoveSubscriber();
        e.eq->ServiceCommandQueues();
    }
}

} // namespace EQElementTests
