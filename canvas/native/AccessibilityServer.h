#pragma once

#include "XqBase/common/String.h"
#include "canvas/core/AccessibilityInterface.h"
#include "canvas/draw/Geometry.h"
#include "controller/Object.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace UI {
class Frame;
class Window;
} // namespace UI

namespace UI::Native {

class AccessibilityServer;
class AccessibilityServerRootImpl;
class AccessibleWidget;

// Answers of the accessibility operations, with the numbers clients know them by.
enum class AccessibleResult : std::int32_t {
    Ok = 0,
    False = 1,
    NotImplemented = static_cast<std::int32_t>(0x80004001u),
    Fail = static_cast<std::int32_t>(0x80004005u),
    InvalidArg = static_cast<std::int32_t>(0x80070057u),
    MemberNotFound = static_cast<std::int32_t>(0x80020003u),
};

// Roles and state bits as accessibility clients number them.
enum AccessibleRoleCode : std::int32_t {
    RoleWindow = 9,
    RoleClient = 10,
    RolePane = 16,
    RoleList = 33,
    RoleListItem = 34,
    RoleStaticText = 41,
    RoleText = 42,
    RolePushButton = 43,
    RoleCheckButton = 44,
    RoleRadioButton = 45,
    RoleComboBox = 46,
    RoleSlider = 51,
};
enum AccessibleStateBit : std::int32_t {
    StateSelected = 0x2,
    StateFocused = 0x4,
    StatePressed = 0x8,
    StateChecked = 0x10,
    StateUnavailable = 0x40,
    StateInvisible = 0x8000,
    StateFocusable = 0x100000,
    StateSelectable = 0x200000,
};
// Events raised for clients, and the object they name.
enum AccessibleEvent : std::uint32_t { EventObjectFocus = 0x8005, EventObjectValueChange = 0x800E };
constexpr std::int32_t kClientObject = -4;

// Child ids with a meaning of their own in the name and value queries.
constexpr std::int32_t kChildSelf = 0;
constexpr std::int32_t kValueTextId = -13;
constexpr std::int32_t kMinimumId = -14;
constexpr std::int32_t kMaximumId = -15;
constexpr std::int32_t kTypeNameId = -16;

// One reference on a server; the server deletes itself when the last one goes.
class AccessibleRef {
public:
    AccessibleRef() = default;
    // Takes a new reference on `server`.
    explicit AccessibleRef(AccessibilityServer* server);
    AccessibleRef(const AccessibleRef& other) : AccessibleRef(other.m_server) {}
    AccessibleRef(AccessibleRef&& other) noexcept : m_server(std::exchange(other.m_server, nullptr)) {}
    AccessibleRef& operator=(AccessibleRef other) noexcept
    {
        std::swap(m_server, other.m_server);
        return *this;
    }
    ~AccessibleRef();

    AccessibilityServer* get() const { return m_server; }
    AccessibilityServer* operator->() const { return m_server; }
    explicit operator bool() const { return m_server != nullptr; }

private:
    AccessibilityServer* m_server = nullptr;
};

// What a client passes as a child id and receives as an answer: nothing, a number, an object (with
// a reference), or a value of another type.
struct AccessibleVariant {
    enum class Type { Empty, Int, Object, Other } type = Type::Empty;
    std::int32_t value = 0;
    AccessibleRef object;

    static AccessibleVariant Id(std::int32_t id) { return {Type::Int, id, {}}; }
    static AccessibleVariant Object(AccessibilityServer* server) { return {Type::Object, 0, AccessibleRef(server)}; }
    static AccessibleVariant OtherType() { return {Type::Other, 0, {}}; }
    bool IsId(std::int32_t id) const { return type == Type::Int && value == id; }
};

using AccessibleText = std::optional<XqCore::Private::String>;

struct AccessibleLocation {
    int left = 0, top = 0, width = 0, height = 0;
    bool Contains(int x, int y) const { return x >= left && x <= left + width - 1 && y >= top && y <= top + height - 1; }
    friend bool operator==(const AccessibleLocation&, const AccessibleLocation&) = default;
};

// The server of one canvas window in a frame's accessibility tree, or the tree's root. A parent
// holds a reference on each child and each child one on its parent; Disconnect breaks the cycles.
// The operations answer as accessibility clients expect; they are platform-neutral, for the
// platform's accessibility bridge to serve. UI thread; only the reference count is atomic.
class AccessibilityServer : public Object {
public:
    using String = XqCore::Private::String;

    AccessibilityServer(AccessibilityServer* parent, Window* window, AccessibilityServerRootImpl* root);
    ~AccessibilityServer() override;

    std::int32_t AddRef();
    // Deletes the server when the count reaches zero.
    std::int32_t Release();
    std::int32_t GetReferenceCount() const { return m_references.load(std::memory_order_relaxed); }

    // The registered server of the same tree with that unique id; null for 0 and other types.
    virtual AccessibilityServer* FindServerByChildId(const AccessibleVariant& child);

    // Finds or makes the child server of a window and builds below it.
    AccessibleRef AddChildServer(Window* window, AccessibilityServerRootImpl* root);
    // Removes emptied branches; answers whether this server may go too.
    bool Prune();
    void Disconnect();
    AccessibleRef FindDescendantServer(Window* window);
    void NotifyValueChanged();

    Window* GetWindow() const { return m_window; }
    Frame* GetFrame() const { return m_frame; }
    AccessibilityServer* GetParentServer() const { return m_parent; }
    const std::vector<AccessibleRef>& GetChildServers() const { return m_children; }
    bool IsConnected() const { return m_frame != nullptr; }

    virtual AccessibleResult get_accParent(AccessibleVariant& parent);
    virtual AccessibleResult get_accChildCount(std::int32_t& count);
    virtual AccessibleResult get_accChild(const AccessibleVariant& child, AccessibleVariant& out);
    virtual AccessibleResult get_accName(const AccessibleVariant& child, AccessibleText& name);
    virtual AccessibleResult get_accValue(const AccessibleVariant& child, AccessibleText& value);
    virtual AccessibleResult get_accDescription(const AccessibleVariant& child, AccessibleText& description);
    virtual AccessibleResult get_accRole(const AccessibleVariant& child, AccessibleVariant& role);
    virtual AccessibleResult get_accState(const AccessibleVariant& child, AccessibleVariant& state);
    virtual AccessibleResult get_accHelp(const AccessibleVariant& child, AccessibleText& help);
    virtual AccessibleResult get_accHelpTopic(AccessibleText& helpFile, const AccessibleVariant& child,
                                              std::int32_t& topic);
    virtual AccessibleResult get_accKeyboardShortcut(const AccessibleVariant& child, AccessibleText& shortcut);
    virtual AccessibleResult get_accFocus(AccessibleVariant& focus);
    virtual AccessibleResult get_accSelection(AccessibleVariant& selection);
    virtual AccessibleResult get_accDefaultAction(const AccessibleVariant& child, AccessibleText& action);
    virtual AccessibleResult accSelect(std::int32_t flags, const AccessibleVariant& child);
    virtual AccessibleResult accLocation(AccessibleLocation& location, const AccessibleVariant& child);
    virtual AccessibleResult accNavigate(std::int32_t direction, const AccessibleVariant& start, AccessibleVariant& end);
    virtual AccessibleResult accHitTest(int x, int y, AccessibleVariant& hit);
    virtual AccessibleResult accDoDefaultAction(const AccessibleVariant& child);
    virtual AccessibleResult put_accName(const AccessibleVariant& child, const String& name);
    virtual AccessibleResult put_accValue(const AccessibleVariant& child, const String& value);

protected:
    // The root's constructor.
    explicit AccessibilityServer(Frame* frame);

    // The common rules: a child id that is no number is refused, a disconnected server fails, and
    // a child other than the server itself answers in its place. Empty when the server answers
    // for itself.
    template <class F> std::optional<AccessibleResult> Forward(const AccessibleVariant& child, F&& ask);
    AccessibilityServer* ResolveChild(std::int32_t id);
    AccessibleWidget* Widget() const;

private:
    friend class AccessibilityServerRootImpl;

    std::atomic<std::int32_t> m_references{0};
    AccessibilityServerRootImpl* m_root = nullptr;
    Frame* m_frame = nullptr;
    Window* m_window = nullptr;
    AccessibilityServer* m_parent = nullptr;
    std::vector<AccessibleRef> m_children;
};

// The root of a frame's tree: it serves no window and stands for the host window's client area.
// Its child ids come from a counter, so two windows never share one; ids are never positive and
// skip the reserved ones. UI thread.
class AccessibilityServerRootImpl : public AccessibilityServer, public AccessibilityServerRoot {
public:
    // Makes and builds the root of the frame's tree.
    static AccessibilityServerRoot* Create(Frame& frame);
    static AccessibilityServerRootImpl* FromRoot(AccessibilityServerRoot* root);

    ~AccessibilityServerRootImpl() override;

    // Within this interval one node-added message announces every window added.
    static constexpr std::uint64_t kNodeAddedIntervalMs = 3000;

    void NotifyWindowAdded(Window* window) override;
    void NotifyWindowRemoved(Window* window) override;
    void NotifyFocusChanged(Window* window) override;
    void Rebuild() override;
    void ProcessAddedWindows() override;
    void Disconnect() override;
    void AddReference() override { AddRef(); }
    void ReleaseReference() override { Release(); }

    void RegisterServer(AccessibilityServer* server);
    void UnregisterServer(AccessibilityServer* server);
    // The window's unique id in this tree, made on first request; 0 for none.
    std::int32_t GetChildId(Window* window);
    AccessibilityServer* FindServerByChildId(const AccessibleVariant& child) override;
    AccessibilityServer* FindServerByWindow(Window* window) const;
    const std::vector<Window*>& GetAddedWindows() const { return m_added; }

    AccessibleResult get_accParent(AccessibleVariant& parent) override;

private:
    explicit AccessibilityServerRootImpl(Frame& frame);
    void Build();

    std::map<Window*, AccessibilityServer*> m_windows;
    std::map<std::int32_t, AccessibilityServer*> m_ids;
    std::map<Window*, std::int32_t> m_assigned;
    std::int32_t m_lastId = 0;
    std::uint64_t m_lastPost = 0;
    bool m_posted = false;
    std::vector<Window*> m_added;
};

// Servers whose items are simple children without objects of their own.
class AccessibilityServerListBox : public AccessibilityServer {
public:
    using AccessibilityServer::AccessibilityServer;
    AccessibleResult get_accChildCount(std::int32_t& count) override;
    AccessibleResult get_accChild(const AccessibleVariant& child, AccessibleVariant& out) override;
    AccessibleResult get_accName(const AccessibleVariant& child, AccessibleText& name) override;
    AccessibleResult get_accValue(const AccessibleVariant& child, AccessibleText& value) override;
    AccessibleResult get_accDescription(const AccessibleVariant& child, AccessibleText& description) override;
    AccessibleResult get_accRole(const AccessibleVariant& child, AccessibleVariant& role) override;
    AccessibleResult get_accState(const AccessibleVariant& child, AccessibleVariant& state) override;
    AccessibleResult get_accKeyboardShortcut(const AccessibleVariant& child, AccessibleText& shortcut) override;
    AccessibleResult get_accSelection(AccessibleVariant& selection) override;
    AccessibleResult get_accDefaultAction(const AccessibleVariant& child, AccessibleText& action) override;
    AccessibleResult accLocation(AccessibleLocation& location, const AccessibleVariant& child) override;
    AccessibleResult accNavigate(std::int32_t direction, const AccessibleVariant& start,
                                 AccessibleVariant& end) override;
    AccessibleResult accHitTest(int x, int y, AccessibleVariant& hit) override;
    AccessibleResult accDoDefaultAction(const AccessibleVariant& child) override;

protected:
    // The served widget when it is of this server's kind.
    virtual AccessibleWidget* Items() const;
    virtual AccessibleResult ItemName(std::size_t index, AccessibleText& name);
    virtual AccessibleResult ItemState(std::size_t index, std::int32_t& state);
    virtual AccessibleResult ItemLocation(std::size_t index, AccessibleLocation& location);
};

class AccessibilityServerComboBoxPopup : public AccessibilityServerListBox {
public:
    using AccessibilityServerListBox::AccessibilityServerListBox;
    AccessibleResult get_accValue(const AccessibleVariant& child, AccessibleText& value) override;
    AccessibleResult get_accSelection(AccessibleVariant& selection) override;
    AccessibleResult get_accDefaultAction(const AccessibleVariant& child, AccessibleText& action) override;
    AccessibleResult accDoDefaultAction(const AccessibleVariant& child) override;

protected:
    AccessibleWidget* Items() const override;
    AccessibleResult ItemName(std::size_t index, AccessibleText& name) override;
    AccessibleResult ItemState(std::size_t index, std::int32_t& state) override;
    AccessibleResult ItemLocation(std::size_t index, AccessibleLocation& location) override;
};

// The tests and answers the servers share.
bool IsIgnoredByAccessibility(Window* window);
bool IsAccessibleControl(Window* window);
XqCore::Private::String MakeAccessibleName(Window* window);
// Inclusive, in screen coordinates.
Rect GetAccessibleScreenRect(Window* window);
bool SetAccessibleValueFromText(Window* window, const XqCore::Private::String& text);

} // namespace UI::Native
