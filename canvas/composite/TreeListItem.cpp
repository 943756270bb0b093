/*
 * Draws one row of a tree and turns presses on it into signals, and draws the dotted lines that
 * join the rows. A row asks its node for depth, text and state at each draw and places the box and
 * the text from the depth, so drawing and press test agree. Only the rendered text is kept between
 * draws. The overlay works from its own list of nodes, in which an index is a row number, so the
 * list has to follow the order of the rows.
 */
#include "canvas/composite/TreeListItem.h"

#include "canvas/composite/TreeList.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/Font.h"
#include "canvas/core/Frame.h"
#include "canvas/draw/DIBits.h"
#include "canvas/draw/DrawContext.h"
#include "canvas/widgets/Text.h"

namespace UI {

using XqCore::Private::checked_value;
using XqCore::Private::String;

namespace {

constexpr std::uint32_t kGrey = 0xFF888888u;
constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kYellow = 0xFFFFFF00u;
constexpr int kKeyGap = 20;

Rect Shrunk(const Rect& r, int by)
{
    return {r.left + by, r.right - by, r.top + by, r.bottom - by};
}

int WidthOf(Font* font, const String& text, float scale)
{
    return font ? static_cast<int>(font->GetStringWidth(text, scale)) : 0;
}

} // namespace

TreeListItem::TreeListItem(Frame* frame, Window* parent, String name, const std::shared_ptr<TreeNode>& node)
    : Window(frame, parent, std::move(name)), m_node(node)
{
    SetFixedSize(kWidth, kHeight);
}

TreeNode* TreeListItem::GetNode() const
{
    // The temporary owner ends with this statement, so the pointer is good only while something
    // else keeps the node alive. Draw and the press handler hold their own lock instead.
    return m_node.lock().get();
}

Rect TreeListItem::GetExpanderRect() const
{
    const TreeNode* node = GetNode();
    if (!node)
        return {5, 13, 0, 8};
    // At depth 1 the box spans x 12 to 20 and, in an 18-pixel row, y 5 to 13. Its middle lies on x
    // = 16 * depth, where the overlay draws its vertical line.
    const int left = kIndent * node->GetDepth() - 4;
    const int top = Height() / 2 - 4;
    return {left, left + 8, top, top + 8};
}

void TreeListItem::Draw(DrawContext& dc)
{
    const std::shared_ptr<TreeNode> node = m_node.lock();
    if (!node || !GetFrame())
        return;
    const int W = Width(), H = Height();
    if (node->IsSelected())
        dc.FillRect({0, W - 1, 0, H - 1}, DrawContext::DrawMode::Fill, kGrey, 136);

    const int x = kIndent * node->GetDepth() + 10;
    const bool parent = !node->Children().empty();
    Rect box = GetExpanderRect();
    // A leaf gets a 5-pixel box in place of the 9-pixel one, around the same centre.
    if (!parent)
        box = Shrunk(box, 2);
    dc.FillRect(box, DrawContext::DrawMode::Outline, parent ? kBlack : kGrey, 255);
    dc.FillRect(Shrunk(box, 1), DrawContext::DrawMode::Fill, kWhite, 255);
    if (parent) {
        const int m = box.top + (box.bottom - box.top + 1) / 2;
        dc.DrawLine({box.left + 2, m}, {box.right - 2, m}, kBlack, false, 255, 1.0f);
        // The horizontal stroke alone is a minus; the second one makes it a plus while the node is
        // collapsed.
        if (node->IsCollapsed()) {
            const int c = box.left + (box.right - box.left + 1) / 2;
            dc.DrawLine({c, box.top + 2}, {c, box.bottom - 2}, kBlack, false, 255, 1.0f);
        }
    }

    Canvas* canvas = GetFrame()->GetCanvas();
    Font* font = canvas ? canvas->GetFont(checked_value<int>()) : nullptr;
    const float dcScale = dc.GetScaleFactor();
    const String& text = node->GetText();
    TreeList* list = node->GetList();
    const String filter = list ? list->GetNameFilter() : String();
    if (!filter.IsEmpty() && font) {
        const std::string& bytes = text.StdString();
        const std::size_t p = text.ToLower().StdString().find(filter.StdString());
        if (p != std::string::npos) {
            // The prefix includes the first matched character, whose own width is then taken off
            // again. For "abc" and the filter "b", p is 1 and the start is x + width("ab") -
            // width("b").
            const String prefix(bytes.substr(0, p + 1));
            const String matched(bytes.substr(p, filter.StdString().size()));
            const String first(matched.StdString().substr(0, 1));
            const int start = x + WidthOf(font, prefix, dcScale) - WidthOf(font, first, dcScale);
            dc.FillRect({start - 1, start + WidthOf(font, matched, dcScale), 0, H - 1}, DrawContext::DrawMode::Fill,
                        kYellow, 136);
        }
    }

    const std::uint32_t colour = GetColor();
    const float hostScale = GetFrame()->GetScaleFactor();
    // The image depends on these four values, so a change in one of them renders it anew. It is
    // rendered at the frame's scale, while the widths in this method use the scale of the drawing
    // context.
    const CacheKey key{font, text, colour, hostScale};
    if (!m_cachedImage || !(key == m_key)) {
        m_cachedImage = Text::RenderTextBitmap(text, font, {kWidth, kHeight}, colour, {}, {}, hostScale);
        m_key = key;
    }
    if (m_cachedImage)
        dc.DrawBitmap(*m_cachedImage, m_cachedImage->GetRect(), {x, 2}, 255);

    if (!font)
        return;
    const String layoutKey = node->GetLayoutKey();
    if (!layoutKey.IsEmpty())
        dc.DrawText(*font, Point{x + WidthOf(font, text, dcScale) + kKeyGap, 2}, layoutKey, colour, 255);
    const std::optional<String> value = node->GetPropertyValue();
    // The value is right-aligned with the text's indent mirrored: at depth 1, x is 26 and the
    // value ends near 573, and deeper rows move it further left.
    if (value && !value->IsEmpty())
        dc.DrawText(*font, Point{(kWidth - 1) - x - WidthOf(font, *value, dcScale), 2}, *value, colour, 255);
}

bool TreeListItem::OnLeftMouseDown(Point p, int)
{
    const std::shared_ptr<TreeNode> node = m_node.lock();
    if (!node)
        return false;
    const Rect box = GetExpanderRect();
    const bool inBox = p.x >= box.left && p.x <= box.right && p.y >= box.top && p.y <= box.bottom;
    // The box of a leaf has nothing to expand, so a press there selects the row.
    if (inBox && !node->Children().empty())
        ExpanderClicked.Emit();
    else
        Clicked.Emit();
    return true;
}

TreeListLineOverlay::TreeListLineOverlay(Frame* frame, Window* parent, String name)
    : Window(frame, parent, std::move(name))
{
}

void TreeListLineOverlay::SetNodes(std::vector<std::shared_ptr<TreeNode>> nodes)
{
    // These are owning references, so unlike a row the overlay keeps its nodes alive until the
    // next list arrives.
    m_nodes = std::move(nodes);
    if (IsShownInTree())
        Invalidate();
}

void TreeListLineOverlay::Draw(DrawContext& dc)
{
    constexpr int kRow = TreeListItem::kHeight;
    constexpr int kIndent = TreeListItem::kIndent;
    const std::size_t n = m_nodes.size();
    if (n < 2)
        return;
    for (std::size_t i = 1; i < n; ++i) {
        const int d = m_nodes[i - 1]->GetDepth();
        // Only a row followed by a deeper one has lines to draw, so each parent is met once, at
        // its first child.
        if (m_nodes[i]->GetDepth() <= d)
            continue;
        const int yParent = kRow * static_cast<int>(i - 1) + kRow / 2;
        int lastChild = yParent;
        // The scan ends at the first row that is no deeper than the parent. Deeper descendants are
        // passed over here and get their lines when their own parent comes up.
        for (std::size_t j = i; j < n && m_nodes[j]->GetDepth() > d; ++j) {
            if (m_nodes[j]->GetDepth() != d + 1)
                continue;
            const int y = kRow * static_cast<int>(j) + kRow / 2;
            dc.DrawDottedLine(0, y, kIndent * d, kIndent * d + kIndent, kBlack, 255);
            lastChild = y;
        }
        // The vertical line stops at the last direct child. For depths 1, 2, 3, 2 the first row's
        // line runs at x = 16 from y = 9 to 63, with branches at 27 and 63.
        dc.DrawDottedLine(1, kIndent * d, yParent, lastChild, kBlack, 255);
    }
}

} // namespace UI
