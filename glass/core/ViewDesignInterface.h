#pragma once

#include "canvas/core/DesignInterface.h"

namespace Glass {
class View;
}

// How the layout reader and writer and the live design tools see a Glass view through its backing
// window. A view placed by its parent's flex layout saves no position or size and cannot be moved
// or resized; a view with properties saves them; its identifier is its name in layout files. The
// window owns the adaptor; the adaptor owns neither. UI thread only.
namespace Glass {

class ViewDesignInterface : public UI::WindowDesignInterface {
public:
    ViewDesignInterface(UI::Window* window, View* view);

    View* GetView() const { return m_view; }

    Util::PropertyHolder* GetPropertyHolder() override;
    bool ShouldSaveXPosition() override;
    bool ShouldSaveYPosition() override;
    bool ShouldSaveWidth() override;
    bool ShouldSaveHeight() override;
    bool ShouldSaveProperties() override;
    const std::type_info& GetObjectType() override;
    void* GetObject() override;
    // The identifier, then the name given in code in quotes; the class name when both are empty.
    String GetDisplayName() override;
    String GetIdentifier() override;
    // The frame in the parent's coordinates, covered by whole units.
    UI::Rect GetRect() override;
    // The origin in root-view coordinates, rounded half away from zero.
    UI::Point GetFramePosition() override;
    void SetRect(const UI::Rect& rect) override;
    void SetLayoutRect(const UI::Rect&) override {}
    bool IsPositionFixed() override;
    bool IsWidthFixed() override;
    bool IsHeightFixed() override;
    void AdoptChild(Vuzizi::DesignInterface* child) override;
    void SetLayoutKey(const String& key) override;
    // 4 without an identifier, 2 with a layout reference of its own, else 3 at the root and 0 below.
    int GetDynamicLayout() override;
    void SetDynamicLayout(int) override {}
    // A view with an identifier writes a reference to its own layout.
    bool IsSavedInLayout() override;
    // 1 while the view lays out its children with flexbox, else 0.
    ChildLayoutMode GetChildLayoutMode() override;
    void SetChildLayoutMode(ChildLayoutMode mode) override;
    bool IsAtomicControl() override { return false; }
    bool IsExcludedFromLayout() override { return false; }
    void DeleteObject() override;

protected:
    // The parent adaptor's child layout mode: 0 flex off, 1 flex on, 2 a canvas window; none at the
    // root.
    std::optional<ChildLayoutMode> ParentKind();
    bool SavesGeometry();
    bool FixedByParent();

private:
    View* m_view;
};

} // namespace Glass

namespace Vuzizi::internal {

// For a canvas window hosted in a Glass view: placement as a Glass view, the rest as the window.
class ViewDesignInterface : public Glass::ViewDesignInterface {
public:
    using Glass::ViewDesignInterface::ViewDesignInterface;

    bool ShouldSaveXPosition() override;
    bool ShouldSaveYPosition() override;
    bool ShouldSaveWidth() override;
    bool ShouldSaveHeight() override;
    void SetLayoutRect(const UI::Rect& rect) override { UI::WindowDesignInterface::SetLayoutRect(rect); }
    bool IsWidthFixed() override;
    bool IsHeightFixed() override;
    void SetLayoutKey(const String& key) override;
    int GetDynamicLayout() override;
    void SetDynamicLayout(int value) override { UI::WindowDesignInterface::SetDynamicLayout(value); }
    bool IsSavedInLayout() override { return UI::WindowDesignInterface::IsSavedInLayout(); }
    bool IsAtomicControl() override { return UI::WindowDesignInterface::IsAtomicControl(); }
    bool IsExcludedFromLayout() override { return UI::WindowDesignInterface::IsExcludedFromLayout(); }
};

} // namespace Vuzizi::internal
