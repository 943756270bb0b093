/*
 * Edits the canvas's palette live through a searchable list of named colours, alphas, switches and
 * integers. buildEntries copies the palette into m_entries, and rebuildList shows those that match
 * the search text. Edits go to the entry and at once to the canvas, and set m_paletteChanged; the
 * timer later tells the windows of all frames. Selection lives in the list items, not in the
 * entries, and entries are addressed by index in the signal handlers and the colour backup, so
 * m_entries must not be reordered between builds. The colour picker sits in its own host window
 * and works on the selected colour entries.
 */
#include "canvas/designtools/PaletteEditor.h"

#include "XqBase/common/ConfigFileImpl.h"
#include "canvas/composite/ColorPicker.h"
#include "canvas/controls/Box.h"
#include "canvas/controls/SimplePushButton.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/Cursor.h"
#include "canvas/core/Frame.h"
#include "canvas/core/PalettePersistence.h"
#include "canvas/core/SimpleTimer.h"
#include "canvas/designtools/ToolSupport.h"
#include "canvas/draw/DrawContext.h"
#include "canvas/native/HostWindow.h"
#include "canvas/native/PlatformSupport.h"
#include "canvas/widgets/CheckBox.h"
#include "canvas/widgets/ListBox.h"
#include "canvas/widgets/SimpleEdit.h"
#include "canvas/widgets/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <utility>

namespace UI {

namespace {

using XqCore::Private::checked_value;
using XqCore::Private::String;

constexpr std::uint32_t kEditorBackground = 0xFFBBBBBBu;
constexpr int kButtonWidth = 70;
constexpr int kButtonHeight = 20;
// Alphas and integers are edited as floats; 2^23 - 1 is the largest whole number a float keeps
// exactly on both sides.
constexpr float kIntLimit = 8388607.0f;

// Changes only the letters A to Z; other bytes pass through as they are, so the search ignores
// case for those letters alone.
std::string ToLower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Drops the top byte, so 0xFF1A2B3C becomes "0x1A2B3C". That is eight characters and the
// terminator, well within the buffer.
String HexColorText(std::uint32_t colour)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%02X%02X%02X", (colour >> 16) & 0xFFu, (colour >> 8) & 0xFFu, colour & 0xFFu);
    return String(text);
}

// The name is what GetButton looks a button up by; the caption is only what is displayed.
SimplePushButton* MakeButton(Frame* frame, Window* parent, const char* name, const char* caption, const char* tip)
{
    auto* button = new SimplePushButton(frame, parent, String(name), String(caption));
    SetToolTip(button, String(tip));
    return button;
}

// Vertically centred on `on`: top = its top + its height / 2 - own height / 2.
int TopCentredOn(const Window* on, const Window* own)
{
    // Halves are cut to whole numbers: for a button at top 400 with height 20 and a swatch of
    // height 25 the result is 400 + 10 - 12 = 398.
    return on->GetRect().top + on->Height() / 2 - own->Height() / 2;
}

// Shows the editor held in the slot, or builds a new one and stores it there. The slot is filled
// only at the end, so a failed host creation leaves it as it was.
void OpenPaletteEditor(Canvas& canvas, Frame* from, std::unique_ptr<HostWindow>& slot)
{
    if (auto* existing = dynamic_cast<Native::HostWindow*>(slot.get())) {
        existing->Show(true);
        return;
    }
    auto* frame = new Frame(&canvas);
    // The two empty keys make the editor fall back to the default settings keys.
    auto* editor = new PaletteEditor(frame, nullptr, canvas.GetSettings().get(), {}, {});
    frame->SetRootWindow(editor);
    frame->EnablePainting();
    // A tool of design mode is never designed itself.
    frame->SetDesignEnabled(false);
    if (FrameDesignObserver* design = frame->GetDesignObserver())
        design->UpdateActive();
    std::unique_ptr<Native::HostWindow> host = Native::PlatformSupport::CreateHostWindow(
        &canvas, String("PaletteEditor Host Window"), frame, canvas.GetSettings().get());
    if (!host) {
        // Without a host nothing has taken over the frame, so it is deleted here.
        delete frame;
        return;
    }
    Native::HostWindow* window = host.get();
    const Native::HostWindowStyle style = Native::ToolHostWindowStyle();
    // The client area is 520 by 480 with its corner at (120, 120). The edges are inclusive, hence
    // the - 1: the right edge is 120 + 520 - 1 = 639.
    const Rect outer =
        Native::PlatformSupport::GetWindowRectForClientRect({120, 120 + 520 - 1, 120, 120 + 480 - 1}, false, style,
                                                            nullptr);
    const Native::NativeWindow owner = from ? static_cast<Native::NativeWindow>(from->GetHostWindowHandle()) : nullptr;
    window->LoadGeometry(owner, String("Palette Editor"), outer, false, style, false);
    // Without a settings store no geometry is kept, and the window is made at the default place.
    if (!window->GetHandle())
        window->Create(owner, nullptr, String("Palette Editor"), outer, false, style, true);
    // The canvas keeps the editor until it goes: closing only hides it, and the next request
    // shows it again.
    window->HideOnClose();
    window->SetTitle(String("Palette Editor"), false);
    // Only the minimum size is set; the maximum is read back and passed on unchanged. The signal
    // after it announces the new limits.
    window->SetSizeLimits(410, 250, window->GetSizeLimits().maxWidth, window->GetSizeLimits().maxHeight);
    window->SizeLimitsChangedSignal.Emit();
    window->Show(true);
    // Moving the pointer hands over ownership but not the object's address, so window stays valid
    // up to here.
    slot = std::move(host);
}

} // namespace

// Creates the controls, connects them, loads the entries and then makes the picker and the timer.
// The order matters: buildEntries needs the list and the search field, the picker's swatches need
// the entries, and the closing selectionChanged needs the buttons, the labels and the picker. The
// parent argument is ignored, as the editor is always made without a parent window.
PaletteEditor::PaletteEditor(Frame* frame, Window*, XqCore::Private::ConfigFileImpl* settings,
                             const checked_value<String>& enableKey, const checked_value<String>& paletteKey)
    : Window(frame, nullptr, String("PaletteEditor")), m_settings(settings),
      m_enableKey(enableKey.valid ? enableKey.value : String(PalettePersistence::kDefaultEnableKey)),
      m_paletteKey(paletteKey.valid ? paletteKey.value : String(PalettePersistence::kDefaultPaletteKey))
{
    // Copied before the editor can change anything. Colour entries are reset to this copy, which
    // is the palette as it stood when the editor was made.
    Canvas* canvas = GetCanvasOf();
    if (canvas && canvas->GetPalette())
        m_defaults = *canvas->GetPalette();

    m_list = new ListBox(frame, this, String("Color ListBox"), kToolBlack, kToolBlack, kEditorBackground,
                         kEditorBackground, nullptr, nullptr, {}, {});
    m_list->EnableMultipleSelection();
    m_list->EnableItemWheelSignal();
    m_list->SetColor(0xFFFFFFFFu);
    m_searchEdit = new SimpleEdit(frame, this, String("Search Edit"), String());
    m_searchLabel = new Text(frame, this, String("Search Label"), String("Show palette entries containing:"),
                             {}, 4, {}, kToolBlack);
    m_setButton = MakeButton(frame, this, "Color Set PushButton", "Set color",
                             "Shows a dialog for setting selected palette entries");
    m_resetItemButton = MakeButton(frame, this, "Color Reset PushButton", "Reset item",
                                   "Resets selected palette entries to their default colors");
    m_findButton = MakeButton(frame, this, "Color Find PushButton", "Find color",
                              "Click on this button and drag over the screen, to select palette entries matching the "
                              "color under the cursor");
    // Find and grab act on the press and not on the click, because the eyedropper runs while the
    // button is held and ends in OnLeftMouseUp.
    m_findButton->SetMode(Button::MODE_EMITONMOUSEPRESS);
    m_grabButton = MakeButton(frame, this, "Color Grab PushButton", "Grab color",
                              "Click on this button and drag over the screen, to set selected palette entries to the "
                              "color under the cursor");
    m_grabButton->SetMode(Button::MODE_EMITONMOUSEPRESS);
    m_swatch = new Box(frame, this, String("Eyedropper Swatch"), Box::Filled, 4);
    m_swatch->SetFixedSize(25, 25);
    auto* border = new Box(frame, m_swatch, String("Swatch Border"), Box::Outline, 4);
    border->SetFixedSize(25, 25);
    // The swatch appears only once the eyedropper has read a pixel.
    m_swatch->Hide();
    m_colorText = new Text(frame, this, String("Eyedropper Color Text"), String(), {}, 4, {}, kToolBlack);
    m_countLabel = new Text(frame, this, String("Num Colors Label"), String(), {}, 4, {}, kToolBlack);
    m_resetAllButton = MakeButton(frame, this, "Reset PushButton", "Reset all",
                                  "Resets all colors to their default values and clears any saved palette entries");
    m_saveButton = MakeButton(frame, this, "Save PushButton", "Save",
                              "Saves all palette entries, they will be automatically loaded at startup time in the "
                              "future");
    // Lets the right button reach SecondaryClicked, which leads to exportPaletteCode.
    m_saveButton->SetRightButtonEnabled(true);
    m_loadButton = MakeButton(frame, this, "Load PushButton", "Load", "Reverts to currently saved palette entries");
    // The editor owns this parameter and the check box gets only a plain pointer, so the parameter
    // has to outlive the check box.
    m_autoSelectParam = std::make_shared<Controller::BoolParamMemory>(true);
    m_autoSelectParam->SetDefaultValue(true);
    m_autoSelect = new CheckBox(frame, this, String("Auto-Select Similar CheckBox"),
                                String("Automatically select identical colors"), m_autoSelectParam.get());
    SetToolTip(m_autoSelect, String("When checked, automatically selects palette entries with the colors "
                                    "matching the current selection"));
    m_autoSelect->SetColor(kToolBlack);
    m_autoSelect->SetFixedSize(14, 14);

    const Trackable& self = *this;
    m_list->selectionChanged.Connect(self, [this](const checked_value<unsigned>&) { selectionChanged(); });
    m_list->itemActivated.Connect(self, [this](unsigned) { showColorPicker(); });
    m_searchEdit->textChanged.Connect(self, [this] { rebuildList(); });
    m_setButton->Clicked.Connect(self, [this] { showColorPicker(); });
    m_resetItemButton->Clicked.Connect(self, [this] { resetEntries(true); });
    m_findButton->Clicked.Connect(self, [this] { startFindColor(); });
    m_grabButton->Clicked.Connect(self, [this] { startGrabColor(); });
    m_resetAllButton->Clicked.Connect(self, [this] { resetAll(); });
    m_saveButton->Clicked.Connect(self, [this] { savePalette(); });
    m_saveButton->SecondaryClicked.Connect(self, [this] { exportPaletteCode(); });
    m_loadButton->Clicked.Connect(self, [this] { loadPalette(); });
    // Changing the option runs the selection logic again, so switching it on extends the present
    // selection at once.
    m_autoSelectParam->GetValueChangedSignal().Connect(self, [this](const bool&) { selectionChanged(); });

    buildEntries();

    // The picker's swatches: the palette's colours, the most used first.
    std::map<std::uint32_t, unsigned> counts;
    // Counts how many colour entries share each value; the map also puts the values in ascending
    // order.
    for (const Entry& entry : m_entries)
        if (entry.kind == Entry::Color)
            ++counts[entry.color.value];
    std::vector<std::pair<std::uint32_t, unsigned>> byCount(counts.begin(), counts.end());
    // The sort is stable, so equally frequent colours stay in ascending order. If white is used
    // three times and black and red once each, the swatches are white, black, red.
    std::stable_sort(byCount.begin(), byCount.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<std::uint32_t> swatches;
    for (const auto& [colour, count] : byCount)
        swatches.push_back(colour);
    if (canvas) {
        // Fills both members: the host, which the editor owns, and the plain pointer to the picker
        // inside it. Either is checked before use.
        ColorPicker::OpenInHostWindow(canvas, swatches, m_colorPickerHost, m_colorPicker);
        if (m_colorPicker) {
            // Only the picker's own controls change entries: SetPickedColor announces colorChanged too,
            // and the picker is set from the selection whenever it changes.
            m_colorPicker->colorEdited.Connect(self, [this](std::uint32_t colour) { applyColorToSelection(colour); });
            // Edits reach the palette while the picker is open, so accepting or closing has
            // nothing left to apply and only gives up the backup. Rejecting is the one way out
            // that puts the old colours back.
            m_colorPicker->accepted.Connect(self, [this] { clearColorBackup(); });
            m_colorPicker->rejected.Connect(self, [this] { restoreColorBackup(); });
        }
        if (m_colorPickerHost)
            m_colorPickerHost->CloseRequestedSignal.Connect(self, [this] { clearColorBackup(); });
        m_timer = std::make_shared<SimpleTimer>([this] { onTimer(); }, 250, canvas->GetUICodeToken(), 0);
    }
    // Brings the buttons and the count label in line with the empty selection at the start.
    selectionChanged();
}

PaletteEditor::~PaletteEditor()
{
    // The timer goes first, so that onTimer is not called on an editor that is partly taken down.
    m_timer.reset();
    m_colorBackup.clear();
    // The children first: the check box and the list items still hold the parameters.
    DeleteChildren();
    m_itemIndex.clear();
    m_entries.clear();
    // The picker belongs to the host window, so its pointer is cleared before the host is
    // destroyed.
    m_colorPicker = nullptr;
    m_colorPickerHost.reset();
}

void PaletteEditor::Show(Canvas& canvas, Frame* from)
{
    // Registered before the request, so a caller of Show need not have called InstallOpener.
    InstallOpener();
    canvas.ShowPaletteEditor(from);
}

void PaletteEditor::InstallOpener()
{
    Canvas::SetPaletteEditorOpener(&OpenPaletteEditor);
}

Canvas* PaletteEditor::GetCanvasOf() const
{
    return GetFrame() ? GetFrame()->GetCanvas() : nullptr;
}

SimplePushButton* PaletteEditor::GetButton(const char* name) const
{
    // Takes the window name, such as "Save PushButton", and not the caption "Save". The result is
    // null for an unknown name and for a child that is not a push button.
    return dynamic_cast<SimplePushButton*>(FindChild(String(name)));
}

// Entries.

void PaletteEditor::buildEntries()
{
    // Starts from nothing on each call, so values come from the canvas again. List items of an
    // earlier build may still hold the old parameters until rebuildList clears them at the end.
    m_entries.clear();
    Canvas* canvas = GetCanvasOf();
    std::vector<String> keys;
    // One entry per key of a table, in table order.
    const auto add = [&](Entry::Kind kind, void (Canvas::*names)(std::vector<String>&) const, auto fill) {
        // The vector is shared by all four tables and emptied first, so that one table's names are
        // not entered again under the next kind.
        keys.clear();
        (canvas->*names)(keys);
        for (const String& name : keys) {
            Entry entry;
            entry.kind = kind;
            entry.name = name;
            fill(entry);
            m_entries.push_back(std::move(entry));
        }
    };
    // The value at build time, limited to the range, becomes the default, so a reset goes back to
    // what the canvas held at the last build.
    const auto editedAsFloat = [](float value, float low, float high) {
        auto param = std::make_shared<Controller::FloatParamMemory>(value, value_range<float>{low, high});
        param->SetDefaultValue(std::clamp(value, low, high));
        return param;
    };
    if (canvas) {
        add(Entry::Color, &Canvas::GetPaletteColorNames,
            [&](Entry& e) { e.color = canvas->GetPaletteColor(e.name).ValueOr(0u); });
        // Alphas and integers both get a float parameter, so the kind of entry, not the presence
        // of the parameter, decides how an edit is stored.
        add(Entry::Alpha, &Canvas::GetPaletteAlphaNames, [&](Entry& e) {
            e.alpha = canvas->GetPaletteAlpha(e.name).ValueOr(0);
            e.floatParam = editedAsFloat(static_cast<float>(e.alpha.value), 0.0f, 255.0f);
        });
        add(Entry::Bool, &Canvas::GetPaletteBoolNames, [&](Entry& e) {
            e.boolValue = canvas->GetPaletteBool(e.name).ValueOr(false);
            e.boolParam = std::make_shared<Controller::BoolParamMemory>(e.boolValue.value);
            e.boolParam->SetDefaultValue(e.boolValue.value);
        });
        add(Entry::Int, &Canvas::GetPaletteIntNames, [&](Entry& e) {
            e.intValue = canvas->GetPaletteInt(e.name).ValueOr(0);
            e.floatParam = editedAsFloat(static_cast<float>(e.intValue.value), -kIntLimit, kIntLimit);
        });
    }
    // Duplicates go before the sort, while the entries are still in the order colour, alpha, bool,
    // int. A name found in both the colour and the integer table therefore stays as a colour.
    removeDuplicateEntries();
    // Compares bytes, so capitals come before small letters: "Zoom" is sorted ahead of "back".
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const Entry& a, const Entry& b) { return a.name.StdString() < b.name.StdString(); });
    const Trackable& self = *this;
    // Connected only after duplicates are gone and the order is final, because each handler
    // captures its entry's index. Sorting or erasing later would send edits to the wrong entry.
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].floatParam)
            m_entries[i].floatParam->GetValueChangedSignal().Connect(self,
                                                                     [this, i](const float&) { entryValueChanged(i); });
        if (m_entries[i].boolParam)
            m_entries[i].boolParam->GetValueChangedSignal().Connect(self,
                                                                    [this, i](const bool&) { entryValueChanged(i); });
    }
    rebuildList();
}

void PaletteEditor::removeDuplicateEntries()
{
    std::set<String> seen;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        // The insertion fails for a name already seen, so the first entry of a name is kept and
        // later ones are erased.
        if (!seen.insert(it->name).second)
            it = m_entries.erase(it);
        else
            ++it;
    }
}

void PaletteEditor::rebuildList()
{
    // Clearing the list also drops the selection, as the selected flags belong to its items. An
    // entry left out by the search has no item, counts as unselected and is not touched by edits
    // of the selection.
    m_list->Clear();
    m_itemIndex.clear();
    m_list->Invalidate();
    const std::string pattern = ToLower(m_searchEdit->GetText().StdString());
    for (const Entry& entry : m_entries) {
        const std::string name = ToLower(entry.name.StdString());
        // An empty search text is found at position 0 of every name, so all named entries are
        // listed.
        if (name.empty() || name.find(pattern) == std::string::npos)
            continue;
        const std::shared_ptr<ListBoxItem> item = m_list->AddItem(entry.name);
        if (!item)
            continue;
        // The new item is the last one, so its index is the count less one. Names map to rows here
        // because row numbers differ from entry indices as soon as the search hides something.
        m_itemIndex[entry.name] = static_cast<unsigned>(m_list->GetItemCount() - 1);
        if (entry.kind == Entry::Color) {
            item->SetColorValue(entry.color);
            item->Invalidate();
        } else if (entry.floatParam) {
            // The row shares the parameter with the entry, so an edit in the row arrives at
            // entryValueChanged through the parameter's signal.
            item->AttachScrubText(entry.floatParam);
        } else if (entry.boolParam) {
            item->AttachCheckBox(entry.boolParam);
        }
    }
}

checked_value<unsigned> PaletteEditor::itemIndexOf(const String& name) const
{
    const auto it = m_itemIndex.find(name);
    if (it == m_itemIndex.end())
        return {};
    return it->second;
}

bool PaletteEditor::isEntrySelected(const String& name) const
{
    const checked_value<unsigned> index = itemIndexOf(name);
    const ListBoxItem* item = index.valid ? m_list->GetItem(index.value) : nullptr;
    return item && item->IsSelected();
}

void PaletteEditor::setEntrySelected(const String& name, bool selected)
{
    // An entry without a row is skipped silently, so callers can pass names that the search hides.
    const checked_value<unsigned> index = itemIndexOf(name);
    if (index.valid)
        m_list->SetItemSelectedFlag(index.value, selected);
}

// Selection and the colour picker.

void PaletteEditor::selectionChanged()
{
    // Takes a new backup for the new selection, keyed by index in m_entries. What the picker's
    // rejection restores is therefore the colours as they were at the last selection change.
    m_colorBackup.clear();
    if (m_autoSelectParam->GetValue()) {
        // Works in two passes: gather the selected colours, then select each listed entry with one
        // of them. With the option on, deselecting one of several identical colours has no lasting
        // effect, since the others select it again.
        std::set<std::uint32_t> colours;
        for (const Entry& entry : m_entries)
            if (entry.kind == Entry::Color && isEntrySelected(entry.name))
                colours.insert(entry.color.value);
        for (const Entry& entry : m_entries)
            if (entry.kind == Entry::Color && colours.count(entry.color.value))
                setEntrySelected(entry.name, true);
    }
    unsigned selected = 0;
    unsigned colours = 0;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& entry = m_entries[i];
        if (!isEntrySelected(entry.name))
            continue;
        ++selected;
        if (entry.kind != Entry::Color)
            continue;
        m_colorBackup[static_cast<unsigned>(i)] = entry.color.value;
        // Runs for each selected colour, so with several of them the picker ends up showing the
        // last one in name order.
        if (m_colorPicker)
            m_colorPicker->SetPickedColor(entry.color.value);
        ++colours;
    }
    // Setting and grabbing need at least one colour, while a reset works on entries of other kinds
    // too. The label counts colours only and stays empty below two, so three colours and one alpha
    // give "3 colors selected".
    m_setButton->SetEnabled(colours > 0);
    m_grabButton->SetEnabled(colours > 0);
    m_resetItemButton->SetEnabled(selected > 0);
    m_countLabel->SetText(colours < 2 ? String() : String("%1 colors selected").Arg(String::NumberUInt(colours)));
}

void PaletteEditor::showColorPicker()
{
    // Uses the first selected colour and returns. With no colour selected the picker stays as it
    // is, so activating an alpha or switch row does nothing here.
    for (const Entry& entry : m_entries) {
        if (entry.kind != Entry::Color || !isEntrySelected(entry.name))
            continue;
        if (m_colorPicker)
            m_colorPicker->SetPickedColor(entry.color.value);
        if (m_colorPickerHost)
            m_colorPickerHost->Show(true);
        return;
    }
}

bool PaletteEditor::isColorPickerShown() const
{
    return m_colorPickerHost && m_colorPickerHost->IsVisible();
}

// Passes an entry's colour on to its row and to the canvas. The caller must have stored the new
// colour in the entry already. A row hidden by the search is skipped, but the canvas is still
// updated.
void PaletteEditor::showEntryColor(const Entry& entry)
{
    const checked_value<unsigned> index = itemIndexOf(entry.name);
    if (index.valid)
        m_list->SetItemColorValue(index.value, entry.color);
    if (Canvas* canvas = GetCanvasOf())
        canvas->SetPaletteColor(entry.name, entry.color.value);
    m_paletteChanged = true;
}

// Leaves m_colorBackup alone, so that a later rejection can still return to the colours from
// before the edits.
void PaletteEditor::applyColorToSelection(std::uint32_t colour)
{
    for (Entry& entry : m_entries) {
        if (entry.kind != Entry::Color || !isEntrySelected(entry.name))
            continue;
        entry.color = colour;
        showEntryColor(entry);
    }
}

void PaletteEditor::restoreColorBackup()
{
    for (const auto& [index, colour] : m_colorBackup) {
        // Goes by the stored indices and not by the current selection; an index beyond the present
        // entries is ignored.
        if (index >= m_entries.size())
            continue;
        m_entries[index].color = colour;
        showEntryColor(m_entries[index]);
    }
}

// Values, reset, persistence.

void PaletteEditor::entryValueChanged(std::size_t index)
{
    if (index >= m_entries.size())
        return;
    // Stores an edit in the entry first and then in the canvas, from where it can be saved or read
    // by a rebuild.
    Entry& entry = m_entries[index];
    Canvas* canvas = GetCanvasOf();
    switch (entry.kind) {
    case Entry::Alpha: {
        // Rounded to the nearest whole number and held within a byte before the cast: 127.6
        // becomes 128.
        const long value = std::clamp(std::lround(entry.floatParam->GetValue()), 0L, 255L);
        entry.alpha = static_cast<std::uint8_t>(value);
        if (canvas)
            canvas->SetPaletteAlpha(entry.name, entry.alpha);
        break;
    }
    case Entry::Bool:
        entry.boolValue = entry.boolParam->GetValue();
        if (canvas)
            canvas->SetPaletteBool(entry.name, entry.boolValue.value);
        break;
    case Entry::Int:
        // The parameter's range of plus or minus 8388607 keeps the rounded number well inside an
        // int.
        entry.intValue = static_cast<int>(std::lround(entry.floatParam->GetValue()));
        if (canvas)
            canvas->SetPaletteInt(entry.name, entry.intValue);
        break;
    // Colours have no parameter and take the way through showEntryColor, so nothing is flagged for
    // them here.
    default:
        return;
    }
    m_paletteChanged = true;
}

void PaletteEditor::resetEntries(bool selectedOnly)
{
    for (Entry& entry : m_entries) {
        // An entry hidden by the search counts as unselected, so it is reset only when all entries
        // are.
        if (selectedOnly && !isEntrySelected(entry.name))
            continue;
        if (entry.floatParam) {
            // Nothing is written to the canvas here; for entries with a parameter that is the work
            // of entryValueChanged, which listens to the parameter.
            entry.floatParam->ResetToDefault();
        } else if (entry.boolParam) {
            entry.boolParam->ResetToDefault();
        } else if (entry.kind == Entry::Color) {
            // A colour has no parameter to signal the change, so it is taken from the copied
            // palette and passed on directly.
            entry.color = m_defaults.GetColor(entry.name);
            showEntryColor(entry);
        }
    }
    // The picker would otherwise go on showing the colour from before the reset.
    if (isColorPickerShown())
        showColorPicker();
    m_paletteChanged = true;
}

void PaletteEditor::resetAll()
{
    ScopedCursor busy{Cursor(Cursor::Hourglass), Cursor(Cursor::Arrow)};
    // Resets every entry whatever the selection or search, and then removes the stored palette
    // under both keys. Without settings only the live values are reset.
    resetEntries(false);
    if (m_settings)
        Canvas::ClearCustomPalette(*m_settings, m_enableKey, m_paletteKey);
}

void PaletteEditor::savePalette()
{
    Canvas* canvas = GetCanvasOf();
    // Writes the canvas's palette and not m_entries, which works because each edit has already
    // been passed to the canvas.
    if (canvas && m_settings)
        canvas->SaveCustomPalette(*m_settings, m_enableKey, m_paletteKey);
}

void PaletteEditor::loadPalette()
{
    Canvas* canvas = GetCanvasOf();
    if (!canvas || !m_settings)
        return;
    // The order matters: the canvas takes the stored palette, the entries are read from the
    // canvas, and selectionChanged then replaces the backup, whose indices belonged to the old
    // entries. The windows are told directly, without waiting for the timer.
    canvas->LoadCustomPalette(*m_settings, m_enableKey, m_paletteKey);
    // The entries are taken from the palette again, so that the list shows what was loaded.
    buildEntries();
    selectionChanged();
    notifyPaletteChanged();
}

void PaletteEditor::exportPaletteCode()
{
    // Runs only with Control, Shift and Alt all held during the right click on the Save button;
    // otherwise the click does nothing.
    if (!Native::PlatformSupport::IsControlKeyDown() || !Native::PlatformSupport::IsShiftKeyDown() ||
        !Native::PlatformSupport::IsAltKeyDown())
        return;
    Canvas* canvas = GetCanvasOf();
    // Stands in when there is no palette, and is declared first because the reference below may
    // refer to it.
    const Palette empty;
    const Palette& palette = canvas && canvas->GetPalette() ? *canvas->GetPalette() : empty;
    CopyTextToClipboard(GetFrame()->GetHostWindowHandle(), PalettePersistence::MakePaletteCode(palette));
}

// Live application.

void PaletteEditor::notifyPaletteChanged()
{
    Canvas* canvas = GetCanvasOf();
    if (!canvas)
        return;
    for (std::size_t f = 0; f < canvas->GetFrameCount(); ++f) {
        // The list is held in a local copy, so the loop does not depend on the frame's own list
        // while the windows react.
        const std::vector<Window*> windows = canvas->GetFrame(f)->GetTopLevelWindows();
        for (Window* window : windows)
            window->NotifyPaletteChanged();
    }
}

void PaletteEditor::onTimer()
{
    // Gathers changes: however many edits arrive between two ticks, as when a value is dragged,
    // the windows are notified once.
    if (!m_paletteChanged)
        return;
    notifyPaletteChanged();
    m_paletteChanged = false;
}

// Eyedropper.

void PaletteEditor::startEyedropper(EyedropperMode mode)
{
    // Refuses to start while an eyedropper is already running or while some window holds the
    // mouse, so another control's drag is not broken off.
    Frame* frame = GetFrame();
    if (m_eyedropperMode != NoEyedropper || !frame || frame->GetCaptureWindow())
        return;
    m_eyedropperMode = mode;
    (mode == FindColor ? m_findButton : m_grabButton)->SetPressed(true);
    // With the capture, moves and the release come to the editor and not to the button. That is
    // why the button's pressed look is set by hand above and taken back in OnLeftMouseUp.
    frame->SetMouseCapture(this);
    SetCursor(Cursor(Cursor::Cross), true);
}

bool PaletteEditor::OnMouseMove(Point, int)
{
    // Ordinary moves only clear the eyedropper's display and are reported as not handled.
    if (m_eyedropperMode == NoEyedropper) {
        m_swatch->Hide();
        m_colorText->SetText(String());
        return false;
    }
    // The position in the event is not used; the cursor is read in screen units, since the pixel
    // may lie outside the editor.
    const std::optional<Point> screen = Native::PlatformSupport::GetCursorScreenPosition();
    const std::optional<std::uint32_t> read = screen ? GetScreenPixelColor(*screen) : std::nullopt;
    // A pixel that cannot be read changes nothing: grabbing must not write a made-up colour.
    if (!read)
        return true;
    const std::uint32_t colour = *read;
    std::uint32_t shown = colour;
    if (m_eyedropperMode == FindColor) {
        shown = findColor(*screen, colour);
    } else {
        // Grabbing writes to the selected entries on each move, not just on release, so they
        // follow the cursor. The picker is updated only while it is visible.
        applyColorToSelection(colour);
        if (m_colorPicker && isColorPickerShown())
            m_colorPicker->SetPickedColor(colour);
    }
    m_swatch->SetColor(shown);
    m_colorText->SetText(HexColorText(shown));
    m_swatch->Show();
    return true;
}

// Selects the colour entries that match the pixel, or failing that one of its eight neighbours,
// and returns the matching colour for the swatch, or the centre colour if none matched. The
// neighbours help with thin lines, where the cursor is easily one pixel off.
std::uint32_t PaletteEditor::findColor(Point screen, std::uint32_t centre)
{
    static constexpr int kOffsets[9][2] = {{0, 0},  {-1, -1}, {-1, 0}, {-1, 1}, {0, -1},
                                           {0, 1},  {1, -1},  {1, 0},  {1, 1}};
    std::uint32_t swatch = centre;
    checked_value<unsigned> found;
    for (const auto& offset : kOffsets) {
        // The centre was read by the caller and is used again; a neighbour that cannot be read is
        // skipped.
        const std::optional<std::uint32_t> read =
            offset[0] == 0 && offset[1] == 0 ? std::optional<std::uint32_t>(centre)
                                             : GetScreenPixelColor({screen.x + offset[0], screen.y + offset[1]});
        if (!read)
            continue;
        // Both sides are made opaque before the comparison, so a stored 0x00112233 matches a pixel
        // of 0xFF112233.
        const std::uint32_t sample = 0xFF000000u | *read;
        for (const Entry& entry : m_entries) {
            if (entry.kind == Entry::Color && (0xFF000000u | entry.color.value) == sample) {
                setEntrySelected(entry.name, true);
                swatch = sample;
                if (!found.valid)
                    found = itemIndexOf(entry.name);
            } else {
                // Each sample decides the flag of every entry anew, so matches from an earlier
                // selection or sample do not remain, and alphas, switches and integers are
                // deselected as well.
                setEntrySelected(entry.name, false);
            }
        }
        // The search ends only when a match has a row in the list; the first such row in name
        // order is the one scrolled to.
        if (found.valid)
            break;
    }
    // Without a match the list goes back to its top. An empty list has no row 0, so it is not
    // scrolled.
    if (m_list->GetItemCount() > 0)
        m_list->ScrollToItem(found.valid ? found.value : 0u);
    return swatch;
}

bool PaletteEditor::OnLeftMouseUp(Point, int)
{
    if (m_eyedropperMode == NoEyedropper)
        return false;
    // Undoes what startEyedropper set up, for both modes alike. Colours and selection stay as the
    // last move left them.
    m_eyedropperMode = NoEyedropper;
    m_findButton->SetPressed(false);
    m_grabButton->SetPressed(false);
    m_swatch->Hide();
    m_colorText->SetText(String());
    // Released only if the editor still holds the capture, so that another window's capture is not
    // ended by mistake.
    if (Frame* frame = GetFrame(); frame && frame->GetCaptureWindow() == this)
        frame->ReleaseMouseCapture();
    SetCursor(Cursor(Cursor::Arrow), true);
    return true;
}

// Layout and drawing.

void PaletteEditor::OnResized()
{
    const int w = Width();
    const int h = Height();
    // Each control is placed from the rectangle of one placed before it, so the order of these
    // calls matters. The 120 leaves 10 above the list and 110 below it for the other controls: a
    // client area of 520 by 480 gives a list of 500 by 360.
    m_list->SetGeometry(10, 10, w - 20, h - 120);
    const Rect& list = m_list->GetRect();
    m_searchLabel->SetPosition(list.left, list.bottom + 8);
    const Rect& label = m_searchLabel->GetRect();
    m_searchEdit->SetGeometry(label.right + 5, label.top - 3, 108, 20);
    int left = list.left;
    const int top = m_searchEdit->GetRect().bottom + 6;
    for (SimplePushButton* button : {m_setButton, m_resetItemButton, m_findButton, m_grabButton}) {
        button->SetGeometry(left, top, kButtonWidth, kButtonHeight);
        left = button->GetRect().right + 6;
    }
    // The swatch is centred on the grab button and the colour text on the swatch, so the three
    // share one middle line although their heights differ.
    m_swatch->SetPosition(m_grabButton->GetRect().right + 6, TopCentredOn(m_grabButton, m_swatch));
    m_colorText->SetPosition(m_swatch->GetRect().right + 6, TopCentredOn(m_swatch, m_colorText));
    m_autoSelect->SetPosition(list.left, m_setButton->GetRect().bottom + 11);
    m_countLabel->SetPosition(m_autoSelect->GetRect().left, m_autoSelect->GetRect().bottom + 16);
    // The bottom row is built from the right: at a width of 520 the buttons start at 440, 365 and
    // 290. As each is 70 wide, there is 10 left at the edge and 5 between them.
    m_loadButton->SetGeometry(w - 80, h - 25, kButtonWidth, kButtonHeight);
    m_saveButton->SetGeometry(m_loadButton->GetRect().left - 75, h - 25, kButtonWidth, kButtonHeight);
    m_resetAllButton->SetGeometry(m_saveButton->GetRect().left - 75, h - 25, kButtonWidth, kButtonHeight);
}

void PaletteEditor::Draw(DrawContext& dc)
{
    // Filled before the base class draws, so that the background does not cover what Window::Draw
    // puts on it.
    dc.FillRect(GetLocalRect(), DrawContext::DrawMode::Fill, kEditorBackground, GetEffectiveAlpha());
    Window::Draw(dc);
}

} // namespace UI
