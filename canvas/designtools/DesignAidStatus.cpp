#include "canvas/controls/SimplePushButton.h"
#include "canvas/core/DesignInterface.h"
#include "canvas/design/Design.h"
#include "canvas/designtools/DesignAid.h"
#include "canvas/designtools/PaletteEditor.h"
#include "canvas/native/NativeMenu.h"
#include "canvas/native/PlatformSupport.h"
#include "canvas/widgets/CheckBox.h"
#include "canvas/widgets/SimpleEdit.h"
#include "canvas/widgets/Text.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>

namespace UI {

namespace {

using String = XqCore::Private::String;

String PointerText(const void* address)
{
    return String("0x%1").Arg(String::NumberUInt64(reinterpret_cast<std::uintptr_t>(address), 16, 16u));
}

// A whole decimal integer with white space around it and an optional sign; anything else, the
// empty text included, is no number.
std::optional<int> ParseWholeNumber(const String& text)
{
    const std::string& s = text.StdString();
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
    std::size_t i = 0, end = s.size();
    while (i < end && space(s[i]))
        ++i;
    while (end > i && space(s[end - 1]))
        --end;
    bool negative = false;
    if (i < end && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    if (i == end)
        return std::nullopt;
    long long value = 0;
    for (; i < end; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return std::nullopt;
        value = value * 10 + (s[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            return std::nullopt;
    }
    value = negative ? -value : value;
    if (value > INT_MAX || value < INT_MIN)
        return std::nullopt;
    return static_cast<int>(value);
}

} // namespace

void DesignAid::UpdateStatus()
{
    if (m_buttons.size() < 5 || m_geometryEdits.size() < 4)
        return;
    const Design* design = GetLiveDesign();
    const bool active = design && design->IsActive();

    if (m_selection.empty()) {
        m_hideBox->SetEnabled(false);
        m_hideBox->SetValue(false);
        m_snapBox->SetEnabled(active);
        m_forceBox->SetEnabled(active);
        for (SimplePushButton* button : m_buttons)
            button->SetEnabled(active);
        UpdateSaveButtonToolTip();
        if (!active)
            m_objectInfo->SetText(String());
        m_nameText->SetText(String(active ? "No selection" : "No live design frame is active"));
        m_pointerEdit->SetText(String());
        m_propertyPointerEdit->SetText(String());
        PlacePointerItems();
        for (SimpleEdit* edit : m_geometryEdits) {
            edit->SetEnabled(false);
            edit->SetText(String());
        }
        if (!active)
            return;
        const std::vector<int> vertical = design->SelectedGuidePositions(0);
        const std::vector<int> horizontal = design->SelectedGuidePositions(1);
        const std::size_t count = vertical.size() + horizontal.size();
        if (count == 0)
            return;
        const char* orientation = vertical.empty() ? "horizontal " : horizontal.empty() ? "vertical " : "";
        if (count == 1)
            m_nameText->SetText(String("One %1guide selected").Arg(orientation));
        else
            m_nameText->SetText(String("%1 %2guides selected").Arg(static_cast<unsigned>(count)).Arg(orientation));
        if (!vertical.empty()) {
            m_geometryEdits[0]->SetEnabled(true);
            m_geometryEdits[0]->SetText(String::NumberInt(vertical.front()));
        }
        if (!horizontal.empty()) {
            m_geometryEdits[1]->SetEnabled(true);
            m_geometryEdits[1]->SetText(String::NumberInt(horizontal.front()));
        }
        PlacePointerItems();
        return;
    }

    Vuzizi::DesignInterface* first = m_selection.front();
    const Rect firstRect = first->GetRect();
    int x = firstRect.left, y = firstRect.top;
    const int width = firstRect.Width(), height = firstRect.Height();
    bool sameWidth = true, sameHeight = true;
    bool allHidden = true, positionLocked = false, widthLocked = false, heightLocked = false;
    for (Vuzizi::DesignInterface* window : m_selection) {
        const Rect r = window->GetRect();
        x = std::min(x, r.left);
        y = std::min(y, r.top);
        sameWidth = sameWidth && r.Width() == width;
        sameHeight = sameHeight && r.Height() == height;
        allHidden = allHidden && !window->IsVisible();
        positionLocked = positionLocked || window->IsPositionFixed();
        widthLocked = widthLocked || window->IsWidthFixed();
        heightLocked = heightLocked || window->IsHeightFixed();
    }
    if (m_selection.size() == 1) {
        m_nameText->SetText(first->GetDisplayName());
        m_pointerEdit->SetText(PointerText(first->GetObject()));
        m_propertyPointerEdit->SetText(PointerText(first->GetPropertyHolder()));
    } else {
        m_nameText->SetText(String("%1 windows selected").Arg(static_cast<unsigned>(m_selection.size())));
        m_pointerEdit->SetText(String());
        m_propertyPointerEdit->SetText(String());
    }
    PlacePointerItems();
    const String mixed("[...]");
    m_geometryEdits[0]->SetEnabled(!positionLocked);
    m_geometryEdits[0]->SetText(String::NumberInt(x));
    m_geometryEdits[1]->SetEnabled(!positionLocked);
    m_geometryEdits[1]->SetText(String::NumberInt(y));
    m_geometryEdits[2]->SetEnabled(!widthLocked);
    m_geometryEdits[2]->SetText(sameWidth ? String::NumberInt(width) : mixed);
    m_geometryEdits[3]->SetEnabled(!heightLocked);
    m_geometryEdits[3]->SetText(sameHeight ? String::NumberInt(height) : mixed);
    for (CheckBox* box : {m_snapBox, m_forceBox, m_hideBox})
        box->SetEnabled(true);
    // A programmatic change: shows and hides nothing.
    m_hideBox->SetValue(allHidden);
    for (SimplePushButton* button : m_buttons)
        button->SetEnabled(true);
    UpdateSaveButtonToolTip();
}

void DesignAid::ApplyGeometryEdits()
{
    const std::optional<int> x = ParseWholeNumber(m_geometryEdits[0]->GetText());
    const std::optional<int> y = ParseWholeNumber(m_geometryEdits[1]->GetText());
    const std::optional<int> width = ParseWholeNumber(m_geometryEdits[2]->GetText());
    const std::optional<int> height = ParseWholeNumber(m_geometryEdits[3]->GetText());
    Design* design = GetLiveDesign();
    if (!design) {
        UpdateStatus();
        return;
    }
    if (m_selection.empty()) {
        if (x)
            design->MoveSelectedGuides(*x, 0);
        if (y)
            design->MoveSelectedGuides(*y, 1);
        UpdateStatus();
        return;
    }
    int minLeft = m_selection.front()->GetRect().left, minTop = m_selection.front()->GetRect().top;
    for (Vuzizi::DesignInterface* window : m_selection) {
        minLeft = std::min(minLeft, window->GetRect().left);
        minTop = std::min(minTop, window->GetRect().top);
    }
    const int dx = x ? *x - minLeft : 0;
    const int dy = y ? *y - minTop : 0;
    design->PushUndoSnapshot();
    // The geometry setter may refresh the selection through the design mode; work on a copy.
    const Selection windows = m_selection;
    for (Vuzizi::DesignInterface* window : windows) {
        const Rect r = window->GetRect();
        const int left = r.left + dx, top = r.top + dy;
        const int w = width ? *width : r.Width();
        const int h = height ? *height : r.Height();
        design->SetWindowRect(window, Point{left, top}, Point{left + w - 1, top + h - 1}, Design::Move);
    }
    UpdateStatus();
}

void DesignAid::RestorePointerTexts()
{
    if (m_selection.size() == 1) {
        m_pointerEdit->SetText(PointerText(m_selection.front()->GetObject()));
        m_propertyPointerEdit->SetText(PointerText(m_selection.front()->GetPropertyHolder()));
        return;
    }
    m_pointerEdit->SetText(String());
    m_propertyPointerEdit->SetText(String());
}

void DesignAid::showMoreOptionsMenu()
{
    Design* design = GetLiveDesign();
    if (!design || !GetFrame())
        return;
    std::unique_ptr<Native::PopupMenu> menu = Native::PlatformSupport::CreatePopupMenu();
    if (!menu)
        return;

    const Design::WindowList& sel = design->GetSelection();
    Vuzizi::DesignInterface* first = sel.empty() ? nullptr : sel.front();
    Vuzizi::DesignInterface* parent = first ? first->GetParent() : nullptr;
    const bool guidesSelected =
        !design->SelectedGuidePositions(0).empty() || !design->SelectedGuidePositions(1).empty();
    const bool hasSiblings = parent && parent->GetChildren().size() >= 2;
    const bool reparentable =
        !m_selection.empty() && std::all_of(m_selection.begin(), m_selection.end(),
                                            [](Vuzizi::DesignInterface* w) { return w->IsCreatedByLayout(); });
    const String ctrl("ctrl+");

    // Commands read the design mode as it is when they run, after the menu closed.
    const auto withDesign = [this](void (*command)(Design&)) {
        return [this, command] {
            if (Design* d = GetLiveDesign())
                command(*d);
        };
    };
    const auto add = [&](const String& text, bool enabled, bool checked, std::function<void()> command) {
        Native::PopupMenu::ItemOptions options;
        options.enabled = enabled;
        options.checked = checked;
        if (Signal<>* signal = menu->AddItem(text, options))
            signal->Connect(*this, std::move(command));
    };
    const auto separator = [&] {
        menu->AppendItem(true, String(), false, 0, 0, nullptr, std::nullopt, std::nullopt, nullptr);
    };

    add(String("Deselect (%1D)").Arg(ctrl), !sel.empty() || guidesSelected, false,
        withDesign([](Design& d) { d.DeselectAll(); }));
    add(String("Select parent (P)"), parent != nullptr, false, withDesign([](Design& d) { d.SelectParent(); }));
    add(String("Select next sibling (N, tab)"), hasSiblings, false,
        withDesign([](Design& d) { d.SelectSibling(true); }));
    add(String("Select previous sibling (shift+N, shift+tab)"), hasSiblings, false,
        withDesign([](Design& d) { d.SelectSibling(false); }));
    add(String("Select child (C)"), first && !first->GetChildren().empty(), false,
        withDesign([](Design& d) { d.SelectFirstChild(); }));
    add(String("Show selection frames (\\)"), true, design->AreOutlinesShown(),
        withDesign([](Design& d) { d.ToggleOutlines(); }));
    add(String("Show guides at the centers of selected windows ([)"), true, design->AreCentreLinesShown(),
        withDesign([](Design& d) { d.ToggleCentreLines(); }));
    add(String("Show guides at the edges of selected windows (])"), true, design->AreEdgeLinesShown(),
        withDesign([](Design& d) { d.ToggleEdgeLines(); }));
    add(String("Show guides projecting from cursor (I)"), true, design->IsCrosshairShown(),
        withDesign([](Design& d) { d.ToggleCrosshair(); }));
    add(String("Mark selected windows as no-select (1)"), !sel.empty(), false,
        withDesign([](Design& d) { d.ToggleNoSelect(); }));
    add(String("Clear no-select state for all windows. Allows all windows to be selected (2)"),
        design->HasNoSelectWindows(), false, withDesign([](Design& d) { d.ClearNoSelect(); }));
    add(String("Delete selected windows and guides (delete)"), !sel.empty() || guidesSelected, false,
        withDesign([](Design& d) {
            d.DeleteSelectedWindows();
            d.DeleteSelectedGuides();
        }));
    separator();
    add(String("Make new window (M)"), true, false, [this] { ShowWindowMaker(); });
    separator();
    add(String("Reparent selected windows (R)"), reparentable, false, [this] {
        if (Design* d = GetLiveDesign())
            d->BeginReparent(Selection(m_selection));
    });
    separator();
    add(String("Find window by name (F)"), true, false, withDesign([](Design& d) { d.BeginSearch(); }));
    add(String("Dump window tree to debug console (J)"), true, false,
        withDesign([](Design& d) { d.DumpWindowTree(); }));
    add(String("Show window tree tool (T)"), true, false, [this] { ShowWindowTree(); });
    separator();
    const bool several = sel.size() > 1;
    add(String("Align objects to min X or Y (A)"), several, false, withDesign([](Design& d) { d.BeginAlign(false); }));
    add(String("Align objects to max X or Y (shift+A)"), several, false,
        withDesign([](Design& d) { d.BeginAlign(true); }));
    add(String("Space objects evenly (S)"), several, false, withDesign([](Design& d) { d.BeginSpace(); }));
    separator();
    add(String("Undo most recent geometry change (%1Z)").Arg(ctrl), design->CanUndo(), false,
        withDesign([](Design& d) { d.Undo(); }));
    add(String("Redo most recent geometry change (shift+%1Z)").Arg(ctrl), design->CanRedo(), false,
        withDesign([](Design& d) { d.Redo(); }));
    add(String("A/B selected windows between original and current geometries (B)"), true, false,
        withDesign([](Design& d) { d.ToggleOriginalGeometry(false); }));
    add(String("A/B all windows between original and current geometries (%1B)").Arg(ctrl), true, false,
        withDesign([](Design& d) { d.ToggleOriginalGeometry(true); }));
    add(String("Reload layout from layout file (%1L)").Arg(ctrl), true, false,
        withDesign([](Design& d) { d.ReloadCurrentLayout(); }));
    separator();
    add(String("Show children of selected windows in Window Tree (+)"), true, false,
        [this] { ShowChildrenInWindowTree(true); });
    add(String("Hide children of selected windows in Window Tree (-)"), true, false,
        [this] { ShowChildrenInWindowTree(false); });
    add(String("Select previous window in Window Tree (9)"), true, false, [this] { SelectInWindowTree(false); });
    add(String("Select next window in Window Tree (0)"), true, false, [this] { SelectInWindowTree(true); });
    separator();
    add(String("Show palette editor (console: 'editpalette')"), true, false, [this] {
        if (!GetFrame())
            return;
        if (const PaletteEditorOpener& opener = GetPaletteEditorOpener())
            opener(*GetFrame());
        else if (Canvas* canvas = GetFrame()->GetCanvas())
            PaletteEditor::Show(*canvas, GetFrame());
    });

    menu->Track(GetAidNativeWindow(), GetFrame()->GetCursorScreenPosition());
}

} // namespace UI
