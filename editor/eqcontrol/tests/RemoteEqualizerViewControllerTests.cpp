#include "controller/ParamMemory.h"
#include "controller/StringParam.h"
#include "editor/eqcontrol/BandShapeRules.h"
#include "editor/eqcontrol/BuiltInEqualizerViewController.h"
#include "editor/eqcontrol/RemoteEqualizerViewController.h"
#include "editor/rodedo/EQBandController.h"
#include "messaging/IPCInterfaceImpl.h"
#include "messaging/Publisher.h"
#include "messaging/tests/MessageBus.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using XqCore::Private::String;
using RemoteValueTest::MessageBus;

// A float that reads what it was made with, NaN included.
class FixedFloat : public Controller::FloatParamMemory {
public:
    explicit FixedFloat(float value) : FloatParamMemory(0.0f, {-1e30f, 1e30f}), m_value(value) {}

protected:
    float LoadValue() const override { return m_value; }

private:
    float m_value;
};

// A peer's published equalizer: every "veltrane2.eq." key of a band count, less those a case
// leaves out, with the sampling rate when given.
struct PeerEqualizer {
    PeerEqualizer(unsigned int numBands, std::set<std::string> omit, std::optional<float> rate = 48000.0f,
                  unsigned int publishedBands = 8)
    {
        auto add = [&](const std::string& key, Controller::KVCObject* param) {
            params.emplace(key, std::unique_ptr<Controller::KVCObject>(param));
            if (!omit.count(key))
                eq.emplace(key, Controller::KVCAny(param));
        };
        add("MaxNumBands", new Controller::EnumParamMemory(numBands, value_range<unsigned int>{numBands, numBands},
                                                           std::vector<String>{}));
        for (unsigned int n = 1; n <= publishedBands; ++n) {
            const auto key = [n](const char* name) { return fmt::format("Band {} {}", n, name); };
            add(key("Frequency"), new Controller::FloatParamMemory(100.0f * n, {20.0f, 20000.0f}));
            add(key("Gain"), new Controller::FloatParamMemory(0.0f, {-30.0f, 15.0f}));
            add(key("Q"), new Controller::FloatParamMemory(1.0f, {0.1f, 40.0f}));
            add(key("Enable"), new Controller::BoolParamMemory(true));
            add(key("Visible"), new Controller::BoolParamMemory(true));
            add(key("Shape"), new Controller::EnumParamMemory(0, value_range<unsigned int>{0, 127}, std::vector<String>{}));
            add(key("IsStatic"), new Controller::BoolParamMemory(true));
            add(key("DynamicsMode"), new Controller::EnumParamMemory(0, value_range<unsigned int>{0, 1}, std::vector<String>{}));
            add(key("Threshold"), new Controller::FloatParamMemory(-20.0f, {-80.0f, 0.0f}));
            add(key("DisplayQ"), new Controller::FloatParamMemory(1.0f, {0.1f, 40.0f}));
        }
        for (const char* name : {"AltSoloActive", "BandSoloEnable", "Bypass", "GlobalBypass", "IsHybridEQ"})
            add(name, new Controller::BoolParamMemory(false));
        for (const char* name : {"AltSoloFrequency", "AltSoloGain", "AltSoloQ", "BandSoloCutoffLow", "BandSoloCutoffHigh"})
            add(name, new Controller::FloatParamMemory(0.0f, {-100000.0f, 100000.0f}));
        for (const char* name : {"BandSoloBandIndex", "EQMode"})
            add(name, new Controller::EnumParamMemory(0, value_range<unsigned int>{0, 7}, std::vector<String>{}));
        add("SupportedBandShapes", new Controller::StringParam(Controller::MakeParamMemoryStorage<String>("0,1,10")));
        rateParam = std::make_unique<FixedFloat>(rate.value_or(0.0f));
        node.emplace("eq", Controller::KVCAny(static_cast<Controller::KVCObject*>(&eq)));
        if (rate)
            node.emplace("samplingRate", Controller::KVCAny(static_cast<Controller::KVCObject*>(rateParam.get())));
        root.emplace("veltrane2", Controller::KVCAny(static_cast<Controller::KVCObject*>(&node)));
    }

    template <class P> P* Get(const std::string& key) { return dynamic_cast<P*>(params.at(key).get()); }
    std::vector<std::string> Keys() const
    {
        std::vector<std::string> keys;
        for (const auto& entry : params)
            keys.push_back(entry.first);
        return keys;
    }

    std::map<std::string, std::unique_ptr<Controller::KVCObject>> params;
    std::unique_ptr<FixedFloat> rateParam;
    Controller::KeyValueCodingMap eq, node, root;
};

std::shared_ptr<Controller::KeyValueCoding> Unowned(Controller::KeyValueCoding& tree)
{
    return std::shared_ptr<Controller::KeyValueCoding>(std::shared_ptr<void>(), &tree);
}

// The peer publishes on endpoint 1; this instance connects from endpoint 2.
struct Connection {
    explicit Connection(PeerEqualizer& peer) : peer(peer)
    {
        Controller::InstallEqualizerViewControllers();
    }

    std::shared_ptr<Controller::RemoteEqualizerViewController> Connect(std::optional<String> product = std::nullopt)
    {
        return Controller::ConnectToRemoteEqualizer(ipcB, ipcA.GetPublisherUUID(), [] { return true; }, product);
    }
    // Live subscriptions on the peer's side, over every key it could publish.
    std::size_t Subscriptions() const
    {
        std::size_t n = 0;
        for (const std::string& key : peer.Keys())
            n += ipcA.GetPublisher()->GetSubscriberIDs("veltrane2.eq." + key).size();
        return n;
    }

    PeerEqualizer& peer;
    MessageBus bus;
    Controller::KeyValueCodingMap emptyTree;
    std::shared_ptr<MessageBus::Endpoint> a = bus.Add(1);
    std::shared_ptr<MessageBus::Endpoint> b = bus.Add(2);
    Context::IPCInterface::PeerFilter all = [](Context::IPCInterface&, Util::Uuid) { return true; };
    Context::IPCInterfaceImpl ipcA{Unowned(peer.root), a, {}, all};
    std::shared_ptr<Context::IPCInterfaceImpl> ipcB =
        std::make_shared<Context::IPCInterfaceImpl>(Unowned(emptyTree), b, std::vector<String>{}, all);
};

TEST(RemoteEqualizerViewController, AFullPeerGivesItsBandsKeyedFromOne)
{
    PeerEqualizer peer(8, {});
    Connection c(peer);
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
        EXPECT_EQ(second->GetBand(i)->GetOptions().frequency, first->GetBand(i)->GetOptions().frequency);
        EXPECT_NE(remote->GetDisplayQController(i), nullptr) << i;
    }
    EXPECT_EQ(remote->GetDisplayQController(8), nullptr);
    EXPECT_TRUE(remote->GetFirstChannelBandCoefficients(8, 0.0f, 1000.0f, nullptr).GetCoefficients().empty());
    EXPECT_EQ(remote->GetFirstChannelBandCoefficients(3, 2.0f, 900.0f, nullptr),
              remote->GetSecondChannelBandCoefficients(3, 2.0f, 900.0f, nullptr));
    EXPECT_FALSE(remote->GetFirstChannelBandCoefficients(3, 2.0f, 900.0f, nullptr).GetCoefficients().empty());
    EXPECT_GT(c.Subscriptions(), 0u);
    EXPECT_FALSE(remote->HasBandSolo());
    const Controller::BandSoloControllers solo = remote->GetBandSoloControllers();
    EXPECT_TRUE(solo.enable && solo.bandIndex && solo.cutoffLow && solo.cutoffHigh);
    EXPECT_NE(remote->GetBypassController(), nullptr);
    EXPECT_EQ(first->GetBand(0)->GetOptions().auxiliaryFloat->GetValue(), 0.0f);

    // The connection ends with the controller.
    remote.reset();
    EXPECT_EQ(c.Subscriptions(), 0u);
}

// Every required key is needed; a band count outside 1..64 is refused; nothing stays subscribed.
TEST(RemoteEqualizerViewController, AMissingRequiredKeyOrABadBandCountGivesNoController)
{
    std::vector<std::string> required = {"MaxNumBands"};
    for (const char* name : {"Frequency", "Gain", "Q", "Enable", "Visible", "Shape", "IsStatic", "DynamicsMode", "Threshold"})
        required.push_back(fmt::format("Band 8 {}", name));
    for (const char* name : {"AltSoloActive", "AltSoloFrequency", "AltSoloGain", "AltSoloQ", "BandSoloEnable",
                             "BandSoloBandIndex", "BandSoloCutoffLow", "BandSoloCutoffHigh", "SupportedBandShapes",
                             "Bypass", "GlobalBypass"})
        required.push_back(name);
    for (const std::string& key : required) {
        PeerEqualizer peer(8, {key});
        Connection c(peer);
        EXPECT_EQ(c.Connect(), nullptr) << key;
        EXPECT_EQ(c.Subscriptions(), 0u) << key;
    }
    // 65 bands are all published: only the count refuses them.
    for (const unsigned int count : {0u, 65u, 1u << 31}) {
        PeerEqualizer peer(count, {}, 48000.0f, count == 65 ? 65 : 8);
        Connection c(peer);
        EXPECT_EQ(c.Connect(), nullptr) << count;
        EXPECT_EQ(c.Subscriptions(), 0u) << count;
    }
}

TEST(RemoteEqualizerViewController, OptionalKeys)
{
    PeerEqualizer peer(8, {"Band 3 DisplayQ", "EQMode", "IsHybridEQ"});
    Connection c(peer);
    const auto remote = c.Connect();
    ASSERT_NE(remote, nullptr);
    EXPECT_EQ(remote->GetDisplayQController(2), nullptr);
    EXPECT_NE(remote->GetDisplayQController(1), nullptr);
    EXPECT_NE(remote->GetDisplayQController(3), nullptr);
    Controller::EnumParam* mode = remote->GetEQModeController();
    ASSERT_NE(mode, nullptr);
    mode->SetValue(3);
    EXPECT_EQ(mode->GetValue(), 0u);
    EXPECT_TRUE(remote->SupportsDynamics());

    // With the hybrid switch published, dynamics follow the peer's mode.
    PeerEqualizer hybrid(8, {});
    Connection h(hybrid);
    const auto withMode = h.Connect();
    ASSERT_NE(withMode, nullptr);
    EXPECT_FALSE(withMode->SupportsDynamics());
    hybrid.Get<Controller::EnumParam>("EQMode")->SetValue(1);
    EXPECT_EQ(withMode->GetEQModeController()->GetValue(), 1u);
    EXPECT_TRUE(withMode->SupportsDynamics());
}

TEST(RemoteEqualizerViewController, IntervalOnlyForTheSiblingProduct)
{
    PeerEqualizer peer(8, {});
    Connection c(peer);
    const auto sibling = c.Connect(String("Pellmar"));
    ASSERT_NE(sibling, nullptr);
    ASSERT_NE(sibling->GetIntervalController(), nullptr);
    EXPECT_FLOAT_EQ(sibling->GetIntervalValue()->min, 4.0f / 9.0f);
    EXPECT_FLOAT_EQ(sibling->GetIntervalValue()->max, 0.8f);
    for (const std::optional<String>& other : {std::optional<String>(String("Spectrum")), std::optional<String>()}) {
        const auto remote = c.Connect(other);
        ASSERT_NE(remote, nullptr);
        EXPECT_EQ(remote->GetIntervalController(), nullptr);
        EXPECT_FALSE(remote->GetIntervalValue());
        EXPECT_FALSE(remote->GetViewState());
    }
}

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
        Connection c(peer);
        const auto remote = c.Connect();
        ASSERT_NE(remote, nullptr);
        EXPECT_EQ(remote->GetSamplingRate(), k.read) << k.published.value_or(-1.0f);
        EXPECT_EQ(remote->GetCachedSamplingRate(), k.read);
    }
}

TEST(RemoteEqualizerViewController, WritesReachThePeerAndItsChangesTheBands)
{
    PeerEqualizer peer(8, {});
    Connection c(peer);
    const auto remote = c.Connect();
    ASSERT_NE(remote, nullptr);
    Rodedo::EQBandController& band = *remote->GetFirstEQController()->GetBand(0);
    band.GetOptions().gain->SetValue(-3.0f);
    EXPECT_EQ(peer.Get<Controller::FloatParam>("Band 1 Gain")->GetValue(), -3.0f);
    peer.Get<Controller::FloatParam>("Band 1 Gain")->SetValue(4.0f);
    EXPECT_EQ(band.GetGain(), 4.0f);
    EXPECT_EQ(remote->GetSecondEQController()->GetBand(0)->GetGain(), 4.0f);

    // A surgical shape is static whatever the peer's switch; writing the switch still reaches it.
    Controller::BoolParam& effective = *band.GetOptions().isStatic;
    band.GetOptions().shape->SetValue(BandShape::Surgical_High_Shelf);
    EXPECT_EQ(peer.Get<Controller::EnumParam>("Band 1 Shape")->GetValue(), 20u);
    effective.SetValue(false);
    EXPECT_FALSE(peer.Get<Controller::BoolParam>("Band 1 IsStatic")->GetValue());
    EXPECT_TRUE(effective.GetValue());
    EXPECT_TRUE(effective.GetDefaultValue());

    // A shape that is no BandShape counts as Bell.
    peer.Get<Controller::EnumParam>("Band 1 Shape")->SetValue(99);
    EXPECT_FALSE(effective.GetValue());
    EXPECT_TRUE(remote->GetIsShapeResponseUnityAtZeroGainFn()(99));
    EXPECT_FALSE(band.IsGainDisabled());
}

TEST(RemoteEqualizerViewController, SupportedShapesKeepOnlyBandShapes)
{
    const struct {
        const char* peer;
        const char* shown;
    } kCases[] = {{"0,1,10", "0,1,10"}, {"0,99,3,22,23", "0,3,22"}, {"4,5,x,6", "4,5"}, {"", ""}, {"-1,2", "2"}};
    for (const auto& k : kCases)
        EXPECT_EQ(Controller::FilterSupportedBandShapes(String(k.peer)), String(k.shown)) << k.peer;

    PeerEqualizer peer(8, {});
    Connection c(peer);
    const auto remote = c.Connect();
    ASSERT_NE(remote, nullptr);
    Controller::Param<String>* shapes = remote->GetSupportedBandShapesController();
    EXPECT_EQ(shapes->GetValue(), String("0,1,10"));
    peer.Get<Controller::Param<String>>("SupportedBandShapes")->SetValue(String("12,40,13"));
    EXPECT_EQ(shapes->GetValue(), String("12,13"));
}

} // namespace
