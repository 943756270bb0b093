/*
 * Turns groups of shapes into a top-level canvas menu with sub-menus, and the choice of a row into
 * parameter writes. MakeCanvasMenu makes the top-level host, then for each group of two or more
 * shapes has MakeChildMenu build the sub-menu before it adds the row that opens it. AddRow
 * connects a row's signal to the dispatcher by reference, so one dispatcher serves all these rows
 * and must outlive them.
 */
#include "editor/rodedo/ShapeMenuBuilder.h"

#include "canvas/core/Canvas.h"

#include <fmt/format.h>

namespace Rodedo {

namespace {

constexpr int kTopLevelWidth = 127;
constexpr float kChildWidth = 135.0f;

// The row's window joins the menu as an entry; its choice selects `shape` while the row lives.
void AddRow(MenuView& host, const std::shared_ptr<ShapeMenuItem>& row, UI::Menu* submenu,
            const SelectionDispatcher& dispatcher, int shape)
{
    host.AddChild(row);
    Signal<>& chosen = host.GetHostedWindow().AddItem(row->GetBackingView(), submenu);
    chosen.Connect(std::weak_ptr<void>(row), [&dispatcher, shape] { dispatcher.Select(shape); });
}

} // namespace

void SelectionDispatcher::Select(int shape) const
{
    if (m_shape)
        m_shape->SetValue(static_cast<unsigned int>(shape));
    if (m_q)
        m_q->SetValue(m_q->GetDefaultValue());
    // Reported after both writes, and also when neither parameter is set.
    if (m_report)
        m_report(fmt::format("{}", shape));
}

std::shared_ptr<MenuView> MakeMenuWithHost(UI::Canvas* canvas, int width, const Private::MultiLevelMenuColorOptions& colours)
{
    auto* window = new Private::MultiLevelMenu(canvas->GetDetachedFrame(), XqCore::Private::String(), width, colours);
    if (window->GetFrame())
        window->SetParent(nullptr, nullptr);
    // The size is read back from the window, since the menu may come out wider than the `width`
    // asked for.
    const Glass::View::Rect frame(0.0f, 0.0f, static_cast<float>(window->Width()), static_cast<float>(window->Height()));
    return Glass::View::Make<MenuView>(window, frame);
}

std::shared_ptr<MenuView> MakeCanvasMenu(UI::Canvas* canvas, const std::shared_ptr<Glass::View>& anchor,
                                         const SelectionDispatcher& dispatcher, const ShapeGroups& groups,
                                         const Private::MultiLevelMenuColorOptions& colours)
{
    std::shared_ptr<MenuView> host = MakeMenuWithHost(canvas, kTopLevelWidth, colours);
    host->SetFlexEnabled(false);
    anchor->AddChild(host);
    for (const ShapeGroup& group : groups) {
        const auto& [type, shapes] = group;
        if (shapes.empty())
            continue;
        // A group of shapes {0} becomes a plain row that selects 0; a group {4, 5, 6} becomes a
        // type row that selects 4 and opens a sub-menu of three rows.
        if (shapes.size() == 1) {
            AddRow(*host, shapes.front(), nullptr, dispatcher, shapes.front()->GetShape());
            continue;
        }
        UI::Menu* submenu = MakeChildMenu(canvas, anchor, dispatcher, group, colours);
        AddRow(*host, type, submenu, dispatcher, shapes.front()->GetShape());
    }
    return host;
}

UI::Menu* MakeChildMenu(UI::Canvas* canvas, const std::shared_ptr<Glass::View>& anchor,
                        const SelectionDispatcher& dispatcher, const ShapeGroup& group,
                        const Private::MultiLevelMenuColorOptions& colours)
{
    std::shared_ptr<MenuView> host = MakeMenuWithHost(canvas, static_cast<int>(kChildWidth), colours);
    host->SetFlexEnabled(false);
    anchor->AddChild(host);
    for (const std::shared_ptr<FilterShapeItem>& shape : group.second)
        AddRow(*host, shape, nullptr, dispatcher, shape->GetShape());
    // The caller gets a pointer without ownership: it is good only while the host, a child of the
    // anchor, lives.
    return &host->GetHostedWindow();
}

} // namespace Rodedo
