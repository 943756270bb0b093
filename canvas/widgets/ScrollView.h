#pragma once

#include "XqBase/common/CheckedValue.h"
#include "canvas/core/Window.h"
#include "controller/Signal.h"

#include <memory>
#include <utility>
#include <vector>

namespace UI {

class Borders;
class ScrollBar;

// A viewport onto an ordered list of child windows (items) placed in content coordinates, with a
// horizontal and a vertical scroll bar made by the canvas's scroll-bar creator. In the stacking
// modes it stacks the included items and works out the content size itself; in the free mode the
// owner places them and sets the content size. Items that miss the viewport are hidden. The bars
// follow the scroll position through their silent setters, so nothing calls back. The wheel goes
// to the vertical bar. A missing bar counts as never shown. UI thread only.
class ScrollView : public Window {
public:
    enum LayoutMode : int { Free = 0, VerticalStack = 1, HorizontalStack = 2 };
    enum ScrollBarPolicy : int { AsNeeded = 0, Never = 1, Always = 2 };

    struct Item {
        Window* window = nullptr;
        Point position;
        XqCore::Private::checked_value<int> minimumSize;
        XqCore::Private::checked_value<int> maximumSize;
        bool included = true;
    };

    // Sets the flag for its lifetime; its end clears it and lays out once.
    class ScopedLayoutSuspension {
    public:
        explicit ScopedLayoutSuspension(ScrollView& view) : m_view(view) { m_view.m_layoutSuspended = true; }
        ~ScopedLayoutSuspension()
        {
            m_view.m_layoutSuspended = false;
            m_view.UpdateLayout();
        }
        ScopedLayoutSuspension(const ScopedLayoutSuspension&) = delete;
        ScopedLayoutSuspension& operator=(const ScopedLayoutSuspension&) = delete;

    private:
        ScrollView& m_view;
    };

    ScrollView(Frame* frame, Window* parent, String name, LayoutMode mode, ScrollBarPolicy horizontalPolicy,
               const XqCore::Private::checked_value<unsigned>& borderColor = {});
    ~ScrollView() override;

    void Draw(DrawContext& dc) override;
    void OnChildRemoved(Window* child) override;
    void OnEnabledChanged(bool enabled) override;
    void OnResized() override;
    bool OnMouseWheel(Point p, float dx, float dy, int modifiers) override;
    bool OnMouseWheelSteps(Point, int, int) override { return false; }

    void InsertWindow(int index, Window* window, Point position, bool included);
    void InsertStackedWindow(int index, Window* window, const XqCore::Private::checked_value<int>& minimumSize = {},
                             const XqCore::Private::checked_value<int>& maximumSize = {});
    void SetWindowPosition(Window* window, Point position);
    void SetWindowIncluded(Window* window, bool included);
    XqCore::Private::checked_value<unsigned> IndexOfWindow(Window* window) const;
    void RemoveWindowAt(int index);
    // Each later item takes the position of the one before it, so a list closes the gap.
    void RemoveWindowAtClosingGap(int index);
    void RemoveAllWindows();
    const std::vector<Item>& GetItems() const { return m_items; }

    void SetScrollPosition(Point p);
    void SetScrollPosition(int x, int y) { SetScrollPosition(Point{x, y}); }
    void ScrollVerticallyBy(int delta) { SetScrollPosition(m_scroll.x, m_scroll.y + delta); }
    void ScrollRectIntoView(const Rect& rect);
    void ScrollChildIntoView(Window* window);
    void ClampScrollPosition(Point& p) const;
    std::pair<int, int> GetScrollRange() const;
    int GetViewportWidth(bool withVerticalBar) const;
    int GetViewportHeight(bool withHorizontalBar) const;
    Point GetScrollPosition() const { return m_scroll; }
    Size GetContentSize() const { return m_contentSize; }

    void SetHorizontalScrollBarPolicy(ScrollBarPolicy policy);
    void SetVerticalScrollBarPolicy(ScrollBarPolicy policy);
    void SetScrollBarEndMargins(int horizontal, int vertical);
    void SetScrollBarMargin(int margin);
    void SetContentSize(Size size);
    void SetExtraContentSize(int width, int height);
    void SetMinimumCrossSize(const XqCore::Private::checked_value<int>& size);
    void SetCrossSizeReductions(const XqCore::Private::checked_value<int>& verticalStack,
                                const XqCore::Private::checked_value<int>& horizontalStack);
    void SetBorderColor(const XqCore::Private::checked_value<unsigned>& colour);
    // "Shadow From Top" insets the viewport by 2 from the next layout on.
    void SetBorderStyle(int style);
    int GetBorderInset() const { return m_borderInset; }
    void SetIgnoreControlShiftWheel(bool ignore = true) { m_passControlShiftWheel = ignore; }

    ScrollBar* GetHorizontalScrollBar() const { return m_horizontalBar; }
    ScrollBar* GetVerticalScrollBar() const { return m_verticalBar; }

    void UpdateLayout();
    void UpdateScrollBars();
    // Where a splitter item asks its leading edge to be, along the stacking axis in local
    // coordinates: the item before it takes the difference, within its bounds.
    void onSplitterMoved(Window* splitter, int position);

    Signal<const Point&> WheelScrolled;

private:
    void onHorizontalScrollBarMoved(int value) { SetScrollPosition(value, m_scroll.y); }
    void onVerticalScrollBarMoved(int value) { SetScrollPosition(m_scroll.x, value); }
    std::pair<bool, bool> ComputeScrollBarVisibility() const;
    void ComputeContentSize();
    void LayoutStackedWindows();
    bool HorizontalBarShown() const;
    bool VerticalBarShown() const;
    int VerticalBarWidth() const;
    int HorizontalBarHeight() const;
    int ViewportWidth() const;
    int ViewportHeight() const;
    void UpdateBorderInset();
    void InvalidateIfShown();
    Item* FindItem(Window* window);

    LayoutMode m_mode;
    ScrollBarPolicy m_horizontalPolicy;
    ScrollBarPolicy m_verticalPolicy = AsNeeded;
    ScrollBar* m_horizontalBar = nullptr;
    ScrollBar* m_verticalBar = nullptr;
    XqCore::Private::checked_value<unsigned> m_borderColor;
    int m_horizontalEndMargin = 0;
    int m_verticalEndMargin = 0;
    int m_barMargin = 0;
    int m_extraWidth = 0;
    int m_extraHeight = 0;
    int m_borderInset = 0;
    bool m_passControlShiftWheel = false;
    XqCore::Private::checked_value<int> m_minimumCrossSize;
    XqCore::Private::checked_value<int> m_verticalStackReduction;
    XqCore::Private::checked_value<int> m_horizontalStackReduction;
    std::unique_ptr<Borders> m_border;
    std::vector<Item> m_items;
    Size m_contentSize{100, 100};
    Point m_scroll;
    bool m_layoutSuspended = false;
};

} // namespace UI
