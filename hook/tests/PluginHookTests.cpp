#include "FakeCoreHarness.h"

#include "hook/HookCallback.h"
#include "hook/HookStateBlob.h"
#include "hook/ModuleState.h"
#include "hook/PluginHook.h"
#include "tools/testsupport/AllocationCounter.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/ConfiguredPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <set>
#include <thread>

namespace {

using HookTest::FakeCore;
using Sel = CoreCallbackSelector;
using XqCore::Private::String;

class PluginHookTest : public testing::Test {
protected:
    void SetUp() override { FakeCore::Instance().Reset(); }
    void TearDown() override { FakeCore::Instance().Reset(); }

    static void Answer(HookTest::CoreHandler handler) { FakeCore::Instance().SetHandler(std::move(handler)); }
    static std::size_t Sent(Sel selector) { return FakeCore::Instance().Count(selector); }
};

// Cases where several threads meet the hook.
class PluginHookThreadedTest : public PluginHookTest {};

// Records what the core's requests reach and answers as a VST 3 class would.
class RecordingHook : public Hook::PluginHook {
public:
    RecordingHook() : PluginHook(48000.0f, 1, false) {}

    std::vector<std::string> logs;
    std::vector<std::string> calls;

    void LogMessage(const String& text) override { logs.push_back(text.StdString()); }
    void OnParameterGesture(std::uint32_t kind, std::uint32_t index, float value) override
    {
        calls.push_back("gesture " + std::to_string(kind) + " " + std::to_string(index) + " " +
                        std::to_string(static_cast<int>(value * 100)));
    }
    void OnLatencyChanged(std::uint32_t thread, std::uint32_t samples) override
    {
        calls.push_back("latency " + std::to_string(thread) + " " + std::to_string(samples));
    }
    void OnHostRefresh(std::uint32_t thread) override { calls.push_back("refresh " + std::to_string(thread)); }
    bool CanResizeEditor(CanResizeEditorData& data) override
    {
        data.canResize = 1;
        return true;
    }
    bool ResizeEditor(const ResizeEditorData& data) override
    {
        calls.push_back("resize " + std::to_string(data.width) + "x" + std::to_string(data.height));
        return data.width > 0;
    }
    void GetHostOptionalValue(HostOptionalValueData& data) override
    {
        data.value = 77;
        data.present = 1;
    }
    bool OfferMouseEvent(HostMouseOfferData& data) override { return data.offer[0] == 1; }
    bool QueryTransport(std::uint32_t a, std::uint32_t, std::uint32_t, std::uint64_t value, std::int32_t* answer) override
    {
        *answer = static_cast<std::int32_t>(a + value);
        return true;
    }
    void GetProcessingSetup(bool& flag, std::int32_t& first, std::int32_t& second) override
    {
        flag = true;
        first = 0;
        second = 2;
    }
    bool IsHostFlagSet() override { return true; }
    std::int32_t VendorSpecificToHost(std::uint32_t, std::uint32_t code, std::uint32_t, const void*) override
    {
        return code == 1 ? 7 : 5;
    }
};

std::int32_t Callback(std::uint32_t selector, Hook::PluginHook* hook, void* data, std::uint32_t version = 1100)
{
    return PluginHookCallback(version, selector, 1, hook ? hook->AsHookInstance() : nullptr, data);
}

TEST_F(PluginHookTest, ConstructionCreatesTheCoreInstanceAndDestructionDestroysIt)
{
    CreateInstanceParams seen{};
    Answer([&](std::uint32_t selector, std::uint32_t thread, PluginCoreInstance*, void* data) {
        if (selector == static_cast<std::uint32_t>(Sel::CreateInstance)) {
            EXPECT_EQ(thread, 1u);
            seen = *static_cast<CreateInstanceParams*>(data);
        }
        return FakeCore::DefaultAnswer(selector, data);
    });
    {
        Hook::PluginHook hook(96000.0f, 0, true);
        ASSERT_TRUE(hook.IsValid());
        EXPECT_TRUE(hook.HasCoreInstance());
        EXPECT_EQ(seen.hookCallback, &PluginHookCallback);
        EXPECT_EQ(seen.hookInstance, hook.AsHookInstance());
        EXPECT_STREQ(seen.corePath, XqTest::ConfiguredPath("XQ_HOOK_FAKECORE"));
        EXPECT_EQ(seen.sampleRate, 96000.0f);
        EXPECT_EQ(seen.channelConfig, 0u);
        EXPECT_EQ(seen.flag1, 1u);
        EXPECT_EQ(seen.flag2, 0u);
        EXPECT_EQ(seen.staticInfo.pluginFormat, 11u);
        EXPECT_EQ(hook.GetDescription().pluginId, HookTest::kTestPluginId);
        EXPECT_GE(hook.GetCreateSeconds(), 0.0f);
        hook.PostInitOnce();
        hook.PostInitOnce();
        EXPECT_EQ(Sent(Sel::PostInit), 1u);
    }
    EXPECT_EQ(Sent(Sel::DestroyInstance), 1u);
}

TEST_F(PluginHookThreadedTest, CallCoreGivesUpTheWholeRecursiveMutexAndTakesTheDepthBack)
{
    Hook::PluginHook hook(48000.0f, 1, false);
    Hook::HookMutex& mutex = hook.GetHookMutex();
    hook.UpdateTrackName(String("Bass"));
    std::atomic<bool> otherThreadTookIt{false};
    std::int32_t depthDuringCall = -1;
    TrackNameData nameDuringCall{};
    Answer([&](std::uint32_t selector, std::uint32_t, PluginCoreInstance*, void* data) {
        if (selector != static_cast<std::uint32_t>(Sel::GetLatencySamples))
            return FakeCore::DefaultAnswer(selector, data);
        depthDuringCall = mutex.HeldDepth();
        std::thread other([&] {
            if (mutex.try_lock()) {
                otherThreadTookIt = true;
                mutex.unlock();
            }
        });
        other.join();
        // The core may call back into the hook on the same thread, which takes the mutex itself.
        EXPECT_EQ(Callback(13, &hook, &nameDuringCall), 0);
        *static_cast<std::uint32_t*>(data) = 480;
        return 0;
    });
    mutex.lock();
    mutex.lock();
    mutex.lock();
    EXPECT_EQ(hook.GetLatencySamples(1), 480u);
    EXPECT_EQ(mutex.HeldDepth(), 3);
    EXPECT_TRUE(mutex.IsHeldByCallingThread());
    mutex.unlock();
    mutex.unlock();
    mutex.unlock();
    EXPECT_EQ(mutex.HeldDepth(), 0);
    EXPECT_EQ(depthDuringCall, 0);
    EXPECT_TRUE(otherThreadTookIt);
    EXPECT_EQ(nameDuringCall.present, 1u);
    EXPECT_STREQ(nameDuringCall.text, "Bass");
}

TEST_F(PluginHookTest, SelectorsAreSentOnlyWhenSomethingChanges)
{
    Hook::PluginHook hook(48000.0f, 1, false);
    hook.SetInactive();
    hook.SetActive();
    hook.SetActive();
    EXPECT_EQ(Sent(Sel::SetProcessingActive), 1u);
    hook.SetInactive();
    hook.SetInactive();
    EXPECT_EQ(Sent(Sel::SetProcessingActive), 2u);

    // The module-wide last configuration seeds later hooks: put it back afterwards.
    struct RestoreLast {
        float rate = Hook::GetLastSampleRate();
        std::uint32_t config = Hook::GetDefaultChannelConfig();
        ~RestoreLast() { Hook::RecordAudioConfiguration(rate, config); }
    } restoreLast;
    hook.SetAudioConfiguration(1, 48000.0f, 1);
    EXPECT_EQ(Sent(Sel::SetAudioConfiguration), 0u);
    hook.SetAudioConfiguration(1, 44100.0f, 0);
    hook.SetAudioConfiguration(1, 44100.0f, 0);
    EXPECT_EQ(Sent(Sel::SetAudioConfiguration), 1u);
    EXPECT_EQ(Hook::GetLastSampleRate(), 44100.0f);
    EXPECT_EQ(Hook::GetDefaultChannelConfig(), 0u);
    // Values from the host that cannot be real are not passed on.
    hook.SetAudioConfiguration(1, std::numeric_limits<float>::quiet_NaN(), 1);
    hook.SetAudioConfiguration(1, -1.0f, 1);
    hook.SetAudioConfiguration(1, 48000.0f, 999);
    EXPECT_EQ(Sent(Sel::SetAudioConfiguration), 1u);
    EXPECT_EQ(hook.SetParameterValue(1, 0, std::numeric_limits<float>::infinity()), CoreRetval::Success);
    EXPECT_EQ(Sent(Sel::SetParameterValue), 0u);

    hook.UpdateTrackName(String("Vox"));
    hook.UpdateTrackName(String("Vox"));
    EXPECT_EQ(Sent(Sel::HostTrackInfoChanged), 1u);
    hook.UpdateTrackName(std::nullopt);
    hook.UpdateTrackName(std::nullopt);
    EXPECT_EQ(Sent(Sel::HostTrackInfoChanged), 2u);
    EXPECT_FALSE(hook.GetTrackNameCopy());

    StateChunkData load{};
    load.subOperation = 4;
    EXPECT_EQ(hook.QueryStateChunk(load), 4);
    EXPECT_EQ(Sent(Sel::StateChunk), 0u);
    load.subOperation = 0;
    EXPECT_EQ(hook.QueryStateChunk(load), 0);
    EXPECT_EQ(Sent(Sel::StateChunk), 1u);
}

TEST_F(PluginHookTest, FailedCallsDegradeToNeutralValues)
{
    Hook::PluginHook hook(48000.0f, 1, false);
    Answer([](std::uint32_t selector, std::uint32_t, PluginCoreInstance*, void* data) {
        if (selector == static_cast<std::uint32_t>(Sel::DestroyInstance))
            return 0;
        if (data)
            std::memset(data, 0x5A, 4);
        return 6;
    });
    EXPECT_EQ(hook.GetParameterCount(), 0u);
    EXPECT_EQ(hook.GetParameterValue(1, 3), 0.0f);
    EXPECT_EQ(hook.GetLatencySamples(0), 0u);
    EXPECT_EQ(hook.GetTailSamples(0), 0u);
    EXPECT_EQ(hook.GetProgramCount(1), 0u);
    EXPECT_TRUE(hook.GetProgramName(1, 0).empty());
    EXPECT_FALSE(hook.LoadPresetData({}, 0));
    EXPECT_TRUE(hook.LoadLegacyState({}));
}

TEST_F(PluginHookThreadedTest, EventsFromTwoThreadsArriveInOneCallStillPaired)
{
    // Declared before the hook: its destruction still reaches the handler.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> delivered;
    std::vector<std::uint32_t> order;
    Hook::PluginHook hook(48000.0f, 1, false);
    Answer([&](std::uint32_t selector, std::uint32_t thread, PluginCoreInstance*, void* data) {
        if (selector == static_cast<std::uint32_t>(Sel::HostEvents)) {
            EXPECT_EQ(thread, 0u);
            const auto& events = *static_cast<HostEventsData*>(data);
            for (std::uint32_t i = 0; i < events.count; ++i)
                delivered.emplace_back(events.first[i], events.second[i]);
        }
        order.push_back(selector);
        return FakeCore::DefaultAnswer(selector, data);
    });
    auto producer = [&hook](std::uint32_t base) {
        for (std::uint32_t i = 0; i < 50; ++i) {
            const std::uint32_t first = base + i;
            const std::uint32_t second = first + 100000;
            hook.QueueHostEvents(1, &first, &second);
        }
    };
    std::thread a(producer, 0);
    std::thread b(producer, 1000);
    a.join();
    b.join();
    float left[4] = {};
    float right[4] = {};
    float* channels[2] = {left, right};
    hook.Process(4, channels, nullptr);
    ASSERT_EQ(delivered.size(), 100u);
    std::set<std::uint32_t> firsts;
    for (const auto& [first, second] : delivered) {
        EXPECT_EQ(second, first + 100000);
        firsts.insert(first);
    }
    EXPECT_EQ(firsts.size(), 100u);
    const std::vector<std::uint32_t> expected{static_cast<std::uint32_t>(Sel::HostEvents),
                                              static_cast<std::uint32_t>(Sel::ProcessBlock)};
    EXPECT_EQ(order, expected);
    // Nothing queued: the next block sends the block alone.
    order.clear();
    hook.Process(4, channels, nullptr);
    EXPECT_EQ(order, std::vector<std::uint32_t>{static_cast<std::uint32_t>(Sel::ProcessBlock)});
}

TEST_F(PluginHookTest, ProcessingAllocatesNothingAndDeliversAtMostTheReservedEvents)
{
    std::vector<std::uint32_t> counts;
    counts.reserve(8);
    Hook::PluginHook hook(48000.0f, 1, false);
    Answer([&counts](std::uint32_t selector, std::uint32_t, PluginCoreInstance*, void* data) {
        if (selector == static_cast<std::uint32_t>(Sel::HostEvents))
            counts.push_back(static_cast<HostEventsData*>(data)->count);
        return 0;
    });
    std::vector<std::uint32_t> first(1500);
    std::vector<std::uint32_t> second(1500);
    for (std::uint32_t i = 0; i < 1500; ++i) {
        first[i] = i;
        second[i] = i;
    }
    hook.QueueHostEvents(1500, first.data(), second.data());
    float left[16] = {};
    float right[16] = {};
    float* channels[2] = {left, right};
    std::size_t allocations = 0;
    {
        XqTest::AllocationCounter counter;
        hook.Process(16, channels, nullptr);
        hook.Process(16, channels, nullptr);
        hook.Process(16, channels, nullptr);
        allocations = counter.Count();
    }
    EXPECT_EQ(allocations, 0u);
    // The rest of a burst waits for the next block.
    EXPECT_EQ(counts, (std::vector<std::uint32_t>{1000, 500}));
    Answer(nullptr);
}

TEST_F(PluginHookTest, BlockRecordDescribesTheBuses)
{
    ProcessBlockData seen{};
    Hook::PluginHook hook(48000.0f, 1, false);
    Answer([&](std::uint32_t selector, std::uint32_t, PluginCoreInstance*, void* data) {
        if (selector == static_cast<std::uint32_t>(Sel::ProcessBlock))
            seen = *static_cast<ProcessBlockData*>(data);
        return FakeCore::DefaultAnswer(selector, data);
    });
    hook.SetExtraBuses({{String("Extra"), 1}});
    hook.SetAuxBuses({{String("Side"), 1}, {String("Mono side"), 0}});
    float buffer[8][4] = {};
    float* channels[4] = {buffer[0], buffer[1], buffer[2], buffer[3]};
    float* aux[3] = {buffer[4], buffer[5], nullptr};

    hook.Process(4, channels, nullptr);
    EXPECT_EQ(seen.frameCount, 4u);
    EXPECT_EQ(seen.channels, channels);
    EXPECT_EQ(seen.musicalContext, &hook.GetMusicalContext());
    EXPECT_EQ(seen.auxBusCount, 0u);
    EXPECT_EQ(seen.extraBusCount, 1u);
    EXPECT_EQ(seen.extraBusEntries[0], channels + 2);

    hook.Process(4, channels, aux);
    EXPECT_EQ(seen.auxBusCount, 2u);
    EXPECT_EQ(seen.auxBusChannels[0], aux);
    EXPECT_EQ(seen.auxBusChannelCounts[0], 2u);
    EXPECT_EQ(seen.auxBusChannels[1], nullptr);
    EXPECT_EQ(seen.auxBusChannelCounts[1], 0u);
    EXPECT_EQ(seen.flagA, 0u);
    EXPECT_EQ(seen.flagB, 0u);
}

TEST_F(PluginHookTest, TransportIgnoresNonFiniteValues)
{
    Hook::PluginHook hook(48000.0f, 1, false);
    hook.SetTempo(120.0);
    hook.SetTempo(std::nan(""));
    hook.SetSamplePosition(std::numeric_limits<double>::infinity());
    hook.SetMusicalPosition(8.0, 4.0);
    hook.SetTransportState(2);
    hook.SetTransportState(7);
    const HookMusicalContext& context = hook.GetMusicalContext();
    EXPECT_EQ(context.playbackState, 2);
    EXPECT_EQ(context.tempo, 120.0);
    EXPECT_EQ(context.samplePositionValid, 0);
    EXPECT_EQ(context.musicalPosition, 8.0);
    EXPECT_EQ(context.barStartPositionValid, 1);
}

TEST_F(PluginHookTest, CallbackDispatchTable)
{
    RecordingHook hook;
    Hook::PluginHook bare(48000.0f, 1, false);
    std::uint8_t record[160] = {};
    struct Case {
        std::uint32_t version;
        std::uint32_t selector;
        bool instance;
        bool data;
        std::int32_t expected;
    };
    const Case cases[] = {
        {1099, 0, true, true, 1},   {1100, 7, false, false, 2}, {1100, 6, true, true, 2},
        {1100, 22, true, true, 2},  {1100, 4, false, false, 0}, {1100, 0, false, false, 0},
        {1100, 5, false, false, 0}, {1100, 3, true, false, 0},  {1100, 1, true, false, 4},
        {1100, 1, false, true, 3},  {1100, 12, true, false, 4}, {1100, 20, true, true, 0},
        {1100, 21, true, true, 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Callback(c.selector, c.instance ? &hook : nullptr, c.data ? record : nullptr, c.version), c.expected)
            << c.version << " " << c.selector;
    }

    ParameterGestureData gesture{1, 9, 0.5f};
    EXPECT_EQ(Callback(1, &hook, &gesture), 0);
    LatencyChangedData latency{256};
    EXPECT_EQ(Callback(2, &hook, &latency), 0);
    EXPECT_EQ(Callback(3, &hook, nullptr), 0);
    ResizeEditorData good{800, 600};
    ResizeEditorData bad{-1, 600};
    EXPECT_EQ(Callback(11, &hook, &good), 0);
    EXPECT_EQ(Callback(11, &hook, &bad), 7);
    EXPECT_EQ(hook.calls, (std::vector<std::string>{"refresh 1", "gesture 1 9 50", "latency 1 256", "refresh 1", "resize 800x600",
                                                    "resize -1x600"}));

    CanResizeEditorData canResize{9};
    EXPECT_EQ(Callback(10, &bare, &canResize), 0);
    EXPECT_EQ(canResize.canResize, 0);
    EXPECT_EQ(Callback(10, &hook, &canResize), 0);
    EXPECT_EQ(canResize.canResize, 1);
    EXPECT_EQ(Callback(11, &bare, &good), 7);
    EXPECT_EQ(Callback(20, &bare, record), 7);

    TrackNameData name{};
    name.length = 1234;
    EXPECT_EQ(Callback(13, &bare, &name), 0);
    EXPECT_EQ(name.present, 0u);
    EXPECT_EQ(name.length, 1234u);
    EXPECT_EQ(name.text, nullptr);

    HostInfoData info{};
    info.flag = 9;
    EXPECT_EQ(Callback(12, &bare, &info), 0);
    EXPECT_STREQ(info.name, "hook_tests");
    EXPECT_EQ(info.nameLength, 10u);
    EXPECT_EQ(info.value, 0.0f);
    EXPECT_EQ(info.flag, 0);

    HostOptionalValueData optional{};
    optional.present = 1;
    EXPECT_EQ(Callback(14, &bare, &optional), 0);
    EXPECT_EQ(optional.present, 0);
    EXPECT_EQ(Callback(14, &hook, &optional), 0);
    EXPECT_EQ(optional.present, 1);
    EXPECT_EQ(optional.value, 77u);

    HostMouseOfferData offer{};
    offer.offer[0] = 1;
    offer.answered = 9;
    EXPECT_EQ(Callback(15, &bare, &offer), 0);
    EXPECT_EQ(offer.answered, 0u);
    EXPECT_EQ(Callback(15, &hook, &offer), 0);
    EXPECT_EQ(offer.answered, 1u);

    TransportQueryData transport{};
    transport.a = 2;
    transport.value = 40;
    EXPECT_EQ(Callback(16, &bare, &transport), 0);
    EXPECT_EQ(transport.answered, 0u);
    EXPECT_EQ(Callback(16, &hook, &transport), 0);
    EXPECT_EQ(transport.answered, 1u);
    EXPECT_EQ(transport.answer, 42);

    ProcessingSetupData setup{7, 7, 7};
    EXPECT_EQ(Callback(17, &bare, &setup), 0);
    EXPECT_EQ(setup.flag, 0u);
    EXPECT_EQ(setup.first, 0);
    EXPECT_EQ(setup.second, 0);
    EXPECT_EQ(Callback(17, &hook, &setup), 0);
    EXPECT_EQ(setup.flag, 1u);
    EXPECT_EQ(setup.second, 2);

    HostFloatData seconds{-1.0f};
    EXPECT_EQ(Callback(18, &bare, &seconds), 0);
    EXPECT_GE(seconds.value, 0.0f);
    seconds.value = -1.0f;
    EXPECT_EQ(Callback(19, &bare, &seconds), 0);
    EXPECT_EQ(seconds.value, 0.0f);

    VendorSpecificToHostData vendor{1, 0, nullptr};
    EXPECT_EQ(Callback(21, &hook, &vendor), 7);
    vendor.code = 2;
    EXPECT_EQ(Callback(21, &hook, &vendor), 5);
}

// The state tests' stand-in: a chunk of `payload` bytes, saving and loading as told.
struct StateCore {
    std::vector<std::uint8_t> payload;
    std::int32_t sizeResult = 0;
    bool failSize = false;
    bool failSave = false;
    std::uint32_t sizeSavedDelta = 0;
    bool failLoad = false;
    bool refuseLegacy = true;
    std::vector<std::uint8_t> loaded;
    std::uint32_t loadedVersion = 0;
    std::vector<std::uint8_t> legacy;

    std::int32_t operator()(std::uint32_t selector, std::uint32_t, PluginCoreInstance*, void* data)
    {
        if (selector == static_cast<std::uint32_t>(Sel::StateChunk)) {
            auto& chunk = *static_cast<StateChunkData*>(data);
            switch (chunk.subOperation) {
            case 0:
                chunk.size = static_cast<std::uint32_t>(payload.size());
                if (failSize)
                    chunk.failure = 1;
                return sizeResult;
            case 3:
                std::copy(payload.begin(), payload.end(), chunk.buffer);
                chunk.size += sizeSavedDelta;
                if (failSave)
                    chunk.failure = 1;
                return 0;
            case 4:
                loaded.assign(chunk.buffer, chunk.buffer + chunk.size);
                loadedVersion = chunk.formatVersion;
                if (failLoad)
                    chunk.failure = 1;
                return 0;
            }
        }
        if (selector == static_cast<std::uint32_t>(Sel::LoadLegacyChunk)) {
            auto& chunk = *static_cast<LegacyChunkData*>(data);
            legacy.assign(chunk.data, chunk.data + chunk.size);
            if (refuseLegacy)
                chunk.failure = 1;
            return 0;
        }
        return FakeCore::DefaultAnswer(selector, data);
    }
};

std::vector<std::uint8_t> Blob(std::uint32_t id, std::uint32_t version, std::uint32_t size,
                               std::vector<std::uint8_t> payload)
{
    std::vector<std::uint8_t> blob(12);
    Hook::StateBlobHeader{id, version, size}.WriteTo(blob.data());
    blob.insert(blob.end(), payload.begin(), payload.end());
    return blob;
}

const std::string kLogPrefix = "Korvane Pellmar Log: PT 20026 PluginHook::";

TEST_F(PluginHookTest, StateBlobHeaderIsLittleEndianWhateverTheMachine)
{
    std::uint8_t bytes[12];
    Hook::StateBlobHeader{0x007116C1, 0x01020304, 0xA0B0C0D0}.WriteTo(bytes);
    const auto oracle = XqTest::RunPython(
        "import struct,sys; sys.stdout.write(struct.pack('<III', 0x007116C1, 0x01020304, 0xA0B0C0D0).hex())");
    ASSERT_EQ(oracle.exitCode, 0) << oracle.err;
    std::string hex;
    for (std::uint8_t b : bytes) {
        char pair[3];
        std::snprintf(pair, sizeof(pair), "%02x", b);
        hex += pair;
    }
    EXPECT_EQ(hex, oracle.out);
    const auto header = Hook::StateBlobHeader::Read(bytes);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->pluginId, 0x007116C1u);
    EXPECT_EQ(header->formatVersion, 0x01020304u);
    EXPECT_EQ(header->payloadSize, 0xA0B0C0D0u);
    EXPECT_FALSE(Hook::StateBlobHeader::Read(std::span<const std::uint8_t>(bytes, 11)));
}

TEST_F(PluginHookTest, StateRoundTripThroughTheHeader)
{
    auto core = std::make_shared<StateCore>();
    core->payload = {1, 2, 3, 4, 5};
    RecordingHook hook;
    Answer([core](auto... args) { return (*core)(args...); });
    std::vector<std::uint8_t> blob;
    ASSERT_TRUE(hook.getPluginState(blob));
    EXPECT_EQ(blob, Blob(HookTest::kTestPluginId, HookTest::kTestStateVersion, 5, core->payload));
    ASSERT_TRUE(hook.setPluginState(blob.data(), blob.size()));
    EXPECT_EQ(core->loaded, core->payload);
    EXPECT_EQ(core->loadedVersion, HookTest::kTestStateVersion);
    EXPECT_TRUE(hook.logs.empty());

    // An empty state is the header alone, and loading it needs no core call.
    core->payload.clear();
    ASSERT_TRUE(hook.getPluginState(blob));
    EXPECT_EQ(blob, Blob(HookTest::kTestPluginId, HookTest::kTestStateVersion, 0, {}));
    const std::size_t before = Sent(Sel::StateChunk);
    EXPECT_TRUE(hook.setPluginState(blob.data(), blob.size()));
    EXPECT_EQ(Sent(Sel::StateChunk), before);
}

TEST_F(PluginHookTest, HostileStateBlobs)
{
    const std::uint32_t id = HookTest::kTestPluginId;
    const std::uint32_t version = HookTest::kTestStateVersion;
    struct Case {
        const char* what;
        std::vector<std::uint8_t> blob;
        bool legacyAccepts;
        bool result;
        bool legacyCalled;
        std::string log;
    };
    const Case cases[] = {
        {"11 bytes", std::vector<std::uint8_t>(11, 0), true, false, false, "setPluginState() bytes are smaller than header size"},
        {"size one short", Blob(id, version, 2, {1, 2, 3}), false, false, true, "setPluginState() invalid param header"},
        {"size past the end", Blob(id, version, 0xFFFFFFF0u, {1}), false, false, true, "setPluginState() invalid param header"},
        {"older format", Blob(id, version - 1, 3, {1, 2, 3}), false, false, true, "setPluginState() invalid param header"},
        {"newer format", Blob(id, version + 1, 3, {1, 2, 3}), false, false, true, "setPluginState() invalid param header"},
        {"other product", Blob(id + 1, version, 3, {1, 2, 3}), false, false, true, "setPluginState() invalid param header"},
        {"legacy accepted", Blob(id + 1, version, 3, {1, 2, 3}), true, true, true, ""},
    };
    for (const Case& c : cases) {
        auto core = std::make_shared<StateCore>();
        core->refuseLegacy = !c.legacyAccepts;
        RecordingHook hook;
        Answer([core](auto... args) { return (*core)(args...); });
        EXPECT_EQ(hook.setPluginState(c.blob.data(), c.blob.size()), c.result) << c.what;
        EXPECT_TRUE(core->loaded.empty()) << c.what;
        if (c.legacyCalled) {
            EXPECT_EQ(core->legacy, c.blob) << c.what;
        } else {
            EXPECT_TRUE(core->legacy.empty()) << c.what;
        }
        if (c.log.empty()) {
            EXPECT_TRUE(hook.logs.empty()) << c.what;
        } else {
            EXPECT_EQ(hook.logs, std::vector<std::string>{kLogPrefix + c.log}) << c.what;
        }
        Answer(nullptr);
    }
    RecordingHook hook;
    EXPECT_FALSE(hook.setPluginState(nullptr, 40));
}

TEST_F(PluginHookTest, StateFailuresAreReported)
{
    struct Case {
        const char* what;
        void (*arrange)(StateCore&);
        bool save;
        std::string log;
    };
    const Case cases[] = {
        {"size refused", [](StateCore& c) { c.failSize = true; }, true, "getPluginState() PluginCore failed to return param size"},
        {"no instance", [](StateCore& c) { c.sizeResult = 4; }, true, "getPluginState() PluginCore failed to return param size"},
        {"save refused", [](StateCore& c) { c.failSave = true; }, true, "getPluginState() PluginCore failed to save params"},
        {"save wrote another size", [](StateCore& c) { c.sizeSavedDelta = 1; }, true,
         "getPluginState() PluginCore failed to save params"},
        {"load refused", [](StateCore& c) { c.failLoad = true; }, false, "setPluginState() plugincore load failure"},
    };
    for (const Case& c : cases) {
        auto core = std::make_shared<StateCore>();
        core->payload = {9, 8, 7};
        c.arrange(*core);
        RecordingHook hook;
        Answer([core](auto... args) { return (*core)(args...); });
        if (c.save) {
            std::vector<std::uint8_t> blob{42};
            EXPECT_FALSE(hook.getPluginState(blob)) << c.what;
            if (c.log.find("size") != std::string::npos) {
                EXPECT_EQ(blob, std::vector<std::uint8_t>{42}) << c.what;
            }
        } else {
            const auto blob = Blob(HookTest::kTestPluginId, HookTest::kTestStateVersion, 3, {9, 8, 7});
            EXPECT_FALSE(hook.setPluginState(blob.data(), blob.size())) << c.what;
        }
        EXPECT_EQ(hook.logs, std::vector<std::string>{kLogPrefix + c.log}) << c.what;
        Answer(nullptr);
    }
}

TEST(PluginInfoCacheTest, OneQueryPerFormatFailuresIncluded)
{
    int queries = 0;
    int loads = 0;
    bool coreAvailable = false;
    auto core = std::make_shared<const Hook::HmoduleWithLoadedCore>(XqPlatform::Module::DynamicLibrary(), nullptr,
                                                                    String(), String());
    Hook::PluginInfoCache cache(
        [&]() -> Hook::LoadedCore {
            ++loads;
            return coreAvailable ? core : nullptr;
        },
        [&](const Hook::HmoduleWithLoadedCore&, std::uint32_t format, PluginInfo& out) {
            ++queries;
            out.pluginId = format;
            return format != 2;
        });
    const Hook::CachedPluginInfo& none = cache.Get(11);
    EXPECT_FALSE(none.valid);
    coreAvailable = true;
    // The failure is kept: no second attempt for the same format.
    EXPECT_EQ(&cache.Get(11), &none);
    EXPECT_FALSE(cache.Get(11).valid);
    const Hook::CachedPluginInfo& ara = cache.Get(12);
    EXPECT_TRUE(ara.valid);
    EXPECT_EQ(ara.info.pluginId, 12u);
    EXPECT_EQ(&cache.Get(12), &ara);
    EXPECT_FALSE(cache.Get(2).valid);
    EXPECT_FALSE(cache.Get(2).valid);
    EXPECT_EQ(loads, 3);
    EXPECT_EQ(queries, 2);
}

TEST_F(PluginHookTest, ModuleCachesTheDescriptionForTheLifeOfTheProcess)
{
    const Hook::CachedPluginInfo& first = Hook::GetCachedPluginInfo(11);
    ASSERT_TRUE(first.valid);
    const std::size_t before = Sent(Sel::GetPluginInfo);
    Hook::PluginHook a(48000.0f, 1, false);
    Hook::PluginHook b(48000.0f, 1, false);
    EXPECT_EQ(&Hook::GetCachedPluginInfo(11), &first);
    EXPECT_EQ(&a.GetDescription(), &first.info);
    EXPECT_EQ(Sent(Sel::GetPluginInfo), before);
    EXPECT_EQ(Hook::GetValidPluginInfo(), &first.info);
    // The stand-in offers no ARA block: nothing is pinned.
    EXPECT_EQ(Hook::GetAraFactoryInfo(), nullptr);
}

} // namespace
