#pragma once

#include "glass/style/FlexEnums.h"
#include "glass/style/FlexValues.h"

#include <cstdint>
#include <memory>

namespace XqPlatform::FlexLayout {
class Node;
}

namespace Util {
class PropertyHolder;
}

// A view's facade over its layout node: a setter and a getter per flex style value. On a view that
// carries the flex properties a setter writes only the property; the property's did-set handler
// raises the apply depth and calls the setter again, which then writes the node. Getters read the
// node. UI thread only.
namespace Glass {

class View;

namespace Private {
// Marker bases: a view deriving from them takes the property path of the item or container setters.
class FlexItem {};
class FlexContainer {};
} // namespace Private

class Flex {
public:
    explicit Flex(View& view);
    virtual ~Flex();
    Flex(const Flex&) = delete;
    Flex& operator=(const Flex&) = delete;

    // Raised while a did-set handler writes the node; handlers nest.
    std::int32_t GetApplyDepth() const { return m_applyDepth; }
    void RaiseApplyDepth() { ++m_applyDepth; }
    // Never below 0.
    void LowerApplyDepth()
    {
        if (m_applyDepth > 0)
            --m_applyDepth;
    }
    // Raises the depth for its lifetime, also when the scope is left by an exception.
    class ApplyScope {
    public:
        explicit ApplyScope(Flex& flex) : m_flex(flex) { m_flex.RaiseApplyDepth(); }
        ~ApplyScope() { m_flex.LowerApplyDepth(); }
        ApplyScope(const ApplyScope&) = delete;
        ApplyScope& operator=(const ApplyScope&) = delete;

    private:
        Flex& m_flex;
    };

    // Container settings.
    void SetFlexDirection(FlexDirection direction);
    void SetJustifyContent(JustifyContent justify);
    void SetFlexWrap(FlexWrap wrap);
    void SetAlignContent(FlexAlignment align);
    void SetAlignItems(FlexAlignment align);
    void SetOverflow(Overflow overflow);
    void SetGap(FlexGutter::Value gutter, float points);
    void SetGapPercent(FlexGutter::Value gutter, float percent);

    // Item settings.
    void SetAlignSelf(FlexAlignment align);
    void SetFlexPosition(FlexPosition position);
    void SetFlex(float flex);
    void SetFlexGrow(float grow);
    void SetFlexShrink(float shrink);
    void SetFlexBasis(float points);
    void SetFlexBasisAuto();
    // Only left, top, right and bottom have properties; the other edges always write the node.
    void SetPosition(FlexEdge::Value edge, float points);
    void SetPositionPercent(FlexEdge::Value edge, float percent);
    void SetMargin(FlexEdge::Value edge, float points);
    void SetMarginPercent(FlexEdge::Value edge, float percent);
    void SetMarginAuto(FlexEdge::Value edge);
    void SetPadding(FlexEdge::Value edge, float points);
    void SetPaddingPercent(FlexEdge::Value edge, float percent);
    void SetWidth(float points);
    void SetWidthPercent(float percent);
    void SetWidthAuto();
    void SetHeight(float points);
    void SetHeightPercent(float percent);
    void SetHeightAuto();
    void SetMinWidth(float points);
    void SetMinWidthPercent(float percent);
    void SetMinHeight(float points);
    void SetMinHeightPercent(float percent);
    void SetMaxWidth(float points);
    void SetMaxWidthPercent(float percent);
    void SetMaxHeight(float points);
    void SetMaxHeightPercent(float percent);
    void SetAspectRatio(float ratio);

    // Getters: lengths give their number without the unit, NaN for auto and unset.
    FlexDirection GetFlexDirection() const;
    JustifyContent GetJustifyContent() const;
    FlexWrap GetFlexWrap() const;
    FlexAlignment GetAlignContent() const;
    FlexAlignment GetAlignItems() const;
    FlexAlignment GetAlignSelf() const;
    Overflow GetOverflow() const;
    FlexPosition GetFlexPosition() const;
    float GetGap(FlexGutter::Value gutter) const;
    float GetFlex() const;
    float GetFlexGrow() const;
    float GetFlexShrink() const;
    float GetFlexBasis() const;
    float GetPosition(FlexEdge::Value edge) const;
    float GetMargin(FlexEdge::Value edge) const;
    float GetPadding(FlexEdge::Value edge) const;
    float GetWidth() const;
    float GetHeight() const;
    float GetMinWidth() const;
    float GetMinHeight() const;
    float GetMaxWidth() const;
    float GetMaxHeight() const;
    float GetAspectRatio() const;

private:
    struct Owner;
    enum class Marker { Item, Container };
    // Marks the view as needing layout; then the property's holder when the property path applies.
    Util::PropertyHolder* Begin(Marker marker);
    XqPlatform::FlexLayout::Node& GetNode() const;

    std::unique_ptr<Owner> m_owner;
    std::int32_t m_applyDepth = 0;
};

} // namespace Glass
