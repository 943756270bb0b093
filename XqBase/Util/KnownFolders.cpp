// Known folders of FolderPath, from the XDG conventions.
#include "platform/shell/KnownFolders.h"

#include "XqBase/Util/FolderPath.h"

using XqCore::Private::String;

namespace {

FolderPath FolderOr(const std::optional<std::string>& folder, const char* fallback)
{
    return FolderPath(String(folder ? *folder : std::string(fallback)));
}

FolderPath ExistingUserFolder(const char* xdgName, const char* homeChild)
{
    if (auto folder = XqPlatform::UserFolder(xdgName))
        return FolderPath(String(*folder));
    if (auto home = XqPlatform::HomeFolder()) {
        FolderPath candidate(String(*home + "/" + homeChild + "/"));
        if (candidate.Exists())
            return candidate;
    }
    return {};
}

std::string FolderOfFile(const std::optional<std::string>& file)
{
    if (!file)
        return "./";
    auto slash = file->rfind('/');
    if (slash == std::string::npos)
        return "./";
    return file->substr(0, slash + 1);
}

} // namespace

// Local (1): data that stays on this machine, under $XDG_DATA_HOME; any other value: the user's
// settings-like data under $XDG_CONFIG_HOME. Empty when no home folder is known: a shared folder
// would let another user create our files first.
FolderPath FolderPath::GetAppDataFolder(int local)
{
    auto folder = local == 1 ? XqPlatform::DataHomeFolder() : XqPlatform::ConfigHomeFolder();
    if (!folder)
        return {};
    return FolderPath(String(*folder));
}

FolderPath FolderPath::GetCommonAppDataFolder()
{
    return FolderOr(XqPlatform::SharedDataFolder(), "/usr/local/share");
}
FolderPath FolderPath::GetProgramFilesFolder()
{
    return FolderOr(XqPlatform::ProgramsFolder(), "/usr/lib");
}
FolderPath FolderPath::GetDocumentsFolder()
{
    return ExistingUserFolder("DOCUMENTS", "Documents");
}
FolderPath FolderPath::GetDesktopFolder()
{
    return ExistingUserFolder("DESKTOP", "Desktop");
}
FolderPath FolderPath::GetPublicDocumentsFolder()
{
    return ExistingUserFolder("PUBLICSHARE", "Public");
}

std::vector<FolderPath> FolderPath::GetFontFolders()
{
    std::vector<FolderPath> folders;
    for (const auto& folder : XqPlatform::FontFolders())
        folders.emplace_back(String(folder));
    if (folders.empty())
        folders.emplace_back("/usr/share/fonts");
    return folders;
}

FolderPath FolderPath::GetTempFolder()
{
    auto folder = XqPlatform::TemporaryFolder();
    return folder ? FolderPath(String(*folder)) : FolderPath();
}

// Linux has no system or Windows folder; these answer with the fixed folders of the libraries and
// of the root.
String FolderPath::GetSystemFolderText()
{
    return String("/usr/lib");
}
String FolderPath::GetWindowsFolderText()
{
    return String("/");
}
FolderPath FolderPath::GetSystemDriveRoot()
{
    return FolderPath(String("/"));
}

String FolderPath::GetModuleFolderText(ModuleHandle module)
{
    if (module == nullptr)
        return String(FolderOfFile(XqPlatform::ProgramFile()));
    return String(FolderOfFile(XqPlatform::ModuleFileOfAddress(module)));
}

String FolderPath::GetLibraryFolderText()
{
    static const int anchor = 0;
    return String(FolderOfFile(XqPlatform::ModuleFileOfAddress(&anchor)));
}
