#include "canvas/designtools/PropertyEditor.h"

#include "XqBase/Util/ResourceManager.h"
#include "canvas/controls/ComboBox.h"
#include "canvas/controls/ComboBoxPopup.h"
#include "canvas/controls/PushButton.h"
#include "canvas/controls/SimplePushButton.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/Color.h"
#include "canvas/core/DesignInterface.h"
#include "canvas/core/Font.h"
#include "canvas/core/Frame.h"
#include "canvas/design/Design.h"
#include "canvas/designtools/DesignAid.h"
#include "canvas/designtools/KeyPathMenu.h"
#include "canvas/designtools/ToolSupport.h"
#include "canvas/native/FileDialogs.h"
#include "canvas/native/HostWindow.h"
#include "canvas/native/PlatformSupport.h"
#include "canvas/widgets/ScrollView.h"
#include "canvas/widgets/SimpleEdit.h"
#include "canvas/widgets/Text.h"
#include "canvas/composite/ColorPicker.h"
#include "controller/AppliedFunctionValueReporter.h"
#include "controller/ParamConfigFile.h"
#include "controller/Properties/PropertySerializer.h"
#include "controller/Properties/StyleSheet.h"

#include <boost/core/demangle.hpp>

#include <algorithm>
#include <string>
#include <variant>

namespace UI {

using XqCore::Private::checked_value;
using XqCore::Private::String;
using DI = Vuzizi::DesignInterface;

const char* const PropertyEditor::kMixed = "[\xE2\x80\xA6]";
const char* const PropertyEditor::kNoVariable = "[NONE]";

namespace {

constexpr const char* kVarPrefix = "var(";
constexpr const char* kVarSuffix = ")";

struct SaveModeText {
    const char* caption;
    const char* description;
};
constexpr SaveModeText kSaveModes[] = {
    {"Save", "This window serializes the geometry of all its children to a layout file."},
    {"Save with root geometry",
     "This window serializes its own geometry and the geometry of all its children to a layout file."},
    {"Save children separately",
     "This window serializes its children's geometries to a different layout file than its own."},
    {"Save children only", "This window serializes its children's geometries, but not its own."},
    {"No save", "This window never serializes its geometry."},
};

String RowName(const char* pattern, unsigned row)
{
    return String(pattern).Arg(String::NumberUInt(row, 10));
}

bool IsVariableReference(const String& text)
{
    return text.StartsWith(String(kVarPrefix), true) && text.EndsWith(String(kVarSuffix), true);
}

int PreferredButtonWidth(PushButton* button)
{
    return button->GetCaptionWidth() + 8;
}

// Disabling a window that holds keyboard focus drops the focus.
void Disable(Window* window)
{
    if (!window->IsEnabled() && !window->HasFocus())
        return;
    window->SetEnabled(false);
    if (Frame* frame = window->GetFrame(); frame && frame->GetFocusWindow() == window)
        frame->SetFocusWindow(nullptr, 0);
}

bool StartsWithFolder(const std::string& path, const std::string& folder)
{
    return !folder.empty() && String(path).StartsWith(String(folder), false);
}

std::string WithoutLeadingSeparator(std::string text)
{
    while (!text.empty() && text.front() == '/')
        text.erase(0, 1);
    return text;
}

std::string WithoutPrefix(const std::string& text, const std::string& prefix)
{
    if (prefix.empty() || text.compare(0, prefix.size(), prefix) != 0)
        return text;
    return WithoutLeadingSeparator(text.substr(prefix.size()));
}

String SelectedItemText(const ComboBox* combo)
{
    if (combo->selection.valid && combo->selection.value < combo->items.size())
        return combo->items[combo->selection.value];
    return String();
}

Design* DesignOf(DI* window)
{
    Frame* frame = window ? window->GetFrame() : nullptr;
    return frame ? dynamic_cast<Design*>(frame->GetDesignObserver()) : nullptr;
}

} // namespace

PropertyEditor::PropertyEditor(Frame* frame, DesignAid* designAid)
    : Window(frame, nullptr, String("PropertyEditor")), m_designAid(designAid), m_saveToolTip("Save all layouts")
{
    m_fileChooser = [this](const String& start, const String& title, const String& filterName,
                           const String& pattern) {
        Frame* own = GetFrame();
        auto* owner = static_cast<Native::NativeWindow>(own ? own->GetHostWindowHandle() : nullptr);
        return Native::ShowOpenFileDialog(FolderPath(start), String(), filterName, pattern, nullptr, {}, {},
                                          String(), title, owner)
            .GetString();
    };

    buildFixedWindows();
    m_rows.resize(kRowCount);
    {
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
        m_designAid->SelectionChangedSignal().Connect(*this, [this] { refreshSelection(); });
        m_designAid->RefreshRequestedSignal().Connect(*this, [this] { refreshColumns(); });
    }
    refreshSelection();

    Canvas* canvas = frame ? frame->GetCanvas() : nullptr;
    if (canvas) {
        if (Controller::StringParamConfigFile* folder = canvas->GetOverridePathSetting()) {
            Controller::ValueReporter_detail::hookUpValueReportersTrackable(
                static_cast<const Trackable&>(*this),
                [this](const String& path) {
                    m_overrideFolderSet = !path.IsEmpty();
                    updateSaveButton();
                },
                folder);
        }
        const std::optional<FolderPath> folder = Util::ResourceManager::Instance().GetOverrideFolder(0);
        m_overrideFolderSet = folder && !folder->IsEmpty();
    }
    updateSaveButton();
    rebuildFocusChain();

    if (canvas) {
        ColorPicker::OpenInHostWindow(canvas, {}, m_pickerHost, m_picker);
        if (m_picker) {
            m_picker->colorChanged.Connect(*this, [this](std::uint32_t colour) {
                if (m_pickerOpen)
                    followPicker(colour);
            });
            m_picker->accepted.Connect(*this, [this] {
                if (!m_pickerOpen)
                    return;
                followPicker(m_picker->GetPickedColor());
                m_pickerOpen = false;
            });
            m_picker->rejected.Connect(*this, [this] {
                if (!m_pickerOpen)
                    return;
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
    m_pickerHost.reset();
    m_picker = nullptr;
}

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
    m_layoutKeyEdit->editStarted.Connect(*this, [this] { m_targetSnapshot = currentTargets(); });
    m_layoutKeyEdit->editCommitted.Connect(*this, [this] { onLayoutKeyEdited(); });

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
    SetToolTip(m_saveLayoutButton, m_saveToolTip);
    placeAfter(m_saveLayoutButton, m_loadLayoutButton);
    m_saveLayoutButton->Clicked.Connect(*this, [this] { saveLayout(); });

    m_reparentButton = new SimplePushButton(frame, this, String("Reparent Button"), String("Reparent"));
    m_reparentButton->SetFixedSize(80, 20);
    m_reparentButton->SetPosition(10, 92);
    m_reparentButton->Clicked.Connect(*this, [this] { reparentWindows(); });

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

ComboBox* PropertyEditor::makeComboBox(Window* parent, const String& name)
{
    auto* box = new ComboBox(GetFrame(), parent, name, String(), nullptr, {}, ComboBox::PopupFromOwner);
    if (box->popupHostWindow)
        box->SetPopup(new ComboBoxPopup(box->popupHostWindow.get(), box));
    box->SetColor(kToolBlack);
    return box;
}

void PropertyEditor::buildRow(unsigned row)
{
    Frame* frame = GetFrame();
    Row& r = m_rows[row];
    const int y = 10 + kRowHeight * static_cast<int>(row);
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

    for (Window* hidden : {static_cast<Window*>(r.clear), static_cast<Window*>(r.swatch),
                           static_cast<Window*>(r.keyPath), static_cast<Window*>(r.reporter),
                           static_cast<Window*>(r.browse)})
        showInScrollView(hidden, false);
}

void PropertyEditor::openHostWindow()
{
    Frame* frame = GetFrame();
    auto* host = frame ? dynamic_cast<Native::HostWindow*>(frame->GetHostWindow()) : nullptr;
    if (!host)
        return;
    Canvas* canvas = frame->GetCanvas();
    Frame* owner = canvas ? canvas->GetActiveFrame() : nullptr;
    const Native::HostWindowStyle style = Native::ToolHostWindowStyle();
    const Rect outer =
        Native::PlatformSupport::GetWindowRectForClientRect({300, 499, 300, 499}, false, style, nullptr);
    host->SetSizeLimits(200, 200, host->GetSizeLimits().maxWidth, host->GetSizeLimits().maxHeight);
    host->LoadGeometry(static_cast<Native::NativeWindow>(owner ? owner->GetHostWindowHandle() : nullptr),
                       String("Property Editor"), outer, false, style, false);
    host->SetTitle(String("Property Editor"), false);
}

void PropertyEditor::OnResized()
{
    if (m_rows.empty())
        return;
    const unsigned count = static_cast<unsigned>(collectProperties(Serialized).size());
    // One layout of the scroll view for all the moves.
    ScrollView::ScopedLayoutSuspension batch(*m_scrollView);
    layoutRows(count);
}

// Selection and targets.

std::vector<DI*> PropertyEditor::currentTargets() const
{
    if (!m_designAid)
        return {};
    const std::vector<DI*>& selection = m_designAid->GetSelection();
    if (selection.size() < 2)
        return selection;
    const checked_value<unsigned int> chosen = m_selectedWindowsCombo->selection;
    if (!chosen.valid)
        return {selection.front()};
    if (chosen.value == 0)
        return selection;
    if (chosen.value - 1 < selection.size())
        return {selection[chosen.value - 1]};
    return {};
}

void PropertyEditor::rebuildFocusChain()
{
    // Tab walks the layout column top to bottom, then the live column.
    if (!GetFrame())
        return;
    std::vector<Window*> order;
    order.reserve(2 * m_rows.size());
    for (const Row& r : m_rows)
        order.push_back(r.edit);
    for (const Row& r : m_rows)
        order.push_back(r.liveEdit);
    GetFrame()->SetTabOrder(order);
}

void PropertyEditor::refreshSelection()
{
    const std::vector<DI*> selection = m_designAid ? m_designAid->GetSelection() : std::vector<DI*>();
    if (selection.size() < 2) {
        if (selection.empty())
            m_selectedWindowText->SetText(String("No windows selected"));
        else
            m_selectedWindowText->SetText(selection.front()->GetIdentifier() + "  (Type: " +
                                          String(boost::core::demangle(selection.front()->GetObjectType().name())) +
                                          ")");
        m_selectedWindowText->Show();
        m_selectedWindowsCombo->Hide();
    } else {
        std::vector<String> items{String("All selected windows (%1)").Arg(String::NumberUInt(
            static_cast<unsigned>(selection.size()), 10))};
        for (DI* window : selection)
            items.push_back(window->GetIdentifier());
        m_selectedWindowsCombo->SetItems(items);
        m_selectedWindowsCombo->SetSelection(checked_value<unsigned int>(0u));
        const Rect r = m_selectedWindowsCombo->GetRect();
        m_selectedWindowsCombo->SetGeometry(r.left, r.top, m_selectedWindowsCombo->GetPreferredWidth(), r.Height());
        m_selectedWindowsCombo->Show();
        m_selectedWindowText->Hide();
    }
    refreshColumns();
}

void PropertyEditor::refreshColumns()
{
    refreshColumn(Serialized);
    refreshColumn(Live);
}

PropertyEditor::PropertyRows PropertyEditor::collectProperties(PropertyColumn column) const
{
    PropertyRows rows;
    Canvas* canvas = GetFrame() ? GetFrame()->GetCanvas() : nullptr;
    if (!canvas)
        return rows;
    const Util::PropertySerializer& serializer = canvas->GetPropertySerializer();
    const std::vector<DI*> targets = currentTargets();
    bool first = true;
    for (DI* target : targets) {
        Util::PropertyHolder* holder = target ? target->GetPropertyHolder() : nullptr;
        if (!holder)
            continue;
        const std::shared_ptr<Util::StyleSheet> sheet =
            holder->GetStyleSheet() ? holder->GetStyleSheet() : canvas->GetStyleSheet();
        for (const Util::PropertyHolder::PropertyEntry& entry : holder->GetProperties()) {
            const Util::PropertyRecord& record = entry.second;
            PropertyRow found;
            found.valueText = String("--");
            String name;
            if (entry.first == String("Class")) {
                name = String("Class");
                found.typeName = String("Class");
                const checked_value<String> text = serializer.SerializeValue(String("Class"), record.value);
                if (text.valid)
                    found.valueText = text.value;
                found.explicitlySet = column == Serialized && record.styleSheetOverridden;
            } else if (column == Serialized) {
                String text;
                found.explicitlySet = serializer.SerializeProperty(entry, name, found.typeName, text);
                if (name.IsEmpty()) {
                    // No text form: the row keeps its placeholder.
                    name = entry.first;
                    found.typeName = record.typeName.valid ? record.typeName.value : String();
                    found.explicitlySet = false;
                } else {
                    found.valueText = text;
                }
                if (IsVariableReference(found.valueText)) {
                    found.variableText = record.styleSheetVariable.valid ? record.styleSheetVariable.value
                                                                         : found.valueText;
                    const checked_value<String> resolved =
                        sheet ? sheet->ResolveValue(found.valueText) : checked_value<String>();
                    if (resolved.valid)
                        found.valueText = resolved.value;
                }
            } else {
                name = entry.first;
                found.typeName = record.typeName.valid ? record.typeName.value : String();
                const checked_value<String> text = serializer.SerializeValue(found.typeName, record.value);
                if (text.valid)
                    found.valueText = text.value;
            }

            auto it = rows.find(name);
            if (first) {
                found.windowCount = 1;
                rows.emplace(name, std::move(found));
                continue;
            }
            if (it == rows.end() || it->second.typeName != found.typeName)
                continue;
            PropertyRow& stored = it->second;
            if (stored.valueText != found.valueText)
                stored.valueText = String(kMixed);
            if (stored.variableText != found.variableText)
                stored.variableText = String(kMixed);
            ++stored.windowCount;
            stored.explicitlySet = found.explicitlySet;
        }
        first = false;
    }
    return rows;
}

void PropertyEditor::refreshColumn(PropertyColumn column)
{
    Frame* frame = GetFrame();
    Canvas* canvas = frame ? frame->GetCanvas() : nullptr;
    if (!canvas)
        return;
    const Util::PropertySerializer& serializer = canvas->GetPropertySerializer();
    const PropertyRows rows = collectProperties(column);
    std::vector<String> variableNames{String(kNoVariable)};
    if (const std::shared_ptr<Util::StyleSheet>& sheet = canvas->GetStyleSheet())
        for (const String& name : sheet->GetVariableNames())
            variableNames.push_back(name);

    m_rowNames.clear();
    m_rowTypes.clear();
    m_wideButtonColumn = false;
    const std::vector<DI*> targets = currentTargets();

    unsigned shown = 0;
    {
        ScrollView::ScopedLayoutSuspension batch(*m_scrollView);
        for (const auto& [name, record] : rows) {
            if (shown >= kRowCount)
                break;
            if (record.windowCount != static_cast<int>(targets.size()))
                continue;
            const unsigned i = shown++;
            Row& r = m_rows[i];
            m_rowNames.push_back(name);
            m_rowTypes.push_back(record.typeName);
            const Util::PropertySerializer::DesignAidInfo info = serializer.GetDesignAidInfo(record.typeName);

            r.label->SetText(String("%1 (%2)").Arg(name).Arg(record.typeName));
            showInScrollView(r.label, true);

            SimpleEdit* edit = column == Serialized ? r.edit : r.liveEdit;
            ComboBox* combo = column == Serialized ? r.combo : r.liveCombo;
            if (const auto* names = std::get_if<Util::PropertySerializer::DesignAidEnumInfo>(&info)) {
                combo->SetItems(names->valueNames);
                if (record.valueText == String(kMixed)) {
                    combo->SetNoSelectionText(String(kMixed));
                } else {
                    combo->SetNoSelectionText(String());
                    for (std::size_t k = 0; k < names->valueNames.size(); ++k)
                        if (names->valueNames[k] == record.valueText) {
                            combo->SetSelection(checked_value<unsigned int>(static_cast<unsigned int>(k)));
                            break;
                        }
                }
                showInScrollView(combo, true);
                showInScrollView(edit, false);
            } else {
                edit->SetText(record.valueText);
                showInScrollView(edit, true);
                showInScrollView(combo, false);
            }
            SetToolTip(edit, edit->GetText());
            if (column == Serialized)
                decorateSerializedRow(i, record, variableNames);
        }

        m_scrollView->SetContentSize({m_scrollView->Width(), kRowHeight * static_cast<int>(shown)});
        layoutRows(static_cast<unsigned>(rows.size()));

        for (unsigned i = shown; i < kRowCount; ++i) {
            Row& r = m_rows[i];
            r.label->SetText(String());
            r.edit->SetText(String());
            r.liveEdit->SetText(String());
            for (Window* w : {static_cast<Window*>(r.label), static_cast<Window*>(r.edit),
                              static_cast<Window*>(r.liveEdit), static_cast<Window*>(r.combo),
                              static_cast<Window*>(r.liveCombo), static_cast<Window*>(r.clear),
                              static_cast<Window*>(r.variable), static_cast<Window*>(r.swatch),
                              static_cast<Window*>(r.keyPath), static_cast<Window*>(r.reporter),
                              static_cast<Window*>(r.browse)})
                showInScrollView(w, false);
        }
    }

    const bool anySelected = m_designAid && !m_designAid->GetSelection().empty();
    if (anySelected && shown == 0) {
        m_noPropertiesText->Show();
        m_scrollView->Hide();
    } else {
        m_noPropertiesText->Hide();
        m_scrollView->Show();
    }
    updateLayoutSection();
}

void PropertyEditor::decorateSerializedRow(unsigned row, const PropertyRow& record,
                                           const std::vector<String>& variableNames)
{
    Row& r = m_rows[row];
    Canvas* canvas = GetFrame()->GetCanvas();
    const Util::PropertySerializer& serializer = canvas->GetPropertySerializer();

    r.variable->SetItems(variableNames);
    bool decorate = true;
    if (record.variableText == String(kMixed)) {
        r.variable->SetNoSelectionText(String(kMixed));
    } else if (!record.variableText.IsEmpty()) {
        r.variable->SetNoSelectionText(String());
        const String name = Util::StyleSheet::VariableName(record.variableText);
        for (std::size_t k = 0; k < variableNames.size(); ++k)
            if (variableNames[k] == name) {
                r.variable->SetSelection(checked_value<unsigned int>(static_cast<unsigned int>(k)));
                break;
            }
        Disable(r.edit);
        Disable(r.combo);
        Disable(r.clear);
        showInScrollView(r.variable, true);
        for (Window* w : {static_cast<Window*>(r.swatch), static_cast<Window*>(r.browse),
                          static_cast<Window*>(r.keyPath), static_cast<Window*>(r.reporter)})
            showInScrollView(w, false);
        decorate = false;
    } else {
        r.variable->SetNoSelectionText(String());
        r.variable->SetSelection(checked_value<unsigned int>(0u));
        r.edit->SetEnabled(true);
        r.combo->SetEnabled(true);
    }

    if (decorate) {
        showInScrollView(r.variable, true);
        const Util::PropertySerializer::DesignAidInfo info = serializer.GetDesignAidInfo(record.typeName);
        checked_value<std::uint32_t> colour;
        if (record.typeName == String("Color")) {
            m_wideButtonColumn = true;
            colour = Color::FromString(record.valueText);
        } else if (const auto* colourInfo = std::get_if<Util::PropertySerializer::DesignAidColorInfo>(&info)) {
            const boost::any value = serializer.DeserializeValue(record.typeName, record.valueText);
            if (!value.empty() && colourInfo->colorOf)
                colour = checked_value<std::uint32_t>(colourInfo->colorOf(value));
        }
        // A value that gives no colour (mixed values among them) has no swatch.
        showInScrollView(r.swatch, colour.valid);
        if (colour.valid) {
            r.swatch->SetValue<unsigned int>(String("Fill Color"), colour.value);
            if (m_pickerOpen && m_pickerRow == row && m_picker)
                m_picker->SetPickedColor(colour.value);
        }

        const bool keyPath = record.typeName == String("KeyPath");
        if (keyPath)
            m_wideButtonColumn = true;
        showInScrollView(r.keyPath,
                         keyPath || std::holds_alternative<Util::PropertySerializer::DesignAidKVCPathInfo>(info));
        showInScrollView(r.reporter, true);
        const bool image = record.typeName == String("Image");
        if (image)
            m_wideButtonColumn = true;
        showInScrollView(r.browse, image);
        r.clear->SetEnabled(true);
    }
    showInScrollView(r.clear, record.explicitlySet);
}

void PropertyEditor::layoutRows(unsigned count)
{
    const unsigned n = std::min(count, kRowCount);
    int labelWidth = 50;
    int serializedWidth = 50;
    int variableWidth = 50;
    for (unsigned i = 0; i < n; ++i) {
        const Row& r = m_rows[i];
        labelWidth = std::max(labelWidth, textWidth(r.label->GetText()) + 5);
        serializedWidth = std::max(serializedWidth, textWidth(r.edit->GetText()) + 5);
        if (!r.combo->items.empty())
            serializedWidth = std::max(serializedWidth, r.combo->GetPreferredWidth() + 5);
        if (!r.variable->items.empty())
            variableWidth = std::max(variableWidth, r.variable->GetPreferredWidth() + 5);
    }

    const Rect view = m_scrollView->GetRect();
    const int viewWidth = GetRect().right - GetRect().left - 19;
    const int viewHeight = std::max(0, Height() - 10 - view.top);
    m_scrollView->SetGeometry(view.left, view.top, viewWidth, viewHeight);

    const int extra = m_wideButtonColumn ? 20 : 4;
    serializedWidth = std::min(serializedWidth, viewWidth - labelWidth - extra);
    const Size content = m_scrollView->GetContentSize();
    m_scrollView->SetContentSize({extra + labelWidth + serializedWidth, content.height});

    const int clearWidth = m_rows[0].clear->Width();
    for (unsigned i = 0; i < n; ++i) {
        Row& r = m_rows[i];
        const int y = kRowHeight * static_cast<int>(i);
        auto place = [this, y](Window* window, int x, std::optional<int> width, int dy = 0) {
            if (width)
                window->SetGeometry(window->GetRect().left, window->GetRect().top, *width, window->Height());
            m_scrollView->SetWindowPosition(window, Point{x, y + dy});
        };
        place(r.label, 0, labelWidth);
        place(r.edit, labelWidth - 1, serializedWidth);
        place(r.combo, labelWidth - 1, serializedWidth);
        place(r.clear, labelWidth + serializedWidth - 2, std::nullopt);
        place(r.variable, labelWidth + serializedWidth + clearWidth - 1, variableWidth);
        const int x0 = labelWidth + serializedWidth + clearWidth + variableWidth + 5;
        place(r.swatch, x0, std::nullopt);
        place(r.keyPath, x0, std::nullopt);
        place(r.browse, x0, std::nullopt);
        const int reporterX = x0 + r.keyPath->Width() + 5;
        place(r.reporter, reporterX, std::nullopt);
        place(r.liveEdit, reporterX + r.reporter->Width(), std::nullopt);
        place(r.liveCombo, reporterX + r.reporter->Width(), std::nullopt);
    }

    // The titles stand over the first row's two value columns, just above the scroll view.
    auto contentLeft = [this](Window* window) {
        for (const ScrollView::Item& item : m_scrollView->GetItems())
            if (item.window == window)
                return item.position.x;
        return 0;
    };
    const int titleBottom = m_scrollView->GetRect().top - 1;
    const int originX = m_scrollView->GetRect().left - m_scrollView->GetScrollPosition().x;
    m_serializedTitle->SetPosition(originX + contentLeft(m_rows[0].edit) + 20,
                                   titleBottom - m_serializedTitle->Height() + 1);
    m_liveTitle->SetPosition(originX + contentLeft(m_rows[0].liveEdit) + 20, titleBottom - m_liveTitle->Height() + 1);
}

// Applying values.

bool PropertyEditor::guardRow(unsigned row) const
{
    return m_designAid && !m_designAid->GetSelection().empty() && row < m_rowNames.size();
}

void PropertyEditor::repaintOutline(DI* target) const
{
    if (Design* design = DesignOf(target))
        design->InvalidateWindowArea(target);
}

void PropertyEditor::applyValue(unsigned row, const std::optional<String>& given, PropertyColumn column)
{
    if (!guardRow(row))
        return;
    Canvas* canvas = GetFrame()->GetCanvas();
    Util::PropertySerializer& serializer = canvas->GetPropertySerializer();
    const std::vector<DI*> targets = currentTargets();
    const String name = m_rowNames[row];
    const String type = m_rowTypes[row];
    const Row& r = m_rows[row];

    String text;
    if (given) {
        text = *given;
    } else if (!serializer.IsEnumType(type)) {
        if (targets != m_targetSnapshot) {
            // The selection moved while the entry was open: the typed text belongs to other windows.
            refreshColumn(column);
            return;
        }
        text = (column == Serialized ? r.edit : r.liveEdit)->GetText();
    } else {
        text = SelectedItemText(column == Serialized ? r.combo : r.liveCombo);
    }
    if (text == String(kMixed))
        return;

    editEachTarget(targets, [&](Util::PropertyHolder& holder) {
        if (column == Serialized) {
            serializer.DeserializeProperty(holder, name, type, text).Release();
        } else {
            const boost::any value = serializer.DeserializeValue(type, text);
            if (!value.empty())
                holder.SetValue(name, value);
        }
        if (name == String("Class"))
            holder.UpdatePropertiesFromStyleSheet();
    });
    refreshColumn(column);
}

void PropertyEditor::editEachTarget(const std::vector<DI*>& targets,
                                    const std::function<void(Util::PropertyHolder&)>& edit)
{
    for (DI* target : targets) {
        repaintOutline(target);
        Util::PropertyHolder* holder = target->GetPropertyHolder();
        if (!holder)
            continue;
        edit(*holder);
        repaintOutline(target);
        if (m_designAid)
            m_designAid->PropertiesEditedSignal().Emit();
    }
}

void PropertyEditor::applySerialized(unsigned row, const String& text)
{
    applyValue(row, text, Serialized);
    refreshColumn(Live);
}

void PropertyEditor::applyVariable(unsigned row, const std::optional<String>& given)
{
    if (!guardRow(row))
        return;
    Canvas* canvas = GetFrame()->GetCanvas();
    Util::PropertySerializer& serializer = canvas->GetPropertySerializer();
    const std::vector<DI*> targets = currentTargets();
    const String name = m_rowNames[row];
    const String type = m_rowTypes[row];
    const ComboBox* combo = m_rows[row].variable;

    const String variable = given ? *given : SelectedItemText(combo);
    if (variable == String(kMixed))
        return;

    editEachTarget(targets, [&](Util::PropertyHolder& holder) {
        if (variable == String(kNoVariable)) {
            holder.ClearStyleSheetVariable(name);
            if (holder.GetStyleSheet() && holder.FindProperty(name))
                holder.UpdatePropertiesFromStyleSheet(name);
            return;
        }
        const String reference = String(kVarPrefix) + variable + kVarSuffix;
        const std::shared_ptr<Util::StyleSheet> sheet =
            holder.GetStyleSheet() ? holder.GetStyleSheet() : canvas->GetStyleSheet();
        const checked_value<String> resolved = sheet ? sheet->ResolveValue(reference) : checked_value<String>();
        Util::PropertySerializer::PendingChangeNotification change;
        if (resolved.valid)
            change = serializer.DeserializeProperty(holder, name, type, resolved.value);
        // The layout keeps the reference, not the value it stands for.
        if (change.IsValid())
            holder.SetStyleSheetVariable(name, reference);
        else
            holder.ClearStyleSheetVariable(name);
        change.Release();
    });
    refreshColumn(Serialized);
}

void PropertyEditor::clearProperty(unsigned row)
{
    if (!guardRow(row))
        return;
    const std::vector<DI*> targets = currentTargets();
    const String name = m_rowNames[row];
    for (DI* target : targets) {
        repaintOutline(target);
        Util::PropertyHolder* holder = target->GetPropertyHolder();
        if (!holder)
            continue;
        Util::PropertyHolder::PropertyEntry* entry = holder->FindProperty(name);
        const bool wasSet = entry && entry->second.styleSheetOverridden;
        holder->SetStyleSheetOverridden(name, false);
        bool styled = false;
        if (holder->GetStyleSheet() && entry)
            styled = holder->UpdatePropertiesFromStyleSheet(name);
        if (styled) {
            if (name == String("Class"))
                holder->UpdatePropertiesFromStyleSheet();
            repaintOutline(target);
            if (m_designAid)
                m_designAid->PropertiesEditedSignal().Emit();
        } else {
            // Nothing styles it: the value stays the window's own.
            holder->SetStyleSheetOverridden(name, wasSet);
        }
    }
    refreshColumn(Serialized);
}

// The colour picker and the image browser.

void PropertyEditor::showColorPicker(unsigned row)
{
    if (row >= m_rows.size() || !m_picker)
        return;
    const std::uint32_t colour =
        m_rows[row].swatch->GetValue<unsigned int>(String("Fill Color")).ValueOr(0u);
    m_pickerRow = row;
    m_pickerStartColor = colour;
    // Opening alone writes nothing: the picker follows the row before the row follows it.
    m_pickerOpen = false;
    m_picker->SetPickedColor(colour);
    m_pickerOpen = true;
    if (m_pickerHost)
        m_pickerHost->Show(true);
}

void PropertyEditor::followPicker(std::uint32_t colour)
{
    if (m_pickerRow >= m_rows.size())
        return;
    Row& r = m_rows[m_pickerRow];
    r.swatch->SetValue<unsigned int>(String("Fill Color"), colour);
    const String text = Color::ToString(colour, false);
    r.edit->SetText(text);
    applySerialized(m_pickerRow, text);
}

std::vector<String> PropertyEditor::overrideFolders() const
{
    std::vector<String> folders;
    Util::ResourceManager& resources = Util::ResourceManager::Instance();
    for (int slot = 0; slot < 2; ++slot) {
        const std::optional<FolderPath> folder = resources.GetOverrideFolder(slot);
        // The first folder counts only while the editor knows it is set.
        if (slot == 0 && !m_overrideFolderSet)
            folders.emplace_back();
        else
            folders.push_back(folder && !folder->IsEmpty() ? folder->GetString() : String());
    }
    return folders;
}

String PropertyEditor::chooseFile(const String& title, const String& filterName, const String& pattern) const
{
    if (!m_fileChooser)
        return {};
    const std::vector<String> folders = overrideFolders();
    return m_fileChooser(folders.front(), title, filterName, pattern);
}

String PropertyEditor::ShortenResourcePath(const String& path, const std::vector<String>& folders,
                                           const String& resourceFolder)
{
    const std::string text = path.StdString();
    const std::string resources = resourceFolder.StdString();
    for (const String& folder : folders) {
        const std::string prefix = folder.StdString();
        if (StartsWithFolder(text, prefix))
            return String(WithoutPrefix(WithoutLeadingSeparator(text.substr(prefix.size())), resources));
    }
    if (!resources.empty()) {
        const std::size_t at = text.find(resources);
        if (at != std::string::npos) {
            std::string rest = text.substr(at + resources.size());
            if (!rest.empty() && rest.front() == '/')
                rest.erase(0, 1);
            return String(rest);
        }
    }
    return path;
}

String PropertyEditor::LayoutKeyForPath(const String& path, const std::vector<String>& folders,
                                        const String& resourceFolder, const String& layoutFolder)
{
    std::string key = ShortenResourcePath(path, folders, resourceFolder).StdString();
    const bool belowFolder = std::any_of(folders.begin(), folders.end(), [&](const String& folder) {
        return StartsWithFolder(path.StdString(), folder.StdString());
    });
    if (belowFolder)
        key = WithoutPrefix(key, layoutFolder.StdString());
    const std::string suffix = ".layout";
    if (key.size() >= suffix.size() && key.compare(key.size() - suffix.size(), suffix.size(), suffix) == 0)
        key.erase(key.size() - suffix.size());
    return String(key);
}

void PropertyEditor::browseResource(unsigned row)
{
    if (row >= m_rows.size())
        return;
    const String chosen = chooseFile(String("Select an image file"), String("Images"), String("*.png"));
    if (chosen.IsEmpty())
        return;
    Canvas* canvas = GetFrame()->GetCanvas();
    const String text = ShortenResourcePath(chosen, overrideFolders(), canvas->GetResourceFolder());
    m_rows[row].edit->SetText(text);
    applySerialized(row, text);
}

void PropertyEditor::showKeyPathMenu(unsigned row, bool binding)
{
    if (!m_designAid || row >= m_rowNames.size())
        return;
    const std::weak_ptr<xq_signal_detail::TrackableInternals> alive = GetToken();
    const KeyPathMenu::ApplyText apply = [this, alive, row](const String& text) {
        if (!alive.expired())
            applySerialized(row, text);
    };
    if (binding)
        KeyPathMenu::showValueReporterMenu(*this, *m_designAid, m_rowNames[row], apply);
    else
        KeyPathMenu::showKVCPathMenu(*this, *m_designAid, m_rowNames[row], apply);
}

// The layout-file controls.

String PropertyEditor::DynamicLayoutCaption(int mode)
{
    return mode >= 0 && mode < 5 ? String(kSaveModes[mode].caption) : String();
}

String PropertyEditor::DynamicLayoutDescription(int mode)
{
    return mode >= 0 && mode < 5 ? String(kSaveModes[mode].description) : String();
}

void PropertyEditor::updateLayoutSection()
{
    const std::vector<DI*> targets = currentTargets();
    auto sizeParentText = [this](const String& caption) {
        m_parentText->SetCaption(caption);
        const Rect r = m_parentText->GetRect();
        m_parentText->SetGeometry(r.left, r.top, std::max(PreferredButtonWidth(m_parentText) + 2, r.Width()),
                                  r.Height());
    };
    if (targets.empty()) {
        m_parentText->SetCaption(String());
        Disable(m_parentText);
        m_dynamicLayoutText->SetText(String());
        m_reparentButton->Hide();
        m_layoutKeyEdit->SetText(String());
        Disable(m_layoutKeyEdit);
        Disable(m_loadLayoutButton);
        m_hasLayoutKey = false;
        m_saveToolTip = String("No Window selected");
        updateSaveButton();
        return;
    }

    DI* parent = targets.front()->GetParent();
    const bool sameParent =
        std::all_of(targets.begin(), targets.end(), [parent](DI* target) { return target->GetParent() == parent; });
    if (!sameParent) {
        sizeParentText(String("Multiple parents"));
        Disable(m_parentText);
        m_layoutKeyEdit->SetText(String());
        Disable(m_layoutKeyEdit);
        Disable(m_loadLayoutButton);
        m_hasLayoutKey = false;
        m_saveToolTip = String("Cannot Save layout with multiple windows selected");
        updateSaveButton();
    } else {
        sizeParentText(String("Select Parent: ") + (parent ? parent->GetIdentifier() : String("none")));
        m_parentText->SetEnabled(true);
        const std::optional<String> key = targets.front()->GetLayoutKey();
        m_layoutKeyEdit->SetText(key ? *key : String());
        m_layoutKeyEdit->SetEnabled(true);
        m_hasLayoutKey = key && !key->IsEmpty();
        if (m_hasLayoutKey) {
            m_loadLayoutButton->SetEnabled(true);
            m_saveToolTip = String("Save Layout File");
        } else {
            Disable(m_loadLayoutButton);
            m_saveToolTip = String("Set Layout Key to save layout file");
        }
        updateSaveButton();
    }

    const int mode = targets.front()->GetDynamicLayout();
    const bool sameMode =
        std::all_of(targets.begin(), targets.end(), [mode](DI* target) { return target->GetDynamicLayout() == mode; });
    bool reparentAllowed = false;
    if (!sameMode) {
        m_dynamicLayoutText->SetText(String("Multiple dynamic layouts"));
    } else {
        const bool fromLayout = targets.front()->IsCreatedByLayout();
        String caption = DynamicLayoutCaption(mode);
        if (fromLayout)
            caption += " : Created From Layout";
        m_dynamicLayoutText->SetText(String("Dynamic layout: ") + caption);
        SetToolTip(m_dynamicLayoutText, DynamicLayoutDescription(mode));
        reparentAllowed = fromLayout;
    }
    m_reparentButton->Show();
    if (reparentAllowed) {
        m_reparentButton->SetEnabled(true);
        SetToolTip(m_reparentButton, String("Reparent the chosen windows"));
    } else {
        Disable(m_reparentButton);
        SetToolTip(m_reparentButton, String("Select one or more dynamically created windows to reparent them"));
    }
}

void PropertyEditor::updateSaveButton()
{
    if (m_overrideFolderSet && m_hasLayoutKey) {
        m_saveLayoutButton->SetEnabled(true);
        SetToolTip(m_saveLayoutButton, m_saveToolTip);
        return;
    }
    Disable(m_saveLayoutButton);
    SetToolTip(m_saveLayoutButton, m_overrideFolderSet
                                       ? m_saveToolTip
                                       : String("Set Resource Override Folder to specify where to save layout files"));
}

void PropertyEditor::onLayoutKeyEdited()
{
    const std::vector<DI*> targets = currentTargets();
    if (targets != m_targetSnapshot) {
        refreshColumns();
        return;
    }
    if (targets.size() != 1)
        return;
    DI* target = targets.front();
    const String key = m_layoutKeyEdit->GetText();
    target->SetLayoutKey(key);
    if (!key.IsEmpty()) {
        target->SetDynamicLayout(SaveChildrenSeparately);
        m_loadLayoutButton->SetEnabled(true);
        m_hasLayoutKey = true;
        m_saveToolTip = String("Save Layout File");
    } else {
        target->SetDynamicLayout(Save);
        Disable(m_loadLayoutButton);
        m_hasLayoutKey = false;
        m_saveToolTip = String("Set Layout Key to save layout file");
    }
    updateSaveButton();
}

void PropertyEditor::browseLayoutFile()
{
    m_targetSnapshot = currentTargets();
    const String chosen = chooseFile(String("Select a layout file"), String("Layout Files"), String("*.layout"));
    if (chosen.IsEmpty())
        return;
    Canvas* canvas = GetFrame()->GetCanvas();
    m_layoutKeyEdit->SetText(
        LayoutKeyForPath(chosen, overrideFolders(), canvas->GetResourceFolder(), canvas->GetLayoutFolder()));
    onLayoutKeyEdited();
}

void PropertyEditor::reloadLayout()
{
    const std::vector<DI*> targets = currentTargets();
    if (targets.size() != 1)
        return;
    targets.front()->ReloadLayout();
    if (m_designAid) {
        // Windows may have gone and come: the window tree rebuilds, the columns refresh.
        m_designAid->LayoutReloadedSignal().Emit();
        m_designAid->RefreshRequestedSignal().Emit();
    }
}

void PropertyEditor::saveLayout()
{
    const std::vector<DI*> targets = currentTargets();
    if (targets.size() != 1)
        return;
    auto hasKey = [](DI* window) {
        const std::optional<String> key = window->GetLayoutKey();
        return key && !key->IsEmpty();
    };
    DI* keyed = nullptr;
    for (DI* w = targets.front()->GetParent(); w && !keyed; w = w->GetParent())
        if (hasKey(w))
            keyed = w;
    if (!keyed && hasKey(targets.front()))
        keyed = targets.front();
    if (!keyed)
        return;
    // As design mode's own save: the root geometry only for windows that ask for it.
    keyed->SaveLayout(keyed->GetDynamicLayout() != SaveWithRootGeometry);
    if (m_designAid)
        m_designAid->RefreshRequestedSignal().Emit();
}

void PropertyEditor::selectParent()
{
    const std::vector<DI*> targets = currentTargets();
    if (targets.empty())
        return;
    DI* parent = targets.front()->GetParent();
    if (!parent)
        return;
    if (Design* design = DesignOf(parent))
        design->SetSelection({parent});
}

void PropertyEditor::reparentWindows()
{
    const std::vector<DI*> targets = currentTargets();
    if (targets.empty())
        return;
    if (Design* design = DesignOf(targets.front()))
        design->BeginReparent(targets);
}

// Helpers.

void PropertyEditor::showInScrollView(Window* window, bool shown)
{
    m_scrollView->SetWindowIncluded(window, shown);
    if (!shown)
        window->Hide();
}

int PropertyEditor::textWidth(const String& text) const
{
    Frame* frame = GetFrame();
    Canvas* canvas = frame ? frame->GetCanvas() : nullptr;
    Font* font = canvas ? canvas->GetFont({}) : nullptr;
    return font ? static_cast<int>(font->GetStringWidth(text, frame->GetScaleFactor())) : 0;
}

} // namespace UI
