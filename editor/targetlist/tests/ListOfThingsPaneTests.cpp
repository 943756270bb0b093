/*
 * Checks the pane that turns a list of type-erased things into child views through a maker
 * function. Setting a list equal to the current one does nothing, while any difference calls the
 * maker again for every element and replaces all rows. List and maker can arrive in either order,
 * and the rows appear once both are there. If copying the new list throws, the old list and its
 * rows must remain.
 */
#include "editor/targetlist/ListOfThingsPane.h"

#include "glass/controls/ImagePropertyType.h"
#include "targets/TargetMetadata.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace ListOfThingsPaneTests {

namespace {

using Box = Daraz::AnyEqualityComparable;
using Plumbline::FactoryTargetMetadata;
using Plumbline::ReferenceTargetMetadata;
using Plumbline::TargetMetadata;
using RodedoUI::ListOfThingsPane;

// Boxes compare by the value inside, so two calls with the same index and name give equal things
// even though the objects differ.
Box Factory(int index, const char* name)
{
    return Box(TargetMetadata(FactoryTargetMetadata{index, name}));
}

// A pane whose maker names each view after its element and counts its calls; an element that is
// the text "skip" gets no view.
struct ListScene {
    std::shared_ptr<ListOfThingsPane> pane =
        Glass::View::Make<ListOfThingsPane>(Glass::View::Rect(0, 0, 200, 400));
    int made = 0;

    ListOfThingsPane::ViewMaker Maker(const std::string& prefix = "")
    {
        // The function holds the scene by pointer, so a scene must stay where it is while its pane
        // has this maker; the prefix is copied into the function.
        return [this, prefix](const Box& thing) -> std::shared_ptr<Glass::View> {
            // Counted before the type is looked at, so an element that ends up without a view
            // still counts as a call.
            ++made;
            std::string name = prefix;
            // Get gives null when the box holds another type or nothing, so the branches try one
            // type after the other and an empty box falls through to the last.
            if (const auto* target = thing.Get<TargetMetadata>())
                name += Plumbline::GetDisplayName(*target);
            else if (const auto* text = thing.Get<std::string>()) {
                if (*text == "skip")
                    return nullptr;
                name += *text;
            } else
                name += "<empty>";
            auto view = Glass::View::Make<Glass::View>(Glass::View::Rect(0, 0, 10, 10));
            view->SetIdentifier(name);
            return view;
        };
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& child : pane->GetChildren())
            names.push_back(child->GetIdentifier());
        return names;
    }
};

TEST(ListOfThingsPane, AnEqualListMakesNothingAndAnyDifferenceRebuildsEveryRow)
{
    ListScene s;
    s.pane->SetViewMaker(s.Maker());
    EXPECT_EQ(s.made, 0) << "no list yet";
    s.pane->SetThings({Factory(0, "Rock"), Factory(1, "Pop"), Box()});
    EXPECT_EQ(s.Names(), (std::vector<std::string>{"Rock", "Pop", "<empty>"}));
    // Keeps the first rows alive after the pane has dropped them, so that their parent can be
    // checked at the end.
    const auto first = s.pane->GetChildren();

    struct Step {
        std::vector<Box> things;
        int made;
        std::vector<std::string> names;
        const char* what;
    };
    // The steps build on each other: each is compared with the list the step before left, so their
    // order matters. The skipped element gives 3 calls but 2 names.
    const Step steps[] = {
        {{Factory(0, "Rock"), Factory(1, "Pop"), Box()}, 0, {"Rock", "Pop", "<empty>"}, "equal, other objects"},
        {{Factory(0, "Rock"), Factory(1, "Jazz"), Box()}, 3, {"Rock", "Jazz", "<empty>"}, "one changed"},
        {{Factory(0, "Rock"), Box(), Box()}, 3, {"Rock", "<empty>", "<empty>"}, "one emptied"},
        {{Factory(0, "Rock"), Box(std::string("skip")), Box()}, 3, {"Rock", "<empty>"}, "no view for one"},
        {{}, 0, {}, "empty list"},
        {{}, 0, {}, "empty again"},
    };
    for (const Step& step : steps) {
        s.made = 0;
        s.pane->SetThings(step.things);
        EXPECT_EQ(s.made, step.made) << step.what;
        EXPECT_EQ(s.Names(), step.names) << step.what;
        // The list keeps all its elements, even one without a view, so a row's position among the
        // children need not be its element's index.
        EXPECT_EQ(s.pane->GetThings(), step.things) << step.what;
    }
    for (const auto& old : first)
        EXPECT_TRUE(old->GetParent().expired()) << "rows detached";
    // The pointer form takes null with a count of zero as an empty list.
    s.pane->SetThings(nullptr, 0);
    EXPECT_TRUE(s.pane->GetChildren().empty());
}

TEST(ListOfThingsPane, TheListWaitsForItsMakerAndOutlivesAnEmptyOne)
{
    ListScene s;
    s.pane->SetThings({Factory(0, "Rock"), Factory(1, "Pop")});
    EXPECT_TRUE(s.pane->GetChildren().empty());
    EXPECT_EQ(s.pane->GetThings().size(), 2u);

    s.pane->SetViewMaker(s.Maker());
    EXPECT_EQ(s.Names(), (std::vector<std::string>{"Rock", "Pop"}));
    // Functions cannot be compared, so a new maker rebuilds the rows even though the list is the
    // same.
    s.pane->SetViewMaker(s.Maker("new "));
    EXPECT_EQ(s.Names(), (std::vector<std::string>{"new Rock", "new Pop"}));

    // An empty maker removes the rows but not the list, so a later maker can fill the pane without
    // another SetThings.
    s.pane->SetViewMaker({});
    EXPECT_TRUE(s.pane->GetChildren().empty());
    EXPECT_EQ(s.pane->GetThings().size(), 2u) << "the list is kept";
    s.made = 0;
    s.pane->SetViewMaker(s.Maker());
    EXPECT_EQ(s.made, 2);

    s.pane->SetThings({});
    s.made = 0;
    s.pane->SetViewMaker(s.Maker());
    EXPECT_EQ(s.made, 0);
    EXPECT_TRUE(s.pane->GetChildren().empty());
}

TEST(ListOfThingsPane, AThrowingCopyLeavesListAndRows)
{
    // A type whose copy can be made to fail on demand, and which never equals another, so the pane
    // cannot take the new list for the old one.
    struct Fragile {
        bool throws = false;
        Fragile() = default;
        Fragile(const Fragile& other) : throws(other.throws)
        {
            if (throws)
                throw std::runtime_error("copy");
        }
        bool operator==(const Fragile&) const { return false; }
    };
    ListScene s;
    s.pane->SetViewMaker(s.Maker());
    s.pane->SetThings({Factory(0, "Rock")});
    std::vector<Box> bad;
    bad.emplace_back(Fragile{});
    bad.push_back(Factory(1, "Pop"));
    // Set last and in place: boxing the value and growing the vector may copy it, and those copies
    // have to succeed.
    bad[0].Get<Fragile>()->throws = true;
    // Passing pointer and count copies nothing on the way in, so the exception comes from the
    // pane's own copy.
    EXPECT_THROW(s.pane->SetThings(bad.data(), bad.size()), std::runtime_error);
    EXPECT_EQ(s.Names(), std::vector<std::string>{"Rock"});
    EXPECT_EQ(s.pane->GetThings(), std::vector<Box>{Factory(0, "Rock")});
}

} // namespace

} // namespace ListOfThingsPaneTests
