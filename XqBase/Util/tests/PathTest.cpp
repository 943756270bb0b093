/*
 * Checks the path helpers against outside references: zlib for checksum names, the real file
 * system for unique files and module folders, and a recording callback for help documents. Files
 * are made in temporary folders, so the expected paths are built from the folder's own name. The
 * module folder case changes an environment variable for the whole process and puts it back before
 * it checks anything.
 */
#include "XqBase/Util/Path.h"

#include "tools/testsupport/Python.h"
#include "tools/testsupport/TempFolder.h"
#include "tools/testsupport/ConfiguredPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>

namespace {

using XqCore::Private::String;

TEST(Path, ChecksumNamesMatchZlib)
{
    EXPECT_EQ(Util::GetTextChecksumName("abc").StdString(), "352441c2");
    // The CRC of no bytes is zero and prints as a single digit: names are not padded to eight
    // digits, which matches Python's %x below.
    EXPECT_EQ(Util::GetTextChecksumName("").StdString(), "0");
    std::mt19937 rng(2);
    std::string texts, ours;
    for (int i = 0; i < 50; ++i) {
        std::string t;
        // Lengths run from 1 to 40. An empty text would vanish in Python's split() and shift every
        // later line of the comparison.
        for (int j = 0, n = static_cast<int>(rng() % 40) + 1; j < n; ++j) {
            t += static_cast<char>('a' + rng() % 26);
        }
        texts += t + "\n";
        ours += Util::GetTextChecksumName(t).StdString() + "\n";
    }
    const auto py = XqTest::RunPython(
        "import sys, zlib\nfor l in sys.stdin.read().split():\n    print('%x' % zlib.crc32(l.encode()))", {},
        texts);
    ASSERT_EQ(py.exitCode, 0) << py.err;
    EXPECT_EQ(py.out, ours);
}

TEST(Path, UniqueFilesAreReservedPrivatelyAndNeverRemoved)
{
    XqTest::TempFolder folder;
    const FilePath templ(String(folder.Join("preview.aac")));
    std::set<std::string> names;
    for (int i = 0; i < 20; ++i) {
        const FilePath p = Util::MakeUniqueFilePath(templ, true);
        ASSERT_FALSE(p.IsEmpty());
        const std::string text = p.ToNativeString().StdString();
        EXPECT_TRUE(names.insert(text).second) << text;
        // Cuts off the folder and the separator after it, leaving the bare file name.
        const std::string file = text.substr(folder.Path().size() + 1);
        EXPECT_EQ(file.rfind("preview", 0), 0u) << file;
        EXPECT_EQ(file.substr(file.size() - 4), ".aac");
        // 7 is the length of "preview" and 11 adds the 4 of ".aac". For "preview1A3F.aac", 15
        // characters, this takes 15 - 11 = 4 digits starting at index 7.
        const std::string digits = file.substr(7, file.size() - 11);
        EXPECT_GE(digits.size(), 1u);
        EXPECT_LE(digits.size(), 4u);
        EXPECT_EQ(digits.find_first_not_of("0123456789ABCDEF"), std::string::npos) << digits;
        namespace fs = std::filesystem;
        // Read and write for the owner alone, so other users cannot open the reserved file.
        EXPECT_EQ(fs::status(text).permissions(), fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(fs::file_size(text), 0u);
    }
    // Files made earlier stay; nothing is deleted to make room.
    for (const auto& n : names) {
        EXPECT_TRUE(std::ifstream(n).good()) << n;
    }
    const FilePath noExtension = Util::MakeUniqueFilePath(FilePath(String(folder.Join("name"))), false);
    // A template without an extension still gets the dot, so the name ends in it.
    EXPECT_EQ(noExtension.ToNativeString().StdString().back(), '.');
    // Failure is reported as an empty path, both for a folder that does not exist and for an empty
    // template.
    EXPECT_TRUE(Util::MakeUniqueFilePath(FilePath(String(folder.Join("missing/x.tmp"))), false).IsEmpty());
    EXPECT_TRUE(Util::MakeUniqueFilePath(FilePath(), false).IsEmpty());
}

TEST(Path, ModuleFolderUnderTheDataFolder)
{
    XqTest::TempFolder folder;
    const char* old = std::getenv("XDG_DATA_HOME");
    // Copied now, because the setenv below may invalidate the pointer that getenv returned.
    const std::string saved = old ? old : "";
    ::setenv("XDG_DATA_HOME", folder.Path().c_str(), 1);
    const FolderPath unique = Util::GetModuleUniqueFolder("Sample");
    // Restored before the first assertion, since a failing ASSERT returns at once and would leave
    // later tests with the temporary folder.
    if (old) {
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
    const std::string text = unique.GetString().StdString();
    const std::string prefix = folder.Path() + "/Sample/BinaryUniqueDirectories/";
    ASSERT_EQ(text.rfind(prefix, 0), 0u) << text;
    // The extra 1 drops the separator that ends the folder's text.
    const std::string checksum = text.substr(prefix.size(), text.size() - prefix.size() - 1);
    EXPECT_FALSE(checksum.empty());
    EXPECT_EQ(checksum.find_first_not_of("0123456789abcdef"), std::string::npos) << checksum;
    EXPECT_TRUE(unique.Exists());
}

TEST(Path, HelpDocumentsByKind)
{
    XqTest::TempFolder folder;
    std::string opened;
    const auto opener = [&](const String& target) {
        opened = target.StdString();
        return true;
    };
    // Topic 7 has an anchor, 8 has an empty one and 9 is absent. Only 7 adds a fragment to the
    // address; the other two open the plain page.
    const Util::HelpTopicAnchor table[] = {{3, "#three"}, {7, "#eq"}, {8, ""}};
    const std::string page = folder.Path() + "/my help/Manual.HTML";
    EXPECT_TRUE(Util::OpenHelpFile(FilePath(String(page)), 7u, 3, table, opener));
    EXPECT_EQ(opened, "file://" + folder.Path() + "/my%20help/Manual.HTML#eq");
    EXPECT_TRUE(Util::OpenHelpFile(FilePath(String(page)), 8u, 3, table, opener));
    EXPECT_EQ(opened, "file://" + folder.Path() + "/my%20help/Manual.HTML");
    EXPECT_TRUE(Util::OpenHelpFile(FilePath(String(page)), 9u, 3, table, opener));
    EXPECT_EQ(opened, "file://" + folder.Path() + "/my%20help/Manual.HTML");
    // Without a table the count of 3 must not be used, and the page opens without an anchor.
    EXPECT_TRUE(Util::OpenHelpFile(FilePath(String(page)), 7u, 3, nullptr, opener));
    EXPECT_EQ(opened, "file://" + folder.Path() + "/my%20help/Manual.HTML");
    EXPECT_TRUE(
        Util::OpenHelpFile(FilePath(String(folder.Path() + "/a.Htm")), std::nullopt, 3, table, opener));
    EXPECT_EQ(opened, "file://" + folder.Path() + "/a.Htm");
    EXPECT_TRUE(Util::OpenHelpFile(FilePath(String(folder.Path() + "/Guide.PDF")), 7u, 3, table, opener));
    EXPECT_EQ(opened, folder.Path() + "/Guide.PDF");
    opened.clear();
    // An unsupported kind fails before the opener is called, which is why the recorded target was
    // cleared first.
    EXPECT_FALSE(Util::OpenHelpFile(FilePath(String(folder.Path() + "/Help.chm")), 7u, 3, table, opener));
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(
        Util::OpenHelpFile(FilePath(String(page)), 7u, 3, table, [](const String&) { return false; }));
}

TEST(Path, SourceRootIsThisTree)
{
    const FolderPath root = Util::GetSourceRootFolder();
    ASSERT_FALSE(root.IsEmpty());
    EXPECT_TRUE(FolderPath(String(XqTest::SourceDir())) == root) << root.GetString().StdString();
}

} // namespace
