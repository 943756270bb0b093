#pragma once

#include "XqBase/common/MoveOnlyFunction.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>

namespace XqBase {

// Embedded resource archive: a directory of (path, NUL, u32 offset, u32 size) entries ended by a
// single NUL, followed by the data; integers little-endian, offsets from the blob's first byte.
// The index holds views into the blob; nothing is copied out of it.
using ResembedIndex = std::unordered_map<std::string_view, std::span<const std::byte>>;

// Maps an archive path to its bytes, or nullopt when the source has no such path. An archive's
// source only reads once built, so any number of threads may call it at once.
using ResourceSource = MoveOnlyFunction<std::optional<std::span<const std::byte>>(std::string_view)>;

namespace LoadResourceEmbedSourceDetail {
class MoveOnlyBase {
public:
    virtual ~MoveOnlyBase() = default;
};
} // namespace LoadResourceEmbedSourceDetail

// Whatever keeps a blob's memory valid: empty for a blob linked into a module (valid for the
// life of the process), a mapped file for an archive file.
class ResembedBlobBacking {
public:
    ResembedBlobBacking() = default;
    explicit ResembedBlobBacking(std::unique_ptr<LoadResourceEmbedSourceDetail::MoveOnlyBase> impl)
        : m_impl(std::move(impl))
    {
    }
    ResembedBlobBacking(ResembedBlobBacking&&) noexcept = default;
    ResembedBlobBacking& operator=(ResembedBlobBacking&&) noexcept = default;
    ResembedBlobBacking(const ResembedBlobBacking&) = delete;
    ResembedBlobBacking& operator=(const ResembedBlobBacking&) = delete;

    bool IsEmpty() const { return m_impl == nullptr; }

private:
    std::unique_ptr<LoadResourceEmbedSourceDetail::MoveOnlyBase> m_impl;
};

// The index of a blob, or nullopt when the blob is not a valid archive (any defect rejects the
// whole blob). Pure; any thread.
std::optional<ResembedIndex> ParseResembedDirectory(std::span<const std::byte> blob);

// A source over the blob. On success the source owns the backing; on failure the backing stays
// with the caller.
std::optional<ResourceSource> LoadResourceEmbedSource(std::span<const std::byte> blob,
                                                      ResembedBlobBacking&& backing);

// A source over the blob of `name` linked into the module whose base address is `module`
// (platform/module/EmbeddedBlob.h; nullptr: the main program).
std::optional<ResourceSource> LoadModuleResourceEmbedSource(const void* module, std::string_view name);

// A source over an archive file mapped into memory; the source keeps the file mapped.
std::optional<ResourceSource> LoadFileResourceEmbedSource(std::string_view path);

} // namespace XqBase
