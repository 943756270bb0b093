#pragma once

#include "controller/EnumParam.h"
#include "controller/Trackable.h"
#include "controller/ValueReporter.h"
#include "glass/core/FlexItemView.h"
#include "glass/core/HasAccessibilityProperties.h"
#include "glass/core/Listeners.h"
#include "glass/core/PropertyTypeData.h"
#include "glass/core/PropertyTypes.h"
#include "glass/core/UIControl.h"
#include "glass/core/ViewProperties.h"

#include <boost/container/small_vector.hpp>
#include <boost/variant/variant.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace Vuzizi {
class ComboBox;
}

// The drop-down selector of Glass layouts. It draws nothing itself: on its first attachment to a
// window it makes a Vuzizi combo box, hosts it over its whole area, hands it its styling
// properties (and later changes as they come) and binds it to its "Controller": nothing, a
// custom list of product code, or an enumeration parameter. Every finished user choice is
// reported through "InteractionFinishedWithDesc" as "name : item". UI thread only.
namespace Glass {

// A list that is no parameter: product code fills it. `selectedIndex` drives the selection (an
// item index or none) and `selectIndex` receives the index the user chose; a controller missing
// either is bound without that part.
struct CustomPopUpButtonController {
    std::shared_ptr<::Controller::ValueReporter<std::optional<int>>> selectedIndex;
    std::function<void(int)> selectIndex;
    std::string placeholder;
    boost::container::small_vector<std::string, 20> items;
    // Becomes the combo box's default item and is selected at binding.
    std::optional<int> defaultIndex;
};

// The enumeration parameter belongs to the controller tree; the button lets go of it when it is
// destroyed.
using PopUpButtonController = boost::variant<CustomPopUpButtonController, ::Controller::EnumParam*>;

// Read from "nullopt" or a key path naming an enumeration parameter (through the serializer's
// ::Controller::KeyValueCoding* context), written back as the text read; a controller set in code
// has no text.
struct PopUpButtonControllerPropertyType {
    using ValueType = PopUpButtonController;
    struct scratch_type {
        std::string text;
    };
    static std::string TypeName() { return "PopUpButtonController"; }
};

namespace PopUpButtonProperties {
XQ_GLASS_PROPERTY(Controller, OptionalProperty<PopUpButtonControllerPropertyType>, "Controller");
XQ_GLASS_PROPERTY(DrawButtonBorder, OptionalProperty<BoolPropertyType>, "DrawButtonBorder", true);
XQ_GLASS_PROPERTY(LeftMargin, OptionalProperty<IntPropertyType>, "LeftMargin", 8);
XQ_GLASS_PROPERTY(TextRightMargin, OptionalProperty<IntPropertyType>, "TextRightMargin", 15);
XQ_GLASS_PROPERTY(ArrowXPadding, OptionalProperty<IntPropertyType>, "ArrowXPadding", 8);
XQ_GLASS_PROPERTY(ImageTextMargin, OptionalProperty<IntPropertyType>, "ImageTextMargin", 5);
XQ_GLASS_PROPERTY(BorderColor, OptionalProperty<ColorPropertyType>, "BorderColor");
XQ_GLASS_PROPERTY(PopUpFillColor, OptionalProperty<ColorPropertyType>, "PopUpFillColor");
XQ_GLASS_PROPERTY(PopUpTextColor, OptionalProperty<ColorPropertyType>, "PopUpTextColor");
XQ_GLASS_PROPERTY(PopUpHighlightColor, OptionalProperty<ColorPropertyType>, "PopUpHighlightColor");
XQ_GLASS_PROPERTY(SelectOnHover, OptionalProperty<BoolPropertyType>, "SelectOnHover", false);
using List = PropertyList<Controller, DrawButtonBorder, LeftMargin, TextRightMargin, ArrowXPadding, ImageTextMargin,
                          BorderColor, PopUpFillColor, PopUpTextColor, PopUpHighlightColor, SelectOnHover>;
} // namespace PopUpButtonProperties

class PopUpButton : public FlexItemView,
                    public ViewHierarchyListener,
                    public UIControl,
                    public HasProperties<PopUpButton, PopUpButtonProperties::List>,
                    public HasAccessibilityProperties<PopUpButton>,
                    public HasUIControlProperties<PopUpButton>,
                    public HasToolTipProperties<PopUpButton> {
public:
    PopUpButton(MVTag tag, const Rect& frame);
    ~PopUpButton() override;

    // The first attachment to a window makes the combo box; later ones change nothing.
    void ViewDidMoveToWindow() override;
    // Keyboard focus goes to the combo box's view; none before it exists.
    std::variant<CanFocus*, int> FocusTargetForDirection(int direction) override;

    // An empty path removes item `index`'s image. Images wait here until the combo box exists.
    void SetItemImage(unsigned index, std::string path);

    // The hosted combo box; null before the first attachment to a window.
    Vuzizi::ComboBox* GetComboBox() const;
    std::shared_ptr<View> GetComboView() const;

    using HasToolTipProperties<PopUpButton>::didSet;
    void didSet(PopUpButtonProperties::Controller);
    void didSet(PopUpButtonProperties::DrawButtonBorder);
    void didSet(PopUpButtonProperties::LeftMargin);
    void didSet(PopUpButtonProperties::TextRightMargin);
    void didSet(PopUpButtonProperties::ArrowXPadding);
    void didSet(PopUpButtonProperties::ImageTextMargin);
    void didSet(PopUpButtonProperties::BorderColor);
    void didSet(PopUpButtonProperties::PopUpFillColor);
    void didSet(PopUpButtonProperties::PopUpTextColor);
    void didSet(PopUpButtonProperties::PopUpHighlightColor);
    void didSet(PopUpButtonProperties::SelectOnHover);
    void didSet(AccessibilityProperties::Name);

private:
    struct Impl;
    // Under a fresh connection token, so that nothing of the previous binding runs again.
    void bindController();
    void reportInteraction(Vuzizi::ComboBox& box);
    // Each sends its value when the property holds one.
    void forwardInt(const char* windowProperty, const std::optional<int>& value);
    void forwardColor(const char* windowProperty, const std::optional<Color>& value);
    void forwardImages();
    // Drops an enumeration parameter from "Controller" when the parameter goes.
    void watchControllerParam();

    std::unique_ptr<Impl> m_impl;
};

// Binds the combo box to `controller` (none, a custom list or an enumeration parameter): items,
// placeholder, default and selection are set anew, and every connection, `onUserChoice` after
// each user choice among them, is tracked by `connections`. The caller has put a fresh token
// there. Without a controller no choice is reported.
void connectInternalComboboxToController(Vuzizi::ComboBox& box, const std::optional<PopUpButtonController>& controller,
                                         Trackable& connections, std::function<void()> onUserChoice);

namespace Private {

// Enters "Optional: PopUpButtonController" and "Optional: Int"; part of
// RegisterControlsPropertyTypes.
void AddPopUpButtonPropertyTypes();
// The record of "Optional: PopUpButtonController".
GlobalPropertyData::RegistrationInfo PopUpButtonControllerRegistration();

} // namespace Private

} // namespace Glass
