/*
 * Looks up and parses one archive on the first Get and keeps the outcome, archive or error, for
 * later calls.
 */
#include "XqBase/Util/NumpyDelayLoader.h"

#include "XqBase/Util/ResourceManager.h"

namespace Util {

// The lambda holds a reference, so the manager must outlive the first Get.
NumpyDelayLoader::NumpyDelayLoader(ResourceManager& resources, String resourcePath)
    : NumpyDelayLoader([&resources](const String& path) { return resources.Find(path); },
                       std::move(resourcePath))
{
}

// m_name reads m_path, since the parameter is already moved from; m_path must stay declared before
// it.
NumpyDelayLoader::NumpyDelayLoader(ByteLookup lookup, String resourcePath)
    : m_lookup(std::move(lookup)), m_path(std::move(resourcePath)),
      m_name(String("NumpyDelayLoader - ") + m_path)
{
}

const NumpyDelayLoader::Archive& NumpyDelayLoader::Get()
{
    // A failed load is stored too and not retried.
    std::call_once(m_once, [this] {
        const std::span<const std::byte> bytes = m_lookup ? m_lookup(m_path) : std::span<const std::byte>();
        auto loaded = NumpyArchive::LoadNpzFromMemory(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        if (loaded) {
            m_archive.emplace(std::make_shared<const NumpyArchive>(std::move(loaded).value()));
        } else {
            m_archive.emplace(std::move(loaded).error());
        }
    });
    return *m_archive;
}

} // namespace Util
