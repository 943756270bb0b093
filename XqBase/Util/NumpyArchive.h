#pragma once

#include "XqBase/Util/NumpyArray.h"

#include <cstdint>
#include <functional>
#include <istream>
#include <map>
#include <span>
#include <string_view>

class FilePath;

namespace Util {

class ZipArchiveReader;

// Named NumPy arrays from .npz data (a zip of .npy entries) or from the packed archive file. A loaded
// archive is only read afterwards, so classifier tasks may read it concurrently without a lock.
// Loaders run on the caller's thread, keep no state, and never throw for malformed input.
class NumpyArchive {
public:
    using String = XqCore::Private::String;
    using Result = XqCore::expected<NumpyArchive, NumpyError>;

    NumpyArchive() = default;
    NumpyArchive(const NumpyArchive&) = default;
    NumpyArchive& operator=(const NumpyArchive&) = default;
    NumpyArchive(NumpyArchive&& other) noexcept : m_arrays(std::move(other.m_arrays))
    {
        other.m_arrays.clear();
    }
    NumpyArchive& operator=(NumpyArchive&& other) noexcept;

    // One .npy (version 1) array: the 10-byte fixed part, the header text and the data.
    static XqCore::expected<NumpyArray, NumpyError> ReadNpy(std::istream& stream);
    struct NpyPreamble {
        uint8_t majorVersion;
        uint8_t minorVersion;
        uint16_t headerLength;
    };
    static XqCore::expected<NpyPreamble, NumpyError> ReadNpyHeader(std::istream& stream);
    static XqCore::expected<NumpyHeader, NumpyError> ParseHeaderDictionary(std::istream& stream,
                                                                           uint16_t headerLength);
    // Parses header text already in memory.
    static XqCore::expected<NumpyHeader, NumpyError> ParseHeaderText(std::string_view text);
    static XqCore::expected<NumpyArray, NumpyError> ReadArrayData(const NumpyHeader& header,
                                                                  std::istream& stream);

    // Format 0 is .npz; any other fails with code 0.
    static Result Load(const FilePath& path, int32_t format);
    static Result LoadNpz(const FilePath& path);
    static Result LoadNpzFile(const String& path);
    static Result LoadNpzFromMemory(std::span<const uint8_t> bytes);
    static Result LoadNpzFromStream(std::istream& stream);
    static Result ReadNpzEntries(ZipArchiveReader& zip);

    // Older forms without error details.
    static bool ReadNpzFromMemory(NumpyArchive& archive, std::span<const uint8_t> bytes);
    static NumpyArchive ReadNpzFromStream(std::istream& stream);
    static bool ReadNpzEntriesInto(NumpyArchive& archive, ZipArchiveReader& zip);

    // The array of that name, or "arr_<index>"; a missing name is an error (code 2).
    XqCore::expected<std::reference_wrapper<const NumpyArray>, NumpyError> Get(const char* name) const;
    XqCore::expected<std::reference_wrapper<const NumpyArray>, NumpyError> Get(int32_t index) const;
    // Null when absent.
    const NumpyArray* Find(const String& name) const;

    // Packed file: "XqNN", then per array a 32-bit record size, a 32-byte name block and the record.
    // Refuses (false) arrays the record cannot hold whole and names of 32 bytes or more. Written to
    // a temporary file that replaces `path`, so a failure (false) leaves the previous file whole.
    bool SavePacked(const String& path) const;
    static Result LoadPacked(const String& path);
    static Result LoadPackedFromMemory(std::span<const uint8_t> bytes);

    const std::map<String, NumpyArray>& GetArrays() const { return m_arrays; }
    std::size_t Size() const { return m_arrays.size(); }
    // Inserts unless the name is present (the first array of a name wins).
    bool Insert(const String& name, NumpyArray array);

    friend bool operator==(const NumpyArchive& a, const NumpyArchive& b);
    friend bool operator!=(const NumpyArchive& a, const NumpyArchive& b) { return !(a == b); }

private:
    std::map<String, NumpyArray> m_arrays;
};

} // namespace Util
