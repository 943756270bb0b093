#pragma once

#include "XqBase/Util/FilePath.h"
#include "XqBase/Util/FolderPath.h"
#include "XqBase/common/String.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace Util {

// One entry of a help topic table: the text appended to an HTML help page's URL to reach the topic
// (it carries its own "#"); may be empty.
struct HelpTopicAnchor {
    uint32_t topic;
    const char* anchor;
};

// Opens the help document: an HTML page (".html", ".htm") at the topic's anchor, a PDF document, or a
// compiled help file (which Linux cannot show: false). True when the opener was started. UI thread.
bool OpenHelpFile(const FilePath& helpFile, std::optional<uint32_t> topic, uint32_t count,
                  const HelpTopicAnchor* table);
// The same with the opener of URLs and files given (Util::OpenURLOrFile above).
bool OpenHelpFile(const FilePath& helpFile, std::optional<uint32_t> topic, uint32_t count,
                  const HelpTopicAnchor* table,
                  const std::function<bool(const XqCore::Private::String&)>& opener);

// <XDG data folder>/<name>/BinaryUniqueDirectories/<checksum name of this module's path>, created when
// missing (a failure to create it is not reported); empty when no data folder is known. Any thread.
FolderPath GetModuleUniqueFolder(std::string_view name);

// CRC-32 (IEEE 802.3, as zlib computes it) of the bytes in lower-case hexadecimal, no leading zeros.
XqCore::Private::String GetTextChecksumName(std::string_view text);

// A new, empty file beside the template, named base name + 1 to 4 upper-case hexadecimal digits +
// "." + extension, created exclusively with mode 0600 so that the name is reserved, not just tested.
// Existing files are never removed, whatever `removeExisting` says. Empty when 256 candidates were
// taken, the folder cannot hold the file, or the template is empty. Any thread.
FilePath MakeUniqueFilePath(const FilePath& templatePath, bool removeExisting);

// The source tree this file was built from, or an empty folder when the build-time location does not
// end in the expected layout. Defined for test programs only (XqBase_Util_SourceRoot): the shipped
// modules hold no path of the build machine.
FolderPath GetSourceRootFolder();

} // namespace Util
