/*
 * Turns the design mode of one frame on and off, drops references to windows that leave the frame,
 * and paints the overlay. DesiredState weighs settings, canvas, aid and host window; UpdateActive
 * compares the result with the current state and, on a change, resets the editing state, runs
 * Activate or Deactivate and repaints. Editing state is full of raw window pointers, so a window's
 * departure has to pass through ForgetWindow before the window is gone. The hooks at the top are
 * shared by the whole process.
 */
#include "canvas/design/Design.h"

#include "canvas/core/Canvas.h"
#include "canvas/core/Font.h"
#include "canvas/core/SimpleTimer.h"
#include "canvas/draw/DrawContext.h"
#include "canvas/draw/Image.h"
#include "canvas/native/HostWindow.h"
#include "canvas/native/NativeTextEntry.h"
#include "controller/ParamConfigFile.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace UI {

namespace {

// Hit tests, the layout writer and the design tools see the overlay as an invisible window they
// must not move.
class InvisibleDesignInterface : public Window::DesignInterface {
public:
    using Window::DesignInterface::DesignInterface;
    bool IsVisible() override { return false; }
    bool IsPositionFixed() override { return true; }
};

// A plain window: the mouse capture of design drags.
class ProxyWindow : public Window {
public:
    ProxyWindow(Frame* frame, String name) : Window(frame, nullptr, std::move(name)) {}
};

struct Hooks {
    Design::DesignAidProvider designAid;
    Design::TextPrompt textPrompt;
    Design::ConsoleWriter console;
};
Hooks& GetHooks()
{
    // Made on first use, so a hook can be set from another file's static initializer whatever the
    // order of initialization.
    static Hooks hooks;
    return hooks;
}

} // namespace

void Design::SetDesignAidProvider(DesignAidProvider provider)
{
    GetHooks().designAid = std::move(provider);
}

void Design::SetTextPrompt(TextPrompt prompt)
{
    GetHooks().textPrompt = std::move(prompt);
}

void Design::SetConsoleWriter(ConsoleWriter writer)
{
    GetHooks().console = std::move(writer);
}

void Design::Install()
{
    // The pointer is not kept here: without a parent the overlay becomes a top-level window of the
    // frame, and its constructor registers it as the frame's design observer.
    Frame::SetDesignMaker([](Frame& frame) { new Design(&frame, nullptr, String("Design")); });
}

std::optional<Design::String> Design::AskText(const String& initial)
{
    if (!m_owner)
        return std::nullopt;
    // At a height of 600 the box is {100, 299, 550, 550}: 200 wide, as edges are inclusive, with
    // top and bottom on the same row.
    if (const TextPrompt& prompt = GetHooks().textPrompt)
        return prompt(*m_owner, Rect{100, 299, m_height - 50, m_height - 50}, initial);
    // The platform's in-place entry: Enter, Tab, a click elsewhere or leaving it confirm.
    String text = initial;
    if (Native::EditTextInPlace(*m_owner, Point{100, m_height - 50}, text, 200, {}, 0) == Native::TextEntryCancelled)
        return std::nullopt;
    return text;
}

void Design::WriteConsoleLine(const String& line)
{
    if (const ConsoleWriter& writer = GetHooks().console) {
        writer(line);
        return;
    }
    // fputs adds no line break, so the line passed in has to bring its own.
    std::fputs(line.c_str(), stderr);
}

Design::Design(Frame* frame, Window* parent, String name)
    : OverlayWindow(frame, parent, std::move(name), Inline), m_owner(frame)
{
    ReplaceDesignInterface(std::make_unique<InvisibleDesignInterface>(this));
    m_settings = std::make_shared<XqCore::Private::ConfigFileImpl>(String("SOFTWARE/Korvane"));
    // Holds a bare pointer to the settings and writes its value when destroyed, so m_settings must
    // outlive it. The order in which the class declares the two members ensures that; keep it.
    m_designAidVisible = std::make_unique<Controller::BoolParamConfigFile>(
        true, m_settings.get(), String("DesignAidVisible"), Controller::WriteOnDestruction);
    m_mouseProxy = new ProxyWindow(frame, String("Runtime Design Mouse Proxy Window"));
    m_mouseProxy->SetDynamicLayout(4);
    m_mouseProxy->Hide();
    ReadDesignSwitches();
    // Never saved, and never caught by a rubber band over the frame's top-level windows.
    SetDynamicLayout(4);
    // Needed here because the UpdateActive call below returns early if the mode stays off.
    Hide();
    if (m_owner) {
        m_owner->SetDesignObserver(this);
        const Size size = m_owner->GetSize();
        SetSize(size.width, size.height);
    }
    UpdateActive();
}

Design::~Design()
{
    // Goes first, because the timer's callback uses this object.
    m_repeatTimer.reset();
    // A window can no longer be placed here; whoever armed the request hears that it ended.
    EndPrompt();
    // A frame going away destroys this overlay before most of its windows, which then leave
    // unreported: the aid and its tools hear of every one now, this overlay included.
    if (m_designAid && m_owner && m_owner->IsBeingDestroyed()) {
        // Reports children before their window, so the aid hears of a parent after everything
        // inside it.
        std::function<void(DI*)> report = [&](DI* window) {
            for (DI* child : window->GetChildren())
                if (child)
                    report(child);
            m_designAid->WindowGoingAway(window);
        };
        // A copy, so the walk does not depend on the frame's own list staying unchanged while the
        // aid reacts.
        const std::vector<Window*> windows = m_owner->GetTopLevelWindows();
        for (Window* window : windows)
            if (window && window->GetDesignInterface())
                report(window->GetDesignInterface());
    }
    if (m_designAid)
        m_designAid->FrameGoingAway(m_owner);
    // Another observer may have been set since; that one must stay.
    if (m_owner && m_owner->GetDesignObserver() == this)
        m_owner->SetDesignObserver(nullptr);
}

void Design::ReadDesignSwitches()
{
    // With neither setting stored, nothing is prevented but nothing is enabled either, so design
    // mode is off.
    m_prevented = m_settings->GetBool(String("PreventRuntimeDesign"), false);
    m_notEnabled = !m_settings->GetBool(String("RuntimeDesignEnable"), false);
}

void Design::ReloadDesignSwitches()
{
    if (m_never)
        return;
    ReadDesignSwitches();
    UpdateActive();
}

void Design::SetDesignAidVisible(bool visible)
{
    // The choice is stored even while design mode is off, and Activate reads it. Passing false
    // closes nothing now; it counts at the next activation.
    m_designAidVisible->SetValue(visible);
    if (m_active && m_designAid && visible)
        m_designAid->Show();
}

void Design::SetNever(bool never)
{
    m_never = never;
    UpdateActive();
}

Rect Design::GetZoomArea() const
{
    if (m_zoomArea)
        return *m_zoomArea;
    return FrameClientRect();
}

Canvas* Design::GetCanvasOf() const
{
    return m_owner ? m_owner->GetCanvas() : nullptr;
}

unsigned Design::HeldKeys() const
{
    const HostWindow* host = m_owner ? m_owner->GetHostWindow() : nullptr;
    return host ? host->GetHeldModifiers() : 0;
}

std::optional<Point> Design::PointerPosition() const
{
    const HostWindow* host = m_owner ? m_owner->GetHostWindow() : nullptr;
    return host ? host->GetPointerPosition() : std::nullopt;
}

Rect Design::FrameClientRect() const
{
    // Edges are inclusive: 800 by 600 gives {0, 799, 0, 599}.
    return {0, m_width - 1, 0, m_height - 1};
}

void Design::SetSize(int width, int height)
{
    m_width = width;
    m_height = height;
    SetGeometry(0, 0, width, height);
}

// Activation.

bool Design::DesiredState(bool& hideTools) const
{
    // There are two answers: the result says whether the mode can run now, hideTools whether the
    // aid's tools should go as well. The early return below leaves hideTools false, so turning the
    // settings switch off ends the mode but keeps the tools open.
    hideTools = false;
    if (m_never || m_prevented || m_notEnabled || !m_owner)
        return false;
    Canvas* canvas = GetCanvasOf();
    bool wanted = canvas && canvas->GetDesignSwitch();
    // The aid can stand in for the canvas's design switch, but not for IsDesignAllowed.
    if (m_designAid && m_designAid->IsForceDesignOn())
        wanted = true;
    bool desired = wanted && canvas && canvas->IsDesignAllowed();
    hideTools = !desired;
    HostWindow* host = m_owner->GetHostWindow();
    if (!host || !m_owner->GetHostWindowHandle())
        return false;
    // A hidden native window ends the mode without setting hideTools, so the tools stay. Windows
    // the host does not own, and other kinds of host, skip this test.
    if (const auto* native = dynamic_cast<const Native::HostWindow*>(host))
        if (!native->IsVisible() && native->OwnsNativeWindow())
            desired = false;
    return desired;
}

void Design::UpdateActive()
{
    bool hideTools = false;
    const bool desired = DesiredState(hideTools);
    // Everything below runs only on a real change, so calling this often does no harm. Without a
    // frame the result is false, like the initial state, which is why the code past this point may
    // use m_owner untested.
    if (desired == m_active)
        return;
    m_active = desired;

    EndBand();
    // Must come before the list is emptied: afterwards there would be no selected windows left to
    // repaint.
    InvalidateSelection();
    m_selection.clear();
    SelectionChanged();
    m_dragStart.reset();
    m_dragging = false;
    m_dragZone = Move;
    EndPrompt();

    if (m_active)
        Activate();
    else
        Deactivate(hideTools);

    // A capture left on the proxy would keep the mouse from the frame's windows after the mode has
    // ended.
    if (!m_active && m_owner->GetCaptureWindow() == m_mouseProxy)
        m_owner->ReleaseMouseCapture();
    InvalidateSelection();
    InvalidateGuides();
    InvalidateHints(true);
    InvalidateCrosshair();
    if (m_guideImage)
        InvalidateFrameRect(GuideImageRect());
    InvalidateFrameRect(FrameClientRect());
    if (m_active)
        Show();
    else
        Hide();
}

void Design::TakeDesignAid()
{
    const DesignAidProvider& provider = GetHooks().designAid;
    if (!provider)
        return;
    m_designAid = provider(GetCanvasOf());
    if (!m_designAid)
        return;
    // Grid changes repaint the whole frame while this editor lives.
    Frame* frame = m_owner;
    m_designAid->ConnectDesignGridsChanged(*m_owner, [this, frame] {
        frame->InvalidateRect(this, FrameClientRect(), false);
    });
}

void Design::ApplyLayerMode()
{
    const LayerRenderMode mode = m_owner->HasAnimationRenderer() ? Layered : Inline;
    if (GetLayerRenderMode() != mode)
        SetLayerRenderMode(mode);
}

void Design::Activate()
{
    UpdateStatus();
    // The aid survives deactivation and is reused. If the provider returned null, the next
    // activation asks again.
    if (!m_designAid)
        TakeDesignAid();
    if (m_designAid)
        m_designAid->SetLiveDesignFrame(m_owner);
    ApplyLayerMode();
    if (m_designAid) {
        if (m_designAidVisible->GetValue())
            m_designAid->Show();
        else if (m_designAid->HasBeenShown())
            m_designAid->OnHostClosed();
        m_designAid->ApplyPropertyEditorVisibility();
    }
    Canvas* canvas = GetCanvasOf();
    // Runs only while the mode is on: Deactivate and the destructor drop it, as its callback holds
    // a bare this.
    m_repeatTimer = std::make_unique<SimpleTimer>([this] { UpdateInspectedWindow(); }, 100,
                                                  canvas ? canvas->GetUICodeToken() : nullptr, 0);
}

void Design::Deactivate(bool hideTools)
{
    if (hideTools && m_designAid) {
        m_designAid->OnHostClosed();
        m_designAid->HideTools();
    }
    m_repeatTimer.reset();
    SetPointerShape(Cursor::Arrow);
}

void Design::SetPointerShape(int shape)
{
    HostWindow* host = m_owner ? m_owner->GetHostWindow() : nullptr;
    if (!host)
        return;
    const Cursor cursor(static_cast<Cursor::CursorShape>(shape));
    host->SetSystemCursor(shape == Cursor::Arrow ? nullptr : &cursor);
}

void Design::NotifySelection()
{
    if (!m_selection.empty())
        m_change.Emit();
}

// Windows leaving the frame.

void Design::WindowDetached(Window* window)
{
    if (!window || window == this || window->IsAncestorOf(this, false))
        return;
    DI* design = window->GetDesignInterface();
    if (!design)
        return;
    if (m_designAid)
        m_designAid->WindowGoingAway(design);
    ForgetWindow(design);
}

void Design::ForgetWindow(DI* window)
{
    if (!window)
        return;
    // A leaving window takes its descendants along, and any of them may be selected or in a
    // snapshot, so the whole subtree is walked, with an explicit stack instead of recursion.
    std::vector<DI*> pending{window};
    while (!pending.empty()) {
        DI* w = pending.back();
        pending.pop_back();
        ForgetEverywhere(w);
        // A window being destroyed has lost its children already; its interface still answers.
        for (DI* child : w->GetChildren())
            pending.push_back(child);
    }
}

void Design::ForgetEverywhere(DI* window)
{
    // These maps are keyed by raw pointer: an entry left behind would dangle, or match a new
    // window at the same address.
    m_originalGeometry.erase(window);
    m_abSelection.erase(window);
    m_abAll.erase(window);
    // No list may keep a window that is going away.
    auto drop = [window](WindowList& list) {
        const auto end = std::remove(list.begin(), list.end(), window);
        const bool found = end != list.end();
        list.erase(end, list.end());
        return found;
    };
    const bool wasSelected = drop(m_selection);
    drop(m_noSelect);
    drop(m_pendingReparent);
    // Only the window's entry goes; the snapshot stays even when it becomes empty, so the number
    // of undo and redo steps does not change.
    for (Snapshot& snapshot : m_undo)
        snapshot.erase(window);
    for (Snapshot& snapshot : m_redo)
        snapshot.erase(window);
    m_dragStartRects.erase(window);
    if (m_singleDrag == window)
        m_singleDrag = nullptr;
    if (m_inspected == window)
        m_inspected = nullptr;
    if (m_bandContainer == window)
        m_bandContainer = nullptr;
    if (m_newParent == window)
        m_newParent = nullptr;
    // Comes last, so the aid is called when the lists above no longer hold the window.
    if (wasSelected && m_designAid)
        m_designAid->SelectionChanged(m_selection);
}

// Painting.

void Design::DrawLayer(DrawContext& dc)
{
    // With a layer of its own the overlay is composited above the frame; otherwise the frame
    // draws the marks after its windows.
    if (HasLayer())
        DrawOverlay(dc);
}

void Design::DrawOverlay(DrawContext& dc)
{
    if (!m_active)
        return;
    // Drawn first, so that the marks lie on top of it. The initial alpha of 51 is 51 / 255 = 20
    // percent.
    if (m_guideImage)
        dc.DrawImage(*m_guideImage, Point{0, 0}, static_cast<std::uint8_t>(m_guideImageAlpha));
    if (m_crosshair)
        for (const Rect& line : m_crosshairLines)
            dc.FillRect(line, DrawContext::DrawMode::Fill, 0xFFFFFFFFu, 255);
    DrawGuides(dc);
    DrawDesignGrids(dc);
    DrawSelectionDecorations(dc);
    if (m_inspected && !m_dragging)
        DrawInspectedOutline(dc);
    if (m_singleDrag || m_inspected)
        DrawAlignmentHints(dc);
    if (!m_band.active)
        return;
    const Rect band = BandRect();
    dc.FillRect(band, DrawContext::DrawMode::Outline, 0xFFC8C8C8u, 255);
    const int width = band.Width();
    const int height = band.Height();
    // A band that has not grown beyond one by one keeps its outline but gets no size label.
    if (width <= 1 && height <= 1)
        return;
    const String text = String("%1 x %1").Arg(width).Arg(height);
    Canvas* canvas = GetCanvasOf();
    Font* font = canvas ? canvas->GetFont({}) : nullptr;
    if (!font)
        return;
    const Rect label = BandLabelRect(static_cast<int>(font->GetStringWidth(text, dc.GetScaleFactor())));
    dc.FillRect(label, DrawContext::DrawMode::Fill, 0xFF000000u, 136);
    dc.DrawText(*font, Point{label.left + 2, label.top}, text, 0xFFFFFFFFu, 255);
}

} // namespace UI
