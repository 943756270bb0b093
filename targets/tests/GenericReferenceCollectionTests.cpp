/*
 * Exercises the collection that keeps reference records as .xqoref files, one per record and named
 * after it. Most tests use Stored, which fills a temporary folder, opens a collection over it and
 * counts change notifications; others build a collection with its own options. Files are also
 * written behind the collection's back, because its list is a snapshot that follows the disk only
 * after a refresh. Add, Remove and Rename bring the list up to date themselves. The tests
 * therefore check three things together: the returned name, the list and the files on disk. The
 * last test lets several collections add to one folder at once.
 */
#include "controller/Trackable.h"
#include "targets/GenericReferenceCollection.h"
#include "targets/TargetCurveEncoding.h"
#include "tools/testsupport/EnvScope.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/TempFolder.h"

#include "TargetTestSupport.h"
#include <gtest/gtest.h>

#include <barrier>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

namespace GenericReferenceCollectionTests {

namespace fs = std::filesystem;
using Referencing::ReferenceCollection;
using Referencing::ReferenceData;
using Referencing::ReferenceMetadata;
using Names = std::vector<std::string>;

namespace {

FolderPath Folder(const std::string& text)
{
    return FolderPath(XqCore::Private::String(text));
}

// The stream is a temporary that closes at the end of the statement, so the bytes can be read back
// at once. An existing file is replaced.
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A missing file reads as empty, so a comparison with known content also proves that the file is
// there.
std::vector<std::uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A record as the analysis makes one: a curve, no identity, no metadata.
std::shared_ptr<const ReferenceData> NewRecord(float level = -3.0f)
{
    ReferenceData record;
    // Both points get the same level, which serves as a mark: tests read magnitudesSmoothed[0] to
    // see which record came back.
    record.targetCurve.emplace().frequencies = {100.0f, 1000.0f};
    record.targetCurve->magnitudesSmoothed = {level, level};
    return std::make_shared<const ReferenceData>(record);
}

// A folder that does not exist counts as empty. The names are sorted because directory iteration
// has no fixed order, and comparisons with a list would otherwise depend on the file system.
Names FilesIn(const std::string& folder)
{
    Names out;
    if (fs::exists(folder)) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            out.push_back(entry.path().filename().string());
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// A temporary main folder holding the given record files, and the collection of the user's kind
// over it, made after the files.
struct Stored {
    // The order of these members matters: main is built from temp, and since members are destroyed
    // in reverse, the collection goes before the temporary folder does.
    XqTest::TempFolder temp;
    std::string main = temp.Join("Reference Targets");
    std::shared_ptr<ReferenceCollection> collection;
    int namesChanged = 0;
    Trackable tracker;

    explicit Stored(const Names& records = {})
    {
        fs::create_directories(main);
        for (const std::string& name : records) {
            Put(name);
        }
        // The collection is made once the files exist, so its first list already holds them. The
        // counter is connected afterwards and so sees only later changes. The callback holds this,
        // so a Stored has to stay where it was built.
        collection = Referencing::MakeUserReferenceCollection(Folder(main));
        collection->GetValueChangedSignal().Connect(tracker, [this](const Names&) { ++namesChanged; });
    }
    // Writes straight to disk without telling the collection, as another program would. The list
    // does not change until something refreshes it.
    void Put(const std::string& name, const ReferenceData& record = *NewRecord()) const
    {
        WriteBytes(main + "/" + name + ".xqoref", Plumbline::EncodeTargetCurve(record));
    }
    std::string File(const std::string& name) const { return main + "/" + name + ".xqoref"; }
    Names Listed() const { return collection->GetValue(); }
};

TEST(ReferenceCollection, UniqueNames)
{
    struct Case {
        const char* requested;
        Names taken;
        const char* expected;
    };
    // A free name is returned as it is, even when numbered forms exist. A taken one gets the
    // highest number in use plus one, so "Mix 2" and "Mix 7" lead to "Mix 8" and the gap is not
    // filled. Leading zeros and extra blanks still count as a number; a minus sign, trailing
    // letters or a missing blank do not. Numbering starts at 2, which is also what follows "Mix
    // 1".
    const std::vector<Case> cases = {
        {"Mix", {}, "Mix"},
        {"Mix", {"Mix 2"}, "Mix"},
        {"Mix", {"Mix"}, "Mix 2"},
        {"Mix", {"Mix", "Mix 2", "Mix 7"}, "Mix 8"},
        {"Mix", {"Mix", "Mix 03"}, "Mix 4"},
        {"Mix", {"Mix", "Mix  5"}, "Mix 6"},
        {"Mix", {"Mix", "Mix 1"}, "Mix 2"},
        {"Mix", {"Mix", "Mix -9", "Mix 5b", "Mix x", "Mixer 5", "Mix5"}, "Mix 2"},
        // Another letter case is the same file on some file systems: taken, and its numbers count.
        {"Mix", {"mix"}, "Mix 2"},
        {"Mix", {"MIX", "mix 4"}, "Mix 5"},
        {"", {""}, " 2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Referencing::MakeUniqueReferenceName(c.requested, c.taken), c.expected) << c.requested;
    }
}

TEST(ReferenceCollection, AddStoresUnderCleanedUniqueNames)
{
    Stored s({"A-B", "Mix", "Mix 2", "Mix 7"});
    const auto before = ReadBytes(s.File("A-B"));
    struct Case {
        const char* requested;
        const char* stored;
    };
    // The cases build on each other, since each add leaves a file behind. Characters such as the
    // slash, colon, question mark and tab become "-" before uniqueness is decided, so "A/B" meets
    // the existing "A-B" and gets a 2. After "Mix 8" is stored, "mix" counts it despite the letter
    // case and becomes "mix 9".
    for (const Case& c : std::vector<Case>{{"A/B", "A-B 2"},
                                           {"A:B?", "A-B-"},
                                           {"Mix", "Mix 8"},
                                           {"mix", "mix 9"},
                                           {"New\tone", "New-one"}}) {
        const int notified = s.namesChanged;
        EXPECT_EQ(s.collection->Add(c.requested, NewRecord()), c.stored) << c.requested;
        EXPECT_TRUE(fs::is_regular_file(s.File(c.stored))) << c.requested;
        EXPECT_EQ(s.namesChanged, notified + 1) << "one refresh per add";
    }
    // The file whose name was already taken must keep its bytes: an add never replaces it.
    EXPECT_EQ(ReadBytes(s.File("A-B")), before);
    // The extension takes part in the order. A blank and "-" sort before the dot of ".xqoref", so
    // "A-B 2" and "A-B-" come before "A-B", and capitals come before small letters.
    EXPECT_EQ(s.Listed(),
              (Names{"A-B 2", "A-B-", "A-B", "Mix 2", "Mix 7", "Mix 8", "Mix", "New-one", "mix 9"}))
        << "in the byte order of the file names";
}

// The number goes on even where the name fills the file name limit.
TEST(ReferenceCollection, LongNamesKeepTheirNumberWithinTheLimit)
{
    Stored s;
    // The name is cut to 248 characters, which with the seven of ".xqoref" makes 255. When a
    // number is needed the stem shrinks to 227, leaving room for a blank and 20 digits. Cutting
    // after the number was appended would drop it, and repeated adds would then collide.
    const std::string requested(300, 'n');
    const std::string stem(227, 'n'); // leaves room for a blank and any 64-bit number
    EXPECT_EQ(s.collection->Add(requested, NewRecord()), std::string(248, 'n'));
    EXPECT_EQ(s.collection->Add(requested, NewRecord()), stem + " 2");
    EXPECT_EQ(s.collection->Add(requested, NewRecord()), stem + " 3");
    EXPECT_EQ(s.collection->Add(stem, NewRecord()), stem) << "the stem itself is still free";
    EXPECT_EQ(FilesIn(s.main).size(), 4u);
}

// The file is the record's plain msgpack form, read here by an independent unpacker.
TEST(ReferenceCollection, AddedFileHoldsIdentityAndMetadata)
{
    Stored s;
    const auto record = NewRecord();
    // Taken before the add, so the creation time in the file can be compared with it, with five
    // seconds of tolerance.
    const auto start = std::chrono::system_clock::now();
    ASSERT_EQ(s.collection->Add("Mine", record), "Mine");
    EXPECT_FALSE(record->uuid || record->metadata) << "the caller's record is left as it was";

    const auto python = XqTest::RunPython(R"(
import sys, msgpack
m = msgpack.unpackb(open(sys.argv[1], "rb").read())
print(len(m), list(m)[0], len(m["uuid"]["bytes"]), m["metadata"]["analyzer"],
      m["metadata"]["created"].seconds, m["metadata"]["pellmarFavorited"], m["targetCurve"]["frequencies"])
)",
                                          {s.File("Mine")});
    ASSERT_EQ(python.exitCode, 0) << python.err;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(start.time_since_epoch()).count();
    std::istringstream fields(python.out);
    std::size_t keys = 0, uuidBytes = 0;
    std::string first, analyzer, favourite, frequencies;
    long long created = 0;
    // The first six values contain no blanks and can be read as words. The frequency list does
    // contain one, so getline takes the rest of the line, including the blank in front of it.
    fields >> keys >> first >> uuidBytes >> analyzer >> created >> favourite;
    std::getline(fields, frequencies);
    // All 13 keys are present although this record sets only a few fields, so unset fields are
    // written as well; the favourite flag likewise appears as None.
    EXPECT_EQ(keys, 13u);
    EXPECT_EQ(first, "targetCurve");
    EXPECT_EQ(uuidBytes, 16u);
    EXPECT_EQ(analyzer, "vlt");
    EXPECT_NEAR(static_cast<double>(created), static_cast<double>(seconds), 5.0);
    EXPECT_EQ(favourite, "None");
    // Whole-numbered frequencies are stored as integers, which is why Python prints 100 and not
    // 100.0.
    EXPECT_EQ(frequencies, " [100, 1000]");

    // A record that has identity and metadata keeps both; a second add gets its own identity.
    const auto stored = s.collection->Get("Mine");
    ASSERT_TRUE(stored && stored->uuid && stored->metadata);
    ASSERT_EQ(s.collection->Add("Copy", stored), "Copy");
    EXPECT_EQ(*s.collection->Get("Copy"), *stored);
    // The name "Mine" is taken by now, so the record is fetched under whatever name the add
    // returned. The source record still has no identity, so this add has to create a new one.
    const auto other = s.collection->Get(*s.collection->Add("Mine", record));
    ASSERT_TRUE(other && other->uuid);
    EXPECT_NE(other->uuid, stored->uuid);
}

TEST(ReferenceCollection, RefreshOrderAndFiltering)
{
    // The empty name is a real case: its file is called just ".xqoref".
    Stored s({"b", "a b", "a", "a.b", "", "x"});
    for (const char* other : {"x.XQOREF", "x.xqoref.bak", "notes.txt"}) {
        WriteBytes(s.main + "/" + other, Plumbline::EncodeTargetCurve(*NewRecord()));
    }
    // A directory with the right ending must not be listed as a record.
    fs::create_directory(s.main + "/y.xqoref");
    // The word "targetCurve" alone is not enough: "array" contains it and is left out, just like
    // "no curve", which lacks it.
    WriteBytes(s.File("no curve"), {0x81, 0xa1, 'a', 0x01});
    WriteBytes(s.File("array"), {0x91, 0xab, 't', 'a', 'r', 'g', 'e', 't', 'C', 'u', 'r', 'v', 'e'});
    // The content is a valid record, yet the file is not listed. Its name contains a tab, which
    // Add would have replaced with "-".
    WriteBytes(s.File("tab\tname"), Plumbline::EncodeTargetCurve(*NewRecord()));
    // The check looks only at the keys: this one is listed though it does not decode.
    WriteBytes(s.File("curve only"),
               {0x81, 0xab, 't', 'a', 'r', 'g', 'e', 't', 'C', 'u', 'r', 'v', 'e', 0x05});
    s.collection->Refresh();

    // Sorted by whole file names, so "a.b.xqoref" comes before "a.xqoref": after the shared "a."
    // the "b" is compared with the "x" of the extension.
    EXPECT_EQ(s.Listed(), (Names{"", "a b", "a.b", "a", "b", "curve only", "x"}));
    EXPECT_EQ(s.collection->Get("curve only"), nullptr);
    EXPECT_EQ(s.collection->Get("no curve"), nullptr);
    ASSERT_NE(s.collection->Get("a.b"), nullptr);
    EXPECT_EQ(*s.collection->Get("a.b"), *NewRecord());

    // Unlisted files still hold their names.
    EXPECT_EQ(s.collection->Add("no curve", NewRecord()), "no curve 2");
    EXPECT_EQ(ReadBytes(s.File("no curve")), (std::vector<std::uint8_t>{0x81, 0xa1, 'a', 0x01}));

    // An unchanged folder notifies nobody.
    const int notified = s.namesChanged;
    s.collection->Refresh();
    EXPECT_EQ(s.namesChanged, notified);
}

TEST(ReferenceCollection, RenameMovesTheRecordAndKeepsItsIdentity)
{
    Stored s({"Mix"});
    ASSERT_EQ(s.collection->Add("Old", NewRecord(-7.0f)), "Old");
    const auto original = s.collection->Get("Old");

    std::vector<Names> seen;
    // Records each list as it is announced, so the order of steps inside a rename becomes visible.
    s.collection->GetValueChangedSignal().Connect(s.tracker,
                                                  [&](const Names& names) { seen.push_back(names); });
    EXPECT_EQ(s.collection->Rename("Old", "Mix"), "Mix 2");
    EXPECT_FALSE(fs::exists(s.File("Old")));
    const auto moved = s.collection->Get("Mix 2");
    ASSERT_TRUE(moved);
    EXPECT_EQ(*moved, *original);
    // Two announcements: first with both names, then without the old one. The new file is stored
    // before the old one is removed, so there is no moment at which the record is missing from the
    // list.
    EXPECT_EQ(seen, (std::vector<Names>{{"Mix 2", "Mix", "Old"}, {"Mix 2", "Mix"}}));

    const auto before = FilesIn(s.main);
    // Renaming to the same name or from an unknown one returns nullopt and leaves the files alone.
    EXPECT_EQ(s.collection->Rename("Mix 2", "Mix 2"), std::nullopt);
    EXPECT_EQ(s.collection->Rename("Nobody", "Other"), std::nullopt);
    EXPECT_EQ(s.collection->Add("A-B", NewRecord()), "A-B");
    EXPECT_EQ(s.collection->Rename("A-B", "A/B"), std::nullopt) << "cleans to the old name";
    EXPECT_EQ(FilesIn(s.main), (Names{"A-B.xqoref", "Mix 2.xqoref", "Mix.xqoref"}));

    // Letter case alone: the record is never stored over itself, so nothing is lost.
    EXPECT_EQ(s.collection->Rename("Mix", "MIX"), "MIX 3");
    EXPECT_EQ(s.Listed(), (Names{"A-B", "MIX 3", "Mix 2"}));
}

TEST(ReferenceCollection, RemoveOnlyWhatTheLastRefreshListed)
{
    Stored s({"Kept", "Gone"});
    EXPECT_TRUE(s.collection->Remove("Gone"));
    EXPECT_FALSE(fs::exists(s.File("Gone")));
    EXPECT_EQ(s.Listed(), Names{"Kept"});
    EXPECT_FALSE(s.collection->Remove("Gone"));
    EXPECT_FALSE(s.collection->Remove("kept")) << "case matters";

    // Stored after the last refresh, so the collection does not know it yet. Remove refuses, and a
    // file that the user has never seen in the list survives.
    s.Put("Late");
    EXPECT_FALSE(s.collection->Remove("Late"));
    EXPECT_TRUE(fs::exists(s.File("Late")));
}

// Names of further folders: read, counted as taken, hidden by the main folder, removed where they lie.
TEST(ReferenceCollection, AdditionalFolders)
{
    XqTest::TempFolder temp;
    const std::string main = temp.Join("main"), extra = temp.Join("extra");
    fs::create_directories(main);
    fs::create_directories(extra);
    // The three levels differ so that the checks below can tell which folder a record was read
    // from.
    WriteBytes(main + "/Both.xqoref", Plumbline::EncodeTargetCurve(*NewRecord(-1.0f)));
    WriteBytes(extra + "/Both.xqoref", Plumbline::EncodeTargetCurve(*NewRecord(-2.0f)));
    WriteBytes(extra + "/Elsewhere.xqoref", Plumbline::EncodeTargetCurve(*NewRecord(-3.0f)));
    ReferenceCollection::Options options;
    options.additionalFolders = {Folder(extra)};
    // Supplies an analyzer name for records without metadata, depending on the folder they lie in.
    // For the main folder it returns nullopt, and the metadata of "Both" stays empty.
    options.analyzerForFolder = [&](const FolderPath& folder) -> std::optional<std::string> {
        return folder == Folder(extra) ? std::optional<std::string>("older") : std::nullopt;
    };
    ReferenceCollection collection(Folder(main), options);

    EXPECT_EQ(collection.GetValue(), (Names{"Both", "Elsewhere"}));
    EXPECT_EQ(collection.Get("Both")->targetCurve->magnitudesSmoothed[0], -1.0f);
    EXPECT_FALSE(collection.Get("Both")->metadata);
    EXPECT_EQ(collection.Get("Elsewhere")->metadata,
              (ReferenceMetadata{"older", std::nullopt, std::nullopt}));

    // The name is taken in the further folder, which forces the number, but the new file goes into
    // the main folder.
    EXPECT_EQ(collection.Add("Elsewhere", NewRecord()), "Elsewhere 2");
    EXPECT_TRUE(fs::exists(main + "/Elsewhere 2.xqoref"));
    // Removes only the copy in the main folder, which was the one listed. The copy in the further
    // folder then appears under the same name.
    ASSERT_TRUE(collection.Remove("Both"));
    EXPECT_TRUE(fs::exists(extra + "/Both.xqoref"));
    EXPECT_EQ(collection.Get("Both")->targetCurve->magnitudesSmoothed[0], -2.0f) << "no longer hidden";
    ASSERT_TRUE(collection.Remove("Elsewhere"));
    EXPECT_FALSE(fs::exists(extra + "/Elsewhere.xqoref"));
}

TEST(ReferenceCollection, GetFallsBackToTheGivenDecoder)
{
    XqTest::TempFolder temp;
    WriteBytes(temp.Join("odd.xqoref"), {'o', 'd', 'd'});
    WriteBytes(temp.Join("good.xqoref"), Plumbline::EncodeTargetCurve(*NewRecord(-4.0f)));
    int asked = 0;
    ReferenceCollection::Options options;
    // Accepts exactly the three-byte file and counts its calls, so the test can tell when it is
    // consulted.
    options.fallbackDecoder = [&](std::span<const std::byte> bytes) -> std::optional<ReferenceData> {
        ++asked;
        if (bytes.size() != 3) {
            return std::nullopt;
        }
        return *NewRecord(-9.0f);
    };
    ReferenceCollection collection(Folder(temp.Path()), options);
    EXPECT_EQ(collection.GetValue(), (Names{"good", "odd"})) << "no check: every file is listed";
    EXPECT_EQ(collection.Get("odd")->targetCurve->magnitudesSmoothed[0], -9.0f);
    EXPECT_EQ(collection.Get("good")->targetCurve->magnitudesSmoothed[0], -4.0f);
    // One call in total: listing did not ask it, and neither did "good", which the normal decoder
    // could read. It comes into play only after that decoder has failed.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(collection.Get("missing"), nullptr);
}

TEST(ReferenceCollection, MetadataParametersFollowTheFiles)
{
    Stored s;
    ASSERT_EQ(s.collection->Add("Fav", NewRecord()), "Fav");
    // The pointer is kept through the rest of the test. The collection must go on using this one
    // object for "Fav", because listeners are attached to it.
    Referencing::ReferenceCollection::MetadataParam* param = s.collection->GetMetadataParam("Fav");
    ASSERT_NE(param, nullptr);
    EXPECT_EQ(s.collection->GetMetadataParam("Nobody"), nullptr);
    int changes = 0;
    param->GetValueChangedSignal().Connect(s.tracker,
                                           [&](const std::optional<ReferenceMetadata>&) { ++changes; });

    // Starts from the current value so that the analyzer and creation time set by Add are carried
    // along; only the favourite flag changes.
    ReferenceMetadata favourite = *param->GetValue();
    favourite.pellmarFavorited = true;
    EXPECT_EQ(s.collection->SetMetadata("Fav", favourite), favourite);
    EXPECT_EQ(s.collection->Get("Fav")->metadata, favourite);
    EXPECT_EQ(param->GetValue(), favourite);
    EXPECT_EQ(changes, 1);

    // The same again rewrites the file but changes no value; refreshing keeps the one parameter.
    const auto fileBefore = ReadBytes(s.File("Fav"));
    EXPECT_EQ(s.collection->SetMetadata("Fav", favourite), favourite);
    s.collection->Refresh();
    EXPECT_EQ(changes, 1);
    // A refresh updates the existing parameter instead of replacing it. A new object would leave
    // the listener attached to one that no longer changes.
    EXPECT_EQ(s.collection->GetMetadataParam("Fav"), param);
    EXPECT_EQ(ReadBytes(s.File("Fav")), fileBefore);

    // A change made by another instance reaches the parameter at the next refresh.
    ReferenceData edited = *s.collection->Get("Fav");
    edited.metadata->pellmarFavorited = false;
    s.Put("Fav", edited);
    s.collection->Refresh();
    EXPECT_EQ(param->GetValue()->pellmarFavorited, false);
    EXPECT_EQ(changes, 2);

    EXPECT_EQ(s.collection->SetMetadata("Nobody", favourite), std::nullopt);
    ASSERT_TRUE(s.collection->Remove("Fav"));
    // Even after the record is gone the same parameter is returned, so holders of the pointer are
    // not left with a dangling one.
    EXPECT_EQ(s.collection->GetMetadataParam("Fav"), param) << "kept for its listeners";
}

// A folder that cannot be made (a file lies in its path, which stops root as well as anyone)
// stores nothing and changes nothing.
TEST(ReferenceCollection, FailedAddChangesNothing)
{
    XqTest::TempFolder temp;
    // A plain file stands where a parent directory would be needed, so creating "blocker/targets"
    // fails.
    WriteBytes(temp.Join("blocker"), {1});
    const auto collection = Referencing::MakeUserReferenceCollection(Folder(temp.Join("blocker/targets")));
    int notified = 0;
    Trackable tracker;
    collection->GetValueChangedSignal().Connect(tracker, [&](const Names&) { ++notified; });
    // This form returns the reason for the failure, whereas Add reduces the same failure to
    // nullopt.
    const auto added = collection->AddReportingError("Mix", NewRecord());
    ASSERT_FALSE(added);
    EXPECT_FALSE(added.error().GetFormattedMessage().IsEmpty());
    EXPECT_EQ(collection->Add("Mix", NewRecord()), std::nullopt);
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(FilesIn(temp.Path()), Names{"blocker"});

    // A collection without a folder can be made, but it has nowhere to store a record.
    EXPECT_EQ(Referencing::MakeUserReferenceCollection(FolderPath())->Add("Mix", NewRecord()), std::nullopt);
}

TEST(ReferenceCollection, TheUsersFolderIsUnderDocuments)
{
    XqTest::TempFolder temp;
    fs::create_directories(temp.Join("home"));
    const XqTest::EnvScope home("HOME", temp.Join("home"));
    // Points at a folder that is never created, so the documents setting of the person running the
    // test cannot influence the result.
    const XqTest::EnvScope config("XDG_CONFIG_HOME", temp.Join("config"));
    {
        // Limited to this block, so that the checks after it run without the variable set here and
        // fall back to the home folder.
        const XqTest::EnvScope documents("XDG_DOCUMENTS_DIR", temp.Join("docs"));
        EXPECT_EQ(Referencing::GetReferenceTargetsFolder().GetRawString().StdString(),
                  temp.Join("docs/Korvane/Reference Targets/"));
    }
    // No documents folder configured or present: the usual one, made by the first add.
    EXPECT_EQ(Referencing::GetReferenceTargetsFolder().GetRawString().StdString(),
              temp.Join("home/Documents/Korvane/Reference Targets/"));
    const auto collection = Referencing::MakeUserReferenceCollection();
    // Making a collection over a missing folder is no error; the list is simply empty until the
    // first add creates the folder.
    EXPECT_TRUE(collection->GetValue().empty());
    ASSERT_EQ(collection->Add("First", NewRecord()), "First");
    EXPECT_TRUE(fs::is_regular_file(temp.Join("home/Documents/Korvane/Reference Targets/First.xqoref")));
}

// Instances in several hosts add one name at once, each through its own collection: every record
// gets a file of its own.
TEST(ReferenceCollectionThreaded, SimultaneousAddsOfOneNameGetDistinctFiles)
{
    XqTest::TempFolder temp;
    // The folder is not created here, so the threads also compete to make it.
    const std::string main = temp.Join("targets");
    constexpr int kInstances = 6;
    std::vector<std::shared_ptr<ReferenceCollection>> collections;
    for (int i = 0; i < kInstances; ++i) {
        collections.push_back(Referencing::MakeUserReferenceCollection(Folder(main)));
    }
    // Sized in advance, so each thread writes only its own element and needs no lock. The barrier
    // lets the adds begin together, which makes a clash over the name likely.
    std::vector<std::optional<std::string>> stored(kInstances);
    std::barrier start(kInstances);
    std::vector<std::thread> threads;
    for (int i = 0; i < kInstances; ++i) {
        // The index is captured by value because the loop goes on changing it. Each thread stores
        // its own level, from 0 down to -5, as a mark of its record.
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            stored[i] = collections[i]->Add("Mix", NewRecord(static_cast<float>(-i)));
        });
    }
    // Joined before the assertions, since a failing ASSERT returns from the test and destroying a
    // running thread would end the whole program.
    for (std::thread& t : threads) {
        t.join();
    }
    std::set<std::string> names;
    std::set<float> levels;
    // The first collection listed the folder after its own add and may have missed later ones, so
    // it has to look again before Get can find them all.
    collections[0]->Refresh();
    for (const auto& name : stored) {
        ASSERT_TRUE(name);
        names.insert(*name);
        const auto record = collections[0]->Get(*name);
        ASSERT_TRUE(record) << *name;
        levels.insert(record->targetCurve->magnitudesSmoothed[0]);
    }
    EXPECT_EQ(names.size(), static_cast<std::size_t>(kInstances));
    // Distinct names alone would not reveal a lost record; six distinct levels show that each file
    // still holds what its own thread wrote. The file count then rules out leftovers from the
    // attempts.
    EXPECT_EQ(levels.size(), static_cast<std::size_t>(kInstances)) << "no record was written over another";
    EXPECT_EQ(FilesIn(main).size(), static_cast<std::size_t>(kInstances));
}

} // namespace

} // namespace GenericReferenceCollectionTests
