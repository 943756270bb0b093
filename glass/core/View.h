#pragma once

#include "glass/style/Geometry.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace UI {
class Window;
}

namespace XqPlatform::FlexLayout {
class Node;
}

// The tree of Glass views. Every view is mirrored by a canvas window of its own (its backing view,
// which it owns) and by a layout node; the canvas and node trees follow the Glass tree one to one.
// Layout is lazy: changes set flags, and the canvas frame's Glass layout pass, parents first,
// lays out what is due before it paints. UI thread only; notifications run synchronously inside
// the operations and may change the tree.
namespace Glass {

class DrawContext;
class Flex;
class Window;

enum class VisitHierarchyControl { Continue = 0, Stop = 2 };

class View : public std::enable_shared_from_this<View> {
protected:
    // Only Make<T> and derived classes name it.
    struct MVTag {
        explicit MVTag() = default;
    };

public:
    using Rect = Geometry::RectType<float>;
    using Point = Geometry::PointType<float>;
    using Uuid = std::array<std::uint8_t, 16>;
    using Initializer = std::function<void(View&)>;

    // The only way views are made: shared ownership first, then Init.
    template <class T, class... Args> static std::shared_ptr<T> Make(Args&&... args)
    {
        std::shared_ptr<T> view = std::make_shared<T>(MVTag{}, std::forward<Args>(args)...);
        view->Init();
        return view;
    }

    View(MVTag, const Rect& frame);
    // The layout of that name (even an empty one) is loaded into the backing view when the view
    // first joins a window.
    View(MVTag, std::string_view layoutName, const Rect& frame);

protected:
    // For the views that host a canvas window of their own: the window replaces the backing view,
    // leaving any frame it was in; it keeps its geometry until the view's frame next changes, is
    // named with the uuid text when it has no name, and is deleted with the view.
    View(MVTag tag, UI::Window* adopted, const Rect& frame);

public:
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    virtual void Draw(const Rect& rect, DrawContext& context);
    virtual void Init() {}

protected:
    // Turns the children's new layout results into frames.
    virtual void layoutChildren();

public:
    virtual void OnLayoutLoaded() {}
    // From the canvas bridge; reports to the ancestors that listen for focus.
    virtual void OnFocusGained();
    virtual void OnFocusLost();

    // Tree. An index past the end, a negative one, or one equal to the count while the child is
    // already in this list appends. Adding this view or one of its ancestors does nothing.
    void AddChild(std::shared_ptr<View> child, std::optional<int> index = std::nullopt);
    void AddChildAfter(std::shared_ptr<View> child, const std::shared_ptr<View>& sibling);
    void AddChildBefore(std::shared_ptr<View> child, const std::shared_ptr<View>& sibling);
    void RemoveFromParent();
    // Unstable; the node and canvas orders follow.
    void SortChildren(
        const std::function<bool(const std::shared_ptr<View>&, const std::shared_ptr<View>&)>& before);
    std::weak_ptr<View> GetParent() const;
    std::vector<std::shared_ptr<View>> GetChildren() const;
    std::weak_ptr<Window> GetWindow() const;

    // Geometry: the frame is in the parent's coordinates, the bounds in the view's own.
    Rect GetFrame() const { return m_frame; }
    Rect GetBounds() const { return m_bounds; }
    void SetFrame(const Rect& frame);
    void ModifyFrame(const std::function<void(Rect&)>& change);
    // The sum of the frame origins of the view and its ancestors, the root's own excluded.
    Point GetOriginInWindow() const;

    void SetNeedsDisplay(std::optional<Rect> rect = std::nullopt);
    void SetNeedsLayout();
    void LayoutIfNeeded();
    bool NeedsLayout() const;
    bool IsFlexEnabled() const;
    // Inserts or removes the children's nodes; does not request layout. A layout container stores
    // its "FlexEnabled" property instead, whose handler comes back here.
    void SetFlexEnabled(bool enabled);
    Flex& GetFlex() const;
    XqPlatform::FlexLayout::Node& GetNode() const;

    // Identity, canvas side and input.
    const std::string& GetIdentifier() const;
    void SetIdentifier(std::string identifier);
    const std::string& GetDebugName() const;
    void SetDebugName(std::string name);
    const Uuid& GetUUID() const;
    // The hyphenated upper-case text of the uuid bytes in memory order.
    std::string GetUUIDString() const;
    UI::Window* GetBackingView() const;
    bool IsVisible() const;
    void SetVisible(bool visible);
    void RequestFocus();
    bool HasFocus() const;
    void SetTracksMouseMoves();
    bool AreEventsEnabled() const { return m_eventsEnabled; }
    void SetEventsEnabled(bool enabled) { m_eventsEnabled = enabled; }
    // Runs once, with the view, when the view first joins a tree that has a window.
    void SetInitializer(Initializer initializer);

private:
    friend class Window;
    struct Impl;
    void setWindow(const std::shared_ptr<Window>& window);
    void detach();
    // RemoveFromParent; true when the view had a window and was told that it left it.
    bool removeFromParent();
    void joinWindow();
    // Each view of the subtree takes its window's style sheet, loads what is due when it joined
    // one, and is told.
    static void tellDidMoveToWindow(const std::shared_ptr<View>& root, bool joined);
    void applyStyleSheet();

    std::unique_ptr<Impl> m_impl;
    Rect m_frame{};
    Rect m_bounds{};
    std::unique_ptr<std::string> m_pendingLayoutName;
    bool m_eventsEnabled = true;
};

// Pre-order over the subtree; any result other than Continue ends the whole visit and is returned.
// Each view's child list is copied after its callback ran.
VisitHierarchyControl
VisitHierarchy(const std::shared_ptr<View>& root,
               const std::function<VisitHierarchyControl(const std::shared_ptr<View>&)>& visit);
// Every view of the subtree.
template <class F>
requires std::is_void_v < std::invoke_result_t < F&, const std::shared_ptr<View>
& >> void VisitHierarchy(const std::shared_ptr<View>& root, F&& visit)
{
    VisitHierarchy(root, std::function<VisitHierarchyControl(const std::shared_ptr<View>&)>(
                             [&visit](const std::shared_ptr<View>& view) {
                                 visit(view);
                                 return VisitHierarchyControl::Continue;
                             }));
}

// The first view from the root (inclusive) with that identifier that is a T.
template <class T>
T* FindDescendantWithIdentifier(const std::shared_ptr<View>& root, std::string_view identifier)
{
    T* found = nullptr;
    VisitHierarchy(root, [&](const std::shared_ptr<View>& view) {
        if (view->GetIdentifier() == identifier)
            if (T* typed = dynamic_cast<T*>(view.get())) {
                found = typed;
                return VisitHierarchyControl::Stop;
            }
        return VisitHierarchyControl::Continue;
    });
    return found;
}

// The name other views know the window origin by.
inline Geometry::PointType<float> ViewOriginInWindow(const View& view)
{
    return view.GetOriginInWindow();
}

} // namespace Glass
