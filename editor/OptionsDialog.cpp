/*
 * Runs the options dialog in a host window that it is given but does not create. The constructor
 * builds the background, the overlay and the base's content, then connects a command that toggles
 * the dialog. Launch places and sizes the window before it opens the dialog; Dismiss, Accept and
 * Cancel finish the dialog first and close the window after it. The host window, the editor's
 * frame and the settings are plain pointers used long after construction, so they have to outlive
 * their use here.
 */
#include "editor/OptionsDialog.h"

#include "XqBase/common/ConfigFileImpl.h"
#include "XqBase/common/SystemInfo.h"
#include "canvas/controls/Box.h"
#include "canvas/controls/LabeledMouseOverPixmapButton.h"
#include "canvas/controls/StretchableBitmap.h"
#include "canvas/controls/Tab.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/CommandManager.h"
#include "canvas/native/HostWindow.h"
#include "canvas/native/PlatformSupport.h"
#include "canvas/widgets/audio/WindowStack.h"
#include "editor/PlumblineTab.h"

#include <algorithm>
#include <string>

namespace UI::Dialog {

namespace {

constexpr const char* kBackgroundImage = "UI/png/Dialog/Options/options-bg.png";

// A captioned tool window of fixed size, without frame buttons.
Native::HostWindowStyle ToolWindowStyle()
{
    Native::HostWindowStyle style;
    style.borderless = false;
    style.toolWindow = true;
    style.resizable = false;
    style.minimizeBox = false;
    style.maximizeBox = false;
    return style;
}

} // namespace

// The parent argument is ignored: the base gets a null parent.
OptionsDialog::OptionsDialog(Frame* frame, Window*, const String& name, Native::HostWindow* host, Frame* editorFrame,
                             String versionText, XqCore::Private::ConfigFileImpl* settings, bool hasAltSolo)
    : OptionBase(frame, nullptr, settings), m_name(name), m_versionText(std::move(versionText)), m_host(host),
      m_editorFrame(editorFrame), m_store(settings), m_hasAltSolo(hasAltSolo)
{
    m_background = new StretchableBitmap(frame, nullptr, String("Background Image"), String(kBackgroundImage), 132,
                                         132, 50, 50);
    m_overlay = new Box(frame, this, String("Disable Overlay"), Box::Filled, 0);
    m_overlay->DisablePositionSaving();
    m_overlay->DisableSizeSaving();
    // Sets the starting state; later changes come through OnEnabledChanged.
    m_overlay->SetVisible(!IsEnabled());
    init();
    // The dialog fills a window of its own.
    SetPosition(0, 0);
    // Without a frame or canvas no command is connected, and the dialog opens only through a
    // direct Launch. The handler captures this, so the destructor has to remove it.
    if (Canvas* canvas = frame ? frame->GetCanvas() : nullptr)
        (void)canvas->GetCommandManager()->connectCommand(
            String(kLaunchCommand), this,
            [this](const Command::CommandInvocation& invocation) { return HandleLaunchCommand(invocation); });
    if (Window* line = GetCaptionLine())
        line->Hide();
    // A null sibling puts the overlay on top, above what init added after it was made.
    m_overlay->MoveBehindSibling(nullptr);
}

OptionsDialog::~OptionsDialog()
{
    if (Frame* frame = GetFrame(); frame && frame->GetCanvas())
        frame->GetCanvas()->GetCommandManager()->RemoveCommand(String(kLaunchCommand));
}

bool OptionsDialog::PostsKeysFor(const String& moduleBaseName)
{
    std::string lower = moduleBaseName.StdString();
    // Folds ASCII letters only, whatever the locale: "REAPER.exe" becomes "reaper.exe" and
    // matches.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower.find("reaper") != std::string::npos;
}

void OptionsDialog::Launch()
{
    if (m_host && m_host->GetFrame() != m_editorFrame) {
        const Native::HostWindowStyle style = ToolWindowStyle();
        void* owner = m_editorFrame ? m_editorFrame->GetHostWindowHandle() : nullptr;
        // A window that still has its handle keeps its place; only one without is positioned here.
        if (!m_host->GetHandle()) {
            // Over the middle of the editor it belongs to (inside a host's window the screen's
            // corner is nowhere near it); without one where the system puts a new window.
            Point at{200, 200};
            if (const std::optional<Point> origin = m_editorFrame ? m_editorFrame->GetScreenOrigin() : std::nullopt) {
                const Size editor = m_editorFrame->GetSize();
                // An editor at (100, 50) sized 1000 x 700 gives (420, 140). When the editor is
                // smaller than the dialog the offset turns negative, and the clamp stops the
                // result going below 0.
                at = {std::max(0, origin->x + (editor.width - kWidth) / 2),
                      std::max(0, origin->y + (editor.height - kHeight) / 2)};
            }
            // The rectangle is left, right, top, bottom with inclusive ends, hence the -1: from x
            // = 420 it runs to 779, which is 360 pixels.
            const Rect outer = Native::PlatformSupport::GetWindowRectForClientRect(
                {at.x, at.x + kWidth - 1, at.y, at.y + kHeight - 1}, false, style, nullptr);
            m_host->LoadGeometry(owner, m_name, outer, true, style, false);
        }
        m_host->SetKeyForwardingTarget(owner, PostsKeysFor(Util::GetModuleBaseName()));
        m_host->BringToTop(true, true);
    }
    if (m_host && m_host->GetHandle()) {
        const Rect& client = m_host->GetClientRect();
        // Loaded geometry or an earlier resize may have left another size; the layout area is
        // brought back to the fixed one.
        if (client.Width() != kWidth || client.Height() != kHeight)
            m_host->SetClientSize({kWidth, kHeight});
    }
    // Read again at each launch, so the page gets the address the settings hold now.
    if (m_tab && m_store)
        m_tab->SetAnalyticsAddress(m_store->GetString(String(PlumblineTab::kAnalyticsInfoValue), String()));
    SelectTab(0);
    // Showing the dialog reports it through the window's visibility signal.
    Open();
}

void OptionsDialog::CloseWindow()
{
    // A host window whose frame is the editor's own is left open, since closing it would close the
    // editor.
    if (m_host && m_host->GetHandle() && m_host->GetFrame() != m_editorFrame)
        m_host->Close();
}

void OptionsDialog::Dismiss()
{
    Close(true);
    CloseWindow();
}

void OptionsDialog::Accept()
{
    OptionBase::Accept();
    CloseWindow();
}

void OptionsDialog::Cancel()
{
    OptionBase::Cancel();
    CloseWindow();
}

bool OptionsDialog::HandleLaunchCommand(const Command::CommandInvocation& invocation)
{
    // False leaves any other invocation unhandled.
    if (!dynamic_cast<const Command::LaunchOptionsCommand*>(&invocation) || !m_host)
        return false;
    // A window that exists but is hidden counts as closed, so the command launches it again.
    if (m_host->GetHandle() && m_host->IsVisible())
        Dismiss();
    else
        Launch();
    return true;
}

void OptionsDialog::OnEnabledChanged(bool enabled)
{
    if (m_overlay)
        m_overlay->SetVisible(!enabled);
}

void OptionsDialog::OnResized()
{
    if (m_background)
        m_background->SetGeometry(m_background->GetRect().left, m_background->GetRect().top, Width(), Height());
    // Every page is sized to the stack and keeps its own left and top.
    if (WindowStack* stack = GetTabStack())
        for (OptionTab::Base* tab : GetTabs())
            tab->SetGeometry(tab->GetRect().left, tab->GetRect().top, stack->Width(), stack->Height());
    if (m_overlay)
        m_overlay->SetGeometry(0, 0, Width(), Height());
    OptionBase::OnResized();
    // The base raises its caption on every resize; the overlay stays above everything.
    if (m_overlay)
        m_overlay->MoveBehindSibling(nullptr);
}

void OptionsDialog::OnInitialised()
{
    // Uses the layout key that AddTabs sets on this same window, so the key must be set first.
    if (Window* parent = GetTabParent())
        (void)parent->LoadOwnLayout();
}

void OptionsDialog::AddTabs()
{
    if (Window* parent = GetTabParent())
        parent->SetLayoutKey(String("Layout_TabParentPlumbline"));
    // Kept as a member because Launch passes the address to this page.
    m_tab = new PlumblineTab(GetFrame(), this, String("Plumb Line"), m_hasAltSolo);
    AddTab(m_tab);
}

Button* OptionsDialog::CreateButton(Frame* frame, Window* parent, const String& name, const String&)
{
    // The label comes from the layout.
    return new LabeledMouseOverPixmapButton(frame, parent, name);
}

Window* OptionsDialog::CreateTabButton(Frame* frame, Window* parent, const String& name, const String& caption)
{
    return new Tab(frame, parent, name, caption, {});
}

} // namespace UI::Dialog
