#pragma once

#include "XqBase/common/CheckedValue.h"
#include "XqBase/common/String.h"

#include <cstdint>
#include <map>
#include <vector>

namespace UI {

// Named colours, switches, alphas and numbers shared by the windows of a canvas, each table
// sorted by name, plus an index the owner may use to tell palettes apart. UI thread.
class Palette {
public:
    using String = XqCore::Private::String;

    void SetColor(const String& name, std::uint32_t argb) { m_colors[name] = argb; }
    bool HasColor(const String& name) const { return m_colors.count(name) != 0; }
    XqCore::Private::checked_value<std::uint32_t> GetColor(const String& name) const;

    void SetBool(const String& name, bool value) { m_bools[name] = value; }
    bool HasBool(const String& name) const { return m_bools.count(name) != 0; }
    XqCore::Private::checked_value<bool> GetBool(const String& name) const;

    // An invalid value erases the name.
    void SetAlpha(const String& name, XqCore::Private::checked_value<std::uint8_t> alpha);
    bool HasAlpha(const String& name) const { return m_alphas.count(name) != 0; }
    XqCore::Private::checked_value<std::uint8_t> GetAlpha(const String& name) const;

    // An invalid value erases the name.
    void SetInt(const String& name, XqCore::Private::checked_value<int> value);
    bool HasInt(const String& name) const { return m_ints.count(name) != 0; }
    XqCore::Private::checked_value<int> GetInt(const String& name) const;

    // Append the table's names in sorted order.
    void GetColorNames(std::vector<String>& names) const { AppendNames(m_colors, names); }
    void GetBoolNames(std::vector<String>& names) const { AppendNames(m_bools, names); }
    void GetAlphaNames(std::vector<String>& names) const { AppendNames(m_alphas, names); }
    void GetIntNames(std::vector<String>& names) const { AppendNames(m_ints, names); }

    int GetIndex() const { return m_index; }
    void SetIndex(int index) { m_index = index; }

private:
    template <class T> static void AppendNames(const std::map<String, T>& table, std::vector<String>& names)
    {
        for (const auto& entry : table)
            names.push_back(entry.first);
    }

    std::map<String, std::uint32_t> m_colors;
    std::map<String, bool> m_bools;
    std::map<String, std::uint8_t> m_alphas;
    std::map<String, int> m_ints;
    int m_index = 0;
};

} // namespace UI
