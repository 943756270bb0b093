/*
 * Checks a two-level lookup from element name to meter name, reached either by a dotted path or
 * one key at a time. Meters are registered directly as named pointers or through an element, and a
 * lookup returns the registered object itself.
 */
#include "dsp/host/MeterSet.h"
#include "dsp/host/PluginElementHost.h"
#include "dsp/host/tests/TestElements.h"

#include <gtest/gtest.h>

namespace {

using Controller::KVCObject;
using XqCore::Private::String;

// Needs no content, because the tests compare only addresses.
struct FakeMeter : KVCObject {};

TEST(MeterSet, MetersByElementAndMeterName)
{
    DSP::Meter::MeterSet set;
    EXPECT_TRUE(set.ListKeys().empty());
    EXPECT_TRUE(set.LookupKey("Loudness Meter").IsEmpty());

    FakeMeter loudness, range, other;
    set.AddElement(String("Loudness Meter"), {{String("Loudness"), &loudness}, {String("Range"), &range}});
    set.AddElement(String("Vocal"), {{String("Level"), &other}});

    EXPECT_EQ(set.ListKeys(), (std::set<String>{String("Loudness Meter"), String("Vocal")}));
    EXPECT_EQ(set.LookupKeyPath("Loudness Meter.Loudness").GetAs<FakeMeter>(), &loudness);
    EXPECT_EQ(set.LookupKeyPath("Loudness Meter.Range").GetAs<FakeMeter>(), &range);
    EXPECT_EQ(set.LookupKeyPath("Vocal.Level").GetAs<FakeMeter>(), &other);
    // A miss at either level gives an empty result: an unknown element here, an unknown meter in
    // the next line.
    EXPECT_TRUE(set.LookupKeyPath("Nobody.Level").IsEmpty());
    EXPECT_TRUE(set.LookupKeyPath("Vocal.Nothing").IsEmpty());

    auto* elementMap = set.LookupKey("Vocal").GetAs<Controller::KeyValueCoding>();
    ASSERT_NE(elementMap, nullptr);
    EXPECT_EQ(elementMap->ListKeys(), (std::set<String>{String("Level")}));

    // A second registration replaces the first one's meters.
    set.AddElement(String("Loudness Meter"), {{String("Momentary"), &other}});
    EXPECT_TRUE(set.LookupKeyPath("Loudness Meter.Loudness").IsEmpty());
    EXPECT_EQ(set.LookupKeyPath("Loudness Meter.Momentary").GetAs<FakeMeter>(), &other);
}

TEST(MeterSet, ElementsRegisterUnderTheirOwnName)
{
    DSP::PluginElementHost host;
    // The element is listed under the name passed here. Having no meters, it still gets an entry
    // with an empty map.
    DSPHostTest::AllKindsModule element(&host, "Meterless");
    DSP::Meter::MeterSet set;
    set.AddElement(&element);
    // A null element is ignored; the key list below stays at one name.
    set.AddElement(static_cast<DSP::Element*>(nullptr));
    EXPECT_EQ(set.ListKeys(), (std::set<String>{String("Meterless")}));
    auto* elementMap = set.LookupKey("Meterless").GetAs<Controller::KeyValueCoding>();
    ASSERT_NE(elementMap, nullptr);
    EXPECT_TRUE(elementMap->ListKeys().empty());
}

} // namespace
