#pragma once

#include "XqBase/common/String.h"
#include "canvas/core/Accelerator.h"
#include "canvas/draw/Geometry.h"
#include "controller/Signal.h"
#include "controller/Trackable.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace Language {
class Translator;
}

namespace UI::Native {

class HostWindow;
using NativeWindow = void*;

using UI::Accelerator;

// A pop-up menu: items, separators, check marks, accelerator and shortcut texts and sub-menus.
// Choosing an item emits the signal that adding it returned; `Track` also answers which item it
// was. The platform shows it (PlatformSupportFactoryImpl::TrackPopupMenu). Kept by callers in
// shared pointers; a sub-menu belongs to the item that holds it. UI thread only.
class PopupMenu : public Trackable {
public:
    using String = XqCore::Private::String;

    struct Shortcut {
        bool flags[4] = {false, false, false, false};
        std::uint16_t key = 0;
        bool set = false;
        String text;
    };
    struct Item {
        bool separator = false;
        std::int32_t id = 0;
        String text;
        std::shared_ptr<Signal<>> signal;
        unsigned modifiers = 0;
        unsigned key = 0;
        std::shared_ptr<PopupMenu> subMenu;
        bool enabled = true;
        std::optional<std::int32_t> value;
        Shortcut shortcut;
        // What the menu shows: the check mark and the label with its shortcut text.
        bool checked = false;
        String shownText;
    };
    struct ItemOptions {
        bool checked = false;
        bool enabled = true;
        unsigned modifiers = 0;
        unsigned key = 0;
        std::shared_ptr<PopupMenu> subMenu;
        std::optional<std::int32_t> value;
        std::optional<std::int32_t> id;
        const Language::Translator* localization = nullptr;
    };

    explicit PopupMenu(void* handle) : m_handle(handle) {}
    virtual ~PopupMenu();
    PopupMenu(const PopupMenu&) = delete;
    PopupMenu& operator=(const PopupMenu&) = delete;

    virtual void SetItemText(std::size_t index, const String& text);
    virtual void SetItemEnabled(std::size_t index, bool enabled);
    virtual void SetItemChecked(std::size_t index, bool checked);
    virtual void SetItemShortcut(std::size_t index, bool a, bool b, bool c, bool d, std::uint16_t key, const String& text);
    virtual void ClearItemShortcut(std::size_t index);
    virtual void RemoveAllItems();
    // Shows the menu at a screen point in logical units; the chosen item's signal is emitted
    // before this returns. Its 0-based place in the depth-first numbering, or none.
    virtual std::optional<std::int32_t> Track(NativeWindow owner, Point point);
    // Numbers the items from `next`, depth first through sub-menus, separators included, and
    // collects their accelerators.
    virtual void AssignCommandIds(std::int32_t& next, std::vector<Accelerator>& accelerators);
    // The new item's signal; null for a separator.
    virtual Signal<>* AppendItem(bool separator, const String& text, bool checked, unsigned modifiers, unsigned key,
                                 std::shared_ptr<PopupMenu> subMenu, std::optional<std::int32_t> value,
                                 std::optional<std::int32_t> id, const Language::Translator* localization);

    Signal<>* AddItem(const String& text);
    Signal<>* AddItem(const String& text, const ItemOptions& options);
    std::shared_ptr<PopupMenu> GetItemSubMenu(std::size_t index) const;
    std::int32_t GetItemId(std::size_t index) const;
    std::optional<std::int32_t> GetItemValue(std::size_t index) const;
    void SetItemValue(std::size_t index, std::optional<std::int32_t> value);
    const std::vector<Item>& GetItems() const { return m_items; }
    // The item with that command identifier, here or in a sub-menu.
    const Item* FindItem(std::int32_t id) const;

    void* GetNativeHandle() const { return m_handle; }
    bool IsInMenuBar() const { return m_inMenuBar; }
    class Menu* GetMenuBar() const { return m_menuBar; }
    PopupMenu* GetParentMenu() const { return m_parent; }

private:
    friend class Menu;
    void RefreshLabel(Item& item);

    void* m_handle;
    std::vector<Item> m_items;
    bool m_inMenuBar = true;
    class Menu* m_menuBar = nullptr;
    PopupMenu* m_parent = nullptr;
};

// A menu bar of pop-up menus with the keyboard accelerators of their items. Owned by the host
// window that asked for it; shares its pop-up menus. UI thread only.
class Menu {
public:
    using String = XqCore::Private::String;

    explicit Menu(void* handle) : m_handle(handle) {}
    virtual ~Menu();
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    virtual void AddPopup(const String& title, std::shared_ptr<PopupMenu> popup, bool shown);
    // A chosen command: its own signal, else the item with that identifier; false when none.
    virtual bool HandleCommand(unsigned id);
    virtual void* GetNativeHandle() const { return m_handle; }
    virtual std::shared_ptr<PopupMenu> GetPopup(std::size_t index) const;
    // Renumbers the shown pop-up menus and rebuilds the accelerator table.
    virtual void Update();

    // A fresh signal for a command identifier (replacing an earlier one).
    std::shared_ptr<Signal<>> GetCommandSignal(unsigned id);
    const std::vector<String>& GetTitles() const { return m_titles; }
    HostWindow* GetOwner() const { return m_owner; }
    void SetOwner(HostWindow* owner) { m_owner = owner; }
    // After the shortcut table was rebuilt: the owner's client area and limits follow the bar.
    void AcceleratorsRebuilt();


private:
    void* m_handle;
    std::vector<std::shared_ptr<PopupMenu>> m_popups;
    std::vector<String> m_titles;
    std::map<unsigned, std::shared_ptr<Signal<>>> m_commands;
    HostWindow* m_owner = nullptr;
};

} // namespace UI::Native
