#include "FakePluginCore.h"

#include "PluginCore/Plugin/PluginCoreCallback.h"
#include "PluginCore/Plugin/PluginDefinition.h"
#include "PluginCore/Protocol/CoreRecords.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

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

// The entry's rules, one row per selector: the thread each accepts, the lock it takes and the order
// of its checks (I instance, D record, T thread, L lock; a check after L runs under the lock).
enum class Accepts { Zero, One, ZeroOrOne, Any };
enum class Takes { NoLock, ThreadLock, ProcessingLock };

struct SelectorRow {
    Accepts thread;
    Takes lock;
    const char* checks;
};

constexpr Accepts k0 = Accepts::Zero, k1 = Accepts::One, k01 = Accepts::ZeroOrOne, kAnyThread = Accepts::Any;
constexpr Takes kNone = Takes::NoLock, kThread = Takes::ThreadLock, kProcessing = Takes::ProcessingLock;

const SelectorRow kSelectorTable[] = {
    {kAnyThread, kNone, "D"},     // 0 GetPluginInfo
    {kAnyThread, kNone, "D"},     // 1 CreateInstance
    {k01, kThread, "ITLD"},       // 2 GetPendingEvents
    {k01, kThread, "ITL"},        // 3 Reserved3
    {k01, kThread, "ITL"},        // 4 Reserved4
    {k01, kThread, "IDTL"},       // 5 SetHostByte
    {k01, kThread, "ITL"},        // 6 PostInit
    {k01, kThread, "ITL"},        // 7 Uninitialize
    {kAnyThread, kNone, "I"},     // 8 DestroyInstance
    {k01, kThread, "IDTL"},       // 9 GetParameterCount
    {k01, kThread, "IDTL"},       // 10 GetParameterInfos
    {k01, kThread, "IDTL"},       // 11 GetParameterValue
    {k01, kThread, "IDTL"},       // 12 SetParameterValue
    {k01, kThread, "IDTL"},       // 13 GetAuxParameterCount
    {k01, kThread, "IDTL"},       // 14 GetAuxParameterInfos
    {k01, kThread, "IDTL"},       // 15 GetAuxParameterValue
    {k01, kThread, "IDTL"},       // 16 SetAuxParameterValue
    {k01, kThread, "IDTL"},       // 17 FindControlParameter
    {k01, kThread, "IDTL"},       // 18 SetAudioConfiguration
    {k01, kThread, "IDTL"},       // 19 GetLatencySamples
    {k01, kThread, "IDTL"},       // 20 GetTailSamples
    {k01, kThread, "IDTL"},       // 21 UpdateLatency
    {k01, kThread, "IDTL"},       // 22 SetProcessingActive
    {k0, kProcessing, "ITL"},     // 23 ResetProcessing
    {k0, kProcessing, "ITLD"},    // 24 ProcessBlock
    {k0, kProcessing, "ITLD"},    // 25 HostEvents
    {kAnyThread, kThread, "ILD"}, // 26 TransformQuery
    {kAnyThread, kThread, "ILD"}, // 27 TransformSetValue
    {kAnyThread, kThread, "IL"},  // 28 TransformNotify
    {kAnyThread, kThread, "ILD"}, // 29 TransformExchange
    {k1, kThread, "IDTL"},        // 30 EditorOperation
    {k1, kThread, "IDTL"},        // 31 EditorEventA
    {k1, kThread, "IDTL"},        // 32 EditorEventB
    {k1, kThread, "IDTL"},        // 33 StateChunk
    {k1, kThread, "IDTL"},        // 34 LoadLegacyChunk
    {k01, kThread, "IDTL"},       // 35 DefinitionQuery
    {k01, kThread, "IDTL"},       // 36 GetProgramCount
    {k01, kThread, "IDTL"},       // 37 GetProgramName
    {k01, kThread, "IDTL"},       // 38 ProgramQuery
    {k01, kNone, "IDT"},          // 39 DeveloperControl
    {k01, kNone, "IDT"},          // 40 StoreHostValue
    {kAnyThread, kNone, "I"},     // 41 HostTrackInfoChanged
    {kAnyThread, kNone, "ID"},    // 42 AraBindPluginExtension: its record is read, so null is refused
    {k1, kThread, "IDTL"},        // 43 SetDebugTransportSink
    {k1, kThread, "IDTL"},        // 44 DebugTransportReceive
    {kAnyThread, kThread, "IDL"}, // 45 LoadPresetData
    {k01, kThread, "IDTL"},       // 46 VendorSpecificCall
};
static_assert(std::size(kSelectorTable) == kCoreCallbackSelectorCount);

bool Accepted(Accepts rule, std::uint32_t thread)
{
    return rule == Accepts::Any || (rule == Accepts::ZeroOrOne && thread < 2) ||
           (rule == Accepts::Zero && thread == 0) || (rule == Accepts::One && thread == 1);
}

// The lock a call on `thread` should hold: the UI lock, the processing lock, or neither.
struct Held {
    bool ui = false;
    bool processing = false;
};
Held Expected(Takes lock, std::uint32_t thread)
{
    if (lock == Takes::NoLock)
        return {};
    if (lock == Takes::ThreadLock && thread == 1)
        return {true, false};
    return {false, true};
}

std::size_t Position(const char* checks, char check)
{
    const char* at = std::strchr(checks, check);
    return at ? static_cast<std::size_t>(at - checks) : std::string::npos;
}

// A record with which each selector's operation runs.
struct Records {
    alignas(std::max_align_t) std::array<std::uint8_t, 4096> raw{};
    std::uint32_t words[3]{};
    std::array<float, 16> samples{};
    std::array<float*, 2> channels{samples.data(), samples.data()};
    std::uint32_t eventWords[2]{1, 2};

    void* For(std::uint32_t selector)
    {
        raw.fill(0);
        switch (static_cast<CoreCallbackSelector>(selector)) {
        case CoreCallbackSelector::GetPendingEvents: {
            auto* events = reinterpret_cast<PendingEventsData*>(raw.data());
            events->counterOut = &words[0];
            events->constantOut = &words[1];
            events->itemCountOut = &words[2];
            break;
        }
        case CoreCallbackSelector::ProcessBlock: {
            auto* block = reinterpret_cast<ProcessBlockData*>(raw.data());
            block->frameCount = 8;
            block->channels = channels.data();
            break;
        }
        case CoreCallbackSelector::HostEvents: {
            auto* events = reinterpret_cast<HostEventsData*>(raw.data());
            events->count = 1;
            events->first = &eventWords[0];
            events->second = &eventWords[1];
            break;
        }
        case CoreCallbackSelector::EditorOperation:
            reinterpret_cast<EditorOperationData*>(raw.data())->subOperation = 5; // query
            break;
        default:
            break; // zeroed: size 0, sub-operation 0, no buffers
        }
        return raw.data();
    }
};

// Whether `call`, made on a thread of its own, returns within `patience` while a helper thread
// holds the UI or the processing lock of `core`. A call that takes the lock cannot return before
// it is released. Asked to wait (a short patience) the answer can only err towards "waited" on a
// slow machine, asked not to (a long one) only towards "returned": neither invents a fault.
bool ReturnsWhileHeld(FakePluginCore& core, bool uiLock, std::chrono::milliseconds patience,
                      const std::function<void()>& call)
{
    std::mutex m;
    std::condition_variable cv;
    bool held = false, release = false, done = false;
    std::thread holder([&] {
        if (uiLock)
            core.GetUILock()->lock();
        else
            core.GetProcessingCriticalSection().lock();
        std::unique_lock<std::mutex> guard(m);
        held = true;
        cv.notify_all();
        cv.wait(guard, [&] { return release; });
        if (uiLock)
            core.GetUILock()->unlock();
        else
            core.GetProcessingCriticalSection().unlock();
    });
    std::unique_lock<std::mutex> guard(m);
    cv.wait(guard, [&] { return held; });
    std::thread caller([&] {
        call();
        std::lock_guard<std::mutex> finished(m);
        done = true;
        cv.notify_all();
    });
    const bool returned = cv.wait_for(guard, patience, [&] { return done; });
    release = true;
    cv.notify_all();
    guard.unlock();
    caller.join();
    holder.join();
    return returned;
}

bool Waits(FakePluginCore& core, bool uiLock, const std::function<void()>& call)
{
    return !ReturnsWhileHeld(core, uiLock, std::chrono::milliseconds(50), call);
}
bool Returns(FakePluginCore& core, bool uiLock, const std::function<void()>& call)
{
    return ReturnsWhileHeld(core, uiLock, std::chrono::seconds(20), call);
}

// Every selector against the table: which threads it refuses, which lock its operation runs
// under, and which of a null instance, a null record and a wrong thread it reports first.
TEST_F(DispatcherThreaded, EverySelectorFollowsTheTable)
{
    Records records;
    Trackable tracker;
    core->TrackInfoChanged().Connect(tracker, [this] { core->Record("trackInfoChanged"); });
    // Selectors whose operation the fake cannot see: their lock shows by the call waiting for it.
    const std::set<std::uint32_t> unseen = {3, 4, 5, 35, 43};

    for (std::uint32_t selector = 0; selector < kCoreCallbackSelectorCount; ++selector) {
        const SelectorRow& row = kSelectorTable[selector];
        SCOPED_TRACE("selector " + std::to_string(selector));
        const bool needsInstance = Position(row.checks, 'I') != std::string::npos;
        const std::size_t d = Position(row.checks, 'D'), t = Position(row.checks, 'T'),
                          l = Position(row.checks, 'L');

        if (selector == 8) {
            // DestroyInstance deletes what it is given: a fresh instance for each thread.
            for (std::uint32_t thread : {0u, 1u, 2u}) {
                auto* doomed = new FakePluginCore;
                EXPECT_EQ(PluginCoreCallbackImpl(kVersion, 8, thread, ToCoreInstance(doomed), nullptr),
                          CoreRetval::Success);
            }
            EXPECT_EQ(Call(selector, 0, nullptr, false), CoreRetval::NullInstance);
            continue;
        }

        for (std::uint32_t thread : {0u, 1u, 2u}) {
            SCOPED_TRACE("thread " + std::to_string(thread));
            core->calls.clear();
            const CoreRetval result = Call(selector, thread, records.For(selector));
            EXPECT_TRUE(LocksFree());
            if (!Accepted(row.thread, thread)) {
                EXPECT_EQ(result, CoreRetval::WrongThread);
                EXPECT_TRUE(core->calls.empty());
                continue;
            }
            EXPECT_NE(result, CoreRetval::WrongThread);
            const Held expected = Expected(row.lock, thread);
            if (needsInstance && !unseen.count(selector)) {
                ASSERT_FALSE(core->calls.empty()) << "the operation did not run";
                EXPECT_EQ(core->calls.front().uiLockHeld, expected.ui);
                EXPECT_EQ(core->calls.front().processingLockHeld, expected.processing);
            } else if (unseen.count(selector)) {
                const auto call = [&] { Call(selector, thread, records.For(selector)); };
                EXPECT_TRUE(Waits(*core, expected.ui, call));
                EXPECT_TRUE(Returns(*core, !expected.ui, call));
            }

            // A null record: refused (before or under the lock, as the order says) or accepted.
            core->calls.clear();
            const CoreRetval nullRecord = Call(selector, thread, nullptr);
            EXPECT_TRUE(LocksFree());
            if (d == std::string::npos) {
                EXPECT_NE(nullRecord, CoreRetval::NullData);
                continue;
            }
            EXPECT_EQ(nullRecord, CoreRetval::NullData);
            EXPECT_TRUE(core->calls.empty());
            if (l != std::string::npos) {
                const auto call = [&] { Call(selector, thread, nullptr); };
                EXPECT_TRUE(d > l ? Waits(*core, expected.ui, call) : Returns(*core, expected.ui, call))
                    << "a null record checked " << (d > l ? "under" : "before") << " the lock";
            }
        }

        // Null instance first, then record and thread in their order.
        EXPECT_EQ(Call(selector, 7, nullptr, false),
                  needsInstance ? CoreRetval::NullInstance : CoreRetval::NullData);
        if (d != std::string::npos && t != std::string::npos) {
            EXPECT_EQ(Call(selector, 7, nullptr), d < t ? CoreRetval::NullData : CoreRetval::WrongThread);
        }
        EXPECT_TRUE(LocksFree());
    }
    EXPECT_FALSE(core->HasDebugTransportSink());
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

    // Without an editor nothing is watched and nothing dispatched.
    editor.subOperation = 12;
    editor.commandResult = 9;
    EXPECT_EQ(Call(CoreCallbackSelector::EditorOperation, 1, &editor), CoreRetval::Success);
    EXPECT_EQ(editor.commandResult, 0u);
    for (std::uint32_t word : editor.commandWords)
        EXPECT_EQ(static_cast<std::int32_t>(word), -1);
    editor.subOperation = 13;
    editor.commandResult = 9;
    EXPECT_EQ(Call(CoreCallbackSelector::EditorOperation, 1, &editor), CoreRetval::Success);
    EXPECT_EQ(editor.commandResult, 0u);

    // A core whose editor layer gives no DPI answers that it does not know it.
    editor.subOperation = 14;
    editor.commandResult = 9;
    EXPECT_EQ(Call(CoreCallbackSelector::EditorOperation, 1, &editor), CoreRetval::Success);
    EXPECT_EQ(editor.commandResult, 0u);

    editor.subOperation = 15;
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

TEST_F(DispatcherThreaded, DestroyInstanceDeletesTheCoreAndLaterCallsFindNoInstance)
{
    FakePluginCore* raw = core.release();
    EXPECT_EQ(PluginCoreCallbackImpl(kVersion, 8, 0, ToCoreInstance(raw), nullptr), CoreRetval::Success);
    // A host that keeps using the destroyed instance gets "null instance", not freed memory.
    ParameterCountData count{};
    EXPECT_EQ(PluginCoreCallbackImpl(kVersion, 9, 1, ToCoreInstance(raw), &count), CoreRetval::NullInstance);
    EXPECT_EQ(PluginCoreCallbackImpl(kVersion, 8, 0, ToCoreInstance(raw), nullptr), CoreRetval::NullInstance);
    int notACore = 0;
    EXPECT_EQ(PluginCoreCallbackImpl(kVersion, 9, 1, reinterpret_cast<PluginCoreInstance*>(&notACore), &count),
              CoreRetval::NullInstance);
}

} // namespace
