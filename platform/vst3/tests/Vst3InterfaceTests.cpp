#include "platform/vst3/Vst3.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <cstdio>
#include <string>

namespace {

std::string Hex(const Vst3::Uid& uid)
{
    std::string text;
    char buf[3];
    for (unsigned char b : uid.bytes) {
        std::snprintf(buf, sizeof buf, "%02X", b);
        text += buf;
    }
    return text;
}

// Outside COM an identifier's bytes follow its text form digit pair by digit pair.
TEST(Vst3Identifiers, BytesFollowTheTextFormInOrder)
{
    struct Case {
        Vst3::Uid uid;
        const char* text;
    };
    const Case cases[] = {
        {Vst3::FUnknown::iid, "0000000000000000C000000000000046"},
        {Vst3::IComponent::iid, "E831FF31F2D54301928EBBEE25697802"},
        {Vst3::IAudioProcessor::iid, "42043F99B7DA453CA569E79D9AAEC33D"},
        {Vst3::IEditController::iid, "DCD7BBE37742448DA874AACC979C759E"},
        {Vst3::IPluginFactory::iid, "7A4D811C52114A1FAED9D2EE0B43BF9F"},
        {Vst3::kHostMetadataInterfaceIid, "66CE0222EF124867A29B88E1F6565E61"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hex(c.uid), c.text);
}

TEST(Vst3Identifiers, EveryInterfaceHasItsOwnIdentifier)
{
    const std::array<Vst3::Uid, 35> all = {
        Vst3::FUnknown::iid, Vst3::IPluginBase::iid, Vst3::IBStream::iid, Vst3::IPluginFactory::iid,
        Vst3::IPluginFactory2::iid, Vst3::IPluginFactory3::iid, Vst3::IHostApplication::iid,
        Vst3::IAttributeList::iid, Vst3::IMessage::iid, Vst3::IConnectionPoint::iid,
        Vst3::IComponent::iid, Vst3::IAudioProcessor::iid, Vst3::IProcessContextRequirements::iid,
        Vst3::IParamValueQueue::iid, Vst3::IParameterChanges::iid, Vst3::IEventList::iid,
        Vst3::IComponentHandler::iid, Vst3::IComponentHandler2::iid, Vst3::IEditController::iid,
        Vst3::IEditController2::iid, Vst3::IMidiMapping::iid, Vst3::IUnitInfo::iid,
        Vst3::IPlugView::iid, Vst3::IPlugFrame::iid, Vst3::IPlugViewContentScaleSupport::iid,
        Vst3::IParameterFinder::iid, Vst3::ChannelContext::IInfoListener::iid, ARA::IMainFactory::iid,
        ARA::IPlugInEntryPoint::iid, ARA::IPlugInEntryPoint2::iid, qms::IQMS1Plugin::iid,
        Vst3::kHostMetadataInterfaceIid, Vst3::Linux::IEventHandler::iid, Vst3::Linux::ITimerHandler::iid,
        Vst3::Linux::IRunLoop::iid};
    for (std::size_t i = 0; i < all.size(); ++i)
        for (std::size_t j = i + 1; j < all.size(); ++j)
            EXPECT_FALSE(all[i] == all[j]) << i << " " << j;
}

// A host reaches functions by vtable slot: the slots must be the declared functions in order,
// with nothing (no destructor) before or between them.
class CountingConnection final : public Vst3::IConnectionPoint {
public:
    Vst3::tresult queryInterface(const Vst3::TUID, void**) override { return 10; }
    Vst3::uint32 addRef() override { return 11; }
    Vst3::uint32 release() override { return 12; }
    Vst3::tresult connect(Vst3::IConnectionPoint*) override { return 13; }
    Vst3::tresult disconnect(Vst3::IConnectionPoint*) override { return 14; }
    Vst3::tresult notify(Vst3::IMessage*) override { return 15; }
};

TEST(Vst3Interfaces, VtableSlotsAreTheDeclaredFunctionsInOrder)
{
    CountingConnection object;
    Vst3::IConnectionPoint* asInterface = &object;
    using Slot = long (*)(void*, void*);
    Slot* vtable = nullptr;
    std::memcpy(&vtable, static_cast<void*>(asInterface), sizeof vtable);
    for (int slot = 0; slot < 6; ++slot)
        EXPECT_EQ(static_cast<Vst3::int32>(vtable[slot](&object, nullptr)), 10 + slot) << slot;
}

TEST(Vst3Speakers, ArrangementsCountOneChannelPerSpeaker)
{
    using namespace Vst3::SpeakerArr;
    EXPECT_EQ(kMono, 0x80000u);
    EXPECT_EQ(k71Music, 1599u);
    EXPECT_EQ(k70Cine, 247u);
    EXPECT_EQ(k70_2, 0x3000637u);
    EXPECT_EQ(k71_4, 0x2d63fu);
    EXPECT_EQ(GetChannelCount(k71_4), 12);
    EXPECT_EQ(GetChannelCount(kStereo), 2);
}

} // namespace
