#include "PluginCore/Plugin/Plugin.h"

#include "PluginCore/Plugin/PluginEvents.h"
#include "XqBase/Util/File.h"
#include "XqBase/Util/ResourceManager.h"
#include "controller/ContextBase.h"

// The editor operations. The windows themselves belong to the editor layer, which installs its
// factory with Plugin::SetEditorFactory; until then no editor opens and every request answers as
// it does without an editor.

bool Plugin::instantiateUI(void* parentWindow, std::int32_t width, std::int32_t height, std::uint32_t scaleValue,
                           bool textScale, std::shared_ptr<void> nativeState, bool)
{
    PluginEditorPlacement placement;
    placement.parentWindow = parentWindow;
    placement.width = width;
    placement.height = height;
    placement.scaleValue = scaleValue;
    placement.textScale = textScale;
    placement.hostDpi = m_editorHostDpi;
    placement.nativeState = std::move(nativeState);
    return instantiateEditor(placement);
}

bool Plugin::instantiateEditor(const PluginEditorPlacement& placement)
{
    if (m_editor)
        return false;
    const PluginEditorFactory factory = EditorFactory();
    if (!factory)
        return false;
    std::unique_ptr<PluginEditorWindow> editor = factory(*this, placement);
    if (!editor)
        return false;
    m_editor = std::move(editor);
    m_editorThread = Util::PausableRecursiveMutex::CurrentThreadId();
    m_editorOpen = true;
    m_historyMessagePending = false;
    // The editor's main window tells the context that it opened and closed.
    DeliverEvent(boost::any(Analytics::NotifyUIOpened{}));
    return true;
}

void Plugin::closeEditor(bool storeParameters)
{
    if (!m_editor)
        return;
    DeliverEvent(boost::any(Analytics::NotifyUIClosed{}));
    if (storeParameters)
        storePersistentParameters();
    m_editor.reset();
    m_editorOpen = false;
    m_historyMessagePending = false;
}

void Plugin::editorNotifyA()
{
    if (m_editor)
        m_editor->OnHostNotification(0);
}

void Plugin::editorNotifyB()
{
    if (m_editor)
        m_editor->OnHostNotification(1);
}

void Plugin::editorNotifyC()
{
    if (m_editor)
        m_editor->OnHostNotification(2);
}

bool Plugin::queryEditor()
{
    return m_editor != nullptr;
}

void* Plugin::getEditorMessageWindow()
{
    return m_editor ? m_editor->GetMessageWindow() : nullptr;
}

void Plugin::setEditorSize(std::int32_t width, std::int32_t height)
{
    if (m_editor)
        m_editor->SetSize(width, height);
}

void Plugin::adjustEditorSize(std::int32_t& width, std::int32_t& height)
{
    if (m_editor)
        m_editor->AdjustSize(width, height);
}

bool Plugin::editorCommand(std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    return m_editor && m_editor->Command(a, b, c);
}

CoreRetval Plugin::onEditorKeyEvent(EditorEventAData& event)
{
    event.handled = 0;
    if (!m_editor)
        return CoreRetval::Failed;
    event.handled =
        m_editor->OnKey(event.kind, event.keyCode, event.character, event.modifiers, event.repeat != 0) ? 1 : 0;
    return CoreRetval::Success;
}

CoreRetval Plugin::onEditorMouseEvent(EditorEventBData& event)
{
    event.handled = 0;
    if (!m_editor)
        return CoreRetval::Failed;
    event.handled = m_editor->OnMouse(event.x, event.y, event.wheelX, event.wheelY, event.kind, event.modifiers,
                                      event.useCursor != 0)
                        ? 1
                        : 0;
    return CoreRetval::Success;
}

void Plugin::OnEditorMessageHandled(std::uint32_t code)
{
    if (code == kEditorMessageHistory)
        m_historyMessagePending = false;
}

int Plugin::editorEventDescriptors(std::int32_t (&descriptors)[3])
{
    if (m_editor)
        return m_editor->GetEventDescriptors(descriptors);
    descriptors[0] = descriptors[1] = descriptors[2] = -1;
    return 0;
}

std::uint32_t Plugin::editorWindowDpi()
{
    const PluginEditorDpiQuery query = EditorDpiQuery();
    const int dpi = query ? query() : 0;
    return dpi > 0 ? static_cast<std::uint32_t>(dpi) : 0u;
}

std::uint32_t Plugin::dispatchEditorEvents()
{
    if (!m_editor)
        return 0;
    // Every instance's editor shares the display's connection, so this call also handles other
    // instances' windows and timers, each under its own instance's UI lock. Holding this
    // instance's lock meanwhile would take two instances' locks in one order here and in the
    // other order when the other instance's call comes first: it is given back until the events
    // are handled (this instance's own windows take it again through their token).
    struct Paused {
        Util::PausableRecursiveMutex& lock;
        const std::int32_t levels;
        ~Paused() { lock.resume(levels); }
    } paused{*GetUILock(), GetUILock()->pause()};
    return m_editor->DispatchEvents();
}

void Plugin::onChangeResourceOverridePath()
{
    m_reloadChecker.reset();
    const std::optional<FolderPath> folder = Util::ResourceManager::Instance().GetOverrideFolder(0);
    if (!folder || folder->GetRawString().empty())
        return;
    const FilePath list = folder->Append(String("reinstantiate.txt"));
    std::vector<String> paths;
    if (Util::File::Exists(list)) {
        const auto bytes = Util::File::ReadWholeFile(list);
        if (!bytes)
            return;
        std::string line;
        auto flush = [&] {
            if (!line.empty())
                paths.push_back(folder->Append(String(line)).GetRawString());
            line.clear();
        };
        for (const std::uint8_t byte : bytes.value()) {
            if (byte == '\r' || byte == '\n')
                flush();
            else
                line.push_back(static_cast<char>(byte));
        }
        flush();
    }
    m_reloadChecker = std::make_unique<UI::FileChangeChecker>(std::move(paths), m_pollingTimers);
    m_reloadChecker->FileChanged.Connect(*this, [this](const FilePath&) { requestReinstantiation(); });
}

void Plugin::requestReinstantiation()
{
    if (HasHookCall())
        (void)SendVendorSpecific(kResourceOverrideVendorCode, 0, nullptr);
}
