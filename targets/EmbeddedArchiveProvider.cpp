/*
 * Gives access to weight archives embedded in the process, parsed on demand from resource bytes.
 * The loader captures a span over those bytes and parses it when it runs; the provider starts that
 * by acquiring a sentry on its first call and is then polled until the archive is there.
 */
#include "targets/EmbeddedArchiveProvider.h"

#include "XqBase/Util/ResourceManager.h"

#include <fmt/format.h>

namespace Referencing {

std::shared_ptr<NumpyArchiveLoader> makeNumpyDelayLoader(std::string_view path)
{
    using XqCore::Private::String;
    // The manager never frees the bytes it hands out, so the span may be kept.
    const std::span<const std::byte> bytes = Util::ResourceManager::Instance().Find(String(std::string(path)));
    auto load = [bytes]() -> XqCore::expected<NumpyArchiveLoader::Resource, Util::NumpyError> {
        auto archive = Util::NumpyArchive::LoadNpzFromMemory(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        if (!archive)
            return std::move(archive).error();
        return std::make_unique<Util::NumpyArchive>(std::move(archive).value());
    };
    return std::make_shared<NumpyArchiveLoader>(String(fmt::format("NumpyDelayLoader - {}", path)), std::move(load),
                                                5.0f, 0.0f);
}

NumpyArchiveProvider::NumpyArchiveProvider(std::shared_ptr<NumpyArchiveLoader> loader)
    : m_shared(std::make_shared<Shared>(Shared{std::move(loader), nullptr}))
{
}

const Util::NumpyArchive* NumpyArchiveProvider::operator()() const
{
    // The sentry is kept in the shared state, so a call through one copy starts the load for all
    // copies.
    if (!m_shared->sentry)
        m_shared->sentry = m_shared->loader->Acquire();
    if (m_shared->loader->IsLoading())
        return nullptr;
    return m_shared->loader->Get();
}

bool NumpyArchiveProvider::HasFailed() const
{
    // Before the first call there is no sentry, so a provider nobody has polled reports no
    // failure.
    return m_shared->sentry && m_shared->loader->IsFailed();
}

NumpyArchiveProvider LoadNumpyArchiveAsyncFromEmbeddedResource(std::string_view path)
{
    return NumpyArchiveProvider(makeNumpyDelayLoader(path));
}

} // namespace Referencing
