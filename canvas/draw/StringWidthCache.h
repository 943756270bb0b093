#pragma once

#include "XqBase/common/String.h"
#include "canvas/draw/FontDescription.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace UI {

// Widths of texts measured in canvas fonts, per (text, font description, scale), kept within a memory
// budget by evicting the least valuable entries (score (width + 1) x hits), and persisted in
// "stringCache.dat" of its folder, tagged with the text engine that measured them. The file also records the modification time of every font file an
// entry was measured with; when one of them changed, nothing of the file is used.
// The file is outside input: every read is bounded by the stream and a bad file costs nothing but
// measuring time. UI thread of the owning canvas only; no locks.
class StringWidthCache {
public:
    using String = XqCore::Private::String;

    static constexpr std::uint32_t kSignature = 0x34134132;
    static constexpr std::uint32_t kVersion = 4;
    static constexpr std::uint32_t kBytesPerEntry = 192;
    static constexpr const char* kFileName = "stringCache.dat";
    // Written after the version: widths of another text engine differ, so its files are not used.
    static constexpr const char* kTextEngine = "fontconfig+FreeType+HarfBuzz";

    struct Key {
        String text;
        FontDescription font;
        float scale = 1.0f;
    };
    // The order of the entries, hence of the file and of ties when trimming.
    struct KeyOrder {
        bool operator()(const Key& a, const Key& b) const;
    };
    struct Entry {
        std::uint32_t width = 0;
        std::uint32_t hits = 0;
    };

    // Without a folder the cache is not persisted. With one, the file is read now and written when
    // the cache is destroyed.
    explicit StringWidthCache(std::optional<String> folder = std::nullopt);
    ~StringWidthCache();
    StringWidthCache(const StringWidthCache&) = delete;
    StringWidthCache& operator=(const StringWidthCache&) = delete;

    // The width, counting the hit; nothing on a miss.
    std::optional<std::uint32_t> Lookup(const String& text, const FontDescription& font, float scale);
    // Records a measured width. Empty texts and faces without a font file whose kind is above 1 are
    // never cached.
    void Insert(const String& text, const FontDescription& font, float scale, std::uint32_t width);
    void Remove(const String& text, const FontDescription& font, float scale);

    std::uint32_t GetEntryCount() const { return static_cast<std::uint32_t>(m_entries.size()); }
    std::uint32_t GetMemoryLimit() const { return m_memoryLimitKB; }
    // Accepted only above the save limit; trims down to the new budget at once.
    void SetMemoryLimit(std::uint32_t kiloBytes);
    std::uint32_t GetSaveLimit() const { return m_saveLimitKB; }
    void SetSaveLimit(std::uint32_t kiloBytes) { m_saveLimitKB = kiloBytes; }
    static std::uint32_t GetBytesPerEntry() { return kBytesPerEntry; }

    void Load();
    // Trims to the save budget, then writes the file (creating its folder).
    void Save();

private:
    // When the entries cost more than `limit` bytes, keeps the target / 192 most valuable ones.
    void Trim(std::uint64_t limit, std::uint64_t target);
    String FilePathText() const;

    String m_folder;
    bool m_persistent = false;
    std::map<Key, Entry, KeyOrder> m_entries;
    std::map<std::string, std::uint32_t> m_fontFiles; // native path -> modification time
    std::uint32_t m_memoryLimitKB = 1024;
    std::uint32_t m_saveLimitKB = 512;
};

} // namespace UI
