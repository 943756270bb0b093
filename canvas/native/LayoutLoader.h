#pragma once

#include "XqBase/Util/FolderPath.h"

namespace Vuzizi {
class DesignInterface;
}

namespace UI {

class Frame;

// The layout reader, which the layout layer installs: one loader reads a layout file from disk,
// the other tries the override folder and then the embedded archive. Both build the elements
// under `root` and answer whether that worked. UI thread.
class LayoutLoader {
public:
    virtual ~LayoutLoader() = default;
    virtual bool LoadFile(const XqCore::Private::String& path, Frame* frame, Vuzizi::DesignInterface* root) = 0;
    virtual bool Load(const FolderPath& overrideFolder, const XqCore::Private::String& key, Frame* frame,
                      Vuzizi::DesignInterface* root) = 0;
};

// Null removes it; without a reader no layout loads. UI thread, at start-up.
void SetLayoutLoader(LayoutLoader* loader);
LayoutLoader* GetLayoutLoader();

// Loads the layout `key` from the override folder when one is given and holds it, else through
// the reader's general loader; a root is told once a layout is in. A key that would leave the
// override folder is not looked up there.
bool LoadLayoutFromOverrideOrArchive(const FolderPath& overrideFolder, const XqCore::Private::String& key,
                                     Frame* frame, Vuzizi::DesignInterface* root);
bool LoadLayoutFromFile(const XqCore::Private::String& path, Frame* frame, Vuzizi::DesignInterface* root);

} // namespace UI
