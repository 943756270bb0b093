#pragma once

#include "XqBase/Util/NumpyArchive.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

namespace Util {

class ResourceManager;

// Loads one embedded .npz archive the first time it is needed. Threads: Get may be called from any
// thread, concurrently (classifier tasks); the first call looks the bytes up and parses them (blocks,
// allocates), the others wait for it and then share the same read-only archive.
class NumpyDelayLoader {
public:
    using String = XqCore::Private::String;
    using Archive = XqCore::expected<std::shared_ptr<const NumpyArchive>, NumpyError>;
    // The bytes of a resource path; empty when the path is not found.
    using ByteLookup = std::function<std::span<const std::byte>(const String& path)>;

    // Looks the path up in the resource manager (the first source that holds it wins).
    NumpyDelayLoader(ResourceManager& resources, String resourcePath);
    NumpyDelayLoader(ByteLookup lookup, String resourcePath);
    NumpyDelayLoader(const NumpyDelayLoader&) = delete;
    NumpyDelayLoader& operator=(const NumpyDelayLoader&) = delete;

    // "NumpyDelayLoader - " followed by the path.
    const String& GetName() const { return m_name; }
    const String& GetResourcePath() const { return m_path; }
    // The loaded archive, or the error of the one load.
    const Archive& Get();

private:
    ByteLookup m_lookup;
    String m_path;
    String m_name;
    std::once_flag m_once;
    std::optional<Archive> m_archive;
};

} // namespace Util
