/*
 * Scans a folder into a tree of nodes in memory and flattens its expanded part into display rows.
 * FileExplorer owns the root node, the filters and the entry counter; SetRootFolder, Rescan and
 * RescanFilesIn zero the counter and let the nodes recurse over the file system. The nodes point
 * back to the explorer for the limits and the sort order. Expansion lives in the nodes, and a
 * folder scan builds new, collapsed children, so a caller that wants it kept must apply it again.
 * Rows are a snapshot: a change shows only after the next AppendRows.
 */
#include "canvas/composite/FileExplorer.h"

#include "XqBase/Util/File.h"
#include "platform/shell/FileSystem.h"

#include <algorithm>

namespace UI {

using XqCore::Private::String;

namespace {

// Latin-1 bytes of a Unicode number category.
bool IsDigitByte(unsigned char c)
{
    return (c >= '0' && c <= '9') || c == 0xB2 || c == 0xB3 || c == 0xB9 || c == 0xBC || c == 0xBD || c == 0xBE;
}

// Compared as signed bytes: every byte of a non-ASCII character comes before ASCII.
int CompareSigned(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<signed char>(a[i]), y = static_cast<signed char>(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

// Cuts the longest stretch of only digits or only non-digits starting at `at` and moves `at`
// behind it. `at` must lie inside the text, since its byte is read first. From "map12b" successive
// calls give "map", "12" and "b". The result is a view into the caller's bytes.
std::string_view NextRun(std::string_view text, std::size_t& at)
{
    const std::size_t start = at;
    const bool digits = IsDigitByte(static_cast<unsigned char>(text[at]));
    while (at < text.size() && IsDigitByte(static_cast<unsigned char>(text[at])) == digits)
        ++at;
    return text.substr(start, at - start);
}

// Always adds a separator, so the folder "/" and the name "usr" give "//usr"; SetPath collapses
// the pair for node paths.
String JoinPath(const String& folder, const String& name)
{
    return String("%1%2%3").Arg(folder).Arg(String("/")).Arg(name);
}

String CollapseSeparators(String text)
{
    std::string& s = text.StdString();
    std::size_t at;
    while ((at = s.find("//")) != std::string::npos)
        s.erase(at, 1);
    return text;
}

bool IsHiddenName(const String& name)
{
    return !name.IsEmpty() && name.StdString()[0] == '.';
}

// The normalised absolute text of a folder, without its trailing separator.
String FolderIdentity(const String& text)
{
    // A relative text is resolved against the process's current folder at the moment of the call,
    // so its identity changes when that folder does.
    String absolute = text;
    if (FilePath::IsRelative(text))
        absolute = JoinPath(FilePath::GetCurrentFolderText(), text);
    return FolderPath(absolute).GetStringWithSlash();
}

// The absolute, normalised folder text, ending with its separator.
std::string FolderPart(const FolderPath& folder)
{
    std::string text = FolderIdentity(folder.GetRawString()).StdString();
    if (text.empty() || text.back() != '/')
        text += '/';
    return text;
}

} // namespace

// Only the root starts expanded. The path stays unset until SetPath, and until then ListFolders
// and ListFiles have nothing to scan.
FileExplorerNode::FileExplorerNode(bool root, FileExplorer* owner, int nodeDepth, std::vector<String> filters)
    : isRoot(root), explorer(owner), depth(nodeDepth), extensions(std::move(filters)), expanded(root)
{
}

void FileExplorerNode::SetPath(const String& text, const String& folderName, bool hideHidden, bool skipFiles,
                               bool skipFolders)
{
    path = CollapseSeparators(text);
    name = folderName;
    ListFolders(hideHidden, skipFiles, skipFolders);
}

void FileExplorerNode::ListFolders(bool hideHidden, bool skipFiles, bool skipFolders)
{
    if (!path)
        return;
    // With skipFolders set, the children already there are left alone. The limit is inclusive: at
    // a limit of 8 a node at depth 8 still gets children, which sit at depth 9 and list their
    // files but no folders.
    if (!skipFolders && explorer && depth <= static_cast<int>(explorer->GetMaxScanDepth())) {
        children.clear();
        std::vector<String> names;
        FolderPath(*path).ListFolders(names, String(), false);
        SortFolderNames(names);
        for (const String& folder : names) {
            // Once the limit is reached each further call fails too, so the nodes further up stop
            // at their next entry. Leaving here also skips this folder's file listing.
            if (!explorer->CountEntry())
                return;
            children.emplace_back(false, explorer, depth + 1, extensions);
            // The vector may move its nodes: address the child only through the vector.
            children.back().SetPath(JoinPath(*path, folder), folder, hideHidden, skipFiles, skipFolders);
        }
    }
    if (!skipFiles)
        ListFiles(hideHidden);
}

// Replaces the files of this one folder. Hidden names are dropped before they are counted, while
// files the extension filter rejects do use up the entry limit. At the limit the method leaves
// with the files gathered so far.
void FileExplorerNode::ListFiles(bool hideHidden)
{
    files.clear();
    if (!path)
        return;
    std::vector<String> names;
    FolderPath(*path).ListFiles(names, String());
    for (const String& file : names) {
        if (hideHidden && IsHiddenName(file))
            continue;
        if (explorer && !explorer->CountEntry())
            return;
        if (!extensions.empty()) {
            const std::string& bytes = file.StdString();
            const std::size_t dot = bytes.rfind('.');
            // The text compared is the last dot and what follows it: "a.tar.gz" gives ".gz". A
            // name without a dot gives ".", so the filter ".xml" rejects it. Letter case counts.
            std::string extension(1, '.');
            if (dot != std::string::npos)
                extension.append(bytes, dot + 1, std::string::npos);
            if (std::none_of(extensions.begin(), extensions.end(),
                             [&](const String& e) { return e.StdString() == extension; }))
                continue;
        }
        files.push_back({JoinPath(*path, file), file});
    }
    if (explorer && explorer->GetView())
        explorer->GetView()->SortFileEntries(files);
    else
        SortFileEntries(files);
}

// Appends the folder's row, then its sub-folders, then its files. The root adds no row of its own,
// and as it is called with depth 0 its contents get depth 1.
void FileExplorerNode::AppendRows(std::vector<FileExplorerRow>& rows, int rowDepth) const
{
    // The limit is tested once per node, before it adds anything. A folder entered with 3000 rows
    // present still adds all its files, so the total can pass the limit.
    if (rows.size() > FileExplorer::kRowLimit)
        return;
    if (!isRoot) {
        std::vector<String> sub;
        // The disk is asked because `children` stays empty beyond the scan depth. Each folder row
        // therefore costs a folder listing whenever the rows are built.
        if (path)
            FolderPath(*path).ListFolders(sub, String(), false);
        rows.push_back({false, rowDepth, true, expanded, name, path.value_or(String()), !sub.empty()});
    }
    if (!expanded)
        return;
    for (const FileExplorerNode& child : children)
        child.AppendRows(rows, rowDepth + 1);
    for (const FileEntry& file : files)
        rows.push_back({false, rowDepth + 1, false, false,
                        extensions.empty() ? file.name : FileExplorer::StripExtension(file.name), file.path, true});
}

// Flips the first node, parents before children, whose stored path equals the text byte for byte;
// any_of ends the search there. Nothing is normalised, so the text should come from a node or a
// row.
bool FileExplorerNode::ToggleExpanded(const String& text)
{
    if (path && path->StdString() == text.StdString()) {
        expanded = !expanded;
        return true;
    }
    return std::any_of(children.begin(), children.end(), [&](FileExplorerNode& c) { return c.ToggleExpanded(text); });
}

bool FileExplorerNode::SetExpanded(const String& text, bool value)
{
    if (path && path->StdString() == text.StdString()) {
        expanded = value;
        return true;
    }
    return std::any_of(children.begin(), children.end(),
                       [&](FileExplorerNode& c) { return c.SetExpanded(text, value); });
}

bool FileExplorerNode::SetExpandedRecursive(const String& text, bool value, std::vector<String>& changed)
{
    return SetExpandedBelow(FolderIdentity(text), value, changed, false);
}

// `found` means that this node lies inside the matched subtree, where no more paths are compared.
// Collapsing "/a" with a child "/a/b" appends "/a" and then "/a/b", and the siblings of "/a" are
// not searched any more.
bool FileExplorerNode::SetExpandedBelow(const String& identity, bool value, std::vector<String>& changed, bool found)
{
    // Folders that differ only in case are two folders here: the normalised texts must be equal.
    if (!found && path && FolderIdentity(*path).StdString() == identity.StdString())
        found = true;
    if (found) {
        expanded = isRoot ? true : value;
        if (path)
            changed.push_back(*path);
        for (FileExplorerNode& child : children)
            child.SetExpandedBelow(identity, value, changed, true);
        return true;
    }
    for (FileExplorerNode& child : children)
        if (child.SetExpandedBelow(identity, value, changed, false))
            return true;
    return false;
}

// Opens nodes and never closes one, so it fits a freshly scanned tree whose nodes are collapsed.
// Paths without a node are ignored.
void FileExplorerNode::ApplyExpanded(const std::vector<String>& paths)
{
    if (path && std::any_of(paths.begin(), paths.end(), [&](const String& p) { return p.StdString() == path->StdString(); }))
        expanded = true;
    for (FileExplorerNode& child : children)
        child.ApplyExpanded(paths);
}

// Collapsed nodes are passed through as well, so a folder left open inside a closed one is still
// reported.
void FileExplorerNode::CollectExpanded(std::vector<String>& out) const
{
    if (!isRoot && expanded && path)
        out.push_back(*path);
    for (const FileExplorerNode& child : children)
        child.CollectExpanded(out);
}

// Folders are not listed again, so the shape of the tree and its expansion survive.
void FileExplorerNode::RescanFiles(bool hideHidden, const std::optional<String>& folder)
{
    if (path) {
        // A folder that cannot be examined is not the one asked for.
        const bool same = !folder || XqPlatform::IsSameObject(path->StdString(), folder->StdString()).value_or(false);
        if (same)
            ListFiles(hideHidden);
    }
    for (FileExplorerNode& child : children)
        child.RescanFiles(hideHidden, folder);
}

bool FileExplorerNode::RevealPaths(const std::vector<String>& paths)
{
    bool below = false;
    // The call stands before `|| below` so that every child is visited; the other order would
    // leave siblings unexpanded after the first hit.
    for (FileExplorerNode& child : children)
        below = child.RevealPaths(paths) || below;
    if (!below)
        below = std::any_of(files.begin(), files.end(), [&](const FileEntry& f) {
            return std::any_of(paths.begin(), paths.end(), [&](const String& p) { return p.StdString() == f.path.StdString(); });
        });
    if (below)
        expanded = true;
    return below;
}

void FileExplorerNode::SortAllFiles()
{
    if (explorer)
        explorer->SortFiles(files);
    else
        SortFileEntries(files);
    for (FileExplorerNode& child : children)
        child.SortAllFiles();
}

std::optional<std::size_t> FileExplorerNode::FindChild(const String& folderName) const
{
    for (std::size_t i = 0; i < children.size(); ++i)
        if (children[i].name.StdString() == folderName.StdString())
            return i;
    return std::nullopt;
}

void FileExplorerNode::ListFolderNames(std::vector<String>& out, bool recursive) const
{
    for (const FileExplorerNode& child : children) {
        if (recursive)
            child.ListFolderNames(out, true);
        out.push_back(child.name);
    }
}

void FileExplorerNode::ListFileNames(std::vector<String>& out, bool recursive) const
{
    if (recursive)
        for (const FileExplorerNode& child : children)
            child.ListFileNames(out, true);
    for (const FileEntry& file : files)
        out.push_back(FileExplorer::StripExtension(file.name));
}

// Compares the names run by run. In "map9" and "map10" the runs "map" are equal, then "9" has
// fewer digits than "10" and comes first. Equal names give false both ways, as std::sort requires.
bool FileExplorerNode::NaturalLess(const String& a, const String& b)
{
    const std::string_view x = a.StdString(), y = b.StdString();
    std::size_t i = 0, j = 0;
    for (;;) {
        if (i >= x.size())
            return j < y.size();
        if (j >= y.size())
            return false;
        const std::string_view ra = NextRun(x, i), rb = NextRun(y, j);
        const bool da = IsDigitByte(static_cast<unsigned char>(ra[0]));
        const bool db = IsDigitByte(static_cast<unsigned char>(rb[0]));
        // A digit run goes before a run of other characters at the same place, so "1a" precedes
        // "a1".
        if (da != db)
            return da;
        if (da) {
            // Without leading zeros the length shows the magnitude, and no integer is needed that
            // a long run could overflow. For "000" nothing is found, and min turns npos into the
            // run's length, which gives an empty view.
            const std::string_view za = ra.substr(std::min(ra.find_first_not_of('0'), ra.size()));
            const std::string_view zb = rb.substr(std::min(rb.find_first_not_of('0'), rb.size()));
            if (za.size() != zb.size())
                return za.size() < zb.size();
            if (const int c = CompareSigned(za, zb); c != 0)
                return c < 0;
            // The values are equal, so fewer leading zeros come first: "a2" before "a02".
            if (ra.size() != rb.size())
                return ra.size() < rb.size();
        } else {
            if (const int c = CompareSigned(ra, rb); c != 0)
                return c < 0;
            if (ra.size() != rb.size())
                return ra.size() < rb.size();
        }
    }
}

bool FileExplorerNode::FileEntryLess(const FileEntry& a, const FileEntry& b)
{
    // Only the lowered file name counts. Two names that differ only in case are equal here, and
    // std::sort leaves their order open.
    return NaturalLess(FilePath(a.path).GetFileName().ToLower(), FilePath(b.path).GetFileName().ToLower());
}

void FileExplorerNode::SortFolderNames(std::vector<String>& names)
{
    std::sort(names.begin(), names.end(), NaturalLess);
}

void FileExplorerNode::SortFileEntries(std::vector<FileEntry>& entries)
{
    std::sort(entries.begin(), entries.end(), FileEntryLess);
}

FileExplorer::FileExplorer() : m_root(std::make_unique<FileExplorerNode>(true, this, 0, m_extensions)) {}

void FileExplorer::AddItem(const String& itemName, std::shared_ptr<Image> selectedImage, std::shared_ptr<Image> image)
{
    m_items.push_back({itemName, std::move(selectedImage), std::move(image)});
}

void FileExplorer::SetExtensionFilters(std::vector<String> extensions)
{
    m_extensions = std::move(extensions);
    // Only the root is updated and nothing is scanned. Its descendants take over the new filter
    // when a folder scan creates them from their parent's copy.
    m_root->extensions = m_extensions;
}

void FileExplorer::SetRootFolder(const String& text)
{
    const String trimmed = RemoveTrailingBackslash(text);
    const FolderPath folder(trimmed);
    // The exact normalised text decides: two folders that differ only in case are two folders.
    if (m_rootFolder && FolderIdentity(m_rootFolder->GetRawString()).StdString() == FolderIdentity(trimmed).StdString())
        return;
    // Each scan needs a fresh count; a leftover one would make CountEntry stop it early.
    nodeCount = 0;
    m_root->SetPath(trimmed, FilePath::GetFileName(trimmed), hideHiddenFiles, foldersOnly, skipSubfolderScan);
    m_rootFolder = folder;
}

String FileExplorer::GetRootFolderPath() const
{
    return m_rootFolder ? String(FolderPart(*m_rootFolder)) : String();
}

void FileExplorer::Rescan()
{
    nodeCount = 0;
    m_root->ListFolders(hideHiddenFiles, foldersOnly, skipSubfolderScan);
}

void FileExplorer::RescanFilesIn(const std::optional<String>& folder)
{
    nodeCount = 0;
    m_root->RescanFiles(hideHiddenFiles, folder);
}

void FileExplorer::SortFiles(std::vector<FileExplorerFileEntry>& entries) const
{
    if (m_view)
        m_view->SortFileEntries(entries);
    else
        FileExplorerNode::SortFileEntries(entries);
}

void FileExplorer::AppendRows(std::vector<FileExplorerRow>& rows) const
{
    rows.clear();
    for (const FileExplorerItem& item : m_items)
        rows.push_back({true, 1, false, false, item.name, item.name, true});
    m_root->AppendRows(rows, 0);
}

FolderPath FileExplorer::MakeUniqueFolderPath(const FolderPath& folder, const String& folderName)
{
    // A file of that name blocks it just as a folder does, since both share one namespace. The
    // name is free only at the time of the test; nothing is reserved.
    const std::string base = FolderPart(folder) + folderName.StdString();
    if (!FolderPath(String(base)).Exists() && !Util::File::Exists(FilePath(String(base))))
        return FolderPath(String(base));
    for (int n = 2; n <= 999; ++n) {
        const String candidate(base + String(" %1").Arg(n).StdString());
        if (!FolderPath(candidate).Exists() && !Util::File::Exists(FilePath(candidate)))
            return FolderPath(candidate);
    }
    return FolderPath();
}

FilePath FileExplorer::MakeUniqueFilePath(const FolderPath& folder, const String& fileName) const
{
    const std::string base = FolderPart(folder) + fileName.StdString();
    // The first filter's extension goes behind the number: with "map.xml" taken the next candidate
    // is "map 2.xml".
    const std::string extension = m_extensions.empty() ? std::string() : m_extensions.front().StdString();
    const auto free = [](const String& candidate) {
        return !Util::File::Exists(FilePath(candidate)) && !FolderPath(candidate).Exists();
    };
    if (const String candidate(base + extension); free(candidate))
        return FilePath(candidate);
    for (int n = 2; n <= 999; ++n)
        if (const String candidate(base + String(" %1").Arg(n).StdString() + extension); free(candidate))
            return FilePath(candidate);
    return FilePath();
}

std::optional<String> FileExplorer::CreateFolder(const String& parent, const std::optional<String>& folderName)
{
    const String wanted = folderName.value_or(String("New Folder"));
    // A name taken between the test and the creation moves on to the next number.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const FolderPath target = MakeUniqueFolderPath(FolderPath(parent), wanted);
        if (target.IsEmpty())
            return std::nullopt;
        const auto made = target.Create(false);
        if (!made)
            return std::nullopt;
        if (made.value())
            return target.GetStringWithSlash();
    }
    return std::nullopt;
}

// Cuts at the last dot: "a.b.xml" gives "a.b", and ".xml" gives an empty text.
String FileExplorer::StripExtension(const String& fileName)
{
    const std::size_t dot = fileName.StdString().rfind('.');
    return dot == std::string::npos ? fileName : String(fileName.StdString().substr(0, dot));
}

String FileExplorer::RemoveTrailingBackslash(const String& text)
{
    if (text.StdString().size() > 1 && text.StdString().back() == '/')
        return String(text.StdString().substr(0, text.StdString().size() - 1));
    return text;
}

String FileExplorer::JoinExpandedFolders(const std::vector<String>& folders)
{
    std::string out;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        if (i)
            out += '|';
        for (char c : folders[i].StdString()) {
            // The paths "/a|b" and "/c" become "/a\|b|/c".
            if (c == '|' || c == '\\')
                out += '\\';
            out += c;
        }
    }
    return String(out);
}

std::vector<String> FileExplorer::SplitExpandedFolders(const String& text)
{
    std::vector<String> out;
    if (text.IsEmpty())
        return out;
    std::string current;
    const std::string& s = text.StdString();
    for (std::size_t i = 0; i < s.size(); ++i) {
        // The byte after a backslash is taken as it is, so an escaped '|' does not split. A
        // backslash at the very end has nothing to escape and is kept by the last branch.
        if (s[i] == '\\' && i + 1 < s.size()) {
            current += s[++i];
        } else if (s[i] == '|') {
            out.push_back(String(current));
            current.clear();
        } else {
            current += s[i];
        }
    }
    out.push_back(String(current));
    return out;
}

} // namespace UI
