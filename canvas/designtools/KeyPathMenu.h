#pragma once

#include "XqBase/common/String.h"
#include "controller/KeyValueCoding.h"

#include <functional>
#include <memory>
#include <vector>

namespace Util {
class PropertySerializer;
}
namespace Vuzizi {
class DesignInterface;
}

namespace UI {
class DesignAid;
class Window;
namespace Native {
class PopupMenu;
}
} // namespace UI

// Pop-up menus of the key paths of a canvas's key-value tree, from which the property editor's
// rows pick a path (">") or a value-reporter binding ("$") instead of having it typed. Only the
// leaves that suit the row's property on every selected window are listed, nested by the dots
// of their paths. UI thread only; the menus are modal and the chosen text is applied before
// `show...` returns.
namespace UI::KeyPathMenu {

using String = XqCore::Private::String;
// Whether the value found at a key path suits the row's property.
using Filter = std::function<bool(const Controller::KVCAny& value)>;
// The text a chosen key path becomes.
using Transform = std::function<String(const String& keyPath)>;
// Writes the chosen text into the row's serialized value.
using ApplyText = std::function<void(const String& text)>;
// The selected windows, every one of which a listed path must suit.
using Selection = std::vector<Vuzizi::DesignInterface*>;

// The ">" test: every window of the aid's selection has a typed property of that name that
// accepts the value (a "KeyPath" property through its required-value-type test, any other type
// through the key-path test of its design-aid information). An empty selection accepts all.
// The selection is read at each call; the aid and the serializer must outlive the filter.
Filter valueFilterForKeyPath(const DesignAid& aid, const Util::PropertySerializer& serializer,
                             const String& propertyName);
// The same over a copy of a selection taken by the caller.
Filter valueFilterForKeyPath(const Selection& selection, const Util::PropertySerializer& serializer,
                             const String& propertyName);
// The "$" test: as above, but the property's type must be bindable to a value reporter of the
// value's kind.
Filter valueReporterFilter(const DesignAid& aid, const Util::PropertySerializer& serializer,
                           const String& propertyName);
Filter valueReporterFilter(const Selection& selection, const Util::PropertySerializer& serializer,
                           const String& propertyName);

// The ">" menu's transform: the path itself.
String KeyPathText(const String& keyPath);
// The "$" menu's transform: "$react(" path ")".
String ReactBindingText(const String& keyPath);

// The menu of `root`'s keys in key order, paths prefixed with `prefix` (none when empty). A node
// becomes a sub-menu when something below it is listed (choosing the sub-menu's own entry applies
// its plain path); a leaf is listed when the filter accepts its value and applies transform(path).
// Null when root is null; a node already on the path from the root is not entered again.
std::shared_ptr<Native::PopupMenu> buildKeyPathMenu(const Controller::KeyValueCoding* root, const String& prefix,
                                                    const Filter& filter, const Transform& transform,
                                                    const ApplyText& apply);

// Builds the menu over the canvas of `owner`'s frame and pops it up at the pointer over the
// frame's host window. False when there was no menu to show (no frame or no canvas).
bool showKeyPathMenu(const Window& owner, const Filter& filter, const Transform& transform, const ApplyText& apply);

// The two buttons of a property row: the property's name, the editor window the menu opens over
// (its canvas is the key-value root and holds the serializer) and the aid whose selection is
// tested (or a copy of its selection). `apply` receives the bare path (">") or the binding text
// ("$"). False when the editor has no frame or canvas.
bool showKVCPathMenu(const Window& editor, const DesignAid& aid, const String& propertyName, const ApplyText& apply);
bool showKVCPathMenu(const Window& editor, const Selection& selection, const String& propertyName,
                     const ApplyText& apply);
bool showValueReporterMenu(const Window& editor, const DesignAid& aid, const String& propertyName,
                           const ApplyText& apply);
bool showValueReporterMenu(const Window& editor, const Selection& selection, const String& propertyName,
                           const ApplyText& apply);

} // namespace UI::KeyPathMenu
