/*
 * Joins a pop-up button, a menu button laid over it and a canvas menu into one control, with a
 * dispatcher that carries the parameters and the report callback to each canvas menu made. Init
 * builds the items and the two child views; the canvas menu has to wait for ViewDidMoveToWindow,
 * because it needs a canvas and an anchor inside a host view. After that, property setters pass
 * values to the pop-up button or the dispatcher, and some of them rebuild the menu.
 */
#include "editor/rodedo/EQShapeMenu.h"

#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "glass/core/Flex.h"

#include <fmt/format.h>

namespace Rodedo {

namespace ShapeProps = EQShapeMenuProperties;
namespace PopUpProps = Glass::PopUpButtonProperties;
namespace ControlProps = Glass::UIControlProperties;

struct EQShapeMenu::Impl {
    SelectionDispatcher dispatcher;
    std::shared_ptr<Glass::PopUpButton> popUp;
    std::shared_ptr<Private::MenuButton> menuButton;
    ShapeGroups items;
    std::shared_ptr<MenuView> canvasMenu;
    // Exists from construction but stays outside the view tree until ViewDidMoveToWindow adds it;
    // Rebuild takes its having a parent as the sign that a menu can be made.
    std::shared_ptr<Glass::View> anchor = Glass::View::Make<Glass::View>(Glass::View::Rect(0, 0, 100, 100));
    // Held weakly, so the host is not kept alive from here; one that was never set or has gone
    // leads to the ancestor search in ViewDidMoveToWindow.
    std::weak_ptr<Glass::View> menuHost;
};

namespace {

const Glass::View::Rect kFaceFrame(0.0f, 0.0f, 100.0f, 100.0f);

// Absolute placement with all four edges at 0 stretches a view over its parent, so the 100 by 100
// frames given at creation are only starting values.
void FillShapeMenu(Glass::View& view)
{
    Glass::Flex& flex = view.GetFlex();
    flex.SetFlexPosition(Glass::FlexPosition::Absolute);
    for (const Glass::FlexEdge::Value edge :
         {Glass::FlexEdge::Left, Glass::FlexEdge::Top, Glass::FlexEdge::Right, Glass::FlexEdge::Bottom})
        flex.SetPosition(edge, 0.0f);
}

} // namespace

EQShapeMenu::EQShapeMenu(MVTag tag, const Rect& frame)
    : Glass::View(tag, frame), HasProperties<EQShapeMenu, ShapeProps::List>(this), HasAccessibilityProperties<EQShapeMenu>(this),
      HasProperties<EQShapeMenu, ControlProps::List>(this), m_impl(std::make_unique<Impl>())
{
}

// Defined here because the unique_ptr needs the complete Impl to delete it, and the header only
// declares that type.
EQShapeMenu::~EQShapeMenu() = default;

void EQShapeMenu::Init()
{
    // Called from Init and not from the constructor, where the virtual call would reach the base
    // version and a derived menu's shapes would be missed. It must also precede UpdateItemImages,
    // which reads the items.
    m_impl->items = MakeShapeItems();
    m_impl->popUp = Glass::View::Make<Glass::PopUpButton>(kFaceFrame);
    m_impl->menuButton = Glass::View::Make<Private::MenuButton>(kFaceFrame);
    for (const std::shared_ptr<Glass::View>& child :
         {std::shared_ptr<Glass::View>(m_impl->popUp), std::shared_ptr<Glass::View>(m_impl->menuButton)}) {
        FillShapeMenu(*child);
        AddChild(child);
    }
    // The menu button asks its face for the keyboard focus target, so focus can land on the pop-up
    // button beneath it.
    m_impl->menuButton->SetFaceView(m_impl->popUp);
    UpdateItemImages();
}

ShapeGroups EQShapeMenu::MakeShapeItems() { return {}; }

UI::Canvas* EQShapeMenu::GetCanvas() const
{
    UI::Window* backing = GetBackingView();
    UI::Frame* frame = backing ? backing->GetFrame() : nullptr;
    return frame ? frame->GetCanvas() : nullptr;
}

void EQShapeMenu::ViewDidMoveToWindow()
{
    UI::Canvas* canvas = GetWindow().lock() ? GetCanvas() : nullptr;
    if (!canvas)
        return;
    std::shared_ptr<Glass::View> host = m_impl->menuHost.lock();
    if (!host) {
        std::shared_ptr<Glass::View> up = GetParent().lock();
        // Counts the parent as level 1 and climbs twice more, ending at the great-grandparent. A
        // shorter chain of parents ends in null and no menu is made.
        for (int level = 1; up && level < 3; ++level)
            up = up->GetParent().lock();
        host = up;
    }
    // Without a host the menu has nowhere to open.
    if (!host)
        return;
    FillShapeMenu(*m_impl->anchor);
    m_impl->anchor->SetFlexEnabled(false);
    host->AddChild(m_impl->anchor);
    host->LayoutIfNeeded();
    MakeMenu(canvas);
}

Private::MultiLevelMenuColorOptions EQShapeMenu::ReadColours() const
{
    // By role: the border frames the menu, the fill is an unselected row, the highlight the
    // selected one.
    return {GetPropertyValue<ShapeProps::BorderColor>(), GetPropertyValue<ShapeProps::PopUpFillColor>(),
            GetPropertyValue<ShapeProps::PopUpHighlightColor>()};
}

void EQShapeMenu::MakeMenu(UI::Canvas* canvas)
{
    // The old menu leaves the tree before its pointer is overwritten; otherwise a view that is
    // still a child would stay there beside the new one.
    if (m_impl->canvasMenu)
        m_impl->canvasMenu->RemoveFromParent();
    m_impl->canvasMenu =
        MakeCanvasMenu(canvas, m_impl->anchor, m_impl->dispatcher, m_impl->items, ReadColours());
    // The menu button keeps only a weak pointer, so it must be given each new menu or it would
    // have nothing to open.
    if (m_impl->menuButton)
        m_impl->menuButton->SetMenu(m_impl->canvasMenu);
}

void EQShapeMenu::Rebuild()
{
    m_impl->items = MakeShapeItems();
    // Before the anchor has a parent only the items and images are refreshed; ViewDidMoveToWindow
    // later makes the menu from these items.
    if (UI::Canvas* canvas = GetCanvas(); canvas && m_impl->anchor->GetParent().lock())
        MakeMenu(canvas);
    UpdateItemImages();
}

void EQShapeMenu::UpdateItemImages()
{
    // Reached before Init when a setter runs early, for instance a colour setter by way of
    // Rebuild.
    if (!m_impl->popUp)
        return;
    const bool draw = GetPropertyValue<ShapeProps::DrawShapeIconInPopUpButton>();
    for (const ShapeGroup& group : m_impl->items)
        for (const std::shared_ptr<FilterShapeItem>& shape : group.second)
            if (shape->GetShape() >= 0)
                m_impl->popUp->SetItemImage(static_cast<unsigned>(shape->GetShape()),
                                            draw ? shape->GetImagePath() : std::string());
}

// Takes effect at the next ViewDidMoveToWindow; an anchor already placed is not moved by this
// call.
void EQShapeMenu::SetMenuHost(std::weak_ptr<Glass::View> host) { m_impl->menuHost = std::move(host); }

// Call only after Init, which makes the menu button that owns the flag.
Controller::BoolParam& EQShapeMenu::GetMenuOpenFlag() { return m_impl->menuButton->GetOpenFlag(); }

const SelectionDispatcher& EQShapeMenu::GetDispatcher() const { return m_impl->dispatcher; }
const std::shared_ptr<Glass::PopUpButton>& EQShapeMenu::GetPopUpButton() const { return m_impl->popUp; }
const std::shared_ptr<Private::MenuButton>& EQShapeMenu::GetMenuButton() const { return m_impl->menuButton; }
std::shared_ptr<MenuView> EQShapeMenu::GetCanvasMenu() const { return m_impl->canvasMenu; }
const ShapeGroups& EQShapeMenu::GetItems() const { return m_impl->items; }

template <class Tag, class PopUpTag> void EQShapeMenu::Forward()
{
    // Values set before Init wait in the property store.
    if (m_impl->popUp)
        (void)Glass::SetProperty<PopUpTag>(*m_impl->popUp, GetPropertyValue<Tag>());
}

void EQShapeMenu::didSet(ShapeProps::ShapeController)
{
    const std::optional<Controller::EnumParam*> shape = GetPropertyValue<ShapeProps::ShapeController>();
    // An unset property and a stored null pointer both reach the dispatcher as null. This happens
    // before the pop-up check, so a parameter given before Init is not lost to the dispatcher.
    m_impl->dispatcher.SetShapeParam(shape.value_or(nullptr));
    if (!m_impl->popUp)
        return;
    std::optional<Glass::PopUpButtonController> controller;
    // Without a parameter the optional stays empty and is still written, replacing the pop-up
    // button's former controller.
    if (shape && *shape)
        controller = Glass::PopUpButtonController(*shape);
    (void)Glass::SetProperty<PopUpProps::Controller>(*m_impl->popUp, std::move(controller));
}

void EQShapeMenu::didSet(ShapeProps::QController)
{
    m_impl->dispatcher.SetQParam(GetPropertyValue<ShapeProps::QController>().value_or(nullptr));
}

void EQShapeMenu::didSet(ShapeProps::DrawButtonBorder) { Forward<ShapeProps::DrawButtonBorder, PopUpProps::DrawButtonBorder>(); }
void EQShapeMenu::didSet(ShapeProps::LeftMargin) { Forward<ShapeProps::LeftMargin, PopUpProps::LeftMargin>(); }
void EQShapeMenu::didSet(ShapeProps::ArrowXPadding) { Forward<ShapeProps::ArrowXPadding, PopUpProps::ArrowXPadding>(); }
void EQShapeMenu::didSet(ShapeProps::ImageTextMargin) { Forward<ShapeProps::ImageTextMargin, PopUpProps::ImageTextMargin>(); }
void EQShapeMenu::didSet(ShapeProps::PopUpTextColor) { Forward<ShapeProps::PopUpTextColor, PopUpProps::PopUpTextColor>(); }

void EQShapeMenu::didSet(ShapeProps::BorderColor)
{
    Forward<ShapeProps::BorderColor, PopUpProps::BorderColor>();
    // The canvas menu receives its colours only when it is made, so forwarding alone would leave
    // it with the old ones.
    Rebuild();
}

void EQShapeMenu::didSet(ShapeProps::PopUpFillColor)
{
    Forward<ShapeProps::PopUpFillColor, PopUpProps::PopUpFillColor>();
    Rebuild();
}

void EQShapeMenu::didSet(ShapeProps::PopUpHighlightColor)
{
    Forward<ShapeProps::PopUpHighlightColor, PopUpProps::PopUpHighlightColor>();
    Rebuild();
}

// No rebuild is needed, since this property is not among the values handed to the canvas menu.
void EQShapeMenu::didSet(ShapeProps::DrawShapeIconInPopUpButton) { UpdateItemImages(); }

void EQShapeMenu::didSet(Glass::AccessibilityProperties::Name)
{
    Forward<Glass::AccessibilityProperties::Name, Glass::AccessibilityProperties::Name>();
}

void EQShapeMenu::WrapInteraction()
{
    const std::function<void(const std::string&)> report = GetPropertyValue<ControlProps::InteractionFinishedWithDesc>();
    if (!report) {
        // An empty callback replaces the earlier wrapper, which would otherwise go on calling the
        // report function it captured.
        m_impl->dispatcher.SetInteractionCallback({});
        return;
    }
    // The report function is captured by value, but the name is looked up at each call. With the
    // name "Shape" and the description "Bell" the report reads "Shape : Bell"; with no name it is
    // just "Bell".
    m_impl->dispatcher.SetInteractionCallback([this, report](const std::string& description) {
        const std::string name = GetPropertyValue<ControlProps::InteractionName>();
        report(name.empty() ? description : fmt::format("{} : {}", name, description));
    });
}

void EQShapeMenu::didSet(ControlProps::InteractionName)
{
    Forward<ControlProps::InteractionName, ControlProps::InteractionName>();
    if (GetPropertyValue<ControlProps::InteractionFinishedWithDesc>())
        WrapInteraction();
}

void EQShapeMenu::didSet(ControlProps::InteractionFinishedWithDesc)
{
    // The pop-up button gets the callback unwrapped, as the name reaches it through its own
    // InteractionName property.
    Forward<ControlProps::InteractionFinishedWithDesc, ControlProps::InteractionFinishedWithDesc>();
    WrapInteraction();
}

} // namespace Rodedo
