/*
 * Keeps a list of boxed values and the child views made from them in step, by rebuilding the
 * children as a whole. A new list and a new maker both end in SetThings, which compares, stores
 * and then builds.
 */
#include "editor/targetlist/ListOfThingsPane.h"

#include <utility>

namespace RodedoUI {

ListOfThingsPane::ListOfThingsPane(MVTag tag, const Rect& frame) : Glass::Pane(tag, frame) {}

ListOfThingsPane::~ListOfThingsPane() = default;

void ListOfThingsPane::SetThings(const Thing* things, std::size_t count)
{
    // The sizes are compared first, so the index below stays inside both lists.
    if (count == m_things.size()) {
        bool same = true;
        for (std::size_t i = 0; i < count && same; ++i)
            same = m_things[i] == things[i];
        if (same)
            return;
    }
    // Copied in full before anything is replaced, so a failing copy leaves list and children.
    std::vector<Thing> copies(things, things + count);
    m_things.swap(copies);
    if (!m_viewMaker)
        return;
    RemoveAllChildViews();
    for (std::size_t i = 0; i < count; ++i)
        if (std::shared_ptr<Glass::View> view = m_viewMaker(things[i]))
            AddChild(std::move(view));
}

void ListOfThingsPane::SetViewMaker(ViewMaker maker)
{
    m_viewMaker = std::move(maker);
    RemoveAllChildViews();
    // The stored list is emptied first; otherwise SetThings would find it equal to itself and
    // return without making a view.
    const std::vector<Thing> stored = std::exchange(m_things, {});
    SetThings(stored.data(), stored.size());
}

void ListOfThingsPane::RemoveAllChildViews()
{
    for (const std::shared_ptr<Glass::View>& child : GetChildren())
        child->RemoveFromParent();
}

} // namespace RodedoUI
