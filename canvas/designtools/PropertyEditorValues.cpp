#include "canvas/designtools/PropertyEditor.h"

#include "XqBase/Util/ResourceManager.h"
#include "canvas/composite/ColorPicker.h"
#include "canvas/controls/ComboBox.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/Color.h"
#include "canvas/designtools/DesignAid.h"
#include "canvas/designtools/KeyPathMenu.h"
#include "canvas/designtools/detail/PropertyEditorDetail.h"
#include "canvas/native/HostWindow.h"
#include "canvas/widgets/SimpleEdit.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

// Applying the rows' values to the targets, the colour picker, the resource browser and the key
// path menus.
namespace UI {

using namespace PropertyEditorDetail;

namespace {

String SelectedItemText(const ComboBox* combo)
{
    if (combo->selection.valid && combo->selection.value < combo->items.size())
        return combo->items[combo->selection.value];
    return String();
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

} // namespace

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

} // namespace UI
