/*
 * Lists and inflates the entries of a zip archive held in memory by giving minizip a set of file
 * callbacks that work on a byte range. Open fills the callback table, walks the directory once and
 * keeps a position beside the path of every file entry, so ReadEntry can jump to an entry by its
 * index. Both work through one shared minizip handle, so ReadEntry moves state although it is
 * const, and it fails until Open has created that handle.
 */
#include "XqBase/Util/detail/NpzZipReader.h"

#include <unzip.h>

#include <cstring>

namespace Util::detail {

namespace {

struct MemorySource {
    const uint8_t* data = nullptr;
    uint64_t size = 0;
};

// One open stream, made by OpenMemory and freed by CloseMemory. `position` stays at or below the
// source's size, because reads are clamped and seeks past the end are refused; the subtraction in
// ReadMemory would wrap without that.
struct MemoryCursor {
    const MemorySource* source;
    uint64_t position = 0;
};

voidpf OpenMemory(voidpf opaque, const void*, int)
{
    return new MemoryCursor{static_cast<const MemorySource*>(opaque), 0};
}

uLong ReadMemory(voidpf, voidpf stream, void* buffer, uLong size)
{
    auto* c = static_cast<MemoryCursor*>(stream);
    const uint64_t left = c->source->size - c->position;
    const uint64_t n = size < left ? size : left;
    if (n != 0) {
        std::memcpy(buffer, c->source->data + c->position, n);
    }
    c->position += n;
    return static_cast<uLong>(n);
}

uLong WriteMemory(voidpf, voidpf, const void*, uLong)
{
    return 0;
}

ZPOS64_T TellMemory(voidpf, voidpf stream)
{
    return static_cast<MemoryCursor*>(stream)->position;
}

long SeekMemory(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto* c = static_cast<MemoryCursor*>(stream);
    uint64_t target;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
        target = offset;
        break;
    case ZLIB_FILEFUNC_SEEK_CUR:
        target = c->position + offset;
        break;
    // Here the offset counts back from the end: with 100 bytes, offset 22 lands on 78 and offset 0
    // on the end itself.
    case ZLIB_FILEFUNC_SEEK_END:
        if (offset > c->source->size) {
            return -1;
        }
        target = c->source->size - offset;
        break;
    default:
        return -1;
    }
    if (target > c->source->size) {
        return -1;
    }
    c->position = target;
    return 0;
}

int CloseMemory(voidpf, voidpf stream)
{
    delete static_cast<MemoryCursor*>(stream);
    return 0;
}

int ErrorMemory(voidpf, voidpf)
{
    return 0;
}

} // namespace

// `functions.opaque` and the open cursor point at `source`, so it has to keep its address while
// the handle is open.
struct NpzZipReader::Impl {
    MemorySource source;
    zlib_filefunc64_def functions{};
    unzFile handle = nullptr;
    std::vector<unz64_file_pos> positions;
};

NpzZipReader::NpzZipReader() : m_impl(std::make_unique<Impl>()) {}

NpzZipReader::~NpzZipReader()
{
    if (m_impl->handle) {
        unzCloseCurrentFile(m_impl->handle);
        unzClose(m_impl->handle);
    }
}

bool NpzZipReader::Open(std::span<const uint8_t> bytes)
{
    // A reader serves one archive: once a handle exists, even after a listing that failed midway,
    // a further Open is refused.
    if (bytes.empty() || m_impl->handle) {
        return false;
    }
    m_impl->source = MemorySource{bytes.data(), bytes.size()};
    zlib_filefunc64_def& f = m_impl->functions;
    f.zopen64_file = OpenMemory;
    f.zread_file = ReadMemory;
    f.zwrite_file = WriteMemory;
    f.ztell64_file = TellMemory;
    f.zseek64_file = SeekMemory;
    f.zclose_file = CloseMemory;
    f.zerror_file = ErrorMemory;
    f.opaque = &m_impl->source;
    m_impl->handle = unzOpen2_64("", &f);
    if (!m_impl->handle) {
        return false;
    }
    int rc = unzGoToFirstFile(m_impl->handle);
    while (rc == UNZ_OK) {
        char name[4096];
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(m_impl->handle, &info, name, sizeof name, nullptr, 0, nullptr, 0) !=
            UNZ_OK) {
            return false;
        }
        // minizip adds no terminator to a name that fills the buffer, so a name of 4096 bytes or
        // more is cut to 4095 here.
        name[sizeof name - 1] = '\0';
        std::string path(name);
        for (char& c : path) {
            if (c == '\\') {
                c = '/';
            }
        }
        // Backslashes are turned first so that a folder stored with a trailing backslash is
        // skipped too. Positions and paths are added in pairs, which lets one index serve both
        // lists.
        if (path.empty() || path.back() != '/') {
            unz64_file_pos pos;
            if (unzGetFilePos64(m_impl->handle, &pos) != UNZ_OK) {
                return false;
            }
            m_impl->positions.push_back(pos);
            m_paths.emplace_back(std::move(path));
        }
        rc = unzGoToNextFile(m_impl->handle);
    }
    return rc == UNZ_END_OF_LIST_OF_FILE;
}

bool NpzZipReader::ReadEntry(std::size_t index, std::vector<uint8_t>& out, std::size_t maxSize) const
{
    out.clear();
    if (!m_impl->handle || index >= m_impl->positions.size()) {
        return false;
    }
    unz64_file_pos pos = m_impl->positions[index];
    unz_file_info64 info;
    // The size limit is tested before the entry is opened, so a refusal leaves no entry open in
    // the handle.
    if (unzGoToFilePos64(m_impl->handle, &pos) != UNZ_OK ||
        unzGetCurrentFileInfo64(m_impl->handle, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        info.uncompressed_size > maxSize || unzOpenCurrentFile(m_impl->handle) != UNZ_OK) {
        return false;
    }
    // Grow with the data actually inflated, not with the size the header claims.
    bool ok = true;
    uint8_t chunk[65536];
    for (;;) {
        const int n = unzReadCurrentFile(m_impl->handle, chunk, sizeof chunk);
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) {
            break;
        }
        // With a stated size of 100000, a first chunk of 65536 bytes is kept, but a second full
        // one would make 131072 and ends the read as damaged.
        if (out.size() + static_cast<std::size_t>(n) > info.uncompressed_size) {
            ok = false;
            break;
        }
        out.insert(out.end(), chunk, chunk + n);
    }
    // Closing checks the CRC of everything read.
    const int closed = unzCloseCurrentFile(m_impl->handle);
    return ok && closed == UNZ_OK && out.size() == info.uncompressed_size;
}

} // namespace Util::detail
