#pragma once

#include "XqBase/Util/DataStream.h"

#include <cstdint>
#include <memory>

class FilePath;

namespace Util {

class File;

// Data stream over a file on disk. Every operation goes straight to the file object (the C runtime
// buffers); every failure of the file layer is thrown as Util::Exception::DataStreamIO carrying the file
// layer's error text. One thread at a time; no locks.
class FileStream : public TypedDataStream<FileStream> {
public:
    // Opens the file with the file layer's mode flags (2: read an existing file, 4: create or truncate
    // for writing). Throws when the file cannot be opened.
    FileStream(const FilePath& path, int32_t mode);
    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    // Closes the file; later reads, writes and seeks fail as on a file that is not open.
    void Close();

    using TypedDataStream::operator>>;
    using TypedDataStream::operator<<;

    FileStream& operator>>(std::vector<char>& bytes) override;
    FileStream& operator>>(String& text) override;


    void ReadBytes(uint32_t count, void* destination) override;

    FileStream& operator<<(const std::vector<char>& bytes) override;
    FileStream& operator<<(const String& text) override;

    void WriteBytes(uint32_t count, const void* source) override;

    // True only after a read has run into the end of the file.
    bool AtEnd() const override;
    uint32_t Tell() const override;
    uint32_t Size() const override;
    uint32_t Remaining() const override { return Size() - Tell(); }
    void Seek(uint64_t position) override;
    void Skip(uint32_t count) override { Seek(static_cast<uint32_t>(Tell() + count)); }

private:
    friend class TypedDataStream<FileStream>;
    template <typename T> FileStream& Extract(T& value);
    template <typename T> FileStream& Insert(T value);

    std::unique_ptr<File> m_file;
};

extern template class TypedDataStream<FileStream>;

} // namespace Util
