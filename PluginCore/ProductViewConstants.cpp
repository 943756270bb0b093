#include "PluginCore/ProductViewConstants.h"

#include <initializer_list>
#include <mutex>
#include <utility>

namespace PluginCore {

namespace {

// Inserted in order; a shape already present keeps its first result.
std::map<int, int> ShapeTable(std::initializer_list<std::pair<int, int>> pairs)
{
    std::map<int, int> table;
    for (const auto& [shape, result] : pairs)
        table.emplace(shape, result);
    return table;
}

std::optional<int> Look(const std::map<int, int>& table, int shape) noexcept
{
    const auto it = table.find(shape);
    return it == table.end() ? std::nullopt : std::optional<int>(it->second);
}

struct OfferedShapes {
    std::mutex lock;
    std::set<int> shapes;
};

OfferedShapes& TheOfferedShapes()
{
    static OfferedShapes offered;
    return offered;
}

} // namespace

// The containers and texts below are made on the heap and never destroyed: instances that a
// host ends from an exit handler still read them, also when the core was loaded after that
// handler was set.
const std::vector<float>& kEQViewGridMagnitudeTicks = *new std::vector<float>{0.0f};
const std::vector<String>& kPlumbLineModeNames =
    *new std::vector<String>{"Curve Mode", "Acceptable Ranges Mode", "Delta Mode"};
const std::vector<String>& kBandColourNames =
    *new std::vector<String>{"orange", "teal", "lime", "pink", "blue"};

const String& BandColourName(std::uint32_t band) noexcept
{
    return kBandColourNames[band % kBandColourNames.size()];
}

const std::map<int, int>& kSurgicalShapeTable =
    *new std::map<int, int>(ShapeTable({{18, 18}, {19, 19}, {20, 20}, {21, 21}, {22, 22}}));
const std::map<int, int>& kStandardShapeTable = *new std::map<int, int>(ShapeTable({{0, 10},
                                                                                    {1, 0},
                                                                                    {2, 11},
                                                                                    {3, 1},
                                                                                    {4, 2},
                                                                                    {5, 14},
                                                                                    {6, 12},
                                                                                    {7, 3},
                                                                                    {8, 15},
                                                                                    {9, 13},
                                                                                    {10, 5},
                                                                                    {11, 7},
                                                                                    {12, 4},
                                                                                    {13, 6},
                                                                                    {14, 8},
                                                                                    {15, 9},
                                                                                    {16, 17},
                                                                                    {17, 16}}));

std::optional<int> TranslateSurgicalShape(int shape) noexcept
{
    return Look(kSurgicalShapeTable, shape);
}
std::optional<int> TranslateStandardShape(int shape) noexcept
{
    return Look(kStandardShapeTable, shape);
}

void SetOfferedBandShapes(const std::set<int>& shapes)
{
    OfferedShapes& offered = TheOfferedShapes();
    std::set<int> copy = shapes; // taken first, so assigning the set to itself changes nothing
    std::lock_guard guard(offered.lock);
    offered.shapes = std::move(copy);
}

std::set<int> OfferedBandShapes()
{
    OfferedShapes& offered = TheOfferedShapes();
    std::lock_guard guard(offered.lock);
    return offered.shapes;
}

} // namespace PluginCore
