#pragma once

#include "XqBase/common/String.h"
#include "canvas/draw/Geometry.h"

#include <cstdint>
#include <optional>
#include <typeinfo>
#include <vector>

namespace Util {
class PropertyHolder;
}

namespace UI {
class Frame;
class Window;
// Marker bases: controls selected as a whole by the design tools, and windows the layout writer
// leaves out. The control classes derive from them.
class AtomicControl {
public:
    virtual ~AtomicControl() = default;
};
class ExcludedFromLayout {
public:
    virtual ~ExcludedFromLayout() = default;
};
} // namespace UI

namespace Vuzizi {

// How the layout reader and writer and the design tools handle any designable object. UI thread.
class DesignInterface {
public:
    using String = XqCore::Private::String;
    // 0 absolute children, 1 flex layout, 2 a canvas window.
    using ChildLayoutMode = std::uint32_t;

    virtual ~DesignInterface() = default;
    virtual Util::PropertyHolder* GetPropertyHolder() = 0;
    virtual bool ShouldSaveXPosition() = 0;
    virtual bool ShouldSaveYPosition() = 0;
    virtual bool ShouldSaveWidth() = 0;
    virtual bool ShouldSaveHeight() = 0;
    virtual bool ShouldSaveProperties() = 0;
    virtual const std::type_info& GetObjectType() = 0;
    virtual void* GetObject() = 0;
    virtual String GetDisplayName() = 0;
    virtual String GetIdentifier() = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual bool IsVisible() = 0;
    virtual bool IsEnabled() = 0;
    virtual bool IsHiddenInLayout() = 0;
    virtual void SetHiddenInLayout(bool hidden) = 0;
    virtual UI::Rect GetRect() = 0;
    virtual UI::Point GetFramePosition() = 0;
    virtual void SetRect(const UI::Rect& rect) = 0;
    virtual void SetLayoutRect(const UI::Rect& rect) = 0;
    virtual bool IsPositionFixed() = 0;
    virtual bool IsWidthFixed() = 0;
    virtual bool IsHeightFixed() = 0;
    virtual UI::Frame* GetFrame() = 0;
    virtual DesignInterface* GetParent() = 0;
    virtual std::vector<DesignInterface*> GetChildren() = 0;
    virtual void AdoptChild(DesignInterface* child) = 0;
    virtual std::optional<String> GetLayoutKey() = 0;
    virtual void SetLayoutKey(const String& key) = 0;
    virtual void ReloadLayout() = 0;
    virtual int GetDynamicLayout() = 0;
    virtual void SetDynamicLayout(int value) = 0;
    virtual bool IsCreatedByLayout() = 0;
    virtual void SetCreatedByLayout(bool created) = 0;
    virtual bool IsSavedInLayout() = 0;
    virtual bool SaveLayout(bool childrenOnly) = 0;
    virtual void NotifyLayoutLoaded() = 0;
    virtual ChildLayoutMode GetChildLayoutMode() = 0;
    virtual void SetChildLayoutMode(ChildLayoutMode mode) = 0;
    virtual bool IsAtomicControl() = 0;
    virtual bool IsExcludedFromLayout() = 0;
    virtual void DeleteObject() = 0;

    // Geometry in frame coordinates for the design mode's align and distribute commands. Axis 0 is
    // horizontal, any other value vertical.
    UI::Rect GetFrameRect();
    int GetFrameEdge(int axis);
    // The inclusive right or bottom edge.
    int GetFarFrameEdge(int axis);
    int GetExtent(int axis);
    // Moves the element so that its near edge is at `value` in frame coordinates; the extent stays.
    void SetNearEdgeFromFrame(int value, int axis);
    // The first child whose identifier is `name` byte for byte; null when none.
    DesignInterface* FindChildByName(const String& name);
};

} // namespace Vuzizi

namespace UI {

// The design interface of a canvas window: every operation speaks for the window.
class WindowDesignInterface : public Vuzizi::DesignInterface {
public:
    explicit WindowDesignInterface(Window* window) : m_window(window) {}

    Window* GetWindow() const { return m_window; }

    Util::PropertyHolder* GetPropertyHolder() override;
    bool ShouldSaveXPosition() override;
    bool ShouldSaveYPosition() override;
    bool ShouldSaveWidth() override;
    bool ShouldSaveHeight() override;
    bool ShouldSaveProperties() override;
    const std::type_info& GetObjectType() override;
    void* GetObject() override;
    String GetDisplayName() override;
    String GetIdentifier() override;
    void SetVisible(bool visible) override;
    bool IsVisible() override;
    bool IsEnabled() override;
    bool IsHiddenInLayout() override;
    void SetHiddenInLayout(bool hidden) override;
    Rect GetRect() override;
    Point GetFramePosition() override;
    void SetRect(const Rect& rect) override;
    void SetLayoutRect(const Rect& rect) override;
    bool IsWidthFixed() override;
    bool IsHeightFixed() override;
    Frame* GetFrame() override;
    Vuzizi::DesignInterface* GetParent() override;
    std::vector<Vuzizi::DesignInterface*> GetChildren() override;
    void AdoptChild(Vuzizi::DesignInterface* child) override;
    std::optional<String> GetLayoutKey() override;
    void SetLayoutKey(const String& key) override;
    void ReloadLayout() override;
    int GetDynamicLayout() override;
    void SetDynamicLayout(int value) override;
    bool IsCreatedByLayout() override;
    void SetCreatedByLayout(bool created) override;
    bool IsSavedInLayout() override;
    bool SaveLayout(bool childrenOnly) override;
    void NotifyLayoutLoaded() override;
    ChildLayoutMode GetChildLayoutMode() override { return 2; }
    void SetChildLayoutMode(ChildLayoutMode) override {}
    bool IsAtomicControl() override;
    bool IsExcludedFromLayout() override;
    void DeleteObject() override;

private:
    bool BoolProperty(const char* name) const;

    Window* m_window;
};

} // namespace UI
