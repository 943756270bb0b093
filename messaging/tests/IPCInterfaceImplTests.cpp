// The context's interface to the other instances: publishers and their names, tracking, identity.
#include "controller/ParamMemoryStorage.h"
#include "controller/StringParam.h"
#include "messaging/IPCInterfaceImpl.h"
#include "messaging/Publisher.h"
#include "messaging/tests/MessageBus.h"
#include "messaging/tests/RemoteValueTree.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace IPCInterfaceImplTests {

namespace {

using namespace RemoteValueTest;
using Context::IPCInterfaceImpl;

// The aliasing constructor with an empty owner gives a non-null pointer that has no control block:
// it deletes nothing and keeps nothing alive, so the tree must outlive each interface built on it.
// Its use count is 0, so a weak pointer taken from it can never be locked.
std::shared_ptr<Controller::KeyValueCoding> Unowned(Controller::KeyValueCoding& tree)
{
    return std::shared_ptr<Controller::KeyValueCoding>(std::shared_ptr<void>(), &tree);
}

// Instance A publishes the tree on endpoint 1; B is made by each test on endpoint 2.
class IPCInterfaceTest : public ::testing::Test {
protected:
    IPCInterfaceTest()
    {
        // The members, ipcA among them, are already built when this body runs, so the entry joins
        // a tree that ipcA holds by pointer. The last fixture test reads it back as "Spectrum".
        tree.ui.emplace("Plugin Type", Controller::KVCAny(static_cast<Controller::KVCObject*>(&pluginType)));
    }
    std::unique_ptr<IPCInterfaceImpl> MakeB(std::vector<String> namePaths,
                                            Context::IPCInterface::PeerFilter filter)
    {
        return std::make_unique<IPCInterfaceImpl>(Unowned(emptyTree), b, std::move(namePaths),
                                                  std::move(filter));
    }
    static Context::IPCInterface::PeerFilter AcceptAll()
    {
        return [](Context::IPCInterface&, Util::Uuid) { return true; };
    }

    MessageBus bus;
    Tree tree;
    Controller::StringParam pluginType{Controller::MakeParamMemoryStorage<String>("Spectrum")};
    Controller::KeyValueCodingMap emptyTree;
    std::shared_ptr<MessageBus::Endpoint> a = bus.Add(1);
    std::shared_ptr<MessageBus::Endpoint> b = bus.Add(2);
    // Declared last and therefore destroyed first, while the tree and the endpoint it was given
    // still exist.
    IPCInterfaceImpl ipcA{Unowned(tree.root), a, {"Global UI.Plugin Name"}, AcceptAll()};
};

TEST_F(IPCInterfaceTest, PublishersAreNamedByTheirFirstNamePathThatHasAText)
{
    const Util::Uuid uuidA = ipcA.GetPublisherUUID();
    const auto firstMissing = MakeB({"Global UI.none", "Global UI.Plugin Name"}, AcceptAll());
    EXPECT_EQ(firstMissing->GetConnectedPublishers(),
              (std::vector<IPCInterfaceImpl::NamedPublisher>{{uuidA, String("Mix Bus")}}));

    // A publisher for which no name path gives a text is left out of the list, rather than listed
    // under an empty name.
    const auto unnamed = MakeB({"Global UI.none"}, AcceptAll());
    EXPECT_TRUE(unnamed->GetConnectedPublishers().empty());

    std::vector<Util::Uuid> asked;
    const auto rejecting = MakeB({"Global UI.Plugin Name"}, [&](Context::IPCInterface&, Util::Uuid peer) {
        asked.push_back(peer);
        return false;
    });
    EXPECT_TRUE(rejecting->GetConnectedPublishers().empty());
    // One entry means that the filter was asked a single time and about A alone.
    EXPECT_EQ(asked, std::vector<Util::Uuid>{uuidA});
    EXPECT_EQ(rejecting->GetPublishers().size(), 0u);
}

TEST_F(IPCInterfaceTest, TrackingFollowsStartsAndStopsAndKeepsOneNameSubscriptionPerPublisher)
{
    auto ipcB = MakeB({"Global UI.Plugin Name"}, AcceptAll());
    int changes = 0;
    Trackable lifetime;
    ipcB->publishersChanged.Connect(lifetime, [&] { ++changes; });
    // Counts on A's side, so it shows what really reached the publisher. GetPublisher() is called
    // anew each time because RecreatePublisher comes between the counts.
    const auto nameSubscribers = [&] {
        return ipcA.GetPublisher()->GetSubscriberIDs("Global UI.Plugin Name").size();
    };

    // Off: an arrival causes no work.
    ipcA.RecreatePublisher();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(nameSubscribers(), 0u);

    struct Step {
        bool start;
        std::int32_t count;
        std::size_t subscribers;
    };
    // Starts are counted, not merely noted: the second start raises the count to 2 but adds no
    // subscription, the first stop leaves the subscription in place, and the second ends it. The
    // surplus stop leaves the count at 0 instead of taking it to -1, which would make the next
    // start ineffective.
    const Step steps[] = {{true, 1, 1}, {true, 2, 1}, {false, 1, 1}, {false, 0, 0}, {false, 0, 0}};
    for (const Step& step : steps) {
        step.start ? ipcB->StartTrackingPublishers() : ipcB->StopTrackingPublishers();
        EXPECT_EQ(ipcB->GetTrackingCount(), step.count);
        EXPECT_EQ(nameSubscribers(), step.subscribers);
    }
    // One announcement for all five steps together, so nested starts and stops do not each
    // announce.
    EXPECT_EQ(changes, 1);

    // On: a change of a tracked name is announced.
    ipcB->StartTrackingPublishers();
    // Cleared after the start, so that only the rename below is counted.
    changes = 0;
    tree.name.SetValue("Drum Bus");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(ipcB->GetConnectedPublishers().front().second, String("Drum Bus"));

    // Destroying the interface ends its name subscription.
    ipcB.reset();
    // Tracking was still started, with no matching stop, so the destruction alone has to
    // unsubscribe.
    EXPECT_EQ(nameSubscribers(), 0u);
}

TEST_F(IPCInterfaceTest, ARecreatedPublisherKeepsItsIdentity)
{
    const Util::Uuid before = ipcA.GetPublisherUUID();
    ipcA.RecreatePublisher();
    EXPECT_EQ(ipcA.GetPublisherUUID(), before);
    const auto ipcB = MakeB({"Global UI.Plugin Name"}, AcceptAll());
    // One entry, not an old and a new one for the same UUID.
    EXPECT_EQ(ipcB->GetConnectedPublishers().size(), 1u);
    EXPECT_EQ(ipcB->GetPluginType(before), String("Spectrum"));
    EXPECT_EQ(ipcB->GetPluginType(UuidOf(9)), std::nullopt);
}

TEST(IPCLocalKeyPath, IsTheUuidTextAndThePath)
{
    // Sixteen different bytes, so that any swapped group would show. The expected text is
    // 00010203-0405-0607-0809-0A0B0C0D0E0F.a.b, with upper-case digits; Python's print adds the
    // newline appended in the comparison.
    Util::Uuid uuid{};
    for (std::uint8_t i = 0; i < 16; ++i)
        uuid.data[i] = i;
    const XqTest::PythonResult python =
        XqTest::RunPython("import uuid\nprint(str(uuid.UUID(bytes=bytes(range(16)))).upper() + '.a.b')\n");
    ASSERT_EQ(python.exitCode, 0) << python.err;
    EXPECT_EQ(Context::RemoteLocalKeyPath(uuid, "a.b").StdString() + "\n", python.out);
}

} // namespace

} // namespace IPCInterfaceImplTests
