/*
 * Builds the shape menu by filtering one fixed table through a set of allowed shape values.
 * SetAvailableShapes stores the set in this menu and in a process-wide slot, then rebuilds;
 * MakeShapeItems picks one of the two and turns the matching rows into fresh items.
 */
#include "editor/eq/VltEQShapeMenu.h"

#include <fmt/format.h>

#include <array>
#include <string>
#include <utility>

namespace UI {

namespace {

struct ShapeRow {
    const char* label;
    const char* image;
    // The number compared with the available set and handed to the item. Labels cannot serve as
    // keys, since "Surgical" and "Vintage" occur in several groups.
    int value;
};

struct GroupRow {
    const char* label;
    const char* image;
    std::vector<ShapeRow> shapes;
};

// The Surgical shapes reuse another shape's icon.
const std::vector<GroupRow>& ShapeTable()
{
    // Built once, on first use. Its order is the order of the menu, whatever the order of the
    // numbers.
    static const std::vector<GroupRow> table = {
        {"Bell",
         "bell/bell.png",
         {{"Bell", "bell/bell.png", 0},
          {"Proportional Q", "bell/prop-q.png", 1},
          {"Vintage", "bell/vintage.png", 2},
          {"Band Shelf", "bell/band-shelf.png", 3},
          {"Surgical", "bell/prop-q.png", 18}}},
        {"Low Shelf",
         "low-shelf/analog.png",
         {{"Analog", "low-shelf/analog.png", 4},
          {"Resonant", "low-shelf/resonant.png", 5},
          {"Vintage", "low-shelf/vintage.png", 6},
          {"Baxandall", "low-shelf/baxandall.png", 14},
          {"Surgical", "low-shelf/analog.png", 19}}},
        {"High Shelf",
         "high-shelf/analog.png",
         {{"Analog", "high-shelf/analog.png", 7},
          {"Resonant", "high-shelf/resonant.png", 8},
          {"Vintage", "high-shelf/vintage.png", 9},
          {"Baxandall", "high-shelf/baxandall.png", 15},
          {"Surgical", "high-shelf/analog.png", 20}}},
        {"Lowpass",
         "lowpass/flat.png",
         {{"Flat", "lowpass/flat.png", 10},
          {"Resonant", "lowpass/resonant.png", 11},
          {"Brickwall", "lowpass/brickwall.png", 16},
          {"Surgical", "lowpass/resonant.png", 21}}},
        {"Highpass",
         "highpass/flat.png",
         {{"Flat", "highpass/flat.png", 12},
          {"Resonant", "highpass/resonant.png", 13},
          {"Brickwall", "highpass/brickwall.png", 17},
          {"Surgical", "highpass/resonant.png", 22}}},
    };
    return table;
}

std::string ImagePath(const char* relative)
{
    return fmt::format("UI/png/modules/eq/shapes/{}", relative);
}

std::optional<std::set<int>>& ProcessShapes()
{
    // Never destroyed: instances that a host ends from an exit handler still reach it.
    static auto* const shapes = new std::optional<std::set<int>>;
    return *shapes;
}

} // namespace

VltEQShapeMenu::VltEQShapeMenu(MVTag tag, const Rect& frame) : Rodedo::EQShapeMenu(tag, frame) {}

VltEQShapeMenu::~VltEQShapeMenu() = default;

const std::optional<std::set<int>>& VltEQShapeMenu::GetProcessAvailableShapes() { return ProcessShapes(); }

Rodedo::ShapeGroups VltEQShapeMenu::MakeShapeItems()
{
    // The menu's own set wins as soon as it was given, even when empty: an empty own set yields no
    // rows and does not fall back to the process-wide one.
    const std::optional<std::set<int>>& shapes = m_shapes ? m_shapes : ProcessShapes();
    Rodedo::ShapeGroups groups;
    if (!shapes || shapes->empty())
        return groups;
    for (const GroupRow& group : ShapeTable()) {
        std::vector<std::shared_ptr<Rodedo::FilterShapeItem>> items;
        for (const ShapeRow& shape : group.shapes)
            if (shapes->count(shape.value))
                items.push_back(Glass::View::Make<Rodedo::FilterShapeItem>(std::string(shape.label),
                                                                           ImagePath(shape.image), shape.value));
        // A group none of whose shapes is offered is left out.
        if (items.empty())
            continue;
        groups.emplace_back(Glass::View::Make<Rodedo::TypeItem>(std::string(group.label), ImagePath(group.image)),
                            std::move(items));
    }
    return groups;
}

void VltEQShapeMenu::SetAvailableShapes(std::set<int> shapes)
{
    // Copied here before the move below empties the argument. Both sets must be in place before
    // Rebuild. Other menus are not rebuilt; one without its own set sees the new values at its
    // next MakeShapeItems.
    ProcessShapes() = shapes;
    m_shapes = std::move(shapes);
    Rebuild();
}

} // namespace UI
