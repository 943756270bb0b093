/*
 * Compares FilePath and FolderPath with Python's posixpath, then checks path parts against fixed
 * tables. The comparison tests send all their inputs to one Python process, one per line, and read
 * the answers back in the same order, so inputs and output lines must stay in step. Raw strings
 * keep what the caller gave apart from a folder's closing slash, while GetString returns the
 * normalised form.
 */
#include "XqBase/Util/FolderPath.h"
#include "tools/testsupport/EnvScope.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using XqCore::Private::String;

std::string S(const String& s)
{
    return s.StdString();
}

// Without $HOME, "~" is the home folder that the password database gives, as Python expands it.
TEST(FilePath, TildeWithoutHomeIsThePasswordDatabasesHome)
{
    // To expanduser an empty HOME still counts as set and would give "/x", so the variable has to
    // be removed altogether before Python runs.
    XqTest::EnvScope home("HOME", "");
    ::unsetenv("HOME");
    const auto expanded = XqTest::RunPython("import os; print(os.path.expanduser('~/x'))", {});
    ASSERT_EQ(expanded.exitCode, 0) << expanded.err;
    // Python's print ends its output with a line break, so one is added to the path before
    // comparing.
    EXPECT_EQ(S(FilePath(String("~/x")).GetString()) + "\n", expanded.out);
}

// Normalisation against Python's posixpath, with the Linux rule that a leading "//" names the root.
TEST(FilePath, FileTextMatchesPosixpath)
{
    // No case may contain a line break, as that separates the inputs. Climbing above the root
    // stays at the root: "/a/b/../../.." gives "/" and "/../x" gives "/x".
    const std::vector<std::string> cases = {"/a/./b/../c.txt",
                                            "/a//b/",
                                            "a/b",
                                            "/..",
                                            "/../x",
                                            "~",
                                            "~/x",
                                            "/a/b/../../..",
                                            "//server/share/dir/",
                                            "///x",
                                            "/a/.",
                                            "/a/b/.",
                                            "./x",
                                            "../x",
                                            "/x/y/..",
                                            "/.",
                                            "/a/./../b/",
                                            "/a/b/c/../../d",
                                            "/a/..b/c",
                                            "/Mixed/Case.WAV",
                                            "/a/b/./../../../c",
                                            "x/../../y"};
    std::string input;
    for (const auto& c : cases)
        input += c + "\n";
    // Relative paths are joined to the working directory, so the script and the test must run in
    // the same one. Python's normpath keeps exactly two leading slashes, which the script then
    // collapses: "//server/share/dir/" becomes "/server/share/dir". The [:-1] drops the empty
    // piece after the final line break.
    auto result = XqTest::RunPython(R"PY(
import sys, os, posixpath
cwd = os.getcwd()
for p in sys.stdin.read().split('\n')[:-1]:
    q = os.path.expanduser(p) if p.startswith('~') else p
    if not q.startswith('/'): q = cwd + '/' + q
    n = posixpath.normpath(q)
    if n.startswith('//'): n = '/' + n.lstrip('/')
    print(n)
)PY",
                                    {}, input);
    // Stops here if the script failed; otherwise every case would be compared with an empty line
    // and the real cause would be buried.
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::istringstream lines(result.out);
    for (const auto& c : cases) {
        std::string expected;
        std::getline(lines, expected);
        EXPECT_EQ(S(FilePath(String(c)).GetString()), expected) << c;
        EXPECT_EQ(S(FilePath(String(c)).ToNativeString()), expected) << c;
        // A folder has the same text as a file path plus a closing slash, except for the root,
        // which must not become "//".
        std::string folder = expected == "/" ? "/" : expected + "/";
        EXPECT_EQ(S(FolderPath(String(c)).GetString()), folder) << c;
    }
}

TEST(FilePath, ComparisonIgnoresAsciiCaseAgainstPosixpath)
{
    // The bytes C3 84 and C3 A4 are upper and lower case of one non-ASCII letter in UTF-8. They
    // must compare as different, because only A to Z are folded.
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"/Work/A.WAV", "/work/a.wav"},         {"/a/../b", "/b"}, {"/a/b/", "/a/b"},  {"/a//b", "/A/B"},
        {"/x/\xC3\x84.wav", "/x/\xC3\xA4.wav"}, {"/a/b", "/a/c"},  {"/a/./b", "/a/b"}, {"/a", "/a/b/.."}};
    std::string input;
    for (const auto& [a, b] : pairs)
        input += a + "\t" + b + "\n";
    // Folding is written out by hand because Python's own lower() would also fold the non-ASCII
    // letter and report that pair as equal.
    auto result = XqTest::RunPython(R"PY(
import sys, posixpath
def low(s): return ''.join(c.lower() if 'A' <= c <= 'Z' else c for c in s)
for line in sys.stdin.read().split('\n')[:-1]:
    a, b = line.split('\t')
    print(int(low(posixpath.normpath(a)) == low(posixpath.normpath(b))))
)PY",
                                    {}, input);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::istringstream lines(result.out);
    for (const auto& [a, b] : pairs) {
        std::string expected;
        std::getline(lines, expected);
        EXPECT_EQ(FilePath(String(a)) == FilePath(String(b)), expected == "1") << a << " vs " << b;
        EXPECT_EQ(FolderPath(String(a)) == FolderPath(String(b)), expected == "1") << a << " vs " << b;
    }
    EXPECT_TRUE(FilePath("/A") < FilePath("/b"));
    EXPECT_FALSE(FilePath("/b") < FilePath("/A"));
    // This holds only because ordering folds case as well: in plain byte order "a" (0x61) comes
    // after "A" (0x41).
    EXPECT_TRUE(FilePath("/a") <= FilePath("/A"));
}

TEST(FilePath, ConstructionAndParts)
{
    // A path made only of blanks counts as empty, while an empty folder text stands for the root.
    EXPECT_TRUE(FilePath("").IsEmpty());
    EXPECT_TRUE(FilePath(" \t ").IsEmpty());
    EXPECT_EQ(S(FilePath("").GetString()), "");
    EXPECT_TRUE(FolderPath("").IsRoot());
    EXPECT_EQ(S(FolderPath("").GetString()), "/");
    // A leading blank is kept, not trimmed.
    EXPECT_EQ(S(FilePath(" x").GetRawString()).back(), 'x');
    EXPECT_EQ(S(FilePath("/a/./b/../c.txt").GetRawString()), "/a/./b/../c.txt"); // stored as given

    struct Parts {
        const char* text;
        const char* folder;
        const char* name;
        const char* base;
        const char* ext;
    };
    // The extension starts after the last dot of the file name, so "archive.tar.gz" splits into
    // "archive.tar" and "gz", and ".profile" has an empty base name. A dot in a folder name does
    // not count, and a closing slash is dropped first, so "/a/b/" is named "b".
    for (const auto& p :
         std::initializer_list<Parts>{{"/x/archive.tar.gz", "/x", "archive.tar.gz", "archive.tar", "gz"},
                                      {"/x/.profile", "/x", ".profile", "", "profile"},
                                      {"/x/name.", "/x", "name.", "name", ""},
                                      {"/my.folder/readme", "/my.folder", "readme", "readme", ""},
                                      {"/b", "/", "b", "b", ""},
                                      {"/a/b/", "/a", "b", "b", ""}}) {
        FilePath path(p.text);
        EXPECT_EQ(S(FilePath::GetFolderString(String(p.text))), p.folder) << p.text;
        EXPECT_EQ(S(path.GetFileName()), p.name) << p.text;
        EXPECT_EQ(S(path.GetBaseName()), p.base) << p.text;
        EXPECT_EQ(S(path.GetExtension()), p.ext) << p.text;
    }
    // Text without a slash, even empty text, has the current folder "." as its folder.
    EXPECT_EQ(S(FilePath::GetFolderString(String("b"))), ".");
    EXPECT_EQ(S(FilePath::GetFolderString(String(""))), ".");
    // GetFolder gives a FolderPath, whose raw text ends in a slash, unlike the plain text from
    // GetFolderString above.
    EXPECT_EQ(S(FilePath("/a/b.txt").GetFolder().GetRawString()), "/a/");

    FolderPath a("/a");
    EXPECT_EQ(S(a.GetRawString()), "/a/");
    EXPECT_EQ(S(a.Append(String("b.txt")).GetRawString()), "/a/b.txt");
    // A leading slash on the appended name does not restart at the root; the result stays inside
    // the folder.
    EXPECT_EQ(S(a.Append(String("/b.txt")).GetString()), "/a/b.txt");
    EXPECT_EQ(S(a.AppendFolder(String("sub")).GetRawString()), "/a/sub/");
    EXPECT_EQ(S(FolderPath("/a/b/").GetParent().GetRawString()), "/a/");
    EXPECT_EQ(S(FolderPath("/a/b/").GetName()), "b");
    EXPECT_TRUE(FolderPath("/").IsRoot());
    EXPECT_TRUE(FolderPath("//").IsRoot());
    EXPECT_FALSE(FolderPath("/a/").IsRoot());
    // The root's parent is empty and not the root again, so a loop that climbs with GetParent can
    // stop on IsEmpty.
    EXPECT_TRUE(FolderPath("/").GetParent().IsEmpty());
    EXPECT_EQ(S(FolderPath("/a/b").GetStringWithSlash()), "/a/b");
    // The percent sign has to be escaped too, as %25, or "%c" would read as the start of an escape
    // sequence. Slashes stay as they are.
    EXPECT_EQ(S(FilePath("/a b/%c").ToFileURL()), "file:///a%20b/%25c");
}

} // namespace
