#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Each test program keeps its settings, data, cache and state in a folder of its own, made before
// any test runs and removed when the program ends: nothing a test writes reaches the user's own
// folders, and nothing a user (or an earlier run) left there, such as a saved window size or
// measured FFT plans, changes what a test sees. Programs the tests start inherit the folders.
// What scripts/setup fetched stays findable through XQ_SETUP_CACHE_HOME.
class UserFolders {
public:
    UserFolders()
    {
        std::string cache;
        if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/')
            cache = xdg;
        else if (const char* home = std::getenv("HOME"); home && *home)
            cache = std::string(home) + "/.cache";
        if (!cache.empty())
            setenv("XQ_SETUP_CACHE_HOME", cache.c_str(), 0);

        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/xq-test-user-XXXXXX";
        if (!mkdtemp(pattern.data()))
            return; // the tests that need a folder say so
        root_ = pattern;
        owner_ = getpid();
        for (const auto& [variable, name] : {std::pair{"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"},
                                             {"XDG_CACHE_HOME", "cache"}, {"XDG_STATE_HOME", "state"}}) {
            const std::string folder = root_ + "/" + name;
            std::filesystem::create_directory(folder);
            setenv(variable, folder.c_str(), 1);
        }
    }

    ~UserFolders()
    {
        // A forked child that ends normally must not take its parent's folders with it.
        if (!root_.empty() && getpid() == owner_) {
            std::error_code ignored;
            std::filesystem::remove_all(root_, ignored);
        }
    }

private:
    std::string root_;
    pid_t owner_ = 0;
};

// Constructed before main (the object library's objects are always linked).
[[maybe_unused]] UserFolders g_userFolders;

} // namespace
