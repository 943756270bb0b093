#pragma once

#include "XqBase/Util/FolderPath.h"
#include "XqBase/common/String.h"

#include <memory>
#include <optional>
#include <vector>

namespace UI {

class FileExplorer;
class Image;

// One file of a folder node: the full path text, then the name as listed.
struct FileExplorerFileEntry {
    XqCore::Private::String path;
    XqCore::Private::String name;
};

// One displayed row of a file explorer.
struct FileExplorerRow {
    bool isItem = false; // one of the host's items above the tree
    int depth = 1;
    bool isFolder = false;
    bool expanded = false;
    XqCore::Private::String name;
    XqCore::Private::String path; // an item's name for an item
    bool hasEntries = true;       // folders: at least one sub-folder when the row was built
};

// An entry the host lists above the tree.
struct FileExplorerItem {
    XqCore::Private::String name;
    std::shared_ptr<Image> selectedImage;
    std::shared_ptr<Image> image;
};

// What the explorer asks of the view attached to it: the order of a folder's files.
class FileExplorerFileSorter {
public:
    virtual ~FileExplorerFileSorter() = default;
    virtual void SortFileEntries(std::vector<FileExplorerFileEntry>& entries) = 0;
};

// One folder of the explorer's tree, held by value in its parent, with its sub-folders (in natural
// order) and the files that pass the extension filter. Paths are '/'-separated texts addressed
// exactly as they stand. UI thread only; every scan blocks on the file system.
class FileExplorerNode {
public:
    using String = XqCore::Private::String;
    using FileEntry = FileExplorerFileEntry;

    FileExplorerNode(bool isRoot, FileExplorer* explorer, int depth, std::vector<String> extensions);
    FileExplorerNode(const FileExplorerNode&) = default;
    FileExplorerNode(FileExplorerNode&&) = default;
    FileExplorerNode& operator=(const FileExplorerNode&) = default;
    FileExplorerNode& operator=(FileExplorerNode&&) = default;
    virtual ~FileExplorerNode() = default;

    // Stores the path (every run of separators made one) and the name, then lists the folder.
    void SetPath(const String& path, const String& name, bool hideHidden, bool skipFiles, bool skipFolders);
    void ListFolders(bool hideHidden, bool skipFiles, bool skipFolders);
    void ListFiles(bool hideHidden);
    void AppendRows(std::vector<FileExplorerRow>& rows, int depth) const;

    // Searches depth first by path text; false when no node has it.
    bool ToggleExpanded(const String& path);
    bool SetExpanded(const String& path, bool expanded);
    // Sets the node of that path and every node below it (the root stays expanded), appending
    // their paths in tree order; false when no node has the path.
    bool SetExpandedRecursive(const String& path, bool expanded, std::vector<String>& changed);
    void ApplyExpanded(const std::vector<String>& paths);
    // Paths of the expanded nodes below the root, in tree order.
    void CollectExpanded(std::vector<String>& out) const;
    // Lists the files again of every node that is `folder` (the same file-system object), or of
    // every node when it is unset.
    void RescanFiles(bool hideHidden, const std::optional<String>& folder);
    // Expands the folders that hold one of the paths; true when this node or one below holds one.
    bool RevealPaths(const std::vector<String>& paths);
    void SortAllFiles();

    std::optional<std::size_t> FindChild(const String& name) const;
    void ListFolderNames(std::vector<String>& out, bool recursive) const;
    void ListFileNames(std::vector<String>& out, bool recursive) const;

    static bool NaturalLess(const String& a, const String& b);
    static bool FileEntryLess(const FileEntry& a, const FileEntry& b);
    static void SortFolderNames(std::vector<String>& names);
    static void SortFileEntries(std::vector<FileEntry>& entries);

    std::vector<FileExplorerNode> children;
    std::vector<FileEntry> files;
    bool isRoot;
    FileExplorer* explorer;
    int depth;
    std::vector<String> extensions;
    std::optional<String> path;
    String name;
    bool expanded;

private:
    bool SetExpandedBelow(const String& path, bool expanded, std::vector<String>& changed, bool found);
};

// The explorer's model: the root folder's tree with its scan limits (depth 8, at most 9999 entries
// a scan), the extension filter, the host's items, and the helpers for unique names and new
// folders. UI thread only.
class FileExplorer {
public:
    using String = XqCore::Private::String;
    static constexpr unsigned kEntryLimit = 10000;
    static constexpr std::size_t kRowLimit = 3000;

    FileExplorer();
    FileExplorer(const FileExplorer&) = delete;
    FileExplorer& operator=(const FileExplorer&) = delete;
    virtual ~FileExplorer() = default;

    void SetView(FileExplorerFileSorter* view) { m_view = view; }
    FileExplorerFileSorter* GetView() const { return m_view; }
    FileExplorerNode& GetRoot() { return *m_root; }
    const FileExplorerNode& GetRoot() const { return *m_root; }

    void AddItem(const String& name, std::shared_ptr<Image> selectedImage, std::shared_ptr<Image> image);
    const std::vector<FileExplorerItem>& GetItems() const { return m_items; }

    const std::vector<String>& GetExtensionFilters() const { return m_extensions; }
    void SetExtensionFilters(std::vector<String> extensions);
    unsigned GetMaxScanDepth() const { return m_maxScanDepth; }

    bool editable = false;
    bool hideHiddenFiles = false;
    bool skipSubfolderScan = false;
    bool foldersOnly = false;
    unsigned nodeCount = 0;

    // Shows a folder and scans it, unless it is already shown (the same text once normalised).
    void SetRootFolder(const String& path);
    std::optional<FolderPath> GetRootFolder() const { return m_rootFolder; }
    String GetRootFolderPath() const;
    void Rescan();
    void RescanFilesIn(const std::optional<String>& folder);
    void Sort() { m_root->SortAllFiles(); }
    void SortFiles(std::vector<FileExplorerFileEntry>& entries) const;
    // The items, then the expanded tree (at most about 3000 rows).
    void AppendRows(std::vector<FileExplorerRow>& rows) const;
    // One more entry of the running scan; false once the limit is reached.
    bool CountEntry() { return ++nodeCount < kEntryLimit; }

    // A path under `folder` that does not exist yet: the name, else the name with " 2" to " 999";
    // empty when every one of them exists.
    static FolderPath MakeUniqueFolderPath(const FolderPath& folder, const String& name);
    FilePath MakeUniqueFilePath(const FolderPath& folder, const String& name) const;
    // Makes "New Folder" (or the name), numbered when taken; the new folder's path without its
    // trailing separator, or nothing when it could not be made.
    static std::optional<String> CreateFolder(const String& parent, const std::optional<String>& name = {});
    static String StripExtension(const String& name);
    // Drops one trailing separator ('/'); the file-system root stays whole.
    static String RemoveTrailingBackslash(const String& text);
    // The expanded-folder set as one text joined with '|'; '|' and '\' inside a path are escaped
    // with '\', so every folder name survives the round trip.
    static String JoinExpandedFolders(const std::vector<String>& folders);
    static std::vector<String> SplitExpandedFolders(const String& text);

private:
    FileExplorerFileSorter* m_view = nullptr;
    std::optional<FolderPath> m_rootFolder;
    // Before the root, which copies it.
    std::vector<String> m_extensions{String(".xml")};
    std::unique_ptr<FileExplorerNode> m_root;
    std::vector<FileExplorerItem> m_items;
    unsigned m_maxScanDepth = 8;
};

} // namespace UI
