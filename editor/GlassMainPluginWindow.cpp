/*
 * Keeps the editor's size in step between host, frame and the two stored size parameters. Drags,
 * growth to a minimum, sizes set by the host and the one-time restore go through ResizeTo, which
 * asks the plug-in for the size, reads back into savedSize what the frame got and stores it. Other
 * frame changes are stored by OnFrameResized. A null glassWindow marks a window whose constructor
 * stopped early or one being destroyed; OnFrameResized and OnDragged do nothing then.
 */
#include "editor/GlassMainPluginWindow.h"

#include "PluginCore/Plugin/Plugin.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "canvas/core/OverlayWindow.h"
#include "canvas/widgets/audio/ResizeButton.h"
#include "controller/ContextBase.h"
#include "controller/FloatParam.h"
#include "controller/KeyValueCoding.h"
#include "glass/core/Pane.h"
#include "glass/core/PropertyTypeData.h"
#include "glass/core/Window.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

namespace Glass {

namespace {

using XqCore::Private::String;

// Never destroyed: editors that a host ends from an exit handler still reach them.
const String& WidthKeyPath()
{
    static const auto* const path = new String(fmt::format("{}.{}", "Global UI", "PluginWidth"));
    return *path;
}

const String& HeightKeyPath()
{
    static const auto* const path = new String(fmt::format("{}.{}", "Global UI", "PluginHeight"));
    return *path;
}

int Rounded(float value)
{
    return Geometry::RoundHalfAway(value);
}

} // namespace

MainPluginWindow::MainPluginWindow(std::shared_ptr<UI::Canvas> canvas, void* parentWindow, const UI::Point& position,
                                   Plugin* plugin, const std::shared_ptr<UI::MainPluginWindowNativeState>& nativeState,
                                   UI::Native::SmoothAnimationMode, UI::Size size)
    : UI::MainPluginWindow(canvas.get(), parentWindow, position, plugin, nativeState,
                           UI::Native::SmoothAnimationMode::None, size)
{
    // The stored size is not applied in the constructor: the flag leaves it to the first periodic
    // update.
    pendingRestore = HostCanResize();
    UI::Frame* frame = GetFrame();
    if (!GetHostWindow() || !frame || !canvas)
        return;
    Private::GlobalPropertyData::RegisterAllTypes(canvas->GetPropertySerializer());
    const SizeF client = FrameClientSize();
    // Publishes the context's values, the size parameters among them, into the canvas.
    if (Context::ContextBase* context = plugin->GetContext())
        context->OnEditorOpened();

    // The Glass window shares the host window with the native state that owns it.
    const std::shared_ptr<UI::MainPluginWindowNativeState>& state = GetNativeState();
    // The aliasing constructor points at the host window but shares ownership of the native state,
    // which therefore lives as long as this pointer does.
    std::shared_ptr<UI::Native::HostWindow> host(state, state->GetHostWindow());
    glassWindow = std::shared_ptr<Window>(
        new Window(Window::Rect(0.0f, 0.0f, client.width, client.height), canvas, std::move(host)));

    resizeOverlay = new UI::OverlayWindow(frame, nullptr, String("Resize Overlay"),
                                          UI::OverlayWindow::LayeredWhenAvailable);
    resizeButton = new UI::ResizeButton(frame, resizeOverlay, String("Resize Indicator"),
                                        String("UI/png/resize_handle.png"), String("UI/png/resize_handle_hover.png"));
    resizeOverlay->SetWidth(resizeButton->Width());
    resizeOverlay->SetHeight(resizeButton->Height());
    PlaceOverlay();
    if (HostCanResize())
        resizeButton->Show();
    else
        resizeButton->Hide();

    // After the Glass window's own slot, so the content size is already the frame's.
    frame->SizeChangedSignal().Connect(std::weak_ptr<void>(resizeOverlay->GetToken()),
                                       [this, life = std::weak_ptr<char>(m_life)] {
                                           // The connection is tied to the overlay's token, not to
                                           // this window, so m_life tells whether `this` is still
                                           // there.
                                           if (!life.expired())
                                               OnFrameResized();
                                       });
    resizeButton->Dragged.Connect(std::weak_ptr<void>(m_life), [this](const UI::Point& offset) { OnDragged(offset); });
    // Above every other layer, the modal layer included.
    resizeOverlay->SetLayerZOrder(std::numeric_limits<float>::max());

    auto* width = Controller::GetParam<Controller::FloatParam>(*canvas, WidthKeyPath());
    const Controller::KVCAny heightValue = canvas->LookupKeyPath(HeightKeyPath().View());
    auto* height = Controller::GetAs<Controller::FloatParam>(&heightValue);
    if (width && height)
        savedSize = SizeF{static_cast<float>(Rounded(width->GetValue())),
                          static_cast<float>(Rounded(height->GetValue()))};
}

MainPluginWindow::~MainPluginWindow()
{
    // A constructor that stopped early never called OnEditorOpened, so closing is not reported for
    // it. The size is saved first because SaveEditorSize looks up the context's values in the
    // canvas.
    if (glassWindow) {
        SaveEditorSize(Rounded(savedSize.width), Rounded(savedSize.height));
        if (Context::ContextBase* context = GetPlugin()->GetContext())
            context->OnEditorClosed();
    }
    // From here on OnFrameResized and OnDragged return at once; dropping m_life then expires the
    // guards of both slots.
    glassWindow.reset();
    m_life.reset();
}

bool MainPluginWindow::HostCanResize() const
{
    return GetPlugin() && GetPlugin()->HostCanResizeEditor();
}

MainPluginWindow::SizeF MainPluginWindow::FrameClientSize()
{
    UI::Frame* frame = GetFrame();
    if (!frame)
        return {0.0f, 0.0f};
    const UI::Size size = frame->GetSize();
    return {static_cast<float>(size.width), static_cast<float>(size.height)};
}

void MainPluginWindow::PlaceOverlay()
{
    // Puts the handle into the bottom right corner: a content width of 800.6 and a button 16 wide
    // give x = 784.
    const Window::Rect content = glassWindow->GetContentRect();
    // Computed in floats, truncated toward zero.
    const int x = static_cast<int>(content.size.width - static_cast<float>(resizeButton->Width()));
    const int y = static_cast<int>(content.size.height - static_cast<float>(resizeButton->Height()));
    resizeOverlay->SetPosition(x, y);
}

void MainPluginWindow::OnFrameResized()
{
    if (!glassWindow)
        return;
    PlaceOverlay();
    const SizeF client = FrameClientSize();
    // When the frame has just reached savedSize, as a restore can make it do, only the handle
    // moves and nothing is stored.
    if (client == savedSize)
        return;
    savedSize = client;
    SaveEditorSize(Rounded(savedSize.width), Rounded(savedSize.height));
    // The minimum size is looked at again for the new size.
    StartPeriodicUpdates();
}

void MainPluginWindow::OnDragged(const UI::Point& offset)
{
    if (!glassWindow || !HostCanResize())
        return;
    if (offset.x == 0 && offset.y == 0)
        return;
    const Window::Rect content = glassWindow->GetContentRect();
    // The offset is added to the present size and held to the minimum: 800 x 600 dragged by (-300,
    // 20) with a minimum of 600 x 400 gives 600 x 620.
    const int width = std::max(Rounded(content.size.width) + offset.x, minimumEditorSize.width);
    const int height = std::max(Rounded(content.size.height) + offset.y, minimumEditorSize.height);
    if (resizeOverlay->IsVisible() && !resizing)
        ResizeTo(SizeF{static_cast<float>(width), static_cast<float>(height)});
}

void MainPluginWindow::ResizeTo(const SizeF& size)
{
    // The flag keeps drags and minimum growth from starting a second resize inside this one.
    // `size` may be savedSize itself, so it is read before savedSize is overwritten. What the
    // frame got is stored, not the wish: if 1000 x 700 was asked for and the frame ends at 900 x
    // 700, the latter is saved.
    resizing = true;
    GetPlugin()->RequestEditorResize(Rounded(size.width), Rounded(size.height));
    savedSize = FrameClientSize();
    SaveEditorSize(Rounded(savedSize.width), Rounded(savedSize.height));
    resizing = false;
}

void MainPluginWindow::SetMinimumSize(int width, int height)
{
    if (!HostCanResize())
        return;
    minimumEditorSize.width = width;
    minimumEditorSize.height = height;
    const int savedWidth = Rounded(savedSize.width);
    const int savedHeight = Rounded(savedSize.height);
    if (savedWidth >= width && savedHeight >= height)
        return;
    // Only the side that is too small grows: a saved 800 x 500 with a minimum of 900 x 400 becomes
    // 900 x 500.
    const SizeF grown{static_cast<float>(std::max(savedWidth, width)), static_cast<float>(std::max(savedHeight, height))};
    // The same growth from the same size was already tried, so a host that did not grant it is not
    // asked over and over. A new size or minimum lets another try through.
    if (m_minimumGrowth && m_minimumGrowth->from == savedSize && m_minimumGrowth->to == grown)
        return;
    if (resizeOverlay && resizeOverlay->IsVisible() && !resizing) {
        // Copied first because ResizeTo changes savedSize. The attempt is noted only when it was
        // made, so a hidden handle leaves it open for a later call.
        const SizeF from = savedSize;
        ResizeTo(grown);
        m_minimumGrowth = MinimumGrowth{from, grown};
    }
}

void MainPluginWindow::SaveEditorSize(int width, int height)
{
    UI::Frame* frame = GetFrame();
    UI::Canvas* canvas = frame ? frame->GetCanvas() : nullptr;
    if (!canvas)
        return;
    const Controller::KVCAny widthValue = canvas->LookupKeyPath(WidthKeyPath().View());
    const Controller::KVCAny heightValue = canvas->LookupKeyPath(HeightKeyPath().View());
    auto* widthParam = Controller::GetAs<Controller::FloatParam>(&widthValue);
    auto* heightParam = Controller::GetAs<Controller::FloatParam>(&heightValue);
    // One missing parameter leaves the other unwritten too, so the stored pair stays consistent.
    if (!widthParam || !heightParam)
        return;
    // Bounds only the stored number, not the window: with a range of 600 to 2000, a width of 2500
    // is stored as 2000.
    const auto clamp = [](float value, const Controller::FloatParam& param) {
        const auto range = param.GetValueRange();
        return value < range.min ? range.min : range.max < value ? range.max : value;
    };
    widthParam->SetValue(clamp(static_cast<float>(width), *widthParam));
    heightParam->SetValue(clamp(static_cast<float>(height), *heightParam));
}

void MainPluginWindow::SetResizeHandleVisible(bool visible)
{
    if (!resizeOverlay)
        return;
    // Hiding the handle also suspends drags and minimum growth, since both require a visible
    // overlay.
    if (visible)
        resizeOverlay->Show();
    else
        resizeOverlay->Hide();
    StartPeriodicUpdates();
}

bool MainPluginWindow::IsResizeHandleVisible() const
{
    return resizeOverlay && resizeOverlay->IsVisible();
}

void MainPluginWindow::onPeriodicUpdate()
{
    // Runs once per start. The flag is cleared before ResizeTo, whose frame change can start the
    // updates again; the next one then finds nothing to restore.
    StopPeriodicUpdates();
    if (!pendingRestore)
        return;
    pendingRestore = false;
    ResizeTo(savedSize);
}

void MainPluginWindow::onHostSetSize(int width, int height)
{
    // Unlike a drag, this size is not held to the minimum and does not depend on a visible handle.
    ResizeTo(SizeF{static_cast<float>(width), static_cast<float>(height)});
}

} // namespace Glass
