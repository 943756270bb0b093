/*
 * Works out where a user's and the system's folders are, following the XDG variables with fixed
 * defaults behind them. Most lookups go through one filter that accepts only absolute paths, then
 * fall back to a path under the home folder. Temporary folders are also checked for owner and
 * permissions, and made when needed. Results are computed anew on each call, so a changed
 * environment takes effect at once, and an empty optional means no usable folder was found.
 */
#include "platform/shell/KnownFolders.h"

#include "platform/shell/FileSystem.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

namespace XqPlatform {
namespace {

// An unset, empty or relative value counts as missing, so callers go on to their default. Trailing
// slashes are cut, so "/data//" becomes "/data", while "/" stays as it is.
std::optional<std::string> AbsoluteEnvironment(const char* name)
{
    auto value = GetEnvironment(name);
    if (!value || value->empty() || value->front() != '/')
        return std::nullopt;
    while (value->size() > 1 && value->back() == '/')
        value->pop_back();
    return value;
}

std::optional<std::string> UnderHome(const char* variable, const char* relative)
{
    if (auto value = AbsoluteEnvironment(variable))
        return value;
    auto home = HomeFolder();
    if (!home)
        return std::nullopt;
    // A home of "/" is dropped before joining, which gives "/.config" rather than "//.config".
    return (*home == "/" ? std::string() : *home) + "/" + relative;
}

bool IsFolder(const std::string& path)
{
    auto status = StatPath(path);
    return status && status->isFolder;
}

// Value of one line of user-dirs.dirs: XDG_NAME_DIR="$HOME/Documents"
std::optional<std::string> ParseUserDirValue(std::string value, const std::string& home)
{
    // Quotes are removed only as a pair, so an unquoted value, such as one from the environment,
    // passes through unchanged.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash is dropped and the character after it is taken literally; one at the very
        // end is kept.
        if (value[i] == '\\' && i + 1 < value.size())
            out += value[++i];
        else
            out += value[i];
    }
    // With home "/home/u", the value "$HOME/Docs/" becomes "/home/u/Docs/" here and loses its last
    // slash below. Anything still not absolute is refused.
    if (out.rfind("$HOME", 0) == 0)
        out = home + out.substr(5);
    if (out.empty() || out.front() != '/')
        return std::nullopt;
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

} // namespace

std::optional<std::string> HomeFolder()
{
    if (auto home = AbsoluteEnvironment("HOME"))
        return home;
    // Without $HOME the password database names it; there is no shared fallback.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf may return -1 when there is no fixed limit, so 16384 bytes is the starting size
    // then. The loop below doubles it on ERANGE until it reaches at least 1 MiB.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    int error = 0;
    while ((error = ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    // getpwuid_r returns 0 with a null result when the user has no entry, so both are tested.
    if (error != 0 || found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/')
        return std::nullopt;
    // pw_dir points into the local buffer, so the path is copied before that goes away.
    std::string home = found->pw_dir;
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    return home;
}
std::optional<std::string> DataHomeFolder()
{
    return UnderHome("XDG_DATA_HOME", ".local/share");
}
std::optional<std::string> ConfigHomeFolder()
{
    return UnderHome("XDG_CONFIG_HOME", ".config");
}
std::optional<std::string> CacheHomeFolder()
{
    return UnderHome("XDG_CACHE_HOME", ".cache");
}

std::optional<std::string> StateHomeFolder()
{
    return UnderHome("XDG_STATE_HOME", ".local/state");
}

std::optional<std::string> SharedDataFolder()
{
    if (auto dirs = GetEnvironment("XDG_DATA_DIRS")) {
        // Only the first entry of the colon-separated list is used: "/opt/share/:/usr/share" gives
        // "/opt/share". If it is empty or relative, the default below applies and later entries
        // are not tried.
        auto first = dirs->substr(0, dirs->find(':'));
        if (!first.empty() && first.front() == '/') {
            while (first.size() > 1 && first.back() == '/')
                first.pop_back();
            return first;
        }
    }
    return std::string("/usr/local/share");
}

std::optional<std::string> ProgramsFolder()
{
    if (IsFolder("/usr/local/lib"))
        return std::string("/usr/local/lib");
    return std::string("/usr/lib");
}

// Lists only folders that exist, the user's own before the system's. The result may be empty.
std::vector<std::string> FontFolders()
{
    std::vector<std::string> folders;
    if (auto data = DataHomeFolder(); data && IsFolder(*data + "/fonts"))
        folders.push_back(*data + "/fonts");
    for (const char* system : {"/usr/local/share/fonts", "/usr/share/fonts"})
        if (IsFolder(system))
            folders.emplace_back(system);
    return folders;
}

namespace {

// Ours, a real folder (no link), and closed to the group and others.
bool IsPrivateFolder(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

// <base>/korvane-<uid>, made 0700 when missing. A folder of that name that another user owns, or
// that is a link, is refused: someone else may have made it first.
std::optional<std::string> OwnFolderIn(const std::string& base)
{
    // For user 1000 and base "/tmp" this is "/tmp/korvane-1000".
    const std::string folder = (base == "/" ? std::string() : base) + "/korvane-" + std::to_string(::geteuid());
    // An existing name is no failure yet; the checks below decide whether it can be used.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return std::nullopt;
    // O_NOFOLLOW refuses a link and O_DIRECTORY anything but a folder. Owner check and chmod then
    // both go through this descriptor, so they act on the same object even if the name is changed
    // meanwhile.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    bool ours = ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid();
    // Ours but opened wider (an older umask, a user's chmod): only we may close it again.
    if (ours && (st.st_mode & 077) != 0)
        ours = ::fchmod(fd, 0700) == 0;
    ::close(fd);
    if (!ours)
        return std::nullopt;
    return folder;
}

} // namespace

std::optional<std::string> TemporaryFolder()
{
    // A chosen TMPDIR is used directly when private; otherwise a private folder is made inside it.
    // If that fails the result is empty, with no retreat to /tmp.
    if (auto chosen = AbsoluteEnvironment("TMPDIR"))
        return IsPrivateFolder(*chosen) ? chosen : OwnFolderIn(*chosen);
    // A runtime folder that is not private is passed over, not repaired.
    if (auto runtime = AbsoluteEnvironment("XDG_RUNTIME_DIR"); runtime && IsPrivateFolder(*runtime))
        return runtime;
    return OwnFolderIn("/tmp");
}

std::optional<std::string> LargeTemporaryFolder()
{
    // TMPDIR overrides the choice here as well, even when it yields nothing.
    if (AbsoluteEnvironment("TMPDIR"))
        return TemporaryFolder();
    // /var/tmp comes before the runtime folder, which is often held in memory and small.
    // TemporaryFolder is the last resort.
    if (auto folder = OwnFolderIn("/var/tmp"))
        return folder;
    return TemporaryFolder();
}

std::optional<std::string> UserFolder(const std::string& name)
{
    // The name is the middle part of the variable: "DOCUMENTS" gives "XDG_DOCUMENTS_DIR". The same
    // key is looked up in the environment first, then in user-dirs.dirs.
    const std::string key = "XDG_" + name + "_DIR";
    auto home = HomeFolder();
    if (auto value = GetEnvironment(key.c_str()); value && home)
        if (auto parsed = ParseUserDirValue(*value, *home))
            return parsed;
    auto config = ConfigHomeFolder();
    if (!config || !home)
        return std::nullopt;
    // A missing file needs no test of its own: the first getline fails and the result is empty.
    std::ifstream in(*config + "/user-dirs.dirs");
    std::string line;
    std::optional<std::string> found;
    while (std::getline(in, line)) {
        auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#')
            continue;
        line = line.substr(start);
        if (line.rfind(key + "=", 0) != 0)
            continue;
        // No early exit, so the last matching line decides, as it would if a shell read the file.
        found = ParseUserDirValue(line.substr(key.size() + 1), *home);
    }
    return found;
}

std::optional<std::string> ModuleFileOfAddress(const void* address)
{
    Dl_info info{};
    // Unlike most calls here, dladdr returns 0 on failure. It can also succeed without a file
    // name.
    if (address == nullptr || ::dladdr(address, &info) == 0 || info.dli_fname == nullptr || !*info.dli_fname)
        return std::nullopt;
    std::string name = info.dli_fname;
    if (name.front() != '/') // the main program may be reported by its invocation name
        return ProgramFile();
    return name;
}

std::optional<std::string> ProgramFile()
{
    std::vector<char> buffer(4096);
    ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    // readlink adds no terminator and cuts long paths silently, so a completely filled buffer is
    // treated as cut off and refused.
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size())
        return std::nullopt;
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

} // namespace XqPlatform
