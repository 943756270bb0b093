#pragma once

#include "XqBase/Util/FolderPath.h"
#include "canvas/core/LayoutLoader.h"
#include "XqBase/common/String.h"

#include <vector>

namespace Vuzizi {
class DesignInterface;
}

namespace UI {

class Frame;

// Layout files: XML documents whose root element "XqCanvasLayout-1" stands for a target object (or
// a frame's top level when there is none) and holds `Child`, `NewChild` and `Property` elements.
// The reader finds or makes the objects the file names and applies geometry, visibility, nested
// layouts and properties; the writer saves a live tree back in the same form. Objects are reached
// only through their design interfaces; the frame's canvas supplies the layout folder, the class
// registry, the property serializer and the style sheet. UI thread only; no state between calls.
class LayoutFile {
public:
    using String = XqCore::Private::String;
    // One line per element that could not be applied, for developers; loads go on past them.
    using Diagnostics = std::vector<String>;

    static String DocumentType();

    // `relativePath` is "<layout folder>/<key>.layout". The file below a non-empty override folder
    // first (the layouts it names then come from the archive), else the resource manager's entry
    // (whose layouts are looked for in the override folder first). The target is told once the
    // layout is in. False when no document was found, it did not parse or is of another type.
    static bool Load(const FolderPath& overrideFolder, const String& relativePath, Frame* frame,
                     Vuzizi::DesignInterface* target, Diagnostics* diagnostics = nullptr);
    static bool LoadFromPath(const String& path, Frame* frame, Vuzizi::DesignInterface* target,
                             Diagnostics* diagnostics = nullptr);
    // The same steps without telling the target.
    static bool LoadFromFolderOrArchive(const FolderPath& overrideFolder, const String& relativePath, Frame* frame,
                                        Vuzizi::DesignInterface* target, Diagnostics* diagnostics = nullptr);
    static bool ReadFile(const String& path, Frame* frame, Vuzizi::DesignInterface* target,
                         Diagnostics* diagnostics = nullptr);

    // Writes "<base folder>/<relative path>" (through a temporary file that replaces it) and one
    // more file for every object below with a layout key of its own. The options say what is saved
    // of the root itself; the objects below decide for themselves. Null root: the frame's top
    // level. False when the file could not be written.
    static bool Save(const FolderPath& baseFolder, const String& relativePath, Frame* frame,
                     Vuzizi::DesignInterface* root, const LayoutSaveOptions& options);

    // A layout key from a file names a file in the layout folder itself: no separators, no "..".
    static bool IsAcceptableKey(const String& key);
};

} // namespace UI
