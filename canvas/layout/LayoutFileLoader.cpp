/*
 * Forwards each loader call to the matching static function of LayoutFile, with its arguments
 * passed on unchanged, and registers one shared instance as the process's layout loader.
 */
#include "canvas/layout/LayoutFileLoader.h"

#include "canvas/layout/LayoutFile.h"

namespace UI {

// The entry tells the root once the layout is in; these steps do not.
bool LayoutFileLoader::LoadFile(const XqCore::Private::String& path, Frame* frame, Vuzizi::DesignInterface* root)
{
    return LayoutFile::ReadFile(path, frame, root);
}

bool LayoutFileLoader::Load(const FolderPath& overrideFolder, const XqCore::Private::String& relativePath,
                            Frame* frame, Vuzizi::DesignInterface* root)
{
    return LayoutFile::LoadFromFolderOrArchive(overrideFolder, relativePath, frame, root);
}

bool LayoutFileLoader::Save(const FolderPath& folder, const XqCore::Private::String& relativePath, Frame* frame,
                            Vuzizi::DesignInterface* root, const LayoutSaveOptions& options)
{
    return LayoutFile::Save(folder, relativePath, frame, root, options);
}

void LayoutFileLoader::Install()
{
    // A function-local static outlives every caller, so the registered pointer stays valid, and a
    // repeated Install hands over the same object.
    static LayoutFileLoader loader;
    SetLayoutLoader(&loader);
}

} // namespace UI
