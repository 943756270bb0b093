/*
 * Hosts a combo box inside a flex item and keeps it in step with the button's properties. Until
 * the button is in a window with a canvas there is no combo box: property changes then reach
 * nothing but the property store, and item images collect in `Impl`. ViewDidMoveToWindow makes the
 * box, binds the controller, sends the values held so far and adds the view as a child; from then
 * on each `didSet` forwards its own change. A non-null `comboView` is the mark of that second
 * phase. The last part converts the "Controller" property to and from text for the property
 * system.
 */
#include "glass/controls/PopUpButton.h"

#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "controller/AppliedFunctionValueReporter.h"
#include "controller/KeyValueCoding.h"
#include "controller/Properties/PropertySerializer.h"
#include "glass/controls/ComboBox.h"
#include "glass/core/Flex.h"
#include "glass/core/HostingView.h"
#include "glass/core/Window.h"

#include <boost/variant/get.hpp>

#include <utility>
#include <vector>

namespace Glass {

namespace PBP = PopUpButtonProperties;

namespace {

using XqCore::Private::String;
using ComboView = Vuzizi::ViewCanFocus<Vuzizi::ComboBox>;
using OptionalController = std::optional<PopUpButtonController>;

// Replaces the items and the placeholder, the selection cleared.
void SetItemsAndPlaceholder(Vuzizi::ComboBox& box, const std::vector<String>& items, const std::string& placeholder)
{
    box.SetItems(items);
    box.SetNoSelectionText(String(placeholder));
}

// An index selects its item (none beyond the items, negative ones included); none clears.
void ApplyReportedIndex(Vuzizi::ComboBox& box, const std::optional<int>& index)
{
    if (!index) {
        box.SetSelection({});
        return;
    }
    if (*index >= 0)
        box.SetSelection(static_cast<unsigned>(*index));
}

// Runs in a fixed order: leave any parameter, fill the list, apply the default, then let the
// reporter's value override it. With a default of 2 and a reporter holding 0, the box ends with
// item 0 selected and 2 as its default value; a reporter holding none clears the selection made by
// the default.
void BindCustom(Vuzizi::ComboBox& box, const CustomPopUpButtonController& custom, Trackable& connections)
{
    box.SetController(nullptr);
    SetItemsAndPlaceholder(box, std::vector<String>(custom.items.begin(), custom.items.end()), custom.placeholder);
    // The sign is tested before the conversion to unsigned, where -1 would turn into 4294967295. A
    // negative default is skipped.
    if (custom.defaultIndex && *custom.defaultIndex >= 0) {
        const auto index = static_cast<unsigned>(*custom.defaultIndex);
        box.defaultValue = XqCore::Private::checked_value<unsigned>(index);
        box.SetSelection(index);
    }
    // The hook-up covers later changes; the value the reporter holds now is applied separately
    // below. The handler keeps a bare pointer to the box, so `connections` must end before the box
    // does.
    if (Controller::ValueReporter<std::optional<int>>* reporter = custom.selectedIndex.get()) {
        Vuzizi::ComboBox* target = &box;
        Controller::ValueReporter_detail::hookUpValueReportersTrackable(
            connections, [target](const std::optional<int>& index) { ApplyReportedIndex(*target, index); }, reporter);
        ApplyReportedIndex(box, reporter->GetValue());
    }
    if (custom.selectIndex) {
        Vuzizi::ComboBox* source = &box;
        // `selectIndex` is copied into the handler, which therefore does not depend on `custom`
        // outliving this call. A choice that leaves the box without a valid selection is not
        // passed on.
        box.itemChosen.Connect(connections, [source, selectIndex = custom.selectIndex] {
            if (source->selection.valid)
                selectIndex(static_cast<int>(source->selection.value));
        });
    }
}

// The items and placeholder of an earlier custom list are emptied before the parameter takes over.
void BindEnumeration(Vuzizi::ComboBox& box, Controller::EnumParam* param)
{
    SetItemsAndPlaceholder(box, {}, std::string());
    // The combo box lists the values itself and writes the user's choice to the parameter.
    box.SetController(param);
}

} // namespace

void connectInternalComboboxToController(Vuzizi::ComboBox& box, const OptionalController& controller,
                                         Trackable& connections, std::function<void()> onUserChoice)
{
    // Returns before the connection at the end, which is why an unbound box reports no choice.
    if (!controller) {
        box.SetController(nullptr);
        SetItemsAndPlaceholder(box, {}, std::string());
        return;
    }
    if (const auto* custom = boost::get<CustomPopUpButtonController>(&*controller))
        BindCustom(box, *custom, connections);
    else
        BindEnumeration(box, boost::get<::Controller::EnumParam*>(*controller));
    // Connected for both kinds of controller, and for a custom list in addition to the
    // `selectIndex` connection made in BindCustom. An empty function is accepted and does nothing.
    box.itemChosen.Connect(connections, [report = std::move(onUserChoice)] {
        if (report)
            report();
    });
}

// Members are destroyed in reverse order, so both connection tokens end before the reference to
// the combo view is released. Keep `comboView` declared first: the handlers tracked by
// `connections` hold bare pointers to its combo box.
struct PopUpButton::Impl {
    std::shared_ptr<ComboView> comboView;
    std::vector<std::string> itemImages;
    std::optional<Trackable> connections;
    // Ends the watch on the previous value's parameter.
    std::optional<Trackable> paramWatch;
};

// Makes no combo box, since that needs the canvas of the window the button is put in.
PopUpButton::PopUpButton(MVTag tag, const Rect& frame)
    : FlexItemView(tag, frame), HasProperties<PopUpButton, PBP::List>(this), HasAccessibilityProperties<PopUpButton>(this),
      HasUIControlProperties<PopUpButton>(this), HasToolTipProperties<PopUpButton>(this),
      m_impl(std::make_unique<Impl>())
{
}

PopUpButton::~PopUpButton()
{
    // The bindings end before the combo box, which the view's children take with them.
    m_impl.reset();
}

Vuzizi::ComboBox* PopUpButton::GetComboBox() const
{
    return m_impl->comboView ? &m_impl->comboView->GetHostedWindow() : nullptr;
}

std::shared_ptr<View> PopUpButton::GetComboView() const { return m_impl->comboView; }

void PopUpButton::ViewDidMoveToWindow()
{
    // Once the combo view exists, moving to another window or out of one keeps it with its
    // bindings. A return here or at the canvas test below leaves `comboView` null, so the next
    // call tries again.
    if (m_impl->comboView || !GetWindow().lock())
        return;
    UI::Frame* frame = GetBackingView() ? GetBackingView()->GetFrame() : nullptr;
    UI::Canvas* canvas = frame ? frame->GetCanvas() : nullptr;
    if (!canvas)
        return;
    m_impl->connections.emplace();
    // Made in the canvas's frame for hosted controls, then taken out of it: the view shows it.
    std::shared_ptr<ComboView> view = Vuzizi::MakeView<Vuzizi::ComboBox, ComboView>(canvas);
    // Stored before any forwarding, because forwardInt and forwardColor send nothing while
    // `comboView` is null and forwardImages dereferences it unchecked.
    m_impl->comboView = view;
    Vuzizi::ComboBox& box = view->GetHostedWindow();
    connectInternalComboboxToController(box, GetPropertyValue<PBP::Controller>(), *m_impl->connections,
                                        [this, &box] { reportInteraction(box); });

    // Catches up on values set before the box existed, along with defaults such as the left margin
    // of 8. A new styling property needs a line here as well as a `didSet`; the window property's
    // name can differ, as "Right Margin" does for TextRightMargin.
    forwardColor("Border Color", GetPropertyValue<PBP::BorderColor>());
    forwardInt("Left Margin", GetPropertyValue<PBP::LeftMargin>());
    forwardInt("Right Margin", GetPropertyValue<PBP::TextRightMargin>());
    forwardInt("Arrow X Padding", GetPropertyValue<PBP::ArrowXPadding>());
    forwardInt("Image Text Margin", GetPropertyValue<PBP::ImageTextMargin>());
    forwardColor("Popup Fill Color", GetPropertyValue<PBP::PopUpFillColor>());
    forwardColor("Popup Text Color", GetPropertyValue<PBP::PopUpTextColor>());
    forwardColor("Popup Highlight Color", GetPropertyValue<PBP::PopUpHighlightColor>());
    if (const std::optional<bool> border = GetPropertyValue<PBP::DrawButtonBorder>())
        box.SetDrawButtonBorder(*border);
    if (const std::optional<bool> hover = GetPropertyValue<PBP::SelectOnHover>())
        (void)box.SetValue<bool>(String("Select On Hover"), *hover);
    if (const std::optional<std::string> name = GetPropertyValue<AccessibilityProperties::Name>())
        box.SetAccessibilityName(*name);
    forwardImages();

    // Absolute placement with all four edges at 0 stretches the combo view over the button's whole
    // area.
    Flex& flex = view->GetFlex();
    flex.SetFlexPosition(FlexPosition::Absolute);
    for (const FlexEdge::Value edge : {FlexEdge::Left, FlexEdge::Top, FlexEdge::Right, FlexEdge::Bottom})
        flex.SetPosition(edge, 0.0f);
    AddChild(view);
}

// The result holds the `CanFocus*` alternative even before the combo view exists, as a null
// pointer; the `int` alternative is not used. The direction plays no part.
std::variant<CanFocus*, int> PopUpButton::FocusTargetForDirection(int)
{
    return static_cast<CanFocus*>(m_impl->comboView.get());
}

void PopUpButton::SetItemImage(unsigned index, std::string path)
{
    std::vector<std::string>& images = m_impl->itemImages;
    // The list grows to reach `index`, the gaps holding empty paths: index 3 on an empty list
    // gives four entries, 0 to 2 empty. The index is widened before 1 is added, so that with a
    // 64-bit size the largest unsigned value does not wrap to 0.
    if (images.size() < static_cast<std::size_t>(index) + 1)
        images.resize(static_cast<std::size_t>(index) + 1);
    images[index] = std::move(path);
    if (m_impl->comboView)
        forwardImages();
}

// Sends the whole list each time, empty paths included. The caller must have checked that the
// combo view exists.
void PopUpButton::forwardImages()
{
    Vuzizi::ComboBox& box = m_impl->comboView->GetHostedWindow();
    for (std::size_t i = 0; i < m_impl->itemImages.size(); ++i)
        box.SetItemImage(static_cast<unsigned>(i), String(m_impl->itemImages[i]));
}

void PopUpButton::forwardInt(const char* windowProperty, const std::optional<int>& value)
{
    if (m_impl->comboView && value)
        (void)m_impl->comboView->GetHostedWindow().SetValue<int>(String(windowProperty), *value);
}

// The window property takes the colour as one packed ARGB integer.
void PopUpButton::forwardColor(const char* windowProperty, const std::optional<Color>& value)
{
    if (m_impl->comboView && value)
        (void)m_impl->comboView->GetHostedWindow().SetValue<unsigned int>(String(windowProperty), value->ToARGB());
}

// Requires the combo view. The old token is destroyed before the new binding starts, so handlers
// of the previous controller cannot act on the newly filled box.
void PopUpButton::bindController()
{
    m_impl->connections.reset();
    m_impl->connections.emplace();
    Vuzizi::ComboBox& box = m_impl->comboView->GetHostedWindow();
    connectInternalComboboxToController(box, GetPropertyValue<PBP::Controller>(), *m_impl->connections,
                                        [this, &box] { reportInteraction(box); });
}

// Reads the choice back from the box, so it works alike for custom lists and parameters.
void PopUpButton::reportInteraction(Vuzizi::ComboBox& box)
{
    const std::optional<String> chosen = box.GetSelectedItemText();
    notifyInteractionFinished(chosen ? chosen->StdString() : std::string("No selection"));
}

// Independent of the combo box: a parameter destroyed before the button reaches a window is
// dropped too, and ViewDidMoveToWindow does not bind a dangling pointer. Custom lists and empty
// controllers leave a fresh token with nothing connected.
void PopUpButton::watchControllerParam()
{
    m_impl->paramWatch.reset();
    m_impl->paramWatch.emplace();
    const OptionalController controller = GetPropertyValue<PBP::Controller>();
    ::Controller::EnumParam* const* param = controller ? boost::get<::Controller::EnumParam*>(&*controller) : nullptr;
    if (!param || !*param)
        return;
    (*param)->DestroyedSignal().Connect(*m_impl->paramWatch, [this] {
        (void)SetProperty<PBP::Controller>(*this, std::nullopt);
    });
}

void PopUpButton::didSet(PBP::Controller)
{
    watchControllerParam();
    if (m_impl->comboView)
        bindController();
}

void PopUpButton::didSet(PBP::DrawButtonBorder)
{
    // Set to none later, the border comes back on.
    if (m_impl->comboView)
        m_impl->comboView->GetHostedWindow().SetDrawButtonBorder(GetPropertyValue<PBP::DrawButtonBorder>().value_or(true));
}

void PopUpButton::didSet(PBP::LeftMargin) { forwardInt("Left Margin", GetPropertyValue<PBP::LeftMargin>()); }

void PopUpButton::didSet(PBP::TextRightMargin)
{
    forwardInt("Right Margin", GetPropertyValue<PBP::TextRightMargin>());
}

void PopUpButton::didSet(PBP::ArrowXPadding)
{
    forwardInt("Arrow X Padding", GetPropertyValue<PBP::ArrowXPadding>());
}

void PopUpButton::didSet(PBP::ImageTextMargin)
{
    forwardInt("Image Text Margin", GetPropertyValue<PBP::ImageTextMargin>());
}

void PopUpButton::didSet(PBP::BorderColor) { forwardColor("Border Color", GetPropertyValue<PBP::BorderColor>()); }

void PopUpButton::didSet(PBP::PopUpFillColor)
{
    forwardColor("Popup Fill Color", GetPropertyValue<PBP::PopUpFillColor>());
}

void PopUpButton::didSet(PBP::PopUpTextColor)
{
    forwardColor("Popup Text Color", GetPropertyValue<PBP::PopUpTextColor>());
}

void PopUpButton::didSet(PBP::PopUpHighlightColor)
{
    forwardColor("Popup Highlight Color", GetPropertyValue<PBP::PopUpHighlightColor>());
}

void PopUpButton::didSet(PBP::SelectOnHover)
{
    const std::optional<bool> hover = GetPropertyValue<PBP::SelectOnHover>();
    if (m_impl->comboView && hover)
        (void)m_impl->comboView->GetHostedWindow().SetValue<bool>(String("Select On Hover"), *hover);
}

void PopUpButton::didSet(AccessibilityProperties::Name)
{
    const std::optional<std::string> name = GetPropertyValue<AccessibilityProperties::Name>();
    if (m_impl->comboView && name)
        m_impl->comboView->GetHostedWindow().SetAccessibilityName(*name);
}

// The property types.

namespace {

using RegistrationInfo = Private::GlobalPropertyData::RegistrationInfo;
using ControllerScratch = PopUpButtonControllerPropertyType::scratch_type;

// A parameter pointer does not know the key path it came from, so the text comes from the scratch
// value that ReadPopUpController stored beside it. An empty controller is written as the text for
// none whatever the scratch holds; a controller without scratch gives no text.
boost::optional<std::string> WritePopUpController(const boost::any& value, const boost::any& scratch)
{
    const auto* held = boost::any_cast<OptionalController>(&value);
    if (!held)
        return boost::none;
    if (!*held)
        return std::string(OptionalProperty<PopUpButtonControllerPropertyType>::kEmptyText);
    if (const auto* kept = boost::any_cast<ControllerScratch>(&scratch))
        return kept->text;
    return boost::none;
}

boost::optional<Util::PropertyDeserializationResult> ReadPopUpController(const std::string& text,
                                                                         const boost::any& context)
{
    try {
        // Tested before the context, so an empty controller can be read without a controller tree.
        if (text == OptionalProperty<PopUpButtonControllerPropertyType>::kEmptyText)
            return Util::PropertyDeserializationResult{boost::any(), boost::any(OptionalController())};
        const auto* root = boost::any_cast<::Controller::KeyValueCoding*>(&context);
        if (!root || !*root)
            return boost::none;
        const ::Controller::KVCAny found = (*root)->LookupKeyPath(text);
        ::Controller::EnumParam* param = ::Controller::GetAs<::Controller::EnumParam>(&found);
        // The path led to something other than an enumeration parameter, which counts as a failed
        // read, not as an empty controller.
        if (!param)
            return boost::none;
        return Util::PropertyDeserializationResult{boost::any(ControllerScratch{text}),
                                                   boost::any(OptionalController(PopUpButtonController(param)))};
    } catch (...) {
        // An exception from the lookup becomes the same failed result as an unsuitable path and
        // does not reach the serializer.
        return boost::none;
    }
}

} // namespace

// The context type named here must stay the exact pointer type that ReadPopUpController casts to,
// since `any_cast` does not convert between types. The design aid's filter accepts the same values
// as the reader: enumeration parameters.
RegistrationInfo Private::PopUpButtonControllerRegistration()
{
    RegistrationInfo info;
    info.SetToTextFunction(WritePopUpController);
    info.SetFromTextFunction(ReadPopUpController);
    info.SetContextType<::Controller::KeyValueCoding*>();
    info.SetTypeForValueReporterConnection<OptionalController>();
    info.designAidInfo = Util::PropertySerializer::DesignAidKVCPathInfo{
        [](const ::Controller::KVCAny& value) { return value.GetAs<::Controller::EnumParam>() != nullptr; }};
    return info;
}

void Private::AddPopUpButtonPropertyTypes()
{
    using namespace GlobalPropertyData;
    (void)detail::AddEntry(GetPropertyTypeDataMap(), OptionalProperty<PopUpButtonControllerPropertyType>::TypeName(),
                           [] { return PopUpButtonControllerRegistration(); });
    (void)AddPropertyTypeData<OptionalProperty<IntPropertyType>>();
}

} // namespace Glass
