#include "ContextFixture.h"

#include "PluginCore/Context/OneToOneConnection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace ContextTest;

struct Link : ::testing::Test {
    Link()
    {
        connection->PeerAboutToChange().Connect(*connection, [this] { log.push_back("will"); });
        connection->PeerChanged().Connect(*connection, [this] { log.push_back("changed"); });
    }
    std::shared_ptr<FakeIPC> ipc = std::make_shared<FakeIPC>();
    std::shared_ptr<Context::OneToOneConnection> connection = std::make_shared<Context::OneToOneConnection>(ipc);
    std::vector<std::string> log;
};

TEST_F(Link, ConnectsWhenTheTargetIsPublishedAndAnnouncesEachChangeOnce)
{
    const std::vector<std::string> once = {"will", "changed"};
    const std::vector<Context::IPCInterface::ResolveKey> keys = {{"meter.EQ", 0}};
    ipc->resolvable[Util::UuidToString(UuidOf(1)).StdString()] = {Controller::KVCAny()};

    connection->SetTargetPeer(UuidOf(1));
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(connection->GetConnectedPeer());
    EXPECT_FALSE(connection->Subscribe(keys));
    EXPECT_TRUE(ipc->resolveCalls.empty());

    ipc->Publish(UuidOf(2), "other");
    EXPECT_TRUE(log.empty());
    ipc->Publish(UuidOf(1), "peer");
    EXPECT_EQ(log, once);
    EXPECT_EQ(connection->GetConnectedPeer(), UuidOf(1));
    // The caller holds the subscriptions: they end when it drops them, not when the target changes.
    std::optional<Context::IPCInterface::Resolved> resolved = connection->Subscribe(keys);
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->values.size(), 1u);
    ASSERT_EQ(resolved->subscriptions.size(), 1u);
    ASSERT_EQ(ipc->subscriptions.size(), 1u);
    resolved.reset();
    EXPECT_TRUE(ipc->subscriptions[0].expired());
    resolved = connection->Subscribe(keys);

    log.clear();
    connection->SetTargetPeer(UuidOf(1));
    ipc->Publish(UuidOf(3), "third");
    EXPECT_TRUE(log.empty());

    connection->SetTargetPeer(std::nullopt);
    EXPECT_EQ(log, once);
    EXPECT_FALSE(connection->GetConnectedPeer());
    EXPECT_FALSE(ipc->subscriptions[1].expired());
    resolved.reset();
    EXPECT_TRUE(ipc->subscriptions[1].expired());
    EXPECT_FALSE(connection->Subscribe(keys));

    // A target that leaves the publishers, and an interface that is gone, disconnect too.
    connection->SetTargetPeer(UuidOf(3));
    log.clear();
    ipc->Withdraw(UuidOf(3));
    EXPECT_EQ(log, once);
    connection->SetTargetPeer(UuidOf(1));
    log.clear();
    ipc.reset();
    connection->UpdateConnection();
    EXPECT_EQ(log, once);
    EXPECT_FALSE(connection->Subscribe(keys));
}

} // namespace
