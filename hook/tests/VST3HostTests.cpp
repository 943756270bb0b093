/*
 * Loads a private copy of the bundle in a test host and drives its component, processor and
 * controller through their VST 3 interfaces. Calls that the module makes to its core arrive at
 * ModelCore::Answer, which keeps one CoreModel per created instance and records what it was given;
 * the model calls back through the function pointer received at creation. Tests then compare what
 * the host saw with what the model recorded. The settings and the handler must be in place before
 * Load, and a changed description takes effect after another Load. A few tests use Hook classes
 * built into this program.
 */
#include "FakeCoreHarness.h"
#include "VST3TestHost.h"

#include "PluginCore/Protocol/HookRecords.h"
#include "PluginCore/Protocol/ParameterInfoRecords.h"
#include "XqBase/common/ConfigFileImpl.h"
#include "hook/VST3EditController.h"
#include "hook/VST3Plugin.h"
#include "tools/testsupport/AllocationCounter.h"
#include "tools/testsupport/EnvScope.h"
#include "tools/testsupport/TempFolder.h"
#include "tools/testsupport/ConfiguredPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

// The module as a host sees it: the bundle, copied so that every test gets fresh module state,
// loaded by the test host, its core a model of the core answering through the stand-in library.
namespace {

using HookTest::Vst3TestHost;

constexpr std::uint32_t kGain = 0;   // continuous, -24..24 dB
constexpr std::uint32_t kBypass = 1; // switch, the bypass parameter
// Also the first parameter id of the module's own MIDI controllers: controller n has id 2 + n, so
// controller 64 is 66 and the full list holds 2 + 130 = 132 entries.
constexpr std::uint32_t kCoreParameters = 2;
constexpr std::uint32_t kLatency = 64;

// One core instance of the model.
struct CoreModel {
    // Both pointers are taken from the creation parameters; hook goes back with the callback so
    // the module can tell which of its instances is meant.
    PluginHookCallbackFn callback = nullptr;
    PluginHookInstance* hook = nullptr;
    // Plain values as the core keeps them, gain in dB and bypass as 0 or 1, not the host's 0..1
    // scale.
    float values[kCoreParameters] = {0.0f, 0.0f};
    float sampleRate = 0.0f;
    std::uint32_t channelConfig = 43;
    std::vector<std::uint32_t> activations;
    // Runs parallel to eventOffsets: entry i of both describes one event, and entries pile up over
    // the blocks.
    std::vector<std::uint32_t> eventWords;
    std::vector<std::uint32_t> eventOffsets;
    std::uint32_t blocks = 0;
    // The channel pointers of the last block, kept for comparing addresses; they can be followed
    // only while the host's buffers live.
    std::vector<float*> channels;
    std::uint32_t auxCount = 0;
    std::uint32_t auxChannels = 0;
    // A copy of the samples, unlike channels. A block without side-chain data leaves the previous
    // content in place.
    std::vector<float> auxFirst;
    bool gestureOnLoad = false;
    bool gestureOnLoadFromThread = false;
    std::uint32_t postInits = 0;
    // The debug transport: the sink the module installed and the packets it passed in, a null
    // packet as "null".
    DebugTransportSinkData debugSink{};
    std::vector<std::string> debugPackets;

    // Kind 0 begins a gesture, 1 carries a plain value and 2 ends it. The record lives on this
    // stack frame, so it is valid only until the callback returns.
    void Gesture(std::uint32_t kind, std::uint32_t index, float value)
    {
        ParameterGestureData g{kind, index, value};
        callback(kPluginCoreInterfaceVersion, 1, 1, hook, &g);
    }
};

struct ModelCore {
    std::function<void(PluginInfo&)> describe; // changes the description before it is given
    // The address of a CoreModel is the handle the module keeps, so the models sit behind
    // unique_ptr and do not move when the vector grows. They stay after destruction, which lets
    // tests still read them.
    std::vector<std::unique_ptr<CoreModel>> instances;
    std::uint32_t destroyed = 0;
    std::uint32_t descriptionQueries = 0;

    // Configuration 12 means 8 channels and 8 means 6; values not listed, such as the initial 43,
    // count as stereo. ProcessBlock uses this to know how many pointers it may read.
    static std::uint32_t Channels(std::uint32_t config)
    {
        switch (config) {
        case 0: return 1;
        case 8: return 6;
        case 12: return 8;
        default: return 2;
        }
    }

    // Two switches share the work: the first serves requests that need no instance, then a null
    // instance is answered with 4, and the second switch can use model freely. 0 means handled and
    // 6 a bad index or sub-operation; a selector without a case also gets 0.
    std::int32_t Answer(std::uint32_t selector, PluginCoreInstance* instance, void* data)
    {
        auto* model = reinterpret_cast<CoreModel*>(instance);
        switch (static_cast<CoreCallbackSelector>(selector)) {
        case CoreCallbackSelector::GetPluginInfo: {
            ++descriptionQueries;
            PluginInfo& info = *static_cast<PluginInfoRequest*>(data)->info;
            HookTest::FillTestDescription(info);
            std::strcpy(info.productCodeText, "VLT3");
            info.wantsMidiInput = 1;
            info.auxInputBusCount = 1;
            info.sideChainMode = 1;
            info.qmsMode = 1;
            const std::uint32_t one = 1;
            // Sets four 32-bit fields by byte offset, so this depends on the exact layout of
            // PluginInfo; the last write ends at byte 1248.
            for (std::size_t offset : {1200u, 1208u, 1232u, 1244u})
                std::memcpy(reinterpret_cast<unsigned char*>(&info) + offset, &one, 4);
            // Runs last so that a test's change wins over the defaults set above.
            if (describe)
                describe(info);
            return 0;
        }
        case CoreCallbackSelector::CreateInstance: {
            auto& params = *static_cast<CreateInstanceParams*>(data);
            // The callback and hook are stored with the new model here, since later calls pass
            // just the instance handle.
            instances.push_back(std::make_unique<CoreModel>());
            instances.back()->callback = params.hookCallback;
            instances.back()->hook = params.hookInstance;
            instances.back()->sampleRate = params.sampleRate;
            instances.back()->channelConfig = params.channelConfig;
            *params.instanceOut = reinterpret_cast<PluginCoreInstance*>(instances.back().get());
            return 0;
        }
        default:
            break;
        }
        if (!model)
            return 4;
        switch (static_cast<CoreCallbackSelector>(selector)) {
        case CoreCallbackSelector::PostInit:
            ++model->postInits;
            return 0;
        case CoreCallbackSelector::DestroyInstance:
            // Counted and nothing more: the model stays in instances so its records can still be
            // read.
            ++destroyed;
            return 0;
        case CoreCallbackSelector::GetParameterCount:
            static_cast<ParameterCountData*>(data)->count = kCoreParameters;
            return 0;
        case CoreCallbackSelector::GetParameterInfos: {
            auto& request = *static_cast<ParameterInfosData*>(data);
            // The caller supplies room for kCoreParameters records. Fields not written here, such
            // as the minimum of the switch, keep the caller's content.
            auto* records = static_cast<PluginParamInfo*>(request.infos);
            std::strcpy(records[0].name, "Gain");
            std::strcpy(records[0].units, "dB");
            records[0].type = 0;
            // The 48 dB span drives the normalised values in the tests: 0.5 is 0 dB, 0.375 is -6
            // dB and 0.75 is 12 dB.
            records[0].minimum = -24.0f;
            records[0].maximum = 24.0f;
            records[0].kindCode = 1;
            records[0].automatable = 1;
            std::strcpy(records[1].name, "Bypass");
            records[1].type = 1;
            records[1].maximum = 1.0f;
            records[1].kindCode = 0;
            records[1].automatable = 1;
            return 0;
        }
        case CoreCallbackSelector::GetParameterValue: {
            auto& v = *static_cast<ParameterValueData*>(data);
            if (v.index >= kCoreParameters)
                return 6;
            v.value = model->values[v.index];
            return 0;
        }
        case CoreCallbackSelector::SetParameterValue: {
            auto& v = *static_cast<ParameterValueData*>(data);
            if (v.index >= kCoreParameters)
                return 6;
            model->values[v.index] = v.value;
            return 0;
        }
        case CoreCallbackSelector::SetAudioConfiguration: {
            auto& c = *static_cast<AudioConfigurationData*>(data);
            model->sampleRate = c.sampleRate;
            model->channelConfig = c.channelConfig;
            return 0;
        }
        case CoreCallbackSelector::GetLatencySamples:
            *static_cast<std::uint32_t*>(data) = kLatency;
            return 0;
        case CoreCallbackSelector::GetTailSamples:
            *static_cast<std::uint32_t*>(data) = 10;
            return 0;
        case CoreCallbackSelector::SetProcessingActive:
            // Logged on each call rather than kept as a flag, so a repeated activation would show
            // up as a second entry.
            model->activations.push_back(static_cast<ActivationData*>(data)->active);
            return 0;
        case CoreCallbackSelector::HostEvents: {
            auto& e = *static_cast<HostEventsData*>(data);
            // first holds the MIDI words and second their sample offsets, both count long; they
            // are copied so the record does not depend on the module's arrays.
            model->eventWords.insert(model->eventWords.end(), e.first, e.first + e.count);
            model->eventOffsets.insert(model->eventOffsets.end(), e.second, e.second + e.count);
            return 0;
        }
        case CoreCallbackSelector::ProcessBlock: {
            auto& block = *static_cast<ProcessBlockData*>(data);
            ++model->blocks;
            // The channel count comes from the configuration last set, not from the block, so the
            // module must pass at least that many pointers.
            const std::uint32_t n = Channels(model->channelConfig);
            model->channels.assign(block.channels, block.channels + n);
            model->auxCount = block.auxBusCount;
            model->auxChannels = block.auxBusCount ? block.auxBusChannelCounts[0] : 0;
            // A bus may be announced without channels, so the array and then its first pointer are
            // tested before samples are copied.
            if (block.auxBusCount && block.auxBusChannels[0] && block.auxBusChannels[0][0])
                model->auxFirst.assign(block.auxBusChannels[0][0], block.auxBusChannels[0][0] + block.frameCount);
            // Bypass forces unity; otherwise dB become a factor, so -6 dB gives about 0.501 and 0
            // dB leaves the samples exactly as they were.
            const float gain = model->values[kBypass] >= 0.5f ? 1.0f : std::pow(10.0f, model->values[kGain] / 20.0f);
            // Works in place: the model reads no separate input, so the module has to copy the
            // input into the output channels before this call.
            for (std::uint32_t c = 0; c < n; ++c)
                if (float* channel = block.channels[c])
                    for (std::uint32_t k = 0; k < block.frameCount; ++k)
                        channel[k] *= gain;
            return 0;
        }
        case CoreCallbackSelector::StateChunk: {
            auto& chunk = *static_cast<StateChunkData*>(data);
            switch (chunk.subOperation) {
            // Sub-operation 0 reports the size, 3 saves and 4 loads. A size mismatch still returns
            // 0 and is reported through failure, so a caller has to look at both.
            case 0:
                chunk.size = sizeof model->values;
                return 0;
            case 3:
                if (chunk.size != sizeof model->values)
                    chunk.failure = 1;
                else
                    std::memcpy(chunk.buffer, model->values, sizeof model->values);
                return 0;
            case 4:
                // Sent before the values are replaced, while the host's setState is still on the
                // stack.
                if (model->gestureOnLoad)
                    model->Gesture(1, kGain, 3.0f);
                if (model->gestureOnLoadFromThread) {
                    // Another thread of the core: it must get through while the load waits.
                    std::thread other([model] { model->Gesture(1, kGain, 3.0f); });
                    // If the module held a lock during the load that its callback also needs, this
                    // join would never return and the test would hang instead of failing.
                    other.join();
                }
                if (chunk.size != sizeof model->values)
                    chunk.failure = 1;
                else
                    std::memcpy(model->values, chunk.buffer, sizeof model->values);
                return 0;
            default:
                return 6;
            }
        }
        // The model knows no older format, so a block handed to this loader is refused, which the
        // foreign-state test relies on.
        case CoreCallbackSelector::LoadLegacyChunk:
            static_cast<LegacyChunkData*>(data)->failure = 1;
            return 0;
        case CoreCallbackSelector::SetDebugTransportSink:
            model->debugSink = *static_cast<DebugTransportSinkData*>(data);
            return 0;
        case CoreCallbackSelector::DebugTransportReceive: {
            const auto& span = *static_cast<ByteSpanData*>(data);
            // A null pointer is recorded as a word of its own, so a packet without data can be
            // told from an empty one.
            model->debugPackets.push_back(span.data ? std::string(reinterpret_cast<const char*>(span.data),
                                                                  static_cast<std::size_t>(span.byteCount))
                                                    : "null");
            return 0;
        }
        // Selectors without a case succeed quietly; tests that care about them ask FakeCore for
        // its call count.
        default:
            return 0;
        }
    }
};

class VST3HostTest : public ::testing::Test {
protected:
    // The order matters: loading builds the factory, which asks for the description, so the
    // setting that names the core and the handler that answers must both be there before Load.
    void SetUp() override
    {
        // A private copy of the bundle: its module state starts fresh in every test.
        m_bundle = m_folder.Join("Veltrane 3.so");
        std::filesystem::copy_file(XqTest::ConfiguredPath("XQ_HOOK_BUNDLE"), m_bundle);
        XqCore::Private::ConfigFileImpl("SOFTWARE/Korvane/Veltrane 3").SetString("CorePath", XqTest::ConfiguredPath("XQ_HOOK_FAKECORE"));
        HookTest::FakeCore::Instance().Reset();
        HookTest::FakeCore::Instance().SetHandler(
            [this](std::uint32_t selector, std::uint32_t, PluginCoreInstance* instance, void* data) {
                return m_core.Answer(selector, instance, data);
            });
        Load(u"Xq Test Host");
    }
    // Loads the module afresh (the description is asked for when the factory is built).
    void Load(const std::u16string& hostName)
    {
        // The old host lets go of its module before the file beneath it is replaced.
        m_host.reset();
        // copy_file throws when the target exists, so the old copy goes first; SetUp has already
        // made one at this path.
        std::filesystem::remove(m_bundle);
        std::filesystem::copy_file(XqTest::ConfiguredPath("XQ_HOOK_BUNDLE"), m_bundle);
        m_host = std::make_unique<Vst3TestHost>(m_bundle, hostName);
        // A fatal failure leaves this helper and not its caller; a test body that calls Load goes
        // on to its next statement.
        ASSERT_TRUE(m_host->IsLoaded()) << m_host->Error();
    }
    void TearDown() override
    {
        // Unloading may still call the core, so the host goes first, while the handler and m_core
        // are in place.
        m_host.reset();
        HookTest::FakeCore::Instance().Reset();
    }

    // The index follows the order of creation over the whole test, reloads included. at throws for
    // a missing instance instead of reading past the end.
    CoreModel& Core(std::size_t i = 0) { return *m_core.instances.at(i); }

    static Vst3::ProcessSetup Setup(double rate)
    {
        return Vst3::ProcessSetup{Vst3::kRealtime, Vst3::kSample32, 512, rate};
    }

    // Stereo main input and side chain, one stereo output.
    static bool UseStereoBuses(Vst3::IAudioProcessor* processor)
    {
        // One array serves both directions: two entries for main input and side chain, and its
        // first entry again for the single output.
        Vst3::SpeakerArrangement stereo[2] = {Vst3::SpeakerArr::kStereo, Vst3::SpeakerArr::kStereo};
        return processor->setBusArrangements(stereo, 2, stereo, 1) == Vst3::kResultTrue;
    }

    // Declaration order is part of the setup: the folder comes before the variables that point
    // into it, and m_core before m_host. Destruction runs in reverse, so a user goes before what
    // it uses.
    XqTest::TempFolder m_folder;
    XqTest::EnvScope m_user{"XQ_REGISTRY_USER_ROOT", m_folder.Join("user")};
    XqTest::EnvScope m_machine{"XQ_REGISTRY_MACHINE_ROOT", m_folder.Join("machine")};
    std::string m_bundle;
    ModelCore m_core;
    std::unique_ptr<Vst3TestHost> m_host;
};

// Half amplitude; at 1000 Hz and a rate of 48000 one period takes 48 frames. The phase is computed
// in double from k, so rounding does not build up over the frames.
std::vector<float> Sine(std::size_t frames, double frequency, double rate)
{
    std::vector<float> s(frames);
    for (std::size_t k = 0; k < frames; ++k)
        s[k] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * frequency * static_cast<double>(k) / rate));
    return s;
}

// Keeps the order a host must keep: bus arrangement, processing setup, activation, then blocks.
// The second half saves the state and loads it into another instance of the same module, whose own
// saved bytes must then match.
TEST_F(VST3HostTest, SineThroughTheComponentWithAParameterChangeAndStateIntoAFreshInstance)
{
    Vst3TestHost::Instance a;
    ASSERT_TRUE(m_host->Create(a));
    EXPECT_EQ(Core().postInits, 1u);
    // Stereo main pair, the event input and the side-chain input.
    EXPECT_EQ(a.component->getBusCount(Vst3::kAudio, Vst3::kInput), 2);
    EXPECT_EQ(a.component->getBusCount(Vst3::kEvent, Vst3::kInput), 1);
    Vst3::BusInfo bus{};
    ASSERT_EQ(a.component->getBusInfo(Vst3::kAudio, Vst3::kInput, 1, bus), Vst3::kResultTrue);
    EXPECT_EQ(std::u16string(bus.name), u"Stereo Aux In");
    // The side chain is typed as auxiliary and lacks the default-active flag, so it starts
    // switched off.
    EXPECT_EQ(bus.busType, Vst3::kAux);
    EXPECT_EQ(bus.flags, 0u);
    // The controller reaches the component's table once connected.
    EXPECT_EQ(a.controller->getParameterCount(), static_cast<Vst3::int32>(kCoreParameters + 130));

    ASSERT_TRUE(UseStereoBuses(a.processor));
    Vst3::ProcessSetup setup = Setup(48000.0);
    ASSERT_EQ(a.processor->setupProcessing(setup), Vst3::kResultOk);
    EXPECT_EQ(Core().sampleRate, 48000.0f);
    EXPECT_EQ(a.processor->getLatencySamples(), kLatency);
    ASSERT_EQ(a.component->setActive(1), Vst3::kResultOk);
    // Repeating the activation succeeds but is not passed on, so the model logs a single 1.
    ASSERT_EQ(a.component->setActive(1), Vst3::kResultOk);
    EXPECT_EQ(Core().activations, std::vector<std::uint32_t>{1});

    // -6 dB: the last point of the queue counts.
    auto* changes = new HookTest::ParameterChanges;
    // A decoy at frame 0: 0.9 would mean 19.2 dB. The next point, 0.375, maps to -24 + 0.375 * 48
    // = -6 dB and must win.
    changes->Add(kGain, 0, 0.9);
    changes->Add(kGain, 100, (-6.0 + 24.0) / 48.0);
    const std::vector<float> sine = Sine(256, 1000.0, 48000.0);
    // The empty second input is a side chain with no channels; the output is one stereo bus with
    // room for 256 frames.
    std::vector<Vst3TestHost::Bus> in = {{sine, sine}, {}}, out = {{std::vector<float>(256), std::vector<float>(256)}};
    ASSERT_EQ(Vst3TestHost::Process(a.processor, in, out, 256, changes), Vst3::kResultOk);
    changes->release();
    EXPECT_NEAR(Core().values[kGain], -6.0f, 1e-5f);
    const double gain = std::pow(10.0, -6.0 / 20.0);
    // Frames before offset 100 are checked too: they already carry the -6 dB factor, so the change
    // applies to the block as a whole with no split at its offset.
    for (std::size_t k = 0; k < 256; ++k) {
        ASSERT_NEAR(out[0][0][k], sine[k] * gain, 1e-6) << k;
        ASSERT_NEAR(out[0][1][k], sine[k] * gain, 1e-6) << k;
    }
    EXPECT_EQ(in[0][0], sine); // the host's input is left as it was
    EXPECT_NEAR(a.controller->getParamNormalized(kGain), 0.375, 1e-6);

    // A block of 0 frames does not reach the core.
    const std::uint32_t blocks = Core().blocks;
    EXPECT_EQ(Vst3TestHost::Process(a.processor, in, out, 0), Vst3::kResultOk);
    EXPECT_EQ(Core().blocks, blocks);

    // State round trip into a fresh instance.
    Core().values[kBypass] = 1.0f;
    auto* saved = new HookTest::MemoryStream;
    ASSERT_EQ(a.component->getState(saved), Vst3::kResultOk);
    // A 12-byte header followed by the model's two floats, 20 bytes in all.
    ASSERT_EQ(saved->bytes.size(), 12u + sizeof(float) * 2);
    Vst3TestHost::Instance b;
    ASSERT_TRUE(m_host->Create(b));
    // Saving left the position at the end; without the rewind setState would find nothing to read,
    // which counts as success.
    saved->position = 0;
    ASSERT_EQ(b.component->setState(saved), Vst3::kResultOk);
    EXPECT_EQ(Core(1).values[kGain], Core(0).values[kGain]);
    EXPECT_EQ(Core(1).values[kBypass], 1.0f);
    auto* again = new HookTest::MemoryStream;
    ASSERT_EQ(b.component->getState(again), Vst3::kResultOk);
    EXPECT_EQ(again->bytes, saved->bytes);
    saved->release();
    again->release();

    a.component->setActive(0);
    Vst3TestHost::Destroy(a);
    Vst3TestHost::Destroy(b);
    EXPECT_EQ(m_core.destroyed, 2u);
}

TEST_F(VST3HostTest, InterfaceQueriesAndReferenceCounts)
{
    Vst3TestHost::Instance a;
    // false leaves the two sides unconnected, so the test makes and breaks the connection itself.
    ASSERT_TRUE(m_host->Create(a, false));
    void* obj = nullptr;
    // Every query that answers adds one reference; one object answers FUnknown with one address.
    ASSERT_EQ(a.component->queryInterface(Vst3::FUnknown::iid.data(), &obj), Vst3::kResultOk);
    auto* unknown = static_cast<Vst3::FUnknown*>(obj);
    ASSERT_EQ(a.processor->queryInterface(Vst3::FUnknown::iid.data(), &obj), Vst3::kResultOk);
    EXPECT_EQ(obj, unknown);
    const Vst3::uint32 count = unknown->addRef();
    EXPECT_EQ(unknown->release(), count - 1);
    // Gives back the two queries for FUnknown; the addRef above was already undone.
    unknown->release();
    unknown->release();
    // Each answer is cast from void* to FUnknown*, which works because these interfaces begin with
    // FUnknown. Releasing at once keeps the count level for the final check.
    for (const Vst3::Uid& iid : {Vst3::IPluginBase::iid, Vst3::IProcessContextRequirements::iid, qms::IQMS1Plugin::iid,
                                 ARA::IPlugInEntryPoint::iid, ARA::IPlugInEntryPoint2::iid}) {
        obj = nullptr;
        ASSERT_EQ(a.component->queryInterface(iid.data(), &obj), Vst3::kResultOk);
        static_cast<Vst3::FUnknown*>(obj)->release();
    }
    obj = reinterpret_cast<void*>(1);
    EXPECT_EQ(a.component->queryInterface(Vst3::IEditController::iid.data(), &obj), Vst3::kNoInterface);
    EXPECT_EQ(obj, nullptr);
    for (const Vst3::Uid& iid : {Vst3::IEditController2::iid, Vst3::IMidiMapping::iid, Vst3::IUnitInfo::iid,
                                 Vst3::ChannelContext::IInfoListener::iid}) {
        obj = nullptr;
        ASSERT_EQ(a.controller->queryInterface(iid.data(), &obj), Vst3::kResultOk);
        static_cast<Vst3::FUnknown*>(obj)->release();
    }
    EXPECT_EQ(a.controller->queryInterface(Vst3::IAudioProcessor::iid.data(), &obj), Vst3::kNoInterface);

    // A second initialize is refused; the controller offers no view.
    EXPECT_EQ(a.component->initialize(m_host->Host()), Vst3::kResultFalse);
    EXPECT_EQ(a.controller->createView("editor"), nullptr);
    // Unconnected, the controller knows no parameters.
    EXPECT_EQ(a.controller->getParameterCount(), 0);
    // A forged address is not linked: only components this module made are.
    auto forged = Hook::VST3Message::Create();
    ASSERT_TRUE(forged);
    forged->setMessageID("VST_PLUGIN_PTR");
    // The address of the message itself belongs to a live object that is no component. It has to
    // be looked up as a number before anything follows it.
    forged->getAttributes()->setInt("VST_PLUGIN_PTR", reinterpret_cast<std::intptr_t>(forged.get()));
    // notify reports success even though the address is turned down; the parameter count of 0 is
    // what shows that no link was made.
    EXPECT_EQ(a.controllerPoint->notify(forged.get()), Vst3::kResultOk);
    EXPECT_EQ(a.controller->getParameterCount(), 0);

    EXPECT_EQ(a.componentPoint->connect(nullptr), Vst3::kInvalidArgument);
    // One call on the component's side is enough to link both: the controller's count rises from 0
    // to 132.
    ASSERT_EQ(a.componentPoint->connect(a.controllerPoint), Vst3::kResultOk);
    EXPECT_EQ(a.componentPoint->connect(a.controllerPoint), Vst3::kResultFalse);
    EXPECT_EQ(a.controller->getParameterCount(), static_cast<Vst3::int32>(kCoreParameters + 130));
    EXPECT_EQ(a.componentPoint->disconnect(a.controllerPoint), Vst3::kResultOk);
    EXPECT_EQ(a.componentPoint->disconnect(a.controllerPoint), Vst3::kResultFalse);
    // Released by hand and set to null, so the Instance no longer names points that have been
    // given back.
    a.componentPoint->release();
    a.controllerPoint->release();
    a.componentPoint = a.controllerPoint = nullptr;
    Vst3TestHost::Destroy(a);
    // One destroyed core instance shows that the queries above left no reference behind.
    EXPECT_EQ(m_core.destroyed, 1u);
}

TEST_F(VST3HostTest, ArrangementsChannelOrderAndInputCopies)
{
    Vst3TestHost::Instance a;
    ASSERT_TRUE(m_host->Create(a));
    Vst3::SpeakerArrangement quad[2] = {51, 51};
    EXPECT_EQ(a.processor->setBusArrangements(quad, 2, quad, 1), Vst3::kResultFalse);
    Vst3::SpeakerArrangement stereo = Vst3::SpeakerArr::kStereo;
    EXPECT_EQ(a.processor->setBusArrangements(&stereo, 1, &stereo, 1), Vst3::kResultFalse); // the aux input is missing

    // 7.1 as the host orders it: L R C LFE Sl Sr Ls Rs; the core wants L R C LFE Ls Rs Sl Sr.
    Vst3::SpeakerArrangement seven[2] = {1599, Vst3::SpeakerArr::kStereo};
    ASSERT_EQ(a.processor->setBusArrangements(seven, 2, seven, 1), Vst3::kResultTrue);
    EXPECT_EQ(Core().channelConfig, 12u);
    Vst3::BusInfo bus{};
    ASSERT_EQ(a.component->getBusInfo(Vst3::kAudio, Vst3::kOutput, 0, bus), Vst3::kResultTrue);
    EXPECT_EQ(std::u16string(bus.name), u"7.1 Out");
    EXPECT_EQ(bus.channelCount, 8);

    std::vector<Vst3TestHost::Bus> in = {Vst3TestHost::Bus(8, std::vector<float>(16, 1.0f)), {}};
    std::vector<Vst3TestHost::Bus> out = {Vst3TestHost::Bus(8, std::vector<float>(16))};
    // Channel c carries the constant c, so a value in the output names the input it came from.
    for (std::size_t c = 0; c < 8; ++c)
        in[0][c].assign(16, static_cast<float>(c));
    ASSERT_EQ(Vst3TestHost::Process(a.processor, in, out, 16), Vst3::kResultOk);
    ASSERT_EQ(Core().channels.size(), 8u);
    // For each core position, the host channel behind it: position 4, Ls for the core, is host
    // channel 6, and position 6, Sl, is host channel 4.
    const std::size_t hostChannelAt[8] = {0, 1, 2, 3, 6, 7, 4, 5};
    // Comparing addresses shows that the core works directly in the host's output buffers; the
    // reordering moves pointers, not samples.
    for (std::size_t position = 0; position < 8; ++position)
        EXPECT_EQ(Core().channels[position], out[0][hostChannelAt[position]].data()) << position;
    for (std::size_t c = 0; c < 8; ++c)
        EXPECT_EQ(out[0][c][3], static_cast<float>(c)) << c; // each output carries its own input

    // A first output bus with fewer channels than the layout is refused.
    std::vector<Vst3TestHost::Bus> narrow = {Vst3TestHost::Bus(2, std::vector<float>(16))};
    const std::uint32_t blocks = Core().blocks;
    // Refused before the core is called, since configuration 12 would make it read 8 pointers
    // where the bus has 2.
    EXPECT_EQ(Vst3TestHost::Process(a.processor, in, narrow, 16), Vst3::kResultFalse);
    EXPECT_EQ(Core().blocks, blocks);

    // Back to stereo: a mono input feeds both outputs; an input bus without channels gives silence.
    ASSERT_TRUE(UseStereoBuses(a.processor));
    std::vector<Vst3TestHost::Bus> mono = {{std::vector<float>(16, 0.25f)}, {}};
    // Filled with 9 so that a channel left unwritten would stand out from the expected 0.25.
    std::vector<Vst3TestHost::Bus> pair = {Vst3TestHost::Bus(2, std::vector<float>(16, 9.0f))};
    ASSERT_EQ(Vst3TestHost::Process(a.processor, mono, pair, 16), Vst3::kResultOk);
    EXPECT_EQ(pair[0][0], std::vector<float>(16, 0.25f));
    EXPECT_EQ(pair[0][1], std::vector<float>(16, 0.25f));
    Vst3TestHost::Destroy(a);
}

TEST_F(VST3HostTest, SideChainIsFoldedIntoABufferOfTheModule)
{
    Vst3TestHost::Instance a;
    ASSERT_TRUE(m_host->Create(a));
    ASSERT_TRUE(UseStereoBuses(a.processor));
    Vst3::ProcessSetup setup = Setup(44100.0);
    ASSERT_EQ(a.processor->setupProcessing(setup), Vst3::kResultOk);
    // Left 1.0 and right 0.5 fold to their mean, 0.75; a plain sum would give 1.5. The main input
    // is silent so it cannot be mistaken for the side chain.
    std::vector<Vst3TestHost::Bus> in = {Vst3TestHost::Bus(2, std::vector<float>(32, 0.0f)),
                                         {std::vector<float>(32, 1.0f), std::vector<float>(32, 0.5f)}};
    std::vector<Vst3TestHost::Bus> out = {Vst3TestHost::Bus(2, std::vector<float>(32))};
    ASSERT_EQ(Vst3TestHost::Process(a.processor, in, out, 32), Vst3::kResultOk);
    EXPECT_EQ(Core().auxCount, 1u);
    EXPECT_EQ(Core().auxChannels, 1u); // told one channel: the fold
    EXPECT_EQ(Core().auxFirst, std::vector<float>(32, 0.75f));
    EXPECT_EQ(in[1][0], std::vector<float>(32, 1.0f)); // the host's side chain is untouched
    Vst3TestHost::Destroy(a);
}

TEST_F(VST3HostTest, HostEventsAndControllerParametersBecomeMidiWords)
{
    Vst3TestHost::Instance a;
    ASSERT_TRUE(m_host->Create(a));
    ASSERT_TRUE(UseStereoBuses(a.processor));
    auto* events = new HookTest::EventList;
    Vst3::Event note{};
    note.type = Vst3::Event::kNoteOnEvent;
    note.sampleOffset = 5;
    note.noteOn.channel = 1;
    note.noteOn.pitch = 60;
    note.noteOn.velocity = 1.0f;
    events->addEvent(note);
    // The event stores a pointer to these bytes, so the array has to live until Process returns.
    const std::uint8_t cc[] = {0xB0, 0x01, 0x40};
    Vst3::Event data{};
    data.type = Vst3::Event::kDataEvent;
    data.sampleOffset = 7;
    data.data.size = 3;
    data.data.bytes = cc;
    events->addEvent(data);
    auto* changes = new HookTest::ParameterChanges;
    changes->Add(kCoreParameters + 7, 0, 1.0);   // controller 7
    changes->Add(kCoreParameters + 129, 0, 0.5); // pitch bend
    std::vector<Vst3TestHost::Bus> in = {Vst3TestHost::Bus(2, std::vector<float>(8)), {}};
    std::vector<Vst3TestHost::Bus> out = {Vst3TestHost::Bus(2, std::vector<float>(8))};
    ASSERT_EQ(Vst3TestHost::Process(a.processor, in, out, 8, changes, events), Vst3::kResultOk);
    // Each word packs a status byte, two data bytes and a zero byte. The note on channel 1 with
    // pitch 60 and full velocity gives 91 3C 7F. Pitch bend 0.5 gives 8191 of 16383, split into
    // the low seven bits 7F and the high seven bits 3F.
    EXPECT_EQ(Core().eventWords, (std::vector<std::uint32_t>{0x913C7F00u, 0xB0014000u, 0xB0077F00u, 0xE07F3F00u}));
    // Events keep their offsets and come before the parameter changes, so the list is not sorted
    // by time: 5, 7, then 0, 0.
    EXPECT_EQ(Core().eventOffsets, (std::vector<std::uint32_t>{5, 7, 0, 0}));
    // The controller parameters never reach the core as parameter values.
    EXPECT_EQ(Core().values[kGain], 0.0f);

    // The host's MIDI mapping names them.
    void* obj = nullptr;
    ASSERT_EQ(a.controller->queryInterface(Vst3::IMidiMapping::iid.data(), &obj), Vst3::kResultOk);
    auto* mapping = static_cast<Vst3::IMidiMapping*>(obj);
    Vst3::ParamID id = 0;
    ASSERT_EQ(mapping->getMidiControllerAssignment(0, 0, 64, id), Vst3::kResultTrue);
    EXPECT_EQ(id, kCoreParameters + 64);
    // Controller numbers end at 129, the pitch bend; 130 is the first one without an id.
    EXPECT_EQ(mapping->getMidiControllerAssignment(0, 0, 130, id), Vst3::kResultFalse);
    mapping->release();
    changes->release();
    events->release();
    Vst3TestHost::Destroy(a);
}

TEST_F(VST3HostTest, CoreGesturesReachTheHostExceptWhileAStateLoads)
{
    Vst3TestHost::Instance a;
    ASSERT_TRUE(m_host->Create(a));
    CoreModel& core = Core();
    // A complete gesture passes through as sent, with 12 dB turned into (12 + 24) / 48 = 0.75.
    core.Gesture(0, kGain, 0.0f);
    core.Gesture(1, kGain, 12.0f);
    core.Gesture(2, kGain, 0.0f);
    core.Gesture(1, kBypass, 1.0f); // a value without begin: begin, perform, end
    EXPECT_EQ(a.handler->calls, (std::vector<std::string>{"begin 0", "perform 0 0.7500", "end 0", "begin 1",
                                                         "perform 1 1.0000", "end 1"}));
    a.handler->calls.clear();
    // From here the model reports a gesture of 3 dB from inside setState. The host is itself
    // loading that state, so it must hear nothing of it.
    core.gestureOnLoad = true;
    auto* saved = new HookTest::MemoryStream;
    ASSERT_EQ(a.component->getState(saved), Vst3::kResultOk);
    saved->position = 0;
    ASSERT_EQ(a.component->setState(saved), Vst3::kResultOk);
    EXPECT_TRUE(a.handler->calls.empty());
    saved->release();

    // A latency change from the UI thread asks the host to restart.
    LatencyChangedData latency{128};
    core.callback(kPluginCoreInterfaceVersion, 2, 1, core.hook, &latency);
    // The reported 128 replaces the 64 that the model answers to a latency query, so the module
    // keeps the new value itself.
    EXPECT_EQ(a.processor->getLatencySamples(), 128u);
    EXPECT_EQ(a.handler->calls, std::vector<std::string>{"restart 8"});
    Vst3TestHost::Destroy(a);
}

TEST_F(VST3HostTest, StatesThatAreNotOursOrAreShortAreRefused)
{
    Vst3TestHost::Instance a;
    ASSERT_TRUE(m_host->Create(a));
    // An empty stream succeeds as a state with nothing in it, unlike one that is merely too short.
    auto* empty = new HookTest::MemoryStream;
    EXPECT_EQ(a.component->setState(empty), Vst3::kResultOk); // nothing to load
    empty->release();
    // One byte less than the 12-byte header that a saved state begins with.
    auto* shortBlock = new HookTest::MemoryStream(std::vector<std::uint8_t>(11, 0));
    EXPECT_EQ(a.component->setState(shortBlock), Vst3::kResultFalse);
    shortBlock->release();
    // Forty bytes are more than a header needs, so the content and not the length decides here.
    auto* foreign = new HookTest::MemoryStream(std::vector<std::uint8_t>(40, 0x5A));
    EXPECT_EQ(a.component->setState(foreign), Vst3::kResultFalse); // the legacy loader refuses
    foreign->release();
    // The last four bytes, read as a big-endian length, claim 2147483647 while the stream holds
    // eight bytes in all; the state is refused whatever it claims.
    auto* hostile = new HookTest::MemoryStream(std::vector<std::uint8_t>{'C', 'c', 'n', 'K', 0x7F, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(a.component->setState(hostile), Vst3::kResultFalse);
    hostile->release();
    EXPECT_EQ(a.component->setState(nullptr), Vst3::kInvalidArgument);
    Vst3TestHost::Destroy(a);
}

TEST_F(VST3HostTest, MetadataQueries)
{
    Vst3TestHost::Instance a;
    ASSERT_TRUE(m_host->Create(a));
    void* obj = nullptr;
    ASSERT_EQ(a.component->queryInterface(qms::IQMS1Plugin::iid.data(), &obj), Vst3::kResultOk);
    auto* qms = static_cast<qms::IQMS1Plugin*>(obj);
    std::uint8_t buffer[16];
    // The pattern makes a written zero visible: byte 0 has to turn from AA into 00.
    std::memset(buffer, 0xAA, sizeof buffer);
    EXPECT_EQ(qms->query(0x4F71000C, 4, buffer), 1);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(qms->query(0x4F710020, 4, buffer), 0); // a u64 does not fit
    EXPECT_EQ(qms->query(0x4F510020, 16, buffer), 1);
    EXPECT_EQ(buffer[0], 8);
    EXPECT_EQ(buffer[8], 1);
    // A size of 0 with no buffer still answers 1, so a caller can ask about a code before it
    // provides memory.
    EXPECT_EQ(qms->query(0x4F51000C, 0, nullptr), 1);
    EXPECT_EQ(qms->query(0x6F710020, 8, buffer), 1);
    EXPECT_EQ(qms->query(0x6F710020, 4, buffer), 0);
    EXPECT_EQ(qms->query(0x12340020, 8, buffer), 0);
    qms->release();
    Vst3TestHost::Destroy(a);
}

} // namespace

namespace {

TEST_F(VST3HostTest, ChannelNameEditorRequestsAndHostAnswers)
{
    Vst3TestHost::Instance a;
    ASSERT_TRUE(m_host->Create(a));
    CoreModel& core = Core();
    void* obj = nullptr;
    ASSERT_EQ(a.controller->queryInterface(Vst3::ChannelContext::IInfoListener::iid.data(), &obj), Vst3::kResultOk);
    auto* listener = static_cast<Vst3::ChannelContext::IInfoListener*>(obj);
    auto list = Hook::VST3AttributeList::Create();
    ASSERT_TRUE(list);
    EXPECT_EQ(listener->setChannelContextInfos(list.get()), Vst3::kResultFalse); // no name: the list's answer
    list->setString("channel name", u"Drums");
    ASSERT_EQ(listener->setChannelContextInfos(list.get()), Vst3::kResultOk);
    TrackNameData track{};
    // The core fetches the name through its callback; HostTrackInfoChanged merely tells it that
    // there is a new one.
    ASSERT_EQ(core.callback(kPluginCoreInterfaceVersion, 13, 1, core.hook, &track), 0);
    ASSERT_EQ(track.present, 1u);
    // Built from pointer and length, so the check does not depend on a terminating zero.
    EXPECT_EQ(std::string(track.text, track.length), "Drums");
    EXPECT_EQ(HookTest::FakeCore::Instance().Count(CoreCallbackSelector::HostTrackInfoChanged), 1u);
    listener->setChannelContextInfos(list.get()); // the same name again: the core is not told twice
    EXPECT_EQ(HookTest::FakeCore::Instance().Count(CoreCallbackSelector::HostTrackInfoChanged), 1u);
    listener->release();

    CanResizeEditorData canResize{};
    EXPECT_EQ(core.callback(kPluginCoreInterfaceVersion, 10, 1, core.hook, &canResize), 0);
    EXPECT_EQ(canResize.canResize, 1);
    ResizeEditorData resize{800, 600};
    EXPECT_EQ(core.callback(kPluginCoreInterfaceVersion, 11, 1, core.hook, &resize), 7); // no view attached
    HostInfoData host{};
    ASSERT_EQ(core.callback(kPluginCoreInterfaceVersion, 12, 1, core.hook, &host), 0);
    EXPECT_EQ(std::string(host.name, host.nameLength), "Xq Test Host");
    ProcessingSetupData setup{};
    ASSERT_EQ(core.callback(kPluginCoreInterfaceVersion, 17, 1, core.hook, &setup), 0);
    EXPECT_EQ(setup.flag, 1u);
    EXPECT_EQ(setup.second, 2);
    // Two vendor codes meet two different refusals, 7 for the first and 5 for the second, so the
    // core can tell them apart.
    VendorSpecificToHostData vendor{0x70400003u, 0, nullptr};
    EXPECT_EQ(core.callback(kPluginCoreInterfaceVersion, 21, 1, core.hook, &vendor), 7);
    vendor.code = 1;
    EXPECT_EQ(core.callback(kPluginCoreInterfaceVersion, 21, 1, core.hook, &vendor), 5);
    Vst3TestHost::Destroy(a);
}

// REAPER in capitals and Nuendo followed by a number both match, so case is ignored and extra text
// accepted. An empty or unknown name falls back to kHostOther.
TEST(VST3HostKind, DetectedFromTheLowerCasedHostName)
{
    EXPECT_EQ(Hook::VST3Plugin::DetectHostName(u"REAPER"), Hook::kHostReaper);
    EXPECT_EQ(Hook::VST3Plugin::DetectHostName(u"Nuendo 12"), Hook::kHostNuendo);
    EXPECT_EQ(Hook::VST3Plugin::DetectHostName(u"Fruity Wrapper"), Hook::kHostFLStudioWrapper);
    EXPECT_EQ(Hook::VST3Plugin::DetectHostName(u"WaveLab 7"), Hook::kHostWaveLab7);
    EXPECT_EQ(Hook::VST3Plugin::DetectHostName(u"Adobe Audition"), Hook::kHostAudition);
    EXPECT_EQ(Hook::VST3Plugin::DetectHostName(u"Some Host"), Hook::kHostOther);
    EXPECT_EQ(Hook::VST3Plugin::DetectHostName(u""), Hook::kHostOther);
}

// The component built into this test program, over the stand-in core's default answers.
TEST(VST3PluginProcessing, ProcessAllocatesNothing)
{
    // The call counts are shared across the program; starting afresh makes the 5 blocks counted
    // below this test's own.
    HookTest::FakeCore::Instance().Reset();
    Vst3::FUnknown* object = Hook::VST3Plugin::Create();
    ASSERT_NE(object, nullptr);
    void* obj = nullptr;
    ASSERT_EQ(object->queryInterface(Vst3::IAudioProcessor::iid.data(), &obj), Vst3::kResultOk);
    auto* processor = static_cast<Vst3::IAudioProcessor*>(obj);
    Vst3::ProcessSetup setup{Vst3::kRealtime, Vst3::kSample32, 256, 48000.0};
    ASSERT_EQ(processor->setupProcessing(setup), Vst3::kResultOk);

    // Opposite signs on left and right would expose swapped channels in the final comparison.
    std::vector<float> l(256, 0.5f), r(256, -0.5f), ol(256), orr(256);
    float* in[2] = {l.data(), r.data()};
    float* out[2] = {ol.data(), orr.data()};
    Vst3::AudioBusBuffers inputs{}, outputs{};
    inputs.numChannels = 2;
    inputs.channelBuffers32 = in;
    outputs.numChannels = 2;
    outputs.channelBuffers32 = out;
    Vst3::ProcessContext context{};
    // Playing with a tempo, so that a block with the host's time information is what the
    // allocation check measures.
    context.state = Vst3::ProcessContext::kPlaying | Vst3::ProcessContext::kTempoValid;
    context.tempo = 120.0;
    Vst3::ProcessData data{};
    data.symbolicSampleSize = Vst3::kSample32;
    data.numSamples = 256;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inputs;
    data.outputs = &outputs;
    data.processContext = &context;
    // One block runs uncounted, so storage set up on first use does not disturb the measurement.
    // With the four below the core sees 5 blocks.
    ASSERT_EQ(processor->process(data), Vst3::kResultOk);
    std::size_t allocations = 0;
    {
        // The scope limits counting to the four calls; the number is copied out before the counter
        // goes, and the gtest checks run afterwards.
        XqTest::AllocationCounter counter;
        for (int i = 0; i < 4; ++i)
            processor->process(data);
        allocations = counter.Count();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(ol, l);
    EXPECT_EQ(orr, r);
    EXPECT_EQ(HookTest::FakeCore::Instance().Count(CoreCallbackSelector::ProcessBlock), 5u);
    // A 64-bit sample size is refused.
    data.symbolicSampleSize = Vst3::kSample64;
    EXPECT_EQ(processor->process(data), Vst3::kResultFalse);
    setup.symbolicSampleSize = Vst3::kSample64;
    EXPECT_EQ(processor->setupProcessing(setup), Vst3::kResultFalse);
    processor->release();
    // The query's reference went with the line above, so this returns the one from Create and the
    // count ends at 0.
    EXPECT_EQ(object->release(), 0u);
}

} // namespace

namespace {

TEST_F(VST3HostTest, InstrumentBusesAndOutputs)
{
    // SetUp has already loaded the module with the default description, so the change needs the
    // Load below to take effect.
    m_core.describe = [](PluginInfo& info) {
        info.isInstrument = 1;
        info.auxOutputBusCount = 1;
        info.auxInputBusCount = 0;
    };
    Load(u"Xq Test Host");
    Vst3TestHost::Instance a;
    ASSERT_TRUE(m_host->Create(a));
    EXPECT_EQ(a.component->getBusCount(Vst3::kAudio, Vst3::kInput), 0);
    EXPECT_EQ(a.component->getBusCount(Vst3::kEvent, Vst3::kInput), 1);
    ASSERT_EQ(a.component->getBusCount(Vst3::kAudio, Vst3::kOutput), 2);
    Vst3::BusInfo bus{};
    ASSERT_EQ(a.component->getBusInfo(Vst3::kAudio, Vst3::kOutput, 1, bus), Vst3::kResultTrue);
    EXPECT_EQ(std::u16string(bus.name), u"Aux 1");
    // Despite its name this extra output is a main bus and active by default, unlike the
    // side-chain input of the effect.
    EXPECT_EQ(bus.busType, Vst3::kMain);
    EXPECT_EQ(bus.flags, Vst3::BusInfo::kDefaultActive);
    ASSERT_EQ(a.component->getBusInfo(Vst3::kEvent, Vst3::kInput, 0, bus), Vst3::kResultTrue);
    EXPECT_EQ(std::u16string(bus.name), u"Midi In");
    EXPECT_EQ(bus.channelCount, 16);

    // Without inputs, the published main output is what an instrument accepts.
    Vst3::SpeakerArrangement outs[2] = {Vst3::SpeakerArr::kStereo, Vst3::SpeakerArr::kStereo};
    // A null input array is accepted with a count of 0; with a count of 2 it is an invalid
    // argument, as a later test checks.
    EXPECT_EQ(a.processor->setBusArrangements(nullptr, 0, outs, 2), Vst3::kResultTrue);
    Vst3::SpeakerArrangement five = 55;
    EXPECT_EQ(a.processor->setBusArrangements(nullptr, 0, &five, 1), Vst3::kResultFalse);

    std::vector<Vst3TestHost::Bus> none;
    // Filled with 3.0: the model merely scales what it finds, so stale samples would survive at 0
    // dB if the module did not clear both buses first.
    std::vector<Vst3TestHost::Bus> out = {Vst3TestHost::Bus(2, std::vector<float>(8, 3.0f)),
                                          Vst3TestHost::Bus(2, std::vector<float>(8, 3.0f))};
    ASSERT_EQ(Vst3TestHost::Process(a.processor, none, out, 8), Vst3::kResultOk);
    for (const auto& b : out)
        for (const auto& channel : b)
            EXPECT_EQ(channel, std::vector<float>(8, 0.0f)); // cleared before the core renders
    // The core is handed the main stereo pair; the second output is not among its channels.
    ASSERT_EQ(Core().channels.size(), 2u);
    EXPECT_EQ(Core().channels[0], out[0][0].data());
    std::vector<Vst3TestHost::Bus> monoOut = {Vst3TestHost::Bus(1, std::vector<float>(8))};
    EXPECT_EQ(Vst3TestHost::Process(a.processor, none, monoOut, 8), Vst3::kResultFalse);
    Vst3TestHost::Destroy(a);
}

TEST_F(VST3HostTest, ReaperGetsNoSurroundUnlessTheProductAllowsIt)
{
    Load(u"REAPER");
    Vst3TestHost::Instance a;
    ASSERT_TRUE(m_host->Create(a));
    Vst3::SpeakerArrangement seven[2] = {255, Vst3::SpeakerArr::kStereo};
    EXPECT_EQ(a.processor->setBusArrangements(seven, 2, seven, 1), Vst3::kResultFalse);
    // The instance's code lives in the loaded module, so it has to go before Load replaces that
    // module.
    Vst3TestHost::Destroy(a);

    m_core.describe = [](PluginInfo& info) { info.hasNoAuxInputBuses = 1; }; // offset 1372: surround allowed
    Load(u"REAPER");
    ASSERT_TRUE(m_host->Create(a));
    ASSERT_EQ(a.processor->setBusArrangements(seven, 2, seven, 1), Vst3::kResultTrue); // 255 read as 7.1
    // Index 1, because the model of the destroyed first instance is still kept.
    EXPECT_EQ(Core(1).channelConfig, 12u);
    Vst3TestHost::Destroy(a);
}

TEST_F(VST3HostTest, OutsideValuesAreCheckedBeforeUse)
{
    Vst3TestHost::Instance a;
    ASSERT_TRUE(m_host->Create(a));
    // Remembered to show that a refused setup does not reach the core.
    const float rate = Core().sampleRate;
    // NaN compares false with every number, so a test for rate <= 0 alone would let it through;
    // the negative rate is tried separately.
    Vst3::ProcessSetup setup = Setup(std::nan(""));
    EXPECT_EQ(a.processor->setupProcessing(setup), Vst3::kInvalidArgument);
    setup = Setup(-1.0);
    EXPECT_EQ(a.processor->setupProcessing(setup), Vst3::kInvalidArgument);
    EXPECT_EQ(Core().sampleRate, rate);
    EXPECT_EQ(a.processor->setBusArrangements(nullptr, 2, nullptr, 1), Vst3::kInvalidArgument);

    // A non-finite host value is no change; unknown ids are ignored.
    Core().values[kGain] = 5.0f;
    auto* changes = new HookTest::ParameterChanges;
    changes->Add(kGain, 0, std::nan(""));
    // Ids end at 131, so 5000 names no parameter, and the block still succeeds.
    changes->Add(5000, 0, 0.5);
    std::vector<Vst3TestHost::Bus> in = {Vst3TestHost::Bus(2, std::vector<float>(8)), {}};
    std::vector<Vst3TestHost::Bus> out = {Vst3TestHost::Bus(2, std::vector<float>(8))};
    EXPECT_EQ(Vst3TestHost::Process(a.processor, in, out, 8, changes), Vst3::kResultOk);
    EXPECT_EQ(Core().values[kGain], 5.0f);
    changes->release();

    Vst3::BusInfo bus{};
    // The effect has audio inputs 0 and 1; index 7, direction 9 and an event output do not exist,
    // and each is refused.
    EXPECT_EQ(a.component->getBusInfo(Vst3::kAudio, Vst3::kInput, 7, bus), Vst3::kInvalidArgument);
    EXPECT_EQ(a.component->getBusInfo(Vst3::kAudio, 9, 0, bus), Vst3::kInvalidArgument);
    EXPECT_EQ(a.component->activateBus(Vst3::kEvent, Vst3::kOutput, 0, 1), Vst3::kInvalidArgument);
    Vst3::ParameterInfo info{};
    EXPECT_EQ(a.controller->getParameterInfo(-1, info), Vst3::kInvalidArgument);
    // An id without a parameter reads as 1.0, so callers cannot tell it from a parameter at its
    // maximum by the value alone.
    EXPECT_EQ(a.controller->getParamNormalized(99999), 1.0);
    EXPECT_EQ(a.controller->getParamNormalized(kCoreParameters + 3), 0.0); // a MIDI controller
    EXPECT_EQ(a.controller->setParamNormalized(kGain, 0.5), Vst3::kResultFalse);
    EXPECT_EQ(Core().values[kGain], 5.0f);
    Vst3TestHost::Destroy(a);
}

TEST_F(VST3HostTest, ForgedControllerAddressesLeaveTheLinkAlone)
{
    Vst3TestHost::Instance a;
    ASSERT_TRUE(m_host->Create(a));
    auto forged = Hook::VST3Message::Create();
    ASSERT_TRUE(forged);
    forged->setMessageID("VST_EDIT_CONTROLLER_PTR");
    // The handler is a live object but not one of the module's controllers, so the existing link
    // has to stay.
    forged->getAttributes()->setInt("VST_EDIT_CONTROLLER_PTR", reinterpret_cast<std::intptr_t>(a.handler));
    EXPECT_EQ(a.componentPoint->notify(forged.get()), Vst3::kResultOk);
    // A gesture is the proof: it reaches the handler through the old link. 0 dB is 0.5 of the
    // range, and begin and end are added around the lone value.
    Core().Gesture(1, kGain, 0.0f);
    EXPECT_EQ(a.handler->calls, (std::vector<std::string>{"begin 0", "perform 0 0.5000", "end 0"}));

    // The private preset interface goes through the link to the core.
    void* obj = nullptr;
    ASSERT_EQ(a.controller->queryInterface(Hook::PluginHooks::IXqoPresets::iid.data(), &obj), Vst3::kResultOk);
    auto* presets = static_cast<Hook::PluginHooks::IXqoPresets*>(obj);
    const std::uint8_t bytes[3] = {1, 2, 3};
    EXPECT_EQ(presets->LoadPreset(bytes, 3, 1), 0);
    EXPECT_EQ(HookTest::FakeCore::Instance().Count(CoreCallbackSelector::LoadPresetData), 1u);
    // Both directions are taken down, after which the same preset call has to answer 1.
    a.componentPoint->disconnect(a.controllerPoint);
    a.controllerPoint->disconnect(a.componentPoint);
    EXPECT_EQ(presets->LoadPreset(bytes, 3, 1), 1); // no component linked
    presets->release();
    Vst3TestHost::Destroy(a);
}

// The context is the string to append to. The explicit size keeps zero bytes inside a packet, and
// a plain function can be passed as the sink where a capturing lambda cannot.
void CollectDebugBytes(void* context, const std::uint8_t* data, std::size_t size)
{
    static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(data), size);
}

// The developer's debug transport goes through the link both ways: the sink the tool gives is
// the one the core calls, its packets reach the core as they are; without a link it answers 1.
TEST_F(VST3HostTest, TheDebugTransportGoesThroughTheLink)
{
    Vst3TestHost::Instance a;
    ASSERT_TRUE(m_host->Create(a));
    void* obj = nullptr;
    ASSERT_EQ(a.controller->queryInterface(Hook::PluginHooks::IXqDebugTransport::iid.data(), &obj), Vst3::kResultOk);
    auto* transport = static_cast<Hook::PluginHooks::IXqDebugTransport*>(obj);
    std::string heard;
    EXPECT_EQ(transport->SetSink(&CollectDebugBytes, &heard), 0);
    CoreModel& model = Core();
    // The function pointer arrives unchanged, so the core calls the tool without a detour through
    // the module; heard must therefore live until the sink is removed.
    ASSERT_EQ(model.debugSink.receive, &CollectDebugBytes);
    model.debugSink.receive(model.debugSink.context, reinterpret_cast<const std::uint8_t*>("reply"), 5);
    EXPECT_EQ(heard, "reply");
    EXPECT_EQ(transport->Send("ask", 3), 0);
    // With a length of 0 the text is dropped and the model receives a packet without data.
    EXPECT_EQ(transport->Send("ignored", 0), 0);
    EXPECT_EQ(model.debugPackets, (std::vector<std::string>{"ask", "null"}));
    EXPECT_EQ(transport->SetSink(nullptr, nullptr), 0);
    EXPECT_EQ(model.debugSink.receive, nullptr);

    a.componentPoint->disconnect(a.controllerPoint);
    a.controllerPoint->disconnect(a.componentPoint);
    EXPECT_EQ(transport->SetSink(&CollectDebugBytes, &heard), 1);
    EXPECT_EQ(transport->Send("ask", 3), 1);
    // Still the two earlier packets: the Send refused without a link did not reach the core.
    EXPECT_EQ(model.debugPackets.size(), 2u);
    transport->release();
    Vst3TestHost::Destroy(a);
}

} // namespace

namespace {

using VST3HostThreadedTest = VST3HostTest;

TEST_F(VST3HostThreadedTest, GestureFromAnotherCoreThreadDuringAStateLoadNeitherBlocksNorReachesTheHost)
{
    Vst3TestHost::Instance a;
    ASSERT_TRUE(m_host->Create(a));
    // The load now starts a second thread and waits for it, so a check tied to the thread that
    // called setState would miss this gesture.
    Core().gestureOnLoadFromThread = true;
    auto* saved = new HookTest::MemoryStream;
    ASSERT_EQ(a.component->getState(saved), Vst3::kResultOk);
    saved->position = 0;
    ASSERT_EQ(a.component->setState(saved), Vst3::kResultOk);
    // The other thread was joined before setState returned, so an empty log is final and not just
    // early.
    EXPECT_TRUE(a.handler->calls.empty());
    saved->release();
    // Once the load is over, the same gesture from another thread reaches the host.
    std::thread other([&] { Core().Gesture(1, kGain, 0.0f); });
    // Waiting here puts the gesture before the read of the handler's log.
    other.join();
    EXPECT_EQ(a.handler->calls, (std::vector<std::string>{"begin 0", "perform 0 0.5000", "end 0"}));
    Vst3TestHost::Destroy(a);
}

} // namespace

namespace {

// Buffers as real hosts pass them: a switched-off side chain keeps its entry with no channels behind
// it, and the output silence flags hold whatever the host left there.
TEST_F(VST3HostTest, SwitchedOffSideChainAndStaleSilenceFlags)
{
    Vst3TestHost::Instance a;
    ASSERT_TRUE(m_host->Create(a));
    ASSERT_TRUE(UseStereoBuses(a.processor));
    Vst3::ProcessSetup setup = Setup(44100.0);
    ASSERT_EQ(a.processor->setupProcessing(setup), Vst3::kResultOk);
    ASSERT_EQ(a.component->activateBus(Vst3::kAudio, Vst3::kInput, 1, 0), Vst3::kResultTrue);

    constexpr Vst3::int32 kFrames = 16;
    std::vector<float> l(kFrames, 0.5f), r(kFrames, -0.5f), ol(kFrames), orr(kFrames);
    float* main[2] = {l.data(), r.data()};
    float* out[2] = {ol.data(), orr.data()};
    // No channel entries at all: reading one is out of bounds.
    std::unique_ptr<float*[]> noChannels(new float*[0]);
    Vst3::AudioBusBuffers inputs[2]{};
    inputs[0].numChannels = 2;
    inputs[0].channelBuffers32 = main;
    inputs[1].numChannels = 0;
    // Bits 0 and 1 claim two silent channels on a bus that has none, and the channel array is
    // non-null but empty, so neither can stand in for a look at numChannels.
    inputs[1].silenceFlags = 3;
    inputs[1].channelBuffers32 = noChannels.get();
    Vst3::AudioBusBuffers outputs{};
    outputs.numChannels = 2;
    // Both output channels are marked silent before the block; left as they are, the flags would
    // contradict the sound written there.
    outputs.silenceFlags = 3;
    outputs.channelBuffers32 = out;
    Vst3::ProcessData data{};
    data.symbolicSampleSize = Vst3::kSample32;
    data.numSamples = kFrames;
    data.numInputs = 2;
    data.numOutputs = 1;
    data.inputs = inputs;
    data.outputs = &outputs;
    ASSERT_EQ(a.processor->process(data), Vst3::kResultOk);
    EXPECT_EQ(Core().blocks, 1u);
    EXPECT_EQ(Core().auxChannels, 0u); // the core hears no side chain
    EXPECT_TRUE(Core().auxFirst.empty());
    EXPECT_EQ(ol, l);
    EXPECT_EQ(orr, r);
    EXPECT_EQ(outputs.silenceFlags, 0u); // the outputs carry sound now

    // A block of 0 frames leaves the host's buffers and flags alone.
    outputs.silenceFlags = 3;
    data.numSamples = 0;
    ASSERT_EQ(a.processor->process(data), Vst3::kResultOk);
    EXPECT_EQ(outputs.silenceFlags, 3u);
    Vst3TestHost::Destroy(a);
}

// The host's own connection object between the two sides: forwards messages, owns no one.
class ConnectionProxy final : public HookTest::HostObject<Vst3::IConnectionPoint> {
public:
    explicit ConnectionProxy(Vst3::IConnectionPoint* target) : m_target(target) {}
    // Accepts and ignores connections, since the target is fixed at construction.
    Vst3::tresult connect(Vst3::IConnectionPoint*) override { return Vst3::kResultOk; }
    Vst3::tresult disconnect(Vst3::IConnectionPoint*) override { return Vst3::kResultOk; }
    // The message is handed on within the same call, so no reference to it has to be kept.
    Vst3::tresult notify(Vst3::IMessage* message) override { return m_target->notify(message); }

private:
    // A plain pointer without a reference, so the proxy keeps no side alive and must not forward
    // once its target is gone.
    Vst3::IConnectionPoint* m_target;
};

TEST_F(VST3HostTest, HostThatTerminatesWithoutDisconnectingStillFreesBothSides)
{
    Vst3TestHost::Instance a;
    ASSERT_TRUE(m_host->Create(a, false));
    auto* toController = new ConnectionProxy(a.controllerPoint);
    auto* toComponent = new ConnectionProxy(a.componentPoint);
    // Each side is given a proxy in place of its partner. The proxy's connect does nothing, so the
    // count of 132 shows that the link came through messages passed on by notify.
    ASSERT_EQ(a.componentPoint->connect(toController), Vst3::kResultOk);
    ASSERT_EQ(a.controllerPoint->connect(toComponent), Vst3::kResultOk);
    ASSERT_EQ(a.controller->getParameterCount(), static_cast<Vst3::int32>(kCoreParameters + 130)); // linked

    // The handler goes first, then both sides terminate; no disconnect is called, so terminate
    // alone has to drop the link.
    a.controller->setComponentHandler(nullptr);
    EXPECT_EQ(a.controller->terminate(), Vst3::kResultOk);
    EXPECT_EQ(a.component->terminate(), Vst3::kResultOk);
    EXPECT_EQ(a.controller->getParameterCount(), 0); // the link went with terminate
    // Five pointers to the two sides and one to the handler, each with a reference of its own to
    // give back.
    for (Vst3::FUnknown* p : std::initializer_list<Vst3::FUnknown*>{a.componentPoint, a.controllerPoint, a.processor,
                                                                    a.controller, a.component, a.handler})
        p->release();
    a = Vst3TestHost::Instance{};
    EXPECT_EQ(m_core.destroyed, 1u); // the component is gone, so the controller holds nothing
    // The proxies are released last, since either side may hold a pointer to its proxy until it is
    // freed.
    toController->release();
    toComponent->release();
}

} // namespace

namespace {

// Hosts read attributes of our messages from their own threads and entry points: a read must not
// allocate (and so cannot throw through them), even for a key longer than a short string.
TEST(VST3AttributeList, ReadsAllocateNothing)
{
    auto list = Hook::VST3AttributeList::Create();
    ASSERT_TRUE(list);
    // Storing may allocate, so both attributes are set before counting begins.
    ASSERT_EQ(list->setInt("VST_EDIT_CONTROLLER_PTR", 42), Vst3::kResultOk);
    ASSERT_EQ(list->setString("a channel name key longer than most", u"Drums"), Vst3::kResultOk);
    Vst3::int64 value = 0;
    Vst3::String128 text{};
    double number = 0.0;
    std::size_t allocations = 0;
    {
        // The lookups cover two hits, a wrong type and a missing key; turning a long key into a
        // std::string on the way would show in the count.
        XqTest::AllocationCounter counter;
        EXPECT_EQ(list->getInt("VST_EDIT_CONTROLLER_PTR", value), Vst3::kResultOk);
        // The size is given in bytes, 256 for the 128 UTF-16 units of String128.
        EXPECT_EQ(list->getString("a channel name key longer than most", text, sizeof text), Vst3::kResultOk);
        EXPECT_EQ(list->getFloat("VST_EDIT_CONTROLLER_PTR", number), Vst3::kResultFalse); // another type
        EXPECT_EQ(list->getInt("no such attribute with a long name", value), Vst3::kResultFalse);
        allocations = counter.Count();
    }
    EXPECT_EQ(allocations, 0u);
    // Also shows that the failed lookup of a missing key, made after the successful one, left
    // value alone.
    EXPECT_EQ(value, 42);
    EXPECT_EQ(std::u16string(text), u"Drums");
}

} // namespace
