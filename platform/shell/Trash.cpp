/*
 * Moves a file or folder into the user's trash by writing an info record first and then renaming
 * the item into "files". The record, created exclusively, claims a name for both places, so
 * concurrent callers cannot pick the same one. If the rename fails, the record is removed again
 * and the errno value of the rename is returned.
 */
#include "platform/shell/Trash.h"

#include "platform/shell/FileSystem.h"
#include "platform/shell/KnownFolders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace XqPlatform {

namespace {

// Percent-escapes every byte outside the unreserved set and '/', as the info record asks.
std::string EscapePath(const std::string& path)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
                           c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // The high four bits give the first digit and the low four the second: a space, 0x20,
            // becomes "%20".
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string Absolute(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    const auto current = GetCurrentFolder();
    return current ? *current + "/" + path : path;
}

std::string BaseName(std::string path)
{
    // "dir/folder/" yields "folder", while "/" keeps its slash and is refused by MoveToTrash.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int EnsureFolder(const std::string& path)
{
    if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST)
        return 0;
    return errno;
}

} // namespace

std::string GetTrashFolder()
{
    if (const auto data = DataHomeFolder())
        return *data + "/Trash";
    return std::string();
}

int MoveToTrash(const std::string& path)
{
    const std::string trash = GetTrashFolder();
    const std::string source = Absolute(path);
    const std::string base = BaseName(source);
    if (trash.empty() || base.empty() || base == "/" || base == "." || base == "..")
        return EINVAL;
    struct stat st {};
    // lstat looks at a symbolic link itself, so a link whose target is gone can be trashed too.
    if (::lstat(source.c_str(), &st) != 0)
        return errno;
    const std::string parent = trash.substr(0, trash.rfind('/'));
    // mkdir makes one level at a time, so the outer folders come first.
    for (const std::string& folder : {parent, trash, trash + "/files", trash + "/info"})
        if (const int error = EnsureFolder(folder); error != 0)
            return error;

    char date[32];
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    const std::string record = "[Trash Info]\nPath=" + EscapePath(source) + "\nDeletionDate=" + date + "\n";

    // The info file reserves the name: O_EXCL, and a name taken moves on to the next number.
    for (int n = 1; n < 10000; ++n) {
        // For the base "a" the names tried are "a", "a.2", "a.3" and so on up to "a.9999".
        const std::string name = n == 1 ? base : base + "." + std::to_string(n);
        const std::string info = trash + "/info/" + name + ".trashinfo";
        const int fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return errno;
        }
        const ssize_t written = ::write(fd, record.data(), record.size());
        // The record is flushed to disk before the item moves, so that an item in the trash has
        // its origin recorded.
        const bool complete = written == static_cast<ssize_t>(record.size()) && ::fsync(fd) == 0;
        ::close(fd);
        const std::string target = trash + "/files/" + name;
        struct stat taken {};
        // rename would silently replace an existing file, so a target left in "files" without a
        // record makes the loop drop this claim and try the next number.
        if (complete && ::lstat(target.c_str(), &taken) != 0) {
            if (::rename(source.c_str(), target.c_str()) == 0)
                return 0;
            // The error is saved before unlink, which may change errno.
            const int error = errno;
            ::unlink(info.c_str());
            return error;
        }
        ::unlink(info.c_str());
        if (!complete)
            return EIO;
    }
    return EEXIST;
}

} // namespace XqPlatform
