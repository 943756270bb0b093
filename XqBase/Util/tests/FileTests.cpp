/*
 * Exercises file and folder operations against real files in a temporary folder. Failures are
 * compared as error values with a code, a message and an errno, mostly through one table of cases;
 * successful calls are checked by reading back contents, names and permissions. The fixture
 * supplies the folder and helpers to build paths and plant files, and ErrorOf takes the error out
 * of a result. Some tests change the environment or the umask, which belong to the whole process.
 */
#include "XqBase/Util/File.h"
#include "tools/testsupport/EnvScope.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

using Util::File;
using XqCore::Private::String;
using Mode = File::OpenMode;

struct Files : ::testing::Test {
    XqTest::TempFolder temp;
    FilePath Path(const std::string& name) { return FilePath(String(temp.Join(name))); }
    void Put(const std::string& name, const std::string& text)
    {
        std::ofstream(temp.Join(name), std::ios::binary) << text;
    }
};

// Takes the error out of a result that should have failed. An unexpected success is recorded as a
// test failure and yields a default error, so error() is not called on a result that holds a
// value.
template <class T> Util::FileError ErrorOf(const XqCore::expected<T, Util::FileError>& result)
{
    EXPECT_FALSE(result);
    return result ? Util::FileError() : result.error();
}

TEST_F(Files, ModeStrings)
{
    // Read and write together, 0x02 and 0x04, give "r+b" as 0x08 does. Adding 0x10 selects
    // appending, 0x40 text instead of binary, and 0x20 turns "r+b" into "w+b". 0x80 leaves the
    // string alone and comes back as the separate exclusive flag.
    const std::vector<std::pair<std::uint32_t, std::string>> table = {
        {0x02, "rb"},  {0x03, "rb"},  {0x04, "wb"},  {0x14, "ab"}, {0x44, "wt"}, {0x08, "r+b"},
        {0x28, "w+b"}, {0x18, "a+b"}, {0x06, "r+b"}, {0x24, "wb"}, {0x84, "wb"}};
    for (const auto& [flags, mode] : table)
        EXPECT_EQ(File::MakeModeString(flags).mode, mode) << flags;
    EXPECT_TRUE(File::MakeModeString(0x84).exclusive);
    EXPECT_FALSE(File::MakeModeString(0x04).exclusive);
}

// (operation, condition) -> (code, formatted message, errno)
TEST_F(Files, ErrorTable)
{
    Put("four", "abcd");
    Put("existing", "x");
    // The nested file keeps "full" from being empty, which the folder removal case relies on to
    // get ENOTEMPTY.
    std::filesystem::create_directories(temp.Join("full/inner"));
    Put("full/inner/f", "x");
    // An osError of nullopt means the error must carry no errno at all, while 0 marks a case whose
    // errno is not compared.
    struct Case {
        const char* what;
        std::function<Util::FileError()> run;
        int code;
        const char* message;
        std::optional<int> osError;
    };
    // The lambdas run later, in the loop below, against the files planted above. In these cases
    // the code follows the kind of operation: 2 for opening, 3 for reading, 4 for writing or
    // creating, 6 for removing, 7 for copying, moving or renaming, and 0 for seeking and file
    // times.
    const std::vector<Case> cases = {
        {"open missing for reading",
         [&] {
             File f(Path("missing"));
             return ErrorOf(f.Open(Mode::Read));
         },
         2, "Error opening file", ENOENT},
        {"create-new over existing",
         [&] {
             File f(Path("existing"));
             return ErrorOf(f.Open(Mode::Write | Mode::CreateNew));
         },
         2, "Error opening file", EEXIST},
        {"short read",
         [&] {
             // "four" holds 4 bytes, so asking for 10 has to fail and report both numbers instead
             // of returning a partial success.
             File f(Path("four"));
             EXPECT_TRUE(f.Open(Mode::Read));
             char buffer[10];
             return ErrorOf(f.Read(buffer, 10));
         },
         3, "Attempt to read 10 bytes, only read 4 bytes", 0},
        {"read when closed",
         [&] {
             File f(Path("four"));
             char b[3];
             return ErrorOf(f.Read(b, 3));
         },
         3, "Attempt to read 3 bytes when not open", std::nullopt},
        {"write when closed",
         [&] {
             File f(Path("four"));
             return ErrorOf(f.Write("ab", 2));
         },
         4, "Attempt to write 2 bytes when not open", std::nullopt},
        {"seek when closed",
         [&] {
             File f(Path("four"));
             return ErrorOf(f.Seek(7));
         },
         0, "Attempt to seek to 7 when not open", std::nullopt},
        {"remaining when closed",
         [&] {
             File f(Path("four"));
             return ErrorOf(f.ReadRemaining());
         },
         3, "Could not get the number of bytes remaining", std::nullopt},
        {"time of missing", [&] { return ErrorOf(File::GetModificationTime(Path("missing"))); }, 0,
         "Error getting file time", std::nullopt},
        {"read whole missing", [&] { return ErrorOf(File::ReadWholeFile(Path("missing"))); }, 2,
         "Error opening file", ENOENT},
        {"write whole empty path", [&] { return ErrorOf(File::WriteWholeFile(FilePath(), "x", 1)); }, 4,
         "path parsing failed", std::nullopt},
        {"copy onto existing", [&] { return ErrorOf(File::Copy(Path("four"), Path("existing"), 1)); }, 7,
         "CopyFile failed", EEXIST},
        {"move missing", [&] { return ErrorOf(File::MoveReplace(Path("missing"), Path("x"))); }, 7,
         "MoveFileEx failed", ENOENT},
        {"remove missing",
         [&] {
             File f(Path("missing"));
             return ErrorOf(f.Remove());
         },
         6, "Remove failed", ENOENT},
        {"remove non-empty folder", [&] { return ErrorOf(FolderPath(String(temp.Join("full"))).Remove()); },
         6, "_wrmdir() failed", ENOTEMPTY},
        {"create under missing parent",
         [&] { return ErrorOf(FolderPath(String(temp.Join("no/such"))).Create(false)); }, 4,
         "_wmkdir() failed", ENOENT},
        {"create below a file",
         [&] { return ErrorOf(FolderPath(String(temp.Join("existing/sub"))).Create(true)); }, 4,
         "_wmkdir() failed", ENOTDIR},
        {"rename missing folder",
         [&] {
             FolderPath f(String(temp.Join("nofolder")));
             return ErrorOf(f.Rename(FolderPath(String(temp.Join("other")))));
         },
         7, "Rename failed", ENOENT},
    };
    for (const auto& c : cases) {
        auto error = c.run();
        // Folder operations report the category "File" as well, so the check holds for the whole
        // table.
        EXPECT_EQ(error.GetCategory(), String("File")) << c.what;
        EXPECT_EQ(error.GetCode(), c.code) << c.what;
        EXPECT_EQ(error.GetFormattedMessage().StdString(), c.message) << c.what;
        // Comparing an empty optional with 0 gives false, so the nullopt cases do not leave here
        // and still get their check.
        if (c.osError == 0) // errno of a short read at the end is not an error number
            continue;
        EXPECT_EQ(error.GetOSError(), c.osError) << c.what;
    }
    // The error names the file by its cleaned native text.
    File f(FilePath(String(temp.Join("a/../missing"))));
    EXPECT_EQ(ErrorOf(f.Open(Mode::Read)).GetPath().StdString(), temp.Join("missing"));
}

TEST_F(Files, ReadWriteSeekAndWholeFiles)
{
    auto path = Path("deep/er/file.bin");
    const std::string text = "hello world";
    ASSERT_TRUE(File::WriteWholeFile(path, text.data(), text.size())); // makes the folders
    auto bytes = File::ReadWholeFile(path);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes.value().begin(), bytes.value().end()), text);

    File f(path);
    ASSERT_TRUE(f.Open(Mode::Read));
    EXPECT_EQ(f.GetSize(), std::optional<std::uint64_t>(11));
    // From offset 6 of the 11 bytes, 5 remain, which are "world".
    ASSERT_TRUE(f.Seek(6));
    EXPECT_EQ(f.Tell(), std::optional<std::int64_t>(6));
    EXPECT_EQ(f.GetRemainingSize(), std::optional<std::uint64_t>(5));
    auto rest = f.ReadRemaining();
    ASSERT_TRUE(rest);
    EXPECT_EQ(std::string(rest.value().begin(), rest.value().end()), "world");
    // At the end of the file ReadRemaining succeeds with an empty result. Only a closed file makes
    // it fail, as the error table shows.
    auto none = f.ReadRemaining();
    ASSERT_TRUE(none);
    EXPECT_TRUE(none.value().empty());
    EXPECT_TRUE(f.Close());
    EXPECT_TRUE(f.Close()); // closing a closed file succeeds

    Put("empty", "");
    auto empty = File::ReadWholeFile(Path("empty"));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty.value().empty());

    // ReadWrite creates a missing file; Remove of an open file closes it first.
    File rw(Path("created"));
    ASSERT_TRUE(rw.Open(Mode::ReadWrite));
    ASSERT_TRUE(rw.Write("abc", 3));
    EXPECT_TRUE(rw.Remove());
    EXPECT_FALSE(rw.IsOpen());
    EXPECT_FALSE(File::Exists(Path("created")));

    // Copy modes: 0 replaces, 2 copies nothing.
    Put("src", "new");
    Put("dst", "old");
    // Mode 2 reports success even though the target exists and stays as it was; mode 1 in the
    // error table fails with EEXIST for the same situation.
    ASSERT_TRUE(File::Copy(Path("src"), Path("dst"), 2));
    auto kept = File::ReadWholeFile(Path("dst")).value();
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "old");
    ASSERT_TRUE(File::Copy(Path("src"), Path("dst"), 0));
    auto copied = File::ReadWholeFile(Path("dst")).value();
    EXPECT_EQ(std::string(copied.begin(), copied.end()), "new");
    // MoveReplace overwrites the existing target and leaves no source behind.
    ASSERT_TRUE(File::MoveReplace(Path("src"), Path("dst")));
    EXPECT_FALSE(File::Exists(Path("src")));

    // Move assignment exchanges the two files.
    File a(Path("dst")), b;
    ASSERT_TRUE(a.Open(Mode::Read));
    // The open handle goes to b, and a receives b's closed state, so a may still be asked whether
    // it is open.
    b = std::move(a);
    EXPECT_TRUE(b.IsOpen());
    EXPECT_FALSE(a.IsOpen());
}

TEST_F(Files, FolderOperations)
{
    FolderPath root(String(temp.Path()));
    EXPECT_TRUE(root.Exists());
    EXPECT_TRUE(FolderPath("/").Exists());
    Put("plain", "x");
    // A plain file at the path does not count as an existing folder.
    EXPECT_FALSE(FolderPath(String(temp.Join("plain"))).Exists());

    FolderPath deep(String(temp.Join("a/b/c")));
    auto made = deep.Create(true);
    ASSERT_TRUE(made);
    // The result has two layers: success or error, and inside a success whether a folder was
    // really made. Calling Create on an existing folder is therefore a success holding false.
    EXPECT_TRUE(made.value());
    EXPECT_FALSE(deep.Create(true).value());
    EXPECT_FALSE(deep.Create(false).value());
    // ".." never makes the folder it leaves.
    ASSERT_TRUE(FolderPath(String(temp.Join("ghost/../real"))).Create(true));
    EXPECT_FALSE(std::filesystem::exists(temp.Join("ghost")));
    EXPECT_TRUE(std::filesystem::is_directory(temp.Join("real")));

    // Removing a folder that does not exist succeeds, unlike File::Remove, which reports ENOENT.
    EXPECT_TRUE(FolderPath(String(temp.Join("never"))).Remove());
    ASSERT_TRUE(deep.Remove());
    EXPECT_FALSE(deep.Exists());

    FolderPath list(String(temp.Join("list")));
    ASSERT_TRUE(list.Create(false));
    // The names probe the pattern from several sides: mixed case, a longer extension, and the
    // extension in the middle. The folder d.wav added below matches by name but is no file.
    for (const char* name : {"a.wav", "B.Wav", "c.wave", "e.WAV.txt"})
        Put(std::string("list/") + name, "x");
    std::filesystem::create_directories(temp.Join("list/d.wav"));
    std::vector<String> names;
    list.ListFiles(names, String("*.WAV"));
    // Matching ignores case and covers the whole name, so c.wave and e.WAV.txt drop out. The order
    // is by byte value, which puts 'B' before 'a'.
    EXPECT_EQ(names, (std::vector<String>{String("B.Wav"), String("a.wav")}));
    list.ListFiles(names, String("a*b*"));
    // The list is cleared on each call; otherwise the two names found before would still be in it.
    EXPECT_TRUE(names.empty());
    list.ListFolders(names, String(""), false);
    EXPECT_EQ(names, (std::vector<String>{String("d.wav")}));
    list.ListFiles(names, String(""));
    EXPECT_EQ(names.size(), 4u);
    // With true as the last argument this function returns matching folders too, so d.wav joins
    // the two files.
    Util::ListFiles(String(temp.Join("list")), names, String("*.wav"), true);
    EXPECT_EQ(names, (std::vector<String>{String("B.Wav"), String("a.wav"), String("d.wav")}));

    FolderPath::FreeSpace space;
    EXPECT_TRUE(root.GetFreeSpace(space));
    EXPECT_GT(space.totalBytes, 0u);

    FolderPath renamed(String(temp.Join("list")));
    ASSERT_TRUE(renamed.Rename(FolderPath(String(temp.Join("moved")))));
    // Rename also changes the object, which afterwards refers to the new place.
    EXPECT_EQ(renamed, FolderPath(String(temp.Join("moved"))));
    EXPECT_TRUE(renamed.Exists());
}

// Returns the permission bits, or 0xFFFF when stat fails. The mask 07777 keeps real results at
// 4095 or less, so a missing file cannot pass for one with valid permissions.
unsigned ModeOf(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0xFFFFu;
}

TEST_F(Files, ReplacingKeepsTheUsersPermissions)
{
    for (unsigned mode : {0644u, 0640u, 0600u, 0664u}) {
        SCOPED_TRACE(mode);
        Put("kept", "old");
        // chmod is not subject to the umask, so the file starts with exactly the listed bits. On
        // failure the trace prints them in decimal, 0644 as 420.
        ASSERT_EQ(::chmod(temp.Join("kept").c_str(), mode), 0);
        ASSERT_TRUE(File::ReplaceWholeFile(Path("kept"), "new", 3));
        EXPECT_EQ(ModeOf(temp.Join("kept")), mode);
        EXPECT_EQ(File::ReadWholeFile(Path("kept")).value(), (std::vector<std::uint8_t>{'n', 'e', 'w'}));
    }
    // A new file takes what the umask allows; the temporary stays the user's alone until complete.
    const mode_t previous = ::umask(027);
    unsigned whileWriting = 0;
    const auto made = File::ReplaceFile(Path("fresh"), [&](File& file) {
        // The callback gets the temporary file, so its mode has to be read here, while that file
        // is still being written.
        whileWriting = ModeOf(file.GetPath().ToNativeString().StdString());
        return file.Write("x", 1);
    });
    ::umask(previous);
    ASSERT_TRUE(made);
    EXPECT_EQ(whileWriting, 0600u);
    EXPECT_EQ(ModeOf(temp.Join("fresh")), 0640u);
}

TEST_F(Files, KnownFoldersAreAbsoluteFolders)
{
    // Callers can append a name to these texts directly, since they begin and end with a slash.
    for (const auto& folder : {FolderPath::GetAppDataFolder(1), FolderPath::GetAppDataFolder(0),
                               FolderPath::GetCommonAppDataFolder(), FolderPath::GetProgramFilesFolder(),
                               FolderPath::GetTempFolder(), FolderPath::GetSystemDriveRoot()}) {
        EXPECT_FALSE(folder.IsEmpty());
        EXPECT_EQ(folder.GetRawString().StdString().front(), '/');
        EXPECT_EQ(folder.GetRawString().StdString().back(), '/');
    }
    EXPECT_FALSE(FolderPath::GetFontFolders().empty());
    EXPECT_EQ(FolderPath::GetModuleFolderText(nullptr).StdString().back(), '/');
    auto library = FolderPath::GetLibraryFolderText().StdString();
    EXPECT_EQ(library.back(), '/');
    EXPECT_TRUE(FolderPath(String(library)).Exists());
}

TEST_F(Files, DocumentsFolderFromXdgOrHome)
{
    XqTest::EnvScope home("HOME", temp.Path()), config("XDG_CONFIG_HOME", temp.Join("cfg"));
    XqTest::EnvScope docs("XDG_DOCUMENTS_DIR", ""), data("XDG_DATA_HOME", "");
    ::unsetenv("XDG_DOCUMENTS_DIR");
    ::unsetenv("XDG_DATA_HOME");
    // The steps below add one source after another, and the answer has to change with each, so
    // their order matters.
    EXPECT_TRUE(FolderPath::GetDocumentsFolder().IsEmpty()); // nothing names one and ~/Documents is absent
    std::filesystem::create_directories(temp.Join("Documents"));
    EXPECT_EQ(FolderPath::GetDocumentsFolder().GetString().StdString(), temp.Join("Documents/"));
    std::filesystem::create_directories(temp.Join("cfg"));
    std::ofstream(temp.Join("cfg/user-dirs.dirs")) << "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n";
    // The entry in user-dirs.dirs wins over the Documents folder that exists by now. Its $HOME is
    // expanded, and Docs is returned although this test does not create it.
    EXPECT_EQ(FolderPath::GetDocumentsFolder().GetString().StdString(), temp.Join("Docs/"));
    // Argument 1 asks for the data folder, which falls back to .local/share under HOME. Argument 0
    // asks for the configuration folder and follows XDG_CONFIG_HOME.
    EXPECT_EQ(FolderPath::GetAppDataFolder(1).GetString().StdString(), temp.Join(".local/share/"));
    EXPECT_EQ(FolderPath::GetAppDataFolder(0).GetString().StdString(), temp.Join("cfg/"));
}

TEST_F(Files, DataFoldersWithoutHomeAreNeverTheTemporaryFolder)
{
    XqTest::EnvScope tmp("TMPDIR", temp.Path());
    XqTest::EnvScope home("HOME", ""), data("XDG_DATA_HOME", ""), config("XDG_CONFIG_HOME", "");
    // The variables have to be absent altogether, so that the home folder can only come from the
    // user database.
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
        ::unsetenv(name);
    const passwd* entry = ::getpwuid(::geteuid());
    ASSERT_NE(entry, nullptr);
    // A home of "/" becomes an empty base, otherwise the expected path would start with two
    // slashes. The text is copied before the folder calls because getpwuid may reuse its storage.
    const std::string base = std::string(entry->pw_dir) == "/" ? "" : entry->pw_dir;
    EXPECT_EQ(FolderPath::GetAppDataFolder(1).GetString().StdString(), base + "/.local/share/");
    EXPECT_EQ(FolderPath::GetAppDataFolder(0).GetString().StdString(), base + "/.config/");
}

} // namespace
