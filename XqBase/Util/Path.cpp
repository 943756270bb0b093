/*
 * Opens help documents through a caller-supplied or default opener, and derives file system names
 * that do not collide. GetModuleUniqueFolder turns the path of the running module into a checksum
 * that names a folder, so modules at different paths normally get separate ones.
 * MakeUniqueFilePath instead tries pseudo-random names until one can be created exclusively.
 */
#include "XqBase/Util/Path.h"

#include "XqBase/Util/Shell.h"
#include "XqBase/common/OwnModule.h"
#include "platform/tempfile/ExclusiveFile.h"

#include <boost/crc.hpp>
#include <fmt/format.h>

#include <ctime>

namespace Util {

using XqCore::Private::String;

namespace {

// Only the text is lowered, so the suffix must be given in lower case.
bool EndsWithLower(const String& text, const char* suffix)
{
    return text.ToLower().EndsWith(String(suffix), true);
}

// Escapes blanks only: "a b" becomes "a%20b", and a "#" passes through to start the fragment.
String ReplaceBlanks(const String& url)
{
    std::string out;
    for (char c : url.StdString()) {
        if (c == ' ') {
            out += "%20";
        } else {
            out += c;
        }
    }
    return String(out);
}

// The module that holds this code, computed once.
const String& ThisModulePathText()
{
    static const String path = [] {
        String text = GetOwnModulePath();
        // Normalised, without a trailing '/'.
        return text.empty() ? text : FilePath(text).GetString();
    }();
    return path;
}

} // namespace

bool OpenHelpFile(const FilePath& helpFile, std::optional<uint32_t> topic, uint32_t count,
                  const HelpTopicAnchor* table, const std::function<bool(const String&)>& opener)
{
    const String native = helpFile.ToNativeString();
    if (EndsWithLower(native, ".html") || EndsWithLower(native, ".htm")) {
        String anchor;
        // The first entry with the topic wins. Without a topic, a table or a match the anchor
        // stays empty and the page opens without a fragment.
        if (topic && table) {
            for (uint32_t i = 0; i < count; ++i) {
                if (table[i].topic == *topic) {
                    anchor = String(table[i].anchor ? table[i].anchor : "");
                    break;
                }
            }
        }
        // The anchor is appended to the URL, not escaped into the file name, so it stays a fragment.
        return opener(ReplaceBlanks(FilePath(native).ToFileURL() + anchor));
    }
    if (EndsWithLower(native, ".pdf")) {
        return opener(FilePath(native).ToNativeString());
    }
    // Compiled HTML Help has no viewer here: as when HTML Help opens no window.
    return false;
}

bool OpenHelpFile(const FilePath& helpFile, std::optional<uint32_t> topic, uint32_t count,
                  const HelpTopicAnchor* table)
{
    return OpenHelpFile(helpFile, topic, count, table,
                        [](const String& target) { return OpenURLOrFile(target); });
}

// Leading zeros are not padded, so the length varies; empty text gives "0".
String GetTextChecksumName(std::string_view text)
{
    boost::crc_32_type crc;
    crc.process_bytes(text.data(), text.size());
    return String(fmt::format("{:x}", crc.checksum()));
}

FolderPath GetModuleUniqueFolder(std::string_view name)
{
    const String& module = ThisModulePathText();
    const FolderPath data = FolderPath::GetAppDataFolder(1);
    if (data.IsEmpty()) {
        return {};
    }
    const FolderPath folder = data.AppendFolder(String(name))
                                  .AppendFolder("BinaryUniqueDirectories")
                                  .AppendFolder(GetTextChecksumName(module.View()));
    if (!folder.Exists()) {
        (void)folder.Create(true);
    }
    return folder;
}

// Success leaves an empty file on disk, which belongs to the caller. The unnamed flag has no
// effect.
FilePath MakeUniqueFilePath(const FilePath& templatePath, bool)
{
    if (templatePath.IsEmpty()) {
        return FilePath();
    }
    // Calls within the same second start from the same state and try the same names; the exclusive
    // creation makes the later one move on.
    uint32_t state = static_cast<uint32_t>(std::time(nullptr));
    const FolderPath folder = templatePath.GetFolder();
    const String base = templatePath.GetBaseName();
    const String extension = templatePath.GetExtension();
    for (int attempt = 0; attempt < 256; ++attempt) {
        state = state * 214013u + 2531011u;
        // Takes 15 bits from the upper half, where this kind of generator varies better. A new
        // state of 2531011 gives 38, which is 26 in hexadecimal.
        const uint32_t r = (state >> 16) & 0x7FFF;
        const String name = String("%1%2.%3").Arg(base).Arg(String::NumberUInt(r, 16)).Arg(extension);
        const FilePath candidate = folder.Append(name);
        const int error = XqPlatform::CreateExclusivePrivateFile(candidate.ToNativeString().StdString());
        if (error == 0) {
            return candidate;
        }
        // Only a taken name is worth another attempt; other errors, such as a missing folder, end
        // the search at once.
        if (error != XqPlatform::AlreadyExistsError()) {
            return FilePath();
        }
    }
    return FilePath();
}

} // namespace Util
