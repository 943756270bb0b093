/*
 * Exercises the settings store through its public functions against real folders, and looks at the
 * files on disk to confirm names, modes and kept bytes. The fixture gives each test a writable
 * store on a root that does not exist until the first write makes it. Cases that depend on
 * permission bits run their writes in a forked child, which also starts with its own copy of the
 * once-per-hive message record, so each can expect its message afresh. The last two suites build
 * their own stores, one to check how roots follow the environment, the other to have several
 * processes update one key under the lock.
 */
#include "platform/registry/Registry.h"
#include "tools/testsupport/EnvScope.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace XqPlatform::Registry;
using namespace std::literals;

namespace {

// Takes a view rather than a C string so that NUL bytes survive: "\x05\0\0\0"sv gives four bytes,
// while the same literal without the sv suffix would stop after the first.
std::vector<std::uint8_t> Bytes(std::string_view s)
{
    return {s.begin(), s.end()};
}

// The letter between the two numbers keeps the names distinct: (1, 11) gives "p1v11" and (11, 1)
// gives "p11v1", so no process overwrites the value of another.
std::string ValueName(int process, int index)
{
    std::string name = "p";
    name += std::to_string(process);
    name += 'v';
    name += std::to_string(index);
    return name;
}

// Uses lstat, so a symbolic link counts as existing even when its target does not. Any failure to
// look the path up reads as absent.
bool Exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Answers 0 when the path cannot be examined, so a missing file fails a comparison with any of the
// modes tested here. Links are not followed.
mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Runs `body` in a child process that obeys permission bits even as root (its capabilities to
// override them dropped), with standard error in `err`; its exit status.
int InChildObeyingPermissions(const std::string& err, const std::function<int()>& body)
{
    // The child gets a copy of the store's record of hives already reported, and what it adds is
    // lost when it exits. It leaves through _exit, so it neither runs the parent's exit handlers
    // nor returns into the test runner.
    const pid_t pid = ::fork();
    if (pid == 0) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        // Version 3 of the interface spreads the capability bits over two 32-bit words, hence two
        // elements.
        __user_cap_data_struct caps[2] = {};
        if (::syscall(SYS_capget, &header, caps) != 0)
            ::_exit(100);
        // Selects the word by cap / 32 and the bit by cap % 32: capability 1 is bit 1 of word 0.
        // Both sets are cleared, because a capability still permitted could be made effective
        // again.
        for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
            caps[cap / 32].effective &= ~(1u << (cap % 32));
            caps[cap / 32].permitted &= ~(1u << (cap % 32));
        }
        if (::syscall(SYS_capset, &header, caps) != 0)
            ::_exit(101);
        // Opened after the capabilities are gone, so the folder that holds `err` must itself be
        // writable by its mode. The exit codes from 100 to 102 mark a failed set-up, and `body`
        // should return values below them.
        const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || ::dup2(fd, 2) < 0)
            ::_exit(102);
        ::_exit(body());
    }
    // A failed fork, a failed wait and a child ended by a signal all give -1, which a caller
    // expecting 0 sees as a failure.
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The test framework builds a new fixture object for each test, so no store or folder object
// carries over from one to the next.
class RegistryTest : public ::testing::Test {
protected:
    // Must be declared before `store`, whose initializer calls Join on it; members are initialized
    // in order of declaration.
    XqTest::TempFolder folder;
    Store store{folder.Join("user"), true};
};

} // namespace

TEST_F(RegistryTest, ValuesRoundTripWithTypesAndCaseInsensitiveNames)
{
    // Nothing has been written, so even the root folder is missing; a query must answer nothing
    // and not fail otherwise.
    EXPECT_FALSE(store.QueryValue({"SOFTWARE", "Korvane"}, "Left"));
    ASSERT_TRUE(store.SetValue({"SOFTWARE", "Korvane", "UI"}, "Left", Type::Dword, Bytes("\x05\0\0\0"sv)));
    // An empty value name is an ordinary name of length 0 in the file, and it keeps its place
    // among the others.
    ASSERT_TRUE(store.SetValue({"SOFTWARE", "Korvane", "UI"}, "", Type::String, Bytes("a\0\0\0"sv)));
    // A type number without a constant and an empty data span must both come back unchanged.
    ASSERT_TRUE(store.SetValue({"SOFTWARE", "Korvane", "UI"}, "Blob", 0x1234, {}));

    auto v = store.QueryValue({"software", "KORVANE", "ui"}, "LEFT");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->type, Type::Dword);
    EXPECT_EQ(v->data, Bytes("\x05\0\0\0"sv));
    auto blob = store.QueryValue({"SOFTWARE", "Korvane", "UI"}, "blob");
    ASSERT_TRUE(blob);
    EXPECT_EQ(blob->type, 0x1234u);
    EXPECT_TRUE(blob->data.empty());

    // Replacing keeps the first spelling and the order of names.
    ASSERT_TRUE(store.SetValue({"SOFTWARE", "Korvane", "UI"}, "left", Type::Qword, Bytes("12345678")));
    EXPECT_EQ(store.ValueNames({"SOFTWARE", "Korvane", "UI"}),
              (std::vector<std::string>{"Left", "", "Blob"}));
    const auto replaced = store.QueryValue({"SOFTWARE", "Korvane", "UI"}, "Left");
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->type, Type::Qword);

    // A key created in another spelling is the same key.
    ASSERT_TRUE(store.SetValue({"software", "korvane", "ui", "Window"}, "x", Type::Binary, Bytes("1")));
    // Key look-up tries the exact spelling and then ignores case, so "korvane" lands in the
    // existing folder. A second folder would show here as a second name.
    EXPECT_EQ(store.SubKeyNames({"SOFTWARE"}), (std::vector<std::string>{"Korvane"}));
    EXPECT_EQ(store.SubKeyNames({"SOFTWARE", "Korvane", "UI"}), (std::vector<std::string>{"Window"}));
}

TEST_F(RegistryTest, AwkwardNamesStayInsideTheirKey)
{
    // Each name would be trouble as a plain folder name. "." becomes "%2E" and "%41" becomes
    // "%2541"; if that percent sign were left alone, the folder would decode to "A" and name a
    // different key.
    const std::vector<std::string> names = {"..", ".", "Group/A", "%41", ".hidden", "A b\x01\xC3\xA9"};
    for (const auto& n : names)
        ASSERT_TRUE(store.SetValue({"K", n}, n, Type::Binary, Bytes(n))) << n;
    for (const auto& n : names) {
        auto v = store.QueryValue({"K", n}, n);
        ASSERT_TRUE(v) << n;
        EXPECT_EQ(v->data, Bytes(n));
    }
    // One folder per name, decoded back: two names sharing a folder, or a folder that does not
    // decode, would change the count.
    auto subs = store.SubKeyNames({"K"});
    ASSERT_TRUE(subs);
    EXPECT_EQ(subs->size(), names.size());
    EXPECT_FALSE(Exists(folder.Join("K"))); // ".." did not escape the hive root
    EXPECT_TRUE(Exists(folder.Join("user/K/%2E.")));
    EXPECT_TRUE(Exists(folder.Join("user/K/Group%2FA")));
    EXPECT_TRUE(Exists(folder.Join("user/K/A b%01\xC3\xA9"))); // UTF-8 stays readable
    // A backslash is refused rather than encoded, and the check comes before the lock is taken, so
    // nothing is created.
    EXPECT_FALSE(store.SetValue({"a\\b"}, "x", Type::Binary, {}));
    // Empty components are ignored.
    ASSERT_TRUE(store.SetValue({"", "P", "", "Q"}, "v", Type::Binary, Bytes("1")));
    EXPECT_TRUE(store.QueryValue({"P", "Q"}, "v"));
}

TEST_F(RegistryTest, DeleteRules)
{
    ASSERT_TRUE(store.SetValue({"A", "B"}, "v", Type::Binary, Bytes("1")));
    ASSERT_TRUE(store.SetValue({"A"}, "w", Type::Binary, Bytes("2")));
    // The refusal comes while the folder is being listed, before anything is unlinked. That is why
    // the key's own value can still be read on the next line.
    EXPECT_FALSE(store.DeleteKey({"A"})); // has a sub-key
    EXPECT_TRUE(store.QueryValue({"A"}, "w"));
    EXPECT_FALSE(store.DeleteValue({"A"}, "missing"));
    EXPECT_FALSE(store.DeleteValue({"Nope"}, "w"));
    // Removing the last value leaves a values file with a count of 0, so the key goes on existing
    // until DeleteKey removes it below.
    EXPECT_TRUE(store.DeleteValue({"A"}, "W"));
    EXPECT_FALSE(store.QueryValue({"A"}, "w"));
    // A key that still holds values can be deleted; only sub-keys or files of another kind keep
    // it.
    EXPECT_TRUE(store.DeleteKey({"a", "b"}));
    EXPECT_FALSE(store.KeyExists({"A", "B"}));
    EXPECT_TRUE(store.DeleteKey({"A"}));
    EXPECT_FALSE(store.DeleteKey({"A"}));
    // An empty path names the root, which is refused before the lock is taken.
    EXPECT_FALSE(store.DeleteKey({}));
}

// A damaged values file reads as missing; the first write keeps it aside, byte for byte, under a
// name of its own, says so once on standard error and writes a sound file that later writes add to.
TEST_F(RegistryTest, DamagedFilesReadAsMissingAndAreKeptAsideByTheNextWrite)
{
    const std::string key = folder.Join("user/K");
    // The explicit lengths keep the NUL bytes. In the first entry the 12 header bytes leave
    // nothing behind them, so the count may be at most 0 / 12 = 0 and 0x7FFFFFFF is turned away
    // before memory is reserved. The empty file is too short for the magic and counts as damaged,
    // not as missing.
    const std::vector<std::string> damaged = {
        std::string("XQRG\x01\0\0\0\xFF\xFF\xFF\x7F", 12),       // absurd count
        std::string("XQRG\x01\0\0\0\x01\0\0\0\x05\0\0\0ab", 18), // name runs past the end
        std::string("XQRG\x02\0\0\0\0\0\0\0", 12),               // unknown version
        std::string("junk"),
        std::string(),                                              // empty
    };
    for (const auto& bytes : damaged) {
        // Makes the folder without a values file, so the stream on the next line has somewhere to
        // create one.
        ASSERT_TRUE(store.CreateKey({"K"}));
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the store opens the file.
        std::ofstream(key + "/.values", std::ios::binary | std::ios::trunc) << bytes;
        EXPECT_FALSE(store.QueryValue({"K"}, "ab"));
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(store.SetValue({"K"}, "x", Type::Binary, Bytes("1")));
        // This write finds the sound file left by the first, so it must neither set anything aside
        // nor add to the captured message.
        EXPECT_TRUE(store.SetValue({"K"}, "y", Type::Binary, Bytes("2")));
        const std::string said = ::testing::internal::GetCapturedStderr();
        const auto x = store.QueryValue({"K"}, "x"), y = store.QueryValue({"K"}, "y");
        ASSERT_TRUE(x && y);
        EXPECT_EQ(x->data, Bytes("1"));
        EXPECT_EQ(y->data, Bytes("2"));
        std::vector<std::string> aside;
        for (const auto& entry : std::filesystem::directory_iterator(key))
            if (entry.path().filename().string().rfind(".values.unreadable-", 0) == 0)
                aside.push_back(entry.path().string());
        ASSERT_EQ(aside.size(), 1u);
        std::ifstream in(aside[0], std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
        EXPECT_EQ(said, "settings: " + key + "/.values could not be read; it is kept as " + aside[0] +
                            " and a new one is written\n");
        // The kept file is not ours to remove: the key stays.
        EXPECT_TRUE(store.DeleteValue({"K"}, "x"));
        EXPECT_TRUE(store.DeleteValue({"K"}, "y"));
        EXPECT_FALSE(store.DeleteKey({"K"}));
        // Clears the kept file too; otherwise the next round would find two and its count of one
        // would fail.
        std::filesystem::remove_all(key);
    }
}

// A settings file made read-only by its owner is left as it is, bytes and mode: changes to it
// and deletions from it are refused and said once for the hive, naming the file. Root, whom the mode does not
// stop, is refused the same. A file that may be written keeps the mode it had.
TEST_F(RegistryTest, AReadOnlyFileIsNeitherReplacedNorChangedAndTheLossIsSaidOnce)
{
    const std::string file = folder.Join("user/K/.values");
    // What these modes share is an owner who may read but not write, which is the store's test for
    // read-only by choice; the other bits do not matter.
    for (const mode_t mode : {mode_t{0444}, mode_t{0400}, mode_t{0500}}) {
        ASSERT_TRUE(store.SetValue({"K"}, "kept", Type::Binary, Bytes("1")));
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
        const std::string before = ReadAll(file);
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(store.SetValue({"K"}, "new", Type::Binary, Bytes("2"))) << std::oct << mode;
        EXPECT_FALSE(store.SetValue({"k"}, "kept", Type::Binary, Bytes("3"))) << std::oct << mode;
        // A deletion looks for the value before it looks at the mode, so the name must exist for
        // this refusal to be the read-only one.
        EXPECT_FALSE(store.DeleteValue({"K"}, "kept")) << std::oct << mode;
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(ReadAll(file), before) << std::oct << mode;
        EXPECT_EQ(ModeOf(file), mode) << std::oct << mode;
        const auto kept = store.QueryValue({"K"}, "kept");
        ASSERT_TRUE(kept) << std::oct << mode;
        EXPECT_EQ(kept->data, Bytes("1")) << std::oct << mode;
        // Once per hive and process: only the first file tried is named.
        EXPECT_EQ(said, mode == 0444 ? "settings: " + file +
                                           " cannot be written (it is read-only); the settings cannot be saved\n"
                                     : std::string())
            << std::oct << mode;
        ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
        std::filesystem::remove_all(folder.Join("user/K"));
    }
    // Both the set and the deletion replace the file with a new one created as 0600, so the mode
    // has to be copied over twice to survive to the check.
    for (const mode_t mode : {mode_t{0644}, mode_t{0660}, mode_t{0700}}) {
        ASSERT_TRUE(store.SetValue({"W"}, "a", Type::Binary, Bytes("1")));
        ASSERT_EQ(::chmod(folder.Join("user/W/.values").c_str(), mode), 0);
        ASSERT_TRUE(store.SetValue({"W"}, "b", Type::Binary, Bytes("2")));
        ASSERT_TRUE(store.DeleteValue({"W"}, "a"));
        EXPECT_EQ(ModeOf(folder.Join("user/W/.values")), mode) << std::oct << mode;
        std::filesystem::remove_all(folder.Join("user/W"));
    }
}

// In a folder that cannot be written (the key's or the whole hive's), a change is refused with a
// message that names the file and the cause, once, and the file is as it was.
TEST_F(RegistryTest, AReadOnlyFolderKeepsItsFileAndTheLossIsSaidOnce)
{
    const struct {
        const char* name;
        std::vector<std::string> readOnly; // the folders made read-only
        KeyPath key;
        std::string file;
        // An existing lock file can still be opened in a read-only folder, and the refusal then
        // comes later, at the temporary file or the new key folder. Without it, taking the lock
        // fails already.
        bool withoutLockFile;
        bool deletes = false; // deletes the value rather than setting it
    } cases[] = {
        {"the key's folder", {"user/A/B"}, {"A", "B"}, folder.Join("user/A/B/.values"), false},
        {"every folder of the hive", {"user", "user/A", "user/A/B"}, {"A"}, folder.Join("user/A/.values"), false},
        {"a new key below a read-only one", {"user/A/B"}, {"A", "B", "New"}, folder.Join("user/A/B/New/.values"),
         false},
        {"the hive's folder, where no lock file was made yet", {"user"}, {"A"}, folder.Join("user/A/.values"), true},
        // Finding the key under another spelling fails a look-up first, which must not be the cause named.
        {"a deletion in the hive's folder, where no lock file was made yet, from a key spelt otherwise", {"user"},
         {"a"}, folder.Join("user/A/.values"), true, true},
    };
    // For the new key, the folder "New" cannot be made, so the path in its message is put together
    // from the key's components instead of being found on disk.
    for (const auto& c : cases) {
        ASSERT_TRUE(store.SetValue({"A"}, "v", Type::Binary, Bytes("1")));
        ASSERT_TRUE(store.SetValue({"A", "B"}, "v", Type::Binary, Bytes("1")));
        if (c.withoutLockFile) {
            ASSERT_EQ(::unlink(folder.Join("user/.lock").c_str()), 0);
        }
        const std::string before = ReadAll(folder.Join("user/A/B/.values"));
        // 0555 still allows listing and passing through the folders, so the store can find and
        // read the values, but creating or renaming an entry is refused.
        for (const std::string& f : c.readOnly)
            ASSERT_EQ(::chmod(folder.Join(f).c_str(), 0555), 0);
        const std::string err = folder.Join("err.txt");
        // Running in a child gives each case an empty report record for this hive. In the parent,
        // only the first case would produce a message.
        const int status = InChildObeyingPermissions(err, [&] {
            const bool first = c.deletes ? store.DeleteValue(c.key, "v")
                                         : store.SetValue(c.key, "v", Type::Binary, Bytes("2"));
            const bool second = c.deletes ? store.DeleteValue(c.key, "v")
                                          : store.SetValue(c.key, "w", Type::Binary, Bytes("3"));
            return (first ? 1 : 0) | (second ? 2 : 0);
        });
        // Restored before the checks on the outcome, so the folders can be removed whichever of
        // those fail.
        for (const std::string& f : c.readOnly)
            ASSERT_EQ(::chmod(folder.Join(f).c_str(), 0700), 0);
        EXPECT_EQ(status, 0) << c.name << ": the writes were not refused (bit 0 and 1 by write)";
        const std::string said = ReadAll(err);
        // The whole output is compared, so a second line from the second write would fail here as
        // well as a wrong path or cause.
        EXPECT_EQ(said, "settings: " + c.file + " cannot be written (Permission denied); the settings cannot be saved\n")
            << c.name;
        EXPECT_EQ(ReadAll(folder.Join("user/A/B/.values")), before) << c.name;
        for (const KeyPath& key : {KeyPath{"A"}, KeyPath{"A", "B"}}) {
            const auto kept = store.QueryValue(key, "v");
            ASSERT_TRUE(kept) << c.name;
            EXPECT_EQ(kept->data, Bytes("1")) << c.name;
        }
        std::filesystem::remove_all(folder.Join("user/A"));
        std::filesystem::remove(err);
    }
}

TEST_F(RegistryTest, RootMayBeALinkButKeysMayNot)
{
    ASSERT_TRUE(store.SetValue({"K"}, "v", Type::Binary, Bytes("1")));
    ASSERT_EQ(::symlink(folder.Join("user").c_str(), folder.Join("linked").c_str()), 0);
    // A root is examined with stat, which follows links, so both stores work on the same files.
    Store linked(folder.Join("linked"), true);
    EXPECT_TRUE(linked.QueryValue({"K"}, "v"));
    ASSERT_EQ(::symlink(folder.Join("user/K").c_str(), folder.Join("user/L").c_str()), 0);
    EXPECT_FALSE(store.QueryValue({"L"}, "v"));
    // The link is not accepted as a key folder. Making the folder then reports that the name
    // exists, and the second look still finds no real folder, so the write is refused instead of
    // going through the link.
    EXPECT_FALSE(store.SetValue({"L"}, "w", Type::Binary, Bytes("1")));
}

TEST_F(RegistryTest, TemporaryFilesArePrivateAndNoneAreLeft)
{
    ASSERT_TRUE(store.SetValue({"K"}, "v", Type::Binary, Bytes("1")));
    struct stat st {};
    ASSERT_EQ(::stat(folder.Join("user/K/.values").c_str(), &st), 0);
    // Only permission bits are compared. The values file is the renamed temporary file, so its
    // mode shows what the temporary one had.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    auto subs = store.SubKeyNames({"K"});
    ASSERT_TRUE(subs);
    // The values file and the temporary files start with a dot, which the listing of sub-keys
    // skips.
    EXPECT_TRUE(subs->empty());
    EXPECT_EQ(store.ValueNames({"K"}), (std::vector<std::string>{"v"}));
}

TEST(RegistryHives, RootsComeFromTheEnvironmentAndTheMachineHiveIsReadOnly)
{
    XqTest::TempFolder folder;
    ::setenv("XQ_REGISTRY_USER_ROOT", folder.Join("u").c_str(), 1);
    ::setenv("XQ_REGISTRY_MACHINE_ROOT", folder.Join("m").c_str(), 1);
    EXPECT_EQ(HiveRoot(Hive::User), folder.Join("u"));
    EXPECT_EQ(HiveRoot(Hive::Machine), folder.Join("m"));

    // A store built directly may write to the machine root, which the one from Open may not; this
    // puts a value there for the read-only store to find.
    Store(folder.Join("m"), true).SetValue({"S"}, "v", Type::Dword, Bytes("\x01\0\0\0"sv));
    Store machine = Open(Hive::Machine);
    EXPECT_TRUE(machine.QueryValue({"S"}, "v"));
    EXPECT_FALSE(machine.SetValue({"S"}, "w", Type::Dword, Bytes("\x01\0\0\0"sv)));
    EXPECT_FALSE(machine.DeleteValue({"S"}, "v"));
    EXPECT_FALSE(machine.DeleteKey({"S"}));
    EXPECT_TRUE(Open(Hive::User).SetValue({"S"}, "w", Type::Dword, Bytes("\x01\0\0\0"sv)));

    {
        // These folders need not exist, since HiveRoot only puts strings together. Of the two
        // machine folders, the part before the first colon is used.
        XqTest::EnvScope config("XDG_CONFIG_HOME", "/x/cfg"), dirs("XDG_CONFIG_DIRS", "/y/one:/y/two");
        XqTest::EnvScope home("HOME", "/home/someone");
        ::unsetenv("XQ_REGISTRY_USER_ROOT");
        ::unsetenv("XQ_REGISTRY_MACHINE_ROOT");
        EXPECT_EQ(HiveRoot(Hive::User), "/x/cfg/korvane-registry");
        EXPECT_EQ(HiveRoot(Hive::Machine), "/y/one/korvane-registry");
        ::setenv("XDG_CONFIG_HOME", "relative", 1);
        ::unsetenv("XDG_CONFIG_DIRS");
        // "relative" does not start with a slash and is treated as unset, so the path falls back
        // to HOME.
        EXPECT_EQ(HiveRoot(Hive::User), "/home/someone/.config/korvane-registry");
        EXPECT_EQ(HiveRoot(Hive::Machine), "/etc/xdg/korvane-registry");
    }

    // Without an absolute root nothing is read or written.
    EXPECT_FALSE(Store("relative-root", true).SetValue({"S"}, "v", Type::Dword, Bytes("\x01\0\0\0"sv)));
    // A relative root would otherwise have become a folder in the current directory.
    EXPECT_FALSE(Exists("relative-root"));
    EXPECT_FALSE(Store("", true).SetValue({"S"}, "v", Type::Dword, Bytes("\x01\0\0\0"sv)));
}

// Several processes write to one key file at once: the lock keeps every update.
TEST(RegistryThreaded, ProcessesWritingOneKeyLoseNothing)
{
    XqTest::TempFolder folder;
    // The folder is not made beforehand, so the processes also compete to create the root and the
    // lock file.
    const std::string root = folder.Join("hive");
    constexpr int kProcesses = 4;
    constexpr int kValues = 150;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Built after the fork, and each write opens the lock file anew. A flock belongs to
            // the open file, so a descriptor inherited from the parent would not shut the siblings
            // out.
            Store s(root, true);
            int failures = 0;
            for (int i = 0; i < kValues; ++i) {
                const std::string name = ValueName(p, i);
                if (!s.SetValue({"Shared", "Key"}, name, Type::Binary, Bytes(name)))
                    ++failures;
                // Keys made by several processes at once under one parent.
                if (!s.SetValue({"Shared", "Sub" + std::to_string(i % 7)}, name, Type::Binary, Bytes(name)))
                    ++failures;
            }
            ::_exit(failures == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    // Waits for each child before anything is read, so the counts below are final.
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    Store s(root, true);
    auto names = s.ValueNames({"Shared", "Key"});
    ASSERT_TRUE(names);
    // Each write reads the whole file, changes it and replaces it. Two overlapping writers would
    // drop one another's values and leave fewer than 4 * 150 = 600 names.
    EXPECT_EQ(names->size(), static_cast<std::size_t>(kProcesses * kValues));
    // "Key" plus "Sub0" to "Sub6". More would mean that racing processes had made separate folders
    // for one key.
    EXPECT_EQ(s.SubKeyNames({"Shared"})->size(), 8u);
    for (int p = 0; p < kProcesses; ++p) {
        for (int i = 0; i < kValues; ++i) {
            const std::string name = ValueName(p, i);
            auto v = s.QueryValue({"Shared", "Key"}, name);
            ASSERT_TRUE(v) << name;
            EXPECT_EQ(v->data, Bytes(name));
            EXPECT_TRUE(s.QueryValue({"Shared", "Sub" + std::to_string(i % 7)}, name)) << name;
        }
    }
}
