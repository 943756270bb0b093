/*
 * Keeps pop-up menus and the menu bar that shares them, and turns a chosen command number into an
 * emitted signal. AssignCommandIds numbers the items and collects their accelerators; it runs from
 * Update for a bar and from Track just before a pop-up is shown. A number that comes back from the
 * platform or through HandleCommand is looked up by FindItem, sub-menus included, and the signal
 * of the item found is emitted. Sub-menus and popups are held by shared pointers, while the links
 * back to parent and bar are plain pointers that must be reset when the holder goes.
 */
#include "canvas/native/NativeMenu.h"

#include "canvas/core/Application.h"
#include "canvas/core/Translator.h"
#include "canvas/native/HostWindow.h"
#include "canvas/native/PlatformSupport.h"

#include <string>

namespace UI::Native {

namespace {

// Bits of an item's modifiers, read both for its label and for its entry in the accelerator table.
constexpr unsigned kControlBit = 8;
constexpr unsigned kShiftBit = 16;

// "\t" and the accelerator as the menu shows it: Control before Shift, Delete and Backspace by name.
std::string AcceleratorText(unsigned modifiers, unsigned key, const Language::Translator* localization)
{
    if (key == 46)
        return "\tDel";
    if (key == 8)
        return "\tBackspace";
    // Modifiers 24 (8 + 16) with key 'S' give "Ctrl+Shift+S" after the tab. Only the word for
    // Control goes through the translator.
    std::string text = "\t";
    if (modifiers & kControlBit) {
        text += localization ? localization->Translate(XqCore::Private::String("Ctrl")).StdString() : "Ctrl";
        text += "+";
    }
    if (modifiers & kShiftBit)
        text += "Shift+";
    const bool shown = (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9') || key == 44;
    text += shown ? static_cast<char>(key) : '?';
    return text;
}

} // namespace

// Pop-up menus.

PopupMenu::~PopupMenu()
{
    // Sub-menus held elsewhere too outlive their parent link.
    for (Item& item : m_items)
        if (item.subMenu && item.subMenu->m_parent == this)
            item.subMenu->m_parent = nullptr;
}

Signal<>* PopupMenu::AppendItem(bool separator, const String& text, bool checked, unsigned modifiers, unsigned key,
                                std::shared_ptr<PopupMenu> subMenu, std::optional<std::int32_t> value,
                                std::optional<std::int32_t> id, const Language::Translator* localization)
{
    Item item;
    item.signal = std::make_shared<Signal<>>();
    if (separator) {
        item.separator = true;
        // A separator takes a place in the list, so later indexes count it, but it keeps
        // identifier 0 and gets no label.
        m_items.push_back(std::move(item));
        if (m_menuBar)
            m_menuBar->Update();
        return nullptr;
    }
    std::string label = text.StdString();
    if (key != 0)
        label += AcceleratorText(modifiers, key, localization);
    // Identifiers wrap rather than overflow.
    const std::uint32_t base = id ? static_cast<std::uint32_t>(*id) : static_cast<std::uint32_t>(m_items.size());
    // One more than the given identifier or, without one, than the item's index: the third entry
    // gets 3. This holds only until AssignCommandIds next numbers the menu.
    item.id = static_cast<std::int32_t>(base + 1u);
    item.text = String(label);
    item.shownText = item.text;
    item.modifiers = modifiers;
    item.key = key;
    item.subMenu = std::move(subMenu);
    item.value = value;
    item.checked = checked;
    // The back link does not own anything; the item's shared pointer keeps the sub-menu alive.
    if (item.subMenu)
        item.subMenu->m_parent = this;
    m_items.push_back(std::move(item));
    // The signal lives on the heap under the item's shared pointer, so this address survives when
    // the vector grows and moves its items. It is good for as long as something still holds the
    // signal.
    Signal<>* signal = m_items.back().signal.get();
    if (m_menuBar)
        m_menuBar->Update();
    return signal;
}

Signal<>* PopupMenu::AddItem(const String& text)
{
    return AddItem(text, ItemOptions());
}

Signal<>* PopupMenu::AddItem(const String& text, const ItemOptions& options)
{
    Signal<>* signal = AppendItem(false, text, options.checked, options.modifiers, options.key, options.subMenu,
                                  options.value, options.id, options.localization);
    // AppendItem takes no enabled flag, so it is set afterwards on the item just added at the
    // back.
    SetItemEnabled(m_items.size() - 1, options.enabled);
    return signal;
}

// Builds the shown text from the item's text each time, so that changing a shortcut repeatedly
// never piles up suffixes.
void PopupMenu::RefreshLabel(Item& item)
{
    std::string shown = item.text.StdString();
    if (item.shortcut.set && !item.shortcut.text.IsEmpty())
        shown += "\t" + item.shortcut.text.StdString();
    item.shownText = String(shown);
}

// An index past the end is ignored, as in the other setters. Text plays no part in numbers or
// accelerators, so the bar needs no update.
void PopupMenu::SetItemText(std::size_t index, const String& text)
{
    if (index >= m_items.size())
        return;
    m_items[index].text = text;
    RefreshLabel(m_items[index]);
}

void PopupMenu::SetItemEnabled(std::size_t index, bool enabled)
{
    if (index < m_items.size())
        m_items[index].enabled = enabled;
}

void PopupMenu::SetItemChecked(std::size_t index, bool checked)
{
    if (index < m_items.size())
        m_items[index].checked = checked;
}

// Within this class the shortcut only changes the label; AssignCommandIds builds accelerators from
// the item's own key and modifiers.
void PopupMenu::SetItemShortcut(std::size_t index, bool a, bool b, bool c, bool d, std::uint16_t key,
                                const String& text)
{
    if (index >= m_items.size())
        return;
    Shortcut& shortcut = m_items[index].shortcut;
    shortcut = Shortcut{{a, b, c, d}, key, true, text};
    RefreshLabel(m_items[index]);
}

void PopupMenu::ClearItemShortcut(std::size_t index)
{
    if (index >= m_items.size())
        return;
    m_items[index].shortcut = Shortcut{};
    RefreshLabel(m_items[index]);
}

void PopupMenu::RemoveAllItems()
{
    // The links are cut before the items go, because a sub-menu that a caller still holds would
    // otherwise point at a parent that no longer lists it. One that was attached elsewhere since
    // keeps its newer parent.
    for (Item& item : m_items)
        if (item.subMenu && item.subMenu->m_parent == this)
            item.subMenu->m_parent = nullptr;
    m_items.clear();
    if (m_menuBar)
        m_menuBar->Update();
}

void PopupMenu::AssignCommandIds(std::int32_t& next, std::vector<Accelerator>& accelerators)
{
    // An item is numbered before the entries of its sub-menu. From 1, the list A, separator, B
    // with sub-menu {C}, D gives A 1, B 3, C 4 and D 5; the separator uses up 2 without storing
    // it.
    for (Item& item : m_items) {
        if (item.separator) {
            ++next;
            continue;
        }
        item.id = next++;
        if (item.key != 0) {
            Accelerator accelerator;
            accelerator.flags = static_cast<std::uint8_t>(Accelerator::VirtualKey |
                                                          ((item.modifiers & kControlBit) ? Accelerator::Control : 0) |
                                                          ((item.modifiers & kShiftBit) ? Accelerator::Shift : 0));
            accelerator.key = static_cast<std::uint16_t>(item.key);
            accelerator.command = static_cast<std::uint16_t>(item.id);
            accelerators.push_back(accelerator);
        }
        if (item.subMenu)
            item.subMenu->AssignCommandIds(next, accelerators);
    }
}

// The pointer leads into the item vector of the menu that holds the match, so it must not be kept
// across adding or removing items there.
const PopupMenu::Item* PopupMenu::FindItem(std::int32_t id) const
{
    for (const Item& item : m_items) {
        if (!item.separator && item.id == id)
            return &item;
        if (item.subMenu)
            if (const Item* found = item.subMenu->FindItem(id))
                return found;
    }
    return nullptr;
}

std::optional<std::int32_t> PopupMenu::Track(NativeWindow owner, Point point)
{
    // Numbering right before showing makes the number that the platform returns match what
    // FindItem searches. The accelerators are collected only because the call requires a list.
    std::int32_t next = 1;
    std::vector<Accelerator> unused;
    AssignCommandIds(next, unused);
    // 96 dpi is scale 1: at 144 dpi the scale is 1.5 and a logical 100 becomes 150 device pixels.
    const float scale = static_cast<float>(GetWindowDpi(owner)) / 96.0f;
    const Point device = point.Scale(scale);
    const std::optional<std::uint32_t> chosen = PlatformSupport::TrackPopupMenu(*this, owner, device);
    if (!chosen)
        return std::nullopt;
    const Item* item = FindItem(static_cast<std::int32_t>(*chosen));
    if (!item)
        return std::nullopt;
    // A slot may drop this menu: only the copies are used afterwards.
    const std::shared_ptr<Signal<>> signal = item->signal;
    // Numbers start at 1 and places at 0, so command 4 is place 3.
    const auto position = static_cast<std::int32_t>(*chosen - 1);
    if (signal)
        signal->Emit();
    return position;
}

std::shared_ptr<PopupMenu> PopupMenu::GetItemSubMenu(std::size_t index) const
{
    return index < m_items.size() ? m_items[index].subMenu : nullptr;
}

// Gives 0 for an index out of range, which is also what a separator holds.
std::int32_t PopupMenu::GetItemId(std::size_t index) const
{
    return index < m_items.size() ? m_items[index].id : 0;
}

// No value can mean either an index out of range or an item without one.
std::optional<std::int32_t> PopupMenu::GetItemValue(std::size_t index) const
{
    return index < m_items.size() ? m_items[index].value : std::nullopt;
}

void PopupMenu::SetItemValue(std::size_t index, std::optional<std::int32_t> value)
{
    if (index < m_items.size())
        m_items[index].value = value;
}

// Menu bars.

Menu::~Menu()
{
    // Callers may keep a popup longer than the bar. The check spares a popup that was added to
    // another bar since, whose link must stay.
    for (const std::shared_ptr<PopupMenu>& popup : m_popups)
        if (popup->m_menuBar == this)
            popup->m_menuBar = nullptr;
}

void Menu::AddPopup(const String& title, std::shared_ptr<PopupMenu> popup, bool shown)
{
    if (!popup)
        return;
    // Only shown popups add a title, while GetPopup counts them all: after shown A, hidden B and
    // shown C, the title of C is at 1 but its popup at 2.
    if (shown)
        m_titles.push_back(title);
    // The flag and the link are set before Update runs, since Update skips a popup by this flag.
    // The link is what makes later additions to the popup update the bar.
    popup->m_inMenuBar = shown;
    popup->m_menuBar = this;
    m_popups.push_back(std::move(popup));
    Update();
}

bool Menu::HandleCommand(unsigned id)
{
    // A signal registered for the number wins over an item that has the same one.
    if (const auto found = m_commands.find(id); found != m_commands.end()) {
        // The local copy keeps the signal alive while its slots run, even if one of them replaces
        // the map entry through GetCommandSignal.
        if (const std::shared_ptr<Signal<>> signal = found->second)
            signal->Emit();
        return true;
    }
    for (const std::shared_ptr<PopupMenu>& popup : m_popups)
        if (const PopupMenu::Item* item = popup->FindItem(static_cast<std::int32_t>(id))) {
            if (const std::shared_ptr<Signal<>> signal = item->signal)
                signal->Emit();
            return true;
        }
    return false;
}

std::shared_ptr<PopupMenu> Menu::GetPopup(std::size_t index) const
{
    return index < m_popups.size() ? m_popups[index] : nullptr;
}

// A holder of the earlier signal for this number keeps a working object, but HandleCommand no
// longer emits it.
std::shared_ptr<Signal<>> Menu::GetCommandSignal(unsigned id)
{
    auto signal = std::make_shared<Signal<>>();
    m_commands[id] = signal;
    return signal;
}

void Menu::Update()
{
    // The counter runs on from popup to popup, which keeps numbers distinct across the shown ones:
    // if the first takes 1 to 3, the second starts at 4.
    std::int32_t next = 1;
    std::vector<Accelerator> accelerators;
    for (const std::shared_ptr<PopupMenu>& popup : m_popups)
        if (popup->IsInMenuBar())
            popup->AssignCommandIds(next, accelerators);
    // The application's table follows the bar; without shortcuts it has none.
    if (Application* application = Application::GetInstance())
        application->SetAcceleratorTable(accelerators.empty() ? std::nullopt
                                                              : std::optional<AcceleratorTable>(std::move(accelerators)));
    if (m_owner)
        AcceleratorsRebuilt();
}

} // namespace UI::Native
