/*
 * Checks the folder tree model on real temporary folders and compares its sort order and rows with
 * a second implementation in Python. Names and rows cross to and from the script as hex lines, so
 * spaces and non-ASCII bytes cannot upset the line format. A scan is a snapshot: a test that adds
 * files on disk after SetRootFolder must ask for a rescan before the nodes show them, and two
 * tests check just that. ExplorerTree therefore builds its folders before an explorer sees them.
 */
#include "canvas/composite/FileExplorer.h"

#include "tools/testsupport/ConfiguredPaths.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using UI::FileExplorer;
using UI::FileExplorerNode;
using UI::FileExplorerRow;
using XqCore::Private::String;

// The loop variable has to be unsigned: as a signed char, the byte 0xC3 would be negative and
// index before the digits. Here c >> 4 is 12 and c & 15 is 3, which gives "c3".
std::string Hex(const std::string& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Takes two digits at a time; the i + 1 bound drops a lone last digit instead of converting half a
// byte. std::stoi throws when a pair holds no number, which fails the test.
std::string Unhex(const std::string& hex)
{
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// Decodes one hex line per entry and keeps the order. Blank lines are skipped, so a caller that
// expects an empty entry must put it back.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            out.push_back(Unhex(line));
    return out;
}

std::string Oracle() { return std::string(XqTest::TestDir()) + "/natural_order.py"; }

// ASSERT_EQ returns from this helper alone, so a failed mkdir marks the test as failed but the
// caller runs on. mkdir makes one level and fails on an existing path, so parents must come first.
void MakeFolder(const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path; }
void MakeFile(const std::string& path) { std::ofstream(path) << "x"; }

TEST(FileExplorerNaturalOrder, AgreesWithTheRuleWrittenInPython)
{
    // The stated cases, then random names of digits, zeros, superscripts, letters of both cases,
    // punctuation and non-ASCII letters.
    std::vector<std::string> names{"file9", "file10", "a7", "a007", "a8", "Zeta", "alpha", "2mix", "Amix", "x1",
                                   "x!", "", "\xC3\xA9t\xC3\xA9", "at", "x000", "x0", "7", "07", "007", "1a", "a1"};
    std::mt19937 rng(99);
    const std::vector<std::string> pieces{"0", "00", "1", "9", "10", "\xC2\xB2", "\xC2\xBD", "a", "B", "b", " ",
                                          "-", "\xC3\xA9", "z", "Z", "."};
    for (int i = 0; i < 400; ++i) {
        std::string n;
        // k starts at 0 to 4 and counts down to 0, so a name gets one to five pieces and none of
        // the random names is empty. The expected list relies on this when it adds back a single
        // empty name.
        for (int k = static_cast<int>(rng() % 5); k >= 0; --k)
            n += pieces[rng() % pieces.size()];
        names.push_back(n);
    }
    std::string input;
    for (const auto& n : names)
        input += (n.empty() ? std::string("") : Hex(n)) + "\n";
    // An empty name travels as a blank line, which the oracle's split drops: add it back.
    const XqTest::PythonResult r = XqTest::RunPythonFile(Oracle(), {"sort"}, input);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> expected{""};
    for (const auto& n : Lines(r.out))
        expected.push_back(n);

    std::vector<String> sorted;
    for (const auto& n : names)
        sorted.push_back(String(n));
    FileExplorerNode::SortFolderNames(sorted);
    ASSERT_EQ(sorted.size(), expected.size());
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        // Names equal under the order may come in either order.
        if (sorted[i].StdString() != expected[i]) {
            // Neither name may be less than the other, which is what equal means for this order. A
            // plain string comparison would fail on ties that the two sorts broke differently.
            EXPECT_FALSE(FileExplorerNode::NaturalLess(sorted[i], String(expected[i])));
            EXPECT_FALSE(FileExplorerNode::NaturalLess(String(expected[i]), sorted[i]));
        }
    }

    struct Pair {
        const char* less;
        const char* more;
    };
    // The pairs are tried in both directions. They fix that numbers go by value (9 before 10),
    // equal values by fewer zeros (a7 before a007, which still precedes a8), capitals before small
    // letters, digits before punctuation, and a non-ASCII letter after the digits but before a.
    for (const Pair& p : {Pair{"file9", "file10"}, Pair{"a7", "a007"}, Pair{"a007", "a8"}, Pair{"Zeta", "alpha"},
                          Pair{"2mix", "Amix"}, Pair{"x1", "x!"}, Pair{"", "a"}, Pair{"\xC3\xA9", "a"},
                          Pair{"x0", "x000"}, Pair{"7", "07"}, Pair{"1a", "a1"}, Pair{"9", "\xC3\xA9"}}) {
        EXPECT_TRUE(FileExplorerNode::NaturalLess(String(p.less), String(p.more))) << p.less << " " << p.more;
        EXPECT_FALSE(FileExplorerNode::NaturalLess(String(p.more), String(p.less))) << p.less << " " << p.more;
    }
    // Files ignore case where folder names do not: Zeta comes before alpha in the pairs above and
    // after it here.
    std::vector<FileExplorerNode::FileEntry> files{{String("/f/Zeta.xml"), String("Zeta.xml")},
                                                   {String("/f/alpha.xml"), String("alpha.xml")}};
    FileExplorerNode::SortFileEntries(files);
    EXPECT_EQ(files[0].name.StdString(), "alpha.xml");
}

// A tree with spaces, non-ASCII names, case twins, dot files and a '|' in a folder name.
struct ExplorerTree {
    XqTest::TempFolder temp;
    std::string root;

    // Parents stand before their children in the list because MakeFolder makes one level at a
    // time. Mix and mix must be separate folders, so the tree needs a case-sensitive file system;
    // elsewhere the second mkdir would fail.
    ExplorerTree()
    {
        root = temp.Join("root");
        MakeFolder(root);
        for (const char* f : {"Mix", "mix", "take 10", "take 2", "\xC3\xA9t\xC3\xA9", "a|b", ".hidden", "Mix/inner",
                              "mix/deep", "mix/deep/deeper"})
            MakeFolder(root + "/" + f);
        for (const char* f : {"a.xml", "b.XML", "c.txt", "d", "File3.xml", "file10.xml", "file2.xml", ".dot.xml",
                              "Mix/song one.xml", "mix/deep/x.xml", "a|b/p|q.xml", "\xC3\xA9t\xC3\xA9/\xC3\xA0.xml"})
            MakeFile(root + "/" + f);
        // Outside the root: must never change.
        MakeFolder(temp.Join("outside"));
        MakeFile(temp.Join("outside/keep.xml"));
    }
};

// Flattens a row to depth, F or f, the entries flag, name and path. A folder row at depth 2
// without entries, named a with path /p/a, becomes "2 F 0 a /p/a". The script's lines are compared
// with this text, so both must change together.
std::vector<std::string> RowLines(const std::vector<FileExplorerRow>& rows)
{
    std::vector<std::string> out;
    for (const auto& r : rows) {
        std::string line = std::to_string(r.depth);
        line.append(r.isFolder ? " F " : " f ").append(r.hasEntries ? "1 " : "0 ");
        line.append(r.name.StdString()).append(" ").append(r.path.StdString());
        out.push_back(line);
    }
    return out;
}

TEST(FileExplorerModel, ExpandedTreeMatchesTheOracleOnARealFolder)
{
    ExplorerTree t;
    for (const char* filter : {".xml", ""}) {
        SCOPED_TRACE(filter);
        FileExplorer explorer;
        explorer.SetExtensionFilters(*filter ? std::vector<String>{String(filter)} : std::vector<String>{});
        // The root is passed with a trailing separator but the script gets it without one, so the
        // comparison also shows that row paths carry no doubled separator.
        explorer.SetRootFolder(String(t.root + "/"));
        std::vector<String> changed;
        // Folders start closed and AppendRows lists what is open, so the tree is expanded first;
        // otherwise the deeper rows would be missing from the comparison.
        EXPECT_TRUE(explorer.GetRoot().SetExpandedRecursive(String(t.root), true, changed));
        std::vector<FileExplorerRow> rows;
        explorer.AppendRows(rows);
        const XqTest::PythonResult r = XqTest::RunPythonFile(Oracle(), {"tree", t.root, filter});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(RowLines(rows), Lines(r.out));
    }
}

TEST(FileExplorerModel, FilterItemsAndCaseTwinsAreTwoFolders)
{
    ExplorerTree t;
    FileExplorer explorer;
    explorer.AddItem(String("Default"), nullptr, nullptr);
    explorer.AddItem(String("Recent"), nullptr, nullptr);
    std::vector<FileExplorerRow> rows;
    explorer.AppendRows(rows);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0].isItem && rows[1].isItem);
    EXPECT_EQ(rows[1].path.StdString(), "Recent");

    explorer.SetRootFolder(String(t.root));
    const FileExplorerNode& root = explorer.GetRoot();
    std::vector<std::string> files;
    for (const auto& f : root.files)
        files.push_back(f.name.StdString());
    // Case ignored for files; ".XML" is not ".xml"; dot files are listed unless hidden files are left out.
    EXPECT_EQ(files, (std::vector<std::string>{".dot.xml", "a.xml", "file2.xml", "File3.xml", "file10.xml"}));
    std::vector<String> folders;
    root.ListFolderNames(folders, false);
    std::vector<std::string> folderNames;
    for (const String& f : folders)
        folderNames.push_back(f.StdString());
    // Non-ASCII first, hidden folders listed, case kept apart, numbers by value.
    EXPECT_EQ(folderNames, (std::vector<std::string>{"\xC3\xA9t\xC3\xA9", ".hidden", "Mix", "a|b", "mix", "take 2",
                                                     "take 10"}));

    // Expanding "mix" leaves its twin "Mix" alone.
    std::vector<String> changed;
    ASSERT_TRUE(explorer.GetRoot().SetExpandedRecursive(String(t.root + "/mix"), true, changed));
    EXPECT_EQ(changed.size(), 3u);
    EXPECT_TRUE(root.children[*root.FindChild(String("mix"))].expanded);
    EXPECT_FALSE(root.children[*root.FindChild(String("Mix"))].expanded);
    std::vector<String> expanded;
    root.CollectExpanded(expanded);
    EXPECT_EQ(expanded.size(), 3u);

    // The same folder again (trailing separator) is not scanned again; in other case it is another folder.
    MakeFolder(t.root + "/later");
    explorer.SetRootFolder(String(t.root + "/"));
    // The folder made on disk a moment ago is still unknown, which shows that the second
    // SetRootFolder did not scan.
    EXPECT_FALSE(explorer.GetRoot().FindChild(String("later")));
    explorer.hideHiddenFiles = true;
    explorer.Rescan();
    EXPECT_TRUE(explorer.GetRoot().FindChild(String("later")));
    EXPECT_EQ(explorer.GetRoot().files.front().name.StdString(), "a.xml");
}

TEST(FileExplorerModel, DepthAndEntryLimits)
{
    XqTest::TempFolder temp;
    std::string path = temp.Path();
    for (int i = 1; i <= 10; ++i) {
        path.append("/d").append(std::to_string(i));
        MakeFolder(path);
        MakeFile(path + "/f.xml");
    }
    FileExplorer explorer;
    explorer.SetRootFolder(String(temp.Path()));
    const FileExplorerNode* node = &explorer.GetRoot();
    int deepest = 0;
    // Each folder has a single child, so following the first one reaches the end of the chain. It
    // stops at d9: that folder still lists its own f.xml, but d10 gets no node.
    while (!node->children.empty()) {
        node = &node->children.front();
        deepest = node->depth;
    }
    EXPECT_EQ(deepest, 9);
    EXPECT_EQ(node->files.size(), 1u);
    EXPECT_FALSE(node->path->StdString().find("//") != std::string::npos);

    XqTest::TempFolder many;
    for (int i = 0; i < 12000; ++i)
        MakeFile(many.Join(std::string("f").append(std::to_string(i)).append(".xml")));
    FileExplorer big;
    big.SetRootFolder(String(many.Path()));
    EXPECT_EQ(big.GetRoot().files.size(), 9999u);
    std::vector<FileExplorerRow> rows;
    big.AppendRows(rows);
    EXPECT_EQ(rows.size(), 9999u); // the files of one folder are not cut at the row limit
}

TEST(FileExplorerModel, NewFoldersAreNumberedAndNeverAnExistingPath)
{
    XqTest::TempFolder temp;
    MakeFolder(temp.Join("New Folder"));
    MakeFolder(temp.Join("New Folder 2"));
    const auto made = FileExplorer::CreateFolder(String(temp.Path() + "/"));
    ASSERT_TRUE(made.has_value());
    // The plain name and number 2 are taken, so the first free number is 3; numbering starts at 2,
    // not 1.
    EXPECT_EQ(made->StdString(), temp.Join("New Folder 3"));
    struct stat st {};
    EXPECT_EQ(::stat(temp.Join("New Folder 3").c_str(), &st), 0);

    FileExplorer explorer;
    MakeFile(temp.Join("take.xml"));
    // The name is given without an extension, yet take.xml counts as taken: the extension is part
    // of the check, and the number goes in front of it.
    EXPECT_EQ(explorer.MakeUniqueFilePath(FolderPath(String(temp.Path())), String("take")).GetRawString().StdString(),
              temp.Join("take 2.xml"));

    XqTest::TempFolder full;
    MakeFolder(full.Join("x"));
    // Together with x itself this uses up the names as far as x 999, the last number tried. The
    // path then comes back empty and CreateFolder reports failure instead of reusing a folder.
    for (int n = 2; n <= 999; ++n)
        MakeFolder(full.Join("x " + std::to_string(n)));
    EXPECT_TRUE(FileExplorer::MakeUniqueFolderPath(FolderPath(String(full.Path())), String("x")).IsEmpty());
    EXPECT_FALSE(FileExplorer::CreateFolder(String(full.Path()), String("x")).has_value());
}

TEST(FileExplorerModel, ExpandedSetTextKeepsSeparatorsInNames)
{
    // Joining puts '|' between folders, so a '|' that belongs to a name has to come back as part
    // of that name, and a backslash has to come back unchanged.
    const std::vector<String> folders{String("/m/a|b"), String("/m/back\\slash"), String("/m/plain"), String("")};
    const String joined = FileExplorer::JoinExpandedFolders(folders);
    const std::vector<String> back = FileExplorer::SplitExpandedFolders(joined);
    ASSERT_EQ(back.size(), folders.size());
    for (std::size_t i = 0; i < folders.size(); ++i)
        EXPECT_EQ(back[i].StdString(), folders[i].StdString());
    EXPECT_EQ(FileExplorer::SplitExpandedFolders(String("/a|/b")).size(), 2u);
    EXPECT_TRUE(FileExplorer::SplitExpandedFolders(String()).empty());
}

TEST(FileExplorerModel, RescanFilesByFolderIdentityAndRevealPaths)
{
    ExplorerTree t;
    FileExplorer explorer;
    explorer.SetRootFolder(String(t.root));
    MakeFile(t.root + "/Mix/new.xml");
    MakeFile(t.root + "/mix/new.xml");
    // Another spelling of the same folder reaches it; a folder that does not exist reaches none.
    explorer.RescanFilesIn(String(t.root + "/mix/deep/.."));
    explorer.RescanFilesIn(String(t.root + "/missing"));
    const FileExplorerNode& root = explorer.GetRoot();
    // mix had no file of its own before, so a count of one means it was read again through the
    // other spelling.
    EXPECT_EQ(root.children[*root.FindChild(String("mix"))].files.size(), 1u);
    EXPECT_EQ(root.children[*root.FindChild(String("Mix"))].files.size(), 1u); // still the old list
    explorer.RescanFilesIn(std::nullopt);
    EXPECT_EQ(root.children[*root.FindChild(String("Mix"))].files.size(), 2u);

    EXPECT_TRUE(explorer.GetRoot().RevealPaths({String(t.root + "/mix/deep/x.xml")}));
    const FileExplorerNode& mix = root.children[*root.FindChild(String("mix"))];
    EXPECT_TRUE(mix.expanded);
    EXPECT_TRUE(mix.children.front().expanded);
    EXPECT_FALSE(root.children[*root.FindChild(String("Mix"))].expanded);

    // A copy shares nothing but the explorer.
    FileExplorerNode copy = mix;
    copy.children.front().expanded = false;
    EXPECT_TRUE(mix.children.front().expanded);
    EXPECT_EQ(copy.explorer, mix.explorer);
}

} // namespace
