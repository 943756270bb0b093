#pragma once

#include <optional>
#include <string>
#include <vector>

// The user's and the system's folders as the XDG Base Directory and user-dirs conventions name
// them. Stateless; any thread; reads the environment and ~/.config/user-dirs.dirs on each call.
// Results are absolute folder texts without a trailing '/', or nullopt when unknown.
namespace XqPlatform {

std::optional<std::string> HomeFolder();       // $HOME, else the password database's
std::optional<std::string> DataHomeFolder();   // $XDG_DATA_HOME or ~/.local/share
std::optional<std::string> ConfigHomeFolder(); // $XDG_CONFIG_HOME or ~/.config
std::optional<std::string> CacheHomeFolder();  // $XDG_CACHE_HOME or ~/.cache
std::optional<std::string> StateHomeFolder();  // $XDG_STATE_HOME or ~/.local/state
std::optional<std::string> SharedDataFolder(); // first of $XDG_DATA_DIRS or /usr/local/share
std::optional<std::string> ProgramsFolder();   // /usr/local/lib when present, else /usr/lib
std::vector<std::string> FontFolders();        // the user's and the system's font folders that exist

// A folder for temporary files that only this user can enter: $TMPDIR when it is such a folder,
// else our own folder in it; without $TMPDIR, $XDG_RUNTIME_DIR when it is ours with mode 0700, else
// our own folder in /tmp. Our own folder is made with mode 0700 when missing and checked for its
// owner; nullopt when none can be had. Creates a folder, unlike the queries above.
std::optional<std::string> TemporaryFolder();
// A folder as TemporaryFolder's for files too large for memory: $TMPDIR as there, else our own
// folder in /var/tmp, which lies on disk where $XDG_RUNTIME_DIR and often /tmp are held in memory;
// else TemporaryFolder(). Creates a folder.
std::optional<std::string> LargeTemporaryFolder();

// A user folder of ~/.config/user-dirs.dirs ("DOCUMENTS", "DESKTOP", ...), $XDG_<NAME>_DIR taking
// precedence; nullopt when neither names one. Only "$HOME/..." and absolute values are accepted.
std::optional<std::string> UserFolder(const std::string& name);

// The file of the loaded module (shared library or program) that holds `address`; nullopt when
// none does.
std::optional<std::string> ModuleFileOfAddress(const void* address);
// The file of the running program (/proc/self/exe).
std::optional<std::string> ProgramFile();

} // namespace XqPlatform
