/*
 * Checks how analytics events become Mixpanel payloads, how the account id is read from a tracking
 * file, and how the dispatcher completes events and routes them to two destinations. The encoding
 * tests undo the Base64 and look at the text or at the parsed JSON. Tests that build a dispatcher
 * first point the public folder at a temporary one, because the account id comes from there. The
 * routing test hands in its own layers and reads back what two local servers received, while the
 * last test uses the process-wide layers, whose files are fixed by their first use.
 */
#include "XqBase/common/Base64.h"
#include "analytics/AnalyticsIdentity.h"
#include "analytics/MixpanelAnalyticsDispatcher.h"
#include "analytics/MixpanelPersistenceLayer.h"
#include "analytics/tests/AnalyticsTestSupport.h"
#include "tools/testsupport/EnvScope.h"
#include "tools/testsupport/IsolatedRegistry.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <limits>
#include <set>

using namespace Analytics;
using AnalyticsTest::DataOf;
using AnalyticsTest::TrackServer;

namespace {

std::string Decode(const MixpanelEncodedData& encoded)
{
    // A payload that is not Base64 becomes empty text here, and the parse in DecodeJson then
    // throws, so a bad encoding still fails the test.
    const auto bytes = Util::Base64Decode<char>(encoded);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

nlohmann::json DecodeJson(const MixpanelEncodedData& encoded)
{
    return nlohmann::json::parse(Decode(encoded));
}

// A tick is 100 ns, so 10,000,000 ticks make one second and 17,000,000,009,000,000 ticks are
// 1,700,000,000.9 s after 1970.
PropertyTimePoint TicksSince1970(std::int64_t ticks)
{
    return PropertyTimePoint(PropertyTimePoint::duration(ticks));
}

// A public documents folder of the test's own, holding Halvorn/tracking.json when given text.
class PublicFolder {
public:
    // With nullopt the folder stays empty, so a test can lay out its own entry at the tracking
    // file's path.
    explicit PublicFolder(const std::optional<std::string>& tracking)
        : scope_("XDG_PUBLICSHARE_DIR", folder_.Path())
    {
        if (tracking) {
            std::filesystem::create_directories(folder_.Join("Halvorn"));
            // The temporary stream closes at the end of the statement, so the text is on disk
            // before a test reads it.
            std::ofstream(folder_.Join("Halvorn/tracking.json"), std::ios::binary) << *tracking;
        }
    }
    std::string Join(const std::string& name) const { return folder_.Join(name); }

private:
    // Must stay declared before scope_: members are built in this order, and scope_ takes its path
    // from folder_. Destruction runs in reverse, so the folder outlives the variable's scope.
    XqTest::TempFolder folder_;
    XqTest::EnvScope scope_;
};

} // namespace

TEST(MixpanelEncoding, TextIsWhatPythonsJsonModuleWritesForTheSameMessage)
{
    // The properties are listed out of order so that sorting shows. The length 12 of "escapes"
    // takes in the literal's terminating NUL after its 11 written characters, so a NUL has to be
    // escaped too.
    TrackedEvent event{"\xe2\x9c\x93 Started",
                       {{"whole", 3.0},
                        {"fraction", 0.1},
                        {"huge", 1e300},
                        {"negative", -2.5e-7},
                        {"flag", false},
                        {"empty list", PropertyList{}},
                        {"nested", PropertyList{PropertyList{1.0, "x"}, nullptr}},
                        {"escapes", std::string("\"\\/\b\f\n\r\t\x01\x1f\x7f", 12)},
                        {"unicode", "\xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xb5"},
                        {"when", TicksSince1970(17'000'000'009'000'000)},
                        {"Capital", "c"},
                        {"$insert_id", "i"}}};
    // Python parses this text and writes it again with sorted keys and an indent of 2. The two can
    // be equal only if the encoder already used Python's layout, escapes and number forms.
    const std::string text = Decode(EncodeMixpanelMessage(MakeMixpanelEventMessage(event)));
    const auto python = XqTest::RunPython(
        "import json, sys\n"
        "text = sys.stdin.buffer.read().decode('utf-8')\n"
        "sys.stdout.write(json.dumps(json.loads(text), indent=2, sort_keys=True, ensure_ascii=False))\n",
        {}, text);
    ASSERT_EQ(python.exitCode, 0) << python.err;
    EXPECT_EQ(text, python.out);
    // The comparison above cannot see a lost ".0": Python would read 3 as an integer and write 3
    // again. The time needs its own check as well, since a wrong date would pass through Python as
    // an ordinary string.
    EXPECT_NE(text.find("\"whole\": 3.0"), std::string::npos);
    EXPECT_NE(text.find("\"when\": \"2023-11-14T22:13:20\""), std::string::npos);
    EXPECT_NE(text.find("\"empty list\": []"), std::string::npos);
    // Keys sort by character code, not alphabetically without case: '$' is 0x24, 'C' is 0x43 and
    // 'e' is 0x65.
    EXPECT_LT(text.find("$insert_id"), text.find("Capital"));
    EXPECT_LT(text.find("Capital"), text.find("empty list"));

    const std::string profile = Decode(
        EncodeMixpanelMessage(MakeMixpanelProfileMessage("id", "tok", "$set", "Last", TicksSince1970(0))));
    EXPECT_EQ(profile,
              "{\n  \"$distinct_id\": \"id\",\n  \"$set\": {\n    \"Last\": \"1970-01-01T00:00:00\"\n"
              "  },\n  \"$token\": \"tok\"\n}");
}

TEST(MixpanelEncoding, NonFiniteNumbersAreNullAndBrokenUtf8IsReplaced)
{
    // JSON has no form for NaN or infinity. The byte 0xff can never occur in UTF-8, and 0xc3 opens
    // a two-byte sequence that the string ends before completing; each becomes one U+FFFD, the
    // bytes ef bf bd.
    TrackedEvent event{"bad \xff name",
                       {{"nan", std::numeric_limits<double>::quiet_NaN()},
                        {"inf", -std::numeric_limits<double>::infinity()},
                        {"bytes", "a\xc3"}}};
    const auto json = DecodeJson(EncodeMixpanelMessage(MakeMixpanelEventMessage(event)));
    EXPECT_TRUE(json["properties"]["nan"].is_null());
    EXPECT_TRUE(json["properties"]["inf"].is_null());
    EXPECT_EQ(json["event"], "bad \xef\xbf\xbd name");
    EXPECT_EQ(json["properties"]["bytes"], "a\xef\xbf\xbd");
}

TEST(MixpanelEncoding, TimeTextTruncatesTowardZero)
{
    // The negative cases tell truncation from rounding down: -5,000,000 ticks are -0.5 s and
    // become second 0, where rounding down would give 23:59:59 of the day before. Likewise -1.5 s
    // becomes -1, not -2. The later cases cover the leap day of a century year divisible by 400
    // and the last second with a four-digit year.
    const std::pair<std::int64_t, const char*> cases[] = {
        {17'000'000'009'000'000, "2023-11-14T22:13:20"}, // 1,700,000,000.9 s: never rounded up
        {-5'000'000, "1970-01-01T00:00:00"},             // half a second before 1970
        {-15'000'000, "1969-12-31T23:59:59"},
        {9'517'824'000'000'000, "2000-02-29T00:00:00"},
        {253'402'300'799'0'000'000, "9999-12-31T23:59:59"},
    };
    for (const auto& [ticks, text] : cases)
        EXPECT_EQ(FormatMixpanelTime(TicksSince1970(ticks)), text) << ticks;
}

TEST(MixpanelEncoding, InsertIdsAreSixteenCharactersOfTheAlphabet)
{
    auto next = CreateMixpanelInsertIDGenerator();
    auto other = CreateMixpanelInsertIDGenerator();
    std::set<std::string> seen;
    std::set<char> characters;
    for (int i = 0; i < 500; ++i) {
        const std::string id = next();
        ASSERT_EQ(id.size(), 16u);
        ASSERT_TRUE(std::all_of(id.begin(), id.end(), [](char c) { return std::isalnum(c); })) << id;
        seen.insert(id);
        characters.insert(id.begin(), id.end());
    }
    EXPECT_EQ(seen.size(), 500u);
    // All 26 + 26 + 10 letters and digits must turn up. The 500 ids hold 8,000 characters, about
    // 129 for each of the 62, so a missing one points to a wrong alphabet and not to chance.
    EXPECT_EQ(characters.size(), 62u);
    EXPECT_FALSE(seen.count(other())) << "each generator has its own seed";
}

// Two kinds of failure are kept apart: a file that is absent, too large, a folder or a link gives
// nullopt, while a file that is read but has unusable content throws.
TEST(MixpanelTrackingFile, AccountIdOnlyFromAWellFormedSmallFile)
{
    {
        const PublicFolder folder(R"({"halvorn-id": "acct-42", "other": [1, 2]})");
        EXPECT_EQ(ReadHalvornAccountId(), "acct-42");
        EXPECT_EQ(MixpanelAnalyticsDispatcher(nullptr, nullptr, "", "").GetAccountId(), "acct-42");
    }
    {
        const PublicFolder folder(std::nullopt);
        EXPECT_EQ(ReadHalvornAccountId(), std::nullopt);
    }
    {
        // The text is well-formed JSON of 70,018 bytes, so its size alone can be the reason that
        // no id comes back.
        const PublicFolder folder(R"({"halvorn-id": ")" + std::string(70000, 'x') + "\"}");
        EXPECT_EQ(ReadHalvornAccountId(), std::nullopt) << "larger than the file can be";
    }
    // In turn: no JSON at all, no id key, an id that is a number, an array in place of the object,
    // and an id of 300 characters in a file small enough to be read.
    for (const std::string& bad :
         std::vector<std::string>{"not json", "{\"other\": 1}", "{\"halvorn-id\": 7}", "[\"halvorn-id\"]",
                                  "{\"halvorn-id\": \"" + std::string(300, 'y') + "\"}"}) {
        const PublicFolder folder(bad);
        EXPECT_ANY_THROW(ReadHalvornAccountId()) << bad;
        // The dispatcher is built all the same, without an account id.
        EXPECT_EQ(MixpanelAnalyticsDispatcher(nullptr, nullptr, "", "").GetAccountId(), std::nullopt) << bad;
    }
    {
        const PublicFolder folder(std::nullopt);
        // Makes tracking.json itself a folder, so the path exists but is no regular file.
        std::filesystem::create_directories(folder.Join("Halvorn/tracking.json"));
        EXPECT_EQ(ReadHalvornAccountId(), std::nullopt) << "a folder is not read";
    }
    {
        // Another user's link, even to a well-formed file, is not followed.
        const PublicFolder folder(std::nullopt);
        std::filesystem::create_directories(folder.Join("Halvorn"));
        std::ofstream(folder.Join("elsewhere.json"), std::ios::binary) << R"({"halvorn-id": "theirs"})";
        std::filesystem::create_symlink(folder.Join("elsewhere.json"), folder.Join("Halvorn/tracking.json"));
        EXPECT_EQ(ReadHalvornAccountId(), std::nullopt) << "a link is not followed";
    }
}

TEST(MixpanelDispatcherThreaded, WithoutLayersTheEventIsCompletedButNothingIsQueued)
{
    const PublicFolder folder(std::nullopt);
    MixpanelAnalyticsDispatcher dispatcher(nullptr, nullptr, "user-1", "0123456789abcdef0123456789abcdef");
    TrackedEvent event{"E", {{"time", 5.0}, {"token", "old"}, {"$insert_id", "old"}, {"kept", true}}};
    const double before = static_cast<double>(std::time(nullptr));
    // SendEvent completes the caller's own event in place, which is why the properties can be
    // checked afterwards without any layer.
    dispatcher.SendEvent(event);
    auto& p = event.properties;
    EXPECT_EQ(std::get<std::string>(p["token"]), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(std::get<std::string>(p["$insert_id"]).size(), 16u);
    const double time = std::get<double>(p["time"]);
    // The event came with time 5.0, so this holds only if the dispatcher replaced it. Both sides
    // are whole seconds, so an event sent within the same second still passes.
    EXPECT_GE(time, before);
    EXPECT_EQ(time, std::floor(time));
    EXPECT_EQ(std::get<std::string>(p["halvorn_id"]), "");
    EXPECT_TRUE(std::get<bool>(p["kept"]));
    // The properties that differ between the two destinations do not show up in the caller's
    // event.
    EXPECT_FALSE(p.count("distinct_id"));
    EXPECT_FALSE(p.count("Hashing"));
    // Neither call has a layer to work on; the test passes if both return normally.
    dispatcher.SendProfileUpdate("name", 1.0);
    dispatcher.DeleteAllStoredMessages();
}

TEST(MixpanelDispatcherThreaded, BothDestinationsGetTheEventUnderTheirOwnIdentity)
{
    XqTest::IsolatedRegistryRoots();
    // One server for each destination, so the server that received a request tells where it was
    // sent.
    const TrackServer mainServer, secondaryServer;
    if (!mainServer.IsRunning() || !secondaryServer.IsRunning())
        GTEST_SKIP() << "the local Python HTTP servers did not start";
    const PublicFolder folder(R"({"halvorn-id": "acct-7"})");
    const XqTest::TempFolder queues;
    auto mainLayer =
        std::make_shared<MixpanelPersistenceLayer>(mainServer.BaseUrl(), queues.Join("analytics.db"));
    auto secondaryLayer =
        std::make_shared<MixpanelPersistenceLayer>(secondaryServer.BaseUrl(), queues.Join("altAnalytics.db"));
    const auto identity = SelectDistinctId(); // the shared id exists now, so the dispatcher picks the same
    {
        MixpanelAnalyticsDispatcher dispatcher(mainLayer, secondaryLayer, "user-1", "tok");
        // Values the caller set under the dispatcher's own names must lose to the dispatcher's.
        TrackedEvent event{"Opened", {{"distinct_id", "spoofed"}, {"token", "spoofed"}}};
        dispatcher.SendEvent(event);
        MixpanelAnalyticsDispatcher anonymous(mainLayer, secondaryLayer, "", "tok");
        TrackedEvent second{"Closed", {}};
        anonymous.SendEvent(second);
        dispatcher.SendProfileUpdate("Plan", TicksSince1970(0));
        // The request lists are read further down, so both layers must have finished sending
        // first.
        ASSERT_TRUE(mainLayer->WaitUntilIdle(std::chrono::seconds(15)));
        ASSERT_TRUE(secondaryLayer->WaitUntilIdle(std::chrono::seconds(15)));
    }
    auto mainRequests = mainServer.Requests();
    auto secondaryRequests = secondaryServer.Requests();
    // Keyed by event name or by user, because requests can run in parallel and arrive in any
    // order.
    std::map<std::string, nlohmann::json> main, secondary, profile;
    for (const auto& path : mainRequests) {
        const auto json = DecodeJson(DataOf(path));
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the path begins with the prefix.
        if (path.rfind("/engage/", 0) == 0)
            profile[json["$distinct_id"]] = json;
        else
            main[json["event"]] = json["properties"];
    }
    for (const auto& path : secondaryRequests) {
        ASSERT_EQ(path.rfind("/track/", 0), 0u) << "profile updates stay on the main destination";
        const auto json = DecodeJson(DataOf(path));
        secondary[json["event"]] = json["properties"];
    }
    ASSERT_EQ(main.size(), 2u);
    ASSERT_EQ(secondary.size(), 2u);

    const auto& m = main["Opened"];
    const auto& s = secondary["Opened"];
    EXPECT_EQ(m["distinct_id"], "user-1");
    EXPECT_FALSE(m.contains("Hashing"));
    EXPECT_FALSE(m.contains("korvane_id"));
    // The secondary destination gets the shared identity: the second half of the pair is the id
    // and the first half goes into Hashing. The real user id moves to korvane_id.
    EXPECT_EQ(s["distinct_id"], identity.second);
    EXPECT_EQ(s["Hashing"], identity.first);
    EXPECT_EQ(s["korvane_id"], "user-1");
    // The insert id and the time are made once per event, not once per destination, so both copies
    // can be matched to each other.
    for (const char* shared : {"$insert_id", "time", "token", "halvorn_id"})
        EXPECT_EQ(m[shared], s[shared]) << shared;
    EXPECT_EQ(m["halvorn_id"], "acct-7");
    EXPECT_EQ(m["token"], "tok");

    EXPECT_EQ(main["Closed"]["distinct_id"], "");
    EXPECT_FALSE(secondary["Closed"].contains("korvane_id"));
    EXPECT_NE(main["Closed"]["$insert_id"], m["$insert_id"]);

    ASSERT_EQ(profile.size(), 1u);
    EXPECT_EQ(profile["user-1"]["$set"]["Plan"], "1970-01-01T00:00:00");
    EXPECT_EQ(profile["user-1"]["$token"], "tok");
    // Only events are given a time; a profile update carries just the property it sets.
    EXPECT_FALSE(profile["user-1"]["$set"].contains("time"));
}

// Needs to be the first user of the process-wide layers: an earlier use in the same process would
// have fixed other paths.
TEST(MixpanelDispatcherThreaded, TheSharedLayersKeepTheFilesOfTheirFirstUse)
{
    XqTest::IsolatedRegistryRoots();
    const PublicFolder publicFolder(std::nullopt);
    // The slots live as long as the process: their first use is this test's first run.
    static const XqTest::TempFolder first;
    // Unlike the static folder, this one is new when the test is repeated, so b is never the file
    // the slots hold on to.
    const XqTest::TempFolder second;
    const std::filesystem::path a = first.Join("analytics.db"), b = second.Join("analytics.db");
    {
        MixpanelAnalyticsDispatcher one(a, "u", "t");
        MixpanelAnalyticsDispatcher two(b, "u", "t");
        EXPECT_EQ(one.GetMainLayer(), two.GetMainLayer());
        EXPECT_EQ(one.GetSecondaryLayer(), two.GetSecondaryLayer());
        EXPECT_EQ(two.GetMainLayer()->GetDatabasePath(), a);
        // The secondary queue lies beside the main one, in the folder of the first path and not of
        // b.
        EXPECT_EQ(two.GetSecondaryLayer()->GetDatabasePath(), first.Join("altAnalytics.db"));
    }
    // Rebuilt after the last holder went: still on the first file.
    MixpanelAnalyticsDispatcher three(b, "u", "t");
    EXPECT_EQ(three.GetMainLayer()->GetDatabasePath(), a);
    EXPECT_EQ(three.GetSecondaryLayer()->GetDatabasePath(), first.Join("altAnalytics.db"));
    // Without a path the layer is built with no database.
    EXPECT_EQ(OpenPersistenceLayer(std::nullopt)->GetDatabasePath(), std::nullopt);
}
