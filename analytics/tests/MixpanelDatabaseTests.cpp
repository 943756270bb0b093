/*
 * Checks the SQLite message queue through its public calls: storing, reading in order, deleting
 * and refusing unusable files. Each test works on a file in its own temporary folder, and the
 * first closes and reopens the database to show that rows outlive the object.
 */
#include "analytics/MixpanelDatabase.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace Analytics;
using Message = MixpanelDatabase::Message;

namespace {

std::vector<std::int64_t> Ids(MixpanelDatabase& database)
{
    // Collects ids in the order the database visits the rows; the limit of 100 is far above what
    // these tests store.
    std::vector<std::int64_t> ids;
    database.ForEachMessage([&](std::int64_t id, Message) { ids.push_back(id); }, 100);
    return ids;
}

} // namespace

TEST(MixpanelDatabase, HostileTextsAreStoredIntactAndSurviveReopening)
{
    const XqTest::TempFolder folder;
    const std::string file = folder.Join("analytics.db");
    // Each text would break a careless way of storing it: SQL pasted together, strings that end at
    // a NUL, a check for UTF-8, or placeholders expanded inside the data.
    const std::vector<Message> messages = {
        {MixpanelMessageType::Event, 100, "plain"},
        {MixpanelMessageType::ProfileUpdate, 200, "it's \"quoted\"'); DROP TABLE messages_v1; --"},
        {MixpanelMessageType::Event, 300, std::string("nul\0byte", 8)},
        {MixpanelMessageType::Event, 400, "\xff\xfe not UTF-8 \xc3"},
        {MixpanelMessageType::Event, 500, "?1 ?2 ?3 %s"},
    };
    {
        auto database = MixpanelDatabase::Open(file);
        ASSERT_TRUE(database);
        std::optional<std::int64_t> last;
        for (const Message& m : messages) {
            const auto id = database->InsertMessage(m);
            ASSERT_TRUE(id);
            if (last) {
                // Ids must rise strictly, because reading in row order then means oldest first.
                EXPECT_GT(*id, *last);
            }
            last = id;
        }
    }
    auto database = MixpanelDatabase::Open(file);
    ASSERT_TRUE(database);
    const auto stored = GetMessages(*database, 100);
    ASSERT_EQ(stored.size(), messages.size());
    for (std::size_t i = 0; i < messages.size(); ++i) {
        EXPECT_EQ(stored[i].type, messages[i].type);
        EXPECT_EQ(stored[i].time, messages[i].time);
        EXPECT_EQ(stored[i].data, messages[i].data) << i;
    }
    EXPECT_EQ(GetMessages(*database, 2).size(), 2u);
    const auto first = GetOneMessage(*database);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->first, Ids(*database).front());
    EXPECT_EQ(first->second.data, "plain");
}

TEST(MixpanelDatabase, DeletionsByIdByAgeAndAll)
{
    const XqTest::TempFolder folder;
    auto database = MixpanelDatabase::Open(folder.Join("analytics.db"));
    ASSERT_TRUE(database);
    for (std::int64_t time : {10, 20, 30, 40})
        database->InsertMessage({MixpanelMessageType::Event, time, std::to_string(time)});
    auto ids = Ids(*database);

    // ids[1] is the row with time 20, so rows 10, 30 and 40 remain for the deletion by age.
    database->DeleteMessage(ids[1]);
    database->DeleteMessage(12345);        // absent: nothing happens
    database->DeleteMessagesOlderThan(30); // 10 goes, 30 (not older) stays
    const auto left = GetMessages(*database, 10);
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].time, 30);
    EXPECT_EQ(left[1].time, 40);

    // The 0 is not a count of deleted rows, as two were still stored.
    EXPECT_EQ(database->DeleteAllMessages(), 0);
    EXPECT_TRUE(GetMessages(*database, 10).empty());
    EXPECT_FALSE(GetOneMessage(*database));
}

TEST(MixpanelDatabase, OpeningFailsWithoutAUsableFile)
{
    const XqTest::TempFolder folder;
    // Opening does not create the missing parent folder.
    EXPECT_FALSE(MixpanelDatabase::Open(folder.Join("missing/analytics.db")));
    const std::string notADatabase = folder.Join("text.db");
    std::ofstream(notADatabase)
        << "this is not an SQLite file, but it is long enough to be looked at............";
    // SQLite looks at a file's content only once it has to read it, so Open must get as far as a
    // real access to notice this.
    EXPECT_FALSE(MixpanelDatabase::Open(notADatabase));
}
