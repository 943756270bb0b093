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
class FileStream : public DataStream {
public:
    // Opens the file with the file layer's mode flags (2: read an existing file, 4: create or truncate
    // for writing). Throws when the file cannot be opened.
    FileStream(const FilePath& path, int32_t mode);
    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    // Closes the file; later reads, writes and seeks fail as on a file that is not open.
    void Close();

    int32_t GetByteOrder() const override { return m_byteOrder; }
    void SetByteOrder(int32_t byteOrder) override { m_byteOrder = byteOrder; }
    bool GetWriteStringLength() const override { return m_writeStringLength; }
    void SetWriteStringLength(bool write) override { m_writeStringLength = write; }

    FileStream& operator>>(std::vector<char>& bytes) override;
    FileStream& operator>>(String& text) override;
    FileStream& operator>>(double& value) override;
    FileStream& operator>>(float& value) override;
    FileStream& operator>>(unsigned long& value) override;
    FileStream& operator>>(long& value) override;
    FileStream& operator>>(unsigned long long& value) override;
    FileStream& operator>>(long long& value) override;
    FileStream& operator>>(unsigned int& value) override;
    FileStream& operator>>(int& value) override;
    FileStream& operator>>(unsigned short& value) override;
    FileStream& operator>>(short& value) override;
    FileStream& operator>>(unsigned char& value) override;
    FileStream& operator>>(signed char& value) override;
    FileStream& operator>>(char& value) override;
    FileStream& operator>>(bool& value) override;

    double ReadDouble() override;
    float ReadFloat() override;
    unsigned long ReadULong() override;
    long ReadLong() override;
    unsigned long long ReadUInt64() override;
    long long ReadInt64() override;
    unsigned int ReadUInt() override;
    int ReadInt() override;
    unsigned short ReadUShort() override;
    short ReadShort() override;
    unsigned char ReadUChar() override;
    signed char ReadSChar() override;
    char ReadChar() override;
    bool ReadBool() override;

    void ReadBytes(uint32_t count, void* destination) override;

    FileStream& operator<<(const std::vector<char>& bytes) override;
    FileStream& operator<<(const String& text) override;
    FileStream& operator<<(double value) override;
    FileStream& operator<<(float value) override;
    FileStream& operator<<(unsigned long value) override;
    FileStream& operator<<(long value) override;
    FileStream& operator<<(unsigned long long value) override;
    FileStream& operator<<(long long value) override;
    FileStream& operator<<(unsigned int value) override;
    FileStream& operator<<(int value) override;
    FileStream& operator<<(unsigned short value) override;
    FileStream& operator<<(short value) override;
    FileStream& operator<<(unsigned char value) override;
    FileStream& operator<<(signed char value) override;
    FileStream& operator<<(char value) override;
    FileStream& operator<<(bool value) override;

    void WriteBytes(uint32_t count, const void* source) override;

    // True only after a read has run into the end of the file.
    bool AtEnd() const override;
    uint32_t Tell() const override;
    uint32_t Size() const override;
    uint32_t Remaining() const override { return Size() - Tell(); }
    void Seek(uint64_t position) override;
    void Skip(uint32_t count) override { Seek(static_cast<uint32_t>(Tell() + count)); }

private:
    template <typename T> FileStream& Extract(T& value);
    template <typename T> FileStream& Insert(T value);
    template <typename T> T ReadValue();

    std::unique_ptr<File> m_file;
    int32_t m_byteOrder = 0;
    bool m_writeStringLength = true;
};

} // namespace Util
