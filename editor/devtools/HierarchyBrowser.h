#pragma once

#include "controller/HierarchyProvider.h"
#include "editor/devtools/HierarchySelectionDelegate.h"
#include "glass/controls/ScrollView.h"
#include "glass/core/FlexItemView.h"
#include "glass/core/HasProperties.h"
#include "glass/core/Pane.h"
#include "glass/core/PropertyTypes.h"
#include "glass/draw/Typeface.h"
#include "glass/draw/TypefaceConstants.h"

#include <memory>
#include <optional>
#include <string>

// A developer's browser over a hierarchy of directories and leaves, one directory at a time: a
// breadcrumb header (back, the root, then one button per directory on the way down) above a
// bordered, scrolling list of the shown directory's entries. Pressing a leaf goes to the selection
// delegate; the leaf the delegate reports as selected is highlighted, and shown as "*name" in the
// italic menu font while the delegate reports it modified. A selection elsewhere brings its
// directory into view. Everything is configured through the twenty properties below; the provider
// is not owned and must be replaced (null included) before it goes. UI thread only.
namespace GlassAudio {

// A provider pointer and a shared delegate: no text form, so only code and value-reporter
// bindings set them.
struct HierarchyProviderPropertyType {
    using ValueType = XqBase::Hierarchy::Provider*;
    static std::string TypeName() { return "HierarchyProvider"; }
};
struct HierarchySelectionDelegatePropertyType {
    using ValueType = std::shared_ptr<HierarchySelectionDelegate>;
    static std::string TypeName() { return "HierarchySelectionDelegate"; }
};

// Enters the two types (and the Glass controls' types beneath them) into the Glass type table;
// runs once however often it is called.
void RegisterDevToolsPropertyTypes();

namespace HierarchyBrowserProperties {
using Glass::Color;
using Glass::ColorOrGradient;
using Glass::OptionalProperty;
XQ_GLASS_PROPERTY(HierarchyProvider, HierarchyProviderPropertyType, "HierarchyProvider", nullptr);
XQ_GLASS_PROPERTY(SelectionDelegate, HierarchySelectionDelegatePropertyType, "SelectionDelegate");
XQ_GLASS_PROPERTY(RootFolderName, Glass::StringPropertyType, "RootFolderName", "Root");
XQ_GLASS_PROPERTY(HierarchyBrowserHeaderFont, Glass::FontPropertyType, "HierarchyBrowserHeaderFont",
                  Glass::Typefaces::kHierarchyBrowserHeaderFont);
XQ_GLASS_PROPERTY(HierarchyBrowserCurrentDirectoryHeaderFont, Glass::FontPropertyType,
                  "HierarchyBrowserCurrentDirectoryHeaderFont",
                  Glass::Typefaces::kHierarchyBrowserCurrentDirectoryHeaderFont);
XQ_GLASS_PROPERTY(HierarchyMenuFont, Glass::FontPropertyType, "HierarchyMenuFont", Glass::Typefaces::kHierarchyMenuFont);
XQ_GLASS_PROPERTY(HierarchyMenuFontItalic, Glass::FontPropertyType, "HierarchyMenuFontItalic",
                  Glass::Typefaces::kHierarchyMenuFontItalic);
XQ_GLASS_PROPERTY(PaneBorderColor, OptionalProperty<Glass::ColorPropertyType>, "PaneBorderColor",
                  Color{0.5f, 0.5f, 0.5f, 1.0f});
XQ_GLASS_PROPERTY(HierarchyButtonHoverColor, OptionalProperty<Glass::ColorOrGradientPropertyType>,
                  "HierarchyButtonHoverColor", ColorOrGradient(Color{0.5f, 0.5f, 0.5f, 1.0f}));
XQ_GLASS_PROPERTY(HierarchyButtonSelectedColor, OptionalProperty<Glass::ColorOrGradientPropertyType>,
                  "HierarchyButtonSelectedColor", ColorOrGradient(Color{0.0f, 0.0f, 1.0f, 1.0f}));
XQ_GLASS_PROPERTY(HierarchyButtonModifiedColor, OptionalProperty<Glass::ColorPropertyType>,
                  "HierarchyButtonModifiedColor", Color{1.0f, 0.0f, 0.0f, 1.0f});
XQ_GLASS_PROPERTY(HierarchyButtonTextColor, OptionalProperty<Glass::ColorPropertyType>, "HierarchyButtonTextColor",
                  Color{1.0f, 1.0f, 1.0f, 1.0f});
XQ_GLASS_PROPERTY(HeaderButtonUnselectedColor, Glass::ColorPropertyType, "HeaderButtonUnselectedColor",
                  Color{0.75f, 0.75f, 0.75f, 1.0f});
XQ_GLASS_PROPERTY(HeaderButtonHoverColor, Glass::ColorPropertyType, "HeaderButtonHoverColor",
                  Color{1.0f, 1.0f, 1.0f, 1.0f});
XQ_GLASS_PROPERTY(HeaderButtonSelectedColor, Glass::ColorPropertyType, "HeaderButtonSelectedColor",
                  Color{0.0f, 0.0f, 1.0f, 1.0f});
XQ_GLASS_PROPERTY(HeaderHeight, Glass::FloatPropertyType, "HeaderHeight", 15.0f);
XQ_GLASS_PROPERTY(ItemHeight, Glass::FloatPropertyType, "ItemHeight", 18.0f);
XQ_GLASS_PROPERTY(HeaderTopMargin, Glass::FloatPropertyType, "HeaderTopMargin", 11.0f);
XQ_GLASS_PROPERTY(HeaderBottomMargin, Glass::FloatPropertyType, "HeaderBottomMargin", 7.0f);
XQ_GLASS_PROPERTY(ScrollBarColor, Glass::ColorPropertyType, "ScrollBarColor", Color{0.25f, 0.25f, 0.25f, 1.0f});
using List = Glass::PropertyList<HierarchyProvider, SelectionDelegate, RootFolderName, HierarchyBrowserHeaderFont,
                                 HierarchyBrowserCurrentDirectoryHeaderFont, HierarchyMenuFont,
                                 HierarchyMenuFontItalic, PaneBorderColor, HierarchyButtonHoverColor,
                                 HierarchyButtonSelectedColor, HierarchyButtonModifiedColor,
                                 HierarchyButtonTextColor, HeaderButtonUnselectedColor, HeaderButtonHoverColor,
                                 HeaderButtonSelectedColor, HeaderHeight, ItemHeight, HeaderTopMargin,
                                 HeaderBottomMargin, ScrollBarColor>;
} // namespace HierarchyBrowserProperties

class HierarchyBrowser : public Glass::FlexView,
                         public Glass::HasProperties<HierarchyBrowser, HierarchyBrowserProperties::List> {
public:
    using DirectoryPath = std::optional<XqBase::Hierarchy::DirectoryPath>;

    // Throws the image error when one of the browser's four images is not in the archive.
    HierarchyBrowser(MVTag tag, const Rect& frame);
    ~HierarchyBrowser() override;

    // Builds the header, the pane and their observers; the view must be held by a shared pointer
    // (std::bad_weak_ptr otherwise).
    void Init() override;

    // The directory shown: none while there is nothing to browse, the empty path at the root.
    // Setting one the provider cannot list goes to the root, then to none.
    DirectoryPath GetCurrentDirectory() const;
    void SetCurrentDirectory(DirectoryPath path);
    // The mirrors of the delegate's selection and modified flag.
    std::optional<XqBase::Hierarchy::LeafPath> GetSelectedLeaf() const;
    bool IsSelectionModified() const;

    // The views built by Init (tests and the tool look inside).
    const std::shared_ptr<Glass::FlexView>& GetHeader() const;
    const std::shared_ptr<Glass::View>& GetList() const;
    const std::shared_ptr<Glass::ScrollView>& GetScrollView() const;
    const std::shared_ptr<Glass::Pane>& GetPane() const;

    using Glass::FlexView::didSet;
    void didSet(HierarchyBrowserProperties::HierarchyProvider);
    void didSet(HierarchyBrowserProperties::SelectionDelegate);
    void didSet(HierarchyBrowserProperties::RootFolderName);
    void didSet(HierarchyBrowserProperties::PaneBorderColor);
    void didSet(HierarchyBrowserProperties::HierarchyButtonHoverColor);
    void didSet(HierarchyBrowserProperties::HierarchyButtonSelectedColor);
    void didSet(HierarchyBrowserProperties::HierarchyButtonModifiedColor);
    void didSet(HierarchyBrowserProperties::HierarchyButtonTextColor);
    void didSet(HierarchyBrowserProperties::HeaderButtonUnselectedColor);
    void didSet(HierarchyBrowserProperties::HeaderButtonHoverColor);
    void didSet(HierarchyBrowserProperties::HeaderButtonSelectedColor);
    void didSet(HierarchyBrowserProperties::HeaderHeight);
    void didSet(HierarchyBrowserProperties::ItemHeight);
    void didSet(HierarchyBrowserProperties::HeaderTopMargin);
    void didSet(HierarchyBrowserProperties::HeaderBottomMargin);
    void didSet(HierarchyBrowserProperties::ScrollBarColor);

private:
    struct Impl;
    void refreshHeader();
    void refreshItemList();

    std::unique_ptr<Impl> m_impl;
};

} // namespace GlassAudio
