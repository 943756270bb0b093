/*
 * Exercises storing reference records as files on a real file system: saving, loading, listing,
 * reserving and removing them by name. A requested name is first turned into a stored name, which
 * gains the .xqoref extension and is placed directly in the given folder. Loading hands back the
 * encoded bytes, so the tests compare them with the encoder's output or just their length. Tests
 * that touch the disk work in their own temporary folder and inspect it independently through
 * std::filesystem.
 */
#include "targets/ReferenceFiles.h"

#include "TargetTestSupport.h"
#include "targets/TargetCurveEncoding.h"
#include "tools/testsupport/TempFolder.h"

#include "tools/testsupport/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using Referencing::ReferenceData;

namespace {

FolderPath Folder(const std::string& text)
{
    return FolderPath(XqCore::Private::String(text));
}

// Creates the file or truncates an existing one, so a second call replaces the content. The
// temporary stream closes at the end of the statement, which flushes the bytes before the caller
// looks at the file.
void Touch(const std::string& path, const std::string& content = "")
{
    std::ofstream(path, std::ios::binary) << content;
}

// Returns paths relative to root, directories included, so a count of the result covers subfolders
// too. Sorting is needed because directory iteration has no specified order. The root must exist,
// or the iterator throws.
std::vector<std::string> FilesBelow(const std::string& root)
{
    std::vector<std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        out.push_back(fs::relative(entry.path(), root).string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(ReferenceFiles, SaveLoadRemoveThroughTheDefaultDelegate)
{
    XqTest::TempFolder temp;
    const auto delegate = Referencing::detail::getDefaultDelegate<ReferenceData>();
    const FolderPath folder = Folder(temp.Join("Korvane/Reference Targets"));

    EXPECT_TRUE(delegate.list(folder).empty());
    EXPECT_FALSE(fs::exists(temp.Join("Korvane"))); // listing creates nothing

    const ReferenceData record = TargetTest::FilledRecord();
    ASSERT_TRUE(delegate.save(record, "Mine", folder)); // makes the folder and its parents
    auto loaded = delegate.load("Mine", folder);
    ASSERT_TRUE(loaded);
    // Load does not decode: the result must equal the encoder's bytes for the same record.
    EXPECT_EQ(loaded.value(), Plumbline::EncodeTargetCurve(record));

    // Saving again replaces the file with exactly the new encoding.
    ASSERT_TRUE(delegate.save(ReferenceData{}, "Mine", folder));
    loaded = delegate.load("Mine", folder);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded.value().size(), 209u);
    EXPECT_EQ(loaded.value().front(), 0x8d);
    EXPECT_EQ(FilesBelow(temp.Join("Korvane/Reference Targets")), std::vector<std::string>{"Mine.xqoref"});

    ASSERT_TRUE(delegate.remove("Mine", folder));
    // Removing a name that is already gone is reported as an error, not treated as success.
    const auto removedAgain = delegate.remove("Mine", folder);
    ASSERT_FALSE(removedAgain);
    EXPECT_EQ(removedAgain.error().GetCode(), 6);
    EXPECT_EQ(removedAgain.error().GetMessageFormat().StdString(), "Remove failed");
    const auto missing = delegate.load("Mine", folder);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().GetMessageFormat().StdString(), "Error opening file");
}

// The extension match is exact and case-sensitive, and a bare .xqoref file counts as a record with
// an empty name. The fixtures pop and Pop need a case-sensitive file system to exist side by side.
TEST(ReferenceFiles, ListingKeepsOnlyRecordFiles)
{
    XqTest::TempFolder temp;
    for (const char* name : {"pop.xqoref", "Pop.xqoref", "x.XQOREF", "x.xqoref.bak", "notes.txt", ".xqoref",
                             "a.b.xqoref", "xqoref", ".save1.tmp"}) {
        Touch(temp.Join(name));
    }
    // A directory with the right extension must not be listed, and the record inside it must not
    // appear either, since listing does not descend.
    fs::create_directory(temp.Join("y.xqoref"));
    Touch(temp.Join("y.xqoref/inner.xqoref"));
    const FolderPath folder = Folder(temp.Path());
    // The order is by byte value, so the empty name comes first and uppercase Pop precedes a.b and
    // pop.
    EXPECT_EQ(Referencing::ListReferenceFiles(folder), (std::vector<std::string>{"", "Pop", "a.b", "pop"}));
    Touch(temp.Join(".xqoref"), "empty name");
    Touch(temp.Join("a.b.xqoref"), "dotted");
    const auto emptyName = Referencing::LoadReferenceFile("", folder);
    const auto dotted = Referencing::LoadReferenceFile("a.b", folder);
    ASSERT_TRUE(emptyName && dotted);
    EXPECT_EQ(std::string(emptyName.value().begin(), emptyName.value().end()), "empty name");
    EXPECT_EQ(std::string(dotted.value().begin(), dotted.value().end()), "dotted");
}

TEST(ReferenceFiles, RequestedNamesBecomeStoredNames)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Mix: final?", "Mix- final-"},
        {"a/b\\c:d*e?f\"g<h>i|j", "a-b-c-d-e-f-g-h-i-j"},
        {"line\nbreak", "line-break"},
        {"Plain name", "Plain name"},
        {"", ""},
    };
    for (const auto& [requested, stored] : cases) {
        EXPECT_EQ(Referencing::SanitizeReferenceName(requested), stored) << requested;
        // Sanitizing twice must change nothing, so a name taken from a listing can be passed back
        // in and still reach the same file.
        EXPECT_EQ(Referencing::SanitizeReferenceName(stored), stored) << "a stored name stays as it is";
    }
    EXPECT_EQ(Referencing::SanitizeReferenceName(std::string(300, 'x')).size(), Referencing::MaxReferenceNameBytes);

    EXPECT_TRUE(Referencing::IsReferenceFile("a.b.xqoref"));
    EXPECT_TRUE(Referencing::IsReferenceFile(".xqoref"));
    for (const char* other : {"x.XQOREF", "x.xqoref.bak", "xqoref", "notes.txt", ""}) {
        EXPECT_FALSE(Referencing::IsReferenceFile(other)) << other;
    }
    const FolderPath folder = Folder("/data/targets");
    EXPECT_EQ(Referencing::MakeReferenceFilePath("My Target", folder).GetRawString().StdString(),
              "/data/targets/My Target.xqoref");
    // The extension is appended even when the name already ends with it. Stripping it once from
    // the file name therefore gives back x.xqoref, the name that was asked for.
    EXPECT_EQ(Referencing::MakeReferenceFilePath("x.xqoref", folder).GetRawString().StdString(),
              "/data/targets/x.xqoref.xqoref");
    EXPECT_EQ(Referencing::MakeFilePathInFolder(Folder("/data/./a//b/"), "take 1.wav").GetRawString().StdString(),
              "/data/a/b/take 1.wav");

    XqTest::TempFolder temp;
    Touch(temp.Join("b.wav"));
    Touch(temp.Join("a.txt"));
    fs::create_directory(temp.Join("sub.wav"));
    // Unlike the record listing, this one keeps extensions and accepts any file type, but it still
    // skips directories such as sub.wav.
    EXPECT_EQ(Referencing::ListFolderFiles(Folder(temp.Path())), (std::vector<std::string>{"a.txt", "b.wav"}));
    EXPECT_TRUE(Referencing::ListFolderFiles(Folder(temp.Join("missing"))).empty());
}

// Names come from the user: whatever they hold, the file lands directly in the folder.
TEST(ReferenceFiles, HostileNamesStayInTheFolder)
{
    XqTest::TempFolder temp;
    fs::create_directory(temp.Join("targets"));
    const FolderPath folder = Folder(temp.Join("targets"));
    // The explicit length 3 keeps the embedded zero byte; without it the string would end after
    // the first letter.
    const std::string nul("a\0b", 3);
    const std::string longName(300, 'n');
    std::string longUtf8;
    // Two bytes are added per pass, so the loop stops at 260 bytes. The cut at 248 is even and
    // falls between characters, leaving 124 whole ones.
    while (longUtf8.size() < 260) {
        longUtf8 += "\xc3\xa9"; // é
    }
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"../escaped", "..-escaped.xqoref"},
        {"../../etc/x", "..-..-etc-x.xqoref"},
        {"/abs/path", "-abs-path.xqoref"},
        {"sub/name", "sub-name.xqoref"},
        {"back\\slash", "back-slash.xqoref"},
        {nul, "a-b.xqoref"},
        {"tab\tline\nbell\adel\177", "tab-line-bell-del-.xqoref"},
        {".", "..xqoref"},
        {"..", "...xqoref"},
        {longName, std::string(248, 'n') + ".xqoref"},
        {longUtf8, longUtf8.substr(0, 248) + ".xqoref"},
    };
    for (const auto& [name, file] : cases) {
        SCOPED_TRACE(file);
        EXPECT_EQ(Referencing::MakeReferenceFileName(name) + ".xqoref", file);
        EXPECT_LE(file.size(), 255u);
        ASSERT_TRUE(Referencing::SaveReferenceFile(ReferenceData{}, name, folder));
        EXPECT_TRUE(fs::is_regular_file(temp.Join("targets/" + file)));
        // Loading takes the raw name, not the stored one, so it must apply the same conversion as
        // saving to find the file.
        EXPECT_TRUE(Referencing::LoadReferenceFile(name, folder));
    }
    // Nothing was written outside the folder, and no temporary was left behind.
    EXPECT_EQ(FilesBelow(temp.Path()).size(), cases.size() + 1);
    EXPECT_EQ(Referencing::ListReferenceFiles(folder).size(), cases.size());
    ASSERT_TRUE(Referencing::RemoveReferenceFile("../escaped", folder));
    EXPECT_FALSE(fs::exists(temp.Join("targets/..-escaped.xqoref")));
}

// A save that cannot finish (here: the file size limit, as a full disk would) leaves the previous
// file whole and no temporary file behind.
TEST(ReferenceFiles, FailedSaveKeepsThePreviousFile)
{
    XqTest::TempFolder temp;
    const FolderPath folder = Folder(temp.Path());
    ASSERT_TRUE(Referencing::SaveReferenceFile(ReferenceData{}, "Kept", folder));
    const std::vector<std::uint8_t> before = Referencing::LoadReferenceFile("Kept", folder).value();
    ReferenceData big;
    // The 100,000 floats occupy 400,000 bytes in memory, far above the 4096-byte limit set below,
    // whereas the record saved first takes only 209 bytes on disk.
    big.targetCurve.emplace().frequencies.assign(100'000, 0.25f);
    {
        // The limit lives only inside this block, so the checks after it run once the guard is
        // destroyed.
        const XqTest::FileSizeLimit limit(4096);
        EXPECT_FALSE(Referencing::SaveReferenceFile(big, "Kept", folder));
    }
    EXPECT_EQ(Referencing::LoadReferenceFile("Kept", folder).value(), before);
    EXPECT_EQ(FilesBelow(temp.Path()), std::vector<std::string>{"Kept.xqoref"});
}

// A file far too large for a record is refused before it is read (a sparse file: no disk used).
TEST(ReferenceFiles, OversizedFilesAreNotRead)
{
    XqTest::TempFolder temp;
    const FolderPath folder = Folder(temp.Path());
    Touch(temp.Join("Huge.xqoref"));
    // One byte over the maximum is the smallest size that has to be refused.
    fs::resize_file(temp.Join("Huge.xqoref"), Referencing::MaxReferenceFileBytes + 1);
    const auto huge = Referencing::LoadReferenceFile("Huge", folder);
    ASSERT_FALSE(huge);
    EXPECT_EQ(huge.error().GetMessageFormat().StdString(), "File too large");
    fs::resize_file(temp.Join("Huge.xqoref"), 3);
    // Three bytes are no complete record, yet they load, because only the size is checked here and
    // not the content.
    EXPECT_EQ(Referencing::LoadReferenceFile("Huge", folder).value().size(), 3u);
}

TEST(ReferenceFiles, NewNamesAreReservedExclusively)
{
    XqTest::TempFolder temp;
    const FolderPath folder = Folder(temp.Join("new"));
    const auto first = Referencing::ReserveReferenceFile("Mine", folder);
    // A name already taken is not an error: the call succeeds and carries false, so callers must
    // check both the result and its value.
    const auto second = Referencing::ReserveReferenceFile("Mine", folder);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first.value());
    EXPECT_FALSE(second.value());
    EXPECT_EQ(Referencing::ListReferenceFiles(folder), std::vector<std::string>{"Mine"});
    // The reservation already shows up in the listing as a file, and a normal save then replaces
    // it with the full encoding.
    ASSERT_TRUE(Referencing::SaveReferenceFile(ReferenceData{}, "Mine", folder));
    EXPECT_EQ(Referencing::LoadReferenceFile("Mine", folder).value().size(), 209u);
}

} // namespace
