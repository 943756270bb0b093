#pragma once

#include "XqBase/common/String.h"
#include "canvas/composite/FileExplorer.h"
#include "canvas/core/Window.h"
#include "controller/Signal.h"

#include <optional>
#include <vector>

namespace XqCore::Private {
class ConfigFileImpl;
}

namespace UI {

class ScrollBar;

// A window over one folder's tree: the host's items, then the expanded folders and their files as
// rows of 19 pixels; the user's selection; the expanded-folder set, kept in a settings store; and
// the file operations (rename in place, new folder, delete to the trash, move on drop), each asking
// before it replaces or deletes anything. A rename or move never replaces an existing file without
// a question, and a typed name is one path component. UI thread only; the file operations block on
// the file system.
class FileExplorerView : public Window, public FileExplorerFileSorter {
public:
    static constexpr int kRowHeight = 19;

    FileExplorerView(Frame* frame, Window* parent, String name, XqCore::Private::ConfigFileImpl* settings,
                     String settingsKey, bool scrollBarOutside = false);
    ~FileExplorerView() override;

    void Draw(DrawContext& dc) override;
    void OnResized() override;
    bool ExposesChildrenToAccessibility() override { return false; }
    bool OnLeftMouseDown(Point p, int modifiers) override;
    bool OnLeftMouseUp(Point p, int modifiers) override;
    bool OnLeftMouseDoubleClick(Point p, int modifiers) override;
    bool OnRightMouseDown(Point, int) override { return true; }
    bool OnMouseMove(Point p, int modifiers) override;
    bool OnMouseWheelSteps(Point, int, int) override { return false; }
    bool OnKeyDown(int key, int modifiers, bool repeat) override;

    virtual String GetRootFolder();
    void SortFileEntries(std::vector<FileExplorerFileEntry>& entries) override;
    virtual void NewFolder();
    virtual void OnScrolled() {}
    virtual void OnFolderExpansionChanged(const FolderPath&, bool) {}

    void SetRootFolder(const String& path);
    void AddItem(const String& itemName, std::shared_ptr<Image> selectedImage, std::shared_ptr<Image> image);
    void SetForbiddenCharacters(std::vector<char> characters) { forbiddenCharacters = std::move(characters); }

    void RebuildRows();
    void UpdateScrollRange();
    ScrollBar* GetScrollBar() const { return scrollBar; }
    // Colours: text, selected text, highlight fill, selected fill, outline; unset ones draw their defaults.
    void SetColors(std::optional<std::uint32_t> text, std::optional<std::uint32_t> selectedText,
                   std::optional<std::uint32_t> highlightFill, std::optional<std::uint32_t> selectedFill,
                   std::optional<std::uint32_t> outline);
    void SetOutlineWidth(unsigned width);
    void SetFonts(int normal, int folder, int highlight);
    void SetImages(std::shared_ptr<Image> collapsedArrow, std::shared_ptr<Image> expandedArrow,
                   std::shared_ptr<Image> folder);
    void SetFileIcons(std::shared_ptr<Image> selectedIcon, std::shared_ptr<Image> icon);
    void Refresh();
    std::optional<std::size_t> FindRow(const String& path) const;
    unsigned GetFirstVisibleRow() const { return firstVisibleRow; }
    unsigned GetVisibleRowCount() const;
    void ScrollToRow(std::size_t index);
    void ScrollToPath(const String& path);

    // Row geometry: arrow areas and rows in view coordinates; none past the rows.
    Rect GetArrowRect(std::size_t index) const;
    std::optional<std::size_t> HitTestArrow(Point p) const;
    std::optional<std::size_t> HitTestRow(Point p) const;

    // Append unless an equal entry is there.
    void SelectFile(const String& path);
    void SelectFolder(const String& path);
    void ExtendFileSelection();
    std::optional<std::size_t> GetCurrentRow() const;
    bool IsCurrentFileAnItem() const;
    String GetCurrentFolder() const;
    void RevealSelection();

    void SaveExpandedState() const;
    void RestoreExpandedState();
    void ApplyExpandedState();
    void CollectExpandedState();
    bool IsInExpandedState(const String& path) const;
    void AddToExpandedState(const String& path) { expandedFolders.push_back(path); }
    void RemoveFromExpandedState(const String& path);

    String RenameRow(std::size_t index, bool askBeforeOverwriting);
    String RenamePath(const String& path);
    void DeleteSelection();
    void MoveSelectionTo(const String& destination);

    Signal<const String&, bool> fileSelected;
    Signal<const String&, bool> folderSelected;
    Signal<> selectionChanged;
    Signal<const String&, const String&> fileMoved;
    Signal<const String&, const String&> folderMoved;
    Signal<const String&, bool> fileDoubleClicked;
    Signal<const String&, bool> folderDoubleClicked;

    FileExplorer explorer;
    std::vector<String> selectedFiles;
    std::vector<String> selectedFolders;
    std::vector<FileExplorerRow> rows;
    std::vector<String> expandedFolders;
    std::vector<char> forbiddenCharacters;
    bool enterActions = false;
    bool dragging = false;
    std::optional<std::size_t> pressedRow;
    std::optional<std::size_t> dropTarget;
    int indentUnit = 11;
    std::optional<String> highlightedPath;
    std::optional<String> markedPath;
    std::optional<std::uint32_t> textColor = 0xffffffffu;
    std::optional<std::uint32_t> selectedTextColor = 0xffffffffu;
    std::optional<std::uint32_t> selectedFillColor = 0xff00ff00u;
    std::optional<std::uint32_t> highlightFillColor = 0xff008800u;
    std::optional<std::uint32_t> outlineColor = 0xff00ff00u;
    std::uint32_t alternateRowColor = 0xffffffffu;
    bool alternateRows = false;
    unsigned selectedFillAlpha = 130;
    unsigned outlineWidth = 1;
    int normalFont = 0, folderFont = 0, highlightFont = 0;
    int textXOffset = 0;
    int textYOffset = 0;
    Point iconOffset{5, 4};
    bool showFolderIcons = true;
    bool hideEmptyFolderArrows = false;

protected:
    // The prompts, one place each, so that a host (or a test) may answer them another way.
    // The in-place editor over a row: true with the accepted text.
    virtual bool EditRowName(std::size_t index, String& text);
    // OK and Cancel: true for OK.
    virtual bool AskOkCancel(const String& caption, const String& text);
    // Yes and No, Yes the default: true for Yes.
    virtual bool AskYesNo(const String& caption, const String& text);

private:
    std::optional<String> CheckedNewName(const String& typed) const;
    void ToggleFolder(std::size_t index);
    void TakeFocus();

    void OnScrollBarMoved(int position);
    void DeclareProperties();

    ScrollBar* scrollBar = nullptr;
    std::shared_ptr<Image> collapsedArrowImage, expandedArrowImage, folderImage;
    std::shared_ptr<Image> fileIcon, selectedFileIcon;
    XqCore::Private::ConfigFileImpl* m_settings;
    String m_settingsKey;
    bool m_scrollBarOutside;
    unsigned firstVisibleRow = 0;
};

} // namespace UI
