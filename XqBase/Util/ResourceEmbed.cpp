/*
 * Parses an archive's directory into an index of views and wraps index and backing in a callable
 * that answers path lookups. The module and file loaders find the bytes and choose a backing, then
 * both go through LoadResourceEmbedSource, which parses before it takes the backing. Since the
 * index copies nothing, the blob must stay at its address while the source or a span from it is in
 * use.
 */
#include "XqBase/Util/ResourceEmbed.h"

#include "platform/module/EmbeddedBlob.h"
#include "platform/shell/MappedFile.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace XqBase {
namespace LoadResourceEmbedSourceDetail {
namespace {

class MoveOnlyImpl final : public MoveOnlyBase {
public:
    explicit MoveOnlyImpl(XqPlatform::MappedFile file) : m_file(std::move(file)) {}

private:
    XqPlatform::MappedFile m_file;
};

} // namespace
} // namespace LoadResourceEmbedSourceDetail

namespace {

// Joined byte by byte because a field may start at any offset and the host's byte order must not
// matter: hex 10 01 00 00 gives 0x10 + 0x100 = 272.
std::uint32_t ReadU32(const std::byte* at)
{
    return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 |
           std::uint32_t(at[3]) << 24;
}

// Owns the index and the backing; the index's views point into the blob, which the backing
// (or the module image) keeps alive.
struct ArchiveSource {
    std::unique_ptr<ResembedIndex> index;
    std::unique_ptr<ResembedBlobBacking> backing;

    std::optional<std::span<const std::byte>> operator()(std::string_view path) const
    {
        auto found = index->find(path);
        if (found == index->end())
            return std::nullopt;
        return found->second;
    }
};

} // namespace

std::optional<ResembedIndex> ParseResembedDirectory(std::span<const std::byte> blob)
{
    const std::size_t size = blob.size();
    if (size == 0)
        return std::nullopt;
    ResembedIndex index;
    std::size_t entry = 0;
    // A directory that is only the terminator is a valid archive with no entries.
    if (blob[0] == std::byte{0})
        return index;
    for (;;) {
        // The path's NUL must be followed by at least 8 more bytes.
        if (size < 9 || entry > size - 9)
            return std::nullopt;
        const std::size_t searchEnd = size - 8;
        const void* nul = std::memchr(blob.data() + entry, 0, searchEnd - entry);
        if (nul == nullptr)
            return std::nullopt;
        const std::size_t pathLength = static_cast<const std::byte*>(nul) - (blob.data() + entry);
        const std::byte* fields = blob.data() + entry + pathLength + 1;
        const std::uint64_t offset = ReadU32(fields);
        const std::uint64_t length = ReadU32(fields + 4);
        // Summed in 64 bits, so two fields near 4 GiB cannot wrap past the check.
        if (offset + length > size)
            return std::nullopt;
        std::string_view path(reinterpret_cast<const char*>(blob.data() + entry), pathLength);
        // On a duplicate path the first entry stays.
        index.try_emplace(path,
                          blob.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length)));
        // Path, NUL and two 4-byte fields: "a.txt" takes 5 + 9 = 14 bytes.
        entry += pathLength + 9;
        if (entry >= size)
            return std::nullopt; // the terminator is missing
        if (blob[entry] == std::byte{0})
            return index;
    }
}

std::optional<ResourceSource> LoadResourceEmbedSource(std::span<const std::byte> blob,
                                                      ResembedBlobBacking&& backing)
{
    auto index = ParseResembedDirectory(blob);
    if (!index)
        return std::nullopt;
    ArchiveSource source{std::make_unique<ResembedIndex>(std::move(*index)),
                         std::make_unique<ResembedBlobBacking>(std::move(backing))};
    return ResourceSource(std::move(source));
}

std::optional<ResourceSource> LoadModuleResourceEmbedSource(const void* module, std::string_view name)
{
    auto blob = XqPlatform::FindEmbeddedBlob(module, name);
    // Null data is taken as not found; a blob with data but zero size is turned down by the parser
    // instead.
    if (blob.data() == nullptr)
        return std::nullopt;
    return LoadResourceEmbedSource(blob, ResembedBlobBacking());
}

std::optional<ResourceSource> LoadFileResourceEmbedSource(std::string_view path)
{
    auto file = XqPlatform::MappedFile::Open(std::string(path));
    if (!file)
        return std::nullopt;
    // Read before the next statement moves from *file.
    const auto bytes = file->Bytes();
    ResembedBlobBacking backing(
        std::make_unique<LoadResourceEmbedSourceDetail::MoveOnlyImpl>(std::move(*file)));
    // The view stays where it is when the mapping moves into the backing.
    return LoadResourceEmbedSource(bytes, std::move(backing));
}

} // namespace XqBase
