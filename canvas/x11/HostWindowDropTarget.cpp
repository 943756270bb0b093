/*
 * Handles the receiving side of X11 drag and drop for a host window. HandleMessage routes the
 * client messages: Enter collects the offered types, Position asks the frame and answers the
 * source, and Leave or Drop ends the drag. X11DragInfo stands between the offered X targets and
 * the format names the canvas uses, and fetches data only when it is asked for. When the frame
 * does not take a drag that offers files, the host's file signals get it instead. `m_source` names
 * the window being answered, so it must stay set until the last reply has gone out.
 */
#include "canvas/x11/HostWindowDropTarget.h"

#include "canvas/core/Frame.h"
#include "canvas/x11/HostWindowX11.h"
#include "canvas/x11/PlatformSupportX11.h"
#include "platform/portal/FileChooserPortal.h"
#include "platform/sysinfo/SystemInfo.h"

#include <xcb/xcb.h>

#include "PluginCore/CanvasConstants.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace UI::Native {
namespace {

using XqCore::Private::String;

constexpr const char* kStringFormat = "String";
constexpr const char* kFilePathsFormat = "FilePaths";
constexpr std::size_t kMaxDroppedFiles = 100000;
// PATH_MAX, the terminating NUL included.
constexpr std::size_t kPathMax = 4096;
// What one read of dropped data may take.
constexpr std::size_t kReadLimit = std::size_t{64} << 20;

} // namespace

// Lists the X targets that can carry a format, the preferred one first. A name other than the two
// built-in ones maps to a single derived target.
std::vector<std::string> DragTargetsForName(const String& name)
{
    if (name == String(kStringFormat))
        return {"text/plain;charset=utf-8", "UTF8_STRING"};
    if (name == String(kFilePathsFormat))
        return {"text/uri-list"};
    return {PluginCore::DataTypeTransferName(name.View())};
}

// Turns a text/uri-list into paths. Comment lines, blank lines and entries that give no local path
// are skipped, but one path that is too long, or one file too many, rejects the whole list, so a
// caller does not act on part of a drop. A list without a usable entry gives nullopt, so a
// returned vector is not empty.
std::optional<std::vector<String>> ParseDroppedFileList(std::string_view list, std::string_view hostName)
{
    std::vector<String> files;
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t end = list.find('\n', start);
        // The last line may lack its line feed. `start` then ends up past the list, which stops
        // the loop.
        if (end == std::string_view::npos)
            end = list.size();
        std::string_view line = list.substr(start, end - start);
        start = end + 1;
        // URI lists end their lines with CR LF, and some data carries a NUL at the end.
        while (!line.empty() && (line.back() == '\r' || line.back() == '\0'))
            line.remove_suffix(1);
        if (line.empty() || line[0] == '#')
            continue;
        std::string path = XqPlatform::Portal::PathFromFileUri(std::string(line), hostName);
        if (path.empty())
            continue;
        // kPathMax counts the terminating NUL, so the longest path accepted has 4095 bytes.
        if (path.size() >= kPathMax || files.size() == kMaxDroppedFiles)
            return std::nullopt;
        files.emplace_back(std::move(path));
    }
    if (files.empty())
        return std::nullopt;
    return files;
}

// Matches the accepted names against the offered atoms once, at the start of the drag. For each
// name the first offered target in the order of DragTargetsForName wins, and the break leaves only
// that inner loop. Names without an offered target are not available, and Read gives null for
// them.
X11DragInfo::X11DragInfo(PlatformSupportFactoryX11& platform, std::uint32_t window,
                         const std::vector<std::uint32_t>& offered, const std::set<String>& accepted)
    : m_platform(platform), m_window(window)
{
    for (const String& name : accepted)
        for (const std::string& target : DragTargetsForName(name)) {
            const std::uint32_t atom = m_platform.InternAtom(target.c_str());
            if (std::find(offered.begin(), offered.end(), atom) != offered.end()) {
                m_available.insert(name);
                m_targets.emplace(name, atom);
                break;
            }
        }
}

// Asks the source for the data on the first call and keeps the result, so later calls do not
// convert the selection again. A failed read is remembered too and is not tried again. The pointer
// leads into this cache, so it must not outlive the drag info.
const std::vector<std::uint8_t>* X11DragInfo::Read(const String& name)
{
    const auto target = m_targets.find(name);
    if (target == m_targets.end())
        return nullptr;
    auto it = m_read.find(name);
    if (it == m_read.end())
        it = m_read
                 .emplace(name, m_platform.ReadSelection(m_window, m_platform.InternAtom("XdndSelection"),
                                                         target->second, m_time, kReadLimit))
                 .first;
    return it->second ? &*it->second : nullptr;
}

bool X11DragInfo::GetString(const String& name, String& text)
{
    const std::vector<std::uint8_t>* bytes = Read(name);
    if (!bytes)
        return false;
    // String data is the raw bytes, without the length prefix that Payload expects.
    std::string value(bytes->begin(), bytes->end());
    // Some sources end the text with a NUL; the text itself is kept whole.
    if (!value.empty() && value.back() == '\0')
        value.pop_back();
    text = String(std::move(value));
    return true;
}

// Custom formats begin with their length, eight bytes with the lowest first, followed by the data.
// With 13 bytes that start 03 00 00 00 00 00 00 00, the payload is the next three and the other
// two are ignored. The span points into the cached read and copies nothing.
bool X11DragInfo::Payload(const String& name, std::span<const std::uint8_t>& payload)
{
    const std::vector<std::uint8_t>* bytes = Read(name);
    if (!bytes || bytes->size() < 8)
        return false;
    std::uint64_t n = 0;
    // Goes from the highest byte down, shifting the earlier ones up.
    for (int i = 7; i >= 0; --i)
        n = (n << 8) | (*bytes)[static_cast<std::size_t>(i)];
    // Comparing with size - 8 avoids the overflow that n + 8 could have for a huge length. The
    // size was checked above, so the subtraction cannot wrap.
    if (n > bytes->size() - 8)
        return false;
    payload = std::span<const std::uint8_t>(bytes->data() + 8, static_cast<std::size_t>(n));
    return true;
}

// Needs an exact match in size. On failure the buffer is left as it was.
bool X11DragInfo::GetBytesInto(const String& name, std::span<std::uint8_t> buffer)
{
    std::span<const std::uint8_t> payload;
    if (!Payload(name, payload) || payload.size() != buffer.size())
        return false;
    std::copy(payload.begin(), payload.end(), buffer.begin());
    return true;
}

bool X11DragInfo::GetBytes(const String& name, std::vector<std::uint8_t>& bytes)
{
    std::span<const std::uint8_t> payload;
    if (!Payload(name, payload))
        return false;
    bytes.assign(payload.begin(), payload.end());
    return true;
}

// Gives 0 both for a format that cannot be read and for an empty payload.
std::uint64_t X11DragInfo::GetDataSize(const String& name)
{
    std::span<const std::uint8_t> payload;
    return Payload(name, payload) ? payload.size() : 0;
}

HostWindowDropTarget::HostWindowDropTarget(HostWindowX11& host, PlatformSupportFactoryX11& platform)
    : m_host(host), m_platform(platform)
{
}

HostWindowDropTarget::~HostWindowDropTarget() = default;

// Returns whether the message belongs to the drag protocol, even if it was then ignored because it
// came from a window other than the current source. data[0] is the source window in each of these
// messages.
bool HostWindowDropTarget::HandleMessage(std::uint32_t type, const std::uint32_t* data)
{
    if (type == m_platform.InternAtom("XdndEnter"))
        Enter(data);
    else if (type == m_platform.InternAtom("XdndPosition"))
        Position(data);
    else if (type == m_platform.InternAtom("XdndLeave")) {
        if (data[0] == m_source)
            Leave();
    } else if (type == m_platform.InternAtom("XdndDrop"))
        Drop(data);
    else
        return false;
    return true;
}

// Looks at `m_drag`, so it has to be called before the drag is reset or moved away.
bool HostWindowDropTarget::FilesOffered() const
{
    return m_acceptsFiles && m_drag && m_drag->GetAvailableFormats().count(String(kFilePathsFormat));
}

// Several effects may be set at once; copy goes before move, and move before link. 0 is the None
// atom.
std::uint32_t HostWindowDropTarget::ActionFor(std::uint32_t effect)
{
    if (effect & DropEffectCopy)
        return m_platform.InternAtom("XdndActionCopy");
    if (effect & DropEffectMove)
        return m_platform.InternAtom("XdndActionMove");
    if (effect & DropEffectLink)
        return m_platform.InternAtom("XdndActionLink");
    return 0;
}

// Replies to `m_source` with this window's id as the first value, which is how the source tells
// who answered.
void HostWindowDropTarget::Send(const char* type, std::uint32_t d1, std::uint32_t d2, std::uint32_t d3,
                                std::uint32_t d4)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = m_source;
    event.type = m_platform.InternAtom(type);
    const std::uint32_t data[5] = {m_host.GetWindowId(), d1, d2, d3, d4};
    std::memcpy(event.data.data32, data, sizeof data);
    xcb_send_event(m_platform.GetConnection(), 0, m_source, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&event));
    // Without the flush the reply could wait in the output buffer while the source waits for it.
    xcb_flush(m_platform.GetConnection());
}

void HostWindowDropTarget::Enter(const std::uint32_t* data)
{
    // A new drag replaces one that never ended.
    if (m_drag && m_entered)
        if (Frame* frame = m_host.GetFrame())
            frame->DragLeave();
    m_drag.reset();
    m_entered = false;
    // Stored even if no offered type turns out to be usable, so that Position can still send a
    // refusal.
    m_source = data[0];
    std::vector<std::uint32_t> types;
    for (int i = 2; i < 5; ++i)
        if (data[i])
            types.push_back(data[i]);
    // More than three types: the list is on the source window.
    if (data[1] & 1u) {
        xcb_connection_t* c = m_platform.GetConnection();
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, m_source, m_platform.InternAtom("XdndTypeList"), XCB_ATOM_ATOM, 0, kMaxOfferedTypes),
            nullptr);
        // If the property cannot be read or is not made of 32-bit values, the types from the
        // message itself remain. The length is in bytes, hence the division by 4.
        if (reply && reply->format == 32) {
            const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
            types.assign(v, v + xcb_get_property_value_length(reply) / 4);
        }
        // The caller owns an xcb reply, and free accepts null.
        std::free(reply);
    }
    auto drag = std::make_unique<X11DragInfo>(m_platform, m_host.GetWindowId(), types, m_accepted);
    if (!drag->GetAvailableFormats().empty())
        m_drag = std::move(drag);
}

void HostWindowDropTarget::Position(const std::uint32_t* data)
{
    // Drops late messages from a drag that has ended or been replaced.
    if (data[0] != m_source || !m_source)
        return;
    std::uint32_t effect = DropEffectNone;
    Frame* frame = m_host.GetFrame();
    // Root coordinates come packed, x in the upper 16 bits and y in the lower: 0x00640032 is (100,
    // 50).
    const std::optional<Point> at =
        m_host.RootToFrame({static_cast<int>(data[2] >> 16), static_cast<int>(data[2] & 0xFFFFu)});
    if (m_drag && frame && at) {
        // Kept for Drop, whose message carries no position.
        m_point = *at;
        const std::uint32_t action = data[4];
        // An action other than move or link counts as copy.
        m_drag->SetAllowedEffects(action == m_platform.InternAtom("XdndActionMove")   ? DropEffectMove
                                  : action == m_platform.InternAtom("XdndActionLink") ? DropEffectLink
                                                                                      : DropEffectCopy);
        // XdndEnter has no position, so the frame is told of the drag only with the first position
        // that lies in it.
        const bool taken = m_entered ? frame->DragOver(m_point, *m_drag, effect)
                                     : frame->DragEnter(m_point, *m_drag, effect);
        m_entered = true;
        if (!taken) {
            // A frame that declines may still have written an effect, so it is cleared before
            // files are offered as a copy.
            effect = DropEffectNone;
            if (FilesOffered()) {
                effect = DropEffectCopy;
                m_host.FileDragOverSignal.Emit(m_point);
            }
        }
    }
    // Bit 1: every further position is wanted, not only those outside a rectangle.
    Send("XdndStatus", effect ? 3u : 2u, 0, 0, ActionFor(effect));
}

// FileDragLeftSignal is for listeners that were following a file drag the frame did not take, so
// it stays silent when the frame handles the leave itself. The signal has to come before the
// reset, because FilesOffered needs the drag.
void HostWindowDropTarget::Leave()
{
    if (m_drag && m_entered) {
        Frame* frame = m_host.GetFrame();
        if (!(frame && frame->DragLeave()) && FilesOffered())
            m_host.FileDragLeftSignal.Emit();
    }
    m_drag.reset();
    m_entered = false;
    m_source = 0;
}

void HostWindowDropTarget::Abandon()
{
    if (FilesOffered())
        m_host.FileDragLeftSignal.Emit();
}

void HostWindowDropTarget::Drop(const std::uint32_t* data)
{
    if (data[0] != m_source || !m_source)
        return;
    Frame* frame = m_host.GetFrame();
    // A drop without a usable earlier position is still answered, as a failure, so that the source
    // can end its side.
    if (!m_drag || !frame || !m_entered) {
        Send("XdndFinished", 0, 0, 0, 0);
        m_drag.reset();
        m_source = 0;
        return;
    }
    // Refused while the frame takes no input: the drag ends as if it had left.
    if (!frame->AcceptsInput()) {
        Leave();
        // Leave forgot the source; answer it first.
        m_source = data[0];
        Send("XdndFinished", 0, 0, 0, 0);
        m_source = 0;
        return;
    }
    // The members are idle again before the frame runs its drop code, and the local pointer keeps
    // the data alive.
    std::unique_ptr<X11DragInfo> drag = std::move(m_drag);
    m_entered = false;
    // The selection has to be requested with the time of the drop, so this comes before the reads
    // below.
    drag->SetTime(data[2]);
    bool done = frame->GetDragTarget() && frame->Drop(m_point, *drag);
    std::vector<String> files;
    // FilesOffered cannot be used here, as `m_drag` has been moved from.
    if (!done && m_acceptsFiles && drag->GetAvailableFormats().count(String(kFilePathsFormat))) {
        const std::vector<std::uint8_t>* list = drag->Read(String(kFilePathsFormat));
        if (list) {
            const std::string_view text(reinterpret_cast<const char*>(list->data()), list->size());
            if (std::optional<std::vector<String>> parsed = ParseDroppedFileList(text, XqPlatform::SysInfo::HostName())) {
                files = std::move(*parsed);
                done = true;
            }
        }
        if (!done) {
            // A failed file drop ends as a leave.
            m_drag = std::move(drag);
            Abandon();
            m_drag.reset();
        }
    }
    // A successful drop is reported as a copy, whichever action was proposed, so the source is not
    // told to remove its data.
    Send("XdndFinished", done ? 1u : 0u, done ? ActionFor(DropEffectCopy) : 0u, 0, 0);
    m_source = 0;
    // After the source has its answer: a slot may run a loop of its own.
    if (!files.empty())
        m_host.FilesDroppedSignal.Emit(std::move(files));
}

} // namespace UI::Native
