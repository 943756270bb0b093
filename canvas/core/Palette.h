#pragma once

#include "XqBase/common/CheckedValue.h"
#include "XqBase/common/String.h"

#include <cstdint>
#include <map>
#include <vector>

namespace UI {

// The named colours, alphas, switches and integers of one canvas. Keys compare byte by byte, so
// the order is case-sensitive and independent of the locale; the four tables hold separate keys.
// A derived palette calls its own SetDefaults from its constructor, after its base has written
// its defaults, so it overrides exactly the keys it sets again. Copyable (the palette editor keeps
// a copy to return to). UI thread of its canvas only.
class Palette {
public:
    using String = XqCore::Private::String;

    Palette() = default;
    Palette(const Palette&) = default;
    Palette& operator=(const Palette&) = default;
    virtual ~Palette() = default;

    // The base palette holds no entries.
    virtual void SetDefaults() {}

    void SetColor(const String& key, std::uint32_t argb) { m_colors[key] = argb; }
    bool HasColor(const String& key) const { return m_colors.count(key) != 0; }
    XqCore::Private::checked_value<std::uint32_t> GetColor(const String& key) const;

    void SetAlpha(const String& key, std::uint8_t alpha) { m_alphas[key] = alpha; }
    bool HasAlpha(const String& key) const { return m_alphas.count(key) != 0; }
    XqCore::Private::checked_value<std::uint8_t> GetAlpha(const String& key) const;

    // An empty value removes the entry.
    void SetBool(const String& key, XqCore::Private::checked_value<bool> value);
    bool HasBool(const String& key) const { return m_bools.count(key) != 0; }
    XqCore::Private::checked_value<bool> GetBool(const String& key) const;

    // An empty value removes the entry.
    void SetInt(const String& key, XqCore::Private::checked_value<int> value);
    bool HasInt(const String& key) const { return m_ints.count(key) != 0; }
    XqCore::Private::checked_value<int> GetInt(const String& key) const;

    // Append the table's keys in ascending order; the vector is not cleared.
    void GetColorKeys(std::vector<String>& keys) const { AppendKeys(m_colors, keys); }
    void GetAlphaKeys(std::vector<String>& keys) const { AppendKeys(m_alphas, keys); }
    void GetBoolKeys(std::vector<String>& keys) const { AppendKeys(m_bools, keys); }
    void GetIntKeys(std::vector<String>& keys) const { AppendKeys(m_ints, keys); }

    // The canvas's alpha setter takes an empty value as a removal.
    void EraseAlpha(const String& key) { m_alphas.erase(key); }

    // An attribute the canvas reads and writes for its owner; nothing else uses it.
    int GetIndex() const { return m_index; }
    void SetIndex(int index) { m_index = index; }

private:
    template <class T> static void AppendKeys(const std::map<String, T>& table, std::vector<String>& keys)
    {
        for (const auto& entry : table)
            keys.push_back(entry.first);
    }

    std::map<String, std::uint32_t> m_colors;
    std::map<String, std::uint8_t> m_alphas;
    std::map<String, bool> m_bools;
    std::map<String, int> m_ints;
    int m_index = 0;
};

} // namespace UI
