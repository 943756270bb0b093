#pragma once

#include "assistant/AnyEqualityComparable.h"
#include "glass/core/Pane.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

// A pane with one child view per element of a list of boxed values, made by a view maker in list
// order. A new list that equals the stored one element by element changes nothing; any other list,
// and any new maker, rebuilds every child. It neither scrolls, selects nor lays out: the owner's
// flex properties arrange the children. UI thread only.
namespace RodedoUI {

class ListOfThingsPane : public Glass::Pane {
public:
    using Thing = Daraz::AnyEqualityComparable;
    using ViewMaker = std::function<std::shared_ptr<Glass::View>(const Thing&)>;

    ListOfThingsPane(MVTag tag, const Rect& frame);
    ~ListOfThingsPane() override;

    // The caller's sequence: `count` elements from `things` (null when there are none). Stored as
    // copies; without a maker the children stay as they are. A maker that returns no view for an
    // element gets no child for it.
    void SetThings(const Thing* things, std::size_t count);
    void SetThings(const std::vector<Thing>& things) { SetThings(things.data(), things.size()); }
    // Removes every child, then makes the views of the stored list with the new maker (none with
    // an empty one; the list is kept).
    void SetViewMaker(ViewMaker maker);

    const std::vector<Thing>& GetThings() const { return m_things; }

private:
    void RemoveAllChildViews();

    std::vector<Thing> m_things;
    ViewMaker m_viewMaker;
};

} // namespace RodedoUI
