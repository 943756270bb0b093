/*
 * Checks the commands that carry parameter, band and matching changes between the UI side and the
 * processing side of an EqualizerFIR. In the getters index 1 reads the UI side and index 0 the
 * processing side. Building a command marks its parameters in flight and writes UI values; running
 * it applies them on the processing side and takes the marks back. A courier command travels the
 * other way, circulating between Execute on the processing side and ExecuteUI on the UI side to
 * bring arrived spectra over. Tests either post a command or call Execute themselves under the
 * processing lock.
 */
#include "dsp/eq/EqualizerFIR.h"
#include "dsp/eq/EqualizerFIRCommands.h"
#include "dsp/eq/tests/EqualizerTestHost.h"
#include "tools/testsupport/AllocationCounter.h"

#include <gtest/gtest.h>

#include <boost/function.hpp>

#include <memory>
#include <vector>

namespace EqualizerFIRCommandsTests {

namespace {

namespace Fq = DSP::Shared::EqualizerFIR;
using Fq::EqualizerFIR;

// A stereo element with four bands at 48 kHz and its host. The maximum block size is set before
// the element is built, and set-up ends only once it exists.
struct FIRElement {
    FIRElement()
    {
        host.SetMaxBlockSize(1024);
        eq = std::make_unique<EqualizerFIR>(&host, 48000.0f, DSP::kConfigStereo, 4);
        host.SetInSetupState(false);
    }
    bool InFlight(std::uint32_t index) const { return eq->HasChangesInFlight(index); }
    std::uint32_t Band(std::uint32_t kind, std::uint32_t band) const { return eq->GetParamIndex(kind, band); }

    // Members are destroyed in reverse order, so the element goes before the host whose address it
    // was given.
    EqTest::GestureHost host;
    std::unique_ptr<EqualizerFIR> eq;
};

// Marks in flight come back whether the command runs, is dropped unrun, or two overlap.
TEST(EqualizerFIRCommands, GlobalMarksReturnToZero)
{
    enum class End { Executed, DestroyedUnrun, Overlapping };
    for (End end : {End::Executed, End::DestroyedUnrun, End::Overlapping}) {
        FIRElement f;
        const Fq::GlobalParamUpdate update = Fq::GlobalParamUpdate().SetBufferSize(1).SetAmountPercent(50.0f);
        // Building the command is enough to raise the marks; nothing has been posted yet when they
        // are checked.
        auto* command = new Fq::SetGlobalParamsCommand(f.eq.get(), update);
        EXPECT_TRUE(f.InFlight(EqualizerFIR::kBufferSize));
        EXPECT_TRUE(f.InFlight(EqualizerFIR::kAmountPercent));
        EXPECT_FALSE(f.InFlight(EqualizerFIR::kBypass));
        // The UI side has the new values at once; the carried response is the UI-side design.
        EXPECT_EQ(f.eq->GetGlobalParams(1).bufferSize, 1u);
        EXPECT_EQ(command->GetResponse(), f.eq->GetUIResponse());
        EXPECT_FALSE(command->GetResponse().empty());
        switch (end) {
        case End::Executed:
            f.eq->PostCommand(command); // not processing: runs now and is finished
            EXPECT_EQ(f.eq->GetGlobalParams(0).bufferSize, 1u);
            EXPECT_EQ(f.eq->GetGlobalParams(0).amountPercent, 50.0f);
            break;
        case End::DestroyedUnrun:
            delete command;
            // A command that never ran leaves the processing side at its default buffer size of 3,
            // although the UI side already showed 1.
            EXPECT_EQ(f.eq->GetGlobalParams(0).bufferSize, 3u);
            break;
        case End::Overlapping: {
            // Built before the first one runs, so the buffer size is marked twice while the amount
            // is marked once. After the first command the buffer size must still count as in
            // flight, and only the second releases it.
            auto* second = new Fq::SetGlobalParamsCommand(f.eq.get(), Fq::GlobalParamUpdate().SetBufferSize(2));
            f.eq->PostCommand(command);
            EXPECT_TRUE(f.InFlight(EqualizerFIR::kBufferSize));
            EXPECT_FALSE(f.InFlight(EqualizerFIR::kAmountPercent));
            f.eq->PostCommand(second);
            EXPECT_EQ(f.eq->GetGlobalParams(0).bufferSize, 2u);
            break;
        }
        }
        EXPECT_FALSE(f.InFlight(EqualizerFIR::kBufferSize));
        EXPECT_FALSE(f.InFlight(EqualizerFIR::kAmountPercent));
    }
}

// A buffer size set while bypassed is kept; the latency follows it once bypass is off.
TEST(EqualizerFIRCommands, BufferSizeWhileBypassedAppliesWhenActive)
{
    FIRElement f;
    // A new element is bypassed, so the change is stored while the reported latency stays 0.
    f.eq->PostCommand(new Fq::SetGlobalParamsCommand(f.eq.get(), Fq::GlobalParamUpdate().SetBufferSize(0)));
    EXPECT_EQ(f.eq->GetGlobalParams(0).bufferSize, 0u);
    EXPECT_EQ(f.eq->GetLatency(DSP::DSPThread), 0u);
    f.eq->PostCommand(new Fq::SetGlobalParamsCommand(f.eq.get(), Fq::GlobalParamUpdate().SetBypass(false)));
    // Linear phase at 12 Hz (4096 points at 48 kHz) and blocks of 128.
    EXPECT_EQ(f.eq->GetLatency(DSP::DSPThread), 2047u + 127u);
    EXPECT_FALSE(f.InFlight(EqualizerFIR::kBypass));
    EXPECT_FALSE(f.InFlight(EqualizerFIR::kBufferSize));
}

// Covers three ways for a command to end after or along with its element: a global and a band
// command deleted later, and a posted one still waiting. Each was built with a pointer to the
// element, which is gone by the time the first two are deleted.
TEST(EqualizerFIRCommands, CommandsOutlivingTheElementTouchNothing)
{
    auto f = std::make_unique<FIRElement>();
    auto* global = new Fq::SetGlobalParamsCommand(f->eq.get(), Fq::GlobalParamUpdate().SetMatching(true));
    auto* band = new Fq::SetBandParamsCommand(f->eq.get(), 0, Fq::BandParamUpdate().SetGain(3.0f));
    // Posted while processing runs, a command waits in the mailbox and dies with it; the other
    // two are destroyed after the element.
    {
        // The scope closes before the element and its host are destroyed, so processing is over by
        // then.
        DSP::ProcessCallScope call(f->host, nullptr);
        f->eq->PostCommand(new Fq::SetBandParamsCommand(f->eq.get(), 1, Fq::BandParamUpdate().SetQ(2.0f)));
    }
    f.reset();
    delete global;
    delete band;
}

TEST(EqualizerFIRCommands, BandCommandCarriesItsFieldsAcross)
{
    FIRElement f;
    const std::uint32_t gain = f.Band(EqualizerFIR::kGain, 1), enable = f.Band(EqualizerFIR::kEnable, 1);
    auto* command =
        new Fq::SetBandParamsCommand(f.eq.get(), 1, Fq::BandParamUpdate().SetGain(-6.0f).SetEnabled(true));
    EXPECT_TRUE(f.InFlight(gain));
    EXPECT_TRUE(f.InFlight(enable));
    // Construction writes the UI-side values except the enable flag.
    EXPECT_EQ(f.eq->GetBandParams(1, 1).gain.load(), -6.0f);
    EXPECT_FALSE(f.eq->GetBandParams(1, 1).enabled.load());
    EXPECT_FALSE(f.eq->GetBandParams(0, 1).enabled.load());
    EXPECT_EQ(command->GetResponse(), f.eq->GetUIResponse());
    {
        // Execute is called directly instead of through PostCommand, so the test has to hold the
        // processing lock itself.
        std::lock_guard<Atomic::CriticalSection> lock(f.host.GetProcessingLock());
        XqTest::AllocationCounter counter;
        // A command that is done after one run returns false, unlike the courier, whose Execute
        // returns true because it goes on circulating.
        EXPECT_FALSE(command->Execute());
        EXPECT_EQ(counter.Count(), 0u);
    }
    EXPECT_TRUE(f.eq->GetBandParams(0, 1).enabled.load());
    EXPECT_EQ(f.eq->GetBandParams(0, 1).gain.load(), -6.0f);
    EXPECT_FALSE(f.InFlight(gain));
    EXPECT_FALSE(f.InFlight(enable));
    // Execute has already taken the marks back. Deleting the command must not take them back a
    // second time, since overlapping commands rely on the marks being counted.
    delete command;
    EXPECT_FALSE(f.InFlight(gain));
}

TEST(EqualizerFIRCommands, MatchingHandOverSwapsTheSpectraAndCurve)
{
    FIRElement f;
    const std::vector<float> freqs = {100.0f, 1000.0f, 10000.0f};
    // Levels are in dB and are stored as amplitudes, 10^(level / 20): -10 dB becomes 10^-0.5 and
    // -18 dB becomes 10^-0.9.
    const std::vector<float> reference = {-10.0f, -20.0f, -500.0f}, measured = {-12.0f, -18.0f, -30.0f};
    f.eq->SetMatching(freqs, reference, freqs, measured, Fq::FrequencyRange{});
    const Fq::MatchingInput& input = f.eq->GetProcessingMatchingSpectra();
    ASSERT_EQ(input.referenceAmplitudes.size(), 3u);
    EXPECT_NEAR(input.referenceAmplitudes[0], std::pow(10.0f, -0.5f), 1e-6f);
    EXPECT_EQ(input.referenceAmplitudes[2], 0.0f); // below -400 dB
    EXPECT_NEAR(input.measuredAmplitudes[1], std::pow(10.0f, -0.9f), 1e-6f);
    EXPECT_EQ(f.eq->GetProcessingMatchingCurve().curve, f.eq->GetUIMatchingState().curve);

    // After Execute the command holds what the element had before.
    Fq::MatchingInput next = Fq::MakeMatchingSpectra(freqs, measured, freqs, measured, Fq::FrequencyRange{});
    int designs = 0;
    // The first callback designs the response and runs once in the constructor, outside the lock.
    // The second installs the result and runs in Execute, where it only has to exchange data.
    Fq::SetMatchingCommand command(
        f.eq.get(), std::move(next),
        [&designs](EqualizerFIR* e, std::vector<float>& r, const Fq::MatchingInput& s, bool alternate) {
            ++designs;
            e->DesignMatching(r, s, alternate);
        },
        [](EqualizerFIR* e, const std::vector<float>& r, Fq::MatchingInput* s, Fq::MatchingState* c) {
            e->InstallMatching(r, s, c);
        });
    EXPECT_EQ(designs, 1);
    {
        std::lock_guard<Atomic::CriticalSection> lock(f.host.GetProcessingLock());
        EXPECT_FALSE(command.Execute());
    }
    // The exchange shows in both directions: the command now holds the former -10 dB reference,
    // and the element holds the new one of -12 dB, or 10^-0.6.
    EXPECT_NEAR(command.GetInput().referenceAmplitudes[0], std::pow(10.0f, -0.5f), 1e-6f);
    EXPECT_NEAR(f.eq->GetProcessingMatchingSpectra().referenceAmplitudes[0], std::pow(10.0f, -0.6f), 1e-6f);

    // The constructor calls the design callback, so an empty one throws there and no command comes
    // to exist.
    EXPECT_THROW(Fq::SetMatchingCommand(f.eq.get(), Fq::MatchingInput{}, {}, {}), boost::bad_function_call);
}

// The courier with its own record: it circulates without data, takes arrived spectra without
// allocating (the record gets the reserved lists back) and hands them to deliver on the UI side.
TEST(EqualizerFIRCommands, SpectrumCourierCirculatesAndDelivers)
{
    Fq::MatchingInputDB record;
    bool ready = false;
    int delivered = 0;
    std::vector<float> seen;
    // The callbacks replace the element, so a null pointer will do here. The 64 is the length
    // reserved for the courier's lists, which the capacity checks below rely on.
    Fq::SetMatchingSpectrumCommand courier(
        nullptr, 64, [&ready](EqualizerFIR*) { return ready; },
        [&](EqualizerFIR*) -> Fq::MatchingInputDB& {
            ready = false;
            return record;
        },
        [&](EqualizerFIR*, const std::vector<float>& rf, const std::vector<float>&, const std::vector<float>&,
            const std::vector<float>& ml, Fq::FrequencyRange range) {
            ++delivered;
            seen = rf;
            seen.insert(seen.end(), ml.begin(), ml.end());
            EXPECT_TRUE(range.enabled);
        });
    for (int cycle = 0; cycle < 3; ++cycle) {
        // Returning true from both calls keeps the courier in circulation even when it found
        // nothing to carry.
        EXPECT_TRUE(courier.Execute());
        EXPECT_TRUE(courier.ExecuteUI());
    }
    EXPECT_EQ(delivered, 0);

    record.referenceFrequencies = {100.0f, 200.0f};
    record.referenceLevels = {-1.0f, -2.0f};
    record.measuredFrequencies = {100.0f, 200.0f};
    record.measuredLevels = {-3.0f, -4.0f};
    record.range = {50.0f, 500.0f, true};
    ready = true;
    {
        XqTest::AllocationCounter counter;
        EXPECT_TRUE(courier.Execute());
        EXPECT_EQ(counter.Count(), 0u);
    }
    EXPECT_TRUE(courier.HasData());
    // The lists were exchanged, not copied: the record is left with the courier's empty ones and
    // their reserved room, ready for the next spectra.
    EXPECT_TRUE(record.referenceFrequencies.empty());
    EXPECT_GE(record.referenceFrequencies.capacity(), 64u);
    EXPECT_GE(record.measuredLevels.capacity(), 64u);
    EXPECT_TRUE(courier.ExecuteUI());
    EXPECT_FALSE(courier.HasData());
    EXPECT_EQ(delivered, 1);
    // Reference frequencies followed by measured levels, which shows that the first and the last
    // list arrive in their own places.
    EXPECT_EQ(seen, (std::vector<float>{100.0f, 200.0f, -3.0f, -4.0f}));

    Fq::SetMatchingSpectrumCommand empty(nullptr, 8, {}, {}, {});
    // Execute asks the first callback whether spectra are ready, so an empty one throws on the
    // first run.
    EXPECT_THROW(empty.Execute(), boost::bad_function_call);
}

// The element's own courier brings spectra that arrived on the processing side to the UI side.
TEST(EqualizerFIRCommands, ElementCourierReachesTheDisplaySpectra)
{
    FIRElement f;
    f.eq->ServiceCommandQueues();
    EXPECT_TRUE(f.eq->GetDisplayMatchingSpectra().referenceFrequencies.empty());
    std::vector<float> rf = {100.0f, 1000.0f}, rl = {-6.0f, -12.0f}, mf = {100.0f, 1000.0f}, ml = {-6.0f, -6.0f};
    {
        // Takes the place of the audio thread: the spectra arrive and the courier runs under the
        // same lock. The UI side sees them only after the next ServiceCommandQueues.
        std::lock_guard<Atomic::CriticalSection> lock(f.host.GetProcessingLock());
        f.eq->SetMatchingSpectra(rf, rl, mf, ml, Fq::FrequencyRange{});
        f.eq->DeliverPendingCommands();
    }
    f.eq->ServiceCommandQueues();
    // Has to stop the test on failure, because the next line reads the second element.
    ASSERT_EQ(f.eq->GetDisplayMatchingSpectra().referenceFrequencies.size(), 2u);
    EXPECT_NEAR(f.eq->GetDisplayMatchingSpectra().referenceAmplitudes[1], std::pow(10.0f, -0.6f), 1e-6f);
}

} // namespace

} // namespace EqualizerFIRCommandsTests
