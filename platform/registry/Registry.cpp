#include "platform/registry/Registry.h"

#include <dirent.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>

// Values file format (all numbers little-endian):
//   "XQRG", u32 version (1), u32 value count, then per value:
//   u32 name length, name bytes (UTF-8, no NUL), u32 type, u32 data length, data bytes.
// A key folder's name is its component with '%', '/', control bytes, DEL and a
// leading '.' written as %XX (upper-case hex), so that it never collides with ".values",
// ".lock" or temporary files and decodes back exactly.

namespace XqPlatform::Registry {
namespace {

constexpr char kValuesFile[] = ".values";
constexpr char kTempPrefix[] = ".values.tmp.";
constexpr char kUnreadablePrefix[] = ".values.unreadable-";
constexpr char kLockFile[] = ".lock";
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kMaxFileBytes = 64u << 20;
constexpr std::size_t kMaxNameBytes = 16383;
constexpr std::size_t kMaxComponentBytes = 255;

std::string EnvPath(const char* name)
{
    const char* v = std::getenv(name);
    if (v && v[0] == '/')
        return v;
    return {};
}

char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    }
    return true;
}

bool LessNoCase(const std::string& a, const std::string& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(AsciiLower(a[i]));
        const auto cb = static_cast<unsigned char>(AsciiLower(b[i]));
        if (ca != cb)
            return ca < cb;
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

std::string EncodeComponent(std::string_view name)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c == '%' || c == '/' || c < 0x20 || c == 0x7F || (i == 0 && c == '.')) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::optional<std::string> DecodeComponent(std::string_view encoded)
{
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] != '%') {
            out += encoded[i];
            continue;
        }
        if (i + 2 >= encoded.size())
            return std::nullopt;
        const int hi = digit(encoded[i + 1]);
        const int lo = digit(encoded[i + 2]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    // Only the canonical spelling names a key, so that one key has one folder.
    if (EncodeComponent(out) != encoded)
        return std::nullopt;
    return out;
}

// Key folders must be real folders; the root may be reached through a symbolic link.
bool IsDirectory(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRootDirectory(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ValidComponent(std::string_view c)
{
    return c.find('\0') == std::string_view::npos && c.find('\\') == std::string_view::npos &&
           EncodeComponent(c).size() <= kMaxComponentBytes;
}

// On failure `error` is the errno of the call that failed.
bool MakeFolders(const std::string& path, int& error)
{
    if (IsRootDirectory(path))
        return true;
    std::size_t pos = 1;
    while (pos <= path.size()) {
        std::size_t next = path.find('/', pos);
        if (next == std::string::npos)
            next = path.size();
        const std::string part = path.substr(0, next);
        if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            error = errno;
            return false;
        }
        pos = next + 1;
    }
    if (IsRootDirectory(path))
        return true;
    error = ENOTDIR;
    return false;
}

// Each entry of a folder's listing except "." and "..".
template <typename F> bool ForEachEntry(const std::string& dir, F&& f)
{
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return false;
    while (dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        if (!f(std::string_view(e->d_name)))
            break;
    }
    ::closedir(d);
    return true;
}

// The folder of one existing sub-key of `dir`: the exact spelling first, then any that
// matches without regard to case.
std::optional<std::string> FindChild(const std::string& dir, std::string_view component)
{
    const std::string exact = dir + "/" + EncodeComponent(component);
    if (IsDirectory(exact))
        return exact;
    std::optional<std::string> found;
    ForEachEntry(dir, [&](std::string_view entry) {
        if (entry.empty() || entry[0] == '.')
            return true;
        auto decoded = DecodeComponent(entry);
        if (decoded && EqualNoCase(*decoded, component) && IsDirectory(dir + "/" + std::string(entry))) {
            found = dir + "/" + std::string(entry);
            return false;
        }
        return true;
    });
    return found;
}

// With `create`, a folder that cannot be made sets `*error` to the errno of the call that failed.
std::optional<std::string> ResolveKey(const std::string& root, const KeyPath& key, bool create,
                                      int* error = nullptr)
{
    int ignored = 0;
    int& failure = error ? *error : ignored;
    if (root.empty() || root[0] != '/')
        return std::nullopt;
    if (create ? !MakeFolders(root, failure) : !IsRootDirectory(root))
        return std::nullopt;
    std::string dir = root;
    for (const std::string& c : key) {
        if (c.empty())
            continue;
        if (!ValidComponent(c))
            return std::nullopt;
        if (auto child = FindChild(dir, c)) {
            dir = std::move(*child);
            continue;
        }
        if (!create)
            return std::nullopt;
        const std::string made = dir + "/" + EncodeComponent(c);
        if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) {
            failure = errno;
            return std::nullopt;
        }
        if (!IsDirectory(made)) {
            failure = ENOTDIR;
            return std::nullopt;
        }
        dir = made;
    }
    return dir;
}

struct NamedValue {
    std::string name;
    Value value;
};

enum class FileState { Missing, Ok, Corrupt };

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

FileState ReadValues(const std::string& dir, std::vector<NamedValue>& values)
{
    values.clear();
    const std::string path = dir + "/" + kValuesFile;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return errno == ENOENT ? FileState::Missing : FileState::Corrupt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uint64_t>(st.st_size) > kMaxFileBytes) {
        ::close(fd);
        return FileState::Corrupt;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (got != bytes.size())
        return FileState::Corrupt;

    std::size_t pos = 0;
    auto u32 = [&](std::uint32_t& v) {
        if (bytes.size() - pos < 4)
            return false;
        v = static_cast<std::uint32_t>(bytes[pos]) | static_cast<std::uint32_t>(bytes[pos + 1]) << 8 |
            static_cast<std::uint32_t>(bytes[pos + 2]) << 16 |
            static_cast<std::uint32_t>(bytes[pos + 3]) << 24;
        pos += 4;
        return true;
    };
    if (bytes.size() < 4 || std::memcmp(bytes.data(), "XQRG", 4) != 0)
        return FileState::Corrupt;
    pos = 4;
    std::uint32_t version = 0, count = 0;
    if (!u32(version) || version != kVersion || !u32(count))
        return FileState::Corrupt;
    // Each value takes at least 12 bytes, which bounds the count before anything is reserved.
    if (count > (bytes.size() - pos) / 12)
        return FileState::Corrupt;
    values.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        NamedValue nv;
        std::uint32_t nameLen = 0, dataLen = 0;
        if (!u32(nameLen) || nameLen > kMaxNameBytes || bytes.size() - pos < nameLen)
            return FileState::Corrupt;
        nv.name.assign(reinterpret_cast<const char*>(bytes.data() + pos), nameLen);
        pos += nameLen;
        if (!u32(nv.value.type) || !u32(dataLen) || bytes.size() - pos < dataLen)
            return FileState::Corrupt;
        nv.value.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                             bytes.begin() + static_cast<std::ptrdiff_t>(pos + dataLen));
        pos += dataLen;
        values.push_back(std::move(nv));
    }
    if (pos != bytes.size())
        return FileState::Corrupt;
    return FileState::Ok;
}

// 0, or the errno of the write that failed.
int WriteAll(int fd, const std::vector<std::uint8_t>& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return ENOSPC;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

std::string TempName()
{
    static std::atomic<unsigned> counter{0};
    thread_local std::mt19937 rng{std::random_device{}()};
    return std::string(kTempPrefix) + std::to_string(::getpid()) + "." +
           std::to_string(counter.fetch_add(1, std::memory_order_relaxed)) + "." + std::to_string(rng());
}

// On failure `error` is the errno of the call that failed; the temporary file is gone.
bool WriteValues(const std::string& dir, const std::vector<NamedValue>& values, int& error)
{
    std::vector<std::uint8_t> bytes = {'X', 'Q', 'R', 'G'};
    PutU32(bytes, kVersion);
    PutU32(bytes, static_cast<std::uint32_t>(values.size()));
    for (const NamedValue& nv : values) {
        PutU32(bytes, static_cast<std::uint32_t>(nv.name.size()));
        bytes.insert(bytes.end(), nv.name.begin(), nv.name.end());
        PutU32(bytes, nv.value.type);
        PutU32(bytes, static_cast<std::uint32_t>(nv.value.data.size()));
        bytes.insert(bytes.end(), nv.value.data.begin(), nv.value.data.end());
    }
    if (bytes.size() > kMaxFileBytes) {
        error = EFBIG;
        return false;
    }

    std::string temp;
    int fd = -1;
    error = EEXIST;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        temp = dir + "/" + TempName();
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0 && errno != EEXIST) {
            error = errno;
            return false;
        }
    }
    if (fd < 0)
        return false;
    // The file the new one replaces keeps its mode: 0600 is for a file that is new.
    const std::string target = dir + "/" + kValuesFile;
    struct stat old {};
    error = 0;
    if (::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode) && (old.st_mode & 0777) != 0600 &&
        ::fchmod(fd, old.st_mode & 0777) != 0)
        error = errno;
    if (!error)
        error = WriteAll(fd, bytes);
    if (!error && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && !error)
        error = errno;
    if (!error && ::rename(temp.c_str(), target.c_str()) != 0)
        error = errno;
    if (error) {
        ::unlink(temp.c_str());
        return false;
    }
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

// Moves a values file that cannot be read out of the way, under a name of its own in the same
// folder, so that a sound file can take its place and nothing that was in it is lost. Says so on
// standard error, where a user who started the program from a terminal sees it. Under the lock.
// On failure `error` is the errno of the rename that failed.
bool SetAside(const std::string& dir, int& error)
{
    const std::string path = dir + "/" + kValuesFile;
    char stamp[32] = "unknown-time";
    const std::time_t now = std::time(nullptr);
    std::tm utc {};
    if (::gmtime_r(&now, &utc))
        std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[96];
        if (attempt > 0)
            std::snprintf(name, sizeof name, "/%s%s-%d", kUnreadablePrefix, stamp, attempt);
        else
            std::snprintf(name, sizeof name, "/%s%s", kUnreadablePrefix, stamp);
        const std::string aside = dir + name;
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
            std::fprintf(stderr, "settings: %s could not be read; it is kept as %s and a new one is written\n",
                         path.c_str(), aside.c_str());
            return true;
        }
        error = errno;
        if (error != EEXIST)
            return false;
    }
    return false;
}

// The values file of a key, as a message names it: where it is, or where it would be made.
std::string ValuesPath(const std::string& root, const KeyPath& key)
{
    if (const auto dir = ResolveKey(root, key, false))
        return *dir + "/" + kValuesFile;
    std::string path = root;
    for (const std::string& c : key)
        if (!c.empty())
            path += "/" + EncodeComponent(c);
    return path + "/" + kValuesFile;
}

// Says on standard error, once per hive and process, naming the first file, that a change is lost:
// a user who made a settings file or its folder read-only, or whose disk refuses writes, learns
// why the settings do not stick, and a program that writes often, to many keys, does not repeat it.
void ReportUnsaved(const std::string& root, const std::string& path, const char* why)
{
    // Never destroyed: an instance torn down from an exit handler may still fail to save.
    static std::mutex* const lock = new std::mutex;
    static std::set<std::string>* const reported = new std::set<std::string>;
    const std::lock_guard<std::mutex> hold(*lock);
    if (!reported->insert(root).second)
        return;
    std::fprintf(stderr, "settings: %s cannot be written (%s); the settings cannot be saved\n", path.c_str(), why);
}

// A values file its owner may read but not write: the user made it read-only, and it stays as it
// is. One that cannot be read at all is damaged as far as we can tell, and is set aside instead.
bool IsReadOnlyByChoice(const std::string& dir)
{
    struct stat st {};
    const std::string path = dir + "/" + kValuesFile;
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IRUSR) &&
           !(st.st_mode & S_IWUSR);
}

// Holds the hive's lock file exclusively; writers in every process and thread take it.
class HiveLock {
public:
    explicit HiveLock(const std::string& root)
    {
        if (root.empty() || root[0] != '/' || !MakeFolders(root, m_error))
            return;
        const std::string path = root + "/" + kLockFile;
        m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd < 0) {
            m_error = errno;
            return;
        }
        while (::flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                m_error = errno;
                ::close(m_fd);
                m_fd = -1;
                return;
            }
        }
    }
    ~HiveLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // closing releases the lock
    }
    HiveLock(const HiveLock&) = delete;
    HiveLock& operator=(const HiveLock&) = delete;
    bool Held() const { return m_fd >= 0; }
    // Why it is not held: the errno of the call that failed (0 for a root that is not absolute).
    int Error() const { return m_error; }

private:
    int m_fd = -1;
    int m_error = 0;
};

std::vector<NamedValue>::iterator FindValue(std::vector<NamedValue>& values, std::string_view name)
{
    return std::find_if(values.begin(), values.end(),
                        [&](const NamedValue& nv) { return EqualNoCase(nv.name, name); });
}

bool ValidKey(const KeyPath& key)
{
    return std::all_of(key.begin(), key.end(), [](const std::string& c) { return c.empty() || ValidComponent(c); });
}

// Reports a write that the file system refused, with the errno of the call that failed, and answers false.
bool Unsaved(const std::string& root, const KeyPath& key, int error)
{
    ReportUnsaved(root, ValuesPath(root, key), error ? std::strerror(error) : "the file system refused it");
    return false;
}

} // namespace

std::string HiveRoot(Hive hive)
{
    constexpr char kFolder[] = "/korvane-registry";
    if (hive == Hive::User) {
        std::string root = EnvPath("XQ_REGISTRY_USER_ROOT");
        if (!root.empty())
            return root;
        std::string base = EnvPath("XDG_CONFIG_HOME");
        if (base.empty()) {
            const std::string home = EnvPath("HOME");
            if (home.empty())
                return {};
            base = home + "/.config";
        }
        return base + kFolder;
    }
    std::string root = EnvPath("XQ_REGISTRY_MACHINE_ROOT");
    if (!root.empty())
        return root;
    std::string base;
    if (const char* dirs = std::getenv("XDG_CONFIG_DIRS")) {
        std::string_view list(dirs);
        const std::string first(list.substr(0, list.find(':')));
        if (!first.empty() && first[0] == '/')
            base = first;
    }
    if (base.empty())
        base = "/etc/xdg";
    return base + kFolder;
}

Store::Store(std::string root, bool writable) : m_root(std::move(root)), m_writable(writable)
{
    while (m_root.size() > 1 && m_root.back() == '/')
        m_root.pop_back();
}

Store Open(Hive hive)
{
    return Store(HiveRoot(hive), hive == Hive::User);
}

bool Store::KeyExists(const KeyPath& key) const
{
    return ResolveKey(m_root, key, false).has_value();
}

std::optional<Value> Store::QueryValue(const KeyPath& key, std::string_view name) const
{
    const auto dir = ResolveKey(m_root, key, false);
    if (!dir)
        return std::nullopt;
    std::vector<NamedValue> values;
    if (ReadValues(*dir, values) != FileState::Ok)
        return std::nullopt;
    auto it = FindValue(values, name);
    if (it == values.end())
        return std::nullopt;
    return std::move(it->value);
}

std::optional<std::vector<std::string>> Store::SubKeyNames(const KeyPath& key) const
{
    const auto dir = ResolveKey(m_root, key, false);
    if (!dir)
        return std::nullopt;
    std::vector<std::string> names;
    ForEachEntry(*dir, [&](std::string_view entry) {
        if (!entry.empty() && entry[0] != '.') {
            auto decoded = DecodeComponent(entry);
            if (decoded && IsDirectory(*dir + "/" + std::string(entry)))
                names.push_back(std::move(*decoded));
        }
        return true;
    });
    std::sort(names.begin(), names.end(), LessNoCase);
    return names;
}

std::optional<std::vector<std::string>> Store::ValueNames(const KeyPath& key) const
{
    const auto dir = ResolveKey(m_root, key, false);
    if (!dir)
        return std::nullopt;
    std::vector<NamedValue> values;
    const FileState state = ReadValues(*dir, values);
    std::vector<std::string> names;
    if (state == FileState::Ok) {
        for (NamedValue& nv : values)
            names.push_back(std::move(nv.name));
    }
    return names;
}

bool Store::CreateKey(const KeyPath& key) const
{
    if (!m_writable)
        return false;
    HiveLock lock(m_root);
    return lock.Held() && ResolveKey(m_root, key, true).has_value();
}

bool Store::SetValue(const KeyPath& key, std::string_view name, std::uint32_t type,
                     std::span<const std::uint8_t> data) const
{
    if (!m_writable || name.size() > kMaxNameBytes || data.size() > kMaxFileBytes)
        return false;
    if (!ValidKey(key) || m_root.empty() || m_root[0] != '/')
        return false;
    HiveLock lock(m_root);
    if (!lock.Held())
        return Unsaved(m_root, key, lock.Error());
    int error = 0;
    const auto dir = ResolveKey(m_root, key, true, &error);
    if (!dir)
        return Unsaved(m_root, key, error);
    if (IsReadOnlyByChoice(*dir)) {
        ReportUnsaved(m_root, *dir + "/" + kValuesFile, "it is read-only");
        return false;
    }
    std::vector<NamedValue> values;
    // A file we cannot read is kept beside the new one rather than replaced by it.
    if (ReadValues(*dir, values) == FileState::Corrupt) {
        if (!SetAside(*dir, error))
            return Unsaved(m_root, key, error);
        values.clear();
    }
    auto it = FindValue(values, name);
    if (it == values.end()) {
        values.push_back(NamedValue{std::string(name), Value{}});
        it = values.end() - 1;
    }
    it->value.type = type;
    it->value.data.assign(data.begin(), data.end());
    return WriteValues(*dir, values, error) || Unsaved(m_root, key, error);
}

bool Store::DeleteValue(const KeyPath& key, std::string_view name) const
{
    if (!m_writable)
        return false;
    HiveLock lock(m_root);
    if (!lock.Held())
        return KeyExists(key) && Unsaved(m_root, key, lock.Error());
    const auto dir = ResolveKey(m_root, key, false);
    if (!dir)
        return false;
    std::vector<NamedValue> values;
    if (ReadValues(*dir, values) != FileState::Ok)
        return false;
    auto it = FindValue(values, name);
    if (it == values.end())
        return false;
    if (IsReadOnlyByChoice(*dir)) {
        ReportUnsaved(m_root, *dir + "/" + kValuesFile, "it is read-only");
        return false;
    }
    values.erase(it);
    int error = 0;
    return WriteValues(*dir, values, error) || Unsaved(m_root, key, error);
}

bool Store::DeleteKey(const KeyPath& key) const
{
    if (!m_writable)
        return false;
    const bool names = std::any_of(key.begin(), key.end(), [](const std::string& c) { return !c.empty(); });
    if (!names)
        return false;
    HiveLock lock(m_root);
    if (!lock.Held())
        return false;
    const auto dir = ResolveKey(m_root, key, false);
    if (!dir)
        return false;
    // Only our own files may be in the folder; a sub-key (or anything else) keeps the key.
    std::vector<std::string> ours;
    bool foreign = false;
    ForEachEntry(*dir, [&](std::string_view entry) {
        if (entry == kValuesFile || entry.substr(0, sizeof(kTempPrefix) - 1) == kTempPrefix) {
            ours.emplace_back(entry);
            return true;
        }
        foreign = true;
        return false;
    });
    if (foreign)
        return false;
    for (const std::string& f : ours) {
        if (::unlink((*dir + "/" + f).c_str()) != 0 && errno != ENOENT)
            return false;
    }
    return ::rmdir(dir->c_str()) == 0;
}

} // namespace XqPlatform::Registry
