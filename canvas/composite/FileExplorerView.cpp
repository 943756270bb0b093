/*
 * Shows an explorer's tree as a column of equally high rows and turns mouse and key input into
 * selection, expansion, renaming, moving and deletion. The `rows` vector is a flat snapshot that
 * RebuildRows takes from the nodes; painting and hit tests index into it from firstVisibleRow, and
 * a rebuild makes earlier row references stale. Refresh scans the disk again, reapplies
 * expandedFolders to the new nodes and then rebuilds the rows. Selections are lists of path texts
 * and not of indices, so they outlast a rebuild. The last path of such a list counts as the
 * current one.
 */
#include "canvas/composite/FileExplorerView.h"

#include "XqBase/Util/File.h"
#include "XqBase/common/ConfigFileImpl.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/Font.h"
#include "canvas/core/Frame.h"
#include "canvas/draw/DrawContext.h"
#include "canvas/draw/Image.h"
#include "canvas/native/MessageBox.h"
#include "canvas/native/NativeTextEntry.h"
#include "canvas/native/PlatformSupport.h"
#include "canvas/widgets/ScrollBar.h"
#include "platform/shell/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace UI {

using XqCore::Private::String;

namespace {

// The normalised absolute text of a path.
std::string NormalisedAbsolute(const String& text)
{
    String absolute = text;
    if (FilePath::IsRelative(text))
        absolute = String(FilePath::GetCurrentFolderText().StdString() + "/" + text.StdString());
    std::string clean = FilePath::CleanText(absolute).StdString();
    // All trailing separators go, but the size test lets the root "/" keep its one character.
    while (clean.size() > 1 && clean.back() == '/')
        clean.pop_back();
    return clean;
}

// The folder holding a path, absolute and normalised, ending with '/'.
std::string FolderOf(const String& path)
{
    std::string folder = FolderPath(String(NormalisedAbsolute(FilePath::GetFolderString(path)))).GetString().StdString();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

// A plain text test: "/data2" starts with "/data". Callers that mean a folder must pass a prefix
// ending with '/'.
bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool Same(const String& a, const String& b)
{
    // Compares file-system objects, so two spellings of one path match. A path that cannot be
    // examined matches nothing.
    return XqPlatform::IsSameObject(a.StdString(), b.StdString()).value_or(false);
}

// Moves without replacing anything; across file systems the bytes are copied first.
bool MoveWithoutReplacing(const std::string& from, const std::string& to)
{
    int error = XqPlatform::RenamePathNoReplace(from, to);
    // EXDEV means that the paths lie on different file systems, where a rename is impossible. The
    // source is removed only after the copy has succeeded, so a failed copy leaves it in place.
    if (error == EXDEV) {
        error = XqPlatform::CopyFile(from, to, true);
        if (error == 0)
            error = XqPlatform::RemoveFile(from);
    }
    return error == 0;
}

// A path already in the list keeps its place and does not move to the back, where GetCurrentRow
// and GetCurrentFolder look for the current entry.
void AppendOnce(std::vector<String>& list, const String& path)
{
    if (std::none_of(list.begin(), list.end(), [&](const String& p) { return p.StdString() == path.StdString(); }))
        list.push_back(path);
}

bool Contains(const std::vector<String>& list, const String& path)
{
    return std::any_of(list.begin(), list.end(), [&](const String& p) { return p.StdString() == path.StdString(); });
}


} // namespace

FileExplorerView::FileExplorerView(Frame* frame, Window* parent, String name, XqCore::Private::ConfigFileImpl* settings,
                                   String settingsKey, bool scrollBarOutside)
    : Window(frame, parent, std::move(name)), m_settings(settings), m_settingsKey(std::move(settingsKey)),
      m_scrollBarOutside(scrollBarOutside)
{
    // From here on the nodes sort their files through this view's SortFileEntries. The explorer
    // holds a raw pointer, which the destructor clears.
    explorer.SetView(this);
    // Without a frame no bar is created, which is why the other methods test scrollBar before they
    // use it.
    if (Canvas* canvas = frame ? frame->GetCanvas() : nullptr) {
        // An outside bar belongs to the parent, since it lies beyond this window's own rectangle.
        Window* owner = m_scrollBarOutside && parent ? parent : this;
        scrollBar = canvas->GetControlCreators().CreateScrollBar(frame, owner, String("Scroll Bar"), Vertical);
        if (scrollBar)
            scrollBar->PositionChanged.Connect(*this, [this](int position) { OnScrollBarMoved(position); });
    }
    DeclareProperties();
}

void FileExplorerView::DeclareProperties()
{
    const Trackable& self = *this;
    // A colour that is missing or of another type counts as unset.
    const auto colour = [this, &self](const char* propertyName, std::uint32_t initial, std::optional<std::uint32_t>& field) {
        // The handler is connected after the property is added, so adding does not run it and the
        // field keeps its own initial value. The handler holds propertyName as a bare pointer and
        // the field by reference: pass only string literals and members of this view.
        AddProperty(propertyName, "Color", initial);
        GetPropertyChangedSignal(propertyName).Connect(self, [this, propertyName, &field] {
            const auto value = PropertyHolder::GetValue<unsigned int>(String(propertyName));
            field = value.valid ? std::optional<std::uint32_t>(value.value) : std::nullopt;
            Invalidate();
        });
    };
    colour("Selected Text Color", 0xffffffffu, selectedTextColor);
    colour("Text Color", 0xffffffffu, textColor);
    colour("Outline Color", 0xff00ff00u, outlineColor);
    colour("Selected Fill Color", 0xff00ff00u, selectedFillColor);
    colour("Highlight Fill Color", 0xff008800u, highlightFillColor);
    AddProperty("Selected Fill Alpha", "UInt", 130u);
    GetPropertyChangedSignal("Selected Fill Alpha").Connect(self, [this] {
        // A value that cannot be read as an unsigned int counts as 0, which makes Draw fill
        // selected rows with the window's full alpha.
        selectedFillAlpha = PropertyHolder::GetValue<unsigned int>(String("Selected Fill Alpha")).ValueOr(0u);
        Invalidate();
    });
    AddProperty("Text X-Offset", "Int", 0);
    GetPropertyChangedSignal("Text X-Offset").Connect(self, [this] {
        textXOffset = PropertyHolder::GetValue<int>(String("Text X-Offset")).ValueOr(0);
        Invalidate();
    });
    AddProperty("Allow Enter Functionality", "Bool", false);
    GetPropertyChangedSignal("Allow Enter Functionality").Connect(self, [this] {
        enterActions = PropertyHolder::GetValue<bool>(String("Allow Enter Functionality")).ValueOr(false);
        Invalidate();
    });
    AddProperty("Use Alternate Row Background Colors", "Bool", false);
    GetPropertyChangedSignal("Use Alternate Row Background Colors").Connect(self, [this] {
        alternateRows = PropertyHolder::GetValue<bool>(String("Use Alternate Row Background Colors")).ValueOr(false);
        Invalidate();
    });
    AddProperty("Alternate Row Background Color", "Color", 0xffffffffu);
    GetPropertyChangedSignal("Alternate Row Background Color").Connect(self, [this] {
        alternateRowColor = PropertyHolder::GetValue<unsigned int>(String("Alternate Row Background Color")).ValueOr(0u);
        Invalidate();
    });
}

FileExplorerView::~FileExplorerView()
{
    // Files sorted after this point get the plain order, without a call into a view that is being
    // destroyed.
    explorer.SetView(nullptr);
}

String FileExplorerView::GetRootFolder()
{
    return explorer.GetRootFolderPath();
}

// The explorer and its nodes call this when they list or sort files, so it decides the order of
// the files inside each folder.
void FileExplorerView::SortFileEntries(std::vector<FileExplorerFileEntry>& entries)
{
    FileExplorerNode::SortFileEntries(entries);
}

void FileExplorerView::SetRootFolder(const String& path)
{
    explorer.SetRootFolder(path);
    // The explorer does not scan a folder that is already shown, but the view still returns to the
    // top and rebuilds its rows.
    firstVisibleRow = 0;
    RebuildRows();
}

void FileExplorerView::AddItem(const String& itemName, std::shared_ptr<Image> selectedImage, std::shared_ptr<Image> image)
{
    // The rows are not rebuilt here; the item appears with the next RebuildRows.
    explorer.AddItem(itemName, std::move(selectedImage), std::move(image));
}

void FileExplorerView::RebuildRows()
{
    // Replaces all rows, so callers must not use a row reference from before the call.
    explorer.AppendRows(rows);
    // The list may have become shorter than the scroll position, so the first row is brought back
    // into range before the scroll bar is told about it.
    if (firstVisibleRow >= rows.size())
        firstVisibleRow = rows.empty() ? 0u : static_cast<unsigned>(rows.size() - 1);
    UpdateScrollRange();
    if (IsShownInTree())
        Invalidate();
}

void FileExplorerView::UpdateScrollRange()
{
    // The number of pixels that do not fit. If rows were 20 high, 30 rows in a view of 400 would
    // give 200. A negative number means that everything fits, which hides the bar and returns to
    // the first row.
    const int content = static_cast<int>(rows.size()) * kRowHeight - Height();
    if (content < 0)
        firstVisibleRow = 0;
    if (!scrollBar)
        return;
    scrollBar->SetRange({0, content});
    // A whole multiple of the row height, which OnScrollBarMoved maps back to the same row.
    scrollBar->SetPosition(static_cast<int>(firstVisibleRow) * kRowHeight);
    scrollBar->SetVisible(content >= 0);
}

void FileExplorerView::OnScrollBarMoved(int position)
{
    // Rounds up to a whole row, because drawing starts at a row's top edge. If rows were 20 high,
    // position 21 would give row 2.
    firstVisibleRow = static_cast<unsigned>(std::ceil(static_cast<double>(position) / kRowHeight));
    if (IsShownInTree())
        Invalidate();
    OnScrolled();
}

void FileExplorerView::OnResized()
{
    if (!scrollBar)
        return;
    if (scrollBar->Height() != Height()) {
        // The fixed-height flag is lifted just for this change of height and set again below.
        scrollBar->SetFixedHeightFlag(false);
        scrollBar->SetGeometry(scrollBar->GetRect().left, scrollBar->GetRect().top, scrollBar->Width(), Height());
    }
    scrollBar->SetFixedHeightFlag(true);
    scrollBar->SetValues(scrollBar->GetRange(), scrollBar->GetPosition(), Height());
    // The qualified call places the window, while the bar's own SetPosition in UpdateScrollRange
    // sets the scroll value. An outside bar is placed by this view's rectangle in the parent, 3
    // pixels beyond its width; an inside one sits at the right edge.
    if (m_scrollBarOutside)
        scrollBar->Window::SetPosition(GetRect().left + Width() + 3, GetRect().top);
    else
        scrollBar->Window::SetPosition(Width() - scrollBar->Width(), 0);
    // The range depends on the height, so it is worked out again after a resize.
    UpdateScrollRange();
}

void FileExplorerView::SetColors(std::optional<std::uint32_t> text, std::optional<std::uint32_t> selectedText,
                                 std::optional<std::uint32_t> highlightFill, std::optional<std::uint32_t> selectedFill,
                                 std::optional<std::uint32_t> outline)
{
    // An unset colour makes Draw use its built-in default. The properties are not written, so a
    // later change of one overrides the value set here.
    textColor = text;
    selectedTextColor = selectedText;
    highlightFillColor = highlightFill;
    selectedFillColor = selectedFill;
    outlineColor = outline;
    Invalidate();
}

void FileExplorerView::SetOutlineWidth(unsigned width)
{
    if (width == outlineWidth)
        return;
    outlineWidth = width;
    Invalidate();
}

void FileExplorerView::SetFonts(int normal, int folder, int highlight)
{
    normalFont = normal;
    folderFont = folder;
    highlightFont = highlight;
    Invalidate();
}

void FileExplorerView::SetImages(std::shared_ptr<Image> collapsedArrow, std::shared_ptr<Image> expandedArrow,
                                 std::shared_ptr<Image> folder)
{
    collapsedArrowImage = std::move(collapsedArrow);
    expandedArrowImage = std::move(expandedArrow);
    folderImage = std::move(folder);
    // The expanded arrow's width sets the step of indentation and the width of the clickable area
    // in GetArrowRect. Without that image the previous step stays.
    if (expandedArrowImage)
        indentUnit = expandedArrowImage->GetWidth();
    Invalidate();
}

void FileExplorerView::SetFileIcons(std::shared_ptr<Image> selectedIcon, std::shared_ptr<Image> icon)
{
    selectedFileIcon = std::move(selectedIcon);
    fileIcon = std::move(icon);
    Invalidate();
}

void FileExplorerView::Draw(DrawContext& dc)
{
    const int W = Width(), H = Height();
    // Room is left for the bar only while it is visible and is a child of this window.
    const int S = scrollBar && scrollBar->GetParent() == this && scrollBar->IsVisible() ? scrollBar->Width() : 0;
    const int a = GetEffectiveAlpha();
    // selectedFillAlpha is taken off the window's alpha: 255 with 130 gives 125. The clamp keeps a
    // faint window from wrapping round: 100 with 130 gives 0 and not 226.
    const auto aSel = static_cast<std::uint8_t>(std::clamp(a - static_cast<int>(selectedFillAlpha), 0, 255));
    const auto alpha = static_cast<std::uint8_t>(a);
    Canvas* canvas = GetFrame() ? GetFrame()->GetCanvas() : nullptr;
    // The row count includes a row cut off at the bottom, and the list may end before the view
    // does.
    const std::size_t end = std::min<std::size_t>(firstVisibleRow + GetVisibleRowCount(), rows.size());
    for (std::size_t i = firstVisibleRow; i < end; ++i) {
        const FileExplorerRow& row = rows[i];
        const int top = static_cast<int>(i - firstVisibleRow) * kRowHeight;
        const Rect rect{0, W - 1 - S, top, top + kRowHeight - 1};
        // Depth 1 has no indent; with an indentUnit of 16, depth 3 starts at 2 * 18 = 36.
        // GetArrowRect uses the same formula, and the two must stay equal or clicks miss the
        // arrows.
        const int indent = (row.depth - 1) * (indentUnit + 2);
        // The stripe follows the index in the whole list and not the place on screen, so it moves
        // along with its row when scrolling.
        if (alternateRows && i % 2 == 0)
            dc.FillRect(rect, DrawContext::DrawMode::Fill, alternateRowColor, alpha);
        const bool selected = Contains(selectedFiles, row.path);
        const bool highlighted = highlightedPath && highlightedPath->StdString() == row.path.StdString();
        const bool marked = markedPath && markedPath->StdString() == row.path.StdString();
        const bool folderSelected = row.isFolder && Contains(selectedFolders, row.path);
        if (folderSelected)
            dc.FillRect(rect, DrawContext::DrawMode::Fill, selectedFillColor.value_or(0xff00ff00u), aSel);
        if (selected)
            dc.FillRect(rect, DrawContext::DrawMode::Fill, selectedFillColor.value_or(0xff00ff00u), aSel);
        else if (highlighted)
            dc.FillRect(rect, DrawContext::DrawMode::Fill, highlightFillColor.value_or(0xff008800u), aSel);
        // The row where the press began gets no outline, as a drop there moves nothing.
        if (dragging && dropTarget && *dropTarget == i && !(pressedRow && *pressedRow == i))
            dc.FillRect(rect, DrawContext::DrawMode::Outline, highlightFillColor.value_or(0xff008800u), aSel);
        const std::uint32_t colour =
            (selected || folderSelected) ? selectedTextColor.value_or(0xffffffffu) : textColor.value_or(0xffffffffu);

        int x = indent + textXOffset + 3;
        if (row.isFolder) {
            const std::shared_ptr<Image>& arrow = row.expanded ? expandedArrowImage : collapsedArrowImage;
            const int arrowWidth = arrow ? arrow->GetWidth() : 0;
            if (arrow && !(hideEmptyFolderArrows && !row.hasEntries))
                dc.DrawImage(*arrow, Point{indent + 4, top + (kRowHeight - arrow->GetSize().height) / 2}, alpha);
            if (showFolderIcons && folderImage)
                dc.DrawImage(*folderImage, Point{indent + 5 + arrowWidth, top + (kRowHeight - folderImage->GetSize().height) / 2},
                             alpha);
            // The arrow's column is kept even when no arrow is drawn, so names on one level line
            // up.
            x = indent + indentUnit + 7 + (showFolderIcons && folderImage ? folderImage->GetWidth() : 0);
        } else if (row.isItem) {
            x = indent + 3;
            const auto& items = explorer.GetItems();
            if (!items.empty()) {
                const FileExplorerItem* item = &items.front();
                for (const FileExplorerItem& candidate : items)
                    if (candidate.name.StdString() == row.name.StdString()) {
                        item = &candidate;
                        break;
                    }
                if (item->selectedImage && item->image) {
                    Image& icon = selected ? *item->selectedImage : *item->image;
                    dc.DrawImage(icon, Point{indent + iconOffset.x, top + iconOffset.y}, alpha);
                    x = indent + icon.GetWidth() + 8;
                }
            }
        } else if (fileIcon && selectedFileIcon) {
            dc.DrawImage(selected ? *selectedFileIcon : *fileIcon, Point{indent + 5, top + 3}, alpha);
            x = indent + textXOffset + selectedFileIcon->GetWidth() + 8;
        }
        Font* font = nullptr;
        if (canvas) {
            // A folder keeps its font even while it is highlighted.
            const int number = row.isFolder ? folderFont : highlighted ? highlightFont : normalFont;
            font = canvas->GetFont(XqCore::Private::checked_value<int>(number));
        }
        if (font) {
            const int y = textYOffset + top + kRowHeight / 2 - font->GetHeight() / 2;
            dc.DrawText(*font, Point{x, y}, String("%1%2").Arg(String(marked ? "*" : "")).Arg(row.name), colour, alpha);
        }
    }
    // Each pass outlines a rectangle one pixel further in, so a width of 3 gives three nested
    // frames, and a small view ends the loop once nothing is left. Drawn before the rows, the
    // frames would be painted over.
    Rect ring{0, W - 1, 0, H - 1};
    for (unsigned k = 0; k < outlineWidth && !ring.IsEmpty(); ++k) {
        dc.FillRect(ring, DrawContext::DrawMode::Outline, outlineColor.value_or(0xff00ff00u), alpha);
        ring = {ring.left + 1, ring.right - 1, ring.top + 1, ring.bottom - 1};
    }
    Window::Draw(dc);
}

void FileExplorerView::Refresh()
{
    // The scan needs a zero count or it would stop early. A folder scan makes new, collapsed
    // nodes, so the open folders must be put back before the rows are built from them.
    explorer.nodeCount = 0;
    explorer.GetRoot().ListFolders(explorer.hideHiddenFiles, explorer.foldersOnly, explorer.skipSubfolderScan);
    ApplyExpandedState();
    RebuildRows();
}

std::optional<std::size_t> FileExplorerView::FindRow(const String& path) const
{
    // Only shown rows are found, by their exact text; for an item that text is its name.
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].path.StdString() == path.StdString())
            return i;
    return std::nullopt;
}

unsigned FileExplorerView::GetVisibleRowCount() const
{
    // Rounds up, so a partly visible row counts. If rows were 20 high, a height of 410 would give
    // 21.
    return static_cast<unsigned>(std::ceil(static_cast<double>(Height()) / kRowHeight));
}

void FileExplorerView::ScrollToRow(std::size_t index)
{
    if (scrollBar && scrollBar->GetRange().IsEmpty())
        return;
    const long first = firstVisibleRow;
    // This division rounds down, unlike GetVisibleRowCount, so a row cut off at the bottom is
    // still scrolled into full view.
    const long last = first + Height() / kRowHeight - 1;
    const long i = static_cast<long>(index);
    if (last < first || (i >= first && i <= last))
        return;
    // Scrolls no further than needed: with rows 5 to 14 visible, index 17 moves the first row to 5
    // + 3 = 8, and index 2 moves it to 2.
    long moved = i > last ? first + (i - last) : i;
    moved = std::clamp(moved, 0L, std::max(0L, static_cast<long>(rows.size()) - 1));
    firstVisibleRow = static_cast<unsigned>(moved);
    RebuildRows();
}

void FileExplorerView::ScrollToPath(const String& path)
{
    // Goes by file-system object, so the path may be spelled differently from the row's. A path
    // inside a collapsed folder has no row, and nothing happens.
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!rows[i].isItem && Same(rows[i].path, path)) {
            ScrollToRow(i);
            return;
        }
}


void FileExplorerView::SelectFile(const String& path)
{
    // Adds to the selection without clearing it and emits no signal; callers do both themselves.
    AppendOnce(selectedFiles, path);
    Invalidate();
}

void FileExplorerView::SelectFolder(const String& path)
{
    AppendOnce(selectedFolders, path);
    Invalidate();
}

void FileExplorerView::ExtendFileSelection()
{
    // Finds the topmost and the lowest selected row and then selects everything between them but
    // folders. Rows 3 and 7 add 4, 5 and 6, whichever was clicked first.
    std::optional<std::size_t> first, last;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (Contains(selectedFiles, rows[i].path)) {
            if (!first)
                first = i;
            last = i;
        }
    if (!first)
        return;
    for (std::size_t i = *first; i <= *last; ++i)
        if (!rows[i].isFolder)
            AppendOnce(selectedFiles, rows[i].path);
}

std::optional<std::size_t> FileExplorerView::GetCurrentRow() const
{
    // Both lists may have a last entry; the row nearer the top then wins. The result is empty when
    // neither is shown or nothing is selected.
    const String* last = !selectedFiles.empty() ? &selectedFiles.back() : nullptr;
    const String* folder = !selectedFolders.empty() ? &selectedFolders.back() : nullptr;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if ((last && rows[i].path.StdString() == last->StdString()) ||
            (folder && rows[i].path.StdString() == folder->StdString()))
            return i;
    return std::nullopt;
}

Rect FileExplorerView::GetArrowRect(std::size_t index) const
{
    if (index >= rows.size())
        return {999, 999, 999, 999};
    const int left = (rows[index].depth - 1) * (indentUnit + 2);
    // Both indices are made signed before the subtraction, so rows above the view get a negative
    // top and a point inside the view cannot hit them.
    const int top = (static_cast<int>(index) - static_cast<int>(firstVisibleRow)) * kRowHeight;
    return {left, left + indentUnit + 1, top, top + kRowHeight - 1};
}

std::optional<std::size_t> FileExplorerView::HitTestArrow(Point p) const
{
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i].isFolder)
            continue;
        const Rect r = GetArrowRect(i);
        if (p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom)
            return i;
    }
    return std::nullopt;
}

std::optional<std::size_t> FileExplorerView::HitTestRow(Point p) const
{
    // A negative y must be refused before the division, which rounds toward zero and would turn a
    // point just above the view into its first row.
    if (p.x < 0 || p.x > Width() - 1 || p.y < 0)
        return std::nullopt;
    const unsigned k = static_cast<unsigned>(p.y / kRowHeight);
    if (k >= GetVisibleRowCount())
        return std::nullopt;
    const std::size_t index = firstVisibleRow + k;
    if (index >= rows.size())
        return std::nullopt;
    return index;
}

void FileExplorerView::TakeFocus()
{
    if (Frame* frame = GetFrame())
        frame->SetFocusWindow(this, 0);
}

void FileExplorerView::ToggleFolder(std::size_t index)
{
    // Path and state are copied because RebuildRows replaces the row before their last use.
    const String path = rows[index].path;
    const bool was = rows[index].expanded;
    // With Alt the whole subtree takes the new state, and each folder in it is reported and
    // recorded separately, parents first.
    if (Native::PlatformSupport::IsAltKeyDown()) {
        std::vector<String> changed;
        explorer.GetRoot().SetExpandedRecursive(path, !was, changed);
        RebuildRows();
        for (const String& p : changed) {
            OnFolderExpansionChanged(FolderPath(p), !was);
            was ? RemoveFromExpandedState(p) : AddToExpandedState(p);
        }
    } else {
        explorer.GetRoot().ToggleExpanded(path);
        RebuildRows();
        OnFolderExpansionChanged(FolderPath(path), !was);
        was ? RemoveFromExpandedState(path) : AddToExpandedState(path);
    }
}

bool FileExplorerView::OnLeftMouseDown(Point p, int modifiers)
{
    Frame* frame = GetFrame();
    // Capture brings the release to this view even when the pointer has left it; OnLeftMouseUp
    // ignores a release without capture.
    if (frame)
        frame->SetMouseCapture(this);
    // The arrow is tested first because it lies inside its row. A hit changes the expansion and
    // leaves the selection alone.
    if (const auto arrow = HitTestArrow(p)) {
        ToggleFolder(*arrow);
        TakeFocus();
        return true;
    }
    const auto hit = HitTestRow(p);
    if (!hit) {
        TakeFocus();
        return true;
    }
    const std::size_t i = *hit;
    if (explorer.editable) {
        // Pressed row and drop target start out equal, so a click without movement is not taken
        // for a drop.
        dragging = true;
        pressedRow = i;
        dropTarget = i;
        Invalidate();
    }
    const bool extend = (modifiers & (ControlModifier | ShiftModifier)) != 0;
    // A copy, because handlers of the signals below may cause the rows to be rebuilt.
    const FileExplorerRow row = rows[i];
    if (row.isFolder) {
        // Pressing a folder that is already selected keeps the whole selection, so several entries
        // can be dragged together.
        if (!extend && !Contains(selectedFolders, row.path)) {
            selectedFiles.clear();
            selectedFolders.clear();
        }
        AppendOnce(selectedFolders, row.path);
        Invalidate();
        folderSelected.Emit(row.path, row.isItem);
        selectionChanged.Emit();
    } else if (row.isItem) {
        // An item is selected alone, even with Control or Shift held, and is recorded by its name.
        selectedFiles.clear();
        selectedFolders.clear();
        SelectFile(row.name);
        fileSelected.Emit(row.name, true);
        selectionChanged.Emit();
    } else {
        // A file already selected leaves the list as it is, so that a drag can take all of it. In
        // an editable view OnLeftMouseUp reduces the list to the clicked file when there was no
        // drag and no modifier.
        if (!Contains(selectedFiles, row.path)) {
            if (!extend) {
                selectedFiles.clear();
                selectedFolders.clear();
            }
            selectedFiles.push_back(row.path);
        }
        // The clicked row has to be selected by now, because the span is worked out from the
        // selected rows.
        if (modifiers & ShiftModifier)
            ExtendFileSelection();
        fileSelected.Emit(row.path, false);
        selectionChanged.Emit();
        Invalidate();
    }
    TakeFocus();
    return true;
}

bool FileExplorerView::OnLeftMouseUp(Point p, int modifiers)
{
    Frame* frame = GetFrame();
    if (!frame || frame->GetCaptureWindow() != this)
        return false;
    frame->ReleaseMouseCapture();
    const auto k = HitTestRow(p);
    if (explorer.editable && !HitTestArrow(p) && k) {
        const bool extend = (modifiers & (ControlModifier | ShiftModifier)) != 0;
        if (!extend && dropTarget && pressedRow && *dropTarget == *pressedRow && !rows[*k].isFolder) {
            selectedFiles.assign(1, rows[*k].path);
        } else if (dragging && dropTarget && (!pressedRow || *dropTarget != *pressedRow)) {
            // A drop on an item goes to the root, on a folder into it, and on a file into the
            // folder that holds the file. The destination is a copy, since MoveSelectionTo may
            // rebuild the rows that `target` refers to.
            const FileExplorerRow& target = rows[*dropTarget];
            const String destination = target.isItem     ? FileExplorer::RemoveTrailingBackslash(explorer.GetRootFolderPath())
                                       : target.isFolder ? target.path
                                                         : String(FolderOf(target.path));
            MoveSelectionTo(destination);
        }
    }
    dragging = false;
    dropTarget.reset();
    Invalidate();
    return true;
}

bool FileExplorerView::OnMouseMove(Point p, int)
{
    if (dragging) {
        // Outside the rows the target is empty, so a release there moves nothing.
        dropTarget = HitTestRow(p);
        Invalidate();
    }
    return true;
}

bool FileExplorerView::OnKeyDown(int key, int, bool)
{
    enum : int { Enter = 4096, PageUp = 33, PageDown = 34, End = 35, Home = 36, Left = 37, Up = 38, Right = 39, Down = 40 };
    if (rows.empty())
        return false;
    const std::optional<std::size_t> c = GetCurrentRow();
    if (c && *c >= rows.size())
        return true;
    if (c && rows[*c].isFolder) {
        const bool expanded = rows[*c].expanded;
        if (key == Left || key == Right) {
            // Left acts on an open folder and Right on a closed one; the other two cases are
            // consumed without effect.
            if ((key == Left) == expanded) {
                explorer.GetRoot().ToggleExpanded(rows[*c].path);
                RebuildRows();
            }
            return true;
        }
        if (key == Enter && enterActions) {
            explorer.GetRoot().ToggleExpanded(rows[*c].path);
            RebuildRows();
            return true;
        }
    }
    if (enterActions && key == Enter) {
        const std::size_t row = c.value_or(0);
        if (!rows[row].isItem && explorer.editable) {
            RenameRow(row, false);
            return true;
        }
    }
    const long page = Height() / kRowHeight;
    const long count = static_cast<long>(rows.size());
    long step = 0;
    switch (key) {
    case PageUp: step = -page; break;
    case PageDown: step = page; break;
    case End: step = count; break;
    case Home: step = -count; break;
    case Right:
    case Down: step = 1; break;
    case Left:
    case Up: step = -1; break;
    default: return false;
    }
    // Steps may overshoot and are cut to the list: End from row 4 of 10 gives 4 + 10, which
    // becomes 9. Without a current row the first one is taken, whichever of these keys was
    // pressed.
    const long target = c ? std::clamp(static_cast<long>(*c) + step, 0L, count - 1) : 0L;
    if (c && static_cast<std::size_t>(target) == *c)
        return true;
    // RevealSelection rebuilds the rows, so the target is copied for the signals that follow it.
    const FileExplorerRow row = rows[static_cast<std::size_t>(target)];
    selectedFiles.clear();
    selectedFolders.clear();
    row.isFolder ? SelectFolder(row.path) : SelectFile(row.path);
    RevealSelection();
    if (row.isFolder)
        folderSelected.Emit(row.path, row.isItem);
    else
        fileSelected.Emit(row.path, row.isItem);
    selectionChanged.Emit();
    Invalidate();
    TakeFocus();
    return true;
}

bool FileExplorerView::OnLeftMouseDoubleClick(Point p, int modifiers)
{
    // The second click of a quick pair on an arrow is handled like a single one, so each click
    // toggles the folder once.
    if (HitTestArrow(p))
        return OnLeftMouseDown(p, modifiers);
    const auto hit = HitTestRow(p);
    if (!hit)
        return true;
    const std::size_t i = *hit;
    if (rows[i].isFolder) {
        explorer.GetRoot().ToggleExpanded(rows[i].path);
        RebuildRows();
        // Opening or closing a folder changes the rows below it, so the index still names the same
        // folder.
        if (i < rows.size())
            folderDoubleClicked.Emit(rows[i].path, rows[i].isItem);
        return true;
    }
    if (!rows[i].isItem && explorer.editable) {
        const std::size_t before = rows.size();
        // Renaming runs a modal editor during which this view may be deleted. No member may be
        // touched once the token has expired.
        const std::weak_ptr<xq_signal_detail::TrackableInternals> alive = GetToken();
        RenameRow(i, true);
        if (alive.expired())
            return true;
        // The index is shifted by the change in the row count: row 4 with 10 rows before and 11
        // after becomes 5.
        const std::ptrdiff_t shifted = static_cast<std::ptrdiff_t>(i) + static_cast<std::ptrdiff_t>(rows.size()) -
                                       static_cast<std::ptrdiff_t>(before);
        if (shifted < 0 || static_cast<std::size_t>(shifted) >= rows.size())
            return false;
        fileDoubleClicked.Emit(rows[static_cast<std::size_t>(shifted)].path, rows[static_cast<std::size_t>(shifted)].isItem);
        return true;
    }
    fileDoubleClicked.Emit(rows[i].path, rows[i].isItem);
    return true;
}

bool FileExplorerView::IsCurrentFileAnItem() const
{
    if (selectedFiles.empty())
        return false;
    const auto& items = explorer.GetItems();
    return std::any_of(items.begin(), items.end(), [&](const FileExplorerItem& item) {
        return item.name.StdString() == selectedFiles.back().StdString();
    });
}

String FileExplorerView::GetCurrentFolder() const
{
    std::string root = explorer.GetRootFolderPath().StdString();
    if (!selectedFolders.empty()) {
        std::string folder = NormalisedAbsolute(selectedFolders.back());
        // The separator is added before the comparison so that the root itself matches and a
        // neighbour with a longer name does not: under "/data/", "/data" passes and "/data2"
        // fails. A selection outside the root falls through to the root.
        if (StartsWith(folder + "/", root))
            return String(folder + "/");
    }
    if (!selectedFiles.empty() && !IsCurrentFileAnItem()) {
        const std::string file = NormalisedAbsolute(selectedFiles.back());
        if (StartsWith(file, root))
            return String(FolderOf(selectedFiles.back()));
    }
    return String(root);
}

void FileExplorerView::RevealSelection()
{
    // A selected file goes before a selected folder, and the last of its list is taken.
    const String path = !selectedFiles.empty() ? selectedFiles.back() : !selectedFolders.empty() ? selectedFolders.back() : String();
    if (path.IsEmpty())
        return;
    const String folder(FolderOf(path));
    if (!Same(folder, explorer.GetRootFolderPath())) {
        std::vector<String> changed;
        explorer.GetRoot().SetExpandedRecursive(folder, true, changed);
    }
    // ScrollToPath searches the rows, so the folder opened above has to be in them first.
    RebuildRows();
    ScrollToPath(path);
}

void FileExplorerView::SaveExpandedState() const
{
    if (m_settings)
        m_settings->SetString(m_settingsKey, FileExplorer::JoinExpandedFolders(expandedFolders));
}

void FileExplorerView::RestoreExpandedState()
{
    // Only fills the list; ApplyExpandedState has to follow to open the nodes.
    if (m_settings)
        expandedFolders = FileExplorer::SplitExpandedFolders(m_settings->GetString(m_settingsKey, String()));
}

void FileExplorerView::ApplyExpandedState()
{
    explorer.GetRoot().ApplyExpanded(expandedFolders);
}

void FileExplorerView::CollectExpandedState()
{
    // The list becomes what the tree holds now, which drops remembered folders that no longer have
    // a node.
    expandedFolders.clear();
    explorer.GetRoot().CollectExpanded(expandedFolders);
}

bool FileExplorerView::IsInExpandedState(const String& path) const
{
    return std::any_of(expandedFolders.begin(), expandedFolders.end(),
                       [&](const String& p) { return p.StdString() == path.StdString(); });
}

void FileExplorerView::RemoveFromExpandedState(const String& path)
{
    std::erase_if(expandedFolders, [&](const String& p) { return p.StdString() == path.StdString(); });
}

std::optional<String> FileExplorerView::CheckedNewName(const String& typed) const
{
    // A typed name names one entry of the row's own folder.
    const std::string& text = typed.StdString();
    // A slash would lead into another folder, "." and ".." name existing ones, and a zero byte
    // would end the path early in a C file call.
    if (text.empty() || text == "." || text == ".." || text.find('/') != std::string::npos ||
        text.find('\0') != std::string::npos)
        return std::nullopt;
    return typed;
}

bool FileExplorerView::EditRowName(std::size_t index, String& text)
{
    Frame* frame = GetFrame();
    if (!frame)
        return false;
    const int barWidth = 0;
    const int width = Width() - barWidth;
    // The middle of the row in frame coordinates. For a row above the view the unsigned difference
    // wraps, and the cast makes it a negative row number.
    const Point at{GetFramePosition().x + Width() / 2 - barWidth / 2,
                   GetFramePosition().y + static_cast<int>(index - firstVisibleRow) * kRowHeight + kRowHeight / 2};
    return Native::EditTextInPlace(*frame, at, text, width, forbiddenCharacters, 0) != 0;
}

bool FileExplorerView::AskOkCancel(const String& caption, const String& text)
{
    Frame* frame = GetFrame();
    return Native::ShowOkCancelMessageBox(frame ? frame->GetHostWindowHandle() : nullptr, caption, text);
}

bool FileExplorerView::AskYesNo(const String& caption, const String& text)
{
    Frame* frame = GetFrame();
    return Native::ShowYesNoMessageBox(frame ? frame->GetHostWindowHandle() : nullptr, caption, text, false,
                                       Native::Question);
}

// Returns the path the entry has afterwards: the new one after a move, the old one when the edit
// is cancelled, changes nothing or is refused or when the move fails, and an empty text for an
// index out of range.
String FileExplorerView::RenameRow(std::size_t index, bool askBeforeOverwriting)
{
    if (index >= rows.size())
        return String();
    // A copy, as the editor's modal loop may rebuild the rows.
    const FileExplorerRow row = rows[index];
    String typed = row.name;
    const std::weak_ptr<xq_signal_detail::TrackableInternals> alive = GetToken();
    const bool accepted = EditRowName(index, typed);
    // The editor's modal loop may have run a deletion of this view.
    if (alive.expired())
        return row.path;
    if (!accepted || typed.StdString() == row.name.StdString() || typed.IsEmpty())
        return row.path;
    const std::optional<String> checked = CheckedNewName(typed);
    if (!checked)
        return row.path;

    const std::string folder = FolderOf(row.path);
    // File rows leave out the extension while a filter is set, so the first filter's extension is
    // added to the typed name.
    const std::string extension =
        explorer.GetExtensionFilters().empty() ? std::string() : explorer.GetExtensionFilters().front().StdString();
    const String oldPath = row.path;

    if (row.isFolder) {
        const String newPath(folder + checked->StdString());
        // A folder is never put over another one.
        if (!MoveWithoutReplacing(oldPath.StdString(), newPath.StdString()))
            return oldPath;
        const std::string before = oldPath.StdString();
        // The remembered open folders must follow the rename before Refresh reapplies them.
        // Renaming "/r/a" to "/r/b" turns "/r/a/x" into "/r/b" + "/x"; the separator in the test
        // keeps "/r/ab" out.
        for (String& entry : expandedFolders) {
            const std::string& e = entry.StdString();
            if (e == before || StartsWith(e, before + "/"))
                entry = String(newPath.StdString() + e.substr(before.size()));
        }
        folderMoved.Emit(oldPath, newPath);
        Refresh();
        return newPath;
    }

    const String newPath(folder + checked->StdString() + extension);
    bool replace = false;
    if (askBeforeOverwriting) {
        const bool shown = FindRow(newPath).has_value();
        if (shown || Util::File::Exists(FilePath(newPath))) {
            if (!AskOkCancel(String("Overwrite?"), String("Do you want to overwrite %1 ?").Arg(newPath)))
                return oldPath;
            replace = true;
        }
    }
    // Only a confirmed question allows replacing. Otherwise an existing target makes the move
    // fail, and the old path is returned.
    const bool moved = replace ? static_cast<bool>(Util::File::MoveReplace(FilePath(oldPath), FilePath(newPath)))
                               : MoveWithoutReplacing(oldPath.StdString(), newPath.StdString());
    if (!moved)
        return oldPath;
    SelectFile(newPath);
    // A file rename leaves the folders as they are, so listing the files is enough and open nodes
    // stay open.
    explorer.RescanFilesIn(std::nullopt);
    RebuildRows();
    RevealSelection();
    fileMoved.Emit(oldPath, newPath);
    return newPath;
}

String FileExplorerView::RenamePath(const String& path)
{
    // Only a shown row can be renamed; for any other path the text comes back unchanged.
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!rows[i].isItem && Same(rows[i].path, path))
            return RenameRow(i, false);
    return path;
}

void FileExplorerView::NewFolder()
{
    const String target = GetCurrentFolder();
    const std::optional<String> made = FileExplorer::CreateFolder(target);
    // Recorded before Refresh, which opens the recorded folders, so that the new folder gets a row
    // to scroll to and rename. The separator is cut because recorded paths are matched exactly
    // with node paths, which are stored without one.
    AddToExpandedState(FileExplorer::RemoveTrailingBackslash(target));
    Refresh();
    if (!made)
        return;
    ScrollToPath(*made);
    RenamePath(*made);
}

void FileExplorerView::DeleteSelection()
{
    // Copied before the question, whose modal loop may change the selection.
    const std::vector<String> files = selectedFiles;
    const std::vector<String> folders = selectedFolders;
    if (!AskYesNo(String("Delete selection?"), String("Are you sure you want to delete the selection?")))
        return;
    // Each move into the trash is finished when it returns, so the listing below no longer shows it.
    for (const String& file : files)
        (void)Util::File::MoveToRecycleBin(file);
    // Folders come after the files, so a selected file inside a selected folder is still at its
    // path when its turn comes.
    for (const String& folder : folders)
        (void)Util::File::MoveToRecycleBin(folder);
    Refresh();
}

void FileExplorerView::MoveSelectionTo(const String& destination)
{
    // Names are appended to this text directly, so it has to end with a separator: "/r/b/" and
    // "x.xml" give "/r/b/x.xml".
    const std::string into = FolderPath(String(NormalisedAbsolute(destination))).GetString().StdString();
    std::vector<String> newFiles, newFolders;
    int moved = 0;
    for (const String& entry : selectedFiles) {
        const String source(NormalisedAbsolute(entry));
        const String target(into + FilePath(entry).GetFileName().StdString());
        // The exact text: on this system two names that differ in case are two files.
        if (source.StdString() == target.StdString())
            continue;
        bool ok;
        if (Util::File::Exists(FilePath(target))) {
            if (!AskYesNo(String("Replace file?"), String("File %1 already exists. Replace?").Arg(target))) {
                // Declining moves nothing, but the existing target joins the new selection, which
                // takes effect if another entry is moved.
                newFiles.push_back(target);
                continue;
            }
            ok = static_cast<bool>(Util::File::MoveReplace(FilePath(source), FilePath(target)));
        } else {
            ok = MoveWithoutReplacing(source.StdString(), target.StdString());
        }
        if (!ok)
            continue;
        newFiles.push_back(target);
        fileMoved.Emit(source, target);
        ++moved;
    }
    for (const String& entry : selectedFolders) {
        const String target(into + FilePath::GetFileName(FileExplorer::RemoveTrailingBackslash(entry)).StdString());
        if (target.StdString() == entry.StdString())
            continue;
        bool ok;
        if (FolderPath(target).Exists()) {
            if (!AskYesNo(String("Replace folder?"), String("Folder %1 already exists. Replace?").Arg(target))) {
                newFolders.push_back(target);
                continue;
            }
            ok = static_cast<bool>(Util::File::MoveReplace(FilePath(entry), FilePath(target)));
        } else {
            ok = MoveWithoutReplacing(entry.StdString(), target.StdString());
        }
        if (!ok)
            continue;
        newFolders.push_back(target);
        ++moved;
    }
    // Without a move the selection and the tree stay as they are. Otherwise the new lists replace
    // the old ones, and entries whose move failed or that already lay in the destination are no
    // longer selected.
    if (moved == 0)
        return;
    selectedFiles = std::move(newFiles);
    selectedFolders = std::move(newFolders);
    Refresh();
}

} // namespace UI
