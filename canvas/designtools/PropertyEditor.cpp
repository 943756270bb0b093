/*
 * Builds the property editor's window tree in the constructor and wires its controls to the
 * handlers that act on them. The order is fixed: the controls above the rows and the scroll view,
 * then the rows inside it, the host window, the design aid's signals, and last the colour picker
 * in a host window of its own. From then on, selection and refresh signals update the contents and
 * a resize lays the rows out again. The handlers share two pieces of state: the target snapshot
 * taken when a text edit starts, and the flag that tells whether a picker session is running.
 */
#include "canvas/designtools/PropertyEditor.h"
#include "PluginCore/CanvasConstants.h"

#include "XqBase/Util/ResourceManager.h"
#include "canvas/composite/ColorPicker.h"
#include "canvas/controls/ComboBox.h"
#include "canvas/controls/ComboBoxPopup.h"
#include "canvas/controls/SimplePushButton.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/Font.h"
#include "canvas/designtools/DesignAid.h"
#include "canvas/designtools/ToolSupport.h"
#include "canvas/designtools/detail/PropertyEditorDetail.h"
#include "canvas/native/FileDialogs.h"
#include "canvas/native/HostWindow.h"
#include "canvas/widgets/ScrollView.h"
#include "canvas/widgets/SimpleEdit.h"
#include "canvas/widgets/Text.h"
#include "controller/AppliedFunctionValueReporter.h"

#include <algorithm>
#include <optional>

// Construction, the windows and their host; the rows are in PropertyEditorRows.cpp, the values,
// pickers and browsers in PropertyEditorValues.cpp, the layout-file controls in
// PropertyEditorLayoutFile.cpp.
namespace UI {

using namespace PropertyEditorDetail;

namespace {

// The row number replaces %1 in decimal, so "Property Edit %1" and row 7 give "Property Edit 7".
// This keeps window names distinct across the rows.
String RowName(const char* pattern, unsigned row)
{
    return String(pattern).Arg(String::NumberUInt(row, 10));
}

} // namespace

// Both pointers borrow the character buffers of the PluginCore strings, so they hold good only
// while those strings live unchanged.
const char* const PropertyEditor::kMixed = PluginCore::kMixedValuesPlaceholder.c_str();
const char* const PropertyEditor::kNoVariable = PluginCore::kNoneText.c_str();

// Expects the design aid and the frame to be possibly null: each use below is checked, and without
// a canvas there is neither a picker nor an override-folder hook.
PropertyEditor::PropertyEditor(Frame* frame, DesignAid* designAid)
    : Window(frame, nullptr, String("PropertyEditor")), m_designAid(designAid), m_saveToolTip("Save all layouts")
{
    // Default chooser, which SetFileChooser can replace. The editor's own host window is passed as
    // the dialog's owner, or null when there is no frame.
    m_fileChooser = [this](const String& start, const String& title, const String& filterName,
                           const String& pattern) {
        Frame* own = GetFrame();
        auto* owner = static_cast<Native::NativeWindow>(own ? own->GetHostWindowHandle() : nullptr);
        return Native::ShowOpenFileDialog(FolderPath(start), String(), filterName, pattern, nullptr, {}, {},
                                          String(), title, owner)
            .GetString();
    };

    // Must come first: the rows are created as children of m_scrollView, which this call makes.
    buildFixedWindows();
    // Sized once before any buildRow, because buildRow holds a reference into the vector while it
    // fills the row.
    m_rows.resize(kRowCount);
    {
        // Each row inserts 11 windows, so 96 rows make 1056 insertions. The suspension lasts until
        // the end of this scope and spares a scroll view layout for each of them.
        ScrollView::ScopedLayoutSuspension batch(*m_scrollView);
        for (unsigned row = 0; row < kRowCount; ++row)
            buildRow(row);
    }

    openHostWindow();

    if (frame) {
        // The tool's own windows are never designed.
        if (auto* design = dynamic_cast<Design*>(frame->GetDesignObserver()))
            design->SetNever(true);
        else
            frame->SetDesignEnabled(false);
        frame->SetRootWindow(this);
        frame->SetBackgroundColor(checked_value<std::uint32_t>(0xFFDDDDDDu));
        frame->EnablePainting();
    }

    if (m_designAid) {
        // A changed selection runs the wider refreshSelection, while a plain refresh request only
        // renews the columns for the windows already chosen.
        m_designAid->SelectionChangedSignal().Connect(*this, [this] { refreshSelection(); });
        m_designAid->RefreshRequestedSignal().Connect(*this, [this] { refreshColumns(); });
    }
    // Neither signal has reported anything to this new object yet, so the first fill is done by
    // hand.
    refreshSelection();

    Canvas* canvas = frame ? frame->GetCanvas() : nullptr;
    if (canvas) {
        if (Controller::StringParamConfigFile* folder = canvas->GetOverridePathSetting()) {
            // Follows later changes of the override folder setting: an empty path turns saving
            // off, any other path turns it on if there is also a layout key.
            Controller::ValueReporter_detail::hookUpValueReportersTrackable(
                static_cast<const Trackable&>(*this),
                [this](const String& path) {
                    m_overrideFolderSet = !path.IsEmpty();
                    updateSaveButton();
                },
                folder);
        }
        const std::optional<FolderPath> folder = Util::ResourceManager::Instance().GetOverrideFolder(0);
        // Takes the starting state from the resource manager. It is assigned after the hook is set
        // up, so this value stands until the setting next reports a path.
        m_overrideFolderSet = folder && !folder->IsEmpty();
    }
    // Needed again here because m_overrideFolderSet has only now received its starting value,
    // after the first refresh.
    updateSaveButton();
    rebuildFocusChain();

    if (canvas) {
        // The picker is made once and kept for all rows. m_pickerOpen, not the existence of the
        // picker, decides whether its signals may change a property.
        ColorPicker::OpenInHostWindow(canvas, {}, m_pickerHost, m_picker);
        if (m_picker) {
            // Colours are applied while the user is still choosing. Without the flag test, a
            // change of the picker's colour outside a session would be written to a property.
            m_picker->colorChanged.Connect(*this, [this](std::uint32_t colour) {
                if (m_pickerOpen)
                    followPicker(colour);
            });
            m_picker->accepted.Connect(*this, [this] {
                if (!m_pickerOpen)
                    return;
                // Applies the final colour while the session still counts as open, and only then
                // ends it. The rejected and close handlers keep the same order.
                followPicker(m_picker->GetPickedColor());
                m_pickerOpen = false;
            });
            m_picker->rejected.Connect(*this, [this] {
                if (!m_pickerOpen)
                    return;
                // Earlier colour changes have already been applied, so cancelling has to write the
                // colour from the start of the session back.
                followPicker(m_pickerStartColor);
                m_pickerOpen = false;
            });
        }
        // The close box hides the picker: that counts as accepting the colour shown.
        if (m_pickerHost)
            m_pickerHost->CloseRequestedSignal.Connect(*this, [this] {
                if (!m_pickerOpen || !m_picker)
                    return;
                followPicker(m_picker->GetPickedColor());
                m_pickerOpen = false;
            });
    }
}

PropertyEditor::~PropertyEditor()
{
    // The picker's frame goes with its host window; nothing of it may call back meanwhile.
    m_pickerOpen = false;
    // m_picker is a plain pointer into the window tree of this host, so it is cleared right after
    // the host is destroyed and must not be used in between.
    m_pickerHost.reset();
    m_picker = nullptr;
}

// Positions are fixed numbers except in the button line, where each button is placed from the edge
// of the one before. Nothing here reads the selection; texts that depend on it start empty or with
// a default.
void PropertyEditor::buildFixedWindows()
{
    Frame* frame = GetFrame();
    const checked_value<unsigned int> black(kToolBlack);

    m_selectedWindowText = new Text(frame, this, String("Selected Window Text"), String(), {}, 0, {}, black);
    m_selectedWindowText->SetPosition(14, 12);
    m_dynamicLayoutText = new Text(frame, this, String("Dynamic Layout Text"), String(), {}, 0, {}, black);
    m_dynamicLayoutText->SetPosition(14, 32);
    m_layoutEditText = new Text(frame, this, String("Layout Edit Text"), String("Layout Key"), {}, 0, {}, black);
    m_layoutEditText->SetPosition(14, 52);

    m_layoutKeyEdit = new SimpleEdit(frame, this, String("Layout Key Edit"), String());
    m_layoutKeyEdit->SetColor(kToolBlack);
    SetToolTip(m_layoutKeyEdit, String("Layout File name"));
    m_layoutKeyEdit->SetGeometry(72, 50, 150, m_layoutKeyEdit->Height());
    // Remembers which windows the typed key is meant for. onLayoutKeyEdited compares this with the
    // targets at commit time and does not write the key if the selection has changed meanwhile.
    m_layoutKeyEdit->editStarted.Connect(*this, [this] { m_targetSnapshot = currentTargets(); });
    m_layoutKeyEdit->editCommitted.Connect(*this, [this] { onLayoutKeyEdited(); });

    // Reads the left neighbour's current rectangle, so the neighbour must already have its final
    // geometry. Hence the buttons are created and placed strictly from left to right.
    auto placeAfter = [](SimplePushButton* button, Window* left) {
        button->SetGeometry(left->GetRect().right + 10, 50, PreferredButtonWidth(button), button->Height());
    };
    m_layoutBrowseButton = new SimplePushButton(frame, this, String("Layout Browse Button"), String("..."));
    SetToolTip(m_layoutBrowseButton, String("Browse for Layout File"));
    placeAfter(m_layoutBrowseButton, m_layoutKeyEdit);
    m_layoutBrowseButton->Clicked.Connect(*this, [this] { browseLayoutFile(); });

    m_loadLayoutButton = new SimplePushButton(frame, this, String("Load Layout Button"), String("Load Layout"));
    SetToolTip(m_loadLayoutButton, String("Reload this and child layouts"));
    placeAfter(m_loadLayoutButton, m_layoutBrowseButton);
    m_loadLayoutButton->Clicked.Connect(*this, [this] { reloadLayout(); });

    m_saveLayoutButton = new SimplePushButton(frame, this, String("Save Layout Button"), String("Save Layout"));
    // Still the text given in the constructor; updateSaveButton replaces it as soon as the folder
    // and key state are known.
    SetToolTip(m_saveLayoutButton, m_saveToolTip);
    placeAfter(m_saveLayoutButton, m_loadLayoutButton);
    m_saveLayoutButton->Clicked.Connect(*this, [this] { saveLayout(); });

    m_reparentButton = new SimplePushButton(frame, this, String("Reparent Button"), String("Reparent"));
    m_reparentButton->SetFixedSize(80, 20);
    m_reparentButton->SetPosition(10, 92);
    m_reparentButton->Clicked.Connect(*this, [this] { reparentWindows(); });

    // A button rather than a text, since clicking it selects the parent. Its caption is empty
    // here, and updateLayoutSection widens it when a longer one arrives.
    m_parentText = new SimplePushButton(frame, this, String("Parent Text"), String());
    m_parentText->SetColor(kToolBlack);
    SetToolTip(m_parentText, String("Click to select this parent window"));
    m_parentText->SetGeometry(14, 72, std::max(PreferredButtonWidth(m_parentText), m_parentText->Width()),
                              m_parentText->Height());
    m_parentText->Clicked.Connect(*this, [this] { selectParent(); });

    m_noPropertiesText =
        new Text(frame, this, String("No Editable Properties Text"), String("(No editable properties)"), {}, 0, {},
                 black);
    m_noPropertiesText->SetPosition(14, 116);
    // Hidden from the start, so it does not show before the first refresh has looked for
    // properties.
    m_noPropertiesText->Hide();

    m_selectedWindowsCombo = makeComboBox(this, String("Selected Windows ComboBox"));
    m_selectedWindowsCombo->SetGeometry(10, 10, 180, 18);
    m_selectedWindowsCombo->itemChosen.Connect(*this, [this] { refreshColumns(); });

    m_scrollView = new ScrollView(frame, this, String("PropertiesScrollView"), ScrollView::Free, ScrollView::AsNeeded);
    m_scrollView->SetPosition(10, 116);

    m_serializedTitle = new Text(frame, this, String("Serialized Property Title"), String("Serialized"), {}, 0, {},
                                 black);
    m_liveTitle = new Text(frame, this, String("Live Property Title"), String("Live"), {}, 0, {}, black);
}

// A popup is attached only if the combo box came with a popup host window; otherwise the box is
// returned without one set here.
ComboBox* PropertyEditor::makeComboBox(Window* parent, const String& name)
{
    auto* box = new ComboBox(GetFrame(), parent, name, String(), nullptr, {}, ComboBox::PopupFromOwner);
    if (box->popupHostWindow)
        box->SetPopup(new ComboBoxPopup(box->popupHostWindow.get(), box));
    box->SetColor(kToolBlack);
    return box;
}

// Fills m_rows[row], which must already exist. The handlers capture the row index instead of the
// reference, and look up what they need when they run.
void PropertyEditor::buildRow(unsigned row)
{
    Frame* frame = GetFrame();
    Row& r = m_rows[row];
    // Rows are 19 pixels apart below a margin of 10: row 0 starts at 10, row 3 at 67 and row 95 at
    // 1815.
    const int y = 10 + kRowHeight * static_cast<int>(row);
    // Appends at the end of the scroll view's items, so the order of the calls below is the item
    // order. Every window starts at x 10, and button-like ones sit 2 pixels lower than the rest of
    // the row.
    auto add = [this, y](Window* window, bool buttonLike) {
        m_scrollView->InsertWindow(static_cast<int>(m_scrollView->GetItems().size()), window,
                                   Point{10, y + (buttonLike ? 2 : 0)}, true);
    };

    r.label = new SimpleEdit(frame, m_scrollView, RowName("Property Edit Label %1", row), String());
    r.label->SetColor(kToolBlack);
    r.label->SetEnabled(false);
    // Reads as a label: disabled but not dimmed.
    r.label->SetSubtreeAlpha(255);
    add(r.label, false);

    r.edit = new SimpleEdit(frame, m_scrollView, RowName("Property Edit %1", row), String());
    r.edit->editStarted.Connect(*this, [this] { m_targetSnapshot = currentTargets(); });
    // Setting the layout text can change the current value too, so the Live column is read again.
    // A Live commit does not refresh the Serialized column, because a live value does not mark the
    // property as set.
    r.edit->editCommitted.Connect(*this, [this, row] {
        applyValue(row, std::nullopt, Serialized);
        refreshColumn(Live);
    });
    add(r.edit, false);

    r.liveEdit = new SimpleEdit(frame, m_scrollView, RowName("Live Property Edit %1", row), String());
    r.liveEdit->editStarted.Connect(*this, [this] { m_targetSnapshot = currentTargets(); });
    r.liveEdit->editCommitted.Connect(*this, [this, row] { applyValue(row, std::nullopt, Live); });
    add(r.liveEdit, false);

    r.combo = makeComboBox(m_scrollView, RowName("Property ComboBox %1", row));
    // Follows the same rule as the text edit: a choice in the Serialized column also renews the
    // Live column, a choice in the Live column does not.
    r.combo->itemChosen.Connect(*this, [this, row] {
        applyValue(row, std::nullopt, Serialized);
        refreshColumn(Live);
    });
    add(r.combo, false);

    r.liveCombo = makeComboBox(m_scrollView, RowName("Live Property ComboBox %1", row));
    r.liveCombo->itemChosen.Connect(*this, [this, row] { applyValue(row, std::nullopt, Live); });
    add(r.liveCombo, false);

    r.clear = new SimplePushButton(frame, m_scrollView, RowName("Clear Property Button %1", row), String("X"));
    r.clear->SetGeometry(0, 0, PreferredButtonWidth(r.clear), 22);
    r.clear->Clicked.Connect(*this, [this, row] { clearProperty(row); });
    add(r.clear, true);

    r.variable = makeComboBox(m_scrollView, RowName("Variable ComboBox %1", row));
    r.variable->itemChosen.Connect(*this, [this, row] { applyVariable(row, std::nullopt); });
    add(r.variable, false);

    r.swatch = new PushButton(frame, m_scrollView, RowName("Color Swatch %1", row), String(), String());
    r.swatch->SetFixedSize(16, 16);
    r.swatch->Clicked.Connect(*this, [this, row] { showColorPicker(row); });
    add(r.swatch, true);

    r.keyPath = new SimplePushButton(frame, m_scrollView, RowName("KVC Menu Button %1", row), String(">"));
    r.keyPath->SetFixedSize(16, 16);
    // This button and the "$" button open the same menu function; false asks for key paths, true
    // for bindings.
    r.keyPath->Clicked.Connect(*this, [this, row] { showKeyPathMenu(row, false); });
    add(r.keyPath, true);

    r.reporter = new SimplePushButton(frame, m_scrollView, RowName("Value Reporter Button %1", row), String("$"));
    r.reporter->SetFixedSize(16, 16);
    r.reporter->Clicked.Connect(*this, [this, row] { showKeyPathMenu(row, true); });
    add(r.reporter, true);

    r.browse = new SimplePushButton(frame, m_scrollView, RowName("Resource Browse Button %1", row), String("..."));
    r.browse->SetGeometry(0, 0, PreferredButtonWidth(r.browse), r.browse->Height());
    r.browse->Clicked.Connect(*this, [this, row] { browseResource(row); });
    add(r.browse, true);

    // These five buttons start out excluded, as not every property needs them. The casts give the
    // list one element type, since the swatch is a PushButton and the others are
    // SimplePushButtons.
    for (Window* hidden : {static_cast<Window*>(r.clear), static_cast<Window*>(r.swatch),
                           static_cast<Window*>(r.keyPath), static_cast<Window*>(r.reporter),
                           static_cast<Window*>(r.browse)})
        showInScrollView(hidden, false);
}

// Does nothing unless the frame sits in a Native::HostWindow, so the editor can also live in a
// frame with another kind of host or none.
void PropertyEditor::openHostWindow()
{
    Frame* frame = GetFrame();
    auto* host = frame ? dynamic_cast<Native::HostWindow*>(frame->GetHostWindow()) : nullptr;
    if (!host)
        return;
    Canvas* canvas = frame->GetCanvas();
    // The canvas's active frame supplies the owner window; null is passed if there is none.
    Frame* owner = canvas ? canvas->GetActiveFrame() : nullptr;
    const Native::HostWindowStyle style = Native::ToolHostWindowStyle();
    // Turns a client rectangle into an outer one for this window style, so that borders and title
    // bar do not eat into the client area.
    const Rect outer =
        Native::PlatformSupport::GetWindowRectForClientRect({300, 499, 300, 499}, false, style, nullptr);
    // Only the minimum changes; the host's existing maximum is passed back as it was.
    host->SetSizeLimits(200, 200, host->GetSizeLimits().maxWidth, host->GetSizeLimits().maxHeight);
    host->LoadGeometry(static_cast<Native::NativeWindow>(owner ? owner->GetHostWindowHandle() : nullptr),
                       String("Property Editor"), outer, false, style, false);
    host->SetTitle(String("Property Editor"), false);
}

void PropertyEditor::OnResized()
{
    // A resize can arrive during construction. m_rows gets its size only after buildFixedWindows,
    // so a non-empty vector also means that m_scrollView exists.
    if (m_rows.empty())
        return;
    // The properties are collected afresh rather than counted from a stored number, so the layout
    // fits the current targets.
    const unsigned count = static_cast<unsigned>(collectProperties(Serialized).size());
    // One layout of the scroll view for all the moves.
    ScrollView::ScopedLayoutSuspension batch(*m_scrollView);
    layoutRows(count);
}

// Helpers.

void PropertyEditor::showInScrollView(Window* window, bool shown)
{
    // Including a window only gives it back to the scroll view's layout, with no Show here.
    // Excluding it also hides it, so that it does not linger at its old place.
    m_scrollView->SetWindowIncluded(window, shown);
    if (!shown)
        window->Hide();
}

// Measured at the frame's scale factor and cut to a whole number, so 41.7 would give 41. Without a
// frame, canvas or font the result is 0. A font can only be found through a frame, so the last
// line needs no separate frame check.
int PropertyEditor::textWidth(const String& text) const
{
    Frame* frame = GetFrame();
    Canvas* canvas = frame ? frame->GetCanvas() : nullptr;
    Font* font = canvas ? canvas->GetFont({}) : nullptr;
    return font ? static_cast<int>(font->GetStringWidth(text, frame->GetScaleFactor())) : 0;
}

} // namespace UI
