/*
 * Remembers measured text widths in an ordered map and carries them between runs in a binary file.
 * The constructor settles the folder and loads; the destructor saves. In between, a lookup that
 * finds its entry raises that entry's worth, an insert adds a new width, and trimming drops the
 * least worthy entries once the map outgrows its budget. Load and Save must agree field by field,
 * and the font file times gathered by inserts decide whether a later load accepts the file.
 */
#include "canvas/draw/StringWidthCache.h"

#include "XqBase/Util/File.h"
#include "XqBase/Util/FilePath.h"
#include "XqBase/Util/FileStream.h"
#include "XqBase/Util/FolderPath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace UI {

namespace {

// Returns <0, 0 or >0 like strcmp: "a before b" is negative.
template <typename T> int Ascending(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Gives 0 when the time cannot be read, so a failure is compared like any other time.
std::uint32_t ModificationTime(const std::string& path)
{
    auto times = Util::File::GetModificationTime(FilePath(XqCore::Private::String(path)));
    return times ? times.value().modificationTime : 0;
}

bool Finite(const StringWidthCache::Key& key)
{
    return std::isfinite(key.scale) && std::isfinite(key.font.size);
}

} // namespace

bool StringWidthCache::KeyOrder::operator()(const Key& a, const Key& b) const
{
    // The greater text first, as NUL-terminated bytes; texts that differ only after a NUL still
    // get entries of their own.
    if (int c = std::strcmp(a.text.c_str(), b.text.c_str()))
        return c > 0;
    if (int c = a.text.View().compare(b.text.View()))
        return c > 0;
    // A set optional number ranks before an unset one, then greater numbers and greater scales
    // come first; the face name and the fields after it ascend, so a font that is not bold sorts
    // before a bold one.
    const auto& fa = a.font;
    const auto& fb = b.font;
    if (fa.optionalNumber.valid != fb.optionalNumber.valid)
        return fa.optionalNumber.valid;
    if (fa.optionalNumber.value != fb.optionalNumber.value)
        return fa.optionalNumber.value > fb.optionalNumber.value;
    if (a.scale != b.scale)
        return a.scale > b.scale;
    if (int c = fa.faceName.View().compare(fb.faceName.View()))
        return c < 0;
    int c = Ascending(fa.size, fb.size);
    for (auto [x, y] : {std::pair{fa.kind, fb.kind}, std::pair{fa.textRendering, fb.textRendering},
                        std::pair{fa.thirdOption, fb.thirdOption}})
        if (c == 0)
            c = Ascending(x, y);
    for (auto [x, y] : {std::pair{fa.flagA, fb.flagA}, std::pair{fa.flagC, fb.flagC}, std::pair{fa.bold, fb.bold},
                        std::pair{fa.italic, fb.italic}, std::pair{fa.underline, fb.underline}})
        if (c == 0)
            c = Ascending<unsigned char>(x, y);
    return c < 0;
}

StringWidthCache::StringWidthCache(std::optional<String> folder)
{
    if (folder) {
        m_persistent = true;
        m_folder = *folder;
        // FilePathText joins folder and name without a separator, so one is added here: "cache"
        // gives "cache/stringCache.dat".
        if (m_folder.empty() || m_folder.View().back() != '/')
            m_folder += '/';
    }
    Load();
}

StringWidthCache::~StringWidthCache()
{
    Save();
}

std::optional<std::uint32_t> StringWidthCache::Lookup(const String& text, const FontDescription& font, float scale)
{
    auto found = m_entries.find(Key{text, font, scale});
    if (found == m_entries.end())
        return std::nullopt;
    ++found->second.hits;
    return found->second.width;
}

void StringWidthCache::Insert(const String& text, const FontDescription& font, float scale, std::uint32_t width)
{
    if (font.fontFile.empty() && font.kind > 1)
        return;
    if (text.empty())
        return;
    Key key{text, font, scale};
    if (!Finite(key))
        return;
    auto found = m_entries.find(key);
    // A repeated insert counts as a hit and keeps the width first recorded.
    if (found != m_entries.end()) {
        ++found->second.hits;
        return;
    }
    if (!font.fontFile.empty()) {
        std::string path = FilePath(font.fontFile).ToNativeString().StdString();
        // The time first noted stays, so a font file changed later no longer matches it when the
        // saved widths are loaded.
        if (!m_fontFiles.contains(path))
            m_fontFiles.emplace(path, ModificationTime(path));
    }
    m_entries.emplace(std::move(key), Entry{width, 0});
    // Trimming to half the limit leaves room for many inserts before the next sort. At 1024 KB,
    // 5461 entries fit; the 5462nd makes 1048704 bytes, over 1048576, and 524288 / 192 keeps 2730
    // of them.
    const std::uint64_t limit = std::uint64_t(m_memoryLimitKB) * 1024;
    Trim(limit, limit / 2);
}

void StringWidthCache::Remove(const String& text, const FontDescription& font, float scale)
{
    m_entries.erase(Key{text, font, scale});
}

void StringWidthCache::SetMemoryLimit(std::uint32_t kiloBytes)
{
    // A limit equal to the save limit is refused too: with 512 KB to save, 512 changes nothing and
    // 513 is taken.
    if (kiloBytes <= m_saveLimitKB)
        return;
    m_memoryLimitKB = kiloBytes;
    Trim(std::uint64_t(kiloBytes) * 1024, std::uint64_t(kiloBytes) * 1024);
}

void StringWidthCache::Trim(std::uint64_t limit, std::uint64_t target)
{
    if (target > limit)
        return;
    if (std::uint64_t(m_entries.size()) * kBytesPerEntry <= limit)
        return;
    const std::uint64_t keep = target / kBytesPerEntry;
    if (keep >= m_entries.size())
        return;
    using Iterator = decltype(m_entries)::iterator;
    // Erasing from a map leaves iterators to its other entries valid, so they can be gathered and
    // sorted first.
    std::vector<Iterator> order;
    order.reserve(m_entries.size());
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
        order.push_back(it);
    // Wrapping 32-bit score: that is what makes a wide, often-used entry valuable.
    auto score = [](Iterator it) { return (it->second.width + 1u) * it->second.hits; };
    // The lowest scores go first; equal scores keep the map's order. Width 99 with 2 hits scores
    // 200 and goes before width 9 with 30 hits, which scores 300. An entry without hits scores 0
    // whatever its width.
    std::stable_sort(order.begin(), order.end(), [&](Iterator a, Iterator b) { return score(a) < score(b); });
    const std::size_t drop = m_entries.size() - static_cast<std::size_t>(keep);
    for (std::size_t i = 0; i < drop; ++i)
        m_entries.erase(order[i]);
}

XqCore::Private::String StringWidthCache::FilePathText() const
{
    return m_folder + kFileName;
}

void StringWidthCache::Load()
{
    if (!m_persistent)
        return;
    if (!FolderPath(m_folder).Exists() || !Util::File::Exists(FilePath(FilePathText())))
        return;
    try {
        Util::FileStream in(FilePath(FilePathText()), 2);
        in.SetByteOrder(0);
        if (in.ReadUInt() != kSignature || in.ReadUInt() != kVersion)
            return;
        String engine;
        in >> engine;
        if (engine.StdString() != kTextEngine)
            return;
        m_fontFiles.clear();
        const std::uint32_t fileCount = in.ReadUInt();
        for (std::uint32_t i = 0; i < fileCount; ++i) {
            String path;
            in >> path;
            const std::uint32_t time = in.ReadUInt();
            m_fontFiles.emplace(path.StdString(), time);
        }
        // The font files are checked before any entry is read, so one changed or missing file
        // keeps all the saved widths out.
        for (const auto& [path, time] : m_fontFiles) {
            if (!Util::File::Exists(FilePath(String(path))) || ModificationTime(path) != time) {
                m_fontFiles.clear();
                return;
            }
        }
        const std::uint32_t entryCount = in.ReadUInt();
        for (std::uint32_t i = 0; i < entryCount; ++i) {
            Key key;
            key.font = FontDescription();
            in >> key.text;
            key.scale = in.ReadFloat();
            // The number follows its flag byte only when the flag is set; reading it regardless
            // would shift the fields after it.
            if (in.ReadUChar() != 0)
                key.font.optionalNumber = in.ReadUInt();
            in >> key.font.faceName >> key.font.secondName;
            key.font.size = in.ReadFloat();
            key.font.kind = in.ReadInt();
            key.font.textRendering = in.ReadInt();
            key.font.thirdOption = in.ReadInt();
            for (bool* flag : {&key.font.flagA, &key.font.flagC, &key.font.bold, &key.font.italic,
                               &key.font.underline})
                *flag = in.ReadUChar() != 0;
            // Hits are not in the file, so loaded entries start again at 0.
            const std::uint32_t width = in.ReadUInt();
            // A NaN would break the ordering of the map.
            if (Finite(key))
                m_entries.emplace(std::move(key), Entry{width, 0});
        }
    } catch (const Util::Exception::DataStreamIO&) {
        // What was read before the fault stays.
    } catch (const std::bad_alloc&) {
    }
}

void StringWidthCache::Save()
{
    if (!m_persistent)
        return;
    // This trims the live map, not a copy: a save in mid-use also drops entries from memory. The
    // default 512 KB leaves at most 2730.
    const std::uint64_t limit = std::uint64_t(m_saveLimitKB) * 1024;
    Trim(limit, limit);
    FolderPath folder(m_folder);
    if (!folder.Exists()) {
        auto made = folder.Create(true);
        if (!made || !folder.Exists())
            return;
    }
    // The destructor comes through here, and an exception escaping it would end the program, so
    // stream faults and failed allocations while writing are swallowed.
    try {
        Util::FileStream out(FilePath(FilePathText()), 4);
        out.SetByteOrder(0);
        out << kSignature << kVersion << String(kTextEngine) << static_cast<std::uint32_t>(m_fontFiles.size());
        for (const auto& [path, time] : m_fontFiles)
            out << String(path) << time;
        out << static_cast<std::uint32_t>(m_entries.size());
        for (const auto& [key, entry] : m_entries) {
            const auto& font = key.font;
            out << key.text << key.scale << static_cast<unsigned char>(font.optionalNumber.valid);
            if (font.optionalNumber.valid)
                out << font.optionalNumber.value;
            out << font.faceName << font.secondName << font.size << font.kind << font.textRendering
                << font.thirdOption;
            for (bool flag : {font.flagA, font.flagC, font.bold, font.italic, font.underline})
                out << static_cast<unsigned char>(flag);
            out << entry.width;
        }
        out.Close();
    } catch (const Util::Exception::DataStreamIO&) {
        // A partly written file is read up to its end next time.
    } catch (const std::bad_alloc&) {
    }
}

} // namespace UI
