/*
 * Builds complete module sets on a fake host and checks how a DSPSet creates, names, replaces and
 * keeps its modules. CreateModules runs once for the first build and again for each
 * reconfiguration. The tests follow persistent parameters across that second call: the parameter
 * objects stay the same while the modules behind them change. Two kinds of failure are told apart,
 * one while new modules are being built, which must leave the old set intact, and one while they
 * are being swapped in, which marks the set as failed.
 */
#include "controller/PersistentParam.h"
#include "dsp/chain/DSPSet.h"
#include "dsp/chain/SimpleGain.h"
#include "dsp/chain/tests/ChainFixture.h"
#include "dsp/eq/EQElement.h"
#include "dsp/meters/CrestFactorMeter.h"
#include "dsp/meters/VocalsLUFSDetector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace DSPSetTests {

namespace {

using DSP::DSPSet;
using XqCore::Private::String;

// Creation order of the full set (the audio-changing four last).
const std::vector<std::string> kFullCreationOrder = {
    "Analysis Circular Audio Recorder",
    "System Audio Recorder",
    "Smooth Audio Streamer",
    "Crest Factor Meter",
    "Vocals LUFS Detector",
    "Loudness Meter",
    "Phase Meter",
    "Alt Solo",
    "Band Solo",
    "EQ",
    "Simple Gain",
};
// The first seven entries of kFullCreationOrder, which are the modules left when the
// audio-changing four are absent.
const std::vector<std::string> kAnalysisNames = {
    "Analysis Circular Audio Recorder",
    "System Audio Recorder",
    "Smooth Audio Streamer",
    "Crest Factor Meter",
    "Vocals LUFS Detector",
    "Loudness Meter",
    "Phase Meter",
};

std::vector<std::string> Keys(const Controller::KeyValueCoding& node)
{
    std::vector<std::string> keys;
    for (const String& key : node.ListKeys())
        keys.push_back(key.StdString());
    return keys;
}

// Takes its argument by value, so the constant name tables keep their creation order.
std::vector<std::string> Sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

// Fails the n-th memory reservation from now on (modules reserve while they are built).
class FailingHost : public DSP::PluginElementHost {
public:
    void ReserveProcessingMemory(std::uint32_t bytes) override
    {
        if (failAfter == 0)
            throw std::bad_alloc();
        if (failAfter > 0)
            --failAfter;
        PluginElementHost::ReserveProcessingMemory(bytes);
    }
    // The number of reservations that still succeed: 3 lets three pass and throws on the fourth.
    // At 0 it stays there, so later reservations throw as well until a test sets it back; a
    // negative value never fails.
    int failAfter = -1;
};

struct SetThreadedFixture : ::testing::Test {
    SetThreadedFixture()
    {
        // Comes before any set is built, so that settings read during construction already come
        // from the isolated folder.
        ChainTest::IsolatedSettingsRoot();
        host.SetMaxBlockSize(512);
    }

    // A second call on the same set is a reconfiguration: it replaces the modules rather than
    // adding to them.
    void Create(DSPSet& set, float rate, DSP::ChannelConfig config = DSP::kConfigStereo)
    {
        host.SetInSetupState(true);
        set.CreateModules(rate, config);
        host.SetInSetupState(false);
    }

    // Each set gets a raw pointer to this host; the sets are locals of the tests and so are
    // destroyed first.
    FailingHost host;
};

TEST_F(SetThreadedFixture, FullSetHoldsEveryModuleUnderItsNameAndMeterKey)
{
    DSPSet set(&host, 0);
    EXPECT_TRUE(set.GetElements().empty());
    Create(set, 48000.0f);

    std::vector<std::string> names;
    for (const auto& entry : set.GetElements())
        names.push_back(entry.first.StdString());
    // Iteration follows the sorted names, not the order of creation.
    EXPECT_EQ(names, Sorted(kFullCreationOrder));
    EXPECT_EQ(Keys(set), Sorted(kFullCreationOrder));
    for (const std::string& name : kFullCreationOrder) {
        EXPECT_NE(set.FindElement(name), nullptr) << name;
        EXPECT_EQ(set.GetElementPtr(name), set.FindElement(name).get()) << name;
    }
    // The meter set keys each module by the element's own name.
    const std::vector<std::string> meterKeys = Keys(*set.GetMeterSet());
    // Some modules carry a different name here than in the set, such as AltSolo for "Alt Solo",
    // while EQ and Phase Meter use the same one in both.
    for (const char* key : {"AltSolo", "Plumb Line Band Solo", "SimpleGain", "EQ", "Phase Meter"})
        EXPECT_NE(std::find(meterKeys.begin(), meterKeys.end(), key), meterKeys.end()) << key;
    EXPECT_EQ(meterKeys.size(), kFullCreationOrder.size());

    EXPECT_EQ(set.GetSamplingRate(), 48000.0f);
    EXPECT_EQ(set.GetNumChannels(), 2);
    EXPECT_FALSE(set.GetExtraStateBytes().has_value());
    // Only the EQ and the vocals detector add to the system delay.
    EXPECT_EQ(set.GetMaxSystemDelay(),
              set.GetEQ()->GetMaxLatency() + set.GetVocalsLUFSDetector()->GetMaxLatency());

    // The crest factor meter's median window and host-state gate are imposed.
    EXPECT_EQ(set.GetCrestFactorMeter()->GetParamValue<float>(DSP::UIThread, 4), 150.0f);
    // Read for both threads, because the imposed value has to reach the UI side and the DSP side.
    EXPECT_EQ(set.GetCrestFactorMeter()->GetParamValue<float>(DSP::DSPThread, 4), 150.0f);
    EXPECT_TRUE(set.GetCrestFactorMeter()->hostStateGate.load());
}

TEST_F(SetThreadedFixture, AnalysisOnlySetLeavesOutTheAudioChangingModules)
{
    // The second constructor argument selects the content: 0 builds all eleven modules, 1 only the
    // seven for analysis.
    DSPSet set(&host, 1);
    Create(set, 48000.0f);
    EXPECT_EQ(set.GetElements().size(), kAnalysisNames.size());
    EXPECT_EQ(Keys(set), Sorted(kAnalysisNames));
    // A module that was left out is answered with null or an empty key, not with an exception, so
    // callers have to test for it.
    for (const char* name : {"Alt Solo", "Band Solo", "EQ", "Simple Gain"}) {
        EXPECT_EQ(set.FindElement(name), nullptr) << name;
        EXPECT_EQ(set.GetHolder(name), nullptr) << name;
        EXPECT_TRUE(set.LookupKey(name).IsEmpty()) << name;
    }
    EXPECT_EQ(set.GetEQ(), nullptr);
    EXPECT_EQ(set.GetAltSolo(), nullptr);
    EXPECT_EQ(set.GetBandSolo(), nullptr);
    EXPECT_EQ(set.GetSimpleGain(), nullptr);
    // Without an EQ its latency drops out of the sum.
    EXPECT_EQ(set.GetMaxSystemDelay(), set.GetVocalsLUFSDetector()->GetMaxLatency());
}

TEST_F(SetThreadedFixture, ReconfigurationReplacesEveryModuleAndKeepsThePersistentParameters)
{
    DSPSet set(&host, 0);
    Create(set, 48000.0f);

    // A key path is the module's name in the set, a dot, then the parameter's ID.
    auto* gain = Controller::GetParam<Controller::PersistentFloatParam>(set, "Simple Gain.Gain(dB)");
    ASSERT_NE(gain, nullptr);
    auto* median = Controller::GetParam<Controller::PersistentFloatParam>(
        set, "Crest Factor Meter.Number of Values for Median Calculation");
    ASSERT_NE(median, nullptr);
    auto* bandGain = Controller::GetParam<Controller::PersistentFloatParam>(set, "EQ.Band 0 Gain");
    ASSERT_NE(bandGain, nullptr);
    EXPECT_TRUE(set.LookupKeyPath("Simple Gain.No Such Parameter").IsEmpty());
    EXPECT_TRUE(set.LookupKeyPath("No Such Module.Gain(dB)").IsEmpty());

    // Moves the window away from the imposed 150, so that the check after the reconfiguration can
    // tell a fresh imposition from a value that was simply never changed.
    median->SetValue(300.0f);
    EXPECT_EQ(set.GetCrestFactorMeter()->GetParamValue<float>(DSP::UIThread, 4), 300.0f);

    std::vector<std::string> events;
    const Trackable tracker;
    const auto record = [&](const char* kind) {
        return [&events, kind](const String& name, std::shared_ptr<DSP::Element> element) {
            ASSERT_NE(element, nullptr);
            events.push_back(std::string(kind) + " " + name.StdString());
        };
    };
    // Connected after the first build, so only the events of the replacement are recorded.
    set.ElementRemoved().Connect(tracker, record("removed"));
    set.ElementAdded().Connect(tracker, record("added"));
    set.ElementRegistered().Connect(tracker, record("registered"));

    DSP::Element* oldGain = set.GetElementPtr("Simple Gain");
    // The old module stays alive while the test holds it, so the replacement is observable.
    const std::shared_ptr<DSP::Element> keptOldGain = set.FindElement("Simple Gain");
    Create(set, 44100.0f);

    // The modules are exchanged one at a time: removed, added and registered for the first, then
    // the same for the next, 33 events in all. Slots therefore run while the set holds a mix of
    // old and new modules.
    std::vector<std::string> expected;
    for (const std::string& name : kFullCreationOrder)
        for (const char* kind : {"removed", "added", "registered"})
            expected.push_back(std::string(kind) + " " + name);
    EXPECT_EQ(events, expected);

    DSP::Element* newGain = set.GetElementPtr("Simple Gain");
    // The old module is still held, so its address cannot have been reused and different pointers
    // do mean different modules.
    ASSERT_NE(newGain, oldGain);
    EXPECT_EQ(newGain->GetSamplingRate(), 44100.0f);
    // The same persistent objects, now wrapping the new modules' parameters.
    EXPECT_EQ(Controller::GetParam<Controller::PersistentFloatParam>(set, "Simple Gain.Gain(dB)"), gain);
    EXPECT_EQ(Controller::GetParam<Controller::PersistentFloatParam>(set, "EQ.Band 0 Gain"), bandGain);
    gain->SetValue(-6.0f);
    EXPECT_EQ(std::get<float>(newGain->GetParamValueByID(DSP::UIThread, "Gain(dB)")), -6.0f);
    // The old module still has its initial 0, so the write went to the new module alone.
    EXPECT_EQ(std::get<float>(keptOldGain->GetParamValueByID(DSP::UIThread, "Gain(dB)")), 0.0f);
    bandGain->SetValue(4.5f);
    EXPECT_EQ(std::get<float>(set.GetEQ()->GetParamValueByID(DSP::UIThread, "Band 0 Gain")), 4.5f);

    // The median window is imposed again on the new meter, whatever the user had set.
    EXPECT_EQ(set.GetCrestFactorMeter()->GetParamValue<float>(DSP::UIThread, 4), 150.0f);
    // The persistent parameter reads the new meter's 150 too, not the 300 it was given.
    EXPECT_EQ(median->GetValue(), 150.0f);
    EXPECT_FALSE(set.IsFailed());
}

// Values do not travel into the new module: the persistent parameter's observers hear the new
// module's value, synchronously, on the thread that reconfigures.
TEST_F(SetThreadedFixture, ObserversHearTheNewModulesValueOnTheReconfiguringThread)
{
    DSPSet set(&host, 0);
    Create(set, 48000.0f);
    auto* gain = Controller::GetParam<Controller::PersistentFloatParam>(set, "Simple Gain.Gain(dB)");
    ASSERT_NE(gain, nullptr);
    gain->SetValue(-6.0f);
    std::vector<std::pair<float, std::thread::id>> heard;
    const Trackable tracker;
    gain->GetValueChangedSignal().Connect(
        tracker, [&heard](const float& v) { heard.emplace_back(v, std::this_thread::get_id()); });
    Create(set, 44100.0f);
    ASSERT_FALSE(heard.empty());
    // The -6 set before is gone and the new module's 0 is what observers hear last. How many
    // notifications come before it is left open.
    EXPECT_EQ(heard.back().first, 0.0f);
    for (const auto& h : heard)
        EXPECT_EQ(h.second, std::this_thread::get_id());
    EXPECT_EQ(gain->GetValue(), 0.0f);
}

TEST_F(SetThreadedFixture, DetachedParametersAnswerTheirLastValue)
{
    DSPSet set(&host, 0);
    Create(set, 48000.0f);
    auto* gain = Controller::GetParam<Controller::PersistentFloatParam>(set, "Simple Gain.Gain(dB)");
    ASSERT_NE(gain, nullptr);
    gain->SetValue(-3.0f);
    // Detaching cuts the link but keeps the value: the parameter goes on answering -3, and the
    // later -9 stays in the parameter while the module remains at -3.
    set.DetachPersistentParams();
    EXPECT_EQ(gain->GetValue(), -3.0f);
    // Detached: a change no longer reaches the module.
    gain->SetValue(-9.0f);
    EXPECT_EQ(std::get<float>(set.GetSimpleGain()->GetParamValueByID(DSP::UIThread, "Gain(dB)")), -3.0f);
}

TEST_F(SetThreadedFixture, AModuleThatFailsToBuildLeavesThePreviousSetAsItWas)
{
    DSPSet set(&host, 0);
    Create(set, 48000.0f);
    const std::shared_ptr<DSP::Element> eq = set.FindElement("EQ");
    auto* gain = Controller::GetParam<Controller::PersistentFloatParam>(set, "Simple Gain.Gain(dB)");
    gain->SetValue(-2.0f);
    int signals = 0;
    const Trackable tracker;
    set.ElementRemoved().Connect(tracker,
                                 [&signals](const String&, std::shared_ptr<DSP::Element>) { ++signals; });
    set.ElementAdded().Connect(tracker,
                               [&signals](const String&, std::shared_ptr<DSP::Element>) { ++signals; });

    // Fails at the first, fourth and eighth reservation. Wherever the build stops, no signal may
    // have fired and no module may have been exchanged, so all new modules must exist before the
    // first old one is removed.
    for (int failAfter : {0, 3, 7}) {
        host.failAfter = failAfter;
        EXPECT_THROW(Create(set, 96000.0f), std::bad_alloc) << failAfter;
        host.failAfter = -1;
        EXPECT_FALSE(set.IsFailed());
        EXPECT_EQ(signals, 0);
        EXPECT_EQ(set.GetSamplingRate(), 48000.0f);
        // The very same object, not an equal one built anew.
        EXPECT_EQ(set.FindElement("EQ"), eq);
        for (const auto& entry : set.GetElements())
            EXPECT_EQ(entry.second->GetSamplingRate(), 48000.0f) << entry.first.StdString();
        // Still attached to the old modules.
        gain->SetValue(-2.5f - static_cast<float>(failAfter));
        // Each round writes a different value (-2.5, -5.5, -9.5), so a leftover from the round
        // before cannot pass.
        EXPECT_EQ(std::get<float>(set.GetSimpleGain()->GetParamValueByID(DSP::UIThread, "Gain(dB)")),
                  -2.5f - static_cast<float>(failAfter));
    }
}

TEST_F(SetThreadedFixture, ASlotThatThrowsDuringReplacementMarksTheSetFailed)
{
    DSPSet set(&host, 0);
    Create(set, 48000.0f);
    const Trackable tracker;
    bool armed = true;
    // EQ is tenth in creation order, so nine modules have already been exchanged when this slot
    // throws. Unlike a failed build, this leaves a partly replaced set, which IsFailed reports.
    set.ElementAdded().Connect(tracker, [&armed](const String& name, std::shared_ptr<DSP::Element>) {
        if (armed && name == "EQ")
            throw std::runtime_error("slot failure");
    });
    EXPECT_THROW(Create(set, 44100.0f), std::runtime_error);
    EXPECT_TRUE(set.IsFailed());
    armed = false;
    // A later successful CreateModules brings every module to the new rate and clears the failed
    // state.
    Create(set, 44100.0f);
    EXPECT_FALSE(set.IsFailed());
    for (const auto& entry : set.GetElements())
        EXPECT_EQ(entry.second->GetSamplingRate(), 44100.0f) << entry.first.StdString();
}

} // namespace

} // namespace DSPSetTests
