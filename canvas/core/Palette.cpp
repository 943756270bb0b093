/*
 * Backs the palette's accessors with two shared templates over its maps, so a missing key reads as
 * a default checked_value and an invalid value written removes its key.
 */
#include "canvas/core/Palette.h"

namespace UI {

using XqCore::Private::checked_value;

namespace {

template <class T> checked_value<T> Lookup(const std::map<Palette::String, T>& table, const Palette::String& name)
{
    const auto it = table.find(name);
    if (it == table.end())
        return {};
    return it->second;
}

template <class T>
void SetOrErase(std::map<Palette::String, T>& table, const Palette::String& name, const checked_value<T>& value)
{
    // The test is on validity, not on the value: a valid false or 0 is stored. Erasing a key that
    // is not there does nothing.
    if (value.valid)
        table[name] = value.value;
    else
        table.erase(name);
}

} // namespace

checked_value<std::uint32_t> Palette::GetColor(const String& name) const
{
    return Lookup(m_colors, name);
}

void Palette::SetBool(const String& name, checked_value<bool> value)
{
    SetOrErase(m_bools, name, value);
}

checked_value<bool> Palette::GetBool(const String& name) const
{
    return Lookup(m_bools, name);
}

checked_value<std::uint8_t> Palette::GetAlpha(const String& name) const
{
    return Lookup(m_alphas, name);
}

void Palette::SetInt(const String& name, checked_value<int> value)
{
    SetOrErase(m_ints, name, value);
}

checked_value<int> Palette::GetInt(const String& name) const
{
    return Lookup(m_ints, name);
}

} // namespace UI
