#pragma once

#include "XqBase/common/String.h"
#include "canvas/core/Window.h"
#include "controller/Signal.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace UI {

class DIBits;
class Font;
class TreeNode;

// One row of a tree list: selection fill, expander box, name-filter highlight, the node's text (from
// a cached image), its layout key and the list's property value. A press becomes a select or an
// expand signal for the list. The row holds its node weakly. UI thread only.
class TreeListItem : public Window {
public:
    static constexpr int kWidth = 600;
    static constexpr int kHeight = 18;
    static constexpr int kIndent = 16;

    TreeListItem(Frame* frame, Window* parent, String name, const std::shared_ptr<TreeNode>& node);

    void Draw(DrawContext& dc) override;
    bool OnLeftMouseDown(Point p, int modifiers) override;

    // Inclusive, in row coordinates.
    Rect GetExpanderRect() const;
    TreeNode* GetNode() const;
    const std::shared_ptr<DIBits>& GetCachedTextImage() const { return m_cachedImage; }

    Signal<> Clicked;
    Signal<> ExpanderClicked;

private:
    struct CacheKey {
        Font* font = nullptr;
        String text;
        std::uint32_t colour = 0;
        float scale = 0.0f;
        bool operator==(const CacheKey&) const = default;
    };

    std::weak_ptr<TreeNode> m_node;
    CacheKey m_key;
    std::shared_ptr<DIBits> m_cachedImage;
};

// Lies beneath every row of a tree list and draws the dotted lines from each parent to its visible
// children. UI thread only.
class TreeListLineOverlay : public Window {
public:
    TreeListLineOverlay(Frame* frame, Window* parent, String name);

    void Draw(DrawContext& dc) override;
    void SetNodes(std::vector<std::shared_ptr<TreeNode>> nodes);
    const std::vector<std::shared_ptr<TreeNode>>& GetNodes() const { return m_nodes; }

private:
    std::vector<std::shared_ptr<TreeNode>> m_nodes;
};

} // namespace UI
