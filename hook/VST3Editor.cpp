/*
 * Embeds the core's editor in the host's X11 window by turning the host's view calls into editor
 * operations on the component. attached opens the editor, registers the core's descriptors with
 * the host's run loop and corrects the size; removed undoes this in reverse. While the editor is
 * open, a readable descriptor leads through DescriptorHandler to Dispatch, which lets the core
 * handle its events. Rectangles held here are in host pixels, and m_scale converts between them
 * and the core's unscaled sizes. The frame has to be set before attached, since the run loop is
 * obtained from it.
 */
#include "hook/VST3Editor.h"

#include "hook/VST3Plugin.h"
#include "hook/detail/VST3RefCounted.h"
#include "platform/shell/KnownFolders.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace Hook {

namespace {

constexpr std::uint32_t Op(EditorOp op) { return static_cast<std::uint32_t>(op); }

// VST 3 key modifier bits.
enum : Vst3::int16 { kShiftKey = 1 << 0, kAlternateKey = 1 << 1, kCommandKey = 1 << 2, kControlKey = 1 << 3 };

// Gives the part after the last slash in lower case: "/opt/Foo/Bar" becomes "bar", and a path
// without a slash is used whole. The lambda takes an unsigned char because std::tolower is
// undefined for negative values, which non-ASCII bytes could otherwise produce.
std::string LowerFileName(const std::string& path)
{
    std::string name = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name;
}

} // namespace

// Lets the core dispatch when the host's loop sees one descriptor readable. Holds the view
// without a reference; the view clears it before it unregisters.
class VST3Editor::DescriptorHandler final
    : public Detail::VST3RefCounted<DescriptorHandler, Vst3::Linux::IEventHandler> {
public:
    explicit DescriptorHandler(VST3Editor* view) : m_view(view) {}
    Vst3::tresult queryInterface(const Vst3::TUID iid, void** obj) override
    {
        if (!obj)
            return Vst3::kInvalidArgument;
        const bool match = Vst3::FUnknown::iid.Matches(iid) || Vst3::Linux::IEventHandler::iid.Matches(iid);
        return Detail::AnswerQuery(*this, match ? static_cast<Vst3::Linux::IEventHandler*>(this) : nullptr, obj);
    }
    // The host's run loop calls this, so an exception must stop here.
    void onFDIsSet(Vst3::Linux::FileDescriptor) override
    {
        try {
            if (m_view)
                m_view->Dispatch();
        } catch (...) {
        }
    }
    // The run loop may hold a reference of its own and keep this handler beyond the view's life;
    // after this call a late event does nothing.
    void Forget() { m_view = nullptr; }

private:
    friend Detail::VST3RefCounted<DescriptorHandler, Vst3::Linux::IEventHandler>;
    // Private, so that the reference count in the befriended base is the only way to delete a
    // handler.
    ~DescriptorHandler() = default;
    VST3Editor* m_view;
};

VST3Editor* VST3Editor::Create(VST3EditController* controller, VST3Plugin* plugin, const Vst3::ViewRect& rect)
{
    try {
        return new VST3Editor(controller, plugin, rect);
    } catch (...) {
        // The caller has already given up its component reference. When the constructor throws,
        // the destructor never runs, so the reference has to be released here.
        if (plugin)
            plugin->ReleaseReference();
        return nullptr;
    }
}

// The component reference is taken over as it is, while the controller gets a new one; the
// destructor releases both.
VST3Editor::VST3Editor(VST3EditController* controller, VST3Plugin* plugin, const Vst3::ViewRect& rect)
    : m_controller(controller), m_plugin(plugin), m_sdkRect(rect), m_rect(rect)
{
    if (m_controller)
        m_controller->addRef();
    // Sizes are the pixels of the scale the core's windows take inside the host's window (the
    // desktop's) until the host names its own: a host that makes its window at the first size
    // asked gets the whole editor, and the core's requests reach it at the size it draws.
    EditorOperationData dpi{};
    // Only answers from 1 to 768 are used, which limits the scale to 8, the same ceiling as in
    // setContentScaleFactor. An answer of 144 gives a scale of 1.5, and an 800 by 600 editor
    // becomes 1200 by 900 pixels. Otherwise the rectangle stays as passed in.
    if (m_plugin && SendEditorOperation(Op(EditorOp::EditorDpi), dpi) == 0 && dpi.commandResult > 0 &&
        dpi.commandResult <= 96 * 8) {
        m_scale = static_cast<float>(dpi.commandResult) / 96.0f;
        m_rect.right = m_rect.left + static_cast<Vst3::int32>(static_cast<float>(rect.getWidth()) * m_scale);
        m_rect.bottom = m_rect.top + static_cast<Vst3::int32>(static_cast<float>(rect.getHeight()) * m_scale);
        m_sdkRect = m_rect;
    }
}

VST3Editor::~VST3Editor()
{
    // Handlers go first, since they point back at this view without a reference and could still be
    // called by the run loop.
    UnregisterEventHandlers();
    if (m_plugin)
        m_plugin->ReleaseReference();
    if (m_controller)
        m_controller->release();
}

Vst3::tresult VST3Editor::queryInterface(const Vst3::TUID iid, void** obj)
{
    if (!obj)
        return Vst3::kInvalidArgument;
    void* found = nullptr;
    if (Vst3::FUnknown::iid.Matches(iid) || Vst3::IPlugView::iid.Matches(iid))
        found = static_cast<Vst3::IPlugView*>(this);
    else if (Vst3::IParameterFinder::iid.Matches(iid))
        found = static_cast<Vst3::IParameterFinder*>(this);
    else if (Vst3::IPlugViewContentScaleSupport::iid.Matches(iid))
        found = static_cast<Vst3::IPlugViewContentScaleSupport*>(this);
    return Detail::AnswerQuery(*this, found, obj);
}

Vst3::uint32 VST3Editor::addRef()
{
    return ++m_refCount;
}

Vst3::uint32 VST3Editor::release()
{
    // The count is copied because delete this ends the life of m_refCount before the return.
    const Vst3::uint32 left = --m_refCount;
    if (left == 0)
        delete this;
    return left;
}

// Does not check m_plugin, so callers have to. The structure works in both directions: the core
// reads its fields and writes its answers into the same object. Callers that test the result treat
// 0 as success.
std::uint32_t VST3Editor::SendEditorOperation(std::uint32_t subOperation, EditorOperationData& data)
{
    data.subOperation = subOperation;
    return static_cast<std::uint32_t>(m_plugin->EditorOperation(data));
}

Vst3::tresult VST3Editor::isPlatformTypeSupported(Vst3::FIDString type)
{
    return type && std::strcmp(type, Vst3::kPlatformTypeX11EmbedWindowID) == 0 ? Vst3::kResultOk
                                                                                : Vst3::kNotImplemented;
}

// The searches are case-sensitive, so programName must already be in lower case, as LowerFileName
// returns it. The first match wins: a name containing both "studio" and "one", in any order, gives
// 2 whatever hostKind is.
std::uint32_t VST3Editor::HostFlavour(const std::string& programName, std::uint32_t hostKind)
{
    if (programName.find("studio") != std::string::npos && programName.find("one") != std::string::npos)
        return 2;
    if (hostKind == kHostWaveLab7)
        return 2;
    if (hostKind == kHostAudition)
        return 6;
    if (programName.find("ableton") != std::string::npos)
        return 1;
    return 0;
}

// Without a component this succeeds but opens nothing, and m_attached stays false. A wrong window
// type, a null parent or an editor that is already open is refused before any state changes.
Vst3::tresult VST3Editor::attached(void* parent, Vst3::FIDString type)
{
    try {
        if (!m_plugin)
            return Vst3::kResultOk;
        if (isPlatformTypeSupported(type) != Vst3::kResultOk || !parent)
            return Vst3::kResultFalse;
        if (m_attached)
            return Vst3::kResultFalse;
        m_plugin->MarkUIThread();
        // The host's X window is the editor's parent: the core makes its window inside it.
        m_parent = parent;
        // Listed before the core opens, so that SingleAttachedView can already find this view if a
        // resize is requested during Open.
        if (m_controller)
            m_controller->EditorAttached(this);

        EditorOperationData query{};
        // The core fills in openOption here, and the Open call below hands it back.
        SendEditorOperation(Op(EditorOp::OpenDefaults), query);

        const std::string program = LowerFileName(XqPlatform::ProgramFile().value_or(std::string()));
        m_forwardInput = m_plugin->GetHostKind() == kHostFLStudioWrapper;
        EditorOperationData open{};
        open.parentWindow = parent;
        open.width = Unscaled(m_rect.getWidth());
        open.height = Unscaled(m_rect.getHeight());
        open.openOption = query.openOption;
        open.scaleValue = HostFlavour(program, m_plugin->GetHostKind());
        open.textScale = m_forwardInput ? 0 : 1;
        open.recordAllocations = 0;
        // Only a scale named by the host is sent, as 96 times the factor: 1.25 becomes 120. Until
        // then the word is 0, even if the constructor took m_scale from the core's own answer.
        open.commandWords[0] = m_hostScale > 0.0f ? static_cast<std::uint32_t>(std::lround(m_hostScale * 96.0f)) : 0;
        SendEditorOperation(Op(EditorOp::Open), open);
        // Must be set before RegisterEventHandlers: its closing Dispatch returns at once while
        // m_attached is false.
        m_attached = true;
        RegisterEventHandlers();

        const PluginInfo& info = m_plugin->GetDescription();
        // The host may have resized the view before opening it. The expected size is computed with
        // the same truncation as in the constructor, so an untouched view matches exactly and no
        // SetSize is sent.
        if (m_rect.getWidth() != static_cast<Vst3::int32>(static_cast<float>(info.editorWidth) * m_scale) ||
            m_rect.getHeight() != static_cast<Vst3::int32>(static_cast<float>(info.editorHeight) * m_scale)) {
            Vst3::ViewRect rect = m_rect;
            onSize(&rect);
        }
        // Sent once the editor is open and sized; removed sends the matching NotifyB before it
        // closes.
        EditorOperationData after{};
        SendEditorOperation(Op(EditorOp::NotifyA), after);
        return Vst3::kResultOk;
    } catch (...) {
        return Vst3::kInternalError;
    }
}

Vst3::tresult VST3Editor::removed()
{
    try {
        if (!m_attached)
            return Vst3::kResultFalse;
        // Nothing dispatches into an editor that is closing.
        UnregisterEventHandlers();
        EditorOperationData before{};
        SendEditorOperation(Op(EditorOp::NotifyB), before);
        EditorOperationData close{};
        SendEditorOperation(Op(EditorOp::Close), close);
        m_attached = false;
        m_parent = nullptr;
        // Comes last, so the controller can still find the view while the core closes its window.
        if (m_controller)
            m_controller->EditorRemoved(this);
        return Vst3::kResultOk;
    } catch (...) {
        return Vst3::kInternalError;
    }
}

void VST3Editor::RegisterEventHandlers()
{
    // Without a frame, or with one that offers no run loop, no descriptor is registered and
    // nothing here triggers Dispatch.
    m_runLoop = Vst3::QueryInterface<Vst3::Linux::IRunLoop>(m_frame.get());
    if (!m_runLoop)
        return;
    EditorOperationData descriptors{};
    // All bits set reads as -1 once cast to a signed descriptor, so any word the core leaves
    // unfilled is skipped by the check for negative values.
    descriptors.commandWords[0] = descriptors.commandWords[1] = descriptors.commandWords[2] = ~0u;
    if (SendEditorOperation(Op(EditorOp::EventDescriptors), descriptors) != 0)
        return;
    // Capped at the three words prepared above, whatever count the core reports.
    const std::uint32_t count = std::min<std::uint32_t>(descriptors.commandResult, 3);
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto fd = static_cast<std::int32_t>(descriptors.commandWords[i]);
        if (fd < 0)
            continue;
        // A new handler starts with one reference. m_handlers keeps it after a successful
        // registration; on refusal it is released at once, which would otherwise leak the handler.
        auto* handler = new DescriptorHandler(this);
        if (m_runLoop->registerEventHandler(handler, fd) == Vst3::kResultOk) {
            m_handlers.push_back(handler);
        } else {
            handler->release();
        }
    }
    // Whatever arrived while the editor opened is handled now rather than at the next event.
    Dispatch();
}

// Each handler forgets the view before the run loop is told, so a call arriving during
// unregistering finds nothing to dispatch into. Calling this again is harmless, because the list
// and the run loop are then empty.
void VST3Editor::UnregisterEventHandlers()
{
    for (DescriptorHandler* handler : m_handlers) {
        handler->Forget();
        if (m_runLoop)
            m_runLoop->unregisterEventHandler(handler);
        handler->release();
    }
    m_handlers.clear();
    m_runLoop.reset();
}

void VST3Editor::Dispatch()
{
    if (!m_attached || !m_plugin)
        return;
    EditorOperationData dispatch{};
    SendEditorOperation(Op(EditorOp::DispatchEvents), dispatch);
}

// A positive virtualKey wins over the character. Keys outside the table give 0, which SendKey
// reports as not handled: the letter "a" without a virtual key is 97 and matches nothing.
std::uint32_t VST3Editor::KeyCode(Vst3::char16 key, Vst3::int16 virtualKey)
{
    const int code = virtualKey > 0 ? virtualKey : static_cast<int>(key);
    switch (code) {
    case 1: return 8;
    case 2: return 9;
    case 4: return 13;
    case 6: return 27;
    case 7: return 32;
    case 9: return 35;
    case 10: return 36;
    case 11: return 37;
    case 12: return 38;
    case 13: return 39;
    case 14: return 40;
    case 15: return 33;
    case 16: return 34;
    case 19: return 13;
    case 21: return 45;
    case 22: return 46;
    case 23: return 112;
    case 40: return 112;
    case 52: return 52;
    case 53: return 53;
    case 54: return 16;
    case 55: return 17;
    case 56: return 18;
    case 57: return 57;
    default: break;
    }
    // Continues the run that starts with 40 giving 112: 41 gives 113 and 51 gives 123.
    if (code >= 41 && code <= 51)
        return static_cast<std::uint32_t>(code - 41 + 113);
    return 0;
}

// The core uses other bit positions than the host, so each flag is moved separately: shift with
// command arrives as 5 and leaves as 0x30. Bits without a rule are dropped.
std::uint32_t VST3Editor::Modifiers(Vst3::int16 modifiers)
{
    std::uint32_t bits = 0;
    if (modifiers & kShiftKey)
        bits |= 0x10;
    if (modifiers & kAlternateKey)
        bits |= 0x40;
    if (modifiers & kCommandKey)
        bits |= 0x20;
    if (modifiers & kControlKey)
        bits |= 0x08;
    return bits;
}

// Keys are forwarded only for the one host kind that sets m_forwardInput in attached. Everywhere
// else the host gets kResultFalse and may use the key itself. kind is 0 for a press and 1 for a
// release, and the core reports through handled whether it took the key.
Vst3::tresult VST3Editor::SendKey(std::uint32_t kind, Vst3::char16 key, Vst3::int16 keyCode, Vst3::int16 modifiers)
{
    try {
        if (!m_forwardInput || !m_plugin)
            return Vst3::kResultFalse;
        const std::uint32_t code = KeyCode(key, keyCode);
        if (code == 0)
            return Vst3::kResultFalse;
        EditorEventAData event{};
        event.kind = static_cast<std::int32_t>(kind);
        event.keyCode = code;
        event.modifiers = Modifiers(modifiers);
        m_plugin->EditorEventA(event);
        return event.handled ? Vst3::kResultOk : Vst3::kResultFalse;
    } catch (...) {
        return Vst3::kInternalError;
    }
}

Vst3::tresult VST3Editor::onKeyDown(Vst3::char16 key, Vst3::int16 keyCode, Vst3::int16 modifiers)
{
    return SendKey(0, key, keyCode, modifiers);
}

Vst3::tresult VST3Editor::onKeyUp(Vst3::char16 key, Vst3::int16 keyCode, Vst3::int16 modifiers)
{
    return SendKey(1, key, keyCode, modifiers);
}

Vst3::tresult VST3Editor::onWheel(float distance)
{
    try {
        // Infinite or NaN distances are refused before the multiplication, so they never reach the
        // core.
        if (!m_forwardInput || !m_plugin || !std::isfinite(distance))
            return Vst3::kResultFalse;
        EditorEventBData event{};
        event.wheelY = distance * 120.0f;
        event.kind = 7;
        // The host's wheel call carries no pointer position, so the event asks for the cursor
        // instead.
        event.useCursor = 1;
        m_plugin->EditorEventB(event);
        return event.handled ? Vst3::kResultOk : Vst3::kResultFalse;
    } catch (...) {
        return Vst3::kInternalError;
    }
}

Vst3::tresult VST3Editor::getSize(Vst3::ViewRect* size)
{
    if (!size)
        return Vst3::kInvalidArgument;
    *size = m_rect;
    return Vst3::kResultOk;
}

Vst3::tresult VST3Editor::onSize(Vst3::ViewRect* newSize)
{
    try {
        if (!newSize)
            return Vst3::kInvalidArgument;
        // The size is kept even while the editor is closed, and attached later opens at it. An
        // empty rectangle is stored too but not sent to the core.
        m_rect = *newSize;
        if (m_attached && m_plugin && m_rect.getWidth() > 0 && m_rect.getHeight() > 0) {
            EditorOperationData size{};
            size.width = Unscaled(m_rect.getWidth());
            size.height = Unscaled(m_rect.getHeight());
            SendEditorOperation(Op(EditorOp::SetSize), size);
        }
        // setContentScaleFactor computes its new size from this rectangle.
        m_sdkRect = *newSize;
        return Vst3::kResultOk;
    } catch (...) {
        return Vst3::kInternalError;
    }
}

Vst3::tresult VST3Editor::onFocus(Vst3::TBool)
{
    return Vst3::kResultFalse;
}

Vst3::tresult VST3Editor::setFrame(Vst3::IPlugFrame* frame)
{
    // m_runLoop holds a reference of its own, so replacing or clearing the frame doesn't stop
    // UnregisterEventHandlers from reaching the loop it registered with.
    m_frame = Vst3::IPtr<Vst3::IPlugFrame>::Share(frame);
    return Vst3::kResultOk;
}

Vst3::tresult VST3Editor::canResize()
{
    return m_plugin && m_plugin->GetDescription().editorResizable ? Vst3::kResultOk : Vst3::kResultFalse;
}

// The proposed size goes to the core unscaled, and the core's answer is read from the same two
// fields. If it answers 960 by 600 at a scale of 1.5, the host gets 1440 by 900. The top left
// corner stays where it was.
Vst3::tresult VST3Editor::checkSizeConstraint(Vst3::ViewRect* rect)
{
    try {
        if (!rect || !m_plugin || !m_plugin->GetDescription().editorResizable)
            return Vst3::kInvalidArgument;
        EditorOperationData limits{};
        limits.secondWidth = Unscaled(rect->getWidth());
        limits.secondHeight = Unscaled(rect->getHeight());
        SendEditorOperation(Op(EditorOp::ConstrainSize), limits);
        rect->right = rect->left + static_cast<Vst3::int32>(static_cast<float>(limits.secondWidth) * m_scale);
        rect->bottom = rect->top + static_cast<Vst3::int32>(static_cast<float>(limits.secondHeight) * m_scale);
        return Vst3::kResultOk;
    } catch (...) {
        return Vst3::kInternalError;
    }
}

Vst3::tresult VST3Editor::findParameter(Vst3::int32, Vst3::int32, Vst3::ParamID&)
{
    return Vst3::kResultFalse;
}

Vst3::tresult VST3Editor::resizeView(Vst3::IPlugView* view, Vst3::ViewRect* newSize)
{
    if (!view || !newSize)
        return Vst3::kInvalidArgument;
    if (m_frame)
        m_frame->resizeView(view, newSize);
    return Vst3::kResultFalse;
}

bool VST3Editor::RequestResize(const Vst3::ViewRect& rect)
{
    if (!m_frame)
        return false;
    // The frame takes a pointer it may write through, so it gets a copy of the constant argument.
    // m_rect is not changed here; a new size takes effect when the host calls onSize.
    Vst3::ViewRect asked = rect;
    return m_frame->resizeView(this, &asked) == Vst3::kResultOk;
}

Vst3::tresult VST3Editor::setContentScaleFactor(ScaleFactor factor)
{
    // A factor from the host that is not a positive finite number changes nothing.
    if (!std::isfinite(factor) || factor <= 0.0f || factor > 8.0f)
        return Vst3::kInvalidArgument;
    // Recorded even when the factor equals m_scale, so that the next Open sends the host's scale
    // instead of 0.
    m_hostScale = factor;
    if (factor == m_scale)
        return Vst3::kResultOk;
    // The current size is scaled by the change, not by the factor itself: going from 2 to 1 gives
    // 0.5 and turns 1600 by 1200 into 800 by 600.
    const float ratio = factor / m_scale;
    m_scale = factor;
    Vst3::ViewRect rect = m_sdkRect;
    rect.right = rect.left + static_cast<Vst3::int32>(static_cast<float>(m_sdkRect.getWidth()) * ratio);
    rect.bottom = rect.top + static_cast<Vst3::int32>(static_cast<float>(m_sdkRect.getHeight()) * ratio);
    // Set before the host is asked, so the editor reopens at the new size even if the host doesn't
    // answer with onSize.
    m_rect = rect;
    resizeView(this, &rect);
    // An open editor draws at the scale it opened at: it opens again at the new one.
    if (m_attached) {
        // removed clears m_parent, so the window is saved first. The order matters too, because
        // attached refuses to open while m_attached is still true.
        void* parent = m_parent;
        removed();
        attached(parent, Vst3::kPlatformTypeX11EmbedWindowID);
    }
    return Vst3::kResultOk;
}

} // namespace Hook
