#pragma once

#include "canvas/core/DragInfo.h"
#include "canvas/draw/Geometry.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace UI::Native {

class HostWindowX11;
class PlatformSupportFactoryX11;

// The selection targets a named format travels as, best first: "String" as UTF-8 text,
// "FilePaths" as a URI list, any other name as a private type of this program.
std::vector<std::string> DragTargetsForName(const XqCore::Private::String& name);

// The paths of a dropped URI list: one URI a line, '#' lines skipped, only file URIs of this
// machine (no host, "localhost" or `hostName`), percent-decoded. None when the list names no
// such file, more than 100000, or a path that is empty, holds a NUL or does not fit PATH_MAX.
std::optional<std::vector<XqCore::Private::String>> ParseDroppedFileList(std::string_view list,
                                                                         std::string_view hostName);

// A drag over XDND: what the source offers among the accepted names, read from the source's
// selection on request. UI thread; reads wait up to a second each for the source.
class X11DragInfo final : public DragInfo {
public:
    X11DragInfo(PlatformSupportFactoryX11& platform, std::uint32_t window, const std::vector<std::uint32_t>& offered,
                const std::set<XqCore::Private::String>& accepted);

    std::uint32_t GetAllowedEffects() const override { return m_effects; }
    const std::set<XqCore::Private::String>& GetAvailableFormats() const override { return m_available; }
    bool GetString(const XqCore::Private::String& name, XqCore::Private::String& text) override;
    bool GetBytesInto(const XqCore::Private::String& name, std::span<std::uint8_t> buffer) override;
    bool GetBytes(const XqCore::Private::String& name, std::vector<std::uint8_t>& bytes) override;
    std::uint64_t GetDataSize(const XqCore::Private::String& name) override;

    void SetAllowedEffects(std::uint32_t effects) { m_effects = effects & 7u; }
    void SetTime(std::uint32_t time) { m_time = time; }
    // The format's data as the source sends it (kept for later reads); none when unavailable.
    const std::vector<std::uint8_t>* Read(const XqCore::Private::String& name);

private:
    // The byte format's n bytes inside the block; false when the block is malformed.
    bool Payload(const XqCore::Private::String& name, std::span<const std::uint8_t>& payload);

    PlatformSupportFactoryX11& m_platform;
    std::uint32_t m_window;
    std::uint32_t m_effects = 0;
    std::uint32_t m_time = 0;
    std::set<XqCore::Private::String> m_available;
    std::map<XqCore::Private::String, std::uint32_t> m_targets; // the offered target read per name
    std::map<XqCore::Private::String, std::optional<std::vector<std::uint8_t>>> m_read;
};

// A host window's side of XDND (version 5): it accepts a set of named formats, hands the
// canvas windows under the pointer the drag, and turns dropped files into the host's
// FilesDropped when the host takes file drops. UI thread.
class HostWindowDropTarget {
public:
    HostWindowDropTarget(HostWindowX11& host, PlatformSupportFactoryX11& platform);
    ~HostWindowDropTarget();

    void AddAcceptedFormat(const XqCore::Private::String& name) { m_accepted.insert(name); }
    void ClearAcceptedFormats() { m_accepted.clear(); }
    const std::set<XqCore::Private::String>& GetAcceptedFormats() const { return m_accepted; }
    void SetAcceptsFileDrops(bool accepts) { m_acceptsFiles = accepts; }

    // A client message sent to the host window; false when it is none of XDND's.
    bool HandleMessage(std::uint32_t type, const std::uint32_t* data);

    // The largest type list read from a source.
    static constexpr std::uint32_t kMaxOfferedTypes = 1024;

private:
    void Enter(const std::uint32_t* data);
    void Position(const std::uint32_t* data);
    void Leave();
    void Drop(const std::uint32_t* data);
    // The end of a drag that no window took and no file drop carried out.
    void Abandon();
    bool FilesOffered() const;
    std::uint32_t ActionFor(std::uint32_t effect);
    void Send(const char* type, std::uint32_t d1, std::uint32_t d2, std::uint32_t d3, std::uint32_t d4);

    HostWindowX11& m_host;
    PlatformSupportFactoryX11& m_platform;
    std::set<XqCore::Private::String> m_accepted;
    bool m_acceptsFiles = false;
    std::uint32_t m_source = 0;
    std::unique_ptr<X11DragInfo> m_drag;
    bool m_entered = false; // the frame has seen the drag's first position
    Point m_point;
};

} // namespace UI::Native
