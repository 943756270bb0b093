#pragma once

#include "XqBase/Util/Expected.h"
#include "XqBase/Util/FileError.h"
#include "XqBase/Util/FolderPath.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

namespace Util {

// The system's one handle on a file on disk: a C stream opened with flag-made modes; every
// fallible operation returns the file error of its first failing step. An object belongs to one
// thread at a time; files are opened shared, and the class does no locking of its own.
class File {
public:
    using Error = FileError;
    template <class T> using Result = XqCore::expected<T, Error>;

    enum class OpenMode : std::uint32_t {
        Read = 0x02,
        Write = 0x04,
        ReadWrite = 0x08,
        Append = 0x10,
        Truncate = 0x20,
        Text = 0x40, // line ends are not translated on Linux: text and binary modes read alike
        CreateNew = 0x80,
        // Only a regular file opens (never a FIFO, device or folder, so no open or read can wait
        // for a writer); anything else fails with "Not a regular file".
        RegularFile = 0x100,
    };
    friend constexpr OpenMode operator|(OpenMode a, OpenMode b)
    {
        return static_cast<OpenMode>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
    }

    struct ModeString {
        const char* mode; // "rb", "w+t", ...
        bool read, write, append, create, truncate, exclusive;
    };

    struct Times {
        std::uint32_t accessTime;       // seconds since 1970 UTC, low 32 bits
        std::uint32_t modificationTime; // seconds since 1970 UTC, low 32 bits
    };

    File() = default;
    explicit File(FilePath path) : m_path(std::move(path)) {}
    File(File&& other) noexcept;
    // Exchanges the two files' states; the target's previous file closes with the source.
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    const FilePath& GetPath() const { return m_path; }
    void SetPath(FilePath path);
    Result<void> Open(std::uint32_t mode);
    Result<void> Open(OpenMode mode) { return Open(static_cast<std::uint32_t>(mode)); }
    bool IsOpen() const { return m_handle != nullptr; }
    Result<void> Close();
    Result<void> Read(void* buffer, std::uint32_t count);
    Result<void> Read(std::span<std::byte> buffer);
    Result<void> Read(std::vector<std::uint8_t>& buffer);
    Result<std::vector<std::uint8_t>> ReadBytes(std::uint64_t count);
    Result<std::vector<std::uint8_t>> ReadRemaining();
    Result<void> Write(const void* data, std::uint32_t count);
    Result<void> Write(const std::vector<std::uint8_t>& bytes);
    Result<void> Seek(std::uint64_t position);
    std::optional<std::int64_t> Tell() const;
    std::optional<std::uint64_t> GetSize() const;
    std::optional<std::uint64_t> GetRemainingSize() const;
    bool IsEndOfFile() const;

    // Byte order of the typed integer reads: LittleEndian reads values as stored, BigEndian
    // reverses the bytes of 2-, 4- and 8-byte values. Set per file by its owner (parsers of
    // big-endian formats); the plain reads are unaffected.
    enum ByteOrder : std::int32_t { LittleEndian = 1, BigEndian = 2 };
    void SetByteOrder(ByteOrder order) { m_byteOrder = order; }
    ByteOrder GetByteOrder() const { return m_byteOrder; }
    // One integer in the file's byte order, with the failures of Read.
    template <class T> Result<T> ReadValue()
    {
        static_assert(std::is_integral_v<T> && (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 ||
                                                sizeof(T) == 8));
        T value{};
        if (auto read = Read(&value, sizeof(T)); !read)
            return read.error();
        if constexpr (sizeof(T) > 1) {
            if (m_byteOrder == BigEndian)
                value = static_cast<T>(ByteSwap(static_cast<std::make_unsigned_t<T>>(value)));
        }
        return value;
    }
    bool Flush();
    // Flush and wait until the file's data is on the device.
    Result<void> Sync();
    Result<void> Remove();

    static bool Exists(const FilePath& path);
    static bool IsReadable(const FilePath& path);
    static bool IsWritable(const FilePath& path);
    static Result<Times> GetModificationTime(const FilePath& path);
    static Result<std::vector<std::uint8_t>> ReadWholeFile(const FilePath& path);
    static Result<void> WriteWholeFile(const FilePath& path, const void* data, std::size_t size);
    // The same for files the user keeps: the bytes go to a new temporary file in the same folder,
    // reach the disk, and then replace the file by rename, so a crash, a full disk or any failure
    // leaves the previous file whole (and no temporary behind, except after a crash).
    // The replaced file keeps its permissions; a new file gets 0666 less the umask.
    static Result<void> ReplaceWholeFile(const FilePath& path, const void* data, std::size_t size);
    // The same with the bytes that `write` puts into the open temporary file; its first failure is
    // the result. The folder must exist.
    static Result<void> ReplaceFile(const FilePath& path, const std::function<Result<void>(File&)>& write);
    // The same for a file that must not exist yet: the whole file appears under its name, or the
    // error carries EEXIST and the file of that name is left as it was.
    static Result<void> CreateWholeFile(const FilePath& path, const void* data, std::size_t size);
    // Reserves a new name: creates the empty file only when no file of that name exists
    // (O_EXCL, mode 0600). Value: false when the name is taken.
    static Result<bool> CreateNew(const FilePath& path);
    // Mode 0: copy, replacing the destination; 1: fail when it exists; 2 or more: copy nothing.
    static Result<void> Copy(const FilePath& source, const FilePath& destination, int mode);
    static Result<void> MoveReplace(const FilePath& source, const FilePath& destination);
    // Renames within one file system, never replacing: the error carries EEXIST when the
    // destination exists.
    static Result<void> MoveNoReplace(const FilePath& source, const FilePath& destination);
    // Into the desktop's trash, finished when the call returns.
    static Result<void> MoveToRecycleBin(const String& path);
    static ModeString MakeModeString(std::uint32_t mode);
    static ModeString MakeModeString(OpenMode mode)
    {
        return MakeModeString(static_cast<std::uint32_t>(mode));
    }

    static std::uint8_t ByteSwap(std::uint8_t v) { return v; }
    static std::uint16_t ByteSwap(std::uint16_t v) { return __builtin_bswap16(v); }
    static std::uint32_t ByteSwap(std::uint32_t v) { return __builtin_bswap32(v); }
    static std::uint64_t ByteSwap(std::uint64_t v) { return __builtin_bswap64(v); }

private:
    // Renames the written temporary over the file (replace) or only onto a free name.
    static Result<void> WriteThroughTemporary(const FilePath& path, const std::function<Result<void>(File&)>& write,
                                              bool replace);

    FilePath m_path;
    std::FILE* m_handle = nullptr;
    std::uint32_t m_openMode = 0;
    bool m_isOpen = false;
    ByteOrder m_byteOrder = LittleEndian;
};

// Reads a whole file (the same as File::ReadWholeFile).
inline XqCore::expected<std::vector<std::uint8_t>, FileError> ReadFileIntoMemory(const FilePath& path)
{
    return File::ReadWholeFile(path);
}

} // namespace Util
