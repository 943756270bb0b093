#pragma once

#include "canvas/core/DialogBase.h"
#include "controller/Signal.h"
#include "editor/OptionTab.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace XqCore::Private {
class ConfigFileImpl;
}

namespace UI {

class Button;
class Text;
class WindowStack;

namespace Dialog {

// The tabbed options dialog: a row of tab buttons over one page at a time in a window stack, OK,
// Cancel, Reset and Help, and a version label, placed by the dialog's layout. The page shown last
// is kept under "LastOptionTab" in the settings store; each opening snapshots every page so that
// Cancel puts the values back; OK announces Applied when a value changed. A derived dialog calls
// init once from its constructor, after its own members are ready. UI thread only.
class OptionBase : public Base {
public:
    using String = XqCore::Private::String;

    static constexpr float kDefaultTabBorderWidth = 30.0f;

    // Builds nothing but the dialog base ("Dialog Option", no caption).
    OptionBase(Frame* frame, Window* parent, XqCore::Private::ConfigFileImpl* settings);
    ~OptionBase() override;

    // A page, 585 x 300 unless a size is given, with its tab button "<name> Tab".
    void AddTab(OptionTab::Base* page, std::optional<Size> size = std::nullopt);
    // Out-of-range or current indices change and store nothing.
    void SelectTab(std::uint32_t index);
    std::uint32_t GetCurrentTab() const { return m_currentTab; }
    void Open(std::optional<std::uint32_t> index = std::nullopt);
    void UpdateTabButtons();
    void UpdateTabButtonWidths();
    void MarkModified() { m_modified = true; }
    void ResetCurrentTab();
    void ShowHelp();

    bool IsModified() const { return m_modified; }
    float GetTabBorderWidth() const { return m_tabBorderWidth; }
    const std::vector<OptionTab::Base*>& GetTabs() const { return m_tabs; }
    const std::vector<Window*>& GetTabButtons() const { return m_tabButtons; }
    WindowStack* GetTabStack() const { return m_tabStack; }
    Window* GetTabParent() const { return m_tabParent; }
    Button* GetOKButton() const { return m_ok; }
    Button* GetCancelButton() const { return m_cancel; }
    Button* GetResetButton() const { return m_reset; }
    Button* GetHelpButton() const { return m_help; }
    Text* GetVersionLabel() const { return m_versionText; }

    Signal<> Applied;

    // The dialog base's hooks.
    void GetFocusWindows(std::vector<Window*>& windows) override;
    bool OnDialogKeyDown(unsigned key, unsigned modifiers, bool repeat) override;
    void Accept() override;
    void Cancel() override;
    void OnOpened() override;
    void OnOpenTransition(const AnimationTag& tag, std::uint32_t duration, const AnimationTag& before) override;
    void OnCloseTransition(const AnimationTag& tag, std::uint32_t duration, const AnimationTag& before) override;
    void OnCloseFinished(const AnimationTag& tag, std::uint32_t duration, const AnimationTag& before) override;
    void OnResized() override;

protected:
    void init();

    virtual void OnInitialised() {}
    virtual void OnTabsAdded() {}
    // The dialog's layout; empty means "Layout_OptionDialog". (The window's own layout key is
    // set from it.)
    virtual String GetDialogLayoutKey() { return String(); }
    virtual void AddTabs() {}
    virtual Button* CreateButton(Frame* frame, Window* parent, const String& name, const String& caption) = 0;
    // A push button or a tab (UI::Tab): its click selects the page, its pressed or active state
    // shows the page shown.
    virtual Window* CreateTabButton(Frame* frame, Window* parent, const String& name, const String& caption) = 0;
    virtual String GetVersionText() = 0;

private:
    XqCore::Private::ConfigFileImpl* m_settings;
    std::vector<OptionTab::Base*> m_tabs;
    std::vector<Window*> m_tabButtons;
    std::uint32_t m_currentTab = 0;
    float m_tabBorderWidth = kDefaultTabBorderWidth;
    bool m_modified = false;
    WindowStack* m_tabStack = nullptr;
    Window* m_tabParent = nullptr;
    Button* m_ok = nullptr;
    Button* m_cancel = nullptr;
    Button* m_reset = nullptr;
    Button* m_help = nullptr;
    Text* m_versionText = nullptr;
};

} // namespace Dialog
} // namespace UI
