#include "canvas/designtools/PropertyEditor.h"

#include "canvas/composite/ColorPicker.h"
#include "canvas/controls/ComboBox.h"
#include "canvas/controls/SimplePushButton.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/Color.h"
#include "canvas/designtools/DesignAid.h"
#include "canvas/designtools/ToolSupport.h"
#include "canvas/designtools/detail/PropertyEditorDetail.h"
#include "canvas/widgets/ScrollView.h"
#include "canvas/widgets/SimpleEdit.h"
#include "canvas/widgets/Text.h"

#include <boost/core/demangle.hpp>

#include <algorithm>
#include <optional>
#include <variant>
#include <vector>

// The property editor's rows: the targets of the selection, the properties of each column and
// how the rows show them.
namespace UI {

using namespace PropertyEditorDetail;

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

} // namespace UI
