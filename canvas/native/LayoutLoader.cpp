#include "canvas/native/LayoutLoader.h"

#include "canvas/core/DesignInterface.h"

#include <string_view>

namespace UI {

namespace {

LayoutLoader*& Installed()
{
    static LayoutLoader* loader = nullptr;
    return loader;
}

// Layout keys come from layout files: they must name a file below the folder.
bool StaysInside(std::string_view key)
{
    if (key.empty() || key.front() == '/' || key.find('\\') != std::string_view::npos)
        return false;
    std::size_t start = 0;
    while (start <= key.size()) {
        const std::size_t end = std::min(key.find('/', start), key.size());
        if (key.substr(start, end - start) == "..")
            return false;
        start = end + 1;
    }
    return true;
}

bool Loaded(bool ok, Vuzizi::DesignInterface* root)
{
    if (ok && root)
        root->NotifyLayoutLoaded();
    return ok;
}

} // namespace

void SetLayoutLoader(LayoutLoader* loader) { Installed() = loader; }
LayoutLoader* GetLayoutLoader() { return Installed(); }

bool LoadLayoutFromOverrideOrArchive(const FolderPath& overrideFolder, const XqCore::Private::String& key,
                                     Frame* frame, Vuzizi::DesignInterface* root)
{
    LayoutLoader* loader = Installed();
    if (!loader)
        return false;
    bool ok = false;
    if (!overrideFolder.IsEmpty() && (key.Length() == 0 || StaysInside(key.StdString()))) {
        std::string folder = overrideFolder.GetString().StdString();
        if (FilePath::IsRelative(XqCore::Private::String(folder)))
            folder = FilePath::GetCurrentFolderText().StdString() + "/" + folder;
        const XqCore::Private::String path = FilePath(XqCore::Private::String(folder + key.StdString())).GetString();
        ok = loader->LoadFile(path, frame, root);
    }
    if (!ok)
        ok = loader->Load(overrideFolder, key, frame, root);
    return Loaded(ok, root);
}

bool LoadLayoutFromFile(const XqCore::Private::String& path, Frame* frame, Vuzizi::DesignInterface* root)
{
    LayoutLoader* loader = Installed();
    return Loaded(loader && loader->LoadFile(path, frame, root), root);
}

} // namespace UI
