/*
 * Stores the named text and byte providers of a drag and turns them into finished offers. Setters
 * and getters work on one map per kind, and RenderOffers joins the names of both maps and runs a
 * provider for each name that has a usable one.
 */
#include "canvas/native/DragSource.h"

#include "canvas/draw/DIBits.h"

namespace UI::Native {

void DragSource::SetTextProvider(String name, TextProvider provider)
{
    // The swap leaves the old provider in the parameter, so it is destroyed only after the map
    // holds the new one.
    m_textProviders[std::move(name)].swap(provider);
}

void DragSource::SetDataProvider(String name, DataProvider provider)
{
    m_dataProviders[std::move(name)].swap(provider);
}

DragSource::TextProvider DragSource::GetTextProvider(const String& name) const
{
    const auto it = m_textProviders.find(name);
    return it == m_textProviders.end() ? TextProvider() : it->second;
}

DragSource::DataProvider DragSource::GetDataProvider(const String& name) const
{
    const auto it = m_dataProviders.find(name);
    return it == m_dataProviders.end() ? DataProvider() : it->second;
}

DragSource::NameSet DragSource::GetDataTypeNames() const
{
    NameSet names;
    for (const auto& entry : m_textProviders)
        names.insert(entry.first);
    for (const auto& entry : m_dataProviders)
        names.insert(entry.first);
    return names;
}

std::vector<DragSource::Offer> DragSource::RenderOffers() const
{
    std::vector<Offer> offers;
    // The names and the providers are copies, so a provider that changes the maps while it runs
    // does not upset this loop.
    for (const String& name : GetDataTypeNames()) {
        // An empty text provider tests false, and the byte provider of that name gets its turn.
        if (const TextProvider text = GetTextProvider(name)) {
            const std::string utf8 = text().StdString();
            offers.push_back({name, true, std::vector<std::uint8_t>(utf8.begin(), utf8.end())});
        } else if (const DataProvider data = GetDataProvider(name)) {
            Offer offer{name, false, {}};
            data(offer.bytes);
            offers.push_back(std::move(offer));
        }
    }
    return offers;
}

} // namespace UI::Native
