#pragma once

#include "assistant/AnyEqualityComparable.h"
#include "controller/BoolParam.h"
#include "controller/Param.h"
#include "controller/ValueReporter.h"
#include "glass/core/View.h"
#include "glass/draw/Image.h"
#include "glass/style/Color.h"
#include "glass/style/FlexEnums.h"
#include "glass/style/LinearGradient.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// How a caller describes the target list panel and its rows to the builder. Plain records: every
// callback and reporter is the caller's, and the panel only compares identifiers and hands them
// back to the item getter. Callbacks and getters run on the UI thread; the getter is called often
// and must be cheap and free of side effects.
namespace RodedoUI::TargetList {

using Identifier = Daraz::AnyEqualityComparable;
using IdentifierList = std::shared_ptr<const std::vector<Identifier>>;

struct TargetListItemDefinition {
    // The row's text (button text, or the renamable label's text).
    std::string name;
    // Whether the row's target may be deleted; the row keeps it alive.
    std::shared_ptr<Controller::ValueReporter<bool>> canDelete;
    std::string toolTip;
    // The selected row shows an editable name instead of its text.
    bool isRenamable = false;
    // The row's favourite flag, owned by the caller; null: no favourite button.
    Controller::BoolParam* favorite = nullptr;
};

// Fields marked "required" must be set; "optional" ones may stay empty (null, an empty function
// or an empty optional).
struct TargetListDefinition {
    // Required: the selected identifier; a row click writes its identifier here.
    std::shared_ptr<Controller::Param<Identifier>> selection;
    // Required: while true the selected row shows the spinner and hides its reset button.
    std::shared_ptr<Controller::ValueReporter<bool>> isLoading;
    // Required: the panel's title, followed on every change.
    std::shared_ptr<Controller::ValueReporter<std::string>> title;
    // Required: describes one row.
    std::function<TargetListItemDefinition(const Identifier&)> itemDefinitionGetter;
    // Required: the delete button's action while the selected row may be deleted.
    std::function<void()> onDelete;
    // Optional: without it the panel has no add button and no progress arc.
    std::function<void()> onAdd;
    // Required: the identifiers to list, in display order.
    std::shared_ptr<Controller::ValueReporter<IdentifierList>> items;
    // Optional: placed before the list column in the content area.
    std::shared_ptr<Glass::View> leadingView;
    // Optional, owned by the caller: every row gets a reset button, shown on the selected row while
    // this is true and nothing loads.
    Controller::ValueReporter<bool>* canReset = nullptr;
    // Required with canReset.
    std::function<void()> onReset;
    // Pressed and active button background.
    Glass::Color buttonActiveColor = Glass::Color::FromRGB(0x2F3948, 1.0f);
    // Optional: above the scrolling list, inside the list column.
    std::shared_ptr<Glass::View> listHeaderView;
    // Optional: over the body, shown only while the list is empty.
    std::shared_ptr<Glass::View> emptyListView;
    // Required when any row is renamable: the committed new name.
    std::function<void(std::string)> onRename;
    std::optional<Glass::ColorOrGradient> itemHoverBackground;
    std::optional<Glass::ColorOrGradient> itemBackground;
    std::optional<Glass::ColorOrGradient> itemSelectedBackground;
    Glass::ColorOrGradient headerBackground = Glass::ColorOrGradient(Glass::Color(0, 0, 0, 0));
    Glass::Color borderColor = Glass::Color::FromRGB(0x2F3941, 1.0f);
    // The content area's direction, applied only with a leading view.
    Glass::FlexDirection leadingViewDirection = Glass::FlexDirection::Column;
    // Optional: at the top of the body, above the content area.
    std::shared_ptr<Glass::View> middleView;
    std::string itemFontPath = "UI/fonts/Roboto-Regular.ttf";
    float itemFontSize = 13.0f;
    // Border of rows that have no favourite button.
    std::optional<Glass::Color> itemBorderColor;
    std::string titleFontPath = "UI/fonts/Roboto-Bold.ttf";
    float titleFontSize = 16.0f;
    // Row height, also the pitch by which the selection is scrolled into view.
    float itemHeight = 43.0f;
    // Base name of the delete button's images (no ".png"); the built-in image when absent.
    std::optional<std::string> deleteButtonImage;
    bool deleteButtonHasActiveImage = false;
    bool deleteButtonHasHoverImage = false;
    std::optional<Glass::Image> headerImage;
    Glass::Color scrollHandleColor = Glass::Color::FromRGB(0x2F3941, 1.0f);
    // Optional, used only together: the add button is disabled and the arc shown while adding.
    std::shared_ptr<Controller::ValueReporter<bool>> isAdding;
    std::shared_ptr<Controller::ValueReporter<float>> addProgress;
    // 1 puts the add button at the end of the middle view (when there is one), else the header.
    std::int32_t addButtonPlacement = 0;
    // Base name of the add button's images; the built-in image when absent.
    std::optional<std::string> addButtonImage;
    bool addButtonHasActiveImage = false;
    bool addButtonHasHoverImage = false;
    // 30 points when absent.
    std::optional<float> addButtonHeight;
    std::optional<float> addButtonWidth;
    float addButtonRightMargin = 2.0f;
};

} // namespace RodedoUI::TargetList
