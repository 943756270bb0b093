/*
 * Turns a canvas's key-value tree into a nested pop-up menu whose leaves have passed a filter.
 * Each filter joins a source of selected windows with a test of one property, and the two
 * overloads of a filter differ only in that source. A show call for a property row fetches the
 * serializer from the editor's canvas, builds the filter and hands it to showKeyPathMenu, which
 * has AddEntries walk the tree and then tracks the menu. Filter and transform run while the menu
 * is built; apply runs only when an entry is chosen.
 */
#include "canvas/designtools/KeyPathMenu.h"

#include "canvas/core/Canvas.h"
#include "canvas/core/DesignInterface.h"
#include "canvas/core/Frame.h"
#include "canvas/core/Window.h"
#include "canvas/designtools/DesignAid.h"
#include "canvas/native/NativeMenu.h"
#include "canvas/native/PlatformSupport.h"
#include "controller/Properties/PropertyHolder.h"
#include "controller/Properties/PropertySerializer.h"

#include <algorithm>
#include <variant>
#include <vector>

namespace UI::KeyPathMenu {

namespace {

// Whether one window's property suits the value: the property exists with a type name, and the
// test for that property and type accepts.
using PropertyTest = std::function<bool(const Util::PropertyHolder& holder, const String& name,
                                        const String& typeName, const Controller::KVCAny& value)>;

// The windows a filter tests, read each time it runs.
using SelectionSource = std::function<const std::vector<Vuzizi::DesignInterface*>&()>;

// Joins a selection source and a property test into one filter that stops at the first window to
// refuse. A null window, a missing holder, an unknown property and a property without a type name
// all count as refusals, so one unsuitable window removes the leaf from the menu.
Filter EverySelectedWindow(SelectionSource selection, const String& propertyName, PropertyTest test)
{
    return [selection = std::move(selection), propertyName, test = std::move(test)](const Controller::KVCAny& value) {
        for (Vuzizi::DesignInterface* window : selection()) {
            const Util::PropertyHolder* holder = window ? window->GetPropertyHolder() : nullptr;
            if (!holder)
                return false;
            const Util::PropertyHolder::PropertyEntry* entry = holder->FindProperty(propertyName);
            if (!entry || !entry->second.typeName.valid)
                return false;
            if (!test(*holder, propertyName, entry->second.typeName.value, value))
                return false;
        }
        return true;
    };
}

SelectionSource ReadFrom(const DesignAid& aid)
{
    // Captures the aid's address and not its selection, so a filter kept for longer follows later
    // changes of the selection.
    return [aid = &aid]() -> const std::vector<Vuzizi::DesignInterface*>& { return aid->GetSelection(); };
}

SelectionSource Fixed(std::vector<Vuzizi::DesignInterface*> windows)
{
    // The vector lives inside the closure, and the returned reference is valid as long as that
    // closure. The window pointers in it are not owned, so the windows must outlive the filter.
    return [windows = std::move(windows)]() -> const std::vector<Vuzizi::DesignInterface*>& { return windows; };
}

PropertyTest KeyPathTest(const Util::PropertySerializer& serializer)
{
    return [serializer = &serializer](const Util::PropertyHolder& holder, const String& name, const String& typeName,
                                      const Controller::KVCAny& value) {
        // Only the "KeyPath" type asks the holder, because there the accepted value depends on the
        // single property and not just on its type. For other types the serializer's information
        // decides, and a type with another kind of information or with no acceptsValue function is
        // refused.
        if (typeName.View() == "KeyPath")
            return holder.IsOfRequiredValueType(name, value);
        const Util::PropertySerializer::DesignAidInfo info = serializer->GetDesignAidInfo(typeName);
        const auto* keyPath = std::get_if<Util::PropertySerializer::DesignAidKVCPathInfo>(&info);
        return keyPath && keyPath->acceptsValue && keyPath->acceptsValue(value);
    };
}

PropertyTest ReporterTest(const Util::PropertySerializer& serializer)
{
    // Needs only the type name and the value; the holder and property name are there to fit the
    // PropertyTest signature.
    return [serializer = &serializer](const Util::PropertyHolder&, const String&, const String& typeName,
                                      const Controller::KVCAny& value) {
        return serializer->AcceptsValueReporter(typeName, value);
    };
}

Util::PropertySerializer* SerializerOf(const Window& editor)
{
    Canvas* canvas = editor.GetFrame() ? editor.GetFrame()->GetCanvas() : nullptr;
    return canvas ? &canvas->GetPropertySerializer() : nullptr;
}

void AddEntries(Native::PopupMenu& menu, const Controller::KeyValueCoding& node, const String& prefix,
                const Filter& filter, const Transform& transform, const ApplyText& apply,
                std::vector<const Controller::KeyValueCoding*>& branch)
{
    // The branch holds the nodes from the root down to this one, and is popped at the end. A node
    // reached by two separate routes is therefore listed under both, while one that leads back to
    // its own ancestor is skipped.
    branch.push_back(&node);
    for (const String& key : node.ListKeys()) {
        const Controller::KVCAny value = node.LookupKey(key.View());
        const Controller::KeyValueCoding* child = value.GetAs<Controller::KeyValueCoding>();
        // With the prefix "a" and the key "b" the path is "a.b"; with an empty prefix it is "b",
        // without a leading dot.
        const String path = prefix.IsEmpty() ? key : prefix + "." + key;
        if (child) {
            // A tree that lists an ancestor would otherwise never end.
            if (std::find(branch.begin(), branch.end(), child) != branch.end())
                continue;
            std::shared_ptr<Native::PopupMenu> sub(Native::PlatformSupport::CreatePopupMenu());
            if (!sub)
                continue;
            AddEntries(*sub, *child, path, filter, transform, apply, branch);
            // The sub-menu is filled before it is attached, so a node with no accepted leaf at any
            // depth leaves no empty entry behind.
            if (sub->GetItems().empty())
                continue;
            Native::PopupMenu::ItemOptions options;
            options.subMenu = sub;
            // The handlers copy apply and the text, since the references passed to this function
            // may be gone when an entry is chosen. A node's own entry skips the transform.
            if (Signal<>* chosen = menu.AddItem(key, options))
                chosen->Connect(menu, [apply, path] { apply(path); });
        } else if (filter(value)) {
            // The transform runs now, once per listed leaf, and the handler keeps its result.
            if (Signal<>* chosen = menu.AddItem(key))
                chosen->Connect(menu, [apply, text = transform(path)] { apply(text); });
        }
    }
    branch.pop_back();
}

} // namespace

Filter valueFilterForKeyPath(const DesignAid& aid, const Util::PropertySerializer& serializer,
                             const String& propertyName)
{
    return EverySelectedWindow(ReadFrom(aid), propertyName, KeyPathTest(serializer));
}

Filter valueFilterForKeyPath(const Selection& selection, const Util::PropertySerializer& serializer,
                             const String& propertyName)
{
    return EverySelectedWindow(Fixed(selection), propertyName, KeyPathTest(serializer));
}

Filter valueReporterFilter(const DesignAid& aid, const Util::PropertySerializer& serializer,
                           const String& propertyName)
{
    return EverySelectedWindow(ReadFrom(aid), propertyName, ReporterTest(serializer));
}

Filter valueReporterFilter(const Selection& selection, const Util::PropertySerializer& serializer,
                           const String& propertyName)
{
    return EverySelectedWindow(Fixed(selection), propertyName, ReporterTest(serializer));
}

String KeyPathText(const String& keyPath) { return keyPath; }

String ReactBindingText(const String& keyPath) { return "$react(" + keyPath + ")"; }

std::shared_ptr<Native::PopupMenu> buildKeyPathMenu(const Controller::KeyValueCoding* root, const String& prefix,
                                                    const Filter& filter, const Transform& transform,
                                                    const ApplyText& apply)
{
    if (!root)
        return nullptr;
    std::shared_ptr<Native::PopupMenu> menu(Native::PlatformSupport::CreatePopupMenu());
    if (!menu)
        return nullptr;
    std::vector<const Controller::KeyValueCoding*> branch;
    AddEntries(*menu, *root, prefix, filter, transform, apply, branch);
    return menu;
}

bool showKeyPathMenu(const Window& owner, const Filter& filter, const Transform& transform, const ApplyText& apply)
{
    Frame* frame = owner.GetFrame();
    if (!frame)
        return false;
    // The canvas itself is the root, so a frame without a canvas gives a null menu here. The local
    // pointer keeps the menu and its sub-menus alive while Track runs. The result says that a menu
    // was shown, not that something was chosen.
    const std::shared_ptr<Native::PopupMenu> menu =
        buildKeyPathMenu(frame->GetCanvas(), String(), filter, transform, apply);
    if (!menu)
        return false;
    // At the pointer, in screen units; both parts are (0, 0) without a native window.
    const Point at = Native::PlatformSupport::GetMousePositionInFrame(*frame) +
                     Native::PlatformSupport::GetFrameScreenOrigin(*frame);
    menu->Track(frame->GetHostWindowHandle(), at);
    return true;
}

bool showKVCPathMenu(const Window& editor, const DesignAid& aid, const String& propertyName, const ApplyText& apply)
{
    // A null serializer ends the expression below before it is dereferenced, so the filter is
    // built only when there is one.
    const Util::PropertySerializer* serializer = SerializerOf(editor);
    return serializer &&
           showKeyPathMenu(editor, valueFilterForKeyPath(aid, *serializer, propertyName), KeyPathText, apply);
}

bool showKVCPathMenu(const Window& editor, const Selection& selection, const String& propertyName,
                     const ApplyText& apply)
{
    const Util::PropertySerializer* serializer = SerializerOf(editor);
    return serializer &&
           showKeyPathMenu(editor, valueFilterForKeyPath(selection, *serializer, propertyName), KeyPathText, apply);
}

bool showValueReporterMenu(const Window& editor, const DesignAid& aid, const String& propertyName,
                           const ApplyText& apply)
{
    const Util::PropertySerializer* serializer = SerializerOf(editor);
    return serializer &&
           showKeyPathMenu(editor, valueReporterFilter(aid, *serializer, propertyName), ReactBindingText, apply);
}

bool showValueReporterMenu(const Window& editor, const Selection& selection, const String& propertyName,
                           const ApplyText& apply)
{
    const Util::PropertySerializer* serializer = SerializerOf(editor);
    return serializer && showKeyPathMenu(editor, valueReporterFilter(selection, *serializer, propertyName),
                                         ReactBindingText, apply);
}

} // namespace UI::KeyPathMenu
