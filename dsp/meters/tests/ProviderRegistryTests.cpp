/*
 * Checks how result delegates enter themselves in an element's registries and what they report
 * about that element. Constructing a delegate stores it under its name in both maps, one holding a
 * type-erased provider pointer and the other a base pointer. The number of result slots follows
 * from the size of one record.
 */
#include "XqBase/Util/ChannelConfig.h"
#include "dsp/meters/DataStreamResult.h"
#include "dsp/meters/MeterResultDelegate.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// An element that keeps provider registries, as the element framework does once it carries them.
struct RegistryElement {
    XqCore::Private::String GetName() const { return "Registry Element"; }
    // There is no host; the element alone answers what the delegates ask in these tests.
    DSP::ElementHost* GetHost() const { return nullptr; }
    bool IsActive(DSP::ElementThreadID) const { return true; }
    // Takes ownership and deletes the command without running it, so no setup is carried out
    // through this element.
    void PostCommand(DSP::DSPCommand* command) { delete command; }
    float GetSamplingRate() const { return 44100.9f; }
    DSP::ChannelConfig GetChannelConfig() const { return DSP::kConfigStereo; }
    std::map<XqCore::Private::String, boost::any>& GetResultProviders() { return providers; }
    std::map<XqCore::Private::String, DSP::Meter::MeterResultDelegateBase*>& GetResultDelegates()
    {
        return delegates;
    }

    std::map<XqCore::Private::String, boost::any> providers;
    std::map<XqCore::Private::String, DSP::Meter::MeterResultDelegateBase*> delegates;
};

using Delegate = DSP::Meter::MeterResultDelegate<DSP::Meter::SingleValueResult>;

} // namespace

TEST(MeterProviderRegistry, LaterProviderOfSameNameReplacesEarlier)
{
    // Declared before the delegates and therefore destroyed after them, so the maps outlive the
    // objects registered in them.
    RegistryElement element;
    Delegate first(&element, "Level");
    Delegate second(&element, "Level");
    Delegate other(&element, "Peak");
    // Three delegates but two names: the second "Level" took over the entry of the first.
    ASSERT_EQ(element.delegates.size(), 2u);
    EXPECT_EQ(element.delegates.at("Level"), &second);
    // The cast names the provider base type because any_cast needs exactly the stored type; asking
    // for a Delegate pointer would throw.
    EXPECT_EQ(boost::any_cast<DSP::Meter::MeterResultProvider<DSP::Meter::SingleValueResult>*>(
                  element.providers.at("Level")),
              &second);
    EXPECT_EQ(element.delegates.at("Peak"), &other);
}

TEST(MeterProviderRegistry, ProviderReportsElementFacts)
{
    RegistryElement element;
    Delegate delegate(&element, "Level");
    EXPECT_EQ(delegate.GetName(), XqCore::Private::String("Level"));
    // The rate is cut to a whole number: 44100.9 becomes 44100, not 44101.
    EXPECT_EQ(delegate.GetSamplingRate(), 44100.0f);
    EXPECT_EQ(delegate.GetChannelConfig(), DSP::kConfigStereo);
    EXPECT_EQ(delegate.GetDecimation(), 1u);
    EXPECT_EQ(delegate.GetHolder()->GetName(), XqCore::Private::String("Registry Element"));
    EXPECT_EQ(delegate.GetHolder()->GetResultName(), XqCore::Private::String("Level"));
    EXPECT_EQ(delegate.GetNumResultSlots(), 4096u);

    // A record without data counts as one unit, so the slot count stays bounded.
    DSP::Meter::MeterResultDelegate<DSP::Meter::DataStreamResult> empty(&element, "Empty");
    EXPECT_EQ(empty.GetNumResultSlots(), 4096u);
    DSP::Meter::MeterResultDelegate<DSP::Meter::DataStreamResult> stream(
        &element, "Stream", [](DSP::Meter::DataStreamResult* r) {
            r->Setup({{0, "S"}}, {{0, 2}}, 1024);
        });
    // The initializer gives a record 2 * 1024 = 2048 samples. Larger records mean fewer slots: 250
    // of them hold 512000 samples together.
    EXPECT_EQ(stream.GetNumResultSlots(), 250u);
}
