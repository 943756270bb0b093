#pragma once

#include "XqBase/common/String.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Util {

// Reads a zip archive held in memory (stored and deflated entries). The entries are listed
// once when the archive is opened; each read positions the archive on the entry by its
// recorded number and offset, so entries may be read in any order and more than once.
// One thread at a time per reader; readers over the same bytes are independent.
class ZipArchiveReader {
public:
    struct Entry {
        XqCore::Private::String folder; // up to and including the last "/"; may be empty
        XqCore::Private::String name;   // after the last "/"
        std::uint32_t compressedSize = 0;
        std::uint32_t uncompressedSize = 0;
        std::uint32_t entryNumber = 0;            // index in the central directory
        std::uint32_t centralDirectoryOffset = 0; // where its central-directory record starts
    };
    // Entries larger than this are refused before anything is allocated for them.
    static constexpr std::uint32_t kMaxEntryBytes = 1u << 30;

    // The bytes are not copied and must outlive the reader. The reader is returned in every
    // case; ok says whether the archive could be opened and listed (one without any entry
    // cannot).
    static std::unique_ptr<ZipArchiveReader> Open(std::uint32_t byteCount, const void* bytes, bool& ok);
    // Entry i's path (folder + name) at i. Folder entries are not listed.
    static void ListEntryPaths(const ZipArchiveReader& reader, std::vector<XqCore::Private::String>& paths);
    // The uncompressed bytes of the entry with this path: the first entry whose path matches
    // exactly, else the first that matches without regard to ASCII case. False when none does,
    // when the entry is larger than kMaxEntryBytes or cannot be opened (output untouched), and
    // when its data is short or damaged (CRC; the output then has the stated size).
    static bool ReadEntry(ZipArchiveReader& reader, const XqCore::Private::String& path,
                          std::vector<std::uint8_t>& bytes);
    // The same for the listed entry at `index` (for archives whose paths collide).
    static bool ReadEntryAt(ZipArchiveReader& reader, std::size_t index, std::vector<std::uint8_t>& bytes);

    const std::vector<Entry>& Entries() const { return m_entries; }

    ~ZipArchiveReader();
    ZipArchiveReader(const ZipArchiveReader&) = delete;
    ZipArchiveReader& operator=(const ZipArchiveReader&) = delete;

private:
    struct Impl; // memory source, the zip library's callback table and archive handle
    ZipArchiveReader(std::uint32_t byteCount, const void* bytes);
    bool List();
    bool Read(const Entry& entry, std::vector<std::uint8_t>& bytes);

    std::unique_ptr<Impl> m_impl;
    std::vector<Entry> m_entries;
};

// Writes a new zip archive file with deflated entries.
class ZipArchiveWriter {
public:
    // Creates (replaces) the file at the native path; nothing when it cannot be created.
    static std::unique_ptr<ZipArchiveWriter> Create(const XqCore::Private::String& nativePath);
    static bool AddEntry(ZipArchiveWriter& writer, const XqCore::Private::String& name, const void* bytes,
                         std::uint32_t size);
    // Finishes the archive with the global comment (or none); the zip library's result (0 is OK).
    static int Close(ZipArchiveWriter& writer, const char* comment);

    ~ZipArchiveWriter();
    ZipArchiveWriter(const ZipArchiveWriter&) = delete;
    ZipArchiveWriter& operator=(const ZipArchiveWriter&) = delete;

private:
    explicit ZipArchiveWriter(void* handle) : m_handle(handle) {}
    void* m_handle = nullptr;
};

} // namespace Util
