/*
 * Shows a hierarchy one directory at a time, with a clickable path on top and a scrolling list
 * below. The state sits in parameters for the current path, the selected leaf and the modified
 * flag, plus a listing that the path's storage supplies. Init builds the views and connects them
 * to these parameters, so clicks and setters just write a value and the header or list is built
 * anew from it. A click on a leaf goes to the selection delegate, and the selection comes back
 * through the delegate's reporters. Properties may be set before Init, when there are no views yet
 * to update.
 */
#include "editor/devtools/HierarchyBrowser.h"
#include "editor/devtools/detail/Placeholder.h"

#include "controller/AppliedFunctionValueReporter.h"
#include "controller/Param.h"
#include "controller/ParamMemoryStorage.h"
#include "controller/Properties/PropertySerializer.h"
#include "glass/controls/Button.h"
#include "glass/controls/ButtonProperties.h"
#include "glass/controls/CurrentPathStorage.h"
#include "glass/controls/ImagePropertyType.h"
#include "glass/controls/PrimitiveButton.h"
#include "glass/controls/PrimitiveImageView.h"
#include "glass/controls/ScrollView.h"
#include "glass/core/Flex.h"
#include "glass/core/Pane.h"
#include "glass/core/PropertyTypeData.h"
#include "glass/core/ViewProperties.h"
#include "glass/draw/Image.h"

#include <fmt/format.h>

#include <utility>

namespace GlassAudio {

HierarchySelectionDelegate::~HierarchySelectionDelegate() = default;

namespace {

// The list's scroll handle: its width and its distance from the pane's right edge.
constexpr float kHandleWidth = 4.0f;
constexpr float kHandleMargin = 3.0f;

namespace HBP = HierarchyBrowserProperties;
namespace BP = Glass::ButtonProperties;
using Glass::Color;
using Glass::ColorOrGradient;
using PrimitiveButton = Glass::Primitive::Button;
using M = PrimitiveButton::Mode;
using S = PrimitiveButton::State;
using Registration = Glass::Private::GlobalPropertyData::RegistrationInfo;
using Selection = std::optional<XqBase::Hierarchy::LeafPath>;
using Listing = Glass::CurrentPathStorage::Listing;

// Neither type has a text: layouts and style sheets can never name a provider or a delegate.
template <class PT> Registration ObjectRegistration()
{
    // Both text conversions answer none. The value type is still registered for connections to
    // value reporters.
    Registration info;
    info.SetToTextFunction([](const boost::any&, const boost::any&) -> boost::optional<std::string> { return boost::none; })
        .SetFromTextFunction([](const std::string&, const boost::any&)
                                 -> boost::optional<Util::PropertyDeserializationResult> { return boost::none; })
        .template SetTypeForValueReporterConnection<typename PT::ValueType>();
    return info;
}

Glass::Image LoadImage(const char* path, std::optional<Color> tint)
{
    // The tint given here replaces the image's own, and nullopt leaves it without one. The back
    // arrow is loaded that way because refreshHeader tints a copy of it for each button mode.
    Glass::Image image(Glass::Resource::Path{path}, Glass::ImageLoadMode::Raster);
    image.tint = tint;
    return image;
}

std::vector<M> AllModes()
{
    // The modes that the styling loops run over. A mode left out here would keep the button's
    // default look in the rows.
    return {M::Normal{}, M::Hover{}, M::Pressed{}, M::HoverPressed{}};
}

} // namespace

void RegisterDevToolsPropertyTypes()
{
    // The initialiser of a local static runs once, so every browser can call this and the table
    // gets its entries a single time. The returned true just gives the static a value to hold.
    static const bool registered = [] {
        Glass::RegisterControlsPropertyTypes();
        auto& table = Glass::Private::GlobalPropertyData::GetPropertyTypeDataMap();
        Glass::Private::GlobalPropertyData::detail::AddEntry(table, HierarchyProviderPropertyType::TypeName(),
                                                             &ObjectRegistration<HierarchyProviderPropertyType>);
        Glass::Private::GlobalPropertyData::detail::AddEntry(
            table, HierarchySelectionDelegatePropertyType::TypeName(),
            &ObjectRegistration<HierarchySelectionDelegatePropertyType>);
        return true;
    }();
    (void)registered;
}

// The browser's state and views. The order of the members matters: storage is created first, then
// currentPath takes ownership of it, and listing is fetched through the raw pointer. The listing
// parameter belongs to the storage, so both pointers are good for as long as currentPath lives.
struct HierarchyBrowser::Impl {
    Impl()
        : storage(new Glass::CurrentPathStorage), currentPath(std::unique_ptr<Glass::CurrentPathStorage>(storage)),
          selectedLeaf(Controller::MakeParamMemoryStorage<Selection>(Selection())),
          modified(Controller::MakeParamMemoryStorage<bool>(false)), listing(&storage->GetListingParam()),
          separator(LoadImage("UI/png/kvctool/arrow-right-small.png", Color{0.75f, 0.75f, 0.75f, 1.0f})),
          back(LoadImage("UI/png/kvctool/back-arrow.png", std::nullopt)),
          folder(LoadImage("UI/png/kvctool/folder.png", Color{1.0f, 1.0f, 1.0f, 1.0f})),
          chevron(LoadImage("UI/png/kvctool/chevron-right.png", std::nullopt))
    {
    }

    // Owned by the current-path parameter.
    Glass::CurrentPathStorage* storage;
    // No value means that no directory is shown, and both header and list stay empty. An empty
    // path is something else: the root.
    Controller::Param<DirectoryPath> currentPath;
    // A mirror of the delegate's selection, written when a delegate is set or reports a change. A
    // click on a leaf does not write it directly.
    Controller::Param<Selection> selectedLeaf;
    Controller::Param<bool> modified;
    // Holds the connections to the present delegate apart from the browser's own, so that they can
    // end when the delegate is replaced. It is declared after the parameters its handlers write
    // and is therefore destroyed before them.
    std::optional<Trackable> delegateConnections;
    Controller::Param<Listing>* listing;
    // The views are null until Init has made them, which is why the refresh methods and several
    // didSet handlers check for them.
    std::shared_ptr<Glass::FlexView> header;
    std::shared_ptr<Glass::View> content;
    std::shared_ptr<Glass::ScrollView> scrollView;
    std::shared_ptr<Glass::Pane> pane;
    // Loaded once with the browser and reused at each refresh, which builds all buttons anew.
    Glass::Image separator;
    Glass::Image back;
    Glass::Image folder;
    Glass::Image chevron;
};

HierarchyBrowser::HierarchyBrowser(MVTag tag, const Rect& frame) : FlexView(tag, frame), Glass::HasProperties<HierarchyBrowser, HierarchyBrowserProperties::List>(this)
{
    RegisterDevToolsPropertyTypes();
    // Must exist before a property is written: didSet for the provider and for the delegate use it
    // without a check.
    m_impl = std::make_unique<Impl>();
}

HierarchyBrowser::~HierarchyBrowser() = default;

void HierarchyBrowser::Init()
{
    // Every connection below ends with the browser; a browser that is not shared cannot be one.
    const std::shared_ptr<View> self = shared_from_this();
    const Trackable& tracker = GetTrackable();
    Impl& impl = *m_impl;
    GetFlex().SetFlexDirection(Glass::FlexDirection::Column);

    (void)impl.selectedLeaf.GetValueChangedSignal().Connect(tracker, [this](const Selection& selection) {
        // A new selection takes the browser to the leaf's directory: leaf "C" in A/B shows A/B.
        // Clearing the selection leaves the directory as it is.
        if (selection)
            m_impl->currentPath.SetValue(DirectoryPath(selection->path));
    });

    impl.header = Glass::View::Make<Glass::FlexView>(Detail::kPlaceholder);
    {
        Glass::Flex& flex = impl.header->GetFlex();
        flex.SetFlexDirection(Glass::FlexDirection::Row);
        flex.SetHeight(GetPropertyValue<HBP::HeaderHeight>());
        flex.SetPadding(Glass::FlexEdge::Left, 11.0f);
        flex.SetMargin(Glass::FlexEdge::Top, GetPropertyValue<HBP::HeaderTopMargin>());
        flex.SetMargin(Glass::FlexEdge::Bottom, GetPropertyValue<HBP::HeaderBottomMargin>());
        // The header neither grows nor shrinks, so it keeps its set height and the pane below
        // takes up the rest.
        flex.SetFlexGrow(0.0f);
        flex.SetFlexShrink(0.0f);
        flex.SetAlignItems(Glass::FlexAlignment::Center);
    }
    Controller::ValueReporter_detail::hookUpValueReportersTrackable(
        tracker, [this](const DirectoryPath&) { refreshHeader(); }, &impl.currentPath);
    // Fills the header for the present path; from here on the connection above follows the
    // changes.
    refreshHeader();
    AddChild(impl.header);

    impl.content = Glass::View::Make<Glass::View>(Detail::kPlaceholder);
    // The rows depend on all four values, so a change to one of them builds the whole list again.
    // The handler ignores its arguments because refreshItemList reads the parameters itself.
    Controller::ValueReporter_detail::hookUpValueReportersTrackable(
        tracker, [this](const DirectoryPath&, const Listing&, const Selection&, bool) { refreshItemList(); },
        &impl.currentPath, static_cast<Controller::ValueReporter<Listing>*>(impl.listing), &impl.selectedLeaf,
        &impl.modified);
    refreshItemList();
    impl.content->GetFlex().SetFlexDirection(Glass::FlexDirection::Column);
    impl.content->GetFlex().SetMargin(Glass::FlexEdge::Top, 2.0f);

    impl.scrollView = Glass::View::Make<Glass::ScrollView>(Detail::kPlaceholder);
    impl.scrollView->SetContentView(impl.content);
    // The list takes the height that is left inside the pane.
    impl.scrollView->GetFlex().SetFlexGrow(1.0f);
    Glass::SetProperty<Glass::ScrollViewProperties::HandleWidth>(*impl.scrollView, kHandleWidth);
    Glass::SetProperty<Glass::ScrollViewProperties::HandleColor>(*impl.scrollView,
                                                                GetPropertyValue<HBP::ScrollBarColor>());
    Glass::SetProperty<Glass::ScrollViewProperties::HandleMargin>(*impl.scrollView, kHandleMargin);
    // A new directory is shown from its start.
    (void)impl.currentPath.GetValueChangedSignal().Connect(tracker, [this](const DirectoryPath&) {
        Glass::ScrollView& scroll = *m_impl->scrollView;
        // The layout is brought up to date before the position is reset, so that the reset works
        // with current sizes rather than those of the rows just removed.
        scroll.LayoutIfNeeded();
        scroll.ResetScrollPosition();
    });

    impl.pane = Glass::View::Make<Glass::Pane>(Detail::kPlaceholder);
    Glass::SetProperty<Glass::PaneProperties::BorderColor>(*impl.pane, Color{0.5f, 0.5f, 0.5f, 1.0f});
    Glass::SetProperty<Glass::PaneProperties::BorderWidth>(*impl.pane, 1.0f);
    // Padding as wide as the border keeps the scroll view from covering it.
    impl.pane->GetFlex().SetPadding(Glass::FlexEdge::All, 1.0f);
    impl.pane->GetFlex().SetFlexGrow(1.0f);
    impl.pane->AddChild(impl.scrollView);
    AddChild(impl.pane);
}

HierarchyBrowser::DirectoryPath HierarchyBrowser::GetCurrentDirectory() const
{
    return m_impl->currentPath.GetValue();
}

void HierarchyBrowser::SetCurrentDirectory(DirectoryPath path)
{
    // Takes the same way as a click in the header or on a folder: the parameter's change rebuilds
    // both views. The selection is left alone, so a selected leaf may lie in a directory that is
    // not shown.
    m_impl->currentPath.SetValue(path);
}

std::optional<XqBase::Hierarchy::LeafPath> HierarchyBrowser::GetSelectedLeaf() const
{
    return m_impl->selectedLeaf.GetValue();
}

bool HierarchyBrowser::IsSelectionModified() const
{
    return m_impl->modified.GetValue();
}

const std::shared_ptr<Glass::FlexView>& HierarchyBrowser::GetHeader() const
{
    // Null before Init, like the list, the scroll view and the pane below.
    return m_impl->header;
}

const std::shared_ptr<Glass::View>& HierarchyBrowser::GetList() const
{
    return m_impl->content;
}

const std::shared_ptr<Glass::ScrollView>& HierarchyBrowser::GetScrollView() const
{
    return m_impl->scrollView;
}

const std::shared_ptr<Glass::Pane>& HierarchyBrowser::GetPane() const
{
    return m_impl->pane;
}

// Builds the header anew from the current path: a back button when below the root, the root's
// name, then an arrow and a name for each directory. Before Init it does nothing, and without a
// path it leaves the header empty.
void HierarchyBrowser::refreshHeader()
{
    Impl& impl = *m_impl;
    if (!impl.header)
        return;
    for (const std::shared_ptr<View>& child : impl.header->GetChildren())
        child->RemoveFromParent();
    const DirectoryPath path = impl.currentPath.GetValue();
    if (!path)
        return;
    const Color unselected = GetPropertyValue<HBP::HeaderButtonUnselectedColor>();
    const Color hover = GetPropertyValue<HBP::HeaderButtonHoverColor>();
    const Color selected = GetPropertyValue<HBP::HeaderButtonSelectedColor>();
    const Glass::Typeface font = GetPropertyValue<HBP::HierarchyBrowserHeaderFont>();
    const Glass::Typeface currentFont = GetPropertyValue<HBP::HierarchyBrowserCurrentDirectoryHeaderFont>();
    // Makes the click action for a target directory. The target is kept by value because the
    // action runs long after this method and its local path are gone.
    const auto goTo = [this](XqBase::Hierarchy::DirectoryPath target) {
        return [this, target = std::move(target)] { m_impl->currentPath.SetValue(DirectoryPath(target)); };
    };
    const auto styleHeaderButton = [&](Glass::Button& button, const Glass::Typeface& typeface, bool isSelected) {
        Glass::SetProperty<BP::Font>(button, typeface);
        Glass::SetProperty<BP::Padding>(button, 0.0f);
        Glass::SetProperty<BP::TextTruncation>(button, Glass::TextTruncationMode::EllipsizeEnd);
        BP::SetFamily<BP::BackgroundColor>(button, std::nullopt);
        // The current directory has one text colour for all modes, so hovering over it changes
        // nothing.
        if (isSelected) {
            BP::SetFamily<BP::TextColor>(button, selected);
            return;
        }
        Glass::SetProperty<BP::TextColor<M::Normal, S::Inactive>>(button, unselected);
        Glass::SetProperty<BP::TextColor<M::Hover, S::Inactive>>(button, hover);
        Glass::SetProperty<BP::TextColor<M::Pressed, S::Inactive>>(button, unselected);
        Glass::SetProperty<BP::TextColor<M::HoverPressed, S::Inactive>>(button, selected);
    };
    const auto makeHeaderButton = [&](const std::string& name, std::optional<std::function<void()>> action,
                                      bool isCurrent) {
        auto button = Glass::View::Make<Glass::Button>(Detail::kPlaceholder);
        Glass::SetProperty<BP::Text>(*button, name);
        Glass::SetProperty<Glass::AccessibilityProperties::Name>(*button, name);
        Glass::SetProperty<Glass::ToolTipProperties::ToolTip>(*button,
                                                              fmt::format("Navigates to the {} directory.", name));
        // Without an action the button gets no interaction. This is how the last name of the path
        // is shown but leads nowhere.
        if (action)
            Glass::SetProperty<BP::Interaction>(
                *button, Glass::ButtonInteraction(Glass::ButtonInteraction::PushButton{std::move(*action)}));
        styleHeaderButton(*button, isCurrent ? currentFont : font, isCurrent);
        impl.header->AddChild(button);
    };

    // The root has no parent. The check also protects the path->end() - 1 below, which needs at
    // least one element.
    if (!path->empty()) {
        auto backButton = Glass::View::Make<PrimitiveButton>(Detail::kPlaceholder);
        PrimitiveButton& b = *backButton;
        // The arrow's tint follows the same scheme as the text of the header buttons that are not
        // current.
        const struct {
            M mode;
            Color tint;
        } looks[] = {{M::Normal{}, unselected}, {M::Hover{}, hover}, {M::Pressed{}, unselected}, {M::HoverPressed{}, selected}};
        // Clears the background for each mode in both states, eight settings in all, so that just
        // the arrow is seen.
        for (const M& mode : AllModes()) {
            b.SetBackgroundColor(std::nullopt, mode, S::Active{});
            b.SetBackgroundColor(std::nullopt, mode, S::Inactive{});
        }
        for (const auto& look : looks) {
            // A copy, so the tint of one mode does not reach the shared image or the next mode.
            Glass::Image image = impl.back;
            image.tint = look.tint;
            b.SetImage(image, look.mode, S::Inactive{});
        }
        Glass::Flex& flex = b.GetFlex();
        flex.SetPadding(Glass::FlexEdge::All, 0.0f);
        flex.SetPadding(Glass::FlexEdge::Top, 1.0f);
        flex.SetMargin(Glass::FlexEdge::Right, 6.0f);
        // In a narrow header the names are cut short with an ellipsis while the arrow keeps its
        // size.
        flex.SetFlexShrink(0.0f);
        b.SetAccessibilityName("Back");
        b.SetToolTip("Navigates to the parent directory.");
        PrimitiveButton::Handlers handlers;
        // The path without its last element: A/B/C goes back to A/B, and A goes back to the root.
        handlers.onClick = goTo(XqBase::Hierarchy::DirectoryPath(path->begin(), path->end() - 1));
        b.SetHandlers(std::move(handlers));
        impl.header->AddChild(backButton);
    }

    const std::string rootName = GetPropertyValue<HBP::RootFolderName>();
    // The root button keeps its action even when the root is shown, unlike the last name of a
    // longer path.
    makeHeaderButton(rootName, goTo(XqBase::Hierarchy::DirectoryPath()), path->empty());

    // For the path A/B/C the header reads root, A, B, C. The button for i = 0 leads to A, the one
    // for i = 1 to A/B, and the one for i = 2 is the current directory and has no action.
    for (std::size_t i = 0; i < path->size(); ++i) {
        auto separator = Glass::View::Make<Glass::View>(Detail::kPlaceholder);
        separator->GetFlex().SetMargin(Glass::FlexEdge::Top, 2.0f);
        auto arrow = Glass::View::Make<Glass::Primitive::ImageView>(Detail::kPlaceholder);
        arrow->SetImage(impl.separator);
        arrow->GetFlex().SetMargin(Glass::FlexEdge::Left, 2.0f);
        arrow->GetFlex().SetMargin(Glass::FlexEdge::Right, 2.0f);
        arrow->GetFlex().SetFlexShrink(0.0f);
        separator->AddChild(arrow);
        impl.header->AddChild(separator);

        const bool last = i + 1 == path->size();
        std::optional<std::function<void()>> action;
        if (!last)
            action = goTo(XqBase::Hierarchy::DirectoryPath(path->begin(), path->begin() + static_cast<std::ptrdiff_t>(i) + 1));
        makeHeaderButton((*path)[i], std::move(action), last);
    }
}

// Builds the list anew with one button per item of the listing. The values are read into locals
// first, so all rows are made from the same state. The list ends up empty when there is no path or
// no listing, for instance while no directory is chosen.
void HierarchyBrowser::refreshItemList()
{
    Impl& impl = *m_impl;
    if (!impl.content)
        return;
    const DirectoryPath path = impl.currentPath.GetValue();
    const Listing listing = impl.listing->GetValue();
    const Selection selection = impl.selectedLeaf.GetValue();
    const bool modified = impl.modified.GetValue();
    for (const std::shared_ptr<View>& child : impl.content->GetChildren())
        child->RemoveFromParent();
    if (!path || !listing)
        return;

    // The looks are read once for all rows; a changed property reaches the rows through the
    // rebuild its didSet asks for.
    const float itemHeight = GetPropertyValue<HBP::ItemHeight>();
    const std::optional<Color> textColor = GetPropertyValue<HBP::HierarchyButtonTextColor>();
    const std::optional<ColorOrGradient> hoverColor = GetPropertyValue<HBP::HierarchyButtonHoverColor>();
    const std::optional<ColorOrGradient> selectedColor = GetPropertyValue<HBP::HierarchyButtonSelectedColor>();
    const std::optional<Color> modifiedColor = GetPropertyValue<HBP::HierarchyButtonModifiedColor>();
    // Backgrounds take a colour or a gradient, so the plain colour is converted; without a
    // modified colour there is no background either.
    const std::optional<ColorOrGradient> modifiedBackground =
        modifiedColor ? std::optional<ColorOrGradient>(ColorOrGradient(*modifiedColor)) : std::nullopt;
    const Glass::Typeface menuFont = GetPropertyValue<HBP::HierarchyMenuFont>();

    // Gives a row the look shared by leaves and directories. It sets all paddings to 0, so the
    // caller must set its own left and right paddings after this call.
    const auto styleRow = [&](PrimitiveButton& row, const Glass::Typeface& font, bool isSelected, bool isModified) {
        Glass::Flex& flex = row.GetFlex();
        flex.SetPadding(Glass::FlexEdge::All, 0.0f);
        flex.SetJustifyContent(Glass::JustifyContent::FlexStart);
        row.SetTextPosition(Glass::Primitive::ButtonTextPosition::Right);
        flex.SetAlignItems(Glass::FlexAlignment::Baseline);
        row.SetFont(font);
        row.SetTextTruncation(Glass::TextTruncationMode::EllipsizeEnd);
        // A truncated name is narrower than its label; centred, it would start right of the others.
        row.GetLabel()->SetAlignment(Glass::Alignment::LEFT);
        flex.SetHeight(itemHeight);
        row.SetCornerRadius(Glass::Private::Float4Dim(0.0f));
        for (const M& mode : AllModes())
            row.SetTextColor(textColor, mode, S::Inactive{});
        // A selected row has the same background with and without the pointer over it, and the
        // modified colour takes precedence over the selected one. Any other row has no background
        // until the pointer is over it.
        std::optional<ColorOrGradient> normal, hovered;
        if (isSelected && isModified)
            normal = hovered = modifiedBackground;
        else if (isSelected)
            normal = hovered = selectedColor;
        else
            hovered = hoverColor;
        row.SetBackgroundColor(normal, M::Normal{}, S::Inactive{});
        row.SetBackgroundColor(hovered, M::Hover{}, S::Inactive{});
        // Pressed without hover shows no background; the highlight returns with HoverPressed.
        row.SetBackgroundColor(std::nullopt, M::Pressed{}, S::Inactive{});
        row.SetBackgroundColor(selectedColor, M::HoverPressed{}, S::Inactive{});
        row.SetBackgroundColor(selectedColor, M::HoverPressed{}, S::Active{});
    };

    for (const XqBase::Hierarchy::Item& item : *listing) {
        auto row = Glass::View::Make<PrimitiveButton>(Detail::kPlaceholder);
        PrimitiveButton& b = *row;
        if (const auto* leaf = boost::get<XqBase::Hierarchy::Leaf>(&item)) {
            XqBase::Hierarchy::LeafPath leafPath{*path, leaf->name};
            // Compares the directory as well as the name, so a leaf "Warm" in A is not marked when
            // the "Warm" in B is selected.
            const bool isSelected = selection && *selection == leafPath;
            // The flag concerns the selected leaf alone; the other rows ignore it.
            const bool showModified = isSelected && modified;
            // A modified "Warm" is shown as "*Warm", in the tool tip and the accessibility name
            // too. The star is not part of leafPath, so the delegate still gets the plain name.
            const std::string text = showModified ? "*" + leaf->name : leaf->name;
            const Glass::Typeface font = showModified ? GetPropertyValue<HBP::HierarchyMenuFontItalic>() : menuFont;
            b.SetText(text);
            b.SetAccessibilityName(text);
            b.SetToolTip(fmt::format("Selects {}.", text));
            styleRow(b, font, isSelected, showModified);
            // Lines the leaf names up with the directory names, which start after a 10 pixel
            // padding, the folder image and a 5 pixel gap. With an image 16 wide that is 31.
            b.GetFlex().SetPadding(Glass::FlexEdge::Left, impl.folder.size.width + 10.0f + 5.0f);
            // A long folder shows the scroll handle over the rows' right end; names stop before it.
            b.GetFlex().SetPadding(Glass::FlexEdge::Right, kHandleWidth + kHandleMargin + 2.0f);
            // A click on the leaf that is selected and unmodified has nothing to do, so it gets no
            // handler. A modified one keeps its handler, and a click asks the delegate to select
            // it again.
            if (!isSelected || modified) {
                PrimitiveButton::Handlers handlers;
                handlers.onClick = [this, leafPath = std::move(leafPath)] {
                    // The delegate is looked up at the click, so one set after the row was made is
                    // the one asked. The local shared pointer keeps it alive through Select, even
                    // if the property changes meanwhile.
                    if (const std::shared_ptr<HierarchySelectionDelegate> delegate =
                            GetPropertyValue<HBP::SelectionDelegate>())
                        delegate->Select(leafPath);
                };
                b.SetHandlers(std::move(handlers));
            }
        } else {
            // What is not a leaf has to be a directory: this form of boost::get throws
            // boost::bad_get for another alternative, so a new kind of item needs a branch of its
            // own.
            const std::string& name = boost::get<XqBase::Hierarchy::Directory>(item).name;
            XqBase::Hierarchy::DirectoryPath target = *path;
            target.push_back(name);
            // Directories are never drawn as selected or modified, even when the selected leaf
            // lies inside them.
            styleRow(b, menuFont, false, false);
            b.SetImage(impl.folder, M::Normal{}, S::Inactive{});
            b.GetFlex().SetPadding(Glass::FlexEdge::Left, 10.0f);
            // Room for the chevron, so a long name is truncated before it instead of running under it.
            b.GetFlex().SetPadding(Glass::FlexEdge::Right, 12.0f + impl.chevron.size.width + 4.0f);
            // The same gap that the left padding of the leaves allows for; change the two
            // together.
            b.SetTextImageSpacing(5.0f);
            b.UpdateLabel();
            b.SetText(name);
            b.SetAccessibilityName(fmt::format("{} Directory", name));
            b.SetToolTip(fmt::format("Navigates to the {} directory.", name));
            auto chevron = Glass::View::Make<Glass::Primitive::ImageView>(Detail::kPlaceholder);
            chevron->SetImage(impl.chevron);
            // Absolute, so the chevron stays out of the flow of image and label and keeps 12
            // pixels from the right edge. With a chevron 8 wide the padding above is 12 + 8 + 4 =
            // 24, which leaves 4 pixels between it and the name.
            chevron->GetFlex().SetFlexPosition(Glass::FlexPosition::Absolute);
            chevron->GetFlex().SetPosition(Glass::FlexEdge::Right, 12.0f);
            b.AddChild(chevron);
            PrimitiveButton::Handlers handlers;
            // Writing the path is all a folder click does; the connections made in Init bring the
            // header, the list and the scroll position up to date.
            handlers.onClick = [this, target = std::move(target)] {
                m_impl->currentPath.SetValue(DirectoryPath(target));
            };
            b.SetHandlers(std::move(handlers));
        }
        impl.content->AddChild(row);
    }
}

void HierarchyBrowser::didSet(HBP::HierarchyProvider)
{
    // The storage owns the listing, so a new provider takes effect through it; rows follow when
    // the listing parameter changes.
    m_impl->storage->SetProvider(GetPropertyValue<HBP::HierarchyProvider>());
}

void HierarchyBrowser::didSet(HBP::SelectionDelegate)
{
    Impl& impl = *m_impl;
    // The old delegate's connections end first, so it can no longer write the selection or the
    // flag while the new one is taken over.
    impl.delegateConnections.reset();
    const std::shared_ptr<HierarchySelectionDelegate> delegate = GetPropertyValue<HBP::SelectionDelegate>();
    if (!delegate) {
        // Without a delegate nothing is selected, but the current directory stays.
        impl.selectedLeaf.SetValue(Selection());
        impl.modified.SetValue(false);
        return;
    }
    impl.delegateConnections.emplace();
    Controller::ValueReporter<Selection>& selection = delegate->GetSelection();
    Controller::ValueReporter_detail::hookUpValueReportersTrackable(
        *impl.delegateConnections, [this](const Selection& value) { m_impl->selectedLeaf.SetValue(value); },
        &selection);
    // The connection reports changes, so the present value is copied here. If the delegate already
    // has a selection, this also moves the browser to that leaf's directory.
    impl.selectedLeaf.SetValue(selection.GetValue());
    // A delegate may have no modified reporter. The flag is then written as false, or the value
    // from the delegate before would remain.
    if (Controller::ValueReporter<bool>* modified = delegate->GetModifiedReporter()) {
        Controller::ValueReporter_detail::hookUpValueReportersTrackable(
            *impl.delegateConnections, [this](bool value) { m_impl->modified.SetValue(value); }, modified);
        impl.modified.SetValue(modified->GetValue());
    } else {
        impl.modified.SetValue(false);
    }
}

void HierarchyBrowser::didSet(HBP::RootFolderName)
{
    // The name and the colours are put into the buttons when these are made, so a change needs a
    // new header. Before Init this has no effect, and Init reads the property then.
    refreshHeader();
}

void HierarchyBrowser::didSet(HBP::HeaderButtonUnselectedColor)
{
    refreshHeader();
}

void HierarchyBrowser::didSet(HBP::HeaderButtonHoverColor)
{
    refreshHeader();
}

void HierarchyBrowser::didSet(HBP::HeaderButtonSelectedColor)
{
    refreshHeader();
}

void HierarchyBrowser::didSet(HBP::ItemHeight)
{
    // Row height and colours are likewise fixed when a row is made, so the whole list is built
    // again; before Init the call returns at once.
    refreshItemList();
}

void HierarchyBrowser::didSet(HBP::HierarchyButtonHoverColor)
{
    refreshItemList();
}

void HierarchyBrowser::didSet(HBP::HierarchyButtonSelectedColor)
{
    refreshItemList();
}

void HierarchyBrowser::didSet(HBP::HierarchyButtonModifiedColor)
{
    refreshItemList();
}

void HierarchyBrowser::didSet(HBP::HierarchyButtonTextColor)
{
    refreshItemList();
}

void HierarchyBrowser::didSet(HBP::HeaderHeight)
{
    // A size or margin belongs to the header view itself, so it is set in place and the buttons
    // stay. Init reads the same property when it makes the header, which covers a value set
    // earlier.
    if (m_impl->header)
        m_impl->header->GetFlex().SetHeight(GetPropertyValue<HBP::HeaderHeight>());
}

void HierarchyBrowser::didSet(HBP::HeaderTopMargin)
{
    if (m_impl->header)
        m_impl->header->GetFlex().SetMargin(Glass::FlexEdge::Top, GetPropertyValue<HBP::HeaderTopMargin>());
}

void HierarchyBrowser::didSet(HBP::HeaderBottomMargin)
{
    if (m_impl->header)
        m_impl->header->GetFlex().SetMargin(Glass::FlexEdge::Bottom, GetPropertyValue<HBP::HeaderBottomMargin>());
}

void HierarchyBrowser::didSet(HBP::PaneBorderColor)
{
    if (m_impl->pane)
        Glass::SetProperty<Glass::PaneProperties::BorderColor>(*m_impl->pane, GetPropertyValue<HBP::PaneBorderColor>());
}

void HierarchyBrowser::didSet(HBP::ScrollBarColor)
{
    // A colour set before Init is not lost: Init reads the property when it makes the scroll view.
    if (m_impl->scrollView)
        Glass::SetProperty<Glass::ScrollViewProperties::HandleColor>(*m_impl->scrollView,
                                                                    GetPropertyValue<HBP::ScrollBarColor>());
}

} // namespace GlassAudio
