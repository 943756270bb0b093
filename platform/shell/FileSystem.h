#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

// Thin POSIX calls on paths and C streams. Every call is stateless and may be used from any
// thread; they block on the file system. Error results are errno values (0 for success).
namespace XqPlatform {

struct PathStatus {
    bool isFolder = false;
    bool isRegularFile = false;
    std::uint64_t size = 0;
    std::int64_t accessTime = 0;       // seconds since 1970-01-01 UTC
    std::int64_t modificationTime = 0; // seconds since 1970-01-01 UTC
};

// stat(2), following symbolic links.
std::optional<PathStatus> StatPath(const std::string& path, int* error = nullptr);

// Whether two paths name one file-system object (same device and inode, links followed); nothing
// when either cannot be examined.
std::optional<bool> IsSameObject(const std::string& a, const std::string& b);

enum class AccessMode { Exists, Read, Write };
// access(2): 0 when allowed, else errno.
int AccessPath(const std::string& path, AccessMode mode);

int MakeFolder(const std::string& path);   // mkdir(2), mode 0777 less the umask
int RemoveFolder(const std::string& path); // rmdir(2): empty folders only
int RemoveFile(const std::string& path);   // unlink(2)
int RenamePath(const std::string& from, const std::string& to);
// Renames only when `to` does not exist (EEXIST otherwise), atomically where the file system allows.
int RenamePathNoReplace(const std::string& from, const std::string& to);

// Copies a regular file's bytes (and permission bits); with failIfExists the destination is
// created exclusively. On failure a destination made by this call is removed.
int CopyFile(const std::string& from, const std::string& to, bool failIfExists);

// Moves a file, replacing the destination; across file systems it copies, syncs and removes the
// source. The data is on disk when the call returns.
int MoveFileReplace(const std::string& from, const std::string& to);

std::optional<std::string> GetCurrentFolder();
std::optional<std::string> GetEnvironment(const char* name);

struct FolderEntry {
    std::string name;
    bool isFolder = false;
};
// Entries of one folder ("." and ".." excluded), in the order the file system gives them;
// false when the folder cannot be opened.
bool ListFolder(const std::string& path, std::vector<FolderEntry>& entries);

// statvfs(3): bytes available to the caller and the volume's total bytes.
bool GetFreeSpace(const std::string& path, std::uint64_t& available, std::uint64_t& total);

// C streams opened through open(2) so that exclusive creation and permissions are explicit.
struct StreamOpenFlags {
    bool read = false;
    bool write = false;
    bool append = false;
    bool create = false;
    bool truncate = false;
    bool exclusive = false;
    // Refuse anything but a regular file (EISDIR for a folder, ENODEV otherwise), checked on the
    // opened descriptor; the open itself does not block, so a FIFO without a writer cannot hang it.
    bool regularOnly = false;
};
// Opens the path with the flags (permission 0666 less the umask for a new file) and attaches a
// stream with the mode text; nullptr with `error` set on failure.
std::FILE* OpenStream(const std::string& path, const StreamOpenFlags& flags, const char* modeText,
                      int& error);
// 64-bit ftello/fseeko and the size of the stream's file from fstat(2).
std::optional<std::int64_t> StreamTell(std::FILE* stream);
int StreamSeek(std::FILE* stream, std::uint64_t position); // 0 or errno
std::optional<std::uint64_t> StreamFileSize(std::FILE* stream);
// Flushes the stream and sets its file's length (ftruncate(2)): 0 or errno.
int TruncateStream(std::FILE* stream, std::uint64_t size);
// Flushes the stream and waits until its file's data is on the device: 0 or errno.
int SyncStream(std::FILE* stream);

// The permission bits (07777) of the file a path names, links followed; nothing when it cannot be
// examined.
std::optional<unsigned> PathPermissions(const std::string& path);
// 0666 less the process's umask: what a newly created file gets. Read without changing the umask,
// so other threads never create a file under a cleared mask; 0600 when it cannot be read.
unsigned NewFilePermissions();
// fchmod(2) of the stream's file: 0 or errno.
int SetStreamPermissions(std::FILE* stream, unsigned mode);

} // namespace XqPlatform
