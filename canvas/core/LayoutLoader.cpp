#include "canvas/core/LayoutLoader.h"

#include "XqBase/Util/ResourceManager.h"
#include "canvas/core/DesignInterface.h"

#include <string_view>

namespace UI {

namespace {

LayoutLoader*& Installed()
{
    static LayoutLoader* loader = nullptr;
    return loader;
}

bool Loaded(bool ok, Vuzizi::DesignInterface* root)
{
    if (ok && root)
        root->NotifyLayoutLoaded();
    return ok;
}

} // namespace

void SetLayoutLoader(LayoutLoader* loader)
{
    Installed() = loader;
}
LayoutLoader* GetLayoutLoader()
{
    return Installed();
}

bool LoadLayoutFromOverrideOrArchive(const FolderPath& overrideFolder,
                                     const XqCore::Private::String& relativePath, Frame* frame,
                                     Vuzizi::DesignInterface* root)
{
    LayoutLoader* loader = Installed();
    if (!loader)
        return false;
    bool ok = false;
    if (!overrideFolder.IsEmpty() &&
        (relativePath.IsEmpty() || Util::IsSafeResourcePath(relativePath.StdString()))) {
        std::string folder = overrideFolder.GetString().StdString();
        if (FilePath::IsRelative(XqCore::Private::String(folder)))
            folder = FilePath::GetCurrentFolderText().StdString() + "/" + folder;
        const XqCore::Private::String path =
            FilePath(XqCore::Private::String(folder + relativePath.StdString())).GetString();
        ok = loader->LoadFile(path, frame, root);
    }
    if (!ok)
        ok = loader->Load(overrideFolder, relativePath, frame, root);
    return Loaded(ok, root);
}

bool LoadLayoutFromFile(const XqCore::Private::String& path, Frame* frame, Vuzizi::DesignInterface* root)
{
    LayoutLoader* loader = Installed();
    return Loaded(loader && loader->LoadFile(path, frame, root), root);
}

bool SaveLayoutFile(const FolderPath& folder, const XqCore::Private::String& relativePath, Frame* frame,
                    Vuzizi::DesignInterface* root, const LayoutSaveOptions& options)
{
    LayoutLoader* loader = Installed();
    return loader && Util::IsSafeResourcePath(relativePath.StdString()) &&
           loader->Save(folder, relativePath, frame, root, options);
}

} // namespace UI
