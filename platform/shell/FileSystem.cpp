/*
 * Wraps POSIX file calls so that callers see errno values, optionals or booleans and never need to
 * read errno themselves. Most functions make one system call and convert its result at once. The
 * copying and moving functions share one read/write loop and add their own opening, closing and
 * cleanup around it. The stream functions work on a stdio stream and its descriptor together, so
 * those that change or sync the file flush buffered bytes first. No state is kept between calls.
 */
#include "platform/shell/FileSystem.h"

#include <dirent.h>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace XqPlatform {
namespace {

// Takes the result of a call written directly as its argument, so the call has finished and
// nothing else has run before errno is read. Meant for calls that return 0 on success.
int ErrnoOf(int result)
{
    return result == 0 ? 0 : errno;
}

// Copies from the current offset of one descriptor to the other until end of file and returns 0 or
// errno. Both descriptors stay open: closing them, and removing a partial destination, is left to
// the caller.
int CopyDescriptor(int in, int out)
{
    char buffer[1 << 16];
    for (;;) {
        ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0) {
            // A signal that arrives before any byte is read is not a failure, so the read is
            // repeated.
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (got == 0)
            return 0;
        // write may accept fewer bytes than asked. If 65536 were read and 40000 written, the next
        // turn writes the remaining 25536 from offset 40000.
        for (ssize_t done = 0; done < got;) {
            ssize_t put = ::write(out, buffer + done, static_cast<size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            done += put;
        }
    }
}

} // namespace

std::optional<PathStatus> StatPath(const std::string& path, int* error)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // The error pointer is optional. When given, it is set on both outcomes, so a caller need
        // not clear it first.
        if (error)
            *error = errno;
        return std::nullopt;
    }
    PathStatus status;
    status.isFolder = S_ISDIR(st.st_mode);
    status.isRegularFile = S_ISREG(st.st_mode);
    status.size = static_cast<std::uint64_t>(st.st_size);
    status.accessTime = static_cast<std::int64_t>(st.st_atime);
    status.modificationTime = static_cast<std::int64_t>(st.st_mtime);
    if (error)
        *error = 0;
    return status;
}

std::optional<bool> IsSameObject(const std::string& a, const std::string& b)
{
    struct stat sa {}, sb {};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0)
        return std::nullopt;
    // An inode number is unique only within its device, so both must match. Two hard links to one
    // file therefore compare as the same object.
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int AccessPath(const std::string& path, AccessMode mode)
{
    // Any mode other than Read or Write becomes a plain existence test. access checks against the
    // real user and group, not the effective ones.
    int how = mode == AccessMode::Read ? R_OK : mode == AccessMode::Write ? W_OK : F_OK;
    return ErrnoOf(::access(path.c_str(), how));
}

int MakeFolder(const std::string& path)
{
    return ErrnoOf(::mkdir(path.c_str(), 0777));
}
int RemoveFolder(const std::string& path)
{
    return ErrnoOf(::rmdir(path.c_str()));
}
int RemoveFile(const std::string& path)
{
    return ErrnoOf(::unlink(path.c_str()));
}
int RenamePath(const std::string& from, const std::string& to)
{
    return ErrnoOf(::rename(from.c_str(), to.c_str()));
}

int RenamePathNoReplace(const std::string& from, const std::string& to)
{
    // The kernel tests and renames in one step here, so no other process can create the
    // destination in between.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // Only these two errors lead to the fallback: EINVAL for a flag the file system rejects,
    // ENOSYS for a kernel without the call. Others, EEXIST among them, are final.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the flag: test, then rename.
    struct stat st {};
    // lstat does not follow links, so a dangling link at the destination also counts as existing.
    if (::lstat(to.c_str(), &st) == 0)
        return EEXIST;
    return ErrnoOf(::rename(from.c_str(), to.c_str()));
}

int CopyFile(const std::string& from, const std::string& to, bool failIfExists)
{
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        int error = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(in);
        return error ? error : EINVAL;
    }
    // O_EXCL makes open fail with EEXIST if the name is taken; otherwise an existing file is
    // emptied and reused.
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : O_TRUNC);
    // The source's permission bits apply only when open creates the file, and the umask still
    // reduces them.
    int out = ::open(to.c_str(), flags, st.st_mode & 07777);
    if (out < 0) {
        int error = errno;
        ::close(in);
        return error;
    }
    int error = CopyDescriptor(in, out);
    // Some file systems report a delayed write error only at close, so its result counts too. An
    // earlier copy error is kept because it came first.
    if (::close(out) != 0 && error == 0)
        error = errno;
    ::close(in);
    if (error != 0)
        ::unlink(to.c_str());
    return error;
}

int MoveFileReplace(const std::string& from, const std::string& to)
{
    // Within one file system the rename replaces the destination in a single step, and no data is
    // copied.
    if (::rename(from.c_str(), to.c_str()) == 0) {
        // Write-through: make the rename itself durable.
        std::string folder =
            to.substr(0, to.find_last_of('/') == std::string::npos ? 0 : to.find_last_of('/'));
        int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
        return 0;
    }
    // EXDEV means the paths lie on different file systems, the one case where copying can help.
    // Any other error is returned with the source untouched.
    if (errno != EXDEV)
        return errno;
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    struct stat st {};
    ::fstat(in, &st);
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 07777);
    if (out < 0) {
        int error = errno;
        ::close(in);
        return error;
    }
    int error = CopyDescriptor(in, out);
    // The copy must reach the disk before the source is unlinked below; otherwise a crash could
    // lose both.
    if (error == 0 && ::fsync(out) != 0)
        error = errno;
    if (::close(out) != 0 && error == 0)
        error = errno;
    ::close(in);
    if (error != 0) {
        ::unlink(to.c_str());
        return error;
    }
    // Reached only after the copy was written, synced and closed without error. If this unlink
    // fails, both files exist and the caller gets the errno.
    return ErrnoOf(::unlink(from.c_str()));
}

std::optional<std::string> GetCurrentFolder()
{
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        // ERANGE means the buffer was too small. It doubles from 4096 bytes, and the last size
        // tried is 2 MiB.
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return std::nullopt;
        buffer.resize(buffer.size() * 2);
    }
    return std::string(buffer.data());
}

std::optional<std::string> GetEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr)
        return std::nullopt;
    // The text is copied, so later changes to the environment do not affect it. A variable set to
    // nothing gives an empty string, unlike an unset one.
    return std::string(value);
}

// Appends to the vector without clearing it, so entries already there are kept.
bool ListFolder(const std::string& path, std::vector<FolderEntry>& entries)
{
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr)
        return false;
    while (dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        FolderEntry item;
        item.name = entry->d_name;
        if (entry->d_type == DT_DIR) {
            // The file system often supplies the type with the name, which saves a stat for each
            // entry.
            item.isFolder = true;
        } else if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat st {};
            std::string full = path;
            if (full.empty() || full.back() != '/')
                full += '/';
            full += item.name;
            // Links are followed, so a link to a folder counts as one. A dangling link, or an
            // entry that has vanished meanwhile, is listed as not a folder.
            item.isFolder = ::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        entries.push_back(std::move(item));
    }
    ::closedir(dir);
    return true;
}

bool GetFreeSpace(const std::string& path, std::uint64_t& available, std::uint64_t& total)
{
    struct statvfs vfs {};
    if (::statvfs(path.c_str(), &vfs) != 0)
        return false;
    // f_bavail leaves out blocks reserved for privileged users, and both counts are in f_frsize
    // units. Widening before the multiplication keeps the product in 64 bits: 1000 blocks of 4096
    // bytes give 4096000.
    available = static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    total = static_cast<std::uint64_t>(vfs.f_blocks) * vfs.f_frsize;
    return true;
}

std::FILE* OpenStream(const std::string& path, const StreamOpenFlags& flags, const char* modeText, int& error)
{
    int oflags = O_CLOEXEC;
    if (flags.read && flags.write)
        oflags |= O_RDWR;
    else if (flags.write)
        oflags |= O_WRONLY;
    else
        oflags |= O_RDONLY;
    if (flags.append)
        oflags |= O_APPEND;
    if (flags.create)
        oflags |= O_CREAT;
    if (flags.truncate)
        oflags |= O_TRUNC;
    // Exclusive creation implies O_CREAT, so the caller need not set the create flag as well.
    if (flags.exclusive)
        oflags |= O_CREAT | O_EXCL;
    if (flags.regularOnly)
        oflags |= O_NONBLOCK;
    int fd = ::open(path.c_str(), oflags, 0666);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    if (flags.regularOnly) {
        struct stat st {};
        const int statError = ::fstat(fd, &st) != 0 ? errno : 0;
        if (statError != 0 || !S_ISREG(st.st_mode)) {
            error = statError != 0 ? statError : S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
            ::close(fd);
            return nullptr;
        }
        // Reads of a regular file never wait anyway; the stream gets the ordinary blocking mode.
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    // On success the stream owns the descriptor and fclose closes it. Only when fdopen fails must
    // it be closed here.
    std::FILE* stream = ::fdopen(fd, modeText);
    if (stream == nullptr) {
        error = errno;
        ::close(fd);
        return nullptr;
    }
    error = 0;
    return stream;
}

std::optional<std::int64_t> StreamTell(std::FILE* stream)
{
    off_t position = ::ftello(stream);
    if (position < 0)
        return std::nullopt;
    return static_cast<std::int64_t>(position);
}

int StreamSeek(std::FILE* stream, std::uint64_t position)
{
    // off_t is signed, so a larger position would turn negative in the cast below.
    if (position > static_cast<std::uint64_t>(INT64_MAX))
        return EINVAL;
    return ::fseeko(stream, static_cast<off_t>(position), SEEK_SET) == 0 ? 0 : errno;
}

std::optional<std::uint64_t> StreamFileSize(std::FILE* stream)
{
    struct stat st {};
    if (::fstat(::fileno(stream), &st) != 0)
        return std::nullopt;
    // Counts what the file holds now; bytes still in the stream's buffer are not included until it
    // is flushed.
    return static_cast<std::uint64_t>(st.st_size);
}

int TruncateStream(std::FILE* stream, std::uint64_t size)
{
    // Buffered bytes must go out first, or a later flush could write them after the cut and
    // lengthen the file again.
    if (std::fflush(stream) != 0)
        return errno;
    return ErrnoOf(::ftruncate(::fileno(stream), static_cast<off_t>(size)));
}

int SyncStream(std::FILE* stream)
{
    if (std::fflush(stream) != 0)
        return errno;
    return ErrnoOf(::fsync(::fileno(stream)));
}

std::optional<unsigned> PathPermissions(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return static_cast<unsigned>(st.st_mode & 07777);
}

unsigned NewFilePermissions()
{
    // umask(2) can only be read by setting it, which races with every thread that creates files.
    std::FILE* status = std::fopen("/proc/self/status", "re");
    if (status == nullptr)
        return 0600;
    unsigned mask = 0;
    bool found = false;
    char line[256];
    // Stops at the first line that matches. The space in the format also matches the tab that
    // follows the colon.
    while (!found && std::fgets(line, sizeof line, status) != nullptr)
        found = std::sscanf(line, "Umask: %o", &mask) == 1;
    std::fclose(status);
    // A umask of 022 gives 0666 & ~022 = 0644. Without a match the result is the narrow 0600.
    return found ? 0666 & ~mask : 0600;
}

int SetStreamPermissions(std::FILE* stream, unsigned mode)
{
    return ErrnoOf(::fchmod(::fileno(stream), static_cast<mode_t>(mode)));
}

} // namespace XqPlatform
