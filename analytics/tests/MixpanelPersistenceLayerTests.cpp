/*
 * Checks the layer that queues Mixpanel messages in a database and sends them over HTTP, using a
 * local Python server whose answers the tests choose. Most tests build a layer in an inner scope,
 * send, wait until it is idle, and then compare the server's request list with the rows left in
 * the file. A row goes away once its message is accepted; after a failure the layer stops sending,
 * and a new layer on the same file picks the rows up again.
 */
#include "analytics/MixpanelAnalyticsDispatcher.h"
#include "analytics/MixpanelPersistenceLayer.h"
#include "analytics/detail/MixpanelSender.h"
#include "analytics/tests/AnalyticsTestSupport.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Analytics;
using AnalyticsTest::DataOf;
using AnalyticsTest::StoredMessages;
using AnalyticsTest::TrackServer;

namespace {

class PersistenceLayerThreaded : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test's body from running, so the tests need not check the
        // server themselves.
        if (!server.IsRunning())
            GTEST_SKIP() << "the local Python HTTP server did not start";
    }

    std::size_t StoredCount() const { return StoredMessages(file).size(); }

    TrackServer server;
    // Must stay declared before file, whose initializer takes its path from the folder.
    XqTest::TempFolder folder;
    std::string file = folder.Join("analytics.db");
};

std::int64_t Now()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

// The characters '+', '/' and '=' go into the query as they are, without percent-encoding.
TEST(MixpanelRequestAddress, CarriesTheDataUnencodedBeforeIp)
{
    EXPECT_EQ(MakeRequestAddress(MixpanelMessageType::Event, "ab+/cd=="), "/track/?data=ab+/cd==&ip=1");
    EXPECT_EQ(MakeRequestAddress(MixpanelMessageType::ProfileUpdate, "x"), "/engage/?data=x&ip=1");
}

TEST_F(PersistenceLayerThreaded, SendsOneGetWhosePayloadIsThePrettySortedJson)
{
    TrackedEvent event{"Caf\xc3\xa9 \"opened\"",
                       {{"quote", "a \"b\" \\ c"},
                        {"nul", std::string("x\0y", 3)},
                        {"list", PropertyList{1.0, PropertyList{}, true, nullptr}},
                        {"Zeta", 0.1},
                        {"$insert_id", "AAAABBBBCCCCDDDD"},
                        {"control", "tab\there\x01"},
                        {"tildes", "~~~~~~~"}}}; // base64 of a run of '~' holds '+'

    const MixpanelEncodedData encoded = EncodeMixpanelMessage(MakeMixpanelEventMessage(event));
    // Makes sure the payload really tests an unescaped '+'. Three '~' that line up with a Base64
    // group encode as "fn5+", and a run of seven holds such a group wherever it starts.
    ASSERT_NE(encoded.find('+'), std::string::npos);
    {
        MixpanelPersistenceLayer layer(server.BaseUrl(), file);
        layer.SendOrStoreMessage(MixpanelMessageType::Event, encoded);
        layer.SendOrStoreMessage(MixpanelMessageType::ProfileUpdate, "cHJvZmlsZQ==");
        ASSERT_TRUE(server.WaitForRequests(2));
        // The server counts a request when it arrives, but the row is deleted only after the
        // answer, so the wait for two requests is not enough.
        ASSERT_TRUE(layer.WaitUntilIdle(std::chrono::seconds(15)));
    }
    EXPECT_EQ(StoredCount(), 0u) << "accepted messages are deleted";
    auto requests = server.Requests();
    // Sorting puts "/engage/" before "/track/", which fixes the indexes used below.
    std::sort(requests.begin(), requests.end()); // the two requests run in parallel
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], "/engage/?data=cHJvZmlsZQ==&ip=1");
    EXPECT_EQ(requests[1], "/track/?data=" + encoded + "&ip=1");

    // Python decodes the query as it arrived and writes the same event with its json module.
    const auto check = XqTest::RunPython(R"(
import base64, json, sys
text = base64.b64decode(sys.argv[1], validate=True).decode("utf-8")
event = json.loads(text)
assert text == json.dumps(event, indent=2, sort_keys=True, ensure_ascii=False), text
assert event["event"] == 'Caf\u00e9 "opened"'
p = event["properties"]
assert p["quote"] == 'a "b" \\ c' and p["nul"] == "x\0y" and p["control"] == "tab\there\x01"
assert p["list"] == [1.0, [], True, None] and p["Zeta"] == 0.1 and p["tildes"] == "~~~~~~~"
print("ok")
)",
                                         {DataOf(requests[1])});
    // A failed assertion in the script ends it before it prints, and its traceback shows up as the
    // message here.
    EXPECT_EQ(check.out, "ok\n") << check.err;
}

// Success means status 200 here: 202 and 204 halt the layer just as 500, a dropped connection and
// a closed port do.
TEST_F(PersistenceLayerThreaded, ARefusalOrFailureHaltsSendingAndKeepsTheMessages)
{
    struct Case {
        const char* status;
        bool closedPort;
    };
    // "drop": the server closes the connection unanswered, so a failure is seen to halt by the
    // request that is then not sent.
    for (const Case& c :
         {Case{"500", false}, Case{"204", false}, Case{"202", false}, Case{"drop", false}, Case{"200", true}}) {
        SCOPED_TRACE(c.status + std::string(c.closedPort ? " (closed port)" : ""));
        const XqTest::TempFolder caseFolder;
        const std::string db = caseFolder.Join("analytics.db");
        server.SetStatus(c.status);
        // The cases share one server and its list keeps growing, so counts are taken relative to
        // this one.
        const std::size_t before = server.Requests().size();
        // A port that nothing listens on: the request fails.
        const std::string url = c.closedPort ? "http://127.0.0.1:9" : server.BaseUrl();
        {
            MixpanelPersistenceLayer layer(url, db);
            layer.SendOrStoreMessage(MixpanelMessageType::Event, "first");
            ASSERT_TRUE(layer.WaitUntilIdle(std::chrono::seconds(15)));
            layer.SendOrStoreMessage(MixpanelMessageType::Event, "second");
            ASSERT_TRUE(layer.WaitUntilIdle(std::chrono::seconds(15)));
            // The first message makes the one request, or none that reaches this server when the
            // port is closed. The second is stored but not sent.
            EXPECT_EQ(server.Requests().size(), before + (c.closedPort ? 0 : 1))
                << "halted: nothing more is sent";
            EXPECT_EQ(StoredMessages(db).size(), 2u);
        }
        // A new layer on the same file sends what stayed, oldest first.
        server.SetStatus("200");
        {
            MixpanelPersistenceLayer layer(server.BaseUrl(), db);
            // Counts the refused request as well as the two that are sent again: 1 + 2 = 3, or 0 +
            // 2 = 2 for the closed port.
            ASSERT_TRUE(server.WaitForRequests(before + (c.closedPort ? 2 : 3)));
            ASSERT_TRUE(layer.WaitUntilIdle(std::chrono::seconds(15)));
        }
        EXPECT_TRUE(StoredMessages(db).empty());
        const auto requests = server.Requests();
        ASSERT_GE(requests.size(), 2u);
        // Looks at the end of the list, since the refused request and those of earlier cases come
        // before.
        EXPECT_EQ(requests[requests.size() - 2], "/track/?data=first&ip=1");
        EXPECT_EQ(requests.back(), "/track/?data=second&ip=1");
    }
}

TEST_F(PersistenceLayerThreaded, StartDiscardsOldMessagesAndSendsTheRestOneAtATimeInRowOrder)
{
    const std::int64_t now = Now();
    {
        auto database = MixpanelDatabase::Open(file);
        ASSERT_TRUE(database);
        // The limit is 432,000 s, which is 5 days of 86,400 s. A row of exactly that age stays and
        // one a second older is discarded.
        database->InsertMessage({MixpanelMessageType::Event, now - 432001, "too-old"});
        database->InsertMessage({MixpanelMessageType::Event, now - 432000, "just-kept"});
        for (int i = 0; i < 5; ++i)
            database->InsertMessage(
                {MixpanelMessageType::ProfileUpdate, now - 10 + i, "m" + std::to_string(i)});
    }
    {
        // The clock is frozen at the time the rows were made from; a real one could tick on and
        // push "just-kept" over the limit.
        MixpanelPersistenceLayer layer(server.BaseUrl(), file, [now] { return now; });
        ASSERT_TRUE(server.WaitForRequests(6));
        ASSERT_TRUE(layer.WaitUntilIdle(std::chrono::seconds(15)));
    }
    EXPECT_EQ(StoredCount(), 0u);
    EXPECT_FALSE(server.Overlapped()) << "one request at a time";
    // The order follows the rows across both message types, and "too-old" never reaches the
    // server.
    EXPECT_EQ(server.Requests(),
              (std::vector<std::string>{"/track/?data=just-kept&ip=1", "/engage/?data=m0&ip=1",
                                        "/engage/?data=m1&ip=1", "/engage/?data=m2&ip=1",
                                        "/engage/?data=m3&ip=1", "/engage/?data=m4&ip=1"}));
}

TEST_F(PersistenceLayerThreaded, DestroyingTheLayerCancelsTheRequestInFlightAndKeepsItsRow)
{
    // The server leaves requests unanswered, so the layers below are destroyed while theirs are
    // still out.
    server.SetStatus("hang");
    {
        MixpanelPersistenceLayer layer(server.BaseUrl(), file);
        layer.SendOrStoreMessage(MixpanelMessageType::Event, "in-flight");
        ASSERT_TRUE(server.WaitForRequests(1));
        layer.SendOrStoreMessage(MixpanelMessageType::Event, "second");
        // A new message does not wait for the one in flight, unlike stored rows, which go out one
        // after another.
        ASSERT_TRUE(server.WaitForRequests(2));
    }
    const auto kept = StoredMessages(file);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].data, "in-flight");

    {
        MixpanelPersistenceLayer layer(server.BaseUrl(), file);
        // The count includes the two requests of the first layer, so the third is the first one
        // from this layer.
        ASSERT_TRUE(server.WaitForRequests(3)); // the chain resends the oldest
        // Delete-all empties the table while that request is still out.
        layer.DeleteAllStoredMessages();
    }
    EXPECT_EQ(StoredCount(), 0u);
}

// With nothing to keep messages in, "a" is accepted, "b" is refused and halts the layer, and "c"
// is then dropped without a request.
TEST_F(PersistenceLayerThreaded, WithoutADatabaseEachMessageIsSentOnceAndLostWhenRefused)
{
    const auto idle = std::chrono::seconds(15);
    {
        MixpanelPersistenceLayer layer(server.BaseUrl(), std::nullopt);
        layer.SendOrStoreMessage(MixpanelMessageType::Event, "a");
        ASSERT_TRUE(layer.WaitUntilIdle(idle));
        server.SetStatus("500");
        layer.SendOrStoreMessage(MixpanelMessageType::Event, "b");
        ASSERT_TRUE(layer.WaitUntilIdle(idle));
        layer.SendOrStoreMessage(MixpanelMessageType::Event, "c");
        ASSERT_TRUE(layer.WaitUntilIdle(idle));
    }
    server.SetStatus("200");
    {
        // A new layer would resend whatever had been kept; the list below still ends with "b", so
        // nothing was.
        MixpanelPersistenceLayer layer(server.BaseUrl(), std::nullopt);
        ASSERT_TRUE(layer.WaitUntilIdle(idle));
    }
    EXPECT_EQ(server.Requests(), (std::vector<std::string>{"/track/?data=a&ip=1", "/track/?data=b&ip=1"}));
}

// A database that cannot be opened does not fail the construction; the layer sends without one.
TEST_F(PersistenceLayerThreaded, AnUnopenableDatabaseStillSends)
{
    MixpanelPersistenceLayer layer(server.BaseUrl(), folder.Join("no/such/folder/analytics.db"));
    layer.SendOrStoreMessage(MixpanelMessageType::Event, "z");
    ASSERT_TRUE(layer.WaitUntilIdle(std::chrono::seconds(15)));
    EXPECT_EQ(server.Requests().front(), "/track/?data=z&ip=1");
}

TEST_F(PersistenceLayerThreaded, StoredDataThatMakesNoValidAddressHaltsWithoutARequest)
{
    {
        auto database = MixpanelDatabase::Open(file);
        ASSERT_TRUE(database);
        // Spaces, '#', a control character and braces cannot stand in the query as they are, and
        // the layer does not escape the data.
        database->InsertMessage({MixpanelMessageType::Event, Now(), "not base64 #\x01 {}"});
    }
    {
        MixpanelPersistenceLayer layer(server.BaseUrl(), file);
        ASSERT_TRUE(layer.WaitUntilIdle(std::chrono::seconds(15)));
        layer.SendOrStoreMessage(MixpanelMessageType::Event, "later");
        ASSERT_TRUE(layer.WaitUntilIdle(std::chrono::seconds(15)));
    }
    // The text after << is evaluated only when the check fails, and then the list has a first
    // element.
    EXPECT_TRUE(server.Requests().empty()) << server.Requests().front();
    // The halt outlasts the bad row: "later" is a sound message, yet it too is only stored.
    EXPECT_EQ(StoredCount(), 2u);
}

// An unusable address shows when the layer is built, not at its first send.
TEST(MixpanelPersistenceLayerAddress, AnAddressTheClientRefusesFailsTheConstruction)
{
    for (const char* address : {"not an address", "ftp://127.0.0.1", ""})
        EXPECT_ANY_THROW(MixpanelPersistenceLayer(address, std::nullopt)) << address;
}
