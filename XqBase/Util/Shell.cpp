/*
 * Hands web addresses, files and folders to the desktop's opener program. OpenURLOrFile sorts its
 * text into an accepted scheme, another scheme or a plain path, and what passes goes on to Open,
 * which starts the process. RevealInFileBrowser reduces its argument to a folder and ends in the
 * same Open, while IsWebAddress only inspects text. Nothing is kept between calls.
 */
#include "XqBase/Util/Shell.h"

#include "XqBase/Util/File.h"
#include "platform/shell/Process.h"

#include <string>

namespace Util {
namespace {

bool HasScheme(const std::string& text, const char* scheme)
{
    const std::string prefix = std::string(scheme) + ":";
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

// A slash before the colon ends the scan with false, so "/tmp/a:b" remains a path while "a:b"
// counts as a scheme.
bool HasAnyScheme(const std::string& text)
{
    // scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) ":"
    auto colon = text.find(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = text[i];
        const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!(alpha || (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))))
            return false;
    }
    return true;
}

bool Open(const std::string& target, std::function<void(bool)> ended)
{
    // A leading '-' would read as an option of the opener.
    if (target.empty() || target.front() == '-')
        return false;
    // An empty std::function throws when called, so it is never wrapped in the exit handler below.
    if (!ended)
        return XqPlatform::LaunchDetached(XqPlatform::OpenCommand(), {target});
    return XqPlatform::LaunchDetached(XqPlatform::OpenCommand(), {target},
                                      [ended = std::move(ended)](int status) { ended(status == 0); });
}

} // namespace

bool OpenURLOrFile(const String& target)
{
    return OpenURLOrFile(target, {});
}

bool OpenURLOrFile(const String& target, std::function<void(bool opened)> ended)
{
    const std::string& text = target.StdString();
    // An argument string ends at its first NUL, so the opener would see a shortened target.
    if (text.find('\0') != std::string::npos || text.find_first_of("\r\n") != std::string::npos)
        return false;
    if (HasScheme(text, "http") || HasScheme(text, "https") || HasScheme(text, "mailto") ||
        HasScheme(text, "file"))
        return Open(text, std::move(ended));
    if (HasAnyScheme(text))
        return false; // other schemes could start arbitrary handlers
    // A plain path: only an absolute path, and only of something that exists.
    if (text.empty() || text.front() != '/')
        return false;
    FilePath path(target);
    if (!File::Exists(path))
        return false;
    return Open(path.ToNativeString().StdString(), std::move(ended));
}

bool IsWebAddress(const String& address)
{
    const std::string& text = address.StdString();
    const std::size_t schemeEnd = HasScheme(text, "http") ? 4 : HasScheme(text, "https") ? 5 : 0;
    if (schemeEnd == 0 || text.compare(schemeEnd, 3, "://") != 0 || text.size() <= schemeEnd + 3)
        return false;
    for (const char c : text)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F)
            return false;
    return true;
}

void RevealInFileBrowser(const String& path)
{
    std::string target = path.StdString();
    if (FolderPath(path).Exists()) {
        target = FolderPath(path).ToNativeString().StdString();
    } else if (File::Exists(FilePath(path))) {
        target = FilePath(path).GetFolder().ToNativeString().StdString();
    } else {
        return; // nothing to show
    }
    // A failed start is not reported to the caller.
    Open(target, {});
}

} // namespace Util
