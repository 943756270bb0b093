#pragma once

#include "XqBase/Util/FolderPath.h"

namespace Vuzizi {
class DesignInterface;
}

namespace UI {

class Frame;

// What the layout writer saves of the object it is asked to save.
struct LayoutSaveOptions {
    bool x = true;
    bool y = true;
    bool width = true;
    bool height = true;
    bool properties = true;
};

// The layout reader and writer, which the layout layer installs: one loader reads a layout file
// from disk, the other tries the override folder and then the embedded archive; both build the
// elements under `root` and answer whether that worked. Save writes the folder's file at the
// relative path. UI thread.
class LayoutLoader {
public:
    virtual ~LayoutLoader() = default;
    virtual bool LoadFile(const XqCore::Private::String& path, Frame* frame,
                          Vuzizi::DesignInterface* root) = 0;
    virtual bool Load(const FolderPath& overrideFolder, const XqCore::Private::String& relativePath,
                      Frame* frame, Vuzizi::DesignInterface* root) = 0;
    virtual bool Save(const FolderPath& folder, const XqCore::Private::String& relativePath, Frame* frame,
                      Vuzizi::DesignInterface* root, const LayoutSaveOptions& options) = 0;
};

// Null removes it; without a reader no layout loads. UI thread, at start-up.
void SetLayoutLoader(LayoutLoader* loader);
LayoutLoader* GetLayoutLoader();

// Loads the layout at `relativePath` from the override folder when one is given and holds it, else
// through the reader's general loader; a root is told once a layout is in. A path that would leave
// the override folder is not looked up there.
bool LoadLayoutFromOverrideOrArchive(const FolderPath& overrideFolder,
                                     const XqCore::Private::String& relativePath, Frame* frame,
                                     Vuzizi::DesignInterface* root);
bool LoadLayoutFromFile(const XqCore::Private::String& path, Frame* frame, Vuzizi::DesignInterface* root);
// False without a writer or for a path that leaves the folder.
bool SaveLayoutFile(const FolderPath& folder, const XqCore::Private::String& relativePath, Frame* frame,
                    Vuzizi::DesignInterface* root, const LayoutSaveOptions& options);

} // namespace UI
