#include "editor/PluginEditorHolder.h"

#include "PluginCore/Plugin/Plugin.h"
#include "canvas/core/SimpleTimer.h"
#include "canvas/draw/ImageCache.h"
#include "canvas/native/HostWindow.h"
#include "canvas/native/PlatformSupport.h"
#include "editor/MainPluginWindow.h"
#include "platform/memory/PageAllocator.h"

namespace UI {

namespace {

Native::HostWindow* HostWindowOf(const PluginEditorPlacement& placement)
{
    auto* state = static_cast<MainPluginWindowNativeState*>(placement.nativeState.get());
    return state ? state->GetHostWindow() : nullptr;
}

} // namespace

PluginEditorHolder::PluginEditorHolder(Plugin& plugin, const PluginEditorPlacement& placement,
                                       std::unique_ptr<MainPluginWindow> window, Maker maker,
                                       std::shared_ptr<CanvasUICodeToken> token, unsigned releaseAfterHiddenMs)
    : m_plugin(plugin), m_placement(placement), m_window(std::move(window)), m_maker(std::move(maker)),
      m_token(std::move(token)), m_releaseAfterHiddenMs(releaseAfterHiddenMs),
      m_alive(std::make_shared<PluginEditorHolder*>(this))
{
    m_placement = GetPlacement();
    Watch();
    WatchHidden();
}

void PluginEditorHolder::WatchHidden()
{
    // A tree made while the host keeps the window hidden (a re-creation) goes in time too.
    if (Native::HostWindow* host = HostWindowOf(m_placement); host && !host->IsReportedViewable())
        ViewableChanged(false);
}

PluginEditorHolder::~PluginEditorHolder()
{
    *m_alive = nullptr;
    m_releaseTimer.reset();
    m_rebuildTimer.reset();
    if (Native::HostWindow* host = HostWindowOf(m_placement))
        host->SetViewableHandler({});
    // The tree goes first; the host window goes with the last holder of its state, as a tree
    // that held it alone would have destroyed it.
    m_window.reset();
    if (m_placement.nativeState.use_count() == 1) {
        if (Native::HostWindow* host = HostWindowOf(m_placement))
            host->Destroy(true);
        m_placement.nativeState.reset();
        ReleaseUnusedEditorConnection();
    }
}

void PluginEditorHolder::Watch()
{
    Native::HostWindow* host = HostWindowOf(m_placement);
    if (!host)
        return;
    std::weak_ptr<PluginEditorHolder*> alive = m_alive;
    host->SetViewableHandler([alive](bool viewable) {
        if (auto holder = alive.lock(); holder && *holder)
            (*holder)->ViewableChanged(viewable);
    });
}

void PluginEditorHolder::SetReleaseDelay(unsigned milliseconds)
{
    m_releaseAfterHiddenMs = milliseconds;
    if (m_releaseTimer) {
        m_releaseTimer.reset();
        ViewableChanged(false);
    }
}

void PluginEditorHolder::ViewableChanged(bool viewable)
{
    // Timers, not work done here: this runs inside the host window's own event.
    std::weak_ptr<PluginEditorHolder*> alive = m_alive;
    if (!viewable) {
        m_rebuildTimer.reset();
        if (m_window && !m_releaseTimer)
            m_releaseTimer = std::make_unique<SimpleTimer>(
                [alive] {
                    if (auto holder = alive.lock(); holder && *holder)
                        (*holder)->Release();
                },
                m_releaseAfterHiddenMs, m_token, 0);
        return;
    }
    m_releaseTimer.reset();
    if (!m_window && !m_rebuildTimer)
        m_rebuildTimer = std::make_unique<SimpleTimer>(
            [alive] {
                if (auto holder = alive.lock(); holder && *holder)
                    (*holder)->Rebuild();
            },
            1, m_token, 1);
}

void PluginEditorHolder::Release()
{
    if (!m_window) {
        m_releaseTimer.reset();
        return;
    }
    // Not while a wait nested in the tree's code runs (a modal loop, a file dialog's wait: it would
    // return into freed views), nor for a minimized window, which is not a closed one: the timer
    // asks again.
    ++m_releaseChecks;
    if (Native::PlatformSupportFactoryImpl* platform = Native::GetPlatformSupport();
        platform && platform->IsRunningModalLoop())
        return;
    if (Native::HostWindow* host = HostWindowOf(m_placement); host && host->IsInMinimizedWindow())
        return;
    m_releaseTimer.reset();
    m_placement = GetPlacement();
    m_window.reset();
    // With the last tree of any instance, decoded images nobody shows go (they are made again
    // when needed); what the tree freed between live blocks goes back to the system too.
    if (OpenEditorWindowTrees() == 0)
        ImageCache::Instance().ReleaseUnused();
    XqPlatform::Memory::ReturnFreePages();
}

void PluginEditorHolder::Rebuild()
{
    m_rebuildTimer.reset();
    if (m_window || !m_maker)
        return;
    std::unique_ptr<MainPluginWindow> window = m_maker(m_placement);
    // Without a tree the holder stays as it is; the next showing tries again.
    if (!window)
        return;
    m_window = std::move(window);
    if (m_sizeWhileReleased) {
        m_window->SetSize(m_sizeWhileReleased->first, m_sizeWhileReleased->second);
        m_sizeWhileReleased.reset();
    }
    m_placement = GetPlacement();
    // A history notice posted to the tree that went was never handled; the new tree reads the
    // history whole, and the plug-in may post again.
    m_plugin.OnEditorMessageHandled(Plugin::kEditorMessageHistory);
    Watch();
    WatchHidden();
}

PluginEditorPlacement PluginEditorHolder::GetPlacement() const
{
    PluginEditorPlacement placement = m_placement;
    if (m_window) {
        // The tree knows its size and parent; how it is drawn stays as the host asked.
        const PluginEditorPlacement tree = m_window->GetPlacement();
        placement.parentWindow = tree.parentWindow;
        if (tree.width > 0 && tree.height > 0) {
            placement.width = tree.width;
            placement.height = tree.height;
        }
        placement.nativeState = tree.nativeState;
    }
    return placement;
}

void* PluginEditorHolder::GetMessageWindow() const
{
    // Nothing is posted to a tree that is not there.
    return m_window ? m_window->GetMessageWindow() : nullptr;
}

void PluginEditorHolder::OnProcessingActiveChanged(bool active, bool stateReset)
{
    if (m_window)
        m_window->OnProcessingActiveChanged(active, stateReset);
}

void PluginEditorHolder::OnProcessingActiveChangedFromProcessing(bool active)
{
    if (m_window)
        m_window->OnProcessingActiveChangedFromProcessing(active);
}

void PluginEditorHolder::PostEditorMessage(std::uint32_t code, std::uint64_t value)
{
    if (m_window)
        m_window->PostEditorMessage(code, value);
}

void PluginEditorHolder::OnHostNotification(std::uint32_t which)
{
    if (m_window)
        m_window->OnHostNotification(which);
}

void PluginEditorHolder::SetSize(std::int32_t width, std::int32_t height)
{
    if (m_window) {
        m_window->SetSize(width, height);
        return;
    }
    // The next tree is given the size as the host would have given it to a tree.
    if (width <= 0 || height <= 0)
        return;
    m_sizeWhileReleased = std::make_pair(width, height);
    m_placement.width = width;
    m_placement.height = height;
}

void PluginEditorHolder::AdjustSize(std::int32_t& width, std::int32_t& height)
{
    if (m_window)
        m_window->AdjustSize(width, height);
    else
        SetSize(width, height);
}

bool PluginEditorHolder::Command(std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    return m_window && m_window->Command(a, b, c);
}

bool PluginEditorHolder::OnKey(std::int32_t kind, std::uint32_t key, std::uint8_t character, std::uint32_t modifiers,
                               bool repeat)
{
    return m_window && m_window->OnKey(kind, key, character, modifiers, repeat);
}

bool PluginEditorHolder::OnMouse(std::int32_t x, std::int32_t y, float wheelX, float wheelY, std::int32_t kind,
                                 std::uint32_t modifiers, bool useCursor)
{
    return m_window && m_window->OnMouse(x, y, wheelX, wheelY, kind, modifiers, useCursor);
}

int PluginEditorHolder::GetEventDescriptors(std::int32_t (&descriptors)[3])
{
    auto* state = static_cast<MainPluginWindowNativeState*>(GetPlacement().nativeState.get());
    return EditorEventDescriptors(state, descriptors);
}

std::uint32_t PluginEditorHolder::DispatchEvents()
{
    // Also without a tree: the host window's events say when the host shows it again.
    return DispatchEditorEvents();
}

void PluginEditorHolder::OnStateWillLoad()
{
    if (m_window)
        m_window->OnStateWillLoad();
}

void PluginEditorHolder::OnStateLoaded()
{
    if (m_window)
        m_window->OnStateLoaded();
}

bool PluginEditorHolder::ExecuteConsoleCommand(const XqCore::Private::String& line)
{
    return m_window && m_window->ExecuteConsoleCommand(line);
}

bool PluginEditorHolder::OnHostVendorMessage(std::uint32_t code, std::uint32_t size, void* data)
{
    return m_window && m_window->OnHostVendorMessage(code, size, data);
}

std::vector<std::pair<const DSP::Element*, XqCore::Private::String>> PluginEditorHolder::FindParametersAt(std::int32_t x,
                                                                                                         std::int32_t y)
{
    if (m_window)
        return m_window->FindParametersAt(x, y);
    return {};
}

} // namespace UI
