/*
 * Runs the file chooser client against a fake portal on a private bus and checks both ends: what
 * the portal was asked and what the caller got back. The fixture starts a bus per test and points
 * DBUS_SESSION_BUS_ADDRESS at it, which is where RunFileChooser looks first. The address parsing
 * is tested on its own, without a bus.
 */
#include "platform/portal/FileChooserPortal.h"

#include "platform/portal/tests/FakePortal.h"
#include "tools/testsupport/EnvScope.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

using XqPlatform::Portal::FileChooserKind;
using XqPlatform::Portal::FileChooserRequest;

namespace {

class FileChooserPortalThreadedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bus = std::make_unique<PortalTest::PrivateBus>(folder.Path());
        // A skip in SetUp also keeps the test body from running, so the bodies may rely on a
        // working bus.
        if (bus->Address().empty())
            GTEST_SKIP() << "dbus-daemon is not available or did not start; the portal is not tested";
        address = std::make_unique<XqTest::EnvScope>("DBUS_SESSION_BUS_ADDRESS", bus->Address());
    }

    // Members are destroyed in reverse order: the environment scope first, then the bus, and last
    // the folder the bus was given.
    XqTest::TempFolder folder;
    std::unique_ptr<PortalTest::PrivateBus> bus;
    std::unique_ptr<XqTest::EnvScope> address;
};

TEST_F(FileChooserPortalThreadedTest, NoBusOrNoPortalLeavesTheQuestionUnanswered)
{
    FileChooserRequest request;
    // A bus without a file chooser.
    EXPECT_FALSE(XqPlatform::Portal::RunFileChooser(request).answered);
    // No bus at all: nothing named, and no socket in the runtime folder.
    XqTest::EnvScope none("DBUS_SESSION_BUS_ADDRESS", "");
    // The empty address above counts as not set, so the client goes on to look for "bus" in this
    // folder.
    XqTest::EnvScope runtime("XDG_RUNTIME_DIR", folder.Path());
    EXPECT_FALSE(XqPlatform::Portal::RunFileChooser(request).answered);
}

TEST_F(FileChooserPortalThreadedTest, OpenSendsTheRequestAndReadsBackLocalFiles)
{
    // The https address in the middle must be dropped without disturbing the other two. "Audio" is
    // the second filter of the request, hence index 1 below.
    PortalTest::FakePortal portal(bus->Address(),
                                  {0, {"file:///tmp/a%20b.wav", "https://example.invalid/c.wav", "file:///tmp/d.flac"}, "Audio"});
    ASSERT_TRUE(portal.Ready());
    FileChooserRequest request;
    request.parentWindow = "x11:1a00003";
    request.title = "Import Audio File";
    // Spaces, quotes and a leading dash must arrive unchanged, as the folder travels as plain
    // bytes.
    request.currentFolder = "/tmp/-start 'single' \"double\"";
    request.multiple = true;
    request.filters = {{"All", {"*.wav", "*.flac"}}, {"Audio", {"*.wav"}}};
    request.currentFilter = 1;
    const auto answer = XqPlatform::Portal::RunFileChooser(request);
    EXPECT_TRUE(answer.answered);
    EXPECT_TRUE(answer.accepted);
    EXPECT_EQ(answer.paths, (std::vector<std::string>{"/tmp/a b.wav", "/tmp/d.flac"}));
    EXPECT_EQ(answer.chosenFilter, 1);

    const auto calls = portal.Calls();
    ASSERT_EQ(calls.size(), 1u);
    const PortalTest::PortalCall& call = calls[0];
    EXPECT_EQ(call.method, "OpenFile");
    EXPECT_EQ(call.parent, "x11:1a00003");
    EXPECT_EQ(call.title, "Import Audio File");
    EXPECT_EQ(call.options.at("current_folder"), "/tmp/-start 'single' \"double\"");
    EXPECT_EQ(call.options.at("multiple"), "true");
    EXPECT_EQ(call.options.at("modal"), "true");
    EXPECT_EQ(call.options.count("directory"), 0u);
    using Filters = std::vector<std::pair<std::string, std::vector<std::string>>>;
    EXPECT_EQ(call.filters, (Filters{{"All", {"*.wav", "*.flac"}}, {"Audio", {"*.wav"}}}));
    EXPECT_EQ(call.currentFilter, "Audio");
}

TEST_F(FileChooserPortalThreadedTest, SaveFolderAndCancel)
{
    {
        PortalTest::FakePortal portal(bus->Address(), {0, {"file://localhost/home/u/shot.png"}, ""});
        ASSERT_TRUE(portal.Ready());
        FileChooserRequest save;
        save.kind = FileChooserKind::Save;
        save.currentName = "shot.png";
        const auto answer = XqPlatform::Portal::RunFileChooser(save);
        EXPECT_EQ(answer.paths, (std::vector<std::string>{"/home/u/shot.png"}));
        EXPECT_EQ(answer.chosenFilter, -1);
        FileChooserRequest folderRequest;
        folderRequest.kind = FileChooserKind::Folder;
        folderRequest.multiple = true;  // never for folders
        // Asks the same portal a second time, so its token and request path must differ from the
        // first. Only the recorded call matters here.
        XqPlatform::Portal::RunFileChooser(folderRequest);
        const auto calls = portal.Calls();
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].method, "SaveFile");
        EXPECT_EQ(calls[0].options.at("current_name"), "shot.png");
        EXPECT_EQ(calls[0].options.count("multiple"), 0u);
        EXPECT_EQ(calls[1].method, "OpenFile");
        EXPECT_EQ(calls[1].options.at("directory"), "true");
        EXPECT_EQ(calls[1].options.at("multiple"), "false");
    }
    // The block above has ended, so the first portal has given up the name this one needs.
    // Response 1 comes with an address on purpose: a cancelled dialog must yield no paths.
    PortalTest::FakePortal cancelling(bus->Address(), {1, {"file:///tmp/ignored"}, ""});
    ASSERT_TRUE(cancelling.Ready());
    const auto answer = XqPlatform::Portal::RunFileChooser({});
    EXPECT_TRUE(answer.answered);
    EXPECT_FALSE(answer.accepted);
    EXPECT_TRUE(answer.paths.empty());
}

TEST_F(FileChooserPortalThreadedTest, APortalThatLeavesWithoutAnsweringEndsTheWait)
{
    // Silent: the question is taken, so answered is true, but no Response ever comes.
    PortalTest::FakePortal portal(bus->Address(), {0, {}, "", true});
    ASSERT_TRUE(portal.Ready());
    int waits = 0;
    const auto answer = XqPlatform::Portal::RunFileChooser({}, [&] {
        // Leaves on the third round of waiting, from the thread that is inside RunFileChooser. The
        // client must then notice the lost name and return.
        if (++waits == 3)
            portal.Leave();
    });
    EXPECT_TRUE(answer.answered);
    EXPECT_FALSE(answer.accepted);
    // At least 3, because further rounds may pass before the news of the departure arrives.
    EXPECT_GE(waits, 3);
}

TEST(FileChooserPortal, OnlyLocalFileAddressesBecomePaths)
{
    // An empty result means refused. The cases cover escapes with a two-byte UTF-8 character, both
    // accepted host forms, a foreign host, another scheme, a cut-off escape, an escaped zero, a
    // query and a missing path.
    const std::pair<const char*, const char*> cases[] = {
        {"file:///tmp/a%20b%C3%A9", "/tmp/a b\xC3\xA9"},
        {"file://localhost/x", "/x"},
        {"file://otherhost/x", ""},
        {"https:///x", ""},
        {"file:///a%2", ""},
        {"file:///a%00b", ""},
        {"file:///a?b", ""},
        {"file://", ""},
    };
    for (const auto& [uri, path] : cases)
        EXPECT_EQ(XqPlatform::Portal::PathFromFileUri(uri), path) << uri;
}

} // namespace
