/*
 * Derives the forms of file and folder paths by text work alone, asking the platform only for the
 * home and current folders, so ".." is resolved without following symbolic links. The constructors
 * store the expanded text, a folder's with a closing '/', and the other forms are computed from it
 * on request. Two cleaners do most of that work: LexicallyNormal resolves "." and "..", while
 * NormalizedStd collapses separators and leaves exactly one '/' at the end. Comparisons also lower
 * the letter case, so their keys must not be used to open files.
 */
#include "XqBase/Util/FilePath.h"

#include "XqBase/Util/FolderPath.h"
#include "platform/shell/FileSystem.h"
#include "platform/shell/KnownFolders.h"

#include <string>
#include <vector>

using XqCore::Private::String;

namespace {

bool EndsWithSeparator(const std::string& text)
{
    return !text.empty() && text.back() == '/';
}

std::string StripTrailingSeparators(std::string text)
{
    // Text made of separators only ends up empty, so callers that need the root must test for it.
    while (EndsWithSeparator(text))
        text.pop_back();
    return text;
}

// Lexical normalisation with POSIX rules: a leading run of '/' is the root folder, runs of '/'
// count as one, "." is dropped, ".." removes the name before it (and is dropped at the root),
// a separator after the last name stays. The empty result is ".".
std::string LexicallyNormal(const std::string& text)
{
    if (text.empty())
        return {};
    const bool rooted = text.front() == '/';
    // The flag records whether a '/' followed the name, which keeps "a/b/" apart from "a/b" in the
    // result.
    struct Item {
        std::string name;
        bool separator;
    };
    std::vector<Item> out;
    std::size_t at = 0;
    while (at < text.size() && text[at] == '/')
        ++at;
    while (at < text.size()) {
        std::size_t end = text.find('/', at);
        const bool hasSeparator = end != std::string::npos;
        if (!hasSeparator)
            end = text.size();
        std::string name = text.substr(at, end - at);
        at = end;
        while (at < text.size() && text[at] == '/')
            ++at;
        if (name == ".")
            continue;
        if (name == "..") {
            // No name is left to remove: the ".." is dropped at the root but kept in a relative
            // text such as "../a".
            if (out.empty()) {
                if (rooted)
                    continue;
                out.push_back({name, hasSeparator});
            } else if (out.back().name == "..") {
                out.push_back({name, hasSeparator});
            } else {
                out.pop_back();
            }
            continue;
        }
        out.push_back({name, hasSeparator});
    }
    // A final ".." carries no separator, so "../" and ".." both give "..".
    if (!out.empty() && out.back().name == "..")
        out.back().separator = false;
    std::string result = rooted ? "/" : "";
    for (const auto& item : out) {
        result += item.name;
        if (item.separator)
            result += '/';
    }
    return result.empty() ? "." : result;
}

// Collapses separators and resolves "..", but leaves "." parts in place; callers that need those
// gone also run LexicallyNormal.
std::string NormalizeStd(const std::string& input)
{
    if (input.empty())
        return {};
    std::string text = input;
    // Trailing separators go; a text of separators only becomes "/".
    const bool allSeparators = text.find_first_not_of('/') == std::string::npos;
    if (allSeparators)
        return "/";
    text = StripTrailingSeparators(text);
    // Runs of separators count as one (on Linux a leading "//" names the root, too).
    std::string collapsed;
    for (char c : text)
        if (!(c == '/' && EndsWithSeparator(collapsed)))
            collapsed += c;
    // A leading '/' yields an empty first part: "/a/b" splits into "", "a" and "b", and joining
    // them restores the '/'.
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = collapsed.find('/', start);
        parts.push_back(collapsed.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    // Each ".." is erased together with the part before it, and the index steps back to the part
    // that followed, so runs of ".." work. With "/a/b/../c" the ".." at index 3 takes "b" along,
    // index 2 is then "c", and the result is "/a/c".
    for (std::size_t i = 1; i < parts.size();) {
        if (parts[i] == "..") {
            parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(i - 1),
                        parts.begin() + static_cast<std::ptrdiff_t>(i + 1));
            i = i - 1 == 0 ? 1 : i - 1;
            if (parts.empty())
                break;
            continue;
        }
        ++i;
    }
    std::string result;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i)
            result += '/';
        result += parts[i];
    }
    return result;
}

// The added '/' may double an existing one: the root becomes "//" and is cut back to "/". Empty
// text also comes out as "/", so callers must test for it where the difference matters.
std::string NormalizedStd(const std::string& text)
{
    std::string result = NormalizeStd(text) + "/";
    while (result.size() >= 2 && result.compare(result.size() - 2, 2, "//") == 0)
        result.pop_back();
    return result;
}

std::string LowerStd(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string FileNameStd(const std::string& text)
{
    std::string stripped = StripTrailingSeparators(text);
    auto slash = stripped.rfind('/');
    return slash == std::string::npos ? stripped : stripped.substr(slash + 1);
}

// Cleaned and normalised text without the trailing separator; "/" stays for the root.
std::string FileText(const std::string& stored)
{
    std::string text = NormalizedStd(LexicallyNormal(stored));
    // NormalizedStd leaves exactly one '/' at the end, so one pop is enough: "/a/./b//" becomes
    // "/a/b/" and then "/a/b".
    if (text.size() > 1)
        text.pop_back();
    return text;
}

} // namespace

FilePath::FilePath(const String& text)
{
    // Blank text leaves the path empty; spaces alone would otherwise be put behind the current
    // folder as a relative name.
    if (!IsBlank(text))
        m_text = ExpandHome(text);
}

bool FilePath::IsBlank(const String& text)
{
    for (char c : text.StdString())
        if (!(c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'))
            return false;
    return true;
}

bool FilePath::IsRelative(const String& text)
{
    return !text.View().empty() && text.View().front() != '/';
}

String FilePath::GetCurrentFolderText()
{
    auto folder = XqPlatform::GetCurrentFolder();
    // The fallback ends in '/' like the normal result, because ExpandHome appends the relative
    // text directly.
    if (!folder)
        return String("/");
    return String(*folder + "/");
}

String FilePath::ExpandHome(const String& input)
{
    std::string text = input.StdString();
    if (text == "~")
        text = "~/";
    // Only a "~" that stands alone or before '/' means the home folder; "~x/a" is treated as a
    // relative name. A home of "/" is replaced by empty text to avoid a double '/', and without a
    // known home "~/a" becomes "/a".
    if (text.rfind("~/", 0) == 0) {
        auto home = XqPlatform::HomeFolder();
        return String((home && *home != "/" ? *home : std::string()) + "/" + text.substr(2));
    }
    if (!text.empty() && text.front() != '/')
        return String(GetCurrentFolderText().StdString() + text);
    return String(text);
}

// Linux has no short names; the text is its own long name.
String FilePath::GetLongName(const String& text)
{
    return text;
}

String FilePath::CleanText(const String& text)
{
    return String(LexicallyNormal(text.StdString()));
}
String FilePath::NormalizeText(const String& text)
{
    return String(NormalizeStd(text.StdString()));
}
String FilePath::Normalized(const String& text)
{
    return String(NormalizedStd(text.StdString()));
}

String FilePath::ToForwardSlashes(const String& text)
{
    std::string out = text.StdString();
    for (char& c : out)
        if (c == '\\')
            c = '/';
    return String(out);
}

String FilePath::ToBackslashes(const String& text)
{
    std::string out = text.StdString();
    for (char& c : out)
        if (c == '/')
            c = '\\';
    return String(out);
}

// "/a/b/" gives "/a", "/a" gives "/", and a bare name gives ".", the folder it lies in.
String FilePath::GetFolderString(const String& input)
{
    std::string text = StripTrailingSeparators(input.StdString());
    auto slash = text.rfind('/');
    if (slash == std::string::npos)
        return String(".");
    if (slash == 0)
        return String("/");
    return String(text.substr(0, slash));
}

String FilePath::GetFileName(const String& text)
{
    return String(FileNameStd(text.StdString()));
}

// The last dot anywhere in the text counts, so callers pass a file name rather than a path:
// "a.tar.gz" gives "a.tar", but "x.y/b" would give "x".
String FilePath::RemoveExtension(const String& text)
{
    auto dot = text.StdString().rfind('.');
    return dot == std::string::npos ? text : String(text.StdString().substr(0, dot));
}

String FilePath::ExtensionOf(const String& text)
{
    auto dot = text.StdString().rfind('.');
    return dot == std::string::npos ? String() : String(text.StdString().substr(dot + 1));
}

String FilePath::ToLower(const String& text)
{
    return String(LowerStd(text.StdString()));
}

String FilePath::GetString() const
{
    if (m_text.empty())
        return {};
    return String(FileText(m_text.StdString()));
}

String FilePath::ToNativeString() const
{
    return GetString();
}

FolderPath FilePath::GetFolder() const
{
    // Without this test an empty path would yield ".", which expands to the current folder.
    if (m_text.empty())
        return {};
    return FolderPath(GetFolderString(m_text));
}

String FilePath::GetFileName() const
{
    return GetFileName(m_text);
}
String FilePath::GetBaseName() const
{
    return RemoveExtension(GetFileName());
}
String FilePath::GetExtension() const
{
    return ExtensionOf(GetFileName());
}

String FilePath::ToFileURL() const
{
    if (m_text.empty())
        return {};
    static const char* const hex = "0123456789ABCDEF";
    std::string url = "file://";
    // The byte must be unsigned, or values from 0x80 up could give negative indexes into the digit
    // table. A space (0x20) has the halves 2 and 0 and becomes "%20".
    for (unsigned char c : GetString().StdString()) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return String(url);
}

bool FilePath::operator==(const FilePath& other) const
{
    const auto& a = m_text.StdString();
    const auto& b = other.m_text.StdString();
    // The first comparison ignores letter case and repeated separators. Only when it fails are "."
    // parts resolved too, which makes "/a/./b" equal to "/a/b".
    auto lowA = LowerStd(NormalizedStd(a));
    auto lowB = LowerStd(NormalizedStd(b));
    if (String(lowA) == String(lowB))
        return true;
    return String(LowerStd(NormalizedStd(LexicallyNormal(lowA)))) ==
           String(LowerStd(NormalizedStd(LexicallyNormal(lowB))));
}

namespace {
// Ordering compares these keys, so letter case, "." parts and a trailing '/' do not affect it.
String FileKey(const String& text)
{
    return String(NormalizedStd(LowerStd(LexicallyNormal(text.StdString()))));
}
} // namespace

bool FilePath::operator<(const FilePath& other) const
{
    return FileKey(m_text) < FileKey(other.m_text);
}
bool FilePath::operator<=(const FilePath& other) const
{
    return String::LessOrEqual(FileKey(m_text), FileKey(other.m_text));
}

FolderPath::FolderPath(const String& text)
{
    if (FilePath::IsBlank(text))
        return;
    std::string stored = FilePath::ExpandHome(text).StdString();
    // The stored text of a folder that is not empty ends in '/', which lets Append and
    // AppendFolder add a name directly.
    if (!EndsWithSeparator(stored))
        stored += '/';
    m_text = String(stored);
}

String FolderPath::GetString() const
{
    return String(NormalizedStd(LexicallyNormal(m_text.StdString())));
}

String FolderPath::GetStringWithSlash() const
{
    std::string text = GetString().StdString();
    // The closing '/' is removed, except for the root: "/a/b/" gives "/a/b", and "/" stays.
    if (text.size() > 1)
        text.pop_back();
    return String(text);
}

String FolderPath::ToNativeString() const
{
    return GetString();
}

bool FolderPath::IsRoot() const
{
    if (m_text.empty())
        return true;
    return NormalizedStd(m_text.StdString()) == "/";
}

FolderPath FolderPath::GetParent() const
{
    // Going up from "/a/" gives "/" and then an empty path, so a walk through the parents can stop
    // there. Without the root test, GetFolderString would answer "." for "/", and that expands to
    // the current folder.
    if (m_text.empty() || IsRoot())
        return {};
    return FolderPath(FilePath::GetFolderString(m_text));
}

String FolderPath::GetName() const
{
    if (m_text.empty())
        return {};
    if (IsRoot())
        return IsRelative() ? String() : m_text;
    return FilePath::GetFileName(m_text);
}

String FolderPath::GetBaseName() const
{
    if (m_text.empty())
        return {};
    return FilePath::RemoveExtension(FilePath::GetFileName(m_text));
}

// With an empty folder the name stands alone, so the FilePath constructor expands it like any
// other relative text.
FilePath FolderPath::Append(const String& name) const
{
    return FilePath(m_text + name);
}
FolderPath FolderPath::AppendFolder(const String& name) const
{
    return FolderPath(m_text + name);
}

bool FolderPath::operator==(const FolderPath& other) const
{
    auto lowA = LowerStd(NormalizedStd(m_text.StdString()));
    auto lowB = LowerStd(NormalizedStd(other.m_text.StdString()));
    if (String(lowA) == String(lowB))
        return true;
    return String(LowerStd(NormalizedStd(LexicallyNormal(lowA)))) ==
           String(LowerStd(NormalizedStd(LexicallyNormal(lowB))));
}

namespace {
String FolderKey(const String& text)
{
    return String(LexicallyNormal(LowerStd(NormalizedStd(text.StdString()))));
}
} // namespace

bool FolderPath::operator<(const FolderPath& other) const
{
    return FolderKey(m_text) < FolderKey(other.m_text);
}
bool FolderPath::operator<=(const FolderPath& other) const
{
    return String::LessOrEqual(FolderKey(m_text), FolderKey(other.m_text));
}
