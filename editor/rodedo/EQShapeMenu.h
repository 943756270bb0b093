#pragma once

#include "controller/BoolParam.h"
#include "editor/rodedo/MultiLevelMenu.h"
#include "editor/rodedo/ShapeMenuBuilder.h"
#include "glass/controls/ControllerPropertyTypes.h"
#include "glass/controls/PopUpButton.h"
#include "glass/core/HasAccessibilityProperties.h"
#include "glass/core/HasProperties.h"
#include "glass/core/Listeners.h"
#include "glass/core/PropertyTypes.h"
#include "glass/core/UIControl.h"
#include "glass/core/View.h"

#include <memory>
#include <optional>

// The view with which the user picks an EQ band's filter shape: a pop-up button shows the band's
// shape, and an invisible menu button over it opens a two-level canvas menu of shape groups whose
// choice writes the shape, resets Q and reports the shape value. The base offers no shapes; a
// product menu supplies them through MakeShapeItems. UI thread only.
namespace Rodedo {

namespace EQShapeMenuProperties {
XQ_GLASS_PROPERTY(ShapeController, Glass::OptionalProperty<Glass::EnumControllerPropertyType>, "ShapeController");
XQ_GLASS_PROPERTY(QController, Glass::OptionalProperty<Glass::FloatControllerPropertyType>, "QController");
XQ_GLASS_PROPERTY(DrawButtonBorder, Glass::OptionalProperty<Glass::BoolPropertyType>, "DrawButtonBorder", true);
XQ_GLASS_PROPERTY(LeftMargin, Glass::OptionalProperty<Glass::IntPropertyType>, "LeftMargin", 8);
XQ_GLASS_PROPERTY(ArrowXPadding, Glass::OptionalProperty<Glass::IntPropertyType>, "ArrowXPadding", 8);
XQ_GLASS_PROPERTY(ImageTextMargin, Glass::OptionalProperty<Glass::IntPropertyType>, "ImageTextMargin", 5);
XQ_GLASS_PROPERTY(BorderColor, Glass::OptionalProperty<Glass::ColorPropertyType>, "BorderColor");
XQ_GLASS_PROPERTY(PopUpFillColor, Glass::OptionalProperty<Glass::ColorPropertyType>, "PopUpFillColor");
XQ_GLASS_PROPERTY(PopUpTextColor, Glass::OptionalProperty<Glass::ColorPropertyType>, "PopUpTextColor");
XQ_GLASS_PROPERTY(PopUpHighlightColor, Glass::OptionalProperty<Glass::ColorPropertyType>, "PopUpHighlightColor");
XQ_GLASS_DISPLAY_PROPERTY(DrawShapeIconInPopUpButton, Glass::BoolPropertyType, "DrawShapeIconInPopUpButton", false);
using List = Glass::PropertyList<ShapeController, QController, DrawButtonBorder, LeftMargin, ArrowXPadding,
                                 ImageTextMargin, BorderColor, PopUpFillColor, PopUpTextColor, PopUpHighlightColor,
                                 DrawShapeIconInPopUpButton>;
} // namespace EQShapeMenuProperties

class EQShapeMenu : public Glass::View,
                    public Glass::ViewHierarchyListener,
                    public Glass::CanDisable,
                    public Glass::HasPropertiesBase,
                    public Glass::HasProperties<EQShapeMenu, EQShapeMenuProperties::List>,
                    public Glass::HasAccessibilityProperties<EQShapeMenu>,
                    public Glass::HasProperties<EQShapeMenu, Glass::UIControlProperties::List> {
public:
    EQShapeMenu(MVTag tag, const Rect& frame);
    ~EQShapeMenu() override;

    // Makes the pop-up button and, over it, the menu button, both filling the view.
    void Init() override;
    // In a canvas window: the menu's anchor joins the host view and the canvas menu is made.
    void ViewDidMoveToWindow() override;

    // The shape groups, in display order; none here.
    virtual ShapeGroups MakeShapeItems();
    // Reads the shapes again and, in a canvas window, makes a new canvas menu.
    void Rebuild();
    // The pop-up button's item images: each shape's icon, or none without
    // "DrawShapeIconInPopUpButton".
    void UpdateItemImages();
    // The view whose child the anchor becomes; by default the view three levels up.
    void SetMenuHost(std::weak_ptr<Glass::View> host);
    Controller::BoolParam& GetMenuOpenFlag();

    const SelectionDispatcher& GetDispatcher() const;
    const std::shared_ptr<Glass::PopUpButton>& GetPopUpButton() const;
    const std::shared_ptr<Private::MenuButton>& GetMenuButton() const;
    std::shared_ptr<MenuView> GetCanvasMenu() const;
    const ShapeGroups& GetItems() const;

    void didSet(EQShapeMenuProperties::ShapeController);
    void didSet(EQShapeMenuProperties::QController);
    void didSet(EQShapeMenuProperties::DrawButtonBorder);
    void didSet(EQShapeMenuProperties::LeftMargin);
    void didSet(EQShapeMenuProperties::ArrowXPadding);
    void didSet(EQShapeMenuProperties::ImageTextMargin);
    void didSet(EQShapeMenuProperties::BorderColor);
    void didSet(EQShapeMenuProperties::PopUpFillColor);
    void didSet(EQShapeMenuProperties::PopUpTextColor);
    void didSet(EQShapeMenuProperties::PopUpHighlightColor);
    void didSet(EQShapeMenuProperties::DrawShapeIconInPopUpButton);
    void didSet(Glass::AccessibilityProperties::Name);
    void didSet(Glass::UIControlProperties::InteractionName);
    void didSet(Glass::UIControlProperties::InteractionFinishedWithDesc);

private:
    struct Impl;
    UI::Canvas* GetCanvas() const;
    Private::MultiLevelMenuColorOptions ReadColours() const;
    // Replaces the canvas menu; nothing without a canvas or an anchor in the tree.
    void MakeMenu(UI::Canvas* canvas);
    // The dispatcher reports "name : value", the name read when it reports.
    void WrapInteraction();
    template <class Tag, class PopUpTag> void Forward();

    std::unique_ptr<Impl> m_impl;
};

} // namespace Rodedo
