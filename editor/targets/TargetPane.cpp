/*
 * Builds the editor's target pane by filling a TargetListDefinition with reporters, handlers and
 * views over the view controller and the reference controller. MakeTargetPaneForContext makes the
 * pending strip and passes it to MakeTargetListForPlumbline, which boxes the model's targets for
 * the generic list; the selection, row and rename callbacks unbox them again. Named layouts are
 * filled later, by initializers that find views by identifier. Objects the callbacks need travel
 * with the returned pointer, and a shared token tells the selection code whether the pane still
 * exists. Frame, context and controllers are held as plain pointers and must outlive the pane.
 */
#include "editor/targets/TargetPane.h"

#include "PluginCore/Context/PlumblineContextBase.h"
#include "assistant/AnyEqualityComparable.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "canvas/core/SimpleTimer.h"
#include "canvas/native/CanvasFramesDisabler.h"
#include "canvas/native/NativeMenu.h"
#include "canvas/native/PlatformSupport.h"
#include "controller/AppliedFunctionValueReporter.h"
#include "controller/ConstantValueReporter.h"
#include "controller/ParamMemory.h"
#include "controller/ReporterAndSetterStorage.h"
#include "editor/targetlist/HeaderAndBodyPane.h"
#include "editor/targetlist/TargetListBuilder.h"
#include "editor/targets/CanvasReferenceDialogs.h"
#include "editor/targets/PendingReferencePane.h"
#include "editor/targets/detail/PaneParts.h"
#include "glass/controls/EditText.h"
#include "glass/controls/ImageView.h"
#include "glass/controls/LabelView.h"
#include "glass/controls/PopUpButton.h"
#include "glass/controls/ScrubText.h"
#include "glass/core/Flex.h"
#include "glass/core/Pane.h"
#include "glass/core/ViewProperties.h"
#include "glass/style/LinearGradient.h"
#include "targets/PlumblineTargetList.h"
#include "targets/PlumblineViewController.h"
#include "targets/ReferenceController.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <utility>

namespace Plumbline {

namespace {

using namespace Detail;
using XqCore::Private::String;
using Box = Daraz::AnyEqualityComparable;
using BoxList = std::shared_ptr<const std::vector<Box>>;
using ListReporter = Controller::ValueReporter<BoxList>;
using Target = Plumbline::TargetMetadata;
using ViewController = Controller::PlumblineViewController;
using RodedoUI::TargetList::TargetListDefinition;
using RodedoUI::TargetList::TargetListItemDefinition;
namespace BP = Glass::ButtonProperties;
namespace Flex = Glass::FlexItemProperties;
using M = Glass::Primitive::Button::Mode;
using S = Glass::Primitive::Button::State;

constexpr std::size_t kSearchTextLimit = 50;
constexpr unsigned kRefreshPeriodMs = 2000;
const Glass::Color kLightText = Glass::Color::FromRGB(0xEBEBEB, 1.0f);

// Null for a null context and also when the context's controller is of another type, so callers
// need just one check before they use it.
Controller::ReferenceController* referenceControllerOf(Context::PlumblineContextBase* context)
{
    return context ? dynamic_cast<Controller::ReferenceController*>(context->GetReferenceController()) : nullptr;
}

// Looks the parameter up by its key path in the UI state. The result is null without a context or
// a state holder, and callers then leave the blender's visibility alone.
Controller::BoolParam* showBlenderOf(Context::PlumblineContextBase* context)
{
    Context::PlumblineUIState* state = context ? context->GetUIStateHolder() : nullptr;
    if (!state)
        return nullptr;
    const Controller::KVCAny found = state->LookupKeyPath("Show Blender");
    return Controller::GetAs<Controller::BoolParam>(&found);
}

std::optional<Glass::ColorOrGradient> gradient(std::string_view text)
{
    return Glass::ColorOrGradient::Parse(text);
}

// Sets all four margins in one property, in points. The order is left, top, right, bottom, which
// differs from the CSS order.
void setEdges(Glass::HasPropertiesBase& view, float left, float top, float right, float bottom)
{
    Glass::FlexEdgeValues margin;
    margin[Glass::FlexEdge::Left] = Points(left);
    margin[Glass::FlexEdge::Top] = Points(top);
    margin[Glass::FlexEdge::Right] = Points(right);
    margin[Glass::FlexEdge::Bottom] = Points(bottom);
    Glass::SetProperty<Flex::Margin>(view, margin);
}

// The search text as stored: at most 50 bytes, never ending inside a UTF-8 character.
std::string cutSearchText(const std::string& text)
{
    if (text.size() <= kSearchTextLimit)
        return text;
    std::size_t end = kSearchTextLimit;
    // Bytes of the form 10xxxxxx continue a character, so the cut moves back until it stands
    // before a lead byte. With a three-byte character at offsets 49 to 51, text[50] is a
    // continuation and text[49] is not: end becomes 49 and the whole character is dropped. Reading
    // text[50] is valid because the text is longer than 50 bytes here.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// ---- The list's view of the model: boxed targets, the selection, the rows.

std::pair<std::shared_ptr<ListReporter>, std::shared_ptr<void>> getTypeErasedTargetListReporter(ViewController* model)
{
    // The int is never read; only the lifetime counts. The strong reference ends up beside the
    // pane in LifetimeDependencies, while the selection's reporter and setter hold weak ones and
    // fall silent once it expires.
    std::shared_ptr<void> token = std::make_shared<int>(0);
    using Convert = std::function<BoxList(const ViewController::TargetList&)>;
    // A null list from the model turns into an empty vector, not a null pointer, so the boxed list
    // can be dereferenced without a check. Each conversion fills a new vector, so one handed out
    // earlier does not change under its reader.
    Convert convert = [](const ViewController::TargetList& targets) -> BoxList {
        auto boxes = std::make_shared<std::vector<Box>>();
        if (targets) {
            boxes->reserve(targets->size());
            for (const Target& target : *targets)
                boxes->emplace_back(target);
        }
        return boxes;
    };
    ViewController::TargetListParam* list = model->GetFilteredTargetsParam();
    // Without a list parameter the pane gets a constant empty list, and the token is still
    // returned, so the caller needs no special case.
    if (!list)
        return {std::make_shared<Controller::ValueReporter_detail::ConstantValueReporter<BoxList>>(convert({})), token};
    using Reporter = Controller::ValueReporter_detail::AppliedFunctionValueReporter<Convert, ViewController::TargetList>;
    return {std::make_shared<Reporter>(std::move(convert), static_cast<Controller::ValueReporter<ViewController::TargetList>*>(list)),
            token};
}

// The model's current target, boxed; the default factory entry once the pane has gone.
class DynamicTargetReporter : public Controller::ValueReporter<Box> {
public:
    // The model must not be null: it is used right here, before any check of the token. Later uses
    // go through the token first.
    DynamicTargetReporter(ViewController* model, std::weak_ptr<void> token)
        : Controller::ValueReporter<Box>(String("ValueReporter")), m_model(model), m_token(std::move(token))
    {
        if (ViewController::TargetParam* current = m_model->GetPrimaryTargetParam())
            current->GetValueChangedSignal().Connect(m_tracker, [this](const Target& target) {
                // The model can change its target after the pane was released while something
                // still holds this reporter. Such a change is not passed on.
                if (!m_token.expired())
                    m_changed.Emit(Box(target));
            });
    }

    Connectable<const Box&>& GetValueChangedSignal() override { return m_changed; }
    Box GetValue() const override
    {
        // The parameter is asked on every call and no copy is cached, so a reader gets the model's
        // present target even if it never listened to the signal.
        if (!m_token.expired())
            if (ViewController::TargetParam* current = m_model->GetPrimaryTargetParam())
                return Box(current->GetValue());
        return Box(Target(FactoryTargetMetadata{0, std::string()}));
    }

private:
    ViewController* m_model;
    std::weak_ptr<void> m_token;
    Signal<const Box&> m_changed;
    // Declared last and therefore destroyed first: the connection, whose callback uses this
    // object, goes before m_changed and m_token do.
    Trackable m_tracker;
};

// Joins a reading and a writing half into one parameter. Reads and change signals come from
// DynamicTargetReporter, writes go through the setter into the model's primary target, so the
// selection has no storage of its own that could drift from the model.
std::shared_ptr<Controller::Param<Box>> getCurrentlySelectedTargetController(ViewController* model,
                                                                            std::weak_ptr<void> token)
{
    auto reporter = std::make_shared<DynamicTargetReporter>(model, token);
    // A write is dropped without notice when the pane has gone, when the box holds something other
    // than a target, or when the model has no primary target parameter.
    auto setter = [model, token](const Box& value) {
        if (token.expired())
            return;
        const Target* target = value.Get<Target>();
        if (!target)
            return;
        // Copied before the model is touched, so that listeners reacting to SetValue cannot alter
        // the value while it is being set, even if the caller's box is changed by them.
        const Target copy = *target;
        if (ViewController::TargetParam* current = model->GetPrimaryTargetParam())
            current->SetValue(copy);
    };
    return std::make_shared<Controller::Param<Box>>(
        std::make_unique<Controller::ReporterAndSetterStorage<Box>>(std::move(reporter), std::move(setter)));
}

std::function<TargetListItemDefinition(const Box&)> targetItemDefinitionGetter(ViewController* model)
{
    return [model](const Box& box) {
        TargetListItemDefinition item;
        const Target* target = box.Get<Target>();
        // A box that holds no target gives a default item instead of an error.
        if (!target)
            return item;
        // One test decides both rights: custom targets can be renamed and deleted, factory targets
        // neither. Whether a given target is custom follows from its type, so a constant reporter
        // is enough for canDelete.
        const bool custom = std::holds_alternative<ReferenceTargetMetadata>(*target);
        item.name = GetDisplayName(*target);
        item.canDelete = std::make_shared<Controller::ValueReporter_detail::ConstantValueReporter<bool>>(custom);
        item.toolTip = item.name;
        item.isRenamable = custom;
        item.favorite = model->GetFavoritedControllerForTarget(*target);
        return item;
    };
}

// ---- The header's add menu and trash button.

std::shared_ptr<UI::Native::PopupMenu> makeAddTargetMenu(UI::Canvas* canvas, Context::PlumblineContextBase* context)
{
    // Null without platform support, without a reference controller, or when no menu could be
    // made. The caller turns that into an add button that does nothing.
    Controller::ReferenceController* controller = referenceControllerOf(context);
    if (!UI::Native::GetPlatformSupport() || !controller)
        return nullptr;
    std::shared_ptr<UI::Native::PopupMenu> menu = UI::Native::PlatformSupport::CreatePopupMenu();
    if (!menu)
        return nullptr;
    using Prompt = void (Controller::ReferenceController::*)(Referencing::ReferenceDialogs&);
    // Pairs each text with a member function, so that one loop can connect all items. The
    // functions must share the signature of Prompt.
    const std::pair<const char*, Prompt> items[] = {
        {"Create target from audio file...", &Controller::ReferenceController::PromptOpenSingleFile},
        {"Create target from folder...", &Controller::ReferenceController::PromptOpenAndLoadReferenceFolder},
        {"Import legacy targets from folder...", &Controller::ReferenceController::ImportLegacyTargets},
    };
    for (const auto& [text, prompt] : items) {
        // The connection is tracked by the controller, the object the action calls into. prompt is
        // captured by an initializer because a structured binding cannot be captured by plain name
        // in every language mode.
        if (Signal<>* chosen = menu->AddItem(String(text)))
            chosen->Connect(static_cast<const Trackable&>(*controller), [controller, canvas, prompt = prompt] {
                // Lives just for this one action. Its destructor enables the frames again even if
                // the prompt left a BeginModal without its EndModal.
                CanvasReferenceDialogs dialogs(*canvas);
                (controller->*prompt)(dialogs);
            });
    }
    return menu;
}

std::function<void()> getAddHandler(UI::Frame* frame, Context::PlumblineContextBase* context)
{
    // Built once, together with the pane, and shared by every later click; the handler's copy
    // keeps it alive.
    std::shared_ptr<UI::Native::PopupMenu> menu = makeAddTargetMenu(frame->GetCanvas(), context);
    return [menu, frame] {
        if (!menu)
            return;
        // Owner and origin are asked at each click, since the window may have moved since the pane
        // was made.
        const UI::Native::NativeWindow owner = UI::Native::GetDialogOwnerWindow(*frame->GetCanvas());
        const UI::Point origin =
            frame->GetHostWindow() ? UI::Native::PlatformSupport::GetFrameScreenOrigin(*frame) : UI::Point{0, 0};
        // Runs the chosen item's action before it returns; a dismissal runs nothing.
        menu->Track(owner, UI::Point{origin.x + 210, origin.y + 20});
    };
}

std::function<void()> getRemoveHandler(ViewController* model, Context::PlumblineContextBase* context)
{
    Controller::ReferenceController* controller = referenceControllerOf(context);
    return [model, controller] {
        // The target is read when the button is pressed, so the handler acts on the selection of
        // that moment and not on the one at creation.
        ViewController::TargetParam* current = model->GetPrimaryTargetParam();
        if (!current || !controller)
            return;
        // A copy, so the name passed to RemoveReference stays valid even if the removal changes
        // the current target.
        const Target target = current->GetValue();
        // Factory targets cannot be removed; custom ones go without a question.
        if (const auto* custom = std::get_if<ReferenceTargetMetadata>(&target))
            controller->RemoveReference(custom->name);
    };
}

// ---- The blender.

void setSelector(Glass::PopUpButton& popUp, Controller::EnumParam* selector)
{
    Glass::SetProperty<Glass::PopUpButtonProperties::Controller>(popUp, Glass::PopUpButtonController(selector));
}

// Turns the current blend into a pending reference. It gets its name and is kept or discarded
// through the pending strip, whose buttons call the controller in MakeTargetPaneForContext.
void saveBlend(ViewController* model, Controller::ReferenceController* controller)
{
    Plumbline::TargetCurveParam* blended = model->GetCurrentTargetParam();
    if (!blended || !controller)
        return;
    // A save right after the amount changed keeps the blend at that amount, not one mid-glide.
    model->FinishBlendSmoothing();
    std::optional<Plumbline::TargetCurve> curve = blended->GetValue();
    // Without a primary target there is nothing to keep.
    if (!curve)
        return;
    auto record = std::make_shared<Referencing::ReferenceData>();
    record->targetCurve = std::move(curve);
    // Each range is optional, and a missing one is left unset in the record, so the saved target
    // does not claim a range the model did not have.
    const Plumbline::ExtraMeterRanges& ranges = model->GetEffectiveRanges();
    if (ranges.vocalBalance)
        record->vocalBalanceRange = Plumbline::VocalBalanceRange{ranges.vocalBalance->min, ranges.vocalBalance->max};
    if (ranges.loudnessPSR)
        record->loudnessPSRRange = Plumbline::LoudnessRange{ranges.loudnessPSR->min, ranges.loudnessPSR->max};
    if (ranges.correlation)
        record->correlationProfile = Plumbline::CorrelationProfile{ranges.correlation->min, ranges.correlation->max};
    controller->SetPendingReference(PendingReference(PendingReference::BlendedCurve{std::move(record)}));
}

// Runs as the initializer of the blender layout, when its views exist. A layout without one of the
// three controls leaves that control unwired and the others working.
void wireBlender(Glass::View& loaded, ViewController* model, Controller::ReferenceController* controller)
{
    const std::shared_ptr<Glass::View> root = loaded.shared_from_this();
    if (auto* popUp = Glass::FindDescendantWithIdentifier<Glass::PopUpButton>(root, "Secondary Target Selector")) {
        setSelector(*popUp, model->GetSecondaryTargetChooser());
        // Held weakly because the pop-up's own tracker carries the connection. The weak pointer
        // was taken from the pop-up itself, which is what allows the static_cast in the callback.
        const std::weak_ptr<Glass::View> weak = popUp->shared_from_this();
        // Runs while the model still holds the old selector, so the pop-up never shows a dead one.
        model->SecondaryTargetChooserChanged().Connect(TrackerOf(*popUp), [weak](Controller::EnumParam* selector) {
            if (const std::shared_ptr<Glass::View> view = weak.lock())
                setSelector(static_cast<Glass::PopUpButton&>(*view), selector);
        });
    }
    if (auto* scrub = Glass::FindDescendantWithIdentifier<Glass::ScrubText>(root, "Blend Amount Scrub"))
        Glass::SetProperty<Glass::ScrubTextProperties::Controller>(
            *scrub, static_cast<Controller::FloatParam*>(model->GetBlendAmountParam()));
    if (auto* save = Glass::FindDescendantWithIdentifier<Glass::Button>(root, "Save Blended Target Button")) {
        SetPushAction(*save, [model, controller] { saveBlend(model, controller); });
        Glass::SetButtonStateImages(*save, "UI/png/TargetList/blender-save");
        // Clears the fill in the Normal and Hover modes, so that only the state images set above
        // are seen there.
        Glass::SetProperty<BP::BackgroundColor<M::Normal, S::Inactive>>(*save, std::nullopt);
        Glass::SetProperty<BP::BackgroundColor<M::Normal, S::Active>>(*save, std::nullopt);
        Glass::SetProperty<BP::BackgroundColor<M::Hover, S::Inactive>>(*save, std::nullopt);
        Glass::SetProperty<BP::BackgroundColor<M::Hover, S::Active>>(*save, std::nullopt);
    }
}

std::shared_ptr<Glass::View> makeBlenderControls(ViewController* model, Controller::ReferenceController* controller)
{
    auto container = Glass::View::Make<Glass::LayoutContainer>(std::string_view("Layout_TargetBlender"), kDefaultFrame);
    // The controls inside a named layout are not there yet when the container is made, so the
    // wiring waits for the initializer.
    container->SetInitializer([model, controller](Glass::View& loaded) { wireBlender(loaded, model, controller); });
    Glass::SetProperty<Flex::Width>(*container, Percent(100.0f));
    return container;
}

// ---- The filters and the search field.

std::shared_ptr<Glass::Pane> makeCategoryFilter(ViewController* model)
{
    namespace P = Glass::PopUpButtonProperties;
    // The pop-up sits in a pane that supplies background, border and rounded corners, which is why
    // its own button border is turned off below.
    auto popUp = Glass::View::Make<Glass::PopUpButton>(kDefaultFrame);
    Glass::SetProperty<P::Controller>(
        *popUp, Glass::PopUpButtonController(static_cast<Controller::EnumParam*>(model->GetCategoryParam())));
    Glass::SetProperty<P::PopUpFillColor>(*popUp, Glass::Color::FromRGB(0x10141A, 1.0f));
    Glass::SetProperty<P::PopUpHighlightColor>(*popUp, Glass::Color::FromRGB(0x37414F, 1.0f));
    Glass::SetProperty<P::BorderColor>(*popUp, Glass::Color::FromRGB(0x27323F, 1.0f));
    Glass::SetProperty<P::PopUpTextColor>(*popUp, kLightText);
    Glass::SetProperty<P::DrawButtonBorder>(*popUp, false);
    Glass::SetProperty<Glass::AccessibilityProperties::Name>(*popUp, std::string("Target Filter Button"));
    // Moved up 2 points and made 32 high, the pop-up spans -2 to 30 and so ends level with the
    // bottom of the 30-point pane.
    Glass::SetProperty<Flex::Top>(*popUp, Points(-2.0f));
    Glass::SetProperty<Flex::Height>(*popUp, Points(32.0f));
    Glass::SetProperty<Flex::Width>(*popUp, Points(124.0f));

    auto pane = Glass::View::Make<Glass::Pane>(kDefaultFrame);
    Glass::SetProperty<Glass::PaneProperties::BackgroundColor>(*pane,
                                                               gradient("linear-gradient(90.00deg,#353E49,#2C3642);"));
    Glass::SetProperty<Glass::PaneProperties::BorderColor>(*pane, Glass::Color::FromRGB(0x4A5666, 1.0f));
    Glass::SetProperty<Glass::PaneProperties::CornerRadius>(*pane, Glass::Private::Float4Dim(5.0f));
    // Equal minimum and maximum pin the size, so the flex layout can neither stretch nor squeeze
    // the filter when the row's width changes.
    Glass::SetProperty<Flex::MinHeight>(*pane, Points(30.0f));
    Glass::SetProperty<Flex::MaxHeight>(*pane, Points(30.0f));
    Glass::SetProperty<Flex::MinWidth>(*pane, Points(124.0f));
    Glass::SetProperty<Flex::MaxWidth>(*pane, Points(124.0f));
    pane->AddChild(popUp);
    return pane;
}

std::shared_ptr<Glass::Button> makeFavoriteFilter(ViewController* model)
{
    auto button = Glass::View::Make<Glass::Button>(kDefaultFrame);
    const std::string base = "UI/png/TargetList/favorite-filter";
    // Active stands for the filter being on. Seven combinations of mode and state get an image;
    // the pressed ones reuse the plain image of their state, so a press shows no picture of its
    // own.
    Glass::SetProperty<BP::Image<M::Normal, S::Inactive>>(*button, LoadImage(base + ".png"));
    Glass::SetProperty<BP::Image<M::Pressed, S::Inactive>>(*button, LoadImage(base + ".png"));
    Glass::SetProperty<BP::Image<M::Hover, S::Inactive>>(*button, LoadImage(base + "-hover.png"));
    Glass::SetProperty<BP::Image<M::Normal, S::Active>>(*button, LoadImage(base + "-active.png"));
    Glass::SetProperty<BP::Image<M::Pressed, S::Active>>(*button, LoadImage(base + "-active.png"));
    Glass::SetProperty<BP::Image<M::HoverPressed, S::Active>>(*button, LoadImage(base + "-active.png"));
    Glass::SetProperty<BP::Image<M::Hover, S::Active>>(*button, LoadImage(base + "-active-hover.png"));
    // Half of the 30-point side, which makes the button a circle.
    Glass::SetProperty<BP::CornerRadius>(*button, Glass::Private::Float4Dim(15.0f));
    Glass::SetProperty<Flex::Width>(*button, Points(30.0f));
    Glass::SetProperty<Flex::Height>(*button, Points(30.0f));
    setEdges(*button, 5.0f, 0.0f, 5.0f, 0.0f);
    // The toggle is bound straight to the model's parameter, so no click handler is needed here
    // and the button follows changes made elsewhere.
    Glass::SetProperty<BP::Interaction>(
        *button, Glass::ButtonInteraction(Glass::ButtonInteraction::Toggle{model->GetFavoritesOnlyParam()}));
    Glass::ClearBackgroundColors(*button);
    button->SetToolTip("Filters your target list on your favorites.");
    Glass::SetProperty<Glass::AccessibilityProperties::Name>(*button, std::string("Filter favorite targets"));
    return button;
}

// Either view may be null when the layout lacks it. Icon and placeholder are switched together,
// and both are shown only while the search text is empty.
void showSearchHint(Glass::View* icon, Glass::View* placeholder, bool shown)
{
    if (icon)
        icon->SetVisible(shown);
    if (placeholder)
        placeholder->SetVisible(shown);
}

// Puts an edit field over the loaded search pane and links it to the model's search text. A null
// parameter is accepted: the field then starts empty and edits change only what is shown.
void wireSearchPane(Glass::View& loaded, Controller::Param<std::string>* searchText)
{
    const std::shared_ptr<Glass::View> root = loaded.shared_from_this();
    Glass::View* icon = Glass::FindDescendantWithIdentifier<Glass::ImageView>(root, "Search Icon");
    Glass::View* placeholder = Glass::FindDescendantWithIdentifier<Glass::Label>(root, "Placeholder Label");

    auto field = Glass::View::Make<Glass::Primitive::EditText>(kDefaultFrame);
    field->SetIdentifier("Search Field");
    Glass::Flex& flex = field->GetFlex();
    flex.SetFlexPosition(Glass::FlexPosition::Absolute);
    flex.SetPosition(Glass::FlexEdge::Left, 0.0f);
    flex.SetPosition(Glass::FlexEdge::Right, 8.0f);
    flex.SetPosition(Glass::FlexEdge::Top, 6.0f);
    flex.SetHeight(30.0f);
    flex.SetWidthPercent(100.0f);
    field->SetTextColor(kLightText);
    field->SetEditWidthFactor(1.0f);
    loaded.AddChild(field);

    // An editor opened again starts from the text still in the model, so the field and the hint
    // agree with the filter already in force.
    const std::string current = searchText ? searchText->GetValue() : std::string();
    field->SetText(current);
    showSearchHint(icon, placeholder, current.empty());

    Glass::Primitive::EditText::Handlers handlers;
    // The field owns its handlers, so a strong pointer in one of them would form a cycle and keep
    // the field alive for good.
    const std::weak_ptr<Glass::Primitive::EditText> weakField = field;
    handlers.onEditFinished = Glass::Primitive::EditText::Handlers::TextOnly(
        [searchText, weakField, icon, placeholder](const std::string& edited) {
            // The cut text goes both to the model and back into the field, so the user sees
            // exactly what is being searched for. The hint is judged by the same text.
            const std::string text = cutSearchText(edited);
            if (searchText)
                searchText->SetValue(text);
            if (const auto shown = weakField.lock())
                shown->SetText(text);
            showSearchHint(icon, placeholder, text.empty());
        });
    field->SetHandlers(std::move(handlers));
}

// Fills the area between the header and the rows: blender, category filter, favorites filter and
// search. Each part is added only if the layout has its slot. The visibility of the blender and
// the height of the area change together in one callback.
void wireMiddle(Glass::View& loaded, ViewController* model, Context::PlumblineContextBase* context)
{
    const std::shared_ptr<Glass::View> root = loaded.shared_from_this();
    auto* blenderSlot = Glass::FindDescendantWithIdentifier<Glass::LayoutContainer>(root, "Blender Controls");
    const std::shared_ptr<Glass::View> blender = makeBlenderControls(model, referenceControllerOf(context));
    // Without the parameter neither the blender's visibility nor the area's height is touched, and
    // the values of the layout stand.
    if (Controller::BoolParam* showBlender = showBlenderOf(context)) {
        const std::weak_ptr<Glass::View> weakBlender = blender;
        // The subscription is tied to this same container, so a strong pointer in the callback
        // would keep the container alive through its own connection.
        const std::weak_ptr<Glass::View> weakMiddle = root;
        auto visibility = [weakBlender, weakMiddle](bool shown) {
            if (const auto controls = weakBlender.lock())
                controls->SetVisible(shown);
            if (const auto middle = weakMiddle.lock())
                if (auto* item = dynamic_cast<Glass::HasPropertiesBase*>(middle.get())) {
                    // Showing the blender takes 81 points more. The minimum is set along with the
                    // height, so the area cannot be squeezed below the size its controls need.
                    const float height = shown ? 159.0f : 78.0f;
                    Glass::SetProperty<Flex::Height>(*item, Points(height));
                    Glass::SetProperty<Flex::MinHeight>(*item, Points(height));
                }
        };
        // Tracked by the container, so an editor opened again leaves no subscription behind.
        Controller::ValueReporter_detail::hookUpValueReportersTrackable(
            TrackerOf(loaded), visibility, static_cast<Controller::ValueReporter<bool>*>(showBlender));
        // Applies the present value once by hand, as the editor may open with the blender already
        // hidden.
        visibility(showBlender->GetValue());
    }
    if (blenderSlot)
        blenderSlot->AddChild(blender);
    if (auto* slot = Glass::FindDescendantWithIdentifier<Glass::LayoutContainer>(root, "Category Filter Container"))
        slot->AddChild(makeCategoryFilter(model));
    if (auto* slot = Glass::FindDescendantWithIdentifier<Glass::LayoutContainer>(root, "Favorite Filter Container"))
        slot->AddChild(makeFavoriteFilter(model));
    if (auto* slot = Glass::FindDescendantWithIdentifier<Glass::LayoutContainer>(root, "Search Pane Container")) {
        auto search = Glass::View::Make<Glass::Pane>(std::string_view("TargetListSearch"), kDefaultFrame);
        // The search text parameter is fetched now and the pane is wired later, so the parameter
        // has to live until the initializer has run, and beyond it for the field's handler.
        search->SetInitializer(
            [searchText = model->GetSearchTextParam()](Glass::View& pane) { wireSearchPane(pane, searchText); });
        slot->AddChild(search);
    }
}

std::shared_ptr<Glass::View> makeMiddleContainer(ViewController* model, Context::PlumblineContextBase* context)
{
    auto container = Glass::View::Make<Glass::LayoutContainer>(std::string_view("Layout_TargetListMiddle"), kDefaultFrame);
    container->SetInitializer([model, context](Glass::View& loaded) { wireMiddle(loaded, model, context); });
    // Keeps the controls at full height when the pane gets short; the list has to give way
    // instead.
    Glass::SetProperty<Flex::FlexShrink>(*container, 0.0f);
    return container;
}

// ---- Renaming in place.

std::string lowered(std::string text)
{
    // Changes ASCII letters only and does not depend on the locale. Bytes of multi-byte UTF-8
    // characters pass through unchanged, so accented letters that differ in case count as
    // different.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Renames the selected custom target. The name is cleaned first, then compared with the current
// one, then handed to the collection, and the selection is moved last. The selection is held
// weakly, and once it has gone the handler does nothing.
std::function<void(std::string)> makeRenameHandler(Context::PlumblineContextBase* context,
                                                   std::weak_ptr<Controller::Param<Box>> selection)
{
    return [context, selection](std::string text) {
        const std::shared_ptr<Controller::Param<Box>> selected = selection.lock();
        Controller::ReferenceController* controller = referenceControllerOf(context);
        if (!selected || !controller || text.empty())
            return;
        // Replaces characters that common file systems reject in names, so "Mix 1/2" becomes "Mix
        // 1-2". The test for '\0' is needed because strchr also finds the terminator of its string
        // and would report a match for it.
        for (char& c : text)
            if (c != '\0' && std::strchr("?/\\:|*<>\"", c))
                c = '-';
        const Box current = selected->GetValue();
        const Target* target = current.Get<Target>();
        const auto* custom = target ? std::get_if<ReferenceTargetMetadata>(target) : nullptr;
        // Compared after the replacement, so typing "A/B" for a target already called "A-B"
        // changes nothing. Factory targets stop here as well.
        if (!custom || custom->name == text)
            return;
        const std::string key = custom->name;
        Referencing::ReferenceCollection& collection = *controller->GetCollection();
        std::optional<std::string> stored;
        // "Mix" to "mix" takes this branch, since both lower to "mix": it goes from "Mix" to, say,
        // "Mix_temp_4821" and then to "mix". "Mix" to "Master" is renamed in one step.
        if (lowered(key) == lowered(text)) {
            // A name that differs only in case goes through a temporary one, so that a folder on
            // a file system that ignores case sees two distinct names.
            static std::mt19937 random{std::random_device{}()};
            const std::string temporary =
                key + "_temp_" + std::to_string(std::uniform_int_distribution<int>(0, 999999)(random));
            stored = collection.Rename(key, temporary);
            // The second step starts from the name the first one returned, not from the one asked
            // for, as the collection may store another. Until the second rename succeeds, stored
            // keeps naming the entry that exists.
            if (stored)
                if (std::optional<std::string> final = collection.Rename(*stored, text))
                    stored = std::move(final);
        } else {
            stored = collection.Rename(key, text);
        }
        // The selection follows the name the collection actually stored.
        if (stored)
            selected->SetValue(Box(Target(ReferenceTargetMetadata{*stored, *stored})));
    };
}

// ---- The blender toggle of the header.

void addBlenderToggle(Glass::Pane& pane, Context::PlumblineContextBase* context)
{
    // Only a header-and-body pane has a header to put the button in; with any other pane the
    // toggle is left out.
    auto* headerAndBody = dynamic_cast<RodedoUI::HeaderAndBodyPane*>(&pane);
    if (!headerAndBody)
        return;
    const std::shared_ptr<Glass::LayoutContainer> header = headerAndBody->GetHeaderAccessoryContainer();
    auto toggle = Glass::View::Make<Glass::Button>(kDefaultFrame);
    toggle->SetIdentifier("target_blender_button");
    // The same parameter drives the visibility callback in wireMiddle, so the button and the
    // blender need no direct link. Without it the button is still added, but has nothing to
    // switch.
    if (Controller::BoolParam* showBlender = showBlenderOf(context))
        Glass::SetProperty<BP::Interaction>(*toggle, Glass::ButtonInteraction(Glass::ButtonInteraction::Toggle{showBlender}));
    Glass::SetProperty<BP::CornerRadius>(*toggle, Glass::Private::Float4Dim(15.0f));
    Glass::SetProperty<Flex::Width>(*toggle, Points(30.0f));
    Glass::SetProperty<Flex::Height>(*toggle, Points(30.0f));
    setEdges(*toggle, 0.0f, 0.0f, 5.0f, 0.0f);
    Glass::SetButtonStateImages(*toggle, "UI/png/TargetList/target-blender");
    toggle->SetToolTip("Shows/hides the target curve blender controls.");
    Glass::SetProperty<Glass::AccessibilityProperties::Name>(*toggle, std::string("Toggle Target Blender"));
    // The toggle belongs to the left of the delete button, which is found by its identifier among
    // the header's direct children. Without one the toggle goes to the end.
    std::shared_ptr<Glass::View> before;
    for (const std::shared_ptr<Glass::View>& child : header->GetChildren())
        if (child->GetIdentifier() == "delete_reference_button") {
            before = child;
            break;
        }
    if (before)
        header->AddChildBefore(toggle, before);
    else
        header->AddChild(toggle);
}

// Nothing reads these members; they are stored to be owned. The list reporter, the token and the
// two progress values live as long as the pointer handed to the caller, and the end of the token
// is what silences the selection code.
struct LifetimeDependencies {
    std::shared_ptr<ListReporter> targetList;
    std::shared_ptr<void> token;
    std::shared_ptr<Controller::BoolParamMemory> loading;
    std::shared_ptr<Controller::FloatParamMemory> progress;
};

} // namespace

// Assembles the whole pane. The frame and the view controller must not be null. A context without
// a reference controller is accepted: the list and its filters work, while adding, removing,
// renaming and the periodic refresh fall away.
std::shared_ptr<Glass::Pane> MakeTargetListForPlumbline(UI::Frame* frame, ViewController* viewController,
                                                        Context::PlumblineContextBase* context,
                                                        std::shared_ptr<Glass::View> pendingReferenceContainer)
{
    Controller::ReferenceController* controller = referenceControllerOf(context);
    UI::Canvas* canvas = frame->GetCanvas();

    auto loading = std::make_shared<Controller::BoolParamMemory>(false);
    auto progress = std::make_shared<Controller::FloatParamMemory>(0.0f, value_range<float>{0.0f, 1.0f});
    // Feeds the controller's loading signals into the two values the list shows as add progress.
    // The callbacks use plain pointers, so the connections are given weak pointers to the values
    // instead of extending their lives.
    if (controller) {
        Controller::BoolParamMemory* flag = loading.get();
        Controller::FloatParamMemory* amount = progress.get();
        controller->LoadingStarted().Connect(std::weak_ptr<void>(loading), [flag] { flag->SetValue(true); });
        // Progress returns to zero at the end, so that the next load does not begin with the bar
        // of the last one.
        controller->LoadingFinished().Connect(std::weak_ptr<void>(loading), [flag, amount] {
            flag->SetValue(false);
            amount->SetValue(0.0f);
        });
        controller->ProgressChanged().Connect(std::weak_ptr<void>(progress),
                                              [amount](float value) { amount->SetValue(value); });
    }

    // The token must exist before the selection is made, because the selection keeps a weak
    // reference to it.
    auto [targetList, token] = getTypeErasedTargetListReporter(viewController);
    const std::shared_ptr<Controller::Param<Box>> selection = getCurrentlySelectedTargetController(viewController, token);

    TargetListDefinition d;
    d.selection = selection;
    // The list itself never shows as loading. Work of the reference controller appears through
    // isAdding and addProgress below.
    d.isLoading = std::make_shared<Controller::ValueReporter_detail::ConstantValueReporter<bool>>(false);
    d.title = std::make_shared<Controller::ValueReporter_detail::ConstantValueReporter<std::string>>("Target");
    d.itemDefinitionGetter = targetItemDefinitionGetter(viewController);
    d.onDelete = getRemoveHandler(viewController, context);
    d.onAdd = getAddHandler(frame, context);
    d.items = targetList;
    d.onReset = [] {};
    d.buttonActiveColor = Glass::Color::FromRGB(0x2F3948, 1.0f);
    d.listHeaderView = std::move(pendingReferenceContainer);
    // The handler gets the same parameter as d.selection, converted to a weak pointer, so a rename
    // updates the row the list shows as selected.
    d.onRename = makeRenameHandler(context, selection);
    d.itemHoverBackground = gradient("linear-gradient(90.00deg,#2C333D 0.00%,#1E252F 0.95%,#151A22 0 1.00%);");
    d.itemSelectedBackground = gradient("linear-gradient(90.00deg,#0D4A54 0.00%,#0D4A54 0.95%,#0D4A54 0 1.00%);");
    d.headerBackground = Glass::ColorOrGradient(Glass::Color(0.0f, 0.0f, 0.0f, 0.0f));
    d.borderColor = Glass::Color::FromRGB(0x2F3941, 1.0f);
    d.leadingViewDirection = Glass::FlexDirection::Column;
    d.middleView = makeMiddleContainer(viewController, context);
    d.itemFontPath = "UI/fonts/Roboto-Regular.ttf";
    d.itemFontSize = 13.0f;
    d.titleFontPath = "UI/fonts/Roboto-Bold.ttf";
    d.titleFontSize = 16.0f;
    d.itemHeight = 43.0f;
    d.deleteButtonImage = "UI/png/TargetList/trash-reference";
    d.deleteButtonHasActiveImage = true;
    d.deleteButtonHasHoverImage = true;
    d.scrollHandleColor = Glass::Color::FromRGB(0x2F3941, 1.0f);
    d.isAdding = loading;
    d.addProgress = progress;
    d.addButtonPlacement = 0;
    d.addButtonImage = "UI/png/TargetList/add-reference";
    d.addButtonHasActiveImage = true;
    d.addButtonHasHoverImage = true;
    d.addButtonRightMargin = 2.0f;

    // The definition is moved from here on, so all its fields have to be set above this line.
    const std::shared_ptr<Glass::Pane> pane = RodedoUI::TargetList::CreateTargetList(*canvas, std::move(d));

    Glass::SetProperty<Flex::Width>(*pane, Points(210.0f));
    setEdges(*pane, 10.0f, 10.0f, 10.0f, 10.0f);
    Glass::SetProperty<Glass::PaneProperties::BorderWidth>(*pane, 1.0f);
    Glass::SetProperty<Glass::PaneProperties::CornerRadius>(*pane, Glass::Private::Float4Dim(10.0f));
    Glass::SetProperty<Glass::FlexContainerProperties::Overflow>(*pane, Glass::Overflow::Hidden);
    Glass::SetProperty<Glass::PaneProperties::BackgroundColor>(
        *pane, gradient("linear-gradient(180.00deg,#161F28 0.00%,#161F28 100.00%);)"));
    Glass::SetProperty<Glass::PaneProperties::BorderColor>(*pane, Glass::Color::FromRGB(0x2F3941, 1.0f));
    // Has to come after CreateTargetList, since it looks for the delete button in the finished
    // header.
    addBlenderToggle(*pane, context);

    using WithDependencies = std::pair<std::shared_ptr<Glass::Pane>, LifetimeDependencies>;
    // The aliasing constructor below makes a pointer that addresses the pane but owns this pair.
    // Members are destroyed in reverse order, so the dependencies, token included, are let go
    // before the pane's reference.
    auto first = std::make_shared<WithDependencies>(
        pane, LifetimeDependencies{std::move(targetList), std::move(token), std::move(loading), std::move(progress)});
    std::shared_ptr<Glass::Pane> owned(first, pane.get());

    std::shared_ptr<UI::SimpleTimer> timer;
    if (controller) {
        // The timer goes before the pane, so the plain pointer never outlives it.
        Glass::Pane* shown = pane.get();
        // Refreshes the collection every 2000 ms, but only while the pane is in a window; a pane
        // that is detached skips the work and the timer keeps running.
        timer = std::make_shared<UI::SimpleTimer>(
            [collection = controller->GetCollection(), shown] {
                if (shown->GetWindow().lock())
                    collection->Refresh();
            },
            kRefreshPeriodMs, canvas->GetUICodeToken(), 0);
    }
    using WithTimer = std::pair<std::shared_ptr<Glass::Pane>, std::shared_ptr<UI::SimpleTimer>>;
    // The same technique once more, with the timer as second member so that it is destroyed first.
    // Releasing the last copy of the returned pointer drops the timer, then the dependencies, then
    // the pane. Callers have to keep this pointer, or a copy of it, for as long as the pane is to
    // work.
    auto second = std::make_shared<WithTimer>(std::move(owned), std::move(timer));
    return std::shared_ptr<Glass::Pane>(second, pane.get());
}

// The entry point for a plug-in context. It returns null without a frame, a reference controller
// or a view controller of the target list kind, so the caller must check the result.
std::shared_ptr<Glass::Pane> MakeTargetPaneForContext(UI::Frame* frame, Context::PlumblineContextBase* context)
{
    Controller::ReferenceController* controller = referenceControllerOf(context);
    auto* targetList = context ? dynamic_cast<Controller::PlumblineTargetList*>(context->GetViewController()) : nullptr;
    if (!frame || !controller || !targetList)
        return nullptr;
    // Taken once and captured as a plain pointer by both actions, so the value tree must live as
    // long as the strip.
    const Controller::KeyValueCoding* valueTree = context->GetValueTree().get();
    // The strip is made first because it is moved into the list's definition as its header view.
    // It keeps plain pointers to the controller's reporter and name parameter, which therefore
    // must outlive the pane.
    std::shared_ptr<Glass::View> pending = CreatePendingReferencePane(
        controller->GetPendingReference().get(), controller->GetPendingReferenceName().get(),
        [controller, valueTree] { controller->CancelPendingReferenceFromPane(valueTree); },
        [controller, valueTree] { controller->SavePendingReferenceFromPane(valueTree); });
    return MakeTargetListForPlumbline(frame, &targetList->GetViewController(), context, std::move(pending));
}

} // namespace Plumbline
