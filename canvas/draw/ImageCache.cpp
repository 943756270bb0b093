/*
 * Keeps decoded bitmaps findable by path while limiting how many it keeps alive itself. A weak map
 * answers lookups, a list with the newest in front holds strong references, and an index gives a
 * path's place in that list. Find moves a hit to the front, and Trim drops from the back to make
 * room.
 */
#include "canvas/draw/ImageCache.h"

#include "canvas/draw/DIBits.h"

namespace UI {

ImageCache& ImageCache::Instance()
{
    // Never destroyed: instances that a host ends from an exit handler still reach it.
    static auto* const cache = new ImageCache;
    return *cache;
}

void ImageCache::RemoveRecent(const String& path)
{
    const auto at = m_index.find(path);
    if (at == m_index.end())
        return;
    m_recent.erase(at->second);
    m_index.erase(at);
}

std::shared_ptr<DIBits> ImageCache::Find(const String& path, std::optional<float> adjustment)
{
    const auto entry = m_weak.find(path);
    if (entry == m_weak.end())
        return nullptr;
    std::shared_ptr<DIBits> bitmap = entry->second.bitmap.lock();
    if (!bitmap) {
        m_weak.erase(entry);
        return nullptr;
    }
    if (adjustment && *adjustment != entry->second.adjustment) {
        // Insert does not overwrite an existing entry, so the mismatched one must go before a new
        // decode can be stored.
        m_weak.erase(entry);
        RemoveRecent(path);
        return nullptr;
    }
    if (m_index.count(path))
        RemoveRecent(path);
    else
        Trim();
    m_recent.emplace_front(path, bitmap);
    m_index[path] = m_recent.begin();
    return bitmap;
}

void ImageCache::Insert(const String& path, const std::shared_ptr<DIBits>& bitmap, float adjustment)
{
    m_weak.try_emplace(path, Entry{bitmap, adjustment});
    Trim();
    m_recent.emplace_front(path, bitmap);
    m_index.try_emplace(path, m_recent.begin());
}

void ImageCache::Replace(const String& path, const std::shared_ptr<DIBits>& bitmap, float adjustment)
{
    m_weak.erase(path);
    RemoveRecent(path);
    Insert(path, bitmap, adjustment);
}

void ImageCache::Trim()
{
    // Stops at one below the limit, 1499, leaving room for the entry that Find or Insert adds
    // next.
    while (m_recent.size() >= kStrongLimit) {
        const auto last = std::prev(m_recent.end());
        const auto indexed = m_index.find(last->first);
        // The index may point at another node with the same path, and that entry must stay.
        if (indexed != m_index.end() && indexed->second == last)
            m_index.erase(indexed);
        m_recent.erase(last);
    }
}

void ImageCache::ReleaseUnused()
{
    m_index.clear();
    m_recent.clear();
    // Must follow the release of the strong references, which would keep their bitmaps from
    // counting as expired.
    std::erase_if(m_weak, [](const auto& entry) { return entry.second.bitmap.expired(); });
}

void ImageCache::Clear()
{
    m_index.clear();
    m_recent.clear();
    m_weak.clear();
}

} // namespace UI
