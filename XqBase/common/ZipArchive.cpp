#include "XqBase/common/ZipArchive.h"

#include "XqBase/common/detail/ZipMemoryStream.h"

#include <unzip.h>
#include <zip.h>

#include <algorithm>
#include <cstring>

namespace Util {

using XqCore::Private::String;

namespace detail {

unsigned long ZipMemoryStream::Read(void* buffer, unsigned long n)
{
    if (n == 0)
        return 0;
    n = std::min<unsigned long>(n, m_size - m_position);
    if (n == 0)
        return 0;
    std::memcpy(buffer, m_data + m_position, n);
    m_position += static_cast<std::uint32_t>(n);
    return n;
}

long ZipMemoryStream::Seek(unsigned long offset, int origin)
{
    std::uint64_t target = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
        target = offset;
        break;
    case ZLIB_FILEFUNC_SEEK_CUR:
        target = static_cast<std::uint64_t>(m_position) + offset;
        break;
    case ZLIB_FILEFUNC_SEEK_END:
        if (offset > m_size)
            return -1;
        target = m_size - offset;
        break;
    default:
        return -1;
    }
    if (target > m_size)
        return -1;
    m_position = static_cast<std::uint32_t>(target);
    return 0;
}

} // namespace detail

namespace {

struct MemorySource {
    std::uint32_t size = 0;
    const std::uint8_t* data = nullptr;
};

using detail::ZipMemoryStream;

voidpf ZCALLBACK OpenStream(voidpf opaque, const char*, int)
{
    const auto* source = static_cast<const MemorySource*>(opaque);
    return new (std::nothrow) ZipMemoryStream(source->size, source->data);
}

uLong ZCALLBACK ReadStream(voidpf, voidpf stream, void* buffer, uLong size)
{
    return static_cast<ZipMemoryStream*>(stream)->Read(buffer, size);
}

uLong ZCALLBACK WriteStream(voidpf, voidpf, const void*, uLong)
{
    return 0;
}

long ZCALLBACK TellStream(voidpf, voidpf stream)
{
    return static_cast<ZipMemoryStream*>(stream)->Tell();
}

long ZCALLBACK SeekStream(voidpf, voidpf stream, uLong offset, int origin)
{
    return static_cast<ZipMemoryStream*>(stream)->Seek(offset, origin);
}

int ZCALLBACK CloseStream(voidpf, voidpf stream)
{
    delete static_cast<ZipMemoryStream*>(stream);
    return 0;
}

int ZCALLBACK StreamError(voidpf, voidpf stream)
{
    return static_cast<ZipMemoryStream*>(stream)->Failed() ? -1 : 0;
}

bool EqualNoCase(const String& a, const String& b)
{
    return a.size() == b.size() && a.ToLower() == b.ToLower();
}

} // namespace

struct ZipArchiveReader::Impl {
    MemorySource source;
    zlib_filefunc_def callbacks{};
    unzFile archive = nullptr;
};

ZipArchiveReader::ZipArchiveReader(std::uint32_t byteCount, const void* bytes)
    : m_impl(std::make_unique<Impl>())
{
    m_impl->source.size = bytes ? byteCount : 0;
    m_impl->source.data = static_cast<const std::uint8_t*>(bytes);
    zlib_filefunc_def& f = m_impl->callbacks;
    f.zopen_file = OpenStream;
    f.zread_file = ReadStream;
    f.zwrite_file = WriteStream;
    f.ztell_file = TellStream;
    f.zseek_file = SeekStream;
    f.zclose_file = CloseStream;
    f.zerror_file = StreamError;
    f.opaque = &m_impl->source;
}

ZipArchiveReader::~ZipArchiveReader()
{
    if (m_impl->archive) {
        unzCloseCurrentFile(m_impl->archive);
        unzClose(m_impl->archive);
    }
}

std::unique_ptr<ZipArchiveReader> ZipArchiveReader::Open(std::uint32_t byteCount, const void* bytes, bool& ok)
{
    std::unique_ptr<ZipArchiveReader> reader(new ZipArchiveReader(byteCount, bytes));
    ok = reader->List();
    return reader;
}

bool ZipArchiveReader::List()
{
    m_impl->archive = unzOpen2("", &m_impl->callbacks);
    if (!m_impl->archive)
        return false;
    unz_global_info global{};
    if (unzGetGlobalInfo(m_impl->archive, &global) != UNZ_OK || unzGoToFirstFile(m_impl->archive) != UNZ_OK)
        return false;
    while (true) {
        unz_file_info info{};
        char name[4096];
        if (unzGetCurrentFileInfo(m_impl->archive, &info, name, sizeof(name), nullptr, 0, nullptr, 0) !=
            UNZ_OK)
            return false;
        name[sizeof(name) - 1] = '\0';
        unz_file_pos position{};
        if (unzGetFilePos(m_impl->archive, &position) != UNZ_OK)
            return false;
        std::string path(name, ::strnlen(name, sizeof(name)));
        std::replace(path.begin(), path.end(), '\\', '/');
        if (path.empty() || path.back() != '/') {
            const std::size_t slash = path.rfind('/');
            Entry entry;
            entry.folder = String(slash == std::string::npos ? std::string() : path.substr(0, slash + 1));
            entry.name = String(slash == std::string::npos ? path : path.substr(slash + 1));
            entry.compressedSize = static_cast<std::uint32_t>(info.compressed_size);
            entry.uncompressedSize = static_cast<std::uint32_t>(info.uncompressed_size);
            entry.entryNumber = static_cast<std::uint32_t>(position.num_of_file);
            entry.centralDirectoryOffset = static_cast<std::uint32_t>(position.pos_in_zip_directory);
            m_entries.push_back(std::move(entry));
        }
        if (global.number_entry != 0xFFFF && position.num_of_file + 1 == global.number_entry)
            return true;
        const int next = unzGoToNextFile(m_impl->archive);
        if (next == UNZ_END_OF_LIST_OF_FILE)
            return true;
        if (next != UNZ_OK)
            return false;
    }
}

void ZipArchiveReader::ListEntryPaths(const ZipArchiveReader& reader, std::vector<String>& paths)
{
    paths.resize(reader.m_entries.size());
    for (std::size_t i = 0; i < reader.m_entries.size(); ++i)
        paths[i] = reader.m_entries[i].folder + reader.m_entries[i].name;
}

bool ZipArchiveReader::ReadEntry(ZipArchiveReader& reader, const String& path,
                                 std::vector<std::uint8_t>& bytes)
{
    const Entry* found = nullptr;
    for (const Entry& e : reader.m_entries) {
        if (e.folder + e.name == path) {
            found = &e;
            break;
        }
    }
    for (std::size_t i = 0; !found && i < reader.m_entries.size(); ++i) {
        if (EqualNoCase(reader.m_entries[i].folder + reader.m_entries[i].name, path))
            found = &reader.m_entries[i];
    }
    return found && reader.Read(*found, bytes);
}

bool ZipArchiveReader::ReadEntryAt(ZipArchiveReader& reader, std::size_t index,
                                   std::vector<std::uint8_t>& bytes)
{
    return index < reader.m_entries.size() && reader.Read(reader.m_entries[index], bytes);
}

bool ZipArchiveReader::Read(const Entry& entry, std::vector<std::uint8_t>& bytes)
{
    unzFile archive = m_impl->archive;
    if (!archive)
        return false;
    unz_file_pos position{entry.centralDirectoryOffset, entry.entryNumber};
    unz_file_info info{};
    if (unzGoToFilePos(archive, &position) != UNZ_OK ||
        unzGetCurrentFileInfo(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    unzCloseCurrentFile(archive);
    if (entry.uncompressedSize > kMaxEntryBytes || unzOpenCurrentFile(archive) != UNZ_OK)
        return false;
    bytes.resize(entry.uncompressedSize);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto chunk = static_cast<unsigned>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
        const int n = unzReadCurrentFile(archive, bytes.data() + done, chunk);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    // Closing checks the CRC-32 of what was read.
    const int closed = unzCloseCurrentFile(archive);
    return done == bytes.size() && closed == UNZ_OK;
}

std::unique_ptr<ZipArchiveWriter> ZipArchiveWriter::Create(const String& nativePath)
{
    zipFile handle = zipOpen(nativePath.c_str(), APPEND_STATUS_CREATE);
    if (!handle)
        return nullptr;
    return std::unique_ptr<ZipArchiveWriter>(new ZipArchiveWriter(handle));
}

ZipArchiveWriter::~ZipArchiveWriter()
{
    if (m_handle)
        zipClose(m_handle, nullptr);
}

bool ZipArchiveWriter::AddEntry(ZipArchiveWriter& writer, const String& name, const void* bytes,
                                std::uint32_t size)
{
    if (!bytes || !writer.m_handle)
        return false;
    zip_fileinfo info{};
    if (zipOpenNewFileInZip3(writer.m_handle, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                             Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr,
                             0) != ZIP_OK)
        return false;
    const int written = size ? zipWriteInFileInZip(writer.m_handle, bytes, size) : ZIP_OK;
    const int closed = zipCloseFileInZip(writer.m_handle);
    return written == ZIP_OK && closed == ZIP_OK;
}

int ZipArchiveWriter::Close(ZipArchiveWriter& writer, const char* comment)
{
    if (!writer.m_handle)
        return ZIP_PARAMERROR;
    const int result = zipClose(writer.m_handle, comment);
    writer.m_handle = nullptr;
    return result;
}

} // namespace Util
