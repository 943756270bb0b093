/*
 * Runs a tabbed settings dialog whose pages and buttons a derived class supplies through virtual
 * functions. init builds the fixed windows, has the pages added, connects their parameters to the
 * modified flag, then loads the layout and picks the starting page. One index ties the parts
 * together: a page's place in m_tabs is also its button's place in m_tabButtons and its ID in the
 * window stack, and m_currentTab holds the one shown. Accept keeps the edits and Cancel restores
 * the pages; both clear the flag.
 */
#include "editor/OptionBase.h"

#include "XqBase/common/ConfigFileImpl.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/Font.h"
#include "canvas/controls/Tab.h"
#include "canvas/core/Frame.h"
#include "canvas/widgets/Button.h"
#include "canvas/widgets/Text.h"
#include "canvas/widgets/audio/WindowStack.h"

#include <cmath>

namespace UI::Dialog {

namespace {

const char* const kLastTabKey = "LastOptionTab";
const char* const kTabBorderWidth = "Tab Border Width";
constexpr unsigned kPageUp = 0x21;
constexpr unsigned kPageDown = 0x22;

// Tries the two supported button kinds in turn. Null, or a window of another kind, gives null, and
// AddTab then connects nothing.
Connectable<>* ClickSignalOf(Window* button)
{
    if (auto* push = dynamic_cast<Button*>(button))
        return &push->Clicked;
    if (auto* tab = dynamic_cast<Tab*>(button))
        return &tab->Clicked;
    return nullptr;
}

void ShowPressed(Window* button, bool pressed)
{
    if (auto* push = dynamic_cast<Button*>(button))
        push->SetPressed(pressed);
    else if (auto* tab = dynamic_cast<Tab*>(button))
        tab->SetActive(pressed);
}

// The parent of the tab buttons: a window with nothing of its own.
class TabParent : public Window {
public:
    TabParent(Frame* frame, Window* parent) : Window(frame, parent, String("Tab Parent")) {}
};

} // namespace

OptionBase::OptionBase(Frame* frame, Window* parent, XqCore::Private::ConfigFileImpl* settings)
    : Base(frame, String("Option"), String()), m_settings(settings)
{
    if (parent)
        SetParent(parent);
}

OptionBase::~OptionBase() = default;

// Calls pure virtual functions such as CreateButton, so the constructor of this class cannot run
// it. The tab parent and the stack must be made before AddTabs, because AddTab uses both.
void OptionBase::init()
{
    Frame* frame = GetFrame();
    AddProperty(kTabBorderWidth, "Float", m_tabBorderWidth);
    GetPropertyChangedSignal(kTabBorderWidth).Connect(*this, [this] { UpdateTabButtonWidths(); });

    m_tabParent = new TabParent(frame, this);
    AddContentWindow(m_tabParent);
    m_tabStack = new WindowStack(frame, this, String("Option Tab Stack"));

    m_ok = CreateButton(frame, this, String("OK Button"), String("OK"));
    m_cancel = CreateButton(frame, this, String("Cancel Button"), String("Cancel"));
    m_reset = CreateButton(frame, this, String("Reset Button"), String("Reset"));
    m_help = CreateButton(frame, this, String("Help Button"), String("?"));
    if (m_ok)
        m_ok->Clicked.Connect(*this, [this] { Accept(); });
    if (m_cancel)
        m_cancel->Clicked.Connect(*this, [this] { Cancel(); });
    if (m_reset)
        m_reset->Clicked.Connect(&OptionBase::ResetCurrentTab, this);
    if (m_help)
        m_help->Clicked.Connect(&OptionBase::ShowHelp, this);

    // The layout places and styles the label.
    m_versionText = new Text(frame, this, String("Version Text"), GetVersionText());
    m_versionText->SetEnabled(true);

    AddTabs();
    OnTabsAdded();
    for (OptionTab::Base* page : m_tabs)
        page->AddNoFadeWindows(GetNoFadeWindows());
    // Only views bound by now are found, so pages must be complete once OnTabsAdded returns. A
    // parameter bound later would not set the modified flag, and OK would not emit Applied for it.
    for (OptionTab::Base* page : m_tabs)
        for (const OptionTab::CollectedParam& entry : page->CollectControllers())
            std::visit([this](auto* param) { param->GetValueChangedSignal().Connect(*this, [this](const auto&) {
                                                 MarkModified();
                                             }); },
                       entry);

    String key = GetDialogLayoutKey();
    if (key.IsEmpty())
        key = String("Layout_OptionDialog");
    SetLayoutKey(key);
    (void)LoadLayout(key);
    // Drawn after, and so over, the windows of the layout.
    for (Window* button : {static_cast<Window*>(m_cancel), static_cast<Window*>(m_reset), static_cast<Window*>(m_help)})
        if (button)
            button->MoveBehindSibling(nullptr);
    // The tab buttons take the border width from the start, not only when it changes.
    UpdateTabButtonWidths();

    // A stored negative number becomes a huge unsigned one, -1 becoming 4294967295, so the single
    // range check below catches it as well as an index past the last page. Both fall back to page
    // 0.
    std::uint32_t last = m_settings ? static_cast<std::uint32_t>(m_settings->GetInt(String(kLastTabKey), 0)) : 0u;
    if (last >= m_tabs.size())
        last = 0;
    // Set directly because SelectTab ignores the index already current: with 0 stored it would
    // return before showing page 0 in the stack.
    m_currentTab = last;
    if (!m_tabs.empty())
        m_tabStack->ShowWindowWithID(m_currentTab);
    UpdateTabButtons();

    OnInitialised();
}

void OptionBase::AddTab(OptionTab::Base* page, std::optional<Size> size)
{
    if (!page)
        return;
    const Size fixed = size.value_or(Size{585, 300});
    page->SetFixedSize(fixed.width, fixed.height);
    const String name = page->GetTabName();
    Window* button = CreateTabButton(GetFrame(), m_tabParent, String("%1 Tab").Arg(name), name);
    // Taken before the push, so it is the position this button is about to get. A null button is
    // stored too, which keeps m_tabButtons and m_tabs aligned.
    const auto index = static_cast<std::uint32_t>(m_tabButtons.size());
    if (Connectable<>* clicked = ClickSignalOf(button))
        clicked->Connect(&OptionBase::SelectTab, this, index);
    m_tabButtons.push_back(button);
    m_tabStack->AddWindow(page, static_cast<unsigned>(m_tabs.size()));
    m_tabs.push_back(page);
    page->HelpRequestedSignal().Connect(*this, [this](std::uint32_t topic) { HelpSignal().Emit(topic); });
    AddContentWindow(page);
    UpdateTabButtons();
}

void OptionBase::SelectTab(std::uint32_t index)
{
    if (index >= m_tabs.size() || index == m_currentTab)
        return;
    m_currentTab = index;
    m_tabStack->ShowWindowWithID(index);
    UpdateTabButtons();
    if (Frame* frame = GetFrame()) {
        std::vector<Window*> order;
        GetFocusWindows(order);
        // Takes each window's focus delegate and drops the focus of a window now hidden.
        frame->SetTabOrder(order);
    }
    if (m_settings)
        (void)m_settings->SetInt(String(kLastTabKey), static_cast<std::int32_t>(index));
}

void OptionBase::Open(std::optional<std::uint32_t> index)
{
    // Selecting comes before opening, and a changed page is also stored as the last tab. An index
    // out of range leaves the present page in place.
    if (index)
        SelectTab(*index);
    Base::Open();
}

void OptionBase::UpdateTabButtons()
{
    for (std::size_t i = 0; i < m_tabButtons.size(); ++i)
        ShowPressed(m_tabButtons[i], i == m_currentTab);
}

void OptionBase::UpdateTabButtonWidths()
{
    const XqCore::Private::checked_value<float> value = GetValue<float>(String(kTabBorderWidth));
    m_tabBorderWidth = value.IsValid() ? value.value : 0.0f;
    Frame* frame = GetFrame();
    Canvas* canvas = frame ? frame->GetCanvas() : nullptr;
    Font* font = canvas ? canvas->GetFont(0) : nullptr;
    if (!font)
        return;
    const float scale = frame->GetScaleFactor();
    for (std::size_t i = 0; i < m_tabButtons.size() && i < m_tabs.size(); ++i) {
        if (!m_tabButtons[i])
            continue;
        const float width = static_cast<float>(font->GetStringWidth(m_tabs[i]->GetTabName(), scale));
        // The border is added once to the text width and the sum rounded to a whole number: a name
        // 41 wide with a border of 30.5 gives 71.5, so 72.
        m_tabButtons[i]->SetFixedWidth(static_cast<int>(std::round(width + m_tabBorderWidth)));
    }
}

void OptionBase::ResetCurrentTab()
{
    // m_currentTab is a valid index whenever there is a page, since init and SelectTab both check
    // the range. The snapshot is untouched, so Cancel still undoes a reset.
    if (!m_tabs.empty())
        m_tabs[m_currentTab]->ResetToDefaults();
}

void OptionBase::ShowHelp()
{
    if (!m_tabs.empty())
        HelpSignal().Emit(m_tabs[m_currentTab]->GetHelpTopic());
}

void OptionBase::GetFocusWindows(std::vector<Window*>& windows)
{
    if (m_tabs.empty())
        return;
    for (Window* button : m_tabButtons)
        windows.push_back(button);
    m_tabs[m_currentTab]->AppendFocusOrder(windows);
    for (Button* button : {m_help, m_reset, m_cancel, m_ok})
        windows.push_back(button);
}

bool OptionBase::OnDialogKeyDown(unsigned key, unsigned modifiers, bool repeat)
{
    const auto count = static_cast<std::uint32_t>(m_tabs.size());
    if ((modifiers & ControlModifier) && count > 0 && (key == kPageUp || key == kPageDown)) {
        // Adding count first keeps the unsigned value from wrapping below zero: with 4 pages, Page
        // Up on page 0 gives (0 + 4 - 1) % 4 = 3, and Page Down on page 3 gives 0. With a single
        // page nothing changes, yet the key counts as handled.
        SelectTab(key == kPageUp ? (m_currentTab + count - 1) % count : (m_currentTab + 1) % count);
        return true;
    }
    // Escape cancels unless the focused window takes the key.
    return Base::OnDialogKeyDown(key, modifiers, repeat);
}

void OptionBase::Accept()
{
    Close(true);
    if (m_modified)
        Applied.Emit();
    // Cleared last, so handlers of Applied can still read IsModified as true.
    m_modified = false;
}

void OptionBase::Cancel()
{
    for (OptionTab::Base* page : m_tabs)
        page->RestoreSnapshot();
    Close(true);
    // The restores marked the dialog modified themselves.
    m_modified = false;
}

void OptionBase::OnOpened()
{
    for (OptionTab::Base* page : m_tabs)
        page->TakeSnapshot();
}

void OptionBase::OnOpenTransition(const AnimationTag& tag, std::uint32_t duration, const AnimationTag& before)
{
    if (!m_tabs.empty())
        m_tabs[m_currentTab]->OnDialogFadeIn(tag, duration, before);
}

void OptionBase::OnCloseTransition(const AnimationTag& tag, std::uint32_t duration, const AnimationTag& before)
{
    if (!m_tabs.empty())
        m_tabs[m_currentTab]->OnDialogFadeOut(tag, duration, before);
}

void OptionBase::OnCloseFinished(const AnimationTag& tag, std::uint32_t duration, const AnimationTag& before)
{
    // Goes to every page, unlike the two transitions above, so a page that faded in and was then
    // switched away from also hears that the dialog closed.
    for (OptionTab::Base* page : m_tabs)
        page->OnDialogCloseFinished(tag, duration, before);
}

void OptionBase::OnResized()
{
    // Null until init has made the stack; a resize before then reaches only the base class.
    if (m_tabStack)
        m_tabStack->SetGeometry(0, 0, Width(), Height());
    Base::OnResized();
}

} // namespace UI::Dialog
