#pragma once

#include "XqBase/common/String.h"

#include <list>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

namespace UI {

class DIBits;

// The process-wide cache of decoded archive images, keyed by the exact path text. Every bitmap
// stays reachable through a weak reference while anyone holds it; the most recently used ones
// (at most kStrongLimit) are also held strongly. A bitmap is stored with the brightness
// adjustment it was decoded with; a request for another adjustment misses.
// UI thread; no lock (only the first creation of the instance is safe from several threads).
class ImageCache {
public:
    using String = XqCore::Private::String;
    static constexpr std::size_t kStrongLimit = 1500;

    static ImageCache& Instance();

    std::shared_ptr<DIBits> Find(const String& path, std::optional<float> adjustment);
    void Insert(const String& path, const std::shared_ptr<DIBits>& bitmap, float adjustment);
    void Replace(const String& path, const std::shared_ptr<DIBits>& bitmap, float adjustment);
    void Trim();
    // Lets go of the strong references: bitmaps nobody else holds go, the others stay found.
    void ReleaseUnused();
    void Clear();

private:
    struct Entry {
        std::weak_ptr<DIBits> bitmap;
        float adjustment = 0.0f;
    };
    using Recent = std::list<std::pair<String, std::shared_ptr<DIBits>>>;

    void RemoveRecent(const String& path);

    std::unordered_map<String, Entry> m_weak;
    Recent m_recent;
    std::unordered_map<String, Recent::iterator> m_index;
};

} // namespace UI
