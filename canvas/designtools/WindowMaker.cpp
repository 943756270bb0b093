/*
 * Builds the tool window that picks a window class and a name, then asks the edited frame's design
 * mode to place such a window. The constructor creates the controls, fills them from the canvas's
 * factory and connects the signals; after that the work is done in the handlers. The combo box and
 * the example list both write selectedClassName and then call updateExampleSelection, which brings
 * the two views into step. parentInterface follows the design aid's selection, and the create
 * handler reads both values. Controls locked for a pending placement are released by the aid's
 * placement-finished signal.
 */
#include "canvas/designtools/WindowMaker.h"

#include "canvas/controls/ComboBox.h"
#include "canvas/controls/ComboBoxPopup.h"
#include "canvas/controls/SimplePushButton.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/DesignInterface.h"
#include "canvas/core/Frame.h"
#include "canvas/core/WindowFactory.h"
#include "canvas/design/Design.h"
#include "canvas/designtools/DesignAid.h"
#include "canvas/designtools/ExampleWindowItem.h"
#include "canvas/designtools/ToolSupport.h"
#include "canvas/native/HostWindow.h"
#include "canvas/native/PlatformSupport.h"
#include "canvas/widgets/ScrollView.h"
#include "canvas/widgets/SimpleEdit.h"
#include "canvas/widgets/Text.h"

namespace UI {

namespace {
// Red 204, green 204, blue 205.
constexpr std::uint32_t kMakerBackground = 0xFFCCCCCDu;
constexpr int kMinimumWidth = 300;
constexpr int kMinimumHeight = 150;

// A null frame, or a frame without a canvas, gives an empty list, which the constructor turns into
// its "no classes" state.
std::vector<XqCore::Private::String> RegisteredClassNames(Frame* frame)
{
    Canvas* canvas = frame ? frame->GetCanvas() : nullptr;
    // The factory keeps its classes in byte order of their names.
    return canvas ? canvas->GetWindowFactory().GetTypeNames() : std::vector<XqCore::Private::String>();
}
} // namespace

WindowMaker::WindowMaker(Frame* frame, DesignAid* aid)
    : Window(frame, nullptr, String("WindowMaker")), designAid(aid)
{
    parentText = new Text(frame, this, String("Parent Text"), String());
    parentText->SetColor(kToolBlack);
    parentText->SetPosition(5, 12);

    typeComboBox = new ComboBox(frame, this, String("Windows ComboBox"), String("Type: "), nullptr, {},
                                ComboBox::PopupFromOwner);
    typeComboBox->SetColor(kToolBlack);
    typeComboBox->SetGeometry(49, 30, 180, 18);
    typeComboBox->SetValue<unsigned int>(String("Label Color"), kToolBlack);
    if (typeComboBox->popupHostWindow)
        typeComboBox->SetPopup(new ComboBoxPopup(typeComboBox->popupHostWindow.get(), typeComboBox));

    const std::vector<String> names = RegisteredClassNames(frame);
    typeComboBox->SetItems(names);
    // The first row and selectedClassName are set together, so the combo box and the example list
    // start on the same class. With no classes the name stays empty and no row is selected.
    if (!names.empty()) {
        typeComboBox->SetSelection(XqCore::Private::checked_value<unsigned int>(0u));
        selectedClassName = names.front();
    }
    typeComboBox->itemChosen.Connect(&WindowMaker::onTypeSelected, this);

    scrollView = new ScrollView(frame, this, String("Window Scroll View"), ScrollView::VerticalStack,
                                ScrollView::AsNeeded);
    scrollView->SetBorderColor(XqCore::Private::checked_value<unsigned>(kToolBlack));

    // Inserting at the current item count appends: the first example goes to index 0, the second
    // to index 1. This keeps the examples in the same order as the rows of the combo box.
    for (const String& className : RegisteredClassNames(frame)) {
        String itemName("Example Item ");
        itemName += className;
        auto* item = new ExampleWindowItem(frame, scrollView, itemName, className);
        item->ClickedSignal.Connect(&WindowMaker::onExampleItemClicked, this);
        scrollView->InsertWindow(static_cast<int>(scrollView->GetItems().size()), item, Point{}, true);
        exampleItems.push_back(item);
    }
    // Marks the example of the first class, so it has to wait until the loop has filled
    // exampleItems.
    updateExampleSelection();

    nameEdit = new SimpleEdit(frame, this, String("Window Name Edit"), String());
    nameEdit->SetGeometry(49, 50, 180, 18);
    nameEdit->editCommitted.Connect(&WindowMaker::onNameEdited, this);

    auto* nameText = new Text(frame, this, String("Name Text"), String("Name:"));
    nameText->SetColor(kToolBlack);
    nameText->SetPosition(9, 52);

    createButton = new SimplePushButton(frame, this, String("Create Button"), String("Create"));
    createButton->SetGeometry(90, 80, 100, 20);
    createButton->Clicked.Connect(&WindowMaker::onCreateClicked, this);
    // No name has been entered yet; onNameEdited enables the button once a non-empty one is
    // committed.
    createButton->SetEnabled(false);

    openHostWindow();

    // The tool's own frame never enters live design mode.
    if (frame)
        if (auto* design = dynamic_cast<Design*>(frame->GetDesignObserver()))
            design->SetNever(true);

    if (frame) {
        frame->EnablePainting();
        frame->SetRootWindow(this);
        frame->SetBackgroundColor(XqCore::Private::checked_value<std::uint32_t>(kMakerBackground));
    }

    if (designAid) {
        designAid->SelectionChangedSignal().Connect(&WindowMaker::onDesignSelectionChanged, this);
        designAid->PlacementFinishedSignal().Connect(&WindowMaker::onPlacementFinished, this);
        designAid->WindowRemovedSignal().Connect(&WindowMaker::onWindowRemoved, this);
    }
    // The signal reports later changes only, so this call takes over what is already selected.
    // Without an aid it writes the no-parent text.
    onDesignSelectionChanged();

    // Has to follow onDesignSelectionChanged, which also writes parentText and would replace this
    // message.
    if (names.empty()) {
        parentText->SetText(String("No window factory classes have been registered."));
        SetToolTip(parentText, String("To create windows dynamically, you must register their classes with "
                                      "the window factory.\nSee Canvas/UI/WindowFactoryRegistration for an "
                                      "example of how to do this."));
        nameEdit->SetEnabled(false);
    }

    setFocusOrder();
}

WindowMaker::~WindowMaker() = default;

void WindowMaker::OnResized()
{
    // With the 300 x 150 client area the list is 280 x 35 at (10, 105), which leaves a margin of
    // 10 at the sides and the bottom. The null test covers a resize that comes before the
    // constructor has made the list.
    if (scrollView)
        scrollView->SetGeometry(10, 105, Width() - 20, Height() - 115);
}

void WindowMaker::openHostWindow()
{
    Frame* frame = GetFrame();
    // A frame hosted by another kind of window fails the cast and keeps its host untouched.
    auto* host = frame ? dynamic_cast<Native::HostWindow*>(frame->GetHostWindow()) : nullptr;
    if (!host)
        return;
    Canvas* canvas = frame->GetCanvas();
    // The host window of the canvas's active frame becomes the owner; without such a frame an
    // empty handle is passed.
    Frame* mainFrame = canvas ? canvas->GetActiveFrame() : nullptr;
    const auto owner = mainFrame ? static_cast<Native::NativeWindow>(mainFrame->GetHostWindowHandle())
                                 : Native::NativeWindow{};

    const Native::HostWindowStyle style = Native::ToolHostWindowStyle();
    // 300 x 150 at (250, 325), inclusive; converted at 96 dots per inch.
    const Rect client{250, 549, 325, 474};
    const Rect outer = Native::PlatformSupport::GetWindowRectForClientRect(client, false, style, nullptr);
    host->LoadGeometry(owner, String("Window Maker"), outer, false, style, false);
    // Raises only the minimum; the maximums are read back from the host and passed in again
    // unchanged.
    host->SetSizeLimits(kMinimumWidth, kMinimumHeight, host->GetSizeLimits().maxWidth,
                        host->GetSizeLimits().maxHeight);
    host->SetTitle(String("Window Maker"), false);
}

// Marks the examples whose class is selectedClassName, scrolls to a match and then moves the combo
// box to the same class. Callers set selectedClassName first.
void WindowMaker::updateExampleSelection()
{
    if (exampleItems.empty())
        return;
    unsigned matches = 0;
    for (ExampleWindowItem* item : exampleItems) {
        const bool match = item->GetClassName() == selectedClassName;
        item->SetSelected(match);
        item->Invalidate();
        if (match) {
            scrollView->ScrollChildIntoView(item);
            ++matches;
        }
    }
    // The combo box follows only a unique match. With no match, or with two examples of one class
    // name, it keeps the row it has.
    if (matches != 1)
        return;
    const std::vector<String>& items = typeComboBox->items;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] == selectedClassName) {
            typeComboBox->SetSelection(
                XqCore::Private::checked_value<unsigned int>(static_cast<unsigned int>(i)));
            return;
        }
}

void WindowMaker::onTypeSelected()
{
    const auto& selection = typeComboBox->selection;
    // An unset selection or an index past the list leaves the current class in place, and the test
    // keeps the lookup below within bounds.
    if (!selection.valid || selection.value >= typeComboBox->items.size())
        return;
    selectedClassName = typeComboBox->items[selection.value];
    updateExampleSelection();
}

void WindowMaker::onExampleItemClicked(ExampleWindowItem* item)
{
    selectedClassName = item->GetClassName();
    updateExampleSelection();
}

void WindowMaker::onDesignSelectionChanged()
{
    const DesignAid::Selection selection = designAid ? designAid->GetSelection() : DesignAid::Selection();
    // Cleared before the cases are told apart, so that an empty or multiple selection leaves no
    // parent behind. Only a selection of exactly one window sets it again.
    parentInterface = nullptr;
    if (selection.empty()) {
        parentText->SetText(String("No parent (select a window to use it as a parent)"));
    } else if (selection.size() == 1) {
        parentInterface = selection.front();
        parentText->SetText(String("Parent: %1").Arg(parentInterface->GetDisplayName()));
    } else {
        parentText->SetText(String("No parent (select one window to use it as a parent)"));
    }
}

void WindowMaker::onCreateClicked()
{
    const String className = selectedClassName;
    const String name = nameEdit->GetText();
    // The parent's frame wins over the aid's target frame, so the placement is armed in the frame
    // that holds the parent.
    Frame* target =
        parentInterface ? parentInterface->GetFrame() : (designAid ? designAid->GetTargetFrame() : nullptr);
    auto* design = target ? dynamic_cast<Design*>(target->GetDesignObserver()) : nullptr;
    // Without design mode there is nothing to arm, and returning here leaves the controls usable.
    if (!design)
        return;
    // Shows the request's prompt in the design aid's status line.
    design->BeginPlaceNewWindow(className, parentInterface, name);
    parentText->SetText(String("Click to place the new %1 '%2'").Arg(className).Arg(name));
    // Locks the inputs while the placement is pending, so that a second request cannot be started
    // from here; onPlacementFinished unlocks the two fields.
    typeComboBox->SetEnabled(false);
    nameEdit->SetEnabled(false);
    createButton->SetEnabled(false);
}

void WindowMaker::onPlacementFinished()
{
    // The create button is left out on purpose of the empty name: it comes back through
    // onNameEdited when the next name is committed.
    typeComboBox->SetEnabled(true);
    nameEdit->SetEnabled(true);
    nameEdit->SetText(String());
}

void WindowMaker::onNameEdited()
{
    createButton->SetEnabled(!nameEdit->GetText().IsEmpty());
}

void WindowMaker::onWindowRemoved(Window* window)
{
    // The aid may drop a leaving window from its selection without announcing a new selection.
    if (!parentInterface || !window || window->GetDesignInterface() != parentInterface)
        return;
    // parentInterface is a plain pointer, so it has to be dropped here before onCreateClicked
    // could use it for a window that is gone.
    parentInterface = nullptr;
    parentText->SetText(String("No parent (select a window to use it as a parent)"));
}

void WindowMaker::setFocusOrder()
{
    if (Frame* frame = GetFrame())
        frame->SetTabOrder({typeComboBox, nameEdit, createButton});
}

} // namespace UI
