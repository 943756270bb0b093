/*
 * Shows the folder dialog from the remembered folder, or from an empty path without a settings
 * store. The modal scope is a local, so it ends after the dialog returns or throws.
 */
#include "targets/ReferenceDialogs.h"

#include "XqBase/common/ConfigFileImpl.h"

namespace Referencing {

std::optional<std::string> ChooseReferenceFolder(ReferenceDialogs& dialogs, const std::string& title)
{
    const ModalDialogScope modal(dialogs);
    using XqCore::Private::String;
    XqCore::Private::ConfigFileImpl* settings = dialogs.GetSettings();
    const std::string start =
        settings ? settings->GetString(String(kLastReferenceDirectoryKey), String()).StdString()
                 : std::string();
    return dialogs.ShowFolderDialog(start, title);
}

} // namespace Referencing
