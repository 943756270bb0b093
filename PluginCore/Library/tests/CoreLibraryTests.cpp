#include "tools/corehost/CoreHost.h"
#include "tools/testsupport/ConfiguredPaths.h"
#include "tools/testsupport/EnvScope.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <optional>
#include <string>

namespace {

// The library as a module loads it: calls through ctypes, records read with struct, exports
// listed by nm, and no path of the build machine in what it loads.
TEST(CoreLibrary, CallbackRecordsAndExportsSeenFromOutside)
{
    std::optional<XqTest::EnvScope> preload, options;
    if (const char* runtime = XqTest::FindConfiguredPath("XQ_SANITIZER_RUNTIME")) {
        preload.emplace("LD_PRELOAD", runtime);
        options.emplace("ASAN_OPTIONS", "detect_leaks=0"); // the interpreter's own allocations
    }
    const XqTest::PythonResult result = XqTest::RunPythonFile(std::string(XqTest::TestDir()) + "/core_library.py",
                                                              {XqTest::ConfiguredPath("XQ_CORE_LIBRARY"), XqTest::SourceDir()});
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
}

// The opener is replaced only through the interface tests call; no variable of the environment
// reaches it in the shipped library.
TEST(CoreLibrary, ReadsNoOpenerOverrideFromTheEnvironment)
{
    // Read in one call: the sanitized library is hundreds of megabytes, which an unoptimised
    // character-by-character copy takes most of a minute over.
    std::ifstream in(XqTest::ConfiguredPath("XQ_CORE_LIBRARY"), std::ios::binary | std::ios::ate);
    ASSERT_TRUE(in);
    std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
    in.seekg(0);
    ASSERT_TRUE(in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())));
    ASSERT_GT(bytes.size(), 1u << 20);
    EXPECT_EQ(bytes.find("XQ_OPEN_COMMAND"), std::string::npos);
}

// A user the password database does not know, without HOME or XDG_DATA_HOME, has no data folder:
// two instances made, run and ended leave nothing in the shared temporary folders.
TEST(CoreLibrary, WithoutAHomeFolderNothingLandsInSharedTemporaryFolders)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can run the core as a user without a password entry";
    constexpr uid_t kUnknown = 54321;
    ASSERT_EQ(::getpwuid(kUnknown), nullptr);
    namespace fs = std::filesystem;
    XqTest::TempFolder temp;
    const std::string shared = temp.Join("tmp"), settings = temp.Join("settings");
    fs::create_directory(shared);
    fs::create_directory(settings);
    ASSERT_EQ(::chmod(temp.Path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    ASSERT_EQ(::chown(settings.c_str(), kUnknown, kUnknown), 0);
    const std::string library = XqTest::ConfiguredPath("XQ_CORE_LIBRARY");
    const auto runAsUnknownUser = [&] {
        ::setenv("TMPDIR", shared.c_str(), 1);
        ::setenv("XQ_REGISTRY_USER_ROOT", (settings + "/user").c_str(), 1);
        ::setenv("XQ_REGISTRY_MACHINE_ROOT", (settings + "/machine").c_str(), 1);
        for (const char* name :
             {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"})
            ::unsetenv(name);
        if (::setgroups(0, nullptr) != 0 || ::setgid(kUnknown) != 0 || ::setuid(kUnknown) != 0)
            std::_Exit(3);
        std::ostringstream log;
        {
            CoreHost host(library, log);
            CoreHost::Instance first(host, 48000.0f, 2);
            CoreHost::Instance second(host, 48000.0f, 2);
            std::vector<std::vector<float>> block(2, std::vector<float>(512, 0.25f));
            first.Process(block, 512);
            second.Process(block, 512);
        }
        std::_Exit(0);
    };
    EXPECT_EXIT(runAsUnknownUser(), ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(fs::is_empty(shared));
    for (const auto& entry : fs::directory_iterator("/tmp")) {
        struct stat st {};
        EXPECT_FALSE(::lstat(entry.path().c_str(), &st) == 0 && st.st_uid == kUnknown) << entry.path();
    }
}

} // namespace
