#include "FakePluginCore.h"

#include "PluginCore/Plugin/PluginCoreCallback.h"
#include "PluginCore/Plugin/PluginDefinition.h"
#include "PluginCore/Protocol/CoreRecords.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>

using XqPluginCore::PluginCoreCallbackImpl;

namespace {

constexpr std::uint32_t kVersion = 1100;

// Every test here probes the processing lock from a second thread.
class DispatcherThreaded : public ::testing::Test {
protected:
    CoreRetval Call(std::uint32_t selector, std::uint32_t thread, void* data, bool withInstance = true)
    {
        return PluginCoreCallbackImpl(kVersion, selector, thread,
                                      withInstance ? ToCoreInstance(core.get()) : nullptr, data);
    }
    CoreRetval Call(CoreCallbackSelector selector, std::uint32_t thread, void* data, bool withInstance = true)
    {
        return Call(static_cast<std::uint32_t>(selector), thread, data, withInstance);
    }
    bool LocksFree()
    {
        return core->GetUILock()->GetOwner() == 0 && !core->ProcessingLockHeldHere();
    }

    std::unique_ptr<FakePluginCore> core = std::make_unique<FakePluginCore>();
};

TEST_F(DispatcherThreaded, VersionAndSelectorRangeComeFirst)
{
    std::uint32_t word = 0;
    for (std::uint32_t selector : {0u, 9u, 24u, 46u, 47u})
        EXPECT_EQ(PluginCoreCallbackImpl(1099, selector, 0, ToCoreInstance(core.get()), &word), CoreRetval::WrongVersion);
    EXPECT_EQ(PluginCoreCallbackImpl(kVersion, 47, 0, nullptr, nullptr), CoreRetval::UnknownSelector);
    EXPECT_EQ(PluginCoreCallbackImpl(kVersion, 0xFFFFFFFFu, 1, nullptr, nullptr), CoreRetval::UnknownSelector);
    EXPECT_TRUE(core->calls.empty());
}

// The first failing check of each selector's order decides the result.
TEST_F(DispatcherThreaded, ChecksRunInEachSelectorsOrder)
{
    std::array<std::uint8_t, 512> record{};
    struct Case {
        std::uint32_t selector;
        bool instance;
        bool data;
        std::uint32_t thread;
        CoreRetval expected;
    };
    const Case cases[] = {
        {9, false, false, 7, CoreRetval::NullInstance},  // I first
        {9, true, false, 7, CoreRetval::NullData},       // then D, before T
        {9, true, true, 2, CoreRetval::WrongThread},     // GetParameterCount with thread 2
        {2, true, false, 7, CoreRetval::WrongThread},    // GetPendingEvents: T before D
        {2, true, false, 0, CoreRetval::NullData},       // ... D after the lock
        {24, true, false, 1, CoreRetval::WrongThread},   // ProcessBlock on the UI thread
        {24, true, false, 0, CoreRetval::NullData},      // ProcessBlock, null record
        {23, true, false, 1, CoreRetval::WrongThread},   // ResetProcessing only on thread 0
        {30, true, true, 0, CoreRetval::WrongThread},    // EditorOperation only on thread 1
        {26, true, false, 9, CoreRetval::NullData},      // TransformQuery: no thread rule
        {39, true, true, 2, CoreRetval::WrongThread},    // DeveloperControl: 0/1, no lock
        {27, true, false, 0, CoreRetval::NullData},      // TransformSetValue needs its float
        {45, true, false, 0, CoreRetval::NullData},      // LoadPresetData needs its record
        {8, false, false, 0, CoreRetval::NullInstance},  // DestroyInstance
        {41, false, true, 0, CoreRetval::NullInstance},  // HostTrackInfoChanged
        {0, false, false, 0, CoreRetval::NullData},      // GetPluginInfo needs no instance
        {1, false, false, 0, CoreRetval::NullData},      // CreateInstance neither
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Call(c.selector, c.thread, c.data ? record.data() : nullptr, c.instance), c.expected)
            << "selector " << c.selector << " thread " << c.thread;
        EXPECT_TRUE(LocksFree()) << "selector " << c.selector;
    }
    EXPECT_TRUE(core->calls.empty());
}

TEST_F(DispatcherThreaded, EachThreadTakesItsOwnLock)
{
    ParameterCountData count{};
    EXPECT_EQ(Call(CoreCallbackSelector::GetParameterCount, 1, &count), CoreRetval::Success);
    EXPECT_EQ(count.count, 7u);
    EXPECT_TRUE(core->Last().uiLockHeld);
    EXPECT_FALSE(core->Last().processingLockHeld);

    EXPECT_EQ(Call(CoreCallbackSelector::GetParameterCount, 0, &count), CoreRetval::Success);
    EXPECT_FALSE(core->Last().uiLockHeld);
    EXPECT_TRUE(core->Last().processingLockHeld);

    // No thread rule: thread 2 is accepted and counts as a thread other than the UI thread.
    std::uint32_t word = 21;
    EXPECT_EQ(Call(CoreCallbackSelector::TransformQuery, 2, &word), CoreRetval::Success);
    EXPECT_EQ(word, 42u);
    EXPECT_TRUE(core->Last().processingLockHeld);

    // Selectors without a lock.
    EXPECT_EQ(Call(CoreCallbackSelector::StoreHostValue, 1, &word), CoreRetval::Success);
    EXPECT_FALSE(core->Last().uiLockHeld);
    EXPECT_FALSE(core->Last().processingLockHeld);
    EXPECT_TRUE(LocksFree());
}

TEST_F(DispatcherThreaded, AnOperationThatThrowsFailsAndReleasesItsLock)
{
    core->throwIn = "postInit";
    EXPECT_EQ(Call(CoreCallbackSelector::PostInit, 1, nullptr), CoreRetval::Failed);
    EXPECT_TRUE(core->Last().uiLockHeld);
    EXPECT_TRUE(LocksFree());

    core->throwIn = "resetProcessing";
    EXPECT_EQ(Call(CoreCallbackSelector::ResetProcessing, 0, nullptr), CoreRetval::Failed);
    EXPECT_TRUE(core->Last().processingLockHeld);
    EXPECT_TRUE(LocksFree());

    core->throwIn = "developerControl";
    DeveloperControlData control{};
    EXPECT_EQ(Call(CoreCallbackSelector::DeveloperControl, 1, &control), CoreRetval::Failed);
    EXPECT_TRUE(LocksFree());
}

TEST_F(DispatcherThreaded, ProcessBlockBoundsTheBusesFromOutside)
{
    ProcessBlockData block{};
    std::array<float, 16> samples{};
    std::array<float*, 2> channels{samples.data(), samples.data()};
    std::array<float*, 24> auxChannels{};
    block.channels = channels.data();

    block.frameCount = 0;
    EXPECT_EQ(Call(CoreCallbackSelector::ProcessBlock, 0, &block), CoreRetval::Success);
    EXPECT_TRUE(core->calls.empty());

    block.frameCount = 16;
    block.auxBusCount = 40;
    for (std::uint32_t i = 0; i < kMaxAuxBuses; ++i) {
        block.auxBusChannels[i] = i == 3 ? nullptr : auxChannels.data();
        block.auxBusChannelCounts[i] = i == 1 ? 100 : 2;
    }
    EXPECT_EQ(Call(CoreCallbackSelector::ProcessBlock, 0, &block), CoreRetval::Success);
    ASSERT_TRUE(core->Ran("onProcessInPlace"));
    EXPECT_FALSE(core->Ran("preProcessBuses"));
    EXPECT_EQ(core->lastAuxBusCount, 16u);
    ASSERT_EQ(core->lastAuxCounts.size(), 16u);
    EXPECT_EQ(core->lastAuxCounts[0], 2u);
    EXPECT_EQ(core->lastAuxCounts[1], 24u);
    EXPECT_EQ(core->lastAuxCounts[3], 0u); // a bus that is not connected has no channels

    core->calls.clear();
    block.extraBusCount = 1;
    EXPECT_EQ(Call(CoreCallbackSelector::ProcessBlock, 0, &block), CoreRetval::Success);
    ASSERT_EQ(core->calls.size(), 3u);
    EXPECT_EQ(core->calls[0].name, "preProcessBuses");
    EXPECT_EQ(core->calls[1].name, "onProcessInPlace");
    EXPECT_EQ(core->calls[2].name, "postProcessBuses");

    // Frames without channel buffers.
    block.channels = nullptr;
    EXPECT_EQ(Call(CoreCallbackSelector::ProcessBlock, 0, &block), CoreRetval::NullData);
    EXPECT_TRUE(LocksFree());
}

TEST_F(DispatcherThreaded, StateChunkSubOperations)
{
    StateChunkData chunk{};
    std::array<std::uint8_t, 16> buffer{};

    // Unknown sub-operation: 6, record untouched.
    chunk.subOperation = 6;
    chunk.size = 77;
    StateChunkData before = chunk;
    EXPECT_EQ(Call(CoreCallbackSelector::StateChunk, 1, &chunk), CoreRetval::Unsupported);
    EXPECT_EQ(std::memcmp(&before, &chunk, sizeof chunk), 0);

    // Size: only the size word changes.
    chunk = {};
    chunk.subOperation = 0;
    chunk.tolerance = 0.5f;
    chunk.same = 9;
    EXPECT_EQ(Call(CoreCallbackSelector::StateChunk, 1, &chunk), CoreRetval::Success);
    EXPECT_EQ(chunk.size, 123u);
    EXPECT_EQ(chunk.failure, 0);
    EXPECT_EQ(chunk.same, 9u);

    // A failed save still counts as saved: the flag is cleared, the failure byte set, result 0.
    ASSERT_TRUE(core->IsStateDirty());
    core->succeed = false;
    chunk = {};
    chunk.subOperation = 3;
    chunk.size = buffer.size();
    chunk.buffer = buffer.data();
    EXPECT_EQ(Call(CoreCallbackSelector::StateChunk, 1, &chunk), CoreRetval::Success);
    EXPECT_EQ(chunk.failure, 1);
    EXPECT_FALSE(core->IsStateDirty());

    // Also when the save throws.
    core->SetStateDirty(true);
    core->throwIn = "saveState";
    EXPECT_EQ(Call(CoreCallbackSelector::StateChunk, 1, &chunk), CoreRetval::Failed);
    EXPECT_FALSE(core->IsStateDirty());
    core->throwIn.clear();

    // Load clears the flag first; compare keeps the failure byte once set.
    core->SetStateDirty(true);
    core->succeed = true;
    chunk.subOperation = 4;
    EXPECT_EQ(Call(CoreCallbackSelector::StateChunk, 1, &chunk), CoreRetval::Success);
    EXPECT_FALSE(core->IsStateDirty());
    chunk.subOperation = 5;
    chunk.same = 7;
    EXPECT_EQ(Call(CoreCallbackSelector::StateChunk, 1, &chunk), CoreRetval::Success);
    EXPECT_EQ(chunk.same, 0u); // the base comparison answers "not the same"
    EXPECT_EQ(chunk.failure, 1);

    // A buffer is required behind a size.
    chunk.buffer = nullptr;
    EXPECT_EQ(Call(CoreCallbackSelector::StateChunk, 1, &chunk), CoreRetval::NullData);
}

TEST_F(DispatcherThreaded, EditorOperations)
{
    EditorOperationData editor{};
    editor.subOperation = 10;
    editor.secondWidth = 500;
    editor.secondHeight = 2000;
    EXPECT_EQ(Call(CoreCallbackSelector::EditorOperation, 1, &editor), CoreRetval::Success);
    EXPECT_EQ(editor.secondWidth, 800);
    EXPECT_EQ(editor.secondHeight, 1080);

    editor.subOperation = 11;
    editor.openOption = 5;
    EXPECT_EQ(Call(CoreCallbackSelector::EditorOperation, 1, &editor), CoreRetval::Success);
    EXPECT_EQ(editor.openOption, 0u);
    EXPECT_EQ(editor.queryResult, 1u);

    editor.subOperation = 0;
    core->succeed = false;
    EXPECT_EQ(Call(CoreCallbackSelector::EditorOperation, 1, &editor), CoreRetval::Failed);
    core->succeed = true;
    EXPECT_EQ(Call(CoreCallbackSelector::EditorOperation, 1, &editor), CoreRetval::Success);

    editor.subOperation = 12;
    EXPECT_EQ(Call(CoreCallbackSelector::EditorOperation, 1, &editor), CoreRetval::Unsupported);
}

// A definition that keeps the 4:3 ratio of its 800 x 600 default size.
class AspectDefinition : public XqPluginCore::PluginDefinitionImpl {
public:
    bool KeepsAspectRatio() const override { return true; }
    std::optional<std::int32_t> GetMaximumWidth() const override { return maxWidth; }
    std::optional<std::int32_t> GetMaximumHeight() const override { return std::nullopt; }
    std::optional<std::int32_t> GetMinimumWidth() const override { return std::nullopt; }
    std::optional<std::int32_t> GetMinimumHeight() const override { return 700; }
    std::optional<std::int32_t> maxWidth;
};

TEST(EditorSizeConstraint, FitsTheAspectRatioThenClamps)
{
    AspectDefinition definition;
    struct Case {
        std::int32_t width, height;
        std::optional<std::int32_t> maxWidth;
        std::int32_t expectedWidth, expectedHeight;
    };
    const Case cases[] = {
        {1000, 1000, std::nullopt, 1333, 1000},
        {1600, 900, std::nullopt, 1600, 1200},
        {400, 300, std::nullopt, 400, 700},    // the minimum height applies after the fit
        {1600, 900, 1500, 1500, 1200},
    };
    for (const Case& c : cases) {
        definition.maxWidth = c.maxWidth;
        std::int32_t width = c.width, height = c.height;
        XqPluginCore::ConstrainEditorSize(definition, width, height);
        EXPECT_EQ(width, c.expectedWidth) << c.width << "x" << c.height;
        EXPECT_EQ(height, c.expectedHeight) << c.width << "x" << c.height;
    }
}

TEST_F(DispatcherThreaded, RecordsFromOutsideAreValidated)
{
    std::array<std::uint8_t, 4> bytes{};
    ByteSpanData span{bytes.data(), -1, {}};
    EXPECT_EQ(Call(CoreCallbackSelector::DebugTransportReceive, 1, &span), CoreRetval::NullData);
    PresetDataData preset{bytes.data(), -4, {}, 0, {}};
    EXPECT_EQ(Call(CoreCallbackSelector::LoadPresetData, 1, &preset), CoreRetval::NullData);
    preset = {nullptr, 4, {}, 0, {}};
    EXPECT_EQ(Call(CoreCallbackSelector::LoadPresetData, 1, &preset), CoreRetval::NullData);
    EXPECT_TRUE(core->calls.empty());

    preset = {bytes.data(), 4, {}, 0, {}};
    core->succeed = false;
    EXPECT_EQ(Call(CoreCallbackSelector::LoadPresetData, 1, &preset), CoreRetval::PresetLoadFailed);
    span = {nullptr, 0, {}};
    EXPECT_EQ(Call(CoreCallbackSelector::DebugTransportReceive, 1, &span), CoreRetval::Success);

    AudioConfigurationData audio{std::numeric_limits<float>::quiet_NaN(), 1};
    EXPECT_EQ(Call(CoreCallbackSelector::SetAudioConfiguration, 1, &audio), CoreRetval::Unsupported);
    EXPECT_FALSE(core->Ran("configureAudio"));
}

TEST_F(DispatcherThreaded, SmallSelectors)
{
    std::uint8_t byte = 0xAB;
    EXPECT_EQ(Call(CoreCallbackSelector::SetHostByte, 0, &byte), CoreRetval::Success);
    EXPECT_EQ(core->GetHostByte(), 0xAB);

    std::uint32_t word = 99;
    EXPECT_EQ(Call(CoreCallbackSelector::GetProgramCount, 1, &word), CoreRetval::Success);
    EXPECT_EQ(word, 0u);
    EXPECT_EQ(Call(CoreCallbackSelector::GetTailSamples, 1, &word), CoreRetval::Success);
    EXPECT_EQ(word, 66u);

    TransformExchangeData exchange{};
    EXPECT_EQ(Call(CoreCallbackSelector::TransformExchange, 0, &exchange), CoreRetval::Success);
    EXPECT_EQ(exchange.flag, 1u);
    EXPECT_EQ(exchange.result, 1u);

    LegacyChunkData legacy{0, {}, 4, reinterpret_cast<const std::uint8_t*>("abcd")};
    EXPECT_EQ(Call(CoreCallbackSelector::LoadLegacyChunk, 1, &legacy), CoreRetval::Success);
    EXPECT_EQ(legacy.failure, 1); // the base does not understand legacy chunks

    int emitted = 0;
    Trackable tracker;
    core->TrackInfoChanged().Connect(tracker, [&] { ++emitted; });
    EXPECT_EQ(Call(CoreCallbackSelector::HostTrackInfoChanged, 5, nullptr), CoreRetval::Success);
    EXPECT_EQ(emitted, 1);

    DefinitionQueryData query{};
    query.subOperation = 0;
    query.count = 5;
    EXPECT_EQ(Call(CoreCallbackSelector::DefinitionQuery, 1, &query), CoreRetval::Success);
    EXPECT_EQ(query.count, 0u);
    query.subOperation = 3;
    EXPECT_EQ(Call(CoreCallbackSelector::DefinitionQuery, 1, &query), CoreRetval::NullData);
    query.subOperation = 6;
    EXPECT_EQ(Call(CoreCallbackSelector::DefinitionQuery, 1, &query), CoreRetval::Unsupported);
}

struct SinkLog {
    std::vector<std::uint8_t> bytes;
    int calls = 0;
    bool nullForEmpty = false;
};

void ReceiveDebugBytes(void* context, const std::uint8_t* data, std::size_t count)
{
    auto* log = static_cast<SinkLog*>(context);
    ++log->calls;
    if (!data)
        log->nullForEmpty = count == 0;
    else
        log->bytes.assign(data, data + count);
}

TEST_F(DispatcherThreaded, DebugTransportSinkIsInstalledAndRemoved)
{
    SinkLog log;
    DebugTransportSinkData sink{&ReceiveDebugBytes, &log};
    EXPECT_EQ(Call(CoreCallbackSelector::SetDebugTransportSink, 1, &sink), CoreRetval::Success);
    const std::uint8_t payload[] = {1, 2, 3};
    core->SendDebugTransport(payload);
    core->SendDebugTransport({});
    EXPECT_EQ(log.bytes, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_TRUE(log.nullForEmpty);

    sink.receive = nullptr;
    EXPECT_EQ(Call(CoreCallbackSelector::SetDebugTransportSink, 1, &sink), CoreRetval::Success);
    core->SendDebugTransport(payload);
    EXPECT_EQ(log.calls, 2);
}

struct SelfRemovingSink {
    FakePluginCore* core = nullptr;
    int calls = 0;
    CoreRetval removal = CoreRetval::Failed;
};

void RemoveSinkFromInside(void* context, const std::uint8_t*, std::size_t)
{
    auto* sink = static_cast<SelfRemovingSink*>(context);
    ++sink->calls;
    DebugTransportSinkData none{nullptr, nullptr};
    sink->removal = PluginCoreCallbackImpl(kVersion, 43, 1, ToCoreInstance(sink->core), &none);
}

// The module may answer a message by replacing the sink, on the same thread.
TEST_F(DispatcherThreaded, TheSinkCanBeReplacedFromInsideItsOwnCall)
{
    SelfRemovingSink state{core.get()};
    DebugTransportSinkData sink{&RemoveSinkFromInside, &state};
    ASSERT_EQ(Call(CoreCallbackSelector::SetDebugTransportSink, 1, &sink), CoreRetval::Success);
    const std::uint8_t payload[] = {9};
    core->SendDebugTransport(payload);
    core->SendDebugTransport(payload);
    EXPECT_EQ(state.calls, 1);
    EXPECT_EQ(state.removal, CoreRetval::Success);
    EXPECT_FALSE(core->HasDebugTransportSink());
}

TEST_F(DispatcherThreaded, DestroyInstanceDeletesTheCore)
{
    FakePluginCore* raw = core.release();
    EXPECT_EQ(PluginCoreCallbackImpl(kVersion, 8, 0, ToCoreInstance(raw), nullptr), CoreRetval::Success);
}

} // namespace
