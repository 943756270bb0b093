#pragma once

#include "XqBase/Util/FilePath.h"
#include "XqBase/common/CriticalSection.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>

namespace Neuron {

// Open-mode flags of a clip file.
enum FileMode : std::uint32_t {
    kFileRead = 1,
    kFileWrite = 2,
    kFileReadWrite = 4,
    kFileAppend = 8,
    kFileTruncate = 16,
    kFileText = 32,
};

// A C stream on one path with a tracked size and position; transfers take byte counts and report
// the C runtime's error number. Any thread: open, close, seek, flush and every transfer take the
// file's own lock (and may block on it and on the disk); the plain queries (IsOpen, GetSize,
// GetPosition, GetBytesRemaining, IsAtEnd) read the fields without it. Nothing allocates after Open.
class File {
public:
    // ok receives the result of Open; errorNumber may be null everywhere.
    File(const FilePath& path, bool* ok, std::uint32_t mode, int* errorNumber);
    virtual ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    virtual bool IsOpen() const { return m_stream != nullptr; }
    virtual bool Open(std::uint32_t mode, int* errorNumber);
    virtual bool Close();
    virtual std::uint64_t GetSize() const { return m_size; }
    virtual bool Seek(std::uint64_t position);
    virtual std::uint64_t GetPosition() const { return m_position; }
    virtual std::uint64_t GetBytesRemaining() const { return m_size > m_position ? m_size - m_position : 0; }
    virtual bool IsAtEnd() const { return m_position >= m_size; }
    virtual bool Flush();
    virtual bool Read(std::span<std::uint8_t> buffer, std::optional<std::uint64_t> position,
                      int* errorNumber);
    virtual bool Read(std::uint32_t count, void* destination, std::optional<std::uint64_t> position,
                      int* errorNumber);
    virtual bool Append(std::span<const std::uint8_t> data, int* errorNumber);
    virtual bool Append(std::uint32_t count, const void* data, int* errorNumber);
    virtual bool WriteAt(std::span<const std::uint8_t> data, std::uint64_t position, int* errorNumber);
    // Appends and reports where the data starts.
    virtual bool AppendAt(std::uint32_t count, const void* data, std::uint64_t* offset, int* errorNumber);
    // Grows the file by n bytes and reports the old end.
    virtual bool Reserve(std::uint64_t n, std::uint64_t* offset);
    virtual bool SetSize(std::uint64_t n);

    const FilePath& GetPath() const { return m_path; }
    // The C mode text a set of flags opens with ("rb", "r+b", "a+b", "w+b", "wb", ...).
    static const char* ModeText(std::uint32_t mode);

    static bool Exists(const FilePath& path);
    static bool Remove(const FilePath& path);
    static std::FILE* Reopen(const FilePath& path, const char* modeText, std::FILE* stream);

private:
    enum LastOperation { kRead = 0, kWrite = 1, kNone = 2 };
    bool SeekLocked(std::uint64_t position);
    bool MoveTo(std::uint64_t position);

    Atomic::CriticalSection m_lock;
    FilePath m_path;
    bool m_append = false;
    std::uint64_t m_size = 0;
    std::uint64_t m_position = 0;
    std::FILE* m_stream = nullptr;
    LastOperation m_last = kNone;
};

} // namespace Neuron
