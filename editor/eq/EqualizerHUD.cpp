/*
 * Builds and runs the floating panel that edits the one selected EQ band: its buttons, shape menu,
 * value fields and a fold-out dynamics column. The constructor lays out the views once; binding a
 * band then replaces the band's connections, and RefreshSelectedBand() points the controls at
 * whatever band the equalizer source reports as selected. Shape and dynamics changes adapt the
 * fields, while geometry, size and Q changes lead to a new placement. Pointer and focus news drive
 * the fade. Set the source first, then the meter context, then the band, because each step reads
 * what the one before it stored.
 */
#include "editor/eq/EqualizerHUD.h"

#include "PluginCore/Context/PlumblineContextBase.h"
#include "canvas/core/Frame.h"
#include "canvas/core/Window.h"
#include "controller/EnumToBool.h"
#include "controller/InvertedBoolParam.h"
#include "controller/ParamMemory.h"
#include "editor/eq/BuiltInEQOnlyControlsAndMeters.h"
#include "editor/eq/DefaultTypeface.h"
#include "editor/eq/HUDPlacement.h"
#include "editor/eq/HUDScrubText.h"
#include "editor/eq/HUDTransparencyController.h"
#include "editor/eq/LegacyRemoteQParams.h"
#include "editor/eq/VltEQShapeMenu.h"
#include "editor/eqcontrol/BandShapeRules.h"
#include "editor/eqcontrol/EqualizerViewControllerBase.h"
#include "editor/rodedo/EQBandController.h"
#include "editor/rodedo/SelectedBandsController.h"
#include "glass/controls/Button.h"
#include "glass/controls/Label.h"
#include "glass/core/Flex.h"
#include "glass/core/FlexItemView.h"
#include "glass/core/Pane.h"
#include "glass/draw/DrawContext.h"
#include "glass/draw/Image.h"
#include "glass/style/FloatScale.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

namespace UI {

namespace {

using XqCore::Private::String;
namespace BP = Glass::ButtonProperties;
namespace STP = Glass::ScrubTextProperties;
namespace SMP = Rodedo::EQShapeMenuProperties;
using M = Glass::Primitive::Button::Mode;
using S = Glass::Primitive::Button::State;

// Starting frame the parts are created with; their place and size come from the flex settings made
// in build().
const Glass::View::Rect kHUDPartFrame(0.0f, 0.0f, 100.0f, 100.0f);
constexpr const char* kExpandTip = "Shows/hides the dynamic mode controls for the selected band";
constexpr const char* kPower = "UI/png/common/power/power";
constexpr const char* kDelete = "UI/png/common/delete/delete";
constexpr const char* kExpand = "UI/png/Equalizer/hud/expand";
constexpr const char* kCollapse = "UI/png/Equalizer/hud/collapse";

// The result may be empty, so code that reads an image's size or draws it has to test it first, as
// setDynamicsExpanded() and Draw() do.
std::optional<Glass::Image> loadImage(const std::string& path)
{
    return Glass::Image::MakeOptional(Glass::Resource::Path(path), Glass::ImageLoadMode{});
}

Glass::Typeface hudFont()
{
    return MakeDefaultTypeface(12.0f);
}

// The flat passes' Q shown by its slope class.
int slopeClass(float value)
{
    // Each limit belongs to the class above it: 8.9 gives 6, 9 gives 12, 20 gives 24 and 36 gives
    // 48. Negative values fall into 6, and a NaN fails the comparisons and ends at 48.
    if (value < 9.0f)
        return 6;
    if (value < 18.0f)
        return 12;
    if (value < 36.0f)
        return 24;
    return 48;
}

// Only the edges given are written. An edge left out keeps its earlier value, so a second call
// cannot clear one.
void setAbsolute(Glass::View& view, std::optional<float> left, std::optional<float> top,
                 std::optional<float> right = std::nullopt, std::optional<float> bottom = std::nullopt)
{
    Glass::Flex& flex = view.GetFlex();
    flex.SetFlexPosition(Glass::FlexPosition::Absolute);
    if (left)
        flex.SetPosition(Glass::FlexEdge::Left, *left);
    if (top)
        flex.SetPosition(Glass::FlexEdge::Top, *top);
    if (right)
        flex.SetPosition(Glass::FlexEdge::Right, *right);
    if (bottom)
        flex.SetPosition(Glass::FlexEdge::Bottom, *bottom);
}

// A missing dimension is left as it was. updateShapeAndDynamics() relies on this to change the
// fields' widths while they keep the height of 34 from build().
void setSize(Glass::View& view, std::optional<float> width, std::optional<float> height)
{
    if (width)
        view.GetFlex().SetWidth(*width);
    if (height)
        view.GetFlex().SetHeight(*height);
}

// The plain image for normal, "-hover" for hover, "-active" while on; the delete button also
// shows "-active" while pressed.
void setImages(Glass::Button& button, const std::string& base, bool pressedImage)
{
    Glass::SetProperty<BP::Image<M::Normal, S::Inactive>>(button, loadImage(base + ".png"));
    Glass::SetProperty<BP::Image<M::Hover, S::Inactive>>(button, loadImage(base + "-hover.png"));
    Glass::SetProperty<BP::Image<M::Normal, S::Active>>(button, loadImage(base + "-active.png"));
    if (pressedImage)
        Glass::SetProperty<BP::Image<M::Pressed, S::Inactive>>(button, loadImage(base + "-active.png"));
}

void setToggle(Glass::Button& button, Controller::BoolParam* param)
{
    Glass::SetProperty<BP::Interaction>(button,
                                        Glass::ButtonInteraction(Glass::ButtonInteraction::Toggle{param}));
}

void setPush(Glass::Button& button, std::function<void()> action)
{
    Glass::SetProperty<BP::Interaction>(
        button, Glass::ButtonInteraction(Glass::ButtonInteraction::PushButton{std::move(action)}));
}

// The window of a view that is shown and enabled, or null.
UI::Window* focusableWindow(const Glass::View& view)
{
    UI::Window* window = view.GetBackingView();
    return window && window->IsVisible() && window->IsEnabled() ? window : nullptr;
}

// Does nothing for a view that is hidden, disabled or outside a frame. Callers must therefore make
// the target visible before they ask for focus.
void giveFocus(const Glass::View& view)
{
    if (UI::Window* window = focusableWindow(view))
        if (UI::Frame* frame = window->GetFrame())
            frame->SetFocusWindow(window, 1);
}

} // namespace

// Reads a comma-separated list of integers and stops at the first item that is not one, keeping
// what came before: "1,3,x,5" gives {1, 3}. Empty text gives an empty set, duplicates collapse,
// and a trailing comma does no harm because the empty item after it just ends the loop.
std::set<int> ParseSupportedShapes(std::string_view text)
{
    std::set<int> shapes;
    while (true) {
        const std::size_t comma = text.find(',');
        // Without a further comma the length is npos, which substr clamps, so the last item is the
        // whole rest.
        const std::string_view item = text.substr(0, comma);
        int value = 0;
        // from_chars skips no blanks and may stop early, so the end is compared too: "4a" and " 4"
        // both end the parse, as does a number too large for an int.
        const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), value);
        if (error != std::errc() || end != item.data() + item.size() || item.empty())
            break;
        shapes.insert(value);
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    return shapes;
}

// ---- LabeledScrubText

LabeledScrubText::LabeledScrubText(MVTag tag, const Rect& frame)
    : View(tag, frame), m_value(View::Make<Rodedo::HUDScrubText>(kHUDPartFrame)),
      m_label(View::Make<Glass::Primitive::Label>(kHUDPartFrame))
{
}

LabeledScrubText::~LabeledScrubText() = default;

void LabeledScrubText::Init()
{
    Glass::Flex& flex = GetFlex();
    flex.SetFlexDirection(Glass::FlexDirection::Column);
    flex.SetJustifyContent(Glass::JustifyContent::SpaceBetween);
    flex.SetAlignItems(Glass::FlexAlignment::Center);
    // The order of adding puts the label above the value in the column; build() turns the
    // threshold field into a row, where the same order puts the label first.
    AddChild(m_label);
    AddChild(m_value);
    m_label->SetTextColor(HUDColors::LabelGrey());
    Glass::SetProperty<STP::TextColor>(*m_value, HUDColors::Light());
    m_label->SetNeedsDisplay();
    m_value->SetNeedsDisplay();
}

// ---- EqualizerHUD

struct EqualizerHUD::Impl {
    // build() is a separate step that the HUD's constructor runs once m_impl is set, so calls that
    // come back through the HUD find a complete Impl.
    explicit Impl(EqualizerHUD& hud) : hud(hud) {}

    // Parameters first, so that they outlive the views that are bound to them.
    std::unique_ptr<LegacyRemoteQParam> legacyQ;
    // May wrap legacyQ. Being declared after it, it is destroyed first and never outlives what it
    // reads.
    std::unique_ptr<RemoteDisplayQ> remoteQ;
    // Whether the user or a dynamic band has opened the column. It is made anew for each band
    // bound and is null before the first.
    std::unique_ptr<Controller::BoolParamMemory> expanded;
    // The band's isStatic seen the other way round, so true means that dynamics are on.
    std::unique_ptr<Controller::InvertedBoolParam> dynamicEnabled;
    std::unique_ptr<Controller::EnumToBool> modeIs0;
    std::unique_ptr<Controller::EnumToBool> modeIs1;

    EqualizerHUD& hud;
    std::optional<Glass::Image> collapsedImage = loadImage("UI/png/Equalizer/hud/bg.png");
    std::optional<Glass::Image> expandedImage = loadImage("UI/png/Equalizer/hud/bg-dynamic.png");
    // Not owned. It is also what a repeated SetEQBandController() call is compared with.
    Rodedo::EQBandController* band = nullptr;
    std::shared_ptr<Glass::Pane> innerPane = View::Make<Glass::Pane>(kHUDPartFrame);
    // Copy of the image for the current form. Its size is the HUD's size, and without it nothing
    // is drawn or placed.
    std::optional<Glass::Image> background;
    std::shared_ptr<Glass::Button> enable = View::Make<Glass::Button>(kHUDPartFrame);
    std::shared_ptr<Glass::Button> remove = View::Make<Glass::Button>(kHUDPartFrame);
    std::shared_ptr<LabeledScrubText> frequency = View::Make<LabeledScrubText>(kHUDPartFrame);
    std::shared_ptr<LabeledScrubText> gain = View::Make<LabeledScrubText>(kHUDPartFrame);
    std::shared_ptr<LabeledScrubText> q = View::Make<LabeledScrubText>(kHUDPartFrame);
    std::shared_ptr<VltEQShapeMenu> shapeMenu = View::Make<VltEQShapeMenu>(kHUDPartFrame);
    std::shared_ptr<Glass::View> shapeRow = View::Make<Glass::LayoutContainer>(kHUDPartFrame);
    std::shared_ptr<Glass::LayoutContainer> leftColumn = View::Make<Glass::LayoutContainer>(kHUDPartFrame);
    std::shared_ptr<Glass::LayoutContainer> valueRow = View::Make<Glass::LayoutContainer>(kHUDPartFrame);
    // Read from the equalizer source when a band is bound; a later change of source alone does not
    // update it.
    bool dynamicsSupported = false;
    std::shared_ptr<Glass::LayoutContainer> dynamicsColumn =
        View::Make<Glass::LayoutContainer>(kHUDPartFrame);
    std::shared_ptr<Glass::Button> dynamicToggle = View::Make<Glass::Button>(kHUDPartFrame);
    std::shared_ptr<Glass::Button> expandTab = View::Make<Glass::Button>(kHUDPartFrame);
    std::shared_ptr<Glass::Button> collapseTab = View::Make<Glass::Button>(kHUDPartFrame);
    std::shared_ptr<LabeledScrubText> threshold = View::Make<LabeledScrubText>(kHUDPartFrame);
    // Stays empty unless SetMeterContext() ran while the source reported mode 2.
    std::optional<BuiltInEQOnlyControlsAndMeters> meters;
    Geometry3 nodeGeometry{0.0f, 0.0f, 0.0f};
    Geometry3 viewGeometry{0.0f, 0.0f, 0.0f};
    unsigned int placementSide = 0;
    bool ignoreKeepVisible = false;
    bool pointerInside = false;
    bool hasFocus = false;
    // True from mouse down to mouse up on the frequency, gain or Q field. Placement waits
    // meanwhile, so the panel does not slide away from under the pointer that is changing the
    // value.
    bool scrubbing = false;
    // The form last applied by setDynamicsExpanded(). Unlike the expanded parameter it exists
    // before a band is bound.
    bool expandedForm = false;
    HUDMetrics metrics;
    Rodedo::HUDTransparencyController fade;
    // Owner of the connections made for the bound band. Replacing it drops them all at once, while
    // scrubOwner and its connections last as long as the Impl.
    std::unique_ptr<Trackable> bandOwner = std::make_unique<Trackable>();
    Trackable scrubOwner;
    std::shared_ptr<UI::CanvasUICodeToken> token;
    EqualizerSource source;

    // The current equalizer as the display's controls need it.
    struct Equalizer {
        int kind = 0;
        std::shared_ptr<Controller::EqualizerViewControllerBase> controller;
        Controller::PlumblineEqualizerViewControllerBase* product = nullptr;
    };
    // Asks the source afresh each time, so nothing here goes stale when the equalizer changes. The
    // result shares ownership of the controller; product is a plain pointer to the same object and
    // is valid only while the result is held. Without a source the kind is 0 and both pointers are
    // null.
    Equalizer current() const
    {
        Equalizer e;
        if (!source)
            return e;
        const Context::ConnectionInfo info = source();
        e.kind = info.mode;
        e.controller = std::dynamic_pointer_cast<Controller::EqualizerViewControllerBase>(info.controller);
        e.product = dynamic_cast<Controller::PlumblineEqualizerViewControllerBase*>(e.controller.get());
        return e;
    }
    // The one selected band's index and controller; none unless exactly one is selected.
    static std::optional<std::pair<int, Rodedo::EQBandController*>> selectedBand(const Equalizer& e)
    {
        if (!e.controller)
            return std::nullopt;
        const auto selection = e.controller->GetFirstSelectedBandsController();
        const auto model = e.controller->GetFirstEQController();
        // The size test also guards front() below, which needs a non-empty list. With two or more
        // bands selected there is no answer, so the controls keep their last binding.
        if (!selection || !model || selection->GetSelectedBands().size() != 1)
            return std::nullopt;
        const int index = selection->GetSelectedBands().front();
        Rodedo::EQBandController* b = model->GetBand(index);
        if (!b)
            return std::nullopt;
        return std::make_pair(index, b);
    }

    void build();
    void setupButton(Glass::Button& button);
    void setupDynamicsControls(std::optional<int> index);
    void updateShapeAndDynamics();
    void applyDynamicState();
    void setDynamicsExpanded(bool expand);
    void updatePlacement();
    // Placement reads only the second and third values; a NaN counts as a change.
    void storeGeometry(Geometry3& stored, const Geometry3& geometry)
    {
        // A change in the first value alone is not even stored: {5, 10, 20} after {1, 10, 20}
        // leaves 1 in place and causes no placement.
        if (geometry[1] == stored[1] && geometry[2] == stored[2])
            return;
        stored = geometry;
        updatePlacement();
    }
    void expandAction();
    void collapseAction();
    bool hitTest(const Point& point) const;
};

void EqualizerHUD::Impl::setupButton(Glass::Button& button)
{
    Glass::SetProperty<BP::Padding>(button, 0.0f);
    Glass::ClearBackgroundColors(button);
    Glass::SetProperty<BP::Font>(button, hudFont());
}

void EqualizerHUD::Impl::build()
{
    // Connected once to the fields themselves, not to a band, hence scrubOwner. The threshold
    // field is not in the list, so dragging it does not hold back placement.
    for (LabeledScrubText* field : {frequency.get(), gain.get(), q.get()}) {
        field->GetValue()->mouseDownSignal.Connect(scrubOwner, [this] { scrubbing = true; });
        field->GetValue()->mouseUpSignal.Connect(scrubOwner, [this] {
            scrubbing = false;
            // Catches up on the placements that were skipped during the drag; the flag has to be
            // cleared first or this call would return at once too.
            updatePlacement();
            if (const auto parent = hud.GetParent().lock())
                parent->SetNeedsDisplay();
        });
    }

    // The insets keep the pane clear of the background image's margin. hitTest() asks this pane,
    // so the margin does not count as part of the HUD.
    setAbsolute(*innerPane, metrics.insetLeft, metrics.insetTop, metrics.insetRight, metrics.insetBottom);
    hud.AddChild(innerPane);

    for (Glass::Button* button :
         {enable.get(), remove.get(), dynamicToggle.get(), expandTab.get(), collapseTab.get()})
        setupButton(*button);
    setImages(*enable, kPower, false);
    enable->SetToolTip("Enables/disables processing of the selected band");
    setImages(*remove, kDelete, true);
    remove->SetToolTip("Removes the selected band");
    Glass::SetProperty<Glass::AccessibilityProperties::Name>(*remove, std::string("Delete Band"));
    // The label is dim while dynamics are on and lights up under the pointer; while they are off
    // it is light in all four modes.
    Glass::SetProperty<BP::TextColor<M::Normal, S::Active>>(*dynamicToggle, HUDColors::DimLight());
    Glass::SetProperty<BP::TextColor<M::Pressed, S::Active>>(*dynamicToggle, HUDColors::DimLight());
    Glass::SetProperty<BP::TextColor<M::Hover, S::Active>>(*dynamicToggle, HUDColors::Light());
    Glass::SetProperty<BP::TextColor<M::HoverPressed, S::Active>>(*dynamicToggle, HUDColors::Light());
    Glass::SetProperty<BP::TextColor<M::Normal, S::Inactive>>(*dynamicToggle, HUDColors::Light());
    Glass::SetProperty<BP::TextColor<M::Hover, S::Inactive>>(*dynamicToggle, HUDColors::Light());
    Glass::SetProperty<BP::TextColor<M::Pressed, S::Inactive>>(*dynamicToggle, HUDColors::Light());
    Glass::SetProperty<BP::TextColor<M::HoverPressed, S::Inactive>>(*dynamicToggle, HUDColors::Light());
    setImages(*dynamicToggle, kPower, false);
    dynamicToggle->SetToolTip("Enables/disables dynamic processing mode for the selected band");
    setImages(*expandTab, kExpand, false);
    expandTab->SetToolTip(kExpandTip);
    setImages(*collapseTab, kCollapse, false);
    collapseTab->SetToolTip(kExpandTip);

    // Common set-up of the three main fields. The widths given here are those of a shape with
    // gain; updateShapeAndDynamics() swaps them for slope shapes.
    const auto field = [](LabeledScrubText& f, const char* label, std::optional<float> width, int decimals,
                          const char* tip, const char* name) {
        f.GetLabel()->SetText(label);
        f.GetLabel()->SetFont(hudFont());
        setSize(f, width, 34.0f);
        Glass::SetProperty<STP::ReadoutDecimalPlaces>(*f.GetValue(), decimals);
        Glass::SetProperty<STP::Font>(*f.GetValue(), hudFont());
        if (tip)
            f.SetToolTip(tip);
        Glass::SetProperty<Glass::AccessibilityProperties::Name>(*f.GetValue(), std::string(name));
    };
    field(*frequency, "Freq", 53.0f, 0, "Adjusts the frequency value of the selected band", "Frequency");
    Glass::SetProperty<STP::Sensitivity>(*frequency->GetValue(), 0.25f);
    Glass::SetProperty<STP::Scale>(*frequency->GetValue(), Glass::FloatScale::EqualOctaveScale());
    field(*gain, "Gain", 49.0f, 1, "Adjusts the gain value of the selected band", "Gain");
    field(*q, "Q", 33.0f, 1, "Adjusts the Q or slope value of the selected band", "Q");

    // The horizontal positions build on each other: this column spans 10 to 39, the shape and
    // value rows 39 to 203, and the expand tab and dynamics column start at 203. Changing one
    // width means moving everything to its right.
    setAbsolute(*leftColumn, 10.0f, 8.0f);
    setSize(*leftColumn, 29.0f, 80.0f);
    {
        Glass::Flex& flex = leftColumn->GetFlex();
        flex.SetPadding(Glass::FlexEdge::Top, 8.0f);
        flex.SetPadding(Glass::FlexEdge::Bottom, 12.0f);
        flex.SetFlexDirection(Glass::FlexDirection::Column);
        flex.SetJustifyContent(Glass::JustifyContent::SpaceEvenly);
        flex.SetAlignItems(Glass::FlexAlignment::Center);
    }
    leftColumn->AddChild(enable);
    leftColumn->AddChild(remove);
    hud.AddChild(leftColumn);

    setSize(*shapeMenu, 164.0f, 32.0f);
    Glass::SetProperty<SMP::DrawButtonBorder>(*shapeMenu, false);
    Glass::SetProperty<Glass::AccessibilityProperties::Name>(*shapeMenu, std::string("Filter shape"));
    shapeMenu->SetToolTip("Determines the filter shape of the selected band");
    setAbsolute(*shapeRow, 39.0f, 8.0f, std::nullopt, 0.0f);
    setSize(*shapeRow, 164.0f, std::nullopt);
    shapeRow->AddChild(shapeMenu);
    hud.AddChild(shapeRow);

    // The top of 40 is the shape row's top of 8 plus the menu's height of 32.
    setAbsolute(*valueRow, 39.0f, 40.0f);
    setSize(*valueRow, 164.0f, 50.0f);
    {
        Glass::Flex& flex = valueRow->GetFlex();
        flex.SetFlexDirection(Glass::FlexDirection::Row);
        flex.SetJustifyContent(Glass::JustifyContent::SpaceEvenly);
        flex.SetAlignItems(Glass::FlexAlignment::SpaceEvenly);
        flex.SetPadding(Glass::FlexEdge::Top, 8.0f);
        flex.SetPadding(Glass::FlexEdge::Bottom, 12.0f);
    }
    valueRow->AddChild(frequency);
    valueRow->AddChild(gain);
    valueRow->AddChild(q);
    hud.AddChild(valueRow);

    // Shares its left and top with the dynamics column. The two may overlap because
    // setDynamicsExpanded() shows exactly one of them.
    setAbsolute(*expandTab, 203.0f, 8.0f);
    setSize(*expandTab, 20.0f, 80.0f);
    Glass::SetProperty<Glass::AccessibilityProperties::Name>(*expandTab,
                                                             std::string("Show Advanced Controls"));
    expandTab->SetIdentifier("Show Advanced Controls");
    hud.AddChild(expandTab);

    setAbsolute(*dynamicsColumn, 203.0f, 8.0f);
    setSize(*dynamicsColumn, 128.0f, 80.0f);
    {
        Glass::Flex& flex = dynamicsColumn->GetFlex();
        flex.SetPadding(Glass::FlexEdge::Left, 8.0f);
        flex.SetFlexDirection(Glass::FlexDirection::Column);
        flex.SetJustifyContent(Glass::JustifyContent::SpaceEvenly);
        flex.SetAlignItems(Glass::FlexAlignment::FlexStart);
    }
    dynamicsColumn->SetIdentifier("Dynamics Container");
    hud.AddChild(dynamicsColumn);

    Glass::SetProperty<BP::Font>(*dynamicToggle, hudFont());
    Glass::SetProperty<BP::Text>(*dynamicToggle, std::string("Dynamic"));
    // The text stands left of the image.
    Glass::SetProperty<BP::TextPosition>(*dynamicToggle, Glass::Primitive::ButtonTextPosition::Left);
    setSize(*dynamicToggle, std::nullopt, 25.0f);
    dynamicsColumn->AddChild(dynamicToggle);

    threshold->GetLabel()->SetText("Thresh");
    setSize(*threshold, 68.0f, std::nullopt);
    threshold->GetFlex().SetPosition(Glass::FlexEdge::Bottom, 3.0f);
    // Overrides the column direction that Init() gives a labelled field, so label and value stand
    // side by side.
    threshold->GetFlex().SetFlexDirection(Glass::FlexDirection::Row);
    threshold->GetLabel()->SetFont(hudFont());
    Glass::SetProperty<STP::ReadoutDecimalPlaces>(*threshold->GetValue(), 1);
    Glass::SetProperty<STP::ShowUnits>(*threshold->GetValue(), false);
    Glass::SetProperty<STP::Font>(*threshold->GetValue(), hudFont());
    Glass::SetProperty<Glass::AccessibilityProperties::Name>(*threshold->GetValue(),
                                                             std::string("Threshold"));
    dynamicsColumn->AddChild(threshold);

    // Pinned to the column's right edge with no left value, so it stays there whatever width the
    // column has.
    setAbsolute(*collapseTab, std::nullopt, 0.0f, 0.0f);
    setSize(*collapseTab, 19.0f, 80.0f);
    Glass::SetProperty<Glass::AccessibilityProperties::Name>(*collapseTab,
                                                             std::string("Hide Advanced Controls"));
    dynamicsColumn->AddChild(collapseTab);

    // Starts folded. This also picks the first background and with it the HUD's size, so it must
    // come after the tab and the column are set up.
    setDynamicsExpanded(false);
}

// Needs a band that is not null and a fresh bandOwner, both of which SetEQBandController()
// provides before the call. It makes new parameters for the band and binds the dynamics buttons to
// them.
void EqualizerHUD::Impl::setupDynamicsControls(std::optional<int>)
{
    dynamicEnabled = std::make_unique<Controller::InvertedBoolParam>(band->GetOptions().isStatic);
    expanded = std::make_unique<Controller::BoolParamMemory>(false);
    // Without dynamics in the equalizer the column cannot be opened by hand.
    expandTab->SetEnabled(dynamicsSupported);
    setToggle(*dynamicToggle, dynamicEnabled.get());
    setPush(*expandTab, [this] { expandAction(); });
    setPush(*collapseTab, [this] { collapseAction(); });
    modeIs0 = std::make_unique<Controller::EnumToBool>(band->GetOptions().dynamicsMode, 0u);
    modeIs1 = std::make_unique<Controller::EnumToBool>(band->GetOptions().dynamicsMode, 1u);
    // Both connections come before applyDynamicState(), which sets expanded to true for a dynamic
    // band; made later, they would miss that change and the column would stay shut.
    expanded->GetValueChangedSignal().Connect(*bandOwner, [this](const bool& e) { setDynamicsExpanded(e); });
    dynamicEnabled->GetValueChangedSignal().Connect(*bandOwner, [this](const bool&) { applyDynamicState(); });
    applyDynamicState();
    if (meters)
        meters->SetUpCompExpLabelConnection(*bandOwner, *modeIs0);
    // The new expanded parameter starts at false, so a static band gives no change to signal. This
    // direct call folds a column that the previous band left open, and opens it for a dynamic
    // band.
    setDynamicsExpanded(dynamicEnabled->GetValue());
}

// Fits the fields to the shape of the selected band. It takes that band from the source, not from
// the bound band member, so it can be called from any band's signal and still show the selection.
void EqualizerHUD::Impl::updateShapeAndDynamics()
{
    const auto selected = selectedBand(current());
    if (!selected)
        return;
    Rodedo::EQBandController& b = *selected->second;
    const bool noGain = b.IsGainDisabled();
    const bool noQ = b.IsQDisabled();
    gain->GetValue()->SetEnabled(!noGain);
    q->GetValue()->SetEnabled(!noQ);
    Rodedo::HUDScrubText& qValue = *q->GetValue();
    // A slope shape has no use for gain, and its Q value is shown as a slope class.
    if (Controller::IsSlopeShape(Controller::ReadBandShape(b.GetShape()))) {
        gain->SetVisible(false);
        // Zero width as well as hidden, so the field claims no room in the row. Frequency and
        // slope then take 73 + 56 = 129 of the row's 164, against 53 + 49 + 33 = 135 for the usual
        // three fields.
        setSize(*gain, 0.0f, std::nullopt);
        setSize(*q, 56.0f, std::nullopt);
        setSize(*frequency, 73.0f, std::nullopt);
        q->GetLabel()->SetText("Slope");
        Glass::SetProperty<STP::ReadoutDecimalPlaces>(qValue, 0);
        // Only the text is rounded to a class; the parameter keeps its value. A value of 20 with
        // the units " dB" reads "24 dB", and blank units leave "24 " with the separator.
        qValue.SetReadoutFormatter([](float value, const std::string& units, std::int32_t) {
            // The readout hands the units with their leading blank.
            const std::size_t start = units.find_first_not_of(' ');
            return fmt::format("{} {}", slopeClass(value),
                               start == std::string::npos ? std::string() : units.substr(start));
        });
        // The text offered for editing carries the class without units, so 20 appears as "24".
        qValue.SetInlineEditFormatter(
            [](int value) { return fmt::format("{}", slopeClass(static_cast<float>(value))); });
        Glass::SetProperty<STP::Scale>(qValue, Glass::FloatScale::PowerScale(2.0f));
        Glass::SetProperty<STP::Sensitivity>(qValue, 0.8f);
    } else {
        gain->SetVisible(true);
        setSize(*gain, 49.0f, std::nullopt);
        setSize(*q, 33.0f, std::nullopt);
        setSize(*frequency, 53.0f, std::nullopt);
        q->GetLabel()->SetText("Q");
        Glass::SetProperty<STP::ReadoutDecimalPlaces>(qValue, 1);
        // Both formatters have to be cleared here, or a band with an ordinary Q would go on being
        // shown as 6, 12, 24 or 48.
        qValue.SetReadoutFormatter(std::nullopt);
        qValue.SetInlineEditFormatter({});
        Glass::SetProperty<STP::Scale>(qValue, Glass::FloatScale());
        Glass::SetProperty<STP::Sensitivity>(qValue, 0.4f);
    }
    // Runs after the general enabling in RefreshSelectedBand() and takes back what does not fit.
    // The threshold is live only with dynamics on and a shape that has gain; dynamicEnabled is
    // null until a band has been bound.
    if (dynamicsSupported) {
        dynamicToggle->SetEnabled(!noGain);
        threshold->GetValue()->SetEnabled(dynamicEnabled && dynamicEnabled->GetValue() && !noGain);
    }
}

// Brings the look in line with the band's dynamic switch. It also works before a band is bound,
// when it counts as off.
void EqualizerHUD::Impl::applyDynamicState()
{
    const bool on = dynamicEnabled && dynamicEnabled->GetValue();
    // Switching dynamics on opens the column, but switching them off leaves it as it is, so the
    // user can turn them on again from the same place.
    if (on && expanded)
        expanded->SetValue(true);
    threshold->GetLabel()->SetTextColor(on ? HUDColors::LabelGrey() : HUDColors::DisabledGrey());
    threshold->GetLabel()->SetNeedsDisplay();
    // The tab is not tied to a parameter by setToggle(), so its "on" look is put into the Inactive
    // images: with dynamics on, normal and hover both show "-active".
    Glass::SetProperty<BP::Image<M::Hover, S::Inactive>>(
        *expandTab, loadImage(std::string(kExpand) + (on ? "-active.png" : "-hover.png")));
    Glass::SetProperty<BP::Image<M::Normal, S::Inactive>>(
        *expandTab, loadImage(std::string(kExpand) + (on ? "-active.png" : ".png")));
    if (meters)
        meters->SetActive(on);
}

// Switches between the two forms. The expanded parameter's signal leads here, and build() and
// setupDynamicsControls() call it directly, so it sets everything outright and does not compare
// with the current form.
void EqualizerHUD::Impl::setDynamicsExpanded(bool expand)
{
    expandedForm = expand;
    background = expand ? expandedImage : collapsedImage;
    // If the image could not be loaded, the HUD keeps its previous size.
    if (background) {
        hud.GetFlex().SetWidth(background->size.width);
        hud.GetFlex().SetHeight(background->size.height);
    }
    expandTab->SetVisible(!expand);
    dynamicsColumn->SetVisible(expand);
    hud.SetNeedsDisplay();
    // Last, because placement works from the size of the background just chosen.
    updatePlacement();
}

void EqualizerHUD::Impl::updatePlacement()
{
    // Calls are dropped, not queued, while hidden or scrubbing. The window's visibility signal and
    // the mouse-up handler each call again when the obstacle is gone.
    if (!hud.IsVisible() || scrubbing || !background)
        return;
    HUDPlacement::Style style{};
    // Slots 0 to 3 hold the insets in the order left, right, top, bottom, which differs from the
    // order setAbsolute() takes.
    style[0] = metrics.insetLeft;
    style[1] = metrics.insetRight;
    style[2] = metrics.insetTop;
    style[3] = metrics.insetBottom;
    // Fills the slots from 4 on. Slot 20 is taken below, so the placement list may hold at most 16
    // values, the last landing in 4 + 15 = 19.
    for (std::size_t i = 0; i < metrics.placement.size(); ++i)
        style[4 + i] = metrics.placement[i];
    style[20] = metrics.variantShift;
    // The visible box is the image without its margins: an image 240 wide with insets of 10 and 10
    // would give 220.
    const HUDPlacement::Size box{background->size.width - (metrics.insetLeft + metrics.insetRight),
                                 background->size.height - (metrics.insetTop + metrics.insetBottom)};
    PlaceEqualizerHUD(placementSide, hud, style, band, {nodeGeometry[1], nodeGeometry[2]},
                      {viewGeometry[1], viewGeometry[2]}, hud.GetParent(), box, false);
}

// Flips the parameter, whose signal shows the column and hides the expand tab. Focus moves
// afterwards, since giveFocus() passes over a view that is still hidden.
void EqualizerHUD::Impl::expandAction()
{
    if (expanded)
        expanded->SetValue(!expanded->GetValue());
    giveFocus(*collapseTab);
}

// Folds the column, then makes up for the pointer: the HUD can shrink away from under it without
// the mouse moving, and pointerInside would otherwise stay true and hold off the fade.
void EqualizerHUD::Impl::collapseAction()
{
    std::optional<Point> centre;
    // The tab's centre stands for the pointer's position. It has to be read before folding hides
    // the column that holds the tab.
    if (collapseTab->IsVisible()) {
        const Glass::View::Rect bounds = collapseTab->GetBounds();
        const Point origin = collapseTab->GetOriginInWindow();
        centre = Point(origin.x + bounds.Width() / 2.0f, origin.y + bounds.Height() / 2.0f);
    }
    if (expanded)
        expanded->SetValue(!expanded->GetValue());
    if (centre) {
        // Lays out the smaller form now, so the hit test below works with the new frame and not
        // the unfolded one.
        hud.LayoutIfNeeded();
        const Point origin = hud.GetOriginInWindow();
        // The centre is in window coordinates and hitTest() expects the HUD's own, so the HUD's
        // origin is subtracted: 300 in the window with the HUD at 120 becomes 180.
        if (!hitTest(Point(centre->x - origin.x, centre->y - origin.y))) {
            Glass::CompositeEvent<Glass::MouseEvent> exited(Glass::Event::Clock::now(),
                                                            Glass::MouseEvent{*centre, 0, 0, 0});
            hud.MouseExited(exited);
        }
    }
    // The expand tab can take focus only now that folding has made it visible again.
    giveFocus(*expandTab);
}

// Takes a point in the HUD's coordinates and shifts it into the pane's: with the pane at (8, 8),
// the point (20, 30) is tested as (12, 22).
bool EqualizerHUD::Impl::hitTest(const Point& point) const
{
    const Glass::View::Rect frame = innerPane->GetFrame();
    return innerPane->HitTest(Point(point.x - frame.X(), point.y - frame.Y()));
}

EqualizerHUD::EqualizerHUD(MVTag tag, const Rect& frame)
    : EqualizerHUDBase(tag, frame), m_impl(std::make_unique<Impl>(*this))
{
    // Starts at the idle opacity, which otherwise would not apply until the first pointer or focus
    // event calls handleTransparency().
    if (UI::Window* window = GetBackingView())
        window->SetOwnAlpha(m_impl->metrics.idleAlpha);
    GetFlex().SetFlexPosition(Glass::FlexPosition::Absolute);
    // For the pointer's enter and exit news.
    SetTracksMouseMoves();
    m_impl->build();
}

EqualizerHUD::~EqualizerHUD() = default;

void EqualizerHUD::Draw(const Rect&, Glass::DrawContext& context)
{
    if (m_impl->background)
        context.DrawImage(*m_impl->background, Point(0.0f, 0.0f));
}

// Binds the HUD to a band and rebuilds the connections that depend on it. A null band is only
// recorded: the controls and connections stay as they were, and setting the former band again then
// binds it anew.
void EqualizerHUD::SetEQBandController(Rodedo::EQBandController* band, std::optional<int> bandIndex)
{
    Impl& m = *m_impl;
    // A repeated call for the same band does nothing, so a new source or meter context is not
    // picked up by passing the band again.
    if (band == m.band)
        return;
    m.band = band;
    if (!band)
        return;
    // Drops the previous band's connections, so it must come before any Connect call below.
    m.bandOwner = std::make_unique<Trackable>();
    m.placementSide = 0;
    // Names count from 1: index 0 gives "EQ: Band 1 Enable". The band's own index is used when
    // none is passed.
    const int number = (bandIndex ? *bandIndex : band->GetBandIndex()) + 1;
    Glass::SetProperty<Glass::UIControlProperties::InteractionName>(
        *m.enable, fmt::format("{} Band {} {}", "EQ:", number, "Enable"));
    Glass::SetProperty<Glass::UIControlProperties::InteractionName>(
        *m.remove, fmt::format("{} Band {} {}", "EQ:", number, "Remove"));
    // Placement is skipped while hidden, so becoming visible has to ask for it again.
    if (UI::Window* window = GetBackingView())
        window->VisibilityChangedSignal().Connect(*m.bandOwner, [this](bool visible) {
            if (visible)
                m_impl->updatePlacement();
        });
    const Impl::Equalizer e = m.current();
    // Has to be known before the two calls that read it, setupDynamicsControls() and
    // RefreshSelectedBand().
    m.dynamicsSupported = e.controller && e.controller->SupportsDynamics();
    m.setupDynamicsControls(bandIndex);
    if (e.product)
        if (auto* shapes = e.product->GetSupportedBandShapesController())
            shapes->GetValueChangedSignal().Connect(*m.bandOwner,
                                                    [this](const String&) { RefreshSelectedBand(); });
    // Lets the controls follow the selection even when no new band is handed in.
    if (e.controller)
        if (const auto selection = e.controller->GetFirstSelectedBandsController())
            selection->SelectionChanged.Connect(*m.bandOwner, [this] { RefreshSelectedBand(); });
    RefreshSelectedBand();
    // Listens to every band and not just the bound one, because updateShapeAndDynamics() shows the
    // selected band, and the selection can move without another call here.
    if (e.controller)
        if (const auto model = e.controller->GetFirstEQController())
            for (int i = 0; i < model->GetNumBands(); ++i) {
                const Rodedo::EQBandControllerOptions& options = model->GetBand(i)->GetOptions();
                if (options.shape)
                    options.shape->GetValueChangedSignal().Connect(
                        *m.bandOwner, [this](const unsigned int&) { m_impl->updateShapeAndDynamics(); });
                if (options.isStatic)
                    options.isStatic->GetValueChangedSignal().Connect(
                        *m.bandOwner, [this](const bool&) { m_impl->updateShapeAndDynamics(); });
            }
    m.updateShapeAndDynamics();
    const Rodedo::EQBandControllerOptions& options = band->GetOptions();
    setToggle(*m.enable, options.enable);
    if (options.shape)
        options.shape->GetValueChangedSignal().Connect(
            *m.bandOwner, [this](const unsigned int&) { m_impl->updateShapeAndDynamics(); });
    m.updateShapeAndDynamics();
    // The placement call is handed the band, so a change of its Q asks for a new position.
    if (options.q)
        options.q->GetValueChangedSignal().Connect(*m.bandOwner,
                                                   [this](const float&) { m_impl->updatePlacement(); });
    // The threshold is bound here and not in RefreshSelectedBand(), so it follows the band passed
    // in, while frequency, gain and Q follow the selection.
    Glass::SetProperty<STP::Controller>(*m.threshold->GetValue(), options.threshold);
    // Without an index there is no band to read the meters of.
    if (m.meters && bandIndex && e.controller)
        m.meters->Bind(*bandIndex, *e.controller, options.threshold);
    m.updatePlacement();
}

void EqualizerHUD::SetNodeGeometry(const Geometry3& geometry)
{
    m_impl->storeGeometry(m_impl->nodeGeometry, geometry);
}

void EqualizerHUD::SetViewGeometry(const Geometry3& geometry)
{
    m_impl->storeGeometry(m_impl->viewGeometry, geometry);
}

void EqualizerHUD::SetIgnoreKeepVisibleConditions(bool ignore)
{
    if (ignore == m_impl->ignoreKeepVisible)
        return;
    m_impl->ignoreKeepVisible = ignore;
    handleTransparency();
}

void EqualizerHUD::SetDeleteAction(std::function<void()> action)
{
    setPush(*m_impl->remove, std::move(action));
}

// Expects the source to be set already, since without one the kind is 0 and no meters are made. It
// should also come before the band is bound, as that is where the meters are given their band.
void EqualizerHUD::SetMeterContext(Context::ContextBase& context, Frame& frame)
{
    Impl& m = *m_impl;
    // Kept ahead of the early return because handleTransparency() hands it to the fade for every
    // kind of equalizer.
    m.token = context.GetUICodeToken();
    if (m.current().kind != 2)
        return;
    BuiltInEQOnlyControlsAndMeters made(context, frame, m.dynamicsColumn);
    // Meters that exist are assigned in place, so a pointer to them from GetParts() keeps its
    // address.
    if (m.meters)
        *m.meters = std::move(made);
    else
        m.meters.emplace(std::move(made));
    // The collapse tab stays the column's last child.
    m.dynamicsColumn->AddChild(m.collapseTab);
}

// The source captures the plain context pointer and uses it at each query. The context must
// therefore outlive this HUD or be taken back with a null call first.
void EqualizerHUD::SetPluginContext(Context::PlumblineContextBase* context)
{
    if (context)
        SetEqualizerSource([context] { return context->GetConnectionInfo(); });
    else
        SetEqualizerSource({});
}

// Rebinds the controls to the new equalizer at once. If it has no single selected band, they keep
// their previous bindings.
void EqualizerHUD::SetEqualizerSource(EqualizerSource source)
{
    m_impl->source = std::move(source);
    RefreshSelectedBand();
}

// Points the controls at the selected band's parameters. It may run at any time, also from
// signals, and changes nothing unless exactly one band is selected.
void EqualizerHUD::RefreshSelectedBand()
{
    Impl& m = *m_impl;
    const Impl::Equalizer e = m.current();
    const auto selected = Impl::selectedBand(e);
    if (!selected)
        return;
    const auto [index, b] = *selected;
    // Everything is enabled first; updateShapeAndDynamics() at the end disables what the shape
    // does not use. In the opposite order its decisions would be lost.
    m.enable->SetEnabled(true);
    m.remove->SetEnabled(true);
    m.shapeMenu->SetEnabled(true);
    for (LabeledScrubText* field : {m.frequency.get(), m.gain.get(), m.q.get()})
        field->GetValue()->SetEnabled(true);
    if (m.dynamicsSupported) {
        m.dynamicToggle->SetEnabled(true);
        m.threshold->GetValue()->SetEnabled(true);
    }
    const Rodedo::EQBandControllerOptions& options = b->GetOptions();
    if (options.enable)
        setToggle(*m.enable, options.enable);
    if (e.product)
        if (auto* shapes = e.product->GetSupportedBandShapesController())
            m.shapeMenu->SetAvailableShapes(ParseSupportedShapes(shapes->GetValue().StdString()));
    // Unbinds the menu before the Q parameters below are replaced, so that it does not refer to
    // one already destroyed. The new one is set once it is final.
    Glass::SetProperty<SMP::QController>(*m.shapeMenu, std::nullopt);
    Controller::FloatParam* q = e.product ? e.product->GetDisplayQController(index) : nullptr;
    // Without a display Q from the product, one is made from the band's shape and plain Q.
    if (!q) {
        m.legacyQ = std::make_unique<LegacyRemoteQParam>(options.shape, options.q);
        q = m.legacyQ.get();
    }
    // Mode 1 adds a further layer over whichever Q was chosen. Without a product parameter the
    // chain is then RemoteDisplayQ over LegacyRemoteQParam over the band's shape and Q.
    if (e.kind == 1) {
        m.remoteQ = std::make_unique<RemoteDisplayQ>(options.shape, q);
        q = m.remoteQ.get();
    }
    Glass::SetProperty<SMP::ShapeController>(*m.shapeMenu, options.shape);
    Glass::SetProperty<SMP::QController>(*m.shapeMenu, q);
    Glass::SetProperty<STP::Controller>(*m.frequency->GetValue(), options.frequency);
    Glass::SetProperty<STP::Controller>(*m.gain->GetValue(), options.gain);
    // Gets the same parameter as the shape menu, so both show and edit one value.
    Glass::SetProperty<STP::Controller>(*m.q->GetValue(), q);
    m.updateShapeAndDynamics();
}

// Passes the current reasons for staying visible to the fade. Each setter of pointerInside,
// hasFocus or ignoreKeepVisible has to call it, as nothing polls these flags.
void EqualizerHUD::handleTransparency()
{
    Impl& m = *m_impl;
    UI::Window* window = GetBackingView();
    if (!window)
        return;
    const Rodedo::HUDTransparencyController::Settings settings{m.metrics.idleAlpha, m.metrics.activeAlpha,
                                                               m.metrics.fadeDelayMs};
    // The shape menu's open state: true from the press that pops it up until it closes.
    const std::weak_ptr<VltEQShapeMenu> menu = m.shapeMenu;
    m.fade.Update(
        settings, m.pointerInside, m.hasFocus, m.ignoreKeepVisible,
        [menu] {
            // The menu is held weakly, so the fade's question does not keep it alive, and a menu
            // that has gone counts as closed.
            const auto shown = menu.lock();
            return shown && shown->GetMenuOpenFlag().GetValue();
        },
        *window, m.token);
}

bool EqualizerHUD::HitTest(const Point& point)
{
    return m_impl->hitTest(point);
}

void EqualizerHUD::MouseMoved(Glass::Event& event)
{
    // Claims the move for the HUD, so it is not treated as unhandled and offered further.
    event.ignored = false;
}

void EqualizerHUD::MouseEntered(Glass::Event&)
{
    m_impl->pointerInside = true;
    handleTransparency();
}

// Also called by collapseAction() with a made-up event when folding leaves the pointer outside, so
// it must not depend on real mouse input.
void EqualizerHUD::MouseExited(Glass::Event&)
{
    m_impl->pointerInside = false;
    handleTransparency();
}

void EqualizerHUD::DescendantGainedFocus(Glass::View*)
{
    m_impl->hasFocus = true;
    handleTransparency();
}

void EqualizerHUD::DescendantLostFocus(Glass::View*)
{
    m_impl->hasFocus = false;
    handleTransparency();
}

// The pointers are borrowed: the HUD owns the parts, and they are valid only as long as it lives.
EqualizerHUD::Parts EqualizerHUD::GetParts() const
{
    const Impl& m = *m_impl;
    Parts parts{};
    parts.innerPane = m.innerPane.get();
    parts.enable = m.enable.get();
    parts.remove = m.remove.get();
    parts.dynamicToggle = m.dynamicToggle.get();
    parts.expandTab = m.expandTab.get();
    parts.collapseTab = m.collapseTab.get();
    parts.frequency = m.frequency.get();
    parts.gain = m.gain.get();
    parts.q = m.q.get();
    parts.threshold = m.threshold.get();
    parts.shapeMenu = m.shapeMenu.get();
    parts.shapeRow = m.shapeRow.get();
    parts.valueRow = m.valueRow.get();
    parts.leftColumn = m.leftColumn.get();
    parts.dynamicsColumn = m.dynamicsColumn.get();
    // Null until meters have been made. The cast is needed because this method is const while
    // Parts hands out a mutable pointer.
    parts.meters = m.meters ? const_cast<BuiltInEQOnlyControlsAndMeters*>(&*m.meters) : nullptr;
    return parts;
}

bool EqualizerHUD::IsPointerInside() const
{
    return m_impl->pointerInside;
}

// Reports the form on display, so it also answers before a band is bound, when there is no
// expanded parameter.
bool EqualizerHUD::IsExpanded() const
{
    return m_impl->expandedForm;
}

Rodedo::EQBandController* EqualizerHUD::GetBand() const
{
    return m_impl->band;
}

const HUDMetrics& EqualizerHUD::GetMetrics() const
{
    return m_impl->metrics;
}

} // namespace UI
