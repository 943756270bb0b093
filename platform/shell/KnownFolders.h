#pragma once

#include <optional>
#include <string>
#include <vector>

// The user's and the system's folders as the XDG Base Directory and user-dirs conventions name
// them. Stateless; any thread; reads the environment and ~/.config/user-dirs.dirs on each call.
// Results are absolute folder texts without a trailing '/', or nullopt when unknown.
namespace XqPlatform {

std::optional<std::string> HomeFolder();       // $HOME
std::optional<std::string> DataHomeFolder();   // $XDG_DATA_HOME or ~/.local/share
std::optional<std::string> ConfigHomeFolder(); // $XDG_CONFIG_HOME or ~/.config
std::optional<std::string> CacheHomeFolder();  // $XDG_CACHE_HOME or ~/.cache
std::optional<std::string> SharedDataFolder(); // first of $XDG_DATA_DIRS or /usr/local/share
std::optional<std::string> ProgramsFolder();   // /usr/local/lib when present, else /usr/lib
std::vector<std::string> FontFolders();        // the user's and the system's font folders that exist
std::string TemporaryFolder();                 // $TMPDIR when absolute, else /tmp

// A user folder of ~/.config/user-dirs.dirs ("DOCUMENTS", "DESKTOP", ...), $XDG_<NAME>_DIR taking
// precedence; nullopt when neither names one. Only "$HOME/..." and absolute values are accepted.
std::optional<std::string> UserFolder(const std::string& name);

// The file of the loaded module (shared library or program) that holds `address`; nullopt when
// none does.
std::optional<std::string> ModuleFileOfAddress(const void* address);
// The file of the running program (/proc/self/exe).
std::optional<std::string> ProgramFile();

} // namespace XqPlatform
