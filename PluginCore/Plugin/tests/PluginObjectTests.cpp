/*
 * Drives a complete Plugin through the calls that a host module makes and checks what reaches the
 * DSP chain, the hook, the settings and the editor. Most tests follow the same path: Make builds
 * the instance, postInit starts its services, onProcessInPlace runs a block and onIdle moves work
 * between the processing and UI sides. Others cover the UI token and its lock, reconfiguration
 * while audio runs or from another thread, and the order in which an instance is taken apart.
 * Settings, static factories and the resource manager are shared by the whole process, so tests
 * that change them put them back where a later test could notice.
 */
#include "PluginCore/Context/ProductActions.h"
#include "PluginCore/Plugin/PluginDefinition.h"
#include "PluginCore/Plugin/PluginEvents.h"
#include "PluginCore/Plugin/PlumblinePlugin.h"
#include "PluginCore/Plugin/tests/PluginObjectFixture.h"
#include "XqBase/Util/PausableRecursiveMutex.h"
#include "XqBase/common/ConfigFileImpl.h"
#include "tasks/ExecutionChannel.h"
#include "tasks/ExecutorMap.h"
#include "tasks/TaskQueue.h"
#include "tools/testsupport/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <cmath>
#include <limits>
#include <thread>

namespace PluginObjectTests {

namespace {

using namespace PluginObjectTest;
using XqCore::Private::String;

class PluginObjectThreaded : public Fixture {};

TEST_F(PluginObjectThreaded, LongBlockIsCutIntoSubBlocksOfTheMaximumSizeWithAdvancedChannels)
{
    auto plugin = Make();
    Buffers buffers(2, 20000);
    // Drops whatever the probe counted before, so that visits[0] belongs to this block.
    probe->count = 0;
    plugin->onProcessInPlace(20000, buffers.Get(), nullptr, false, false, 0, nullptr, nullptr);

    const auto visits = probe->FirstModuleVisits();
    ASSERT_EQ(visits.size(), 3u);
    // 20000 frames are two full sub-blocks of 8192 and a rest of 20000 - 16384 = 3616.
    const std::uint32_t expectedFrames[] = {8192, 8192, 3616};
    const std::uint32_t expectedOffsets[] = {0, 8192, 16384};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(visits[i].frames, expectedFrames[i]) << i;
        // Processing is in place, so each sub-block must get the host's own buffer moved forward
        // by the frames already done, not a copy.
        EXPECT_EQ(visits[i].firstChannel, buffers.data[0].data() + expectedOffsets[i]) << i;
    }
    EXPECT_EQ(plugin->GetTransform()->GetProcessedFrames(), 20000u);
}

TEST_F(PluginObjectThreaded, ElementsRunWithFlushToZeroAndTheHostModeComesBack)
{
    auto plugin = Make();
    Buffers buffers(2, 512);
    const std::uint32_t hostMode = 0x1F80; // masks only, no flush-to-zero, no denormals-are-zero
    // Sets a known mode first, as the thread may have been left in another one by earlier work.
    FloatingPointMode::Write(hostMode);
    probe->count = 0;
    plugin->onProcessInPlace(512, buffers.Get(), nullptr, false, false, 0, nullptr, nullptr);
    // Read straight after the block, before any other code could change the mode.
    const std::uint32_t after = FloatingPointMode::Read();
    FloatingPointMode::Write(hostMode);

    // Without at least one module call the loop below would pass without checking anything.
    ASSERT_GT(probe->count, 0u);
    for (std::size_t i = 0; i < probe->count; ++i) {
        EXPECT_EQ(probe->visits[i].mode & FloatingPointMode::kProcessingBits, FloatingPointMode::kProcessingBits);
    }
    EXPECT_EQ(after, hostMode);
}

TEST_F(PluginObjectThreaded, ProcessingAllocatesNothingAfterTheFirstCall)
{
    auto plugin = Make();
    plugin->postInit();
    Buffers buffers(2, 20000);
    HookMusicalContext context{};
    context.tempo = 120;
    context.playbackState = 2;
    context.samplePositionValid = 1;
    // The first block and the idle round after it may still allocate; they run before the counter
    // exists.
    plugin->onProcessInPlace(512, buffers.Get(), &context, true, false, 0, nullptr, nullptr);
    plugin->onIdle();

    std::size_t allocations = 0;
    {
        XqTest::AllocationCounter counter;
        // The sizes cover a repeated block, a single frame, an empty block, one that is cut into
        // three sub-blocks and one in between. Any of them could grow a buffer that the 512-frame
        // warm-up left too small.
        for (std::uint32_t frames : {512u, 1u, 0u, 20000u, 4096u}) {
            context.samplePosition += frames;
            plugin->onHostEvents(0, nullptr, nullptr);
            plugin->onProcessInPlace(frames, buffers.Get(), &context, false, true, 0, nullptr, nullptr);
        }
        // Taken inside the scope and checked outside it, so that allocations made by the test
        // framework are not counted.
        allocations = counter.Count();
    }
    EXPECT_EQ(allocations, 0u);
}

// A host may pass no buffer for a channel: the chain gets silence for it and its output is dropped,
// without an allocation on the processing thread.
TEST_F(PluginObjectThreaded, MissingChannelBuffersProcessAsSilenceWithoutAllocating)
{
    auto plugin = Make();
    plugin->postInit();
    Buffers buffers(2, 20000);
    plugin->onProcessInPlace(512, buffers.Get(), nullptr, false, false, 0, nullptr, nullptr);
    plugin->onIdle();

    struct Row {
        bool left, right;
    };
    // Right missing, left missing, then both missing.
    for (const Row row : {Row{true, false}, Row{false, true}, Row{false, false}}) {
        // Filled again for each row, because processing in place has overwritten the samples of
        // the row before.
        for (auto& channel : buffers.data)
            std::fill(channel.begin(), channel.end(), 0.25f);
        float* channels[2] = {row.left ? buffers.data[0].data() : nullptr,
                              row.right ? buffers.data[1].data() : nullptr};
        probe->count = 0;
        std::size_t allocations = 0;
        {
            XqTest::AllocationCounter counter;
            // The longer block needs three sub-blocks, so the silent replacement must also work
            // when the channel offset moves on.
            for (std::uint32_t frames : {512u, 20000u})
                plugin->onProcessInPlace(frames, channels, nullptr, false, false, 0, nullptr, nullptr);
            allocations = counter.Count();
        }
        EXPECT_EQ(allocations, 0u) << row.left << row.right;
        ASSERT_GT(probe->count, 0u);
        for (std::size_t i = 0; i < probe->count && i < ProbeTransform::kCapacity; ++i) {
            // The host passed null for at least one channel in each row, so a pointer here must be
            // the plug-in's own replacement buffer.
            ASSERT_NE(probe->visits[i].firstChannel, nullptr) << i;
            ASSERT_NE(probe->visits[i].secondChannel, nullptr) << i;
        }
        for (std::size_t c = 0; c < 2; ++c) {
            // A channel that the host left out has no output to look at.
            if (!channels[c])
                continue;
            // A loose bound: it catches NaN, infinity and runaway values without fixing the exact
            // gain of the chain.
            EXPECT_TRUE(std::all_of(buffers.data[c].begin(), buffers.data[c].end(),
                                    [](float v) { return std::isfinite(v) && std::fabs(v) < 10.0f; }))
                << c;
        }
    }
}

TEST_F(PluginObjectThreaded, IdleElementsAreServicedSpreadOverTheBlocks)
{
    auto plugin = Make();
    const auto elements = static_cast<std::uint32_t>(plugin->GetDSPSet()->GetElementMap().size());
    // The expected steps below are worked out for 11 elements and must be redone if the set
    // changes.
    ASSERT_EQ(elements, 11u);
    Buffers buffers(2, 16384);

    struct Step {
        std::uint32_t frames;
        std::uint32_t index;
        std::uint32_t countdown;
    };
    // 11 elements: 11 x 16384 frames service two at once; small blocks one every 81920 / 11 frames.
    const Step steps[] = {
        {16384, 2, 0},
        {512, 3, 81920 / 11},
        {512, 3, 81920 / 11 - 512},
        {8192, 4, 0},   // 11 x 8192 > 81920: one element at once
        {0, 5, 81920 / 11}, // a countdown of 0 is due even in an empty block
    };
    for (const Step& step : steps) {
        plugin->onProcessInPlace(step.frames, buffers.Get(), nullptr, false, false, 0, nullptr, nullptr);
        EXPECT_EQ(plugin->GetElementServiceIndex(), step.index) << step.frames;
        EXPECT_EQ(plugin->GetElementServiceCountdown(), step.countdown) << step.frames;
    }
}

TEST_F(PluginObjectThreaded, AuxiliaryBusWithAMissingChannelDegradesToItsFirst)
{
    auto plugin = Make();
    Buffers main(2, 1000);
    Buffers aux(2, 1000);
    // Four kinds of bus: second channel missing, complete, both channels missing, and no channel
    // array at all.
    float* partial[2] = {aux.data[0].data(), nullptr};
    float* complete[2] = {aux.data[0].data(), aux.data[1].data()};
    float* empty[2] = {nullptr, nullptr};
    float** buses[4] = {partial, complete, empty, nullptr};
    // The host claims two channels for each bus, so the smaller counts below come from looking at
    // the pointers.
    const std::uint32_t counts[4] = {2, 2, 2, 2};

    // The probe looks at the buses while its count is 0, which holds here because the new instance
    // has not processed a block yet.
    probe->watchAux = true;
    plugin->onProcessInPlace(1000, main.Get(), nullptr, false, false, 4, buses, counts);
    // The partial bus keeps one channel, the complete one both, and the other two count as absent.
    EXPECT_EQ(probe->auxCounts, (std::array<std::uint32_t, 4>{1, 2, 0, 0}));
    EXPECT_EQ(probe->auxFirst[0], aux.data[0].data());
    EXPECT_EQ(probe->auxFirst[1], aux.data[0].data());
    EXPECT_EQ(probe->auxFirst[2], nullptr);
    EXPECT_EQ(probe->auxFirst[3], nullptr);
    // Outside a block nothing is published.
    EXPECT_EQ(plugin->GetAuxBus(0), nullptr);
    EXPECT_EQ(plugin->GetAuxBusChannelCount(1), 0u);
}

TEST_F(PluginObjectThreaded, MusicalContextLoopCopiesTheCallsRecordNotTheHostsAfterTheCall)
{
    auto plugin = Make();
    plugin->postInit();
    Buffers buffers(2, 512);

    // Kept on the heap so that it can really be freed below; a plug-in that held on to the pointer
    // would then read freed memory.
    auto record = std::make_unique<HookMusicalContext>();
    record->tempo = 121.5;
    record->samplePosition = 4800;
    record->samplePositionValid = 1;
    plugin->onProcessInPlace(512, buffers.Get(), record.get(), false, false, 0, nullptr, nullptr);
    // The host reuses (here: frees) its record once the call returned.
    record.reset();

    // The idle round brings the copy made during the block over to the UI side.
    plugin->onIdle();
    const auto ui = plugin->getMusicalContext(1);
    ASSERT_TRUE(ui.has_value());
    EXPECT_EQ(ui->tempo, 121.5);
    EXPECT_EQ(ui->samplePosition, 4800);
    // Index 1 is the UI copy; an index beyond it gives an empty result instead of an error.
    EXPECT_FALSE(plugin->getMusicalContext(2).has_value());

    // Blocks without a record empty the UI copy.
    plugin->onProcessInPlace(512, buffers.Get(), nullptr, false, false, 0, nullptr, nullptr);
    plugin->onIdle();
    EXPECT_FALSE(plugin->getMusicalContext(1).has_value());
}

TEST_F(PluginObjectThreaded, IdleTickDrainsTheProcessingChannelOnlyWhileAudioIsStopped)
{
    auto plugin = Make();
    Buffers buffers(2, 512);
    plugin->onProcessInPlace(512, buffers.Get(), nullptr, false, false, 0, nullptr, nullptr);

    int ran = 0;
    // Executors are looked up by the pair of source and target channel, here from the UI to
    // processing.
    OperationChain::Executor* toProcessing = plugin->GetExecutorMap()->FindPtr(
        {static_cast<std::int32_t>(ExecutionChannel::UI), static_cast<std::int32_t>(ExecutionChannel::Processing)});
    ASSERT_NE(toProcessing, nullptr);
    // Only queued at this point; the counter shows when some later call really runs it.
    toProcessing->Execute(OperationChain::WorkItem([&ran] { ++ran; }));

    plugin->onIdle(); // before postInit: nothing at all
    plugin->postInit();
    plugin->onIdle(); // audio ran just now: the processing channel is left to the next block
    EXPECT_EQ(ran, 0);
    EXPECT_TRUE(plugin->processedRecently());

    // Stopping ends the "recent" state at once. No further block will empty the queue, so the idle
    // round has to do it.
    plugin->setProcessingActive(0, false, false);
    EXPECT_FALSE(plugin->processedRecently());
    plugin->onIdle();
    // Exactly one run shows that the item was neither lost nor repeated by the three idle rounds.
    EXPECT_EQ(ran, 1);
}

TEST_F(PluginObjectThreaded, ConfigurationChangesAreReportedOnceByTheNextBlock)
{
    auto analytics = InstallAnalytics();
    // Events travel through the product context's action store.
    auto plugin = Make(Plugin::FactoryParts().createContext);
    plugin->postInit();
    Buffers buffers(2, 512);
    plugin->onProcessInPlace(512, buffers.Get(), nullptr, false, false, 0, nullptr, nullptr);
    plugin->onIdle();
    // The starting configuration counts as a change, so the first block reports it.
    ASSERT_EQ(analytics->Of<Analytics::UpdateAudioConfiguration>().size(), 1u);
    EXPECT_EQ(analytics->Of<Analytics::NotifyStarted>().size(), 1u);
    // Later counts of 1 therefore mean new events, not these.
    analytics->events.clear();

    // The same configuration again changes nothing.
    plugin->configureAudio(1, 48000.0f, DSP::kConfigStereo);
    EXPECT_FALSE(plugin->IsConfigurationChangePending());

    // Two changes before the next block collapse into one report that carries the last values,
    // 96000 and one channel.
    plugin->configureAudio(1, 44100.0f, DSP::kConfigStereo);
    plugin->configureAudio(1, 96000.0f, DSP::kConfigMono);
    EXPECT_EQ(plugin->GetSamplingRate(), 96000.0f);
    EXPECT_EQ(plugin->GetNumChannels(), 1u);
    // The buffers must match the new layout, which is mono from here on.
    Buffers mono(1, 512);
    plugin->onProcessInPlace(512, mono.Get(), nullptr, false, false, 0, nullptr, nullptr);
    plugin->onIdle();
    const auto reports = analytics->Of<Analytics::UpdateAudioConfiguration>();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].sampleRate, 96000.0f);
    EXPECT_EQ(reports[0].channelCount, 1u);

    plugin->uninitialize();
    EXPECT_EQ(analytics->Of<Analytics::NotifyStopped>().size(), 1u);

    // A second postInit registers nothing again but announces the start again.
    plugin->postInit();
    // The earlier start event was cleared above, so this one comes from the second postInit.
    EXPECT_EQ(analytics->Of<Analytics::NotifyStarted>().size(), 1u);
    EXPECT_FALSE(plugin->GetSettingsStore()->GetBool("AnalyticsDecisionMade", false));
    // Showing the opt-in dialog is what marks the question as decided in the settings, and the
    // event still reaches the analytics object.
    plugin->DeliverEvent(boost::any(Analytics::NotifyOptInDialogSeen{}));
    EXPECT_TRUE(plugin->GetSettingsStore()->GetBool("AnalyticsDecisionMade", false));
    EXPECT_EQ(analytics->Of<Analytics::NotifyOptInDialogSeen>().size(), 1u);
    // The settings folder is shared by the tests in this program, so the answer must not stay
    // behind.
    plugin->GetSettingsStore()->SetBool("AnalyticsDecisionMade", false);
}

TEST_F(PluginObjectThreaded, UnusableHostRatesAndLayoutsLeaveTheConfigurationAlone)
{
    auto plugin = Make();
    // Not a number, infinite, negative, zero and far too large: each must be refused without
    // touching the rate that is in use.
    const float rates[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -48000.0f,
                           0.0f, 1e9f};
    for (float rate : rates) {
        plugin->configureAudio(1, rate, DSP::kConfigStereo);
        EXPECT_EQ(plugin->GetSamplingRate(), 48000.0f) << rate;
    }
    // The rate is usable but the layout is not. Both are refused together, so the rate stays at
    // 48000 instead of being half applied.
    plugin->configureAudio(1, 44100.0f, static_cast<DSP::ChannelConfig>(43));
    EXPECT_EQ(plugin->GetSamplingRate(), 48000.0f);
    EXPECT_EQ(plugin->GetNumChannels(), 2u);
}

TEST_F(PluginObjectThreaded, LatencyIsTheSumOfTheElementsAndTailTheLargest)
{
    auto plugin = Make();
    // The expected values are summed from the elements themselves, so the test keeps working when
    // their latencies change.
    std::uint32_t processing = 0, ui = 0, tail = 0;
    for (const auto& entry : plugin->GetDSPSet()->GetElementMap()) {
        processing += entry.second->GetLatency(DSP::DSPThread);
        ui += entry.second->GetLatency(DSP::UIThread);
        tail = std::max(tail, entry.second->GetTailSamples(DSP::DSPThread));
    }
    // Thread 0 is the processing side and 1 the UI side, each with its own view of the parameters.
    // Any other number, such as 2 below, gives 0.
    EXPECT_EQ(plugin->getLatencySamples(0), processing);
    EXPECT_EQ(plugin->getLatencySamples(1), ui);
    EXPECT_EQ(plugin->getLatencySamples(2), 0u);
    EXPECT_EQ(plugin->updateLatency(0), processing);
    // The tail uses the maximum and not the sum that latency uses.
    EXPECT_EQ(plugin->getTailSamples(0), tail);
}

TEST_F(PluginObjectThreaded, ActivationResetsTheDSPAsTheProcessingThread)
{
    auto plugin = Make();
    // The last argument differs between this call and the next: with true there is no reset, with
    // false there is one.
    plugin->setProcessingActive(1, true, true);
    EXPECT_EQ(probe->resets, 0);
    plugin->setProcessingActive(1, true, false);
    EXPECT_EQ(probe->resets, 1);
    // The call comes from the test's own thread, so the plug-in has to take on the processing role
    // for the reset and give it back afterwards, as the next check shows.
    EXPECT_EQ(probe->threadRoleDuringReset, DSP::DSPThread);
    EXPECT_EQ(plugin->GetCurrentThreadID(), DSP::UIThread);
    // Switching processing off resets too.
    plugin->setProcessingActive(0, true, false);
    EXPECT_EQ(probe->resets, 2);
}

TEST_F(PluginObjectThreaded, VersionTextNamesPlatformFormatAndAnyOverride)
{
    auto plugin = Make();
    EXPECT_EQ(plugin->GetVersionText(), String("v3.0.0.886.LINUX64.VST3"));

    // The last part of the folder path becomes the suffix after the plus sign, here devbuild.
    Util::ResourceManager::Instance().SetOverrideFolder("/tmp/overrides/devbuild/");
    // The text is taken first and checked after the folder is changed back, because the resource
    // manager is shared with the other tests.
    const String overridden = plugin->GetVersionText();
    Util::ResourceManager::Instance().SetOverrideFolder("");
    EXPECT_EQ(overridden, String("v3.0.0.886+devbuild.LINUX64.VST3"));

    EXPECT_EQ(Plugin::GetFormatTag(0), String("SA"));
    EXPECT_EQ(Plugin::GetFormatTag(6), String("AAX-RT"));
    // 12 lies past the known formats and gives a question mark instead of reading outside a table.
    EXPECT_EQ(Plugin::GetFormatTag(12), String("?"));
}

TEST_F(PluginObjectThreaded, PostInitKeepsTheHostsProcessingSetupOrZerosOnFailure)
{
    auto plugin = Make();
    plugin->postInit();
    EXPECT_TRUE(plugin->GetProcessingSetupFlag());
    // The fake hook answers {1, 0, 2}: the first number becomes the flag and the other two are the
    // stored values.
    EXPECT_EQ(plugin->GetProcessingSetupValues(), (std::array<std::int32_t, 2>{0, 2}));
    EXPECT_TRUE(plugin->IsPostInitialised());

    // The hook now fails and writes nothing. The values from the first postInit must be cleared,
    // not kept.
    hook.processingSetupResult = 2;
    plugin->postInit();
    EXPECT_FALSE(plugin->GetProcessingSetupFlag());
    EXPECT_EQ(plugin->GetProcessingSetupValues(), (std::array<std::int32_t, 2>{0, 0}));
}

TEST_F(PluginObjectThreaded, LanguageFallsBackToEnglishAndHelpLiesInTheInstallFolder)
{
    auto plugin = Make();
    plugin->GetSettingsStore()->SetString("Lang", "ja");
    EXPECT_EQ(plugin->GetLanguage(), String("ja"));
    // A language code that the product does not know, in contrast to ja above.
    plugin->GetSettingsStore()->SetString("Lang", "xx");
    EXPECT_EQ(plugin->GetLanguage(), String("en"));
    // The product's definition names no help file here, so there is no path to build.
    EXPECT_TRUE(plugin->GetHelpFilePath().IsEmpty());

    // The placeholder in the file name is replaced with the language code, and the name is then
    // joined to the install folder.
    const FilePath help =
        Plugin::MakeHelpFilePath("", "Manual_%LANGUAGE.pdf", "de", "/opt/korvane/VLT3", "Korvane", "VLT3");
    EXPECT_EQ(help.GetString(), String("/opt/korvane/VLT3/Manual_de.pdf"));
    // A full path given as the first argument wins, and the file name is not used.
    EXPECT_EQ(Plugin::MakeHelpFilePath("/docs/x.pdf", "y.pdf", "en", "", "K", "P").GetString(), String("/docs/x.pdf"));
}

// A definition that names the plug-in's settings key, a secondary store and a help file.
class PlacingDefinition : public XqPluginCore::PluginDefinitionImpl {
public:
    String GetSettingsPath() const override { return "SOFTWARE/Korvane/Placed"; }
    String GetSecondarySettingsKey() const override { return "Shared"; }
    String GetHelpFilePath() const override { return helpPath; }
    String GetHelpFileName() const override { return "Guide_%LANGUAGE.pdf"; }
    // Writable so that the test can set a path while the plug-in is already running.
    String helpPath;
};

TEST_F(PluginObjectThreaded, TheDefinitionPlacesTheSettingsStoresAndTheHelpFile)
{
    // Declared before the plug-in, which keeps using it by address and so must be destroyed first.
    PlacingDefinition definition;
    // The returned pointer can be dropped, since the factory holds its own reference to the
    // recorder.
    InstallAnalytics();
    auto plugin = Make(Plugin::FactoryParts().createContext, DSP::kConfigStereo, &definition);
    plugin->postInit();
    // Opened separately to learn where the stores must lie. The secondary key Shared takes the
    // place of the last part of the plug-in's own path, so both sit under SOFTWARE/Korvane.
    XqCore::Private::ConfigFileImpl placed("SOFTWARE/Korvane/Placed"), shared("SOFTWARE/Korvane/Shared");
    EXPECT_EQ(plugin->GetSettingsStore()->GetPath(), placed.GetPath());
    ASSERT_TRUE(plugin->GetSecondarySettingsStore());
    EXPECT_EQ(plugin->GetSecondarySettingsStore()->GetPath(), shared.GetPath());

    // The user's answer to the analytics question is kept in the secondary store.
    plugin->DeliverEvent(boost::any(Analytics::NotifyOptInDialogSeen{}));
    // Read through a second object, so the value was really stored and not merely kept inside the
    // plug-in.
    EXPECT_TRUE(shared.GetBool("AnalyticsDecisionMade", false));
    EXPECT_FALSE(placed.GetBool("AnalyticsDecisionMade", false));

    // The help file name lies in the install folder that the plug-in's own store names.
    placed.SetString("InstallPath", "/opt/korvane/VLT3");
    placed.SetString("Lang", "de");
    EXPECT_EQ(plugin->GetHelpFilePath().GetString(), String("/opt/korvane/VLT3/Guide_de.pdf"));
    // The path is asked for again on each call, so a change in the definition takes effect at once
    // and goes before the install folder.
    definition.helpPath = "/usr/share/doc/veltrane/guide.pdf";
    EXPECT_EQ(plugin->GetHelpFilePath().GetString(), String("/usr/share/doc/veltrane/guide.pdf"));
}

TEST_F(PluginObjectThreaded, DebugTransportStaysClosedWithoutTheDeveloperSetting)
{
    int created = 0;
    int received = 0;
    class Transport : public PluginDebugTransport {
    public:
        explicit Transport(int& count) : m_count(count) {}
        void Receive(std::span<const std::uint8_t>) override { ++m_count; }

    private:
        int& m_count;
    };
    // The lambda refers to this test's variables, and TearDown does not clear this factory, so it
    // is removed by hand before the test ends.
    Plugin::SetDebugTransportFactory([&](Plugin&, PluginDebugTransport::Send) {
        ++created;
        return std::make_shared<Transport>(received);
    });
    auto plugin = Make();
    const std::uint8_t message[] = {1, 2, 3};
    plugin->debugTransportReceive(message); // before postInit
    plugin->postInit();
    plugin->debugTransportReceive(message);
    // The developer setting is not on, so even after postInit no transport is made and both
    // messages are dropped.
    EXPECT_EQ(created, 0);
    EXPECT_EQ(received, 0);

    // The setting is looked at by the next postInit; turning it on is not enough to open the
    // transport by itself.
    plugin->GetSettingsStore()->SetBool("EnableDebugTransport", true);
    plugin->postInit();
    plugin->debugTransportReceive(message);
    // With the setting off again, a transport that already exists gets nothing more, so the
    // setting is also checked for each message.
    plugin->GetSettingsStore()->SetBool("EnableDebugTransport", false);
    plugin->debugTransportReceive(message);
    Plugin::SetDebugTransportFactory(nullptr);
    EXPECT_EQ(created, 1);
    // Of the four messages, only the one sent while the setting was on and after postInit arrived.
    EXPECT_EQ(received, 1);
}

TEST_F(PluginObjectThreaded, PendingEventsReadWithoutABufferLeaveTheLog)
{
    auto plugin = Make();
    // The starting values differ from the expected results, so each check proves that the call
    // wrote its output.
    std::uint32_t counter = 7, constant = 0, items = 9;
    // No buffer and a length of 0: the call still succeeds and fills in the counters.
    PendingEventsData data{&counter, &constant, &items, nullptr, 0, nullptr};
    EXPECT_EQ(plugin->getPendingEvents(data), CoreRetval::Success);
    EXPECT_EQ(counter, 0u);
    EXPECT_EQ(constant, 200u);
    EXPECT_EQ(items, 0u);
    EXPECT_EQ(plugin->storeHostValue(42), CoreRetval::Success);
    EXPECT_EQ(plugin->GetStoredHostValue(), std::optional<std::uint32_t>(42));
}

TEST_F(PluginObjectThreaded, TokenPausesEveryLevelAndTakesThemBack)
{
    auto mutex = std::make_shared<Util::PausableRecursiveMutex>();
    // Made without a plug-in, which is enough to test the lock and the depth on their own.
    auto token = std::make_shared<PluginUICodeToken>(mutex, nullptr, PluginUICodeToken::RunDuringReinstantiation);
    const std::uint32_t self = Util::PausableRecursiveMutex::CurrentThreadId();
    // Entered twice, so that a pause which gives back a single level would leave the lock held.
    token->Enter();
    token->Enter();
    EXPECT_EQ(mutex->GetOwner(), self);
    // A level the thread took outside the token is given up by the pause as well.
    mutex->lock();
    {
        // Three levels are held here, two through the token and one taken directly. The pause must
        // release all of them, or another thread would still be shut out.
        UI::CanvasUILockHolder paused = UI::PauseCanvasUserCode(token);
        EXPECT_EQ(mutex->GetOwner(), 0u);
        EXPECT_EQ(token->GetDepth(), 0);
        // Another thread can take the lock meanwhile.
        bool taken = false;
        // This needs a second thread because the mutex is recursive: the owner's own try_lock
        // would succeed even if the pause had released nothing.
        std::thread other([&] {
            taken = mutex->try_lock();
            if (taken)
                mutex->unlock();
        });
        other.join();
        EXPECT_TRUE(taken);
    }
    EXPECT_EQ(mutex->GetOwner(), self);
    // The end of the scope took back all three levels, but the one locked directly does not count
    // in the token's depth.
    EXPECT_EQ(token->GetDepth(), 2);
    // Releases the direct level and the two token levels; the owner falls to 0 with the last one.
    mutex->unlock();
    token->Leave();
    token->Leave();
    EXPECT_EQ(mutex->GetOwner(), 0u);
    // A thread that holds nothing pauses nothing.
    {
        // Releasing or taking back a level here would unbalance the mutex, so the owner must stay
        // 0.
        UI::CanvasUILockHolder paused = UI::PauseCanvasUserCode(token);
    }
    EXPECT_EQ(mutex->GetOwner(), 0u);
}

TEST_F(PluginObjectThreaded, TokenTellsTheHookAndSetsTheFloatModeUntilDetached)
{
    auto plugin = Make();
    std::shared_ptr<PluginUICodeToken> token = plugin->GetTimerToken();
    // Drops the requests made while the instance was built.
    hook.Clear();
    const std::uint32_t hostMode = 0x1F80;
    FloatingPointMode::Write(hostMode);
    token->OnEntered();
    token->OnEntered(); // again without a leave: the first saved mode is what comes back
    EXPECT_EQ(FloatingPointMode::Read() & FloatingPointMode::kProcessingBits, FloatingPointMode::kProcessingBits);
    // A single leave brings back the host's mode even after two entries. If the second entry had
    // saved the mode again, the processing bits would remain set.
    token->OnLeaving();
    EXPECT_EQ(FloatingPointMode::Read(), hostMode);
    // Selector 5 is sent for each entry and 4 for the leave, so the repeated entry is still
    // reported to the hook.
    EXPECT_EQ(hook.Selectors(), (std::vector<std::uint32_t>{5, 5, 4}));
    EXPECT_FALSE(token->IsEntryRefused());

    hook.Clear();
    // From here the token must no longer reach the plug-in: entering and leaving still work as
    // calls but send nothing.
    token->DetachPlugin();
    token->OnEntered();
    token->OnLeaving();
    EXPECT_TRUE(hook.Selectors().empty());
    EXPECT_TRUE(token->IsEntryRefused());
    // A refused entry must not take a level, which the depth of 0 confirms.
    EXPECT_FALSE(UI::CanvasUICodeTokenSentry::TryEnter(token));
    EXPECT_EQ(token->GetDepth(), 0);
    FloatingPointMode::Write(hostMode);
}

// UI code that another instance's message thread runs while this instance is still being built
// tells the module nothing: the module has not been handed the instance, and the object's most
// derived part does not exist yet.
TEST_F(PluginObjectThreaded, TheTokenTellsTheHookNothingUntilTheInstanceIsBuilt)
{
    std::vector<std::uint32_t> duringConstruction;
    // The context is made inside the plug-in's constructor, so this lambda runs while the instance
    // is half built, and it can get at the token at that moment.
    std::unique_ptr<Plugin> plugin = Make([&](Plugin& owner, std::shared_ptr<UI::CanvasUICodeToken> token) {
        // Cleared here so that the copy taken below holds just what the token's two calls caused.
        hook.Clear();
        auto* ours = static_cast<PluginUICodeToken*>(token.get());
        // A thread of its own plays the part of another instance's message thread.
        std::thread other([ours] {
            ours->OnEntered();
            ours->OnLeaving();
        });
        other.join();
        duringConstruction = hook.Selectors();
        EXPECT_FALSE(owner.IsConstructed());
        // A null context is accepted, and the test goes on without one.
        return std::unique_ptr<Context::ContextBase>();
    });
    EXPECT_TRUE(duringConstruction.empty());
    hook.Clear();
    // The same two calls are reported once Make has marked the instance as constructed, so the
    // silence above was not a dead token.
    plugin->GetContextToken()->OnEntered();
    plugin->GetContextToken()->OnLeaving();
    EXPECT_EQ(hook.Selectors(), (std::vector<std::uint32_t>{5, 4}));
}

// Kept outside the plug-in and filled while it is destroyed, because nothing inside it can be
// asked afterwards. The flags start as false, so a step that never happened fails its check.
struct TeardownRecord {
    bool contextDestroyed = false;
    bool transformAliveAtContextDeath = false;
    bool tokenAttachedAtContextDeath = false;
    bool uiLockHeldAtContextDeath = false;
    Plugin* hostSeen = nullptr;
};

class ProbeContext : public Context::ContextBase {
public:
    ProbeContext(std::shared_ptr<UI::CanvasUICodeToken> token, TeardownRecord& record)
        : ContextBase(std::move(token)), m_record(record)
    {
    }
    // Looks at the plug-in from inside the context's destructor, the one moment when the order of
    // teardown can be seen. At that time the transform must still exist, the token must still
    // point to the plug-in, and this thread must own the UI lock.
    ~ProbeContext() override
    {
        auto* host = boost::any_cast<Context::PluginHost*>(GetHost());
        auto* plugin = dynamic_cast<Plugin*>(host);
        m_record.contextDestroyed = true;
        // If the host is not a Plugin the cast gives null, and the three flags stay false.
        if (plugin) {
            m_record.transformAliveAtContextDeath = plugin->GetTransform() != nullptr;
            m_record.tokenAttachedAtContextDeath = plugin->GetContextToken()->GetPlugin() == plugin;
            m_record.uiLockHeldAtContextDeath =
                plugin->GetUILock()->GetOwner() == Util::PausableRecursiveMutex::CurrentThreadId();
        }
    }
    // Records which host the context was given by the time postInit reaches it.
    void OnPostInit(DSP::DSPSetBase*, XqCore::Private::ConfigFileImpl*) override
    {
        auto* host = boost::any_cast<Context::PluginHost*>(GetHost());
        m_record.hostSeen = dynamic_cast<Plugin*>(host);
    }

private:
    TeardownRecord& m_record;
};

TEST_F(PluginObjectThreaded, TeardownEndsRunningTasksAndTheContextBeforeTheDSP)
{
    // Declared before the plug-in, since the context's destructor writes to it.
    TeardownRecord record;
    auto plugin = Make([&record](Plugin&, std::shared_ptr<UI::CanvasUICodeToken> token) {
        return std::make_unique<ProbeContext>(std::move(token), record);
    });
    plugin->postInit();
    EXPECT_EQ(record.hostSeen, plugin.get());
    // The musical-context loop has a step waiting in the processing channel now.
    Buffers buffers(2, 512);
    plugin->onProcessInPlace(512, buffers.Get(), nullptr, false, false, 0, nullptr, nullptr);
    plugin->onIdle();

    std::atomic<bool> started{false};
    std::atomic<bool> release{false};
    std::atomic<bool> finished{false};
    DSP::DSPSet* set = plugin->GetDSPSet();
    // The task holds on until it is released and then walks the element map through a plain
    // pointer. That is valid only if the destructor waits for running tasks before it frees the
    // DSP.
    plugin->GetTaskQueue()->Submit([&] {
        started = true;
        while (!release.load())
            std::this_thread::yield();
        // Background work still touches the DSP while the instance is going away.
        std::size_t total = 0;
        for (const auto& entry : set->GetElementMap())
            total += entry.first.size();
        finished = total > 0;
    });
    // Makes sure the task is running, not just queued, when the destructor begins.
    while (!started.load())
        std::this_thread::yield();
    // Released from another thread, because this one will be blocked inside the destructor.
    std::thread releaser([&] {
        // Let the destructor start first; it must wait for the task.
        for (int i = 0; i < 1000; ++i)
            std::this_thread::yield();
        release = true;
    });
    // Must return only after the task has finished; without that wait the task would read freed
    // elements.
    plugin.reset();
    releaser.join();

    // Set as the task's last action, so it shows that the task ran to its end and was not dropped.
    EXPECT_TRUE(finished.load());
    EXPECT_TRUE(record.contextDestroyed);
    EXPECT_TRUE(record.transformAliveAtContextDeath);
    EXPECT_TRUE(record.tokenAttachedAtContextDeath);
    EXPECT_TRUE(record.uiLockHeldAtContextDeath);
}

TEST_F(PluginObjectThreaded, ReconfigurationsWhileTheAudioThreadProcesses)
{
    auto plugin = Make();
    plugin->postInit();
    const String param("Gain(dB)");
    // A value other than the default, so that its survival through the rebuilds can be checked at
    // the end.
    plugin->GetDSPSet()->FindElement(String(DSP::DSPSet::kSimpleGain))
        ->SetParamValueByID(DSP::UIThread, param, DSP::ParamValue(-2.5f));

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    // The buffers and the context belong to the audio thread; it shares with the test just the
    // plug-in and the two atomics.
    std::thread audio([&] {
        Buffers buffers(2, 512);
        HookMusicalContext context{};
        context.samplePositionValid = 1;
        while (!stop.load()) {
            // What the dispatcher does around every block.
            std::lock_guard<Atomic::CriticalSection> lock(plugin->GetProcessingCriticalSection());
            context.samplePosition += 512;
            plugin->onProcessInPlace(512, buffers.Get(), &context, false, false, 0, nullptr, nullptr);
            ++blocks;
        }
    });
    for (int i = 0; i < 6; ++i) {
        // Odd rounds set 48000 and even ones 44100, so each call is a real change and the last
        // round, 5, ends on 48000.
        plugin->configureAudio(1, i % 2 ? 48000.0f : 44100.0f, DSP::kConfigStereo);
        plugin->onIdle();
    }
    // Waits for some blocks to pass, as the audio thread may have got little time while the loop
    // above ran.
    while (blocks.load() < 10)
        std::this_thread::yield();
    stop = true;
    audio.join();

    EXPECT_EQ(plugin->GetSamplingRate(), 48000.0f);
    // Looked up again by name, because the reconfigurations may have replaced the element.
    auto gain = plugin->GetDSPSet()->FindElement(String(DSP::DSPSet::kSimpleGain));
    ASSERT_NE(gain, nullptr);
    EXPECT_EQ(gain->GetParams().find(param)->second.ReadValue(DSP::UIThread), DSP::ParamValue(-2.5f));
}

TEST_F(PluginObjectThreaded, ReconfigurationOffTheEditorThreadRestoresTheDSPAtOnce)
{
    int editorsMade = 0;
    Plugin::SetEditorFactory([&editorsMade](Plugin&, const PluginEditorPlacement& placement) {
        ++editorsMade;
        return std::make_unique<FakeEditor>(placement);
    });
    // The editor factory must be in place before instantiateUI asks it for the first editor.
    auto plugin = Make();
    plugin->postInit();
    // The parent window is a made-up value that is not null; FakeEditor ignores it, so it is never
    // followed.
    ASSERT_TRUE(plugin->instantiateUI(reinterpret_cast<void*>(0x10), 900, 700, 2, true, nullptr, false));
    // A second request while an editor is open returns false.
    EXPECT_FALSE(plugin->instantiateUI(nullptr, 1, 1, 0, false, nullptr, false));
    PluginEditorWindow* editor = plugin->GetEditor();

    // A user setting of a module, made in the editor.
    const String module(DSP::DSPSet::kSimpleGain);
    const String param("Gain(dB)");
    auto gain = plugin->GetDSPSet()->FindElement(module);
    ASSERT_NE(gain, nullptr);
    const DSP::ParamValue changed(3.5f);
    gain->SetParamValueByID(DSP::UIThread, param, changed);

    // A host may reconfigure from a thread that does not own the editor. The DSP must be rebuilt
    // right there, while the editor has to wait for its own thread.
    std::thread audioThread([&] { plugin->configureAudio(0, 44100.0f, DSP::kConfigStereo); });
    audioThread.join();

    // The DSP was rebuilt and has the user's value before any idle round ran.
    auto rebuilt = plugin->GetDSPSet()->FindElement(module);
    ASSERT_NE(rebuilt, nullptr);
    // The user's value is carried over from the old element, not reset to the default.
    EXPECT_EQ(rebuilt->GetParams().find(param)->second.ReadValue(DSP::UIThread), changed);
    // The old editor is still in place and only marked for replacement.
    EXPECT_EQ(plugin->GetEditor(), editor);
    EXPECT_TRUE(plugin->IsEditorReinstantiationPending());
    // Until the editor is rebuilt its code must not enter the context, but the timer token stays
    // open so that the idle round can do the rebuilding.
    EXPECT_TRUE(plugin->GetContextToken()->IsEntryRefused());
    EXPECT_FALSE(plugin->GetTimerToken()->IsEntryRefused());

    // Runs on the editor's thread and swaps the editor: the factory is called a second time.
    plugin->onIdle();
    EXPECT_FALSE(plugin->IsEditorReinstantiationPending());
    EXPECT_EQ(editorsMade, 2);
    ASSERT_NE(plugin->GetEditor(), nullptr);
    // The new editor gets the placement that the old one reported: 900 by 700 at scale 2.
    EXPECT_EQ(plugin->GetEditor()->GetPlacement().width, 900);
    EXPECT_EQ(plugin->GetEditor()->GetPlacement().height, 700);
    EXPECT_EQ(plugin->GetEditor()->GetPlacement().scaleValue, 2u);
}

} // namespace

namespace {

using namespace PluginObjectTest;

class PluginObjectLifetimeThreaded : public Fixture {};

TEST_F(PluginObjectLifetimeThreaded, IdleTimerTicksRunTheIdleServiceUnderTheUILock)
{
    std::uint32_t interval = 0;
    std::function<void()> tick;
    class Timer : public PluginIdleTimer {};
    // Keeps the callback instead of starting a timer, so that the test decides when a tick
    // happens.
    Plugin::SetIdleTimerFactory([&](std::uint32_t ms, std::function<void()> callback) {
        interval = ms;
        tick = std::move(callback);
        return std::make_unique<Timer>();
    });
    auto plugin = Make();
    // The timer was made during construction. The factory refers to local variables and TearDown
    // does not clear it, so it goes at once.
    Plugin::SetIdleTimerFactory(nullptr);
    ASSERT_TRUE(tick);
    EXPECT_EQ(interval, 100u);
    plugin->postInit();

    bool ran = false;
    bool lockHeld = false;
    OperationChain::Executor* toUI = plugin->GetExecutorMap()->FindPtr(
        {static_cast<std::int32_t>(ExecutionChannel::Processing), static_cast<std::int32_t>(ExecutionChannel::UI)});
    ASSERT_NE(toUI, nullptr);
    Plugin* raw = plugin.get();
    // Work queued from processing to the UI runs inside the idle service, which makes it a good
    // place to see who holds the UI lock.
    toUI->Execute(OperationChain::WorkItem([&ran, &lockHeld, raw] {
        ran = true;
        lockHeld = raw->GetUILock()->GetOwner() == Util::PausableRecursiveMutex::CurrentThreadId();
    }));
    // Calls the tick as the timer would, without onIdle being called by the test.
    tick();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(lockHeld);
    // The tick must release the lock again, or other UI code would be blocked after it.
    EXPECT_EQ(plugin->GetUILock()->GetOwner(), 0u);
}

TEST_F(PluginObjectLifetimeThreaded, ProductInstanceDeletedThroughItsElementHostIsTakenApartOnce)
{
    TeardownRecord record;
    CoreStaticInfoParams info{};
    info.pluginFormat = 11;
    Plugin::Parts parts;
    parts.createContext = [&record](Plugin&, std::shared_ptr<UI::CanvasUICodeToken> token) {
        return std::make_unique<ProbeContext>(std::move(token), record);
    };
    parts.createTransform = [](Plugin& plugin) { return std::make_unique<ProbeTransform>(&plugin); };
    // Built without Make in order to use the most derived product class and hold it through a base
    // pointer.
    DSP::ElementHost* host = new PlumblinePlugin(&FakeHook, reinterpret_cast<PluginHookInstance*>(&hook), "core.so",
                                                 info, 48000.0f, DSP::kConfigStereo, false, false, parts);
    // Deleting through the base runs the product's full destructor. The context must still be
    // destroyed before the transform, just as with a plain Plugin.
    delete host;
    EXPECT_TRUE(record.contextDestroyed);
    EXPECT_TRUE(record.transformAliveAtContextDeath);
}

} // namespace

namespace {

// The reload list of the primary override folder: every named file is watched (line breaks of
// either kind, empty lines skipped), a change sends the re-instantiation request to the module,
// and without a folder nothing is watched.
TEST_F(PluginObjectThreaded, ReloadListFilesChangingAskForReinstantiation)
{
    XqTest::TempFolder folder;
    auto write = [&](const std::string& name, const std::string& text) {
        // Binary mode keeps the mix of line endings exactly as given. The stream is a temporary,
        // so the file is closed by the end of the statement.
        std::ofstream(folder.Join(name), std::ios::binary) << text;
    };
    write("a.layout", "a");
    write("b.xml", "b");
    // One line ends in CR LF, one is empty, and missing.png is never created.
    write("reinstantiate.txt", "a.layout\r\n\r\nb.xml\nmissing.png\n");
    auto plugin = Make();
    Util::ResourceManager::Instance().SetOverrideFolder(String(folder.Path()));
    plugin->onChangeResourceOverridePath();
    ASSERT_NE(plugin->GetReloadListChecker(), nullptr);
    std::vector<std::string> watched;
    for (const String& path : plugin->GetReloadListChecker()->GetWatchedPaths())
        watched.push_back(path.StdString());
    // Names are joined to the override folder in list order, and the file that does not exist is
    // left out.
    EXPECT_EQ(watched, (std::vector<std::string>{folder.Join("a.layout"), folder.Join("b.xml")}));

    hook.Clear();
    namespace fs = std::filesystem;
    // Moves the time stamp on by five seconds instead of writing the file again, since a quick
    // rewrite could leave the same time and go unnoticed.
    fs::last_write_time(folder.Join("b.xml"), fs::last_write_time(folder.Join("b.xml")) + std::chrono::seconds(5));
    // The getter gives a const pointer, and the check is called directly so that the test need not
    // wait for a timer.
    const_cast<UI::FileChangeChecker*>(plugin->GetReloadListChecker())->CheckFiles();
    const auto selectors = hook.Selectors();
    // One changed file must lead to exactly one request.
    EXPECT_EQ(std::count(selectors.begin(), selectors.end(), static_cast<std::uint32_t>(HookCallbackSelector::VendorSpecificToHost)), 1);

    // Also leaves the shared resource manager without an override folder for later tests.
    Util::ResourceManager::Instance().SetOverrideFolder(String());
    plugin->onChangeResourceOverridePath();
    EXPECT_EQ(plugin->GetReloadListChecker(), nullptr);
}

} // namespace

} // namespace PluginObjectTests
