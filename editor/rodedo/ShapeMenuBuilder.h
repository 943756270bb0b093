#pragma once

#include "XqBase/common/Enum.h"
#include "controller/EnumParam.h"
#include "controller/FloatParam.h"
#include "editor/rodedo/MultiLevelMenu.h"
#include "editor/rodedo/ShapeMenuItem.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace UI {
class Canvas;
}

// The content of the filter-shape menu and where a choice goes: the shapes the EQ widgets know,
// the dispatcher that writes a chosen shape, and the builders that make the two-level canvas menu
// from groups of rows. UI thread only.
namespace Rodedo {

XQ_ENUM(FilterShape, int, Bell = 0, Proportional_Q, Vintage_Bell, Band_Shelf, Analog_Low_Shelf, Resonant_Low_Shelf,
        Vintage_Low_Shelf, Analog_High_Shelf, Resonant_High_Shelf, Vintage_High_Shelf, Flat_Lowpass, Resonant_Lowpass,
        Flat_Highpass, Resonant_Highpass, Baxandall_Bass, Baxandall_Treble);

// A group row and its shapes, in display order; a group holds at least one shape.
using ShapeGroup = std::pair<std::shared_ptr<TypeItem>, std::vector<std::shared_ptr<FilterShapeItem>>>;
using ShapeGroups = std::vector<ShapeGroup>;

// Where every row's choice goes: the band's shape parameter takes the shape, its Q parameter goes
// back to its default (also for the shape it already has), and the choice is reported as the shape
// value in decimal. Parameters and callback are optional.
class SelectionDispatcher {
public:
    virtual ~SelectionDispatcher() = default;
    virtual void Select(int shape) const;

    void SetShapeParam(Controller::EnumParam* param) { m_shape = param; }
    Controller::EnumParam* GetShapeParam() const { return m_shape; }
    void SetQParam(Controller::FloatParam* param) { m_q = param; }
    Controller::FloatParam* GetQParam() const { return m_q; }
    void SetInteractionCallback(std::function<void(const std::string&)> callback) { m_report = std::move(callback); }

private:
    Controller::EnumParam* m_shape = nullptr;
    Controller::FloatParam* m_q = nullptr;
    std::function<void(const std::string&)> m_report;
};

using MenuView = Private::MenuButton::MenuView;

// A menu window at least `width` wide in the canvas's window-less frame, hosted by a new view of
// its size (initialised).
std::shared_ptr<MenuView> MakeMenuWithHost(UI::Canvas* canvas, int width, const Private::MultiLevelMenuColorOptions& colours);

// The top-level menu, 127 wide, as a child of `anchor`: a group of one shape shows that shape's
// row, a larger group its type row with a sub-menu of its shapes (choosing the type row selects
// the group's first shape). Empty groups are skipped. Each row's choice reaches the dispatcher
// while the row lives.
std::shared_ptr<MenuView> MakeCanvasMenu(UI::Canvas* canvas, const std::shared_ptr<Glass::View>& anchor,
                                         const SelectionDispatcher& dispatcher, const ShapeGroups& groups,
                                         const Private::MultiLevelMenuColorOptions& colours);
// A sub-menu, 135 wide, of one group's shapes; its host is a child of `anchor`.
UI::Menu* MakeChildMenu(UI::Canvas* canvas, const std::shared_ptr<Glass::View>& anchor,
                        const SelectionDispatcher& dispatcher, const ShapeGroup& group,
                        const Private::MultiLevelMenuColorOptions& colours);

} // namespace Rodedo
