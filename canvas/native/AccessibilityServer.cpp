#include "canvas/native/AccessibilityServer.h"

#include "XqBase/Util/FilePath.h"
#include "canvas/core/Frame.h"
#include "canvas/core/Window.h"
#include "canvas/native/AccessibleWidget.h"
#include "canvas/native/HostWindow.h"
#include "canvas/native/PlatformSupport.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <limits>

namespace UI::Native {

namespace {

using XqCore::Private::String;
using Kind = AccessibleWidgetKind;

AccessibleWidget* WidgetOf(Window* window) { return dynamic_cast<AccessibleWidget*>(window); }

std::optional<Kind> KindOf(Window* window)
{
    if (AccessibleWidget* w = WidgetOf(window))
        return w->GetAccessibleWidgetKind();
    return std::nullopt;
}

bool IsButtonKind(Kind k)
{
    return k == Kind::PushButton || k == Kind::RadioButton || k == Kind::CheckBox || k == Kind::Button;
}

bool IsOfKind(Window* window, Kind kind) { return KindOf(window) == kind; }

bool IsVisibleInTree(Window* window)
{
    for (Window* w = window; w; w = w->GetParent())
        if (!w->IsVisible())
            return false;
    return true;
}

// A slider is reported as its parent window.
Window* ReportedWindow(Window* window)
{
    if (window && window->GetParent() && IsOfKind(window, Kind::Slider))
        return window->GetParent();
    return window;
}

String RemoveSuffixes(String text, std::initializer_list<const char*> suffixes)
{
    for (const char* suffix : suffixes) {
        const String s(suffix);
        if (text.EndsWith(s, false))
            text = text.Left(text.Length() - s.Length());
    }
    return text;
}

String RoleValueText(const AccessibilityValue& value, std::int32_t child)
{
    if (const bool* b = std::get_if<bool>(&value))
        return child == kChildSelf ? String(*b ? "True" : "False") : String();
    if (const auto* r = std::get_if<AccessibleFloatRange>(&value)) {
        const float v = child == kMinimumId ? r->minimum : child == kMaximumId ? r->maximum : r->value;
        return String(fmt::format("{:.{}f}", v, 2));
    }
    if (const String* t = std::get_if<String>(&value))
        return child == kChildSelf ? *t : String();
    const auto& e = std::get<AccessibleEnumValue>(value);
    if (child == kMinimumId)
        return String(fmt::format("{}", e.minimum));
    if (child == kMaximumId)
        return String(fmt::format("{}", e.maximum));
    return e.text;
}

std::int32_t RoleCodeOf(AccessibilityRole role)
{
    switch (static_cast<std::uint32_t>(role)) {
    case 0:
        return RolePane;
    case 1:
        return RoleRadioButton;
    case 2:
        return RolePushButton;
    case 3:
        return RoleCheckButton;
    case 4:
    case 5:
    case 6:
    case 7:
        return RoleSlider;
    case 8:
        return RoleStaticText;
    case 9:
        return RoleComboBox;
    case 10:
        return RoleList;
    default:
        return RoleClient;
    }
}

} // namespace

AccessibleRef::AccessibleRef(AccessibilityServer* server) : m_server(server)
{
    if (m_server)
        m_server->AddRef();
}

AccessibleRef::~AccessibleRef()
{
    if (m_server)
        m_server->Release();
}

bool IsIgnoredByAccessibility(Window* window)
{
    if (!window)
        return true;
    if (AccessibilityInterface* a = window->GetAccessibilityInterface())
        return a->IsAccessibilityIgnored();
    // Windows that let the tree into their children are containers.
    return window->ExposesChildrenToAccessibility();
}

bool IsAccessibleControl(Window* window)
{
    if (!window)
        return false;
    if (AccessibilityInterface* a = window->GetAccessibilityInterface()) {
        const auto role = a->GetAccessibleRole();
        if (role && *role == AccessibilityRole::Pane)
            return false;
        return !a->IsAccessibilityIgnored();
    }
    return !window->ExposesChildrenToAccessibility();
}

String MakeAccessibleName(Window* window)
{
    if (!window)
        return String();
    const String name = window->GetName();
    if (const auto kind = KindOf(window)) {
        AccessibleWidget* w = WidgetOf(window);
        switch (*kind) {
        case Kind::PushButton:
            return RemoveSuffixes(name, {" PushButton", " Button"});
        case Kind::RadioButton:
            return w->GetWidgetText();
        case Kind::CheckBox:
        case Kind::Button:
            return RemoveSuffixes(name, {" Button"});
        case Kind::SliderGroup:
            if (const String label = w->GetWidgetText(); label.Length() != 0)
                return label;
            return RemoveSuffixes(name, {" Slider", " SliderGroup"});
        case Kind::Slider:
            return RemoveSuffixes(name, {" Slider", " SliderGroup"});
        case Kind::Edit:
            return RemoveSuffixes(name, {" Edit", " Text"});
        case Kind::ListBox:
            return RemoveSuffixes(name, {" ListBox"});
        case Kind::Text:
            return RemoveSuffixes(name, {" Label"});
        case Kind::ComboBox:
            return RemoveSuffixes(name, {" ComboBox"});
        case Kind::Knob:
            return RemoveSuffixes(name, {" Knob"});
        case Kind::FileExplorerView:
        case Kind::ComboBoxPopup:
            break;
        }
    }
    if (AccessibilityInterface* a = window->GetAccessibilityInterface())
        return a->GetAccessibleName();
    return name;
}

Rect GetAccessibleScreenRect(Window* window)
{
    if (!window)
        return {};
    Rect local = window->GetLocalRect();
    if (const auto kind = KindOf(window); kind && IsButtonKind(*kind))
        if (const auto hit = WidgetOf(window)->GetHitRect(); hit && !hit->IsEmpty())
            local = *hit;
    const Point inFrame = window->GetFramePosition();
    Point screen;
    if (Frame* frame = window->GetFrame(); frame && frame->GetHostWindowHandle())
        screen = PlatformSupport::GetFrameScreenOrigin(*frame);
    return local.Offset({inFrame.x + screen.x, inFrame.y + screen.y});
}

bool SetAccessibleValueFromText(Window* window, const String& text)
{
    const auto kind = KindOf(window);
    if (!kind)
        return false;
    AccessibleWidget* w = WidgetOf(window);
    switch (*kind) {
    case Kind::Edit:
        w->SetTextFromUser(text);
        return true;
    case Kind::SliderGroup: {
        // Values from clients are outside input: only finite numbers reach the parameter.
        const auto value = text.ToFloat();
        if (!value.valid || !std::isfinite(value.value))
            return false;
        w->SetParameterValue(value.value);
        return true;
    }
    case Kind::Slider: {
        const auto value = text.ToInt();
        if (!value.valid)
            return false;
        w->SetPositionFromUser(value.value);
        return true;
    }
    case Kind::ComboBox:
        return w->SelectItemByText(text);
    case Kind::CheckBox: {
        const std::string lower = text.ToLower().StdString();
        if (lower != "true" && lower != "false")
            return false;
        w->SetChecked(lower == "true");
        return true;
    }
    default:
        return false;
    }
}

AccessibilityServer::AccessibilityServer(AccessibilityServer* parent, Window* window,
                                         AccessibilityServerRootImpl* root)
    : Object(String("AccessibilityServer (%1)").Arg(window ? window->GetName() : String())), m_root(root),
      m_frame(parent ? parent->m_frame : nullptr), m_window(window), m_parent(parent)
{
    if (m_parent)
        m_parent->AddRef();
    if (m_root)
        m_root->RegisterServer(this);
    if (AccessibleWidget* w = WidgetOf(window)) {
        switch (w->GetAccessibleWidgetKind()) {
        case Kind::SliderGroup:
        case Kind::Slider:
        case Kind::ListBox:
        case Kind::FileExplorerView:
        case Kind::ComboBox:
        case Kind::ComboBoxPopup:
            w->AccessibleValueChangedSignal.Connect(*this, [this] { NotifyValueChanged(); });
            break;
        default:
            break;
        }
    }
}

AccessibilityServer::AccessibilityServer(Frame* frame)
    : Object(String("AccessibilityServer (Top-Level)")), m_frame(frame)
{
}

AccessibilityServer::~AccessibilityServer()
{
    m_children.clear();
    if (m_parent)
        std::exchange(m_parent, nullptr)->Release();
}

std::int32_t AccessibilityServer::AddRef() { return m_references.fetch_add(1, std::memory_order_relaxed) + 1; }

std::int32_t AccessibilityServer::Release()
{
    const std::int32_t left = m_references.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
        delete this;
    return left;
}

AccessibilityServer* AccessibilityServer::FindServerByChildId(const AccessibleVariant& child)
{
    return m_root ? m_root->FindServerByChildId(child) : nullptr;
}

AccessibleRef AccessibilityServer::AddChildServer(Window* window, AccessibilityServerRootImpl* root)
{
    AccessibleRef server;
    for (const AccessibleRef& child : m_children)
        if (child->m_window == window) {
            server = child;
            break;
        }
    if (!server) {
        AccessibilityServer* made = nullptr;
        if (IsOfKind(window, Kind::ListBox))
            made = new AccessibilityServerListBox(this, window, root);
        else if (IsOfKind(window, Kind::ComboBoxPopup))
            made = new AccessibilityServerComboBoxPopup(this, window, root);
        else
            made = new AccessibilityServer(this, window, root);
        server = AccessibleRef(made);
        m_children.push_back(server);
    }
    // An exposed control is a leaf.
    bool leaf;
    if (AccessibilityInterface* a = window->GetAccessibilityInterface()) {
        const auto role = a->GetAccessibleRole();
        leaf = (!role || *role != AccessibilityRole::Pane) && !a->IsAccessibilityIgnored();
    } else {
        leaf = !window->ExposesChildrenToAccessibility();
    }
    if (!leaf)
        for (Window* child : std::vector<Window*>(window->GetChildren()))
            server->AddChildServer(child, root);
    return server;
}

bool AccessibilityServer::Prune()
{
    bool kept = false;
    for (std::size_t i = 0; i < m_children.size();) {
        if (m_children[i]->Prune()) {
            const AccessibleRef child = m_children[i];
            child->Disconnect();
            m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            kept = true;
            ++i;
        }
    }
    if (kept)
        return false;
    if (!m_window)
        return true;
    return IsIgnoredByAccessibility(m_window);
}

void AccessibilityServer::Disconnect()
{
    if (!m_frame)
        return;
    // Holds this server while its last holders let go.
    const AccessibleRef self(this);
    for (const AccessibleRef& child : std::vector<AccessibleRef>(m_children))
        child->Disconnect();
    m_children.clear();
    if (m_root)
        m_root->UnregisterServer(this);
    m_root = nullptr;
    m_frame = nullptr;
    m_window = nullptr;
    if (m_parent)
        std::exchange(m_parent, nullptr)->Release();
}

AccessibleRef AccessibilityServer::FindDescendantServer(Window* window)
{
    for (const AccessibleRef& child : m_children)
        if (child->m_window == window)
            return child;
    for (const AccessibleRef& child : m_children)
        if (AccessibleRef found = child->FindDescendantServer(window))
            return found;
    return {};
}

void AccessibilityServer::NotifyValueChanged()
{
    if (!m_frame || !m_root)
        return;
    GetPlatformSupport()->NotifyAccessibleEvent(EventObjectValueChange, m_frame->GetHostWindowHandle(), kClientObject,
                                                m_root->GetChildId(m_window));
}

AccessibleWidget* AccessibilityServer::Widget() const { return WidgetOf(m_window); }

AccessibilityServer* AccessibilityServer::ResolveChild(std::int32_t id)
{
    if (id >= 1 && static_cast<std::size_t>(id) <= m_children.size())
        return m_children[static_cast<std::size_t>(id) - 1].get();
    return FindServerByChildId(AccessibleVariant::Id(id));
}

template <class F>
std::optional<AccessibleResult> AccessibilityServer::Forward(const AccessibleVariant& child, F&& ask)
{
    if (child.type != AccessibleVariant::Type::Int)
        return AccessibleResult::InvalidArg;
    if (!m_frame)
        return AccessibleResult::Fail;
    if (child.value == kChildSelf)
        return std::nullopt;
    AccessibilityServer* target = ResolveChild(child.value);
    if (!target)
        return AccessibleResult::InvalidArg;
    const AccessibleRef hold(target);
    return ask(*target);
}

namespace {
const AccessibleVariant kSelf = AccessibleVariant::Id(kChildSelf);
}

AccessibleResult AccessibilityServer::get_accParent(AccessibleVariant& parent)
{
    parent = {};
    if (!m_frame)
        return AccessibleResult::Fail;
    if (!m_parent)
        return AccessibleResult::False;
    parent = AccessibleVariant::Object(m_parent);
    return AccessibleResult::Ok;
}

AccessibleResult AccessibilityServer::get_accChildCount(std::int32_t& count)
{
    count = 0;
    if (!m_frame)
        return AccessibleResult::Fail;
    count = static_cast<std::int32_t>(std::min<std::size_t>(m_children.size(), std::numeric_limits<std::int32_t>::max()));
    return AccessibleResult::Ok;
}

AccessibleResult AccessibilityServer::get_accChild(const AccessibleVariant& child, AccessibleVariant& out)
{
    out = {};
    if (child.type != AccessibleVariant::Type::Int)
        return AccessibleResult::InvalidArg;
    if (!m_frame)
        return AccessibleResult::Fail;
    AccessibilityServer* found = child.value == kChildSelf ? this : ResolveChild(child.value);
    if (!found)
        return AccessibleResult::InvalidArg;
    out = AccessibleVariant::Object(found);
    return AccessibleResult::Ok;
}

AccessibleResult AccessibilityServer::get_accName(const AccessibleVariant& child, AccessibleText& name)
{
    name.reset();
    if (child.type != AccessibleVariant::Type::Int)
        return AccessibleResult::InvalidArg;
    if (!m_frame)
        return AccessibleResult::Fail;
    if (m_window)
        if (AccessibilityInterface* a = m_window->GetAccessibilityInterface()) {
            name = a->GetAccessibleName();
            return AccessibleResult::Ok;
        }
    if (child.value == kValueTextId) {
        name = m_window ? m_window->GetAccessibleValueText() : String();
        return AccessibleResult::Ok;
    }
    if (child.value == kTypeNameId) {
        name = m_window ? m_window->GetTypeName() : String();
        return AccessibleResult::Ok;
    }
    if (auto forwarded = Forward(child, [&](AccessibilityServer& s) { return s.get_accName(kSelf, name); }))
        return *forwarded;
    if (m_window) {
        name = MakeAccessibleName(m_window);
    } else {
        auto* host = dynamic_cast<HostWindow*>(m_frame->GetHostWindow());
        name = host ? host->GetFrameTitle() : String();
    }
    return AccessibleResult::Ok;
}

AccessibleResult AccessibilityServer::get_accValue(const AccessibleVariant& child, AccessibleText& value)
{
    value.reset();
    if (child.type != AccessibleVariant::Type::Int)
        return AccessibleResult::InvalidArg;
    if (!m_frame)
        return AccessibleResult::Fail;
    const std::int32_t id = child.value;
    if (id != kChildSelf && id != kMinimumId && id != kMaximumId) {
        if (auto forwarded = Forward(child, [&](AccessibilityServer& s) { return s.get_accValue(kSelf, value); }))
            return *forwarded;
    }
    if (m_window)
        if (AccessibilityInterface* a = m_window->GetAccessibilityInterface()) {
            const auto role = a->GetAccessibleRole();
            if (role && *role == AccessibilityRole::Pane) {
                value = a->GetAccessibleName();
                return AccessibleResult::Ok;
            }
            if (const auto v = a->GetAccessibleValue()) {
                const String text = RoleValueText(*v, id);
                if (text.Length() != 0) {
                    value = text;
                    return AccessibleResult::Ok;
                }
            }
            return AccessibleResult::False;
        }
    const auto kind = KindOf(m_window);
    AccessibleWidget* w = Widget();
    if (id == kMinimumId || id == kMaximumId) {
        if (kind == Kind::SliderGroup)
            value = String("%1").Arg(String::NumberDouble(
                id == kMinimumId ? w->GetParameterMinimum() : w->GetParameterMaximum()));
        else if (kind == Kind::Slider)
            value = id == kMinimumId ? String("0") : String::NumberUInt(w->GetMaximumPosition());
        else
            value = String();
        return AccessibleResult::Ok;
    }
    if (!kind)
        return AccessibleResult::False;
    switch (*kind) {
    case Kind::Edit:
    case Kind::PushButton:
    case Kind::Text:
        value = w->GetWidgetText();
        break;
    case Kind::CheckBox:
        value = String(w->IsChecked() ? "1" : "0");
        break;
    case Kind::ListBox:
    case Kind::ComboBox: {
        const auto selected = w->GetSelectedIndex();
        if (!selected.valid)
            value = String("No selection");
        else
            value = selected.value < w->GetItemCount() ? w->GetItemText(selected.value) : String();
        break;
    }
    case Kind::FileExplorerView:
        if (const auto path = w->GetLastSelectedPath())
            value = FilePath(*path).GetBaseName();
        else
            value = String("No selection");
        break;
    case Kind::SliderGroup:
        value = String("%1").ArgFloat(w->GetParameterValue(), 1);
        break;
    case Kind::Slider:
        value = String("%1").ArgUInt(w->GetPosition());
        break;
    default:
        return AccessibleResult::False;
    }
    return AccessibleResult::Ok;
}

AccessibleResult AccessibilityServer::get_accDescription(const AccessibleVariant& child, AccessibleText& description)
{
    description.reset();
    if (auto forwarded =
            Forward(child, [&](AccessibilityServer& s) { return s.get_accDescription(kSelf, description); }))
        return *forwarded;
    description = m_window ? m_window->GetToolTip() : String();
    return AccessibleResult::Ok;
}

AccessibleResult AccessibilityServer::get_accRole(const AccessibleVariant& child, AccessibleVariant& role)
{
    role = {};
    if (auto forwarded = Forward(child, [&](AccessibilityServer& s) { return s.get_accRole(kSelf, role); }))
        return *forwarded;
    std::int32_t code = RoleClient;
    if (!m_window) {
        code = RoleWindow;
    } else if (AccessibilityInterface* a = m_window->GetAccessibilityInterface();
               a && a->GetAccessibleRole()) {
        code = RoleCodeOf(*a->GetAccessibleRole());
    } else if (const auto kind = KindOf(m_window)) {
        switch (*kind) {
        case Kind::Edit:
            code = RoleText;
            break;
        case Kind::CheckBox:
            code = RoleCheckButton;
            break;
        case Kind::PushButton:
        case Kind::RadioButton:
        case Kind::Button:
            code = RolePushButton;
            break;
        case Kind::SliderGroup:
        case Kind::Slider:
            code = RoleSlider;
            break;
        case Kind::ListBox:
        case Kind::FileExplorerView:
        case Kind::ComboBoxPopup:
            code = RoleList;
            break;
        case Kind::ComboBox:
            code = RoleComboBox;
            break;
        case Kind::Text:
            code = RoleStaticText;
            break;
        case Kind::Knob:
            break;
        }
    }
    role = AccessibleVariant::Id(code);
    return AccessibleResult::Ok;
}

AccessibleResult AccessibilityServer::get_accState(const AccessibleVariant& child, AccessibleVariant& state)
{
    state = {};
    if (auto forwarded = Forward(child, [&](AccessibilityServer& s) { return s.get_accState(kSelf, state); }))
        return *forwarded;
    std::int32_t bits = 0;
    if (Window* w = m_window) {
        if (AccessibilityInterface* a = w->GetAccessibilityInterface()) {
            const auto role = a->GetAccessibleRole();
            const auto value = a->GetAccessibleValue();
            if (role && (*role == AccessibilityRole::RadioButton || *role == AccessibilityRole::CheckBox) && value &&
                std::holds_alternative<bool>(*value) && std::get<bool>(*value))
                bits |= StateChecked;
        }
        if (!IsVisibleInTree(w))
            bits |= StateInvisible;
        const auto kind = KindOf(w);
        if (kind == Kind::CheckBox) {
            if (Widget()->IsChecked())
                bits |= StateChecked;
        } else if (kind && IsButtonKind(*kind)) {
            const int mode = Widget()->GetButtonMode();
            if (mode == ModeSticky || (mode == ModeToggleOnMousePress && Widget()->IsPressed()))
                bits |= StatePressed;
        }
        if (!w->IsEnabled())
            bits |= StateUnavailable;
        else if (IsAccessibleControl(w))
            bits |= StateFocusable;
        if (ReportedWindow(m_frame->GetFocusWindow()) == w)
            bits |= StateFocused;
    }
    state = AccessibleVariant::Id(bits);
    return AccessibleResult::Ok;
}

AccessibleResult AccessibilityServer::get_accHelp(const AccessibleVariant&, AccessibleText& help)
{
    help.reset();
    return AccessibleResult::False;
}

AccessibleResult AccessibilityServer::get_accHelpTopic(AccessibleText& helpFile, const AccessibleVariant&,
                                                       std::int32_t& topic)
{
    helpFile.reset();
    topic = 0;
    return AccessibleResult::False;
}

AccessibleResult AccessibilityServer::get_accKeyboardShortcut(const AccessibleVariant& child, AccessibleText& shortcut)
{
    shortcut.reset();
    if (auto forwarded =
            Forward(child, [&](AccessibilityServer& s) { return s.get_accKeyboardShortcut(kSelf, shortcut); }))
        return *forwarded;
    if (!m_window)
        return AccessibleResult::Fail;
    switch (KindOf(m_window).value_or(Kind::Knob)) {
    case Kind::Edit:
    case Kind::PushButton:
    case Kind::CheckBox:
    case Kind::ComboBox:
    case Kind::SliderGroup:
    case Kind::Slider:
        shortcut = String("Enter");
        return AccessibleResult::Ok;
    default:
        return AccessibleResult::False;
    }
}

AccessibleResult AccessibilityServer::get_accFocus(AccessibleVariant& focus)
{
    focus = {};
    if (!m_frame)
        return AccessibleResult::Fail;
    Window* focused = ReportedWindow(m_frame->GetFocusWindow());
    if (!focused)
        return AccessibleResult::Ok;
    if (!m_window) {
        if (AccessibleRef server = FindDescendantServer(focused))
            focus = AccessibleVariant::Object(server.get());
        return AccessibleResult::Ok;
    }
    if (focused == m_window) {
        focus = AccessibleVariant::Id(kChildSelf);
        return AccessibleResult::Ok;
    }
    if (m_window->IsAncestorOf(focused, false))
        if (AccessibleRef server = FindDescendantServer(focused))
            focus = AccessibleVariant::Object(server.get());
    return AccessibleResult::Ok;
}

AccessibleResult AccessibilityServer::get_accSelection(AccessibleVariant& selection)
{
    selection = {};
    return AccessibleResult::Ok;
}

AccessibleResult AccessibilityServer::get_accDefaultAction(const AccessibleVariant& child, AccessibleText& action)
{
    action.reset();
    if (auto forwarded =
            Forward(child, [&](AccessibilityServer& s) { return s.get_accDefaultAction(kSelf, action); }))
        return *forwarded;
    const auto kind = KindOf(m_window);
    if (!kind)
        return AccessibleResult::False;
    if (IsButtonKind(*kind))
        action = String("Press");
    else if (*kind == Kind::Slider || *kind == Kind::SliderGroup || *kind == Kind::Edit)
        action = String("Edit");
    else if (*kind == Kind::ComboBox)
        action = String("Expand");
    else
        return AccessibleResult::False;
    return AccessibleResult::Ok;
}

AccessibleResult AccessibilityServer::accSelect(std::int32_t, const AccessibleVariant&)
{
    if (!m_frame)
        return AccessibleResult::Fail;
    if (m_window && m_window->IsVisible() && m_window->IsEnabled())
        m_frame->SetFocusWindow(m_window, 1);
    return AccessibleResult::Ok;
}

AccessibleResult AccessibilityServer::accLocation(AccessibleLocation& location, const AccessibleVariant& child)
{
    location = {};
    if (auto forwarded = Forward(child, [&](AccessibilityServer& s) { return s.accLocation(location, kSelf); }))
        return *forwarded;
    if (!m_window) {
        const Point origin = m_frame->GetHostWindowHandle() ? PlatformSupport::GetFrameScreenOrigin(*m_frame) : Point{};
        location = {origin.x, origin.y, m_frame->GetSize().width, m_frame->GetSize().height};
        return AccessibleResult::Ok;
    }
    const Rect r = GetAccessibleScreenRect(m_window);
    location = {r.left, r.top, r.Width(), r.Height()};
    return AccessibleResult::Ok;
}

AccessibleResult AccessibilityServer::accNavigate(std::int32_t, const AccessibleVariant&, AccessibleVariant& end)
{
    end = {};
    return AccessibleResult::MemberNotFound;
}

AccessibleResult AccessibilityServer::accHitTest(int x, int y, AccessibleVariant& hit)
{
    hit = {};
    if (!m_frame)
        return AccessibleResult::Fail;
    AccessibleLocation own;
    accLocation(own, kSelf);
    if (!own.Contains(x, y))
        return AccessibleResult::False;
    for (const AccessibleRef& child : std::vector<AccessibleRef>(m_children)) {
        AccessibleLocation l;
        if (child->accLocation(l, kSelf) != AccessibleResult::Ok)
            continue;
        if (l.Contains(x, y)) {
            hit = AccessibleVariant::Object(child.get());
            return AccessibleResult::Ok;
        }
    }
    hit = AccessibleVariant::Id(kChildSelf);
    return AccessibleResult::Ok;
}

AccessibleResult AccessibilityServer::accDoDefaultAction(const AccessibleVariant& child)
{
    if (auto forwarded = Forward(child, [&](AccessibilityServer& s) { return s.accDoDefaultAction(kSelf); }))
        return *forwarded;
    if (!m_window)
        return AccessibleResult::MemberNotFound;
    if (AccessibilityInterface* a = m_window->GetAccessibilityInterface()) {
        const auto role = a->GetAccessibleRole();
        if (role && (*role == AccessibilityRole::RadioButton || *role == AccessibilityRole::PushButton ||
                     *role == AccessibilityRole::CheckBox)) {
            a->PerformAccessibleAction(0);
            return AccessibleResult::Ok;
        }
        return AccessibleResult::MemberNotFound;
    }
    if (const auto kind = KindOf(m_window); kind && IsButtonKind(*kind)) {
        Widget()->Click();
        return AccessibleResult::Ok;
    }
    return AccessibleResult::MemberNotFound;
}

AccessibleResult AccessibilityServer::put_accName(const AccessibleVariant&, const String&)
{
    return AccessibleResult::NotImplemented;
}

AccessibleResult AccessibilityServer::put_accValue(const AccessibleVariant& child, const String& value)
{
    if (auto forwarded = Forward(child, [&](AccessibilityServer& s) { return s.put_accValue(kSelf, value); }))
        return *forwarded;
    return SetAccessibleValueFromText(m_window, value) ? AccessibleResult::Ok : AccessibleResult::InvalidArg;
}

AccessibilityServerRootImpl::AccessibilityServerRootImpl(Frame& frame) : AccessibilityServer(&frame) {}

AccessibilityServerRootImpl::~AccessibilityServerRootImpl()
{
    m_windows.clear();
    m_ids.clear();
    m_added.clear();
}

AccessibilityServerRoot* AccessibilityServerRootImpl::Create(Frame& frame)
{
    auto* root = new AccessibilityServerRootImpl(frame);
    root->AddRef();
    root->Build();
    root->Prune();
    // Back to zero without deleting: the frame takes the first reference.
    root->m_references.fetch_sub(1, std::memory_order_relaxed);
    return root;
}

AccessibilityServerRootImpl* AccessibilityServerRootImpl::FromRoot(AccessibilityServerRoot* root)
{
    return static_cast<AccessibilityServerRootImpl*>(root);
}

void AccessibilityServerRootImpl::Build()
{
    Frame* frame = GetFrame();
    if (!frame)
        return;
    for (Window* window : std::vector<Window*>(frame->GetTopLevelWindows()))
        AddChildServer(window, this);
}

void AccessibilityServerRootImpl::Rebuild()
{
    if (!GetFrame())
        return;
    const AccessibleRef self(this);
    Build();
    Prune();
}

void AccessibilityServerRootImpl::NotifyWindowAdded(Window* window)
{
    Frame* frame = GetFrame();
    if (!frame || !frame->GetHostWindowHandle())
        return;
    m_added.push_back(window);
    const std::uint64_t now = GetPlatformSupport()->GetTickCount();
    if (m_posted && now - m_lastPost < kNodeAddedIntervalMs)
        return;
    m_lastPost = now;
    m_posted = true;
    PlatformSupport::PostWindowMessage(frame->GetHostWindowHandle(), AccessibilityNodeAddedMessage, 0, 0);
}

void AccessibilityServerRootImpl::ProcessAddedWindows()
{
    const bool matters = std::any_of(m_added.begin(), m_added.end(), [](Window* w) { return !IsIgnoredByAccessibility(w); });
    m_added.clear();
    if (matters)
        Rebuild();
}

void AccessibilityServerRootImpl::NotifyWindowRemoved(Window* window)
{
    const auto it = std::find(m_added.begin(), m_added.end(), window);
    if (it != m_added.end())
        m_added.erase(it);
    if (AccessibilityServer* server = FindServerByWindow(window))
        server->Disconnect();
    // A later window at the same address is another window.
    m_assigned.erase(window);
}

void AccessibilityServerRootImpl::NotifyFocusChanged(Window* window)
{
    Frame* frame = GetFrame();
    if (!frame)
        return;
    GetPlatformSupport()->NotifyAccessibleEvent(EventObjectFocus, frame->GetHostWindowHandle(), kClientObject,
                                                GetChildId(ReportedWindow(window)));
}

void AccessibilityServerRootImpl::Disconnect()
{
    AccessibilityServer::Disconnect();
    m_added.clear();
}

void AccessibilityServerRootImpl::RegisterServer(AccessibilityServer* server)
{
    m_windows[server->GetWindow()] = server;
    m_ids[GetChildId(server->GetWindow())] = server;
}

void AccessibilityServerRootImpl::UnregisterServer(AccessibilityServer* server)
{
    m_windows.erase(server->GetWindow());
    m_ids.erase(GetChildId(server->GetWindow()));
}

std::int32_t AccessibilityServerRootImpl::GetChildId(Window* window)
{
    if (!window)
        return 0;
    const auto [it, made] = m_assigned.try_emplace(window, 0);
    if (made) {
        // Counting down past the reserved ids; the range outlasts any session, the guard only
        // keeps the count defined.
        do {
            if (m_lastId > std::numeric_limits<std::int32_t>::min())
                --m_lastId;
        } while (m_lastId <= kValueTextId && m_lastId >= kTypeNameId);
        it->second = m_lastId;
    }
    return it->second;
}

AccessibilityServer* AccessibilityServerRootImpl::FindServerByChildId(const AccessibleVariant& child)
{
    if (child.type != AccessibleVariant::Type::Int || child.value == 0)
        return nullptr;
    const auto it = m_ids.find(child.value);
    return it == m_ids.end() ? nullptr : it->second;
}

AccessibilityServer* AccessibilityServerRootImpl::FindServerByWindow(Window* window) const
{
    const auto it = m_windows.find(window);
    return it == m_windows.end() ? nullptr : it->second;
}

AccessibleResult AccessibilityServerRootImpl::get_accParent(AccessibleVariant& parent)
{
    parent = {};
    // The host window's own object belongs to the platform's accessibility bridge, which places
    // the tree under it; this layer has none to give.
    return AccessibleResult::Fail;
}

} // namespace UI::Native
