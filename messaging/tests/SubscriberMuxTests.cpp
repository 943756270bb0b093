#include "messaging/Publisher.h"
#include "messaging/Subscriber.h"
#include "messaging/tests/MessageBus.h"
#include "messaging/tests/RemoteValueTree.h"
#include "tools/testsupport/ConfiguredPaths.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace RemoteKVC;
using namespace RemoteValueTest;

// Instance A publishes a gain and the analytics consent; instance B subscribes to both over the
// stand-in multiplexer, and a third client counts the writes that travel.
TEST(RemoteParamsOverMux, AFloatWrittenOnOneInstanceComesBackFromTheOther)
{
    auto clientA = MuxClient();
    ASSERT_TRUE(SharedDataMux::Registry::IsLibraryLoaded()) << XqTest::ConfiguredPath("XQ_DATAMUX_LIBRARY");
    auto clientB = MuxClient();
    auto spy = MuxClient();
    int writes = 0;
    DestructorObserver listening;
    ASSERT_TRUE(
        spy->RegisterMessageHandler(MessageName::kSet, &listening, [&](auto, std::uint32_t) { ++writes; }));

    Tree tree;
    auto publisher = Publisher::Create(&tree.root, clientA, UuidOf(1));
    auto subscriber = Subscriber::Create(clientB);
    ASSERT_EQ(subscriber->getConnectedPublishers(), std::set<Util::Uuid>{UuidOf(1)});
    auto token = subscriber->SubscribeTo<Controller::FloatParam>(UuidOf(1), "Global UI.gain");
    auto consentToken = subscriber->SubscribeTo<Controller::BoolParam>(UuidOf(1), "options.analyticsConsent");
    ASSERT_TRUE(token && consentToken);
    const String path = Util::UuidToString(UuidOf(1)) + String(".Global UI.gain");
    Controller::FloatParam* gain = Controller::GetParam<Controller::FloatParam>(*subscriber, path);
    ASSERT_NE(gain, nullptr);
    std::vector<float> heard;
    Trackable lifetime;
    gain->GetValueChangedSignal().Connect(lifetime, [&](float v) { heard.push_back(v); });

    gain->SetValue(-6.0f);
    EXPECT_EQ(tree.gain.GetValue(), -6.0f);
    EXPECT_EQ(gain->GetValue(), -6.0f);
    EXPECT_EQ(heard, std::vector<float>{-6.0f});
    gain->SetValue(-6.0f);
    EXPECT_EQ(writes, 1);

    // A NaN written by value reaches A, which refuses it.
    EXPECT_FALSE(subscriber->Set<float>(UuidOf(1), "Global UI.gain", std::nanf("")));
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(tree.gain.GetValue(), -6.0f);

    // A refused write changes and announces nothing.
    auto* consent = Controller::GetParam<Controller::BoolParam>(
        *subscriber, Util::UuidToString(UuidOf(1)) + String(".options.analyticsConsent"));
    ASSERT_NE(consent, nullptr);
    int consentHeard = 0;
    consent->GetValueChangedSignal().Connect(lifetime, [&](bool) { ++consentHeard; });
    consent->SetValue(true);
    EXPECT_EQ(writes, 3);
    EXPECT_FALSE(tree.consent.GetValue());
    EXPECT_FALSE(consent->GetValue());
    EXPECT_EQ(consentHeard, 0);

    // A leaves: B's parameter keeps its value and works locally.
    publisher.reset();
    gain->SetValue(-3.0f);
    EXPECT_EQ(gain->GetValue(), -3.0f);
    EXPECT_EQ(writes, 3);
    EXPECT_EQ(tree.gain.GetValue(), -6.0f);

    // A returns under its identity: the same object takes A's value.
    tree.gain.SetValue(-20.0f);
    heard.clear();
    publisher = Publisher::Create(&tree.root, clientA, UuidOf(1));
    EXPECT_EQ(Controller::GetParam<Controller::FloatParam>(*subscriber, path), gain);
    EXPECT_EQ(gain->GetValue(), -20.0f);
    EXPECT_EQ(heard, std::vector<float>{-20.0f});
    tree.gain.SetValue(-1.0f);
    EXPECT_EQ(gain->GetValue(), -1.0f);
}

} // namespace
