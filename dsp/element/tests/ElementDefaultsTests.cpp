#include "controller/KeyValueCoding.h"
#include "dsp/element/ControllerSet.h"
#include "dsp/element/ElementParam.h"
#include "tools/testsupport/TestElementHost.h"
#include "dsp/element/tests/TestModules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ElementDefaultsTests {

namespace {

using DSP::ParamValue;
using DSPTest::GainModule;
using XqTest::TestElementHost;
using XqCore::Private::String;

class BareModule : public DSP::ElementDispatcher {
public:
    explicit BareModule(DSP::ElementHost* host)
        : DSP::ElementDispatcher(host, "Bare", 48000.0f, DSPTest::kMonoConfig)
    {
        FinishParamRegistration();
    }
};

// Records every visit as "<type>:<name>".
class RecordingVisitor : public DSP::Element::ParamVisitor {
public:
    void VisitFloat(const String& name, DSP::ElementParam<float>& p) override
    {
        visits.push_back("float:" + name.StdString());
        EXPECT_TRUE(p.IsValid());
    }
    void VisitBool(const String& name, DSP::ElementParam<bool>&) override
    {
        visits.push_back("bool:" + name.StdString());
    }
    void VisitEnum(const String& name, DSP::ElementParamEnum&) override
    {
        visits.push_back("enum:" + name.StdString());
    }
    std::vector<std::string> visits;
};

struct FakeProvider : Controller::KVCObject {};

TEST(ElementDefaults, AnElementOverridingNothingAnswersTheBaseDefaults)
{
    TestElementHost host;
    BareModule bare(&host);
    const DSP::Element& element = bare;
    EXPECT_EQ(element.GetParamVersion(), 0u);
    EXPECT_EQ(element.GetExtraBytesSize(), 0u);
    EXPECT_EQ(element.GetDefaultExtraBytesSize(), 0u);
    EXPECT_TRUE(element.IsActiveOnUIThread());
    EXPECT_TRUE(element.IsActiveOnDSPThread());
    EXPECT_TRUE(element.GetMeterResultProviders().empty());

    // Writing into a range leaves it alone; reading changes nothing.
    std::uint8_t bytes[3] = {7, 8, 9};
    element.WriteExtraBytes(bytes);
    element.WriteDefaultExtraBytes(bytes);
    bare.ReadExtraBytes(bytes);
    EXPECT_EQ(bytes[0], 7);
    EXPECT_EQ(bytes[2], 9);

    FakeProvider provider;
    bare.MeterResultProviders()[String("Level")] = &provider;
    ASSERT_EQ(element.GetMeterResultProviders().size(), 1u);
    EXPECT_EQ(element.GetMeterResultProviders().at(String("Level")), &provider);
}

TEST(ElementDefaults, DefaultExtraBytesSizeFollowsTheCurrentSize)
{
    class Sized : public BareModule {
    public:
        using BareModule::BareModule;
        std::uint32_t GetExtraBytesSize() const override { return 5; }
    };
    TestElementHost host;
    Sized sized(&host);
    EXPECT_EQ(static_cast<const DSP::Element&>(sized).GetDefaultExtraBytesSize(), 5u);
}

TEST(ElementDefaults, FindParamGivesTheHandleOrAnEmptyFloatHandle)
{
    TestElementHost host;
    GainModule gain(&host);
    gain.Finish();
    const DSP::Element& element = gain;
    for (const DSP::ElementParamVariant& missing :
         {element.FindParam("No Such"), gain.FindParam("No Such")}) {
        ASSERT_NE(missing.AsFloat(), nullptr);
        EXPECT_FALSE(missing.AsFloat()->IsValid());
    }
    const DSP::ElementParamVariant mode = element.FindParam("Mode");
    ASSERT_NE(mode.AsEnum(), nullptr);
    EXPECT_EQ(mode.AsEnum()->GetValueLabel(2), "Hard");
    ASSERT_NE(element.FindParam("On").AsBool(), nullptr);
}

TEST(ElementDefaults, VisitParamsWalksInNameOrderByType)
{
    TestElementHost host;
    BareModule bare(&host);
    RecordingVisitor none;
    bare.VisitParams(none);
    EXPECT_TRUE(none.visits.empty());

    // Registered as Gain, On, Mode; visited by name.
    GainModule gain(&host);
    gain.Finish();
    RecordingVisitor visitor;
    gain.VisitParams(visitor);
    EXPECT_EQ(visitor.visits, (std::vector<std::string>{"float:Gain", "enum:Mode", "bool:On"}));

    // The base visits do nothing.
    DSP::Element::ParamVisitor base;
    gain.VisitParams(base);
}

TEST(ElementDefaults, TypedReadersAnswerZeroForMissingOrOtherTypes)
{
    TestElementHost host;
    GainModule gain(&host);
    gain.Finish();
    gain.SetParamValueByID(DSP::UIThread, "Gain", ParamValue(6.5f));
    gain.SetParamValueByID(DSP::UIThread, "On", ParamValue(true));
    gain.SetParamValueByID(DSP::UIThread, "Mode", ParamValue(2u));

    EXPECT_EQ(gain.GetFloatParamValue(DSP::UIThread, "Gain"), 6.5f);
    EXPECT_TRUE(gain.GetBoolParamValue("On"));
    EXPECT_EQ(gain.GetEnumParamValue("Mode"), 2u);

    EXPECT_EQ(gain.GetFloatParamValue(DSP::UIThread, "Mode"), 0.0f);
    EXPECT_EQ(gain.GetFloatParamValue(DSP::DSPThread, "Nothing"), 0.0f);
    EXPECT_FALSE(gain.GetBoolParamValue("Gain"));
    EXPECT_EQ(gain.GetEnumParamValue("On"), 0u);
    EXPECT_EQ(gain.GetEnumParamValue("Nothing"), 0u);

    EXPECT_FALSE(gain.GetNamedParamValue(DSP::UIThread, "Nothing").has_value());
    const auto mode = gain.GetNamedParamValue(DSP::UIThread, "Mode");
    ASSERT_TRUE(mode.has_value());
    EXPECT_EQ(mode->index(), 2u);
}

TEST(ElementDefaults, ControllerGettersForwardToTheControllerSet)
{
    TestElementHost host;
    GainModule gain(&host);
    gain.Finish();
    Controller::ControllerSet* set = gain.GetControllerSet();
    ASSERT_NE(gain.GetFloatController("Gain"), nullptr);
    EXPECT_EQ(gain.GetFloatController("Gain"), set->GetFloatParam("Gain"));
    EXPECT_EQ(gain.GetBoolController("On"), set->GetBoolParam("On"));
    EXPECT_EQ(gain.GetEnumController("Mode"), set->GetEnumParam("Mode"));
    EXPECT_NE(gain.GetEnumController("Mode"), nullptr);
    EXPECT_EQ(gain.GetBoolController("Gain"), nullptr);
    EXPECT_EQ(gain.GetFloatController("Nothing"), nullptr);
}

TEST(ElementDefaults, DestructionSignalComesBeforeTheTablesEmpty)
{
    TestElementHost host;
    FakeProvider provider;
    std::size_t providersAtSignal = 0, namedAtSignal = 0;
    int emissions = 0;
    Trackable tracker;
    {
        auto bare = std::make_unique<BareModule>(&host);
        bare->MeterResultProviders()[String("Level")] = &provider;
        bare->NamedValues()[String("Slot")] = 1;
        DSP::Element* element = bare.get();
        element->DestroyedSignal().Connect(tracker, [&, element] {
            ++emissions;
            providersAtSignal = element->MeterResultProviders().size();
            namedAtSignal = element->GetNamedValues().size();
        });
    }
    EXPECT_EQ(emissions, 1);
    EXPECT_EQ(providersAtSignal, 1u);
    EXPECT_EQ(namedAtSignal, 1u);
}

} // namespace

} // namespace ElementDefaultsTests
