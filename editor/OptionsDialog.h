#pragma once

#include "canvas/core/CommandInvocation.h"
#include "editor/OptionBase.h"

#include <cstdint>

namespace UI {
class PlumblineTab;
namespace Native {
class HostWindow;
}
} // namespace UI

namespace Command {

// Asks the options dialog to open, or to close when it is open.
class LaunchOptionsCommand : public CommandInvocation {
public:
    using CommandInvocation::CommandInvocation;
};

} // namespace Command

namespace UI::Dialog {

// The editor's options window: a fixed 360 x 520 dialog with the "Plumb Line" page, in a tool
// window of its own (owned by the editor's window, its geometry kept under its name), opened and
// closed by Launch and Dismiss or the command "Launch Options Dialog". Keys the dialog leaves go to
// the editor's window: posted in a host whose executable name contains "reaper" (any case), sent
// otherwise. The window's visibility signal reports opening and closing. A disabled dialog is
// covered by a dark overlay. UI thread only.
class OptionsDialog : public OptionBase {
public:
    static constexpr const char* kLaunchCommand = "Launch Options Dialog";
    static constexpr int kWidth = 360;
    static constexpr int kHeight = 520;

    // `frame` is the frame of `host`, the dialog's own window; `editorFrame` the editor's.
    OptionsDialog(Frame* frame, Window* parent, const String& name, Native::HostWindow* host, Frame* editorFrame,
                  String versionText, XqCore::Private::ConfigFileImpl* settings, bool hasAltSolo);
    ~OptionsDialog() override;

    void Launch();
    void Dismiss();
    // Only for a LaunchOptionsCommand, and only with a host window.
    bool HandleLaunchCommand(const Command::CommandInvocation& invocation);
    // Whether keys the dialog leaves are posted rather than sent, by the host program's name.
    static bool PostsKeysFor(const String& moduleBaseName);

    void OnEnabledChanged(bool enabled) override;
    void OnResized() override;
    void Accept() override;
    void Cancel() override;

    PlumblineTab* GetPlumblineTab() const { return m_tab; }
    Window* GetBackground() const { return m_background; }
    Window* GetDisableOverlay() const { return m_overlay; }
    Native::HostWindow* GetHostWindow() const { return m_host; }

protected:
    void OnInitialised() override;
    void AddTabs() override;
    Button* CreateButton(Frame* frame, Window* parent, const String& name, const String& caption) override;
    Window* CreateTabButton(Frame* frame, Window* parent, const String& name, const String& caption) override;
    String GetVersionText() override { return m_versionText; }

private:
    void CloseWindow();

    String m_name;
    String m_versionText;
    Native::HostWindow* m_host;
    Frame* m_editorFrame;
    XqCore::Private::ConfigFileImpl* m_store;
    bool m_hasAltSolo;
    PlumblineTab* m_tab = nullptr;
    Window* m_background = nullptr;
    Window* m_overlay = nullptr;
};

} // namespace UI::Dialog
