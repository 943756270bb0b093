/*
 * Tests the controller that shows the equalizer of another peer over a connection. PeerEqualizer
 * publishes the keys, minus those a test names, and Connection connects to it and builds the
 * controller, or gives null when something required is absent. The tests cover which keys are
 * required, what stands in for optional ones, and how values flow in both directions. Several also
 * count subscriptions, since a refused or destroyed controller must leave none behind.
 */
#include "RemotePeerFixture.h"

#include "editor/eqcontrol/BandShapeRules.h"
#include "editor/rodedo/EQBandController.h"

#include "tools/testsupport/ConfiguredPaths.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using EqControlTest::Connection;

// Looks up the configured path of the library that each Connection below is given.
std::string Library()
{
    return XqTest::ConfiguredPath("XQ_DATAMUX_LIBRARY");
}
using EqControlTest::PeerEqualizer;
using XqCore::Private::String;

// The peer's keys count bands from 1 and the controller from 0, so index 0 reads "Band 1" with 100
// Hz and index 7 reads "Band 8" with 800 Hz.
TEST(RemoteEqualizerViewController, AFullPeerGivesItsBandsKeyedFromOne)
{
    PeerEqualizer peer(8, {});
    Connection c(peer, Library());
    auto remote = c.Connect();
    ASSERT_NE(remote, nullptr);
    EXPECT_EQ(remote->GetNumBands(), 8);
    const auto first = remote->GetFirstEQController();
    const auto second = remote->GetSecondEQController();
    ASSERT_EQ(first->GetNumBands(), 8);
    EXPECT_NE(first, second);
    EXPECT_NE(remote->GetFirstSelectedBandsController(), remote->GetSecondSelectedBandsController());
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(first->GetBand(i)->GetFrequency(), 100.0f * (i + 1)) << i;
        // The two channels have separate band controllers, but these stand on the same parameter
        // objects.
        EXPECT_EQ(second->GetBand(i)->GetOptions().frequency, first->GetBand(i)->GetOptions().frequency);
        EXPECT_NE(remote->GetDisplayQController(i), nullptr) << i;
    }
    EXPECT_EQ(remote->GetDisplayQController(8), nullptr);
    EXPECT_TRUE(remote->GetFirstChannelBandCoefficients(8, 0.0f, 1000.0f, nullptr).GetCoefficients().empty());
    EXPECT_EQ(remote->GetFirstChannelBandCoefficients(3, 2.0f, 900.0f, nullptr),
              remote->GetSecondChannelBandCoefficients(3, 2.0f, 900.0f, nullptr));
    // Guards the comparison above, which two empty sets would also pass.
    EXPECT_FALSE(remote->GetFirstChannelBandCoefficients(3, 2.0f, 900.0f, nullptr).GetCoefficients().empty());
    EXPECT_GT(c.Subscriptions(), 0u);
    // The answer is no although the four solo controllers exist, so neither can be inferred from
    // the other.
    EXPECT_FALSE(remote->HasBandSolo());
    const Controller::BandSoloControllers solo = remote->GetBandSoloControllers();
    EXPECT_TRUE(solo.enable && solo.bandIndex && solo.cutoffLow && solo.cutoffHigh);
    EXPECT_NE(remote->GetBypassController(), nullptr);
    EXPECT_EQ(first->GetBand(0)->GetOptions().auxiliaryFloat->GetValue(), 0.0f);

    // The connection ends with the controller.
    remote.reset();
    // Destroying the controller has to release the subscriptions counted above.
    EXPECT_EQ(c.Subscriptions(), 0u);
}

// Every required key is needed; a band count outside 1..64 is refused; nothing stays subscribed.
TEST(RemoteEqualizerViewController, AMissingRequiredKeyOrABadBandCountGivesNoController)
{
    // Lists 21 keys: the band count, nine for a band and eleven for the whole equalizer.
    std::vector<std::string> required = {"MaxNumBands"};
    // Band 8 is the last one, so seven complete bands come before the gap and their subscriptions
    // have to be undone.
    for (const char* name : {"Frequency", "Gain", "Q", "Enable", "Visible", "Shape", "IsStatic", "DynamicsMode", "Threshold"})
        required.push_back(fmt::format("Band 8 {}", name));
    for (const char* name : {"AltSoloActive", "AltSoloFrequency", "AltSoloGain", "AltSoloQ", "BandSoloEnable",
                             "BandSoloBandIndex", "BandSoloCutoffLow", "BandSoloCutoffHigh", "SupportedBandShapes",
                             "Bypass", "GlobalBypass"})
        required.push_back(name);
    for (const std::string& key : required) {
        PeerEqualizer peer(8, {key});
        Connection c(peer, Library());
        EXPECT_EQ(c.Connect(), nullptr) << key;
        EXPECT_EQ(c.Subscriptions(), 0u) << key;
    }
    // 65 bands are all published: only the count refuses them.
    for (const unsigned int count : {0u, 65u, 1u << 31}) {
        PeerEqualizer peer(count, {}, 48000.0f, count == 65 ? 65 : 8);
        Connection c(peer, Library());
        EXPECT_EQ(c.Connect(), nullptr) << count;
        EXPECT_EQ(c.Subscriptions(), 0u) << count;
    }
}

TEST(RemoteEqualizerViewController, OptionalKeys)
{
    // "Band 3" is index 2; its neighbours at 1 and 3 must keep their display Q.
    PeerEqualizer peer(8, {"Band 3 DisplayQ", "EQMode", "IsHybridEQ"});
    Connection c(peer, Library());
    const auto remote = c.Connect();
    ASSERT_NE(remote, nullptr);
    EXPECT_EQ(remote->GetDisplayQController(2), nullptr);
    EXPECT_NE(remote->GetDisplayQController(1), nullptr);
    EXPECT_NE(remote->GetDisplayQController(3), nullptr);
    Controller::EnumParam* mode = remote->GetEQModeController();
    ASSERT_NE(mode, nullptr);
    // With no published mode a constant parameter takes its place: the write is dropped and the
    // value stays 0.
    mode->SetValue(3);
    EXPECT_EQ(mode->GetValue(), 0u);
    EXPECT_TRUE(remote->SupportsDynamics());

    // With the hybrid switch published, dynamics follow the peer's mode.
    PeerEqualizer hybrid(8, {});
    Connection h(hybrid, Library());
    const auto withMode = h.Connect();
    ASSERT_NE(withMode, nullptr);
    // The mode has not been touched yet, and in that state dynamics are off; setting it to 1 on
    // the peer's side turns them on without a new connection.
    EXPECT_FALSE(withMode->SupportsDynamics());
    hybrid.Get<Controller::EnumParam>("EQMode")->SetValue(1);
    EXPECT_EQ(withMode->GetEQModeController()->GetValue(), 1u);
    EXPECT_TRUE(withMode->SupportsDynamics());
}

// The interval exists for a single product name passed to Connect. Another name, or none, gives no
// interval controller, no value and no view state.
TEST(RemoteEqualizerViewController, IntervalOnlyForTheSiblingProduct)
{
    PeerEqualizer peer(8, {});
    Connection c(peer, Library());
    const auto sibling = c.Connect(String("Pellmar"));
    ASSERT_NE(sibling, nullptr);
    ASSERT_NE(sibling->GetIntervalController(), nullptr);
    EXPECT_FLOAT_EQ(sibling->GetIntervalValue()->min, 4.0f / 9.0f);
    EXPECT_FLOAT_EQ(sibling->GetIntervalValue()->max, 0.8f);
    // What the context keeps across a reconnection: the interval as the view state.
    sibling->SetIntervalValue({0.2f, 0.6f});
    const std::optional<std::uint64_t> state = sibling->GetViewState();
    ASSERT_TRUE(state);
    // A new controller starts from the default interval, 4/9 to 0.8, and does not inherit the one
    // set on the first; the saved state has to be applied to it.
    const auto again = c.Connect(String("Pellmar"));
    ASSERT_NE(again, nullptr);
    EXPECT_FLOAT_EQ(again->GetIntervalValue()->min, 4.0f / 9.0f);
    again->SetViewState(*state);
    EXPECT_EQ(again->GetIntervalValue()->min, 0.2f);
    EXPECT_EQ(again->GetIntervalValue()->max, 0.6f);
    for (const std::optional<String>& other : {std::optional<String>(String("Spectrum")), std::optional<String>()}) {
        const auto remote = c.Connect(other);
        ASSERT_NE(remote, nullptr);
        EXPECT_EQ(remote->GetIntervalController(), nullptr);
        EXPECT_FALSE(remote->GetIntervalValue());
        EXPECT_FALSE(remote->GetViewState());
    }
}

// A rate that is NaN, zero, absurdly high or not published at all is replaced by 44100, so the
// callers get a usable number.
TEST(RemoteEqualizerViewController, SamplingRateCountsOnlyWhenPlausible)
{
    struct Case {
        std::optional<float> published;
        float read;
    };
    const Case kCases[] = {{48000.0f, 48000.0f},
                           {std::numeric_limits<float>::quiet_NaN(), 44100.0f},
                           {1e12f, 44100.0f},
                           {0.0f, 44100.0f},
                           {std::nullopt, 44100.0f}};
    for (const Case& k : kCases) {
        PeerEqualizer peer(8, {}, k.published);
        Connection c(peer, Library());
        const auto remote = c.Connect();
        ASSERT_NE(remote, nullptr);
        // The fallback -1 just labels the case without a published rate in a failure message.
        EXPECT_EQ(remote->GetSamplingRate(), k.read) << k.published.value_or(-1.0f);
        EXPECT_EQ(remote->GetCachedSamplingRate(), k.read);
    }
}

TEST(RemoteEqualizerViewController, WritesReachThePeerAndItsChangesTheBands)
{
    PeerEqualizer peer(8, {});
    Connection c(peer, Library());
    const auto remote = c.Connect();
    ASSERT_NE(remote, nullptr);
    Rodedo::EQBandController& band = *remote->GetFirstEQController()->GetBand(0);
    // The peer's value is read right after the write with no waiting, so this path has to deliver
    // synchronously. The same holds for the way back.
    band.GetOptions().gain->SetValue(-3.0f);
    EXPECT_EQ(peer.Get<Controller::FloatParam>("Band 1 Gain")->GetValue(), -3.0f);
    peer.Get<Controller::FloatParam>("Band 1 Gain")->SetValue(4.0f);
    EXPECT_EQ(band.GetGain(), 4.0f);
    EXPECT_EQ(remote->GetSecondEQController()->GetBand(0)->GetGain(), 4.0f);

    // A surgical shape is static whatever the peer's switch; writing the switch still reaches it.
    Controller::BoolParam& effective = *band.GetOptions().isStatic;
    band.GetOptions().shape->SetValue(BandShape::Surgical_High_Shelf);
    // Shape numbers cross unchanged, unlike in the built-in controller, which converts them and
    // has no surgical shapes.
    EXPECT_EQ(peer.Get<Controller::EnumParam>("Band 1 Shape")->GetValue(), 20u);
    effective.SetValue(false);
    EXPECT_FALSE(peer.Get<Controller::BoolParam>("Band 1 IsStatic")->GetValue());
    EXPECT_TRUE(effective.GetValue());
    // The default follows the shape too, so resetting the switch cannot show a surgical shape as
    // dynamic.
    EXPECT_TRUE(effective.GetDefaultValue());

    // A shape that is no BandShape counts as Bell.
    peer.Get<Controller::EnumParam>("Band 1 Shape")->SetValue(99);
    // The peer's switch is still false from the write above, and as Bell allows dynamics the
    // stored value shows again.
    EXPECT_FALSE(effective.GetValue());
    EXPECT_TRUE(remote->GetIsShapeResponseUnityAtZeroGainFn()(99));
    EXPECT_FALSE(band.IsGainDisabled());
}

// The peer's list is filtered before a view sees it, both at the start and on later changes.
TEST(RemoteEqualizerViewController, SupportedShapesKeepOnlyBandShapes)
{
    // Numbers outside 0 to 22 are dropped and reading goes on: "0,99,3,22,23" keeps 0, 3 and 22,
    // and "-1,2" keeps 2. Text that is no number ends the list, so "4,5,x,6" loses the 6 as well.
    const struct {
        const char* peer;
        const char* shown;
    } kCases[] = {{"0,1,10", "0,1,10"}, {"0,99,3,22,23", "0,3,22"}, {"4,5,x,6", "4,5"}, {"", ""}, {"-1,2", "2"}};
    for (const auto& k : kCases)
        EXPECT_EQ(Controller::FilterSupportedBandShapes(String(k.peer)), String(k.shown)) << k.peer;

    PeerEqualizer peer(8, {});
    Connection c(peer, Library());
    const auto remote = c.Connect();
    ASSERT_NE(remote, nullptr);
    Controller::Param<String>* shapes = remote->GetSupportedBandShapesController();
    EXPECT_EQ(shapes->GetValue(), String("0,1,10"));
    // 40 is no shape, so it goes missing from the view's list while the peer's own parameter was
    // set with it.
    peer.Get<Controller::Param<String>>("SupportedBandShapes")->SetValue(String("12,40,13"));
    EXPECT_EQ(shapes->GetValue(), String("12,13"));
}

} // namespace
