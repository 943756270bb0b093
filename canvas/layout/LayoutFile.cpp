/*
 * Reads and writes a tree of windows as layout XML. A Reader carries one load: the text comes from
 * the override folder or the resources, is checked and parsed, and its elements are walked, with
 * objects found or created, placed, given their nested layout and then their properties. Nested
 * keys lead back into the same Reader, whose chain of open paths stops cycles. Saving goes the
 * other way: Save builds a document through Writer, which calls Save again for an object with its
 * own layout key. Problems met while reading become notes, and a bad element or property is
 * skipped while the rest is still loaded.
 */
#include "canvas/layout/LayoutFile.h"

#include "XqBase/Util/File.h"
#include "XqBase/Util/FilePath.h"
#include "XqBase/Util/ResourceManager.h"
#include "XqBase/Util/XmlTextCheck.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/DesignInterface.h"
#include "canvas/core/Frame.h"
#include "canvas/core/Window.h"
#include "controller/Properties/PropertyHolder.h"
#include "controller/Properties/PropertySerializer.h"
#include "controller/Properties/StyleSheet.h"

#include <tinyxml.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace UI {

namespace {

using String = XqCore::Private::String;
using Util::PropertySerializer;

// Deep enough for any real nesting, shallow enough for the stack: of layout files including
// each other, and of elements in one file (the XML parser recurses once per level).
constexpr std::size_t kMaxNesting = 32;
constexpr Util::XmlTextLimits kElementLimits{128, std::size_t(1) << 20};

// An absent attribute and an empty one both give an empty string, so callers cannot tell them
// apart and treat both as not given.
std::string Attribute(const TiXmlElement& element, const char* name)
{
    const char* value = element.Attribute(name);
    return value ? std::string(value) : std::string();
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A signed 32-bit decimal with optional blanks around it and an optional sign; anything else is 0.
int ParseCoordinate(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    // from_chars takes a minus sign but no plus sign, so the plus has to go first.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: 12px gives 0 and not 12, and 3000000000 gives 0 because it
    // does not fit an int.
    return error == std::errc() && end == text.data() + text.size() && !text.empty() ? value : 0;
}

// Without a frame or a canvas the fixed folder is used, so a path can be built in either case.
String LayoutFolderOf(Frame* frame)
{
    Canvas* canvas = frame ? frame->GetCanvas() : nullptr;
    return canvas ? canvas->GetLayoutFolder() : String("UI/Layout");
}

// With the fixed folder, the key Main gives UI/Layout/Main.layout.
String RelativePathOfKey(Frame* frame, const String& key)
{
    return String(LayoutFolderOf(frame).StdString() + "/" + key.StdString() + ".layout");
}

// One load: the nested layouts being read (to refuse a file that includes itself) and the notes.
class Reader {
public:
    Reader(Frame* frame, LayoutFile::Diagnostics* diagnostics) : m_frame(frame), m_diagnostics(diagnostics) {}

    bool LoadFromFolderOrArchive(const FolderPath& overrideFolder, const std::string& relativePath,
                                 Vuzizi::DesignInterface* target)
    {
        // Only layouts still open are in the chain. A holding B holding A again is refused, while
        // A may hold B twice side by side, since B is taken off when it is done.
        if (std::find(m_chain.begin(), m_chain.end(), relativePath) != m_chain.end())
            return Note("Layout " + relativePath + " includes itself");
        if (m_chain.size() >= kMaxNesting)
            return Note("Layouts nested too deeply at " + relativePath);
        m_chain.push_back(relativePath);
        const bool ok = LoadFromFolderOrArchiveUnchecked(overrideFolder, relativePath, target);
        m_chain.pop_back();
        return ok;
    }

    bool ReadFile(const std::string& path, Vuzizi::DesignInterface* target)
    {
        // Checked here as well, because LoadFromPath enters through this method without passing
        // the check above.
        if (m_chain.size() >= kMaxNesting)
            return Note("Layouts nested too deeply at " + path);
        const FilePath file{String(path)};
        // Quiet on purpose of the caller above: a layout that the override folder does not hold is
        // simply looked up in the resources, without a note.
        if (!Util::File::Exists(file))
            return false;
        auto bytes = Util::File::ReadWholeFile(file);
        // An empty file counts as unreadable, so the parser does not see it.
        if (!bytes || bytes.value().empty())
            return Note("Can't read layout file " + path);
        std::string text(reinterpret_cast<const char*>(bytes.value().data()), bytes.value().size());
        TiXmlDocument document;
        if (!Parse(document, text, path))
            return false;
        m_chain.push_back(path);
        const bool ok = ReadDocument(document, FolderPath(), target);
        m_chain.pop_back();
        return ok;
    }

private:
    bool LoadFromFolderOrArchiveUnchecked(const FolderPath& overrideFolder, const std::string& relativePath,
                                          Vuzizi::DesignInterface* target)
    {
        // The override folder comes first. If its file is absent or refused, the resource with the
        // same path is tried; a refused file has changed nothing by then, because ReadDocument
        // turns a document down before it touches the target.
        if (!overrideFolder.IsEmpty() && Util::IsSafeResourcePath(relativePath)) {
            std::error_code error;
            // The form with an error code does not throw for a failed lookup; the override folder
            // is then passed over.
            const std::filesystem::path folder =
                std::filesystem::absolute(overrideFolder.GetString().StdString(), error);
            if (!error && ReadFile((folder / relativePath).string(), target))
                return true;
        }
        const std::span<const std::byte> bytes = Util::ResourceManager::Instance().Find(String(relativePath));
        if (bytes.empty())
            return Note("Can't load media layout [" + relativePath + "]. This is case-sensitive.");
        // The parser wants a terminated copy.
        std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        TiXmlDocument document;
        return Parse(document, text, relativePath) && ReadDocument(document, overrideFolder, target);
    }

    bool Parse(TiXmlDocument& document, const std::string& text, const std::string& where)
    {
        // Must come before Parse, which would already recurse into the elements. A returned value
        // is the reason for refusing, and no value means that parsing may go on.
        if (const std::optional<std::string> refused = Util::CheckXmlText(text, kElementLimits))
            return Note("Layout " + where + " is refused: " + *refused);
        document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
        if (!document.Error())
            return true;
        return Note("Layout " + where + " is not XML: " + document.ErrorDesc() + " at line " +
                    std::to_string(document.ErrorRow()));
    }

    bool ReadDocument(const TiXmlDocument& document, const FolderPath& overrideFolder,
                      Vuzizi::DesignInterface* target)
    {
        const TiXmlElement* root = document.FirstChildElement();
        if (!root)
            return Note("Layout document without an element");
        // The root's name doubles as the format's version mark, and a document with another name
        // is refused as a whole.
        if (root->ValueStr() != LayoutFile::DocumentType().StdString())
            return Note("Invalid document type: " + root->ValueStr());
        if (target && (!Attribute(*root, "X").empty() || !Attribute(*root, "Width").empty()))
            ApplyGeometry(*target, *root);
        // The nested layout goes first, so that this document's own children and properties are
        // applied over it. The object's own key is not asked for here: it may be the very key that
        // led to this document, which would then load itself again.
        LoadNestedLayout(target, *root, false, overrideFolder);
        for (const TiXmlElement* element = root->FirstChildElement(); element;
             element = element->NextSiblingElement()) {
            const std::string& kind = element->ValueStr();
            if (kind == "Child" || kind == "NewChild") {
                ReadObject(target, *element, overrideFolder);
            } else if (kind == "Property") {
                // Without a target the document describes the frame's top-level windows, and there
                // is no object that could take a property.
                if (target) {
                    PropertySerializer::PendingChangeNotification change = ReadProperty(*target, *element);
                    // The root's properties are notified one by one in file order, unlike those in
                    // ReadObject, which are gathered and sorted first.
                    change.Release();
                }
            } else {
                Note("Unknown element \"" + kind + "\"");
            }
        }
        return true;
    }

    void ReadObject(Vuzizi::DesignInterface* parent, const TiXmlElement& element, const FolderPath& overrideFolder)
    {
        // By the time this returns, the object is placed and its nested layout is loaded, so the
        // children and properties read below win over those of the nested file.
        Vuzizi::DesignInterface* object = ResolveObject(parent, element, overrideFolder);
        if (!object)
            return;
        // Properties are held back until the loop is over, so they are set after the children are
        // in place, even if the file lists them first.
        std::vector<const TiXmlElement*> properties;
        for (const TiXmlElement* sub = element.FirstChildElement(); sub; sub = sub->NextSiblingElement()) {
            const std::string& kind = sub->ValueStr();
            if (kind == "Child" || kind == "NewChild")
                ReadObject(object, *sub, overrideFolder);
            else if (kind == "Property")
                properties.push_back(sub);
            else
                Note("Unknown element \"" + kind + "\"");
        }
        std::vector<PropertySerializer::PendingChangeNotification> changes;
        changes.reserve(properties.size());
        for (const TiXmlElement* property : properties)
            changes.push_back(ReadProperty(*object, *property));
        // Notified in the order the object declared its properties, whatever the file's order.
        std::stable_sort(changes.begin(), changes.end());
        // Released only when each property has been read, so that whoever is notified finds the
        // other values already set.
        for (PropertySerializer::PendingChangeNotification& change : changes)
            change.Release();
        // Children were notified inside their own ReadObject, so a parent hears of the finished
        // load after its children.
        object->NotifyLayoutLoaded();
    }

    Vuzizi::DesignInterface* ResolveObject(Vuzizi::DesignInterface* parent, const TiXmlElement& element,
                                           const FolderPath& overrideFolder)
    {
        // The name may also be the element's text, as in a Child element that holds just OK, but
        // only when that text is its first node.
        std::string name = Attribute(element, "Name");
        if (name.empty() && element.FirstChild() && element.FirstChild()->ToText())
            name = element.FirstChild()->ValueStr();
        if (name.empty()) {
            Note(element.ValueStr() + " without a name at line " + std::to_string(element.Row()));
            return nullptr;
        }
        Vuzizi::DesignInterface* object = nullptr;
        if (element.ValueStr() == "Child") {
            // With a parent only that parent is asked for the child; without one the name is
            // looked for among the frame's top-level windows, and the first match is taken.
            if (parent) {
                object = parent->FindChildByName(String(name));
            } else if (m_frame) {
                for (Window* window : m_frame->GetTopLevelWindows())
                    if (window && window->GetName() == String(name)) {
                        object = window->GetDesignInterface();
                        break;
                    }
            }
            if (!object) {
                Note("Child " + name + " not found");
                return nullptr;
            }
        } else {
            const std::string type = Attribute(element, "Type");
            Canvas* canvas = m_frame ? m_frame->GetCanvas() : nullptr;
            // An empty type or a frame without a canvas leaves the object null and ends in the
            // same note as a factory that creates nothing.
            if (!type.empty() && canvas)
                object = canvas->GetWindowFactory().Create(String(type), m_frame, parent, String(name));
            if (!object) {
                Note("Could not create child " + name + " of type " + type);
                return nullptr;
            }
            // A created object starts in mode 0; a Layout attribute on the same element turns that
            // into 2 in LoadNestedLayout.
            object->SetDynamicLayout(0);
        }
        const std::string hidden = Attribute(element, "Hidden");
        // Three cases: true hides the object and marks it, no attribute shows it again only if a
        // layout had hidden it, and another value such as false changes nothing. An object hidden
        // by other code therefore stays hidden.
        if (hidden == "true") {
            object->SetVisible(false);
            object->SetHiddenInLayout(true);
        } else if (hidden.empty() && object->IsHiddenInLayout()) {
            object->SetVisible(true);
            object->SetHiddenInLayout(false);
        }
        // One of the four attributes is enough, and one call does for all, since ApplyGeometry
        // reads the four itself.
        for (const char* attribute : {"X", "Y", "Width", "Height"})
            if (!Attribute(element, attribute).empty()) {
                ApplyGeometry(*object, element);
                break;
            }
        // A geometry change may show the object again.
        if (hidden == "true")
            object->SetVisible(false);
        LoadNestedLayout(object, element, true, overrideFolder);
        return object;
    }

    static void ApplyGeometry(Vuzizi::DesignInterface& object, const TiXmlElement& element)
    {
        Rect r = object.GetRect();
        // 64 bits: far edges of extreme values must not overflow before SetRect clamps nothing.
        long long left = r.left, right = r.right, top = r.top, bottom = r.bottom;
        // X alone moves the object and keeps its width. With left 10 and right 19, X 50 adds 40 to
        // right, giving 50 to 59.
        if (const std::string x = Attribute(element, "X"); !x.empty()) {
            right += ParseCoordinate(x) - left;
            left = ParseCoordinate(x);
        }
        if (const std::string y = Attribute(element, "Y"); !y.empty()) {
            bottom += ParseCoordinate(y) - top;
            top = ParseCoordinate(y);
        }
        // Must follow the X step, as it counts from the new left edge. Edges are inclusive: left
        // 50 and Width 30 give right 79, and Width 0 gives right 49, an empty rect.
        if (const std::string w = Attribute(element, "Width"); !w.empty())
            right = left + ParseCoordinate(w) - 1;
        if (const std::string h = Attribute(element, "Height"); !h.empty())
            bottom = top + ParseCoordinate(h) - 1;
        const auto clamp = [](long long v) {
            return static_cast<int>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
        };
        const Rect applied{clamp(left), clamp(right), clamp(top), clamp(bottom)};
        object.SetRect(applied);
        object.SetLayoutRect(Rect{0, applied.right - applied.left, 0, applied.bottom - applied.top});
    }

    bool LoadNestedLayout(Vuzizi::DesignInterface* object, const TiXmlElement& element, bool ownKey,
                          const FolderPath& overrideFolder)
    {
        if (!object)
            return false;
        // The attribute goes before the object's own key. The own key is used only for an object
        // that is not saved in the layout, because Writer puts the key of a saved one into the
        // attribute.
        String key(Attribute(element, "Layout"));
        const bool fromAttribute = !key.IsEmpty();
        if (!fromAttribute && ownKey && !object->IsSavedInLayout())
            if (const std::optional<String> own = object->GetLayoutKey())
                key = *own;
        if (key.IsEmpty())
            return false;
        // Checked before the key becomes part of a path, whether it came from the file or from the
        // object.
        if (!LayoutFile::IsAcceptableKey(key))
            return Note("Layout key \"" + key.StdString() + "\" leaves the layout folder");
        // The result is not looked at: a nested layout that fails leaves its notes, and the key is
        // still stored below, so saving later keeps the reference. The call stays in this Reader
        // because a new one would start with an empty chain and miss cycles.
        LoadFromFolderOrArchive(overrideFolder, RelativePathOfKey(m_frame, key).StdString(), object);
        if (fromAttribute) {
            object->SetDynamicLayout(2);
            object->SetLayoutKey(key);
        }
        return true;
    }

    // Sets the value at once but hands the notification back, and the caller decides when to
    // release it. An empty change comes back when nothing could be tried.
    PropertySerializer::PendingChangeNotification ReadProperty(Vuzizi::DesignInterface& object,
                                                               const TiXmlElement& element)
    {
        Util::PropertyHolder* holder = object.GetPropertyHolder();
        Canvas* canvas = m_frame ? m_frame->GetCanvas() : nullptr;
        const String name(Attribute(element, "Name"));
        const String type(Attribute(element, "Type"));
        // Without a holder or a canvas the property is skipped with no note.
        if (!holder || !canvas)
            return {};
        if (name.IsEmpty() || type.IsEmpty()) {
            Note("Property without a name or type at line " + std::to_string(element.Row()));
            return {};
        }
        const String written(Attribute(element, "Value"));
        // A value the style sheet cannot resolve is used as it was written.
        String resolved = written;
        if (const std::shared_ptr<Util::StyleSheet>& sheet = canvas->GetStyleSheet())
            if (const auto value = sheet->ResolveValue(written); value.valid)
                resolved = value.value;
        PropertySerializer& serializer = canvas->GetPropertySerializer();
        PropertySerializer::PendingChangeNotification change =
            serializer.DeserializeProperty(*holder, name, type, resolved);
        // An unregistered type and a value that could not be set get different notes; in both
        // cases the style sheet steps below are skipped.
        if (!change.IsValid()) {
            if (!serializer.IsTypeRegistered(type))
                Note("Unhandled property type \"" + type.StdString() + "\"");
            else
                Note("Property " + name.StdString() + " of " + object.GetIdentifier().StdString() +
                     " not set from \"" + resolved.StdString() + "\"");
            return change;
        }
        // Written back as the reference, not its value.
        if (!(resolved == written))
            holder->SetStyleSheetVariable(name, written);
        // A Class value may name several classes. Runs of blanks shrink to one space and leading
        // ones vanish, so a tab, a, two blanks, b and a blank become "a b " with one space at the
        // end.
        if (name == "Class") {
            std::string classes;
            for (char c : resolved.StdString()) {
                if (!IsBlank(c))
                    classes += c;
                else if (!classes.empty() && classes.back() != ' ')
                    classes += ' ';
            }
            std::size_t start = 0;
            while (start < classes.size()) {
                // The last name has no space after it; find then gives npos, which min turns into
                // the length. For "a b" the parts are 0 to 1 and 2 to 3, and start 4 ends the
                // loop.
                const std::size_t end = std::min(classes.find(' ', start), classes.size());
                holder->ApplyStyleSheetClass(String(classes.substr(start, end - start)));
                start = end + 1;
            }
        }
        return change;
    }

    // Returns false in every case, so that a caller can note a problem and give up in one
    // statement. Without a list the text is dropped.
    bool Note(const std::string& text)
    {
        if (m_diagnostics)
            m_diagnostics->emplace_back(text);
        return false;
    }

    // May be null; then no canvas is at hand, so nothing can be created and no property is set.
    Frame* m_frame;
    LayoutFile::Diagnostics* m_diagnostics;
    // Open layouts, outermost first. One read from the override folder adds two entries, its
    // relative path and its full path, and both count towards kMaxNesting.
    std::vector<std::string> m_chain;
};

// ---- writing

void WriteGeometry(Vuzizi::DesignInterface& object, TiXmlElement& element, const LayoutSaveOptions& flags)
{
    // Edges are inclusive, so left 50 and right 79 are written as Width 30, which ApplyGeometry
    // turns back into 79. The sum runs in 64 bits because the span of extreme edges does not fit
    // an int.
    const Rect r = object.GetRect();
    if (flags.x)
        element.SetAttribute("X", r.left);
    if (flags.y)
        element.SetAttribute("Y", r.top);
    if (flags.width)
        element.SetAttribute("Width", std::to_string(static_cast<long long>(r.right) - r.left + 1));
    if (flags.height)
        element.SetAttribute("Height", std::to_string(static_cast<long long>(r.bottom) - r.top + 1));
}

// The values are given by position, so their order has to match the members of LayoutSaveOptions.
LayoutSaveOptions OwnFlags(Vuzizi::DesignInterface& object)
{
    return {object.ShouldSaveXPosition(), object.ShouldSaveYPosition(), object.ShouldSaveWidth(),
            object.ShouldSaveHeight(), object.ShouldSaveProperties()};
}

void WriteProperties(Vuzizi::DesignInterface& object, TiXmlElement& element)
{
    Util::PropertyHolder* holder = object.GetPropertyHolder();
    Frame* frame = object.GetFrame();
    if (!holder || !frame || !frame->GetCanvas())
        return;
    std::vector<PropertySerializer::SerializedProperty> list;
    frame->GetCanvas()->GetPropertySerializer().SerializeProperties(*holder, list);
    // Sorting by name keeps the file the same whatever order the serializer delivers; entries of
    // equal name keep their order.
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        return std::get<0>(a).StdString() < std::get<0>(b).StdString();
    });
    for (const auto& [name, type, value] : list) {
        // ReadProperty would turn such an entry down with a note, so it is not written.
        if (name.IsEmpty() || type.IsEmpty())
            continue;
        TiXmlElement property("Property");
        property.SetAttribute("Name", name.StdString());
        property.SetAttribute("Type", type.StdString());
        property.SetAttribute("Value", value.StdString());
        element.InsertEndChild(property);
    }
}

// Keeps references to the folder and the canvas, so both must outlive it; Save creates one as a
// local for a single document.
class Writer {
public:
    Writer(const FolderPath& baseFolder, Canvas& canvas) : m_baseFolder(baseFolder), m_canvas(canvas) {}

    void WriteObject(Vuzizi::DesignInterface& object, TiXmlElement& parent)
    {
        const int mode = object.GetDynamicLayout();
        TiXmlElement* element = nullptr;
        // Modes above 2 that no layout created get a bare Child element with just the name, which
        // can still carry children or a Layout attribute.
        if (mode <= 2 || object.IsCreatedByLayout()) {
            element = WriteObjectElement(object, parent);
            if (!element)
                return;
        } else {
            TiXmlElement child("Child");
            child.SetAttribute("Name", object.GetIdentifier().StdString());
            element = parent.InsertEndChild(child)->ToElement();
        }
        bool gotLayout = false;
        const std::optional<String> key = object.GetLayoutKey();
        if (!key || key->IsEmpty()) {
            // In modes 2 and 4 the children are not written when there is no key; in the other
            // modes they go into this same document.
            if (mode != 2 && mode != 4)
                for (Vuzizi::DesignInterface* child : object.GetChildren())
                    if (child && !child->IsExcludedFromLayout())
                        WriteObject(*child, *element);
        } else if (LayoutFile::IsAcceptableKey(*key)) {
            // The children of an object with a key go into that key's own file. The flags are all
            // false, because the object's geometry and properties, where they are saved, belong to
            // the element in the outer file.
            LayoutFile::Save(m_baseFolder, RelativePathOfKey(object.GetFrame(), *key), object.GetFrame(), &object,
                             {false, false, false, false, false});
            // Only then does the outer file name the key. For other objects the reader asks the
            // object itself, in LoadNestedLayout.
            if (object.IsSavedInLayout()) {
                element->SetAttribute("Layout", key->StdString());
                gotLayout = true;
            }
        }
        // A found child that carries nothing the reader would use is left out.
        if (element->ValueStr() == "Child" && Attribute(*element, "X").empty() &&
            Attribute(*element, "Width").empty() && !gotLayout && !element->FirstChildElement())
            parent.RemoveChild(element);
    }

private:
    TiXmlElement* WriteObjectElement(Vuzizi::DesignInterface& object, TiXmlElement& parent)
    {
        const bool created = object.IsCreatedByLayout();
        // InsertEndChild stores a copy and returns it, so changes have to go through the returned
        // pointer, which the document owns.
        TiXmlElement* element = parent.InsertEndChild(TiXmlElement(created ? "NewChild" : "Child"))->ToElement();
        element->SetAttribute("Name", object.GetIdentifier().StdString());
        if (created) {
            // The factory's name for the type is what ResolveObject later hands back to the
            // factory to create the object anew.
            const std::optional<String> type = m_canvas.GetWindowFactory().GetTypeName(&object);
            if (!type)
                return nullptr;
            element->SetAttribute("Type", type->StdString());
        }
        const LayoutSaveOptions flags = OwnFlags(object);
        // Mode 4 leaves the geometry out whatever the flags say.
        if (object.GetDynamicLayout() != 4)
            WriteGeometry(object, *element, flags);
        if (object.IsHiddenInLayout())
            element->SetAttribute("Hidden", "true");
        if (flags.properties)
            WriteProperties(object, *element);
        return element;
    }

    const FolderPath& m_baseFolder;
    Canvas& m_canvas;
};

} // namespace

// Written as the root element's name by Save and compared by ReadDocument, so changing it makes
// files saved before unreadable.
LayoutFile::String LayoutFile::DocumentType() { return String("XqCanvasLayout-1"); }

bool LayoutFile::IsAcceptableKey(const String& key)
{
    const std::string& text = key.StdString();
    // A key becomes a single file name: Main passes, a/b and a lone dot do not. The length 2 is
    // needed, since the literal would otherwise end before its null character and that would not
    // be searched for.
    return Util::IsSafeResourcePath(text) && text != "." && text.find_first_of(std::string_view("/\0", 2)) == std::string::npos;
}

bool LayoutFile::Load(const FolderPath& overrideFolder, const String& relativePath, Frame* frame,
                      Vuzizi::DesignInterface* target, Diagnostics* diagnostics)
{
    // Adds only the notification to LoadFromFolderOrArchive. Nested layouts go through Reader
    // directly, so their objects are notified once, by ReadObject, and not a second time here.
    if (!LoadFromFolderOrArchive(overrideFolder, relativePath, frame, target, diagnostics))
        return false;
    if (target)
        target->NotifyLayoutLoaded();
    return true;
}

bool LayoutFile::LoadFromPath(const String& path, Frame* frame, Vuzizi::DesignInterface* target,
                              Diagnostics* diagnostics)
{
    if (!ReadFile(path, frame, target, diagnostics))
        return false;
    if (target)
        target->NotifyLayoutLoaded();
    return true;
}

bool LayoutFile::LoadFromFolderOrArchive(const FolderPath& overrideFolder, const String& relativePath, Frame* frame,
                                         Vuzizi::DesignInterface* target, Diagnostics* diagnostics)
{
    // Each call gets a new Reader, so a load starts with an empty chain.
    return Reader(frame, diagnostics).LoadFromFolderOrArchive(overrideFolder, relativePath.StdString(), target);
}

bool LayoutFile::ReadFile(const String& path, Frame* frame, Vuzizi::DesignInterface* target,
                          Diagnostics* diagnostics)
{
    return Reader(frame, diagnostics).ReadFile(path.StdString(), target);
}

bool LayoutFile::Save(const FolderPath& baseFolder, const String& relativePath, Frame* frame,
                      Vuzizi::DesignInterface* root, const LayoutSaveOptions& flags)
{
    Canvas* canvas = frame ? frame->GetCanvas() : nullptr;
    // The canvas is needed for the factory and the serializer, and the folder must have text
    // because its last character is looked at below.
    if (!canvas || baseFolder.IsEmpty() || !Util::IsSafeResourcePath(relativePath.StdString()))
        return false;
    TiXmlDocument document;
    document.InsertEndChild(TiXmlDeclaration("1.0", "", "yes"));
    TiXmlElement* top = document.InsertEndChild(TiXmlElement(DocumentType().StdString()))->ToElement();
    std::vector<Vuzizi::DesignInterface*> objects;
    if (root) {
        // A root in mode 2 writes neither geometry nor properties, whatever the flags allow.
        if (root->GetDynamicLayout() != 2) {
            WriteGeometry(*root, *top, flags);
            if (flags.properties)
                WriteProperties(*root, *top);
        }
        // The root's children are written and not the root itself: WriteObject would find the
        // root's key and call Save for it again without end.
        objects = root->GetChildren();
    } else {
        // A null window stays in the list as null and is skipped by the loop below.
        for (Window* window : frame->GetTopLevelWindows())
            objects.push_back(window ? window->GetDesignInterface() : nullptr);
    }
    // Files of nested keys are written during this loop, before the outer one. Their results are
    // not passed on, so the value returned speaks for this file alone.
    Writer writer(baseFolder, *canvas);
    for (Vuzizi::DesignInterface* object : objects)
        if (object && !object->IsExcludedFromLayout())
            writer.WriteObject(*object, *top);

    TiXmlPrinter printer;
    printer.SetIndent("    ");
    // The format's line ends, whatever the platform's.
    printer.SetLineBreak("\r\n");
    // The whole text is made in memory first, so the file is replaced in one call with the
    // finished document.
    document.Accept(&printer);
    const std::string text = printer.Str();
    std::string folder = baseFolder.GetString().StdString();
    if (folder.back() != '/')
        folder += '/';
    const FilePath path{String(folder + relativePath.StdString())};
    return static_cast<bool>(Util::File::ReplaceWholeFile(path, text.data(), text.size()));
}

} // namespace UI
