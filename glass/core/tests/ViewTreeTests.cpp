#include "GlassScene.h"

#include "controller/Properties/PropertyHolder.h"
#include "controller/Properties/StyleSheet.h"
#include "glass/core/Flex.h"
#include "platform/flexlayout/FlexLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

namespace {

using namespace GlassTest;
using Glass::View;
using ViewPtr = std::shared_ptr<View>;

// Random AddChild, AddChildAfter, AddChildBefore, RemoveFromParent and SortChildren over three
// parents and ten leaves, checked after each step against a list model: the Glass child lists, the
// parents' node children and their canvas children all follow it.
TEST(ViewTree, RandomOperationsKeepGlassNodeAndCanvasOrdersWithTheModel)
{
    Scene scene;
    const ViewPtr root = scene.window->GetRootView();
    std::vector<ViewPtr> parents, leaves;
    for (int i = 0; i < 3; ++i) {
        parents.push_back(View::Make<View>(R(0, 0, 100, 100)));
        root->AddChild(parents.back());
    }
    std::map<const View*, int> id;
    for (int i = 0; i < 10; ++i) {
        leaves.push_back(View::Make<View>(R(0, 0, 10, 10)));
        id[leaves.back().get()] = i;
    }
    std::vector<std::vector<int>> model(3);
    auto parentOf = [&](int leaf) -> int {
        for (int p = 0; p < 3; ++p)
            if (std::count(model[p].begin(), model[p].end(), leaf))
                return p;
        return -1;
    };
    auto modelAdd = [&](int p, int leaf, std::optional<int> index) {
        std::vector<int>& list = model[p];
        const bool here = parentOf(leaf) == p;
        const int count = static_cast<int>(list.size());
        // -1: append
        int at = index.value_or(-1);
        if (at < 0 || at > count || (here && at == count))
            at = -1;
        if (const int old = parentOf(leaf); old >= 0)
            model[old].erase(std::find(model[old].begin(), model[old].end(), leaf));
        if (at >= 0)
            list.insert(list.begin() + at, leaf);
        else
            list.push_back(leaf);
    };
    auto siblingPosition = [&](int p, int leaf, int sibling) -> std::optional<int> {
        int position = 0;
        for (int c : model[p]) {
            if (c == leaf)
                continue;
            if (c == sibling)
                return position;
            ++position;
        }
        return std::nullopt;
    };

    auto check = [&] {
        for (int p = 0; p < 3; ++p) {
            const std::vector<ViewPtr> children = parents[p]->GetChildren();
            const XqPlatform::FlexLayout::Node& node = parents[p]->GetNode();
            const std::vector<UI::Window*>& canvas = parents[p]->GetBackingView()->GetChildren();
            ASSERT_EQ(children.size(), model[p].size());
            ASSERT_EQ(node.GetChildCount(), model[p].size());
            ASSERT_EQ(canvas.size(), model[p].size());
            for (std::size_t i = 0; i < model[p].size(); ++i) {
                const ViewPtr& expected = leaves[static_cast<std::size_t>(model[p][i])];
                EXPECT_EQ(children[i], expected) << "parent " << p << " place " << i;
                EXPECT_EQ(node.GetChild(i), &expected->GetNode());
                EXPECT_EQ(canvas[i], expected->GetBackingView());
                EXPECT_EQ(expected->GetParent().lock(), parents[p]);
            }
        }
        for (int leaf = 0; leaf < 10; ++leaf)
            if (parentOf(leaf) < 0) {
                EXPECT_TRUE(leaves[leaf]->GetParent().expired());
                EXPECT_EQ(leaves[leaf]->GetNode().GetOwner(), nullptr);
                EXPECT_EQ(leaves[leaf]->GetBackingView()->GetParent(), nullptr);
            }
    };

    std::mt19937 random(20261228);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    for (int step = 0; step < 3000; ++step) {
        const int p = pick(3);
        const int leaf = pick(10);
        const int sibling = pick(11) - 1; // -1: no sibling
        const ViewPtr siblingView = sibling >= 0 ? leaves[static_cast<std::size_t>(sibling)] : nullptr;
        const int op = pick(6);
        SCOPED_TRACE("step " + std::to_string(step) + " operation " + std::to_string(op));
        switch (op) {
        case 0:
        case 1: {
            const int count = static_cast<int>(model[p].size());
            const std::optional<int> index = pick(4) == 0 ? std::nullopt : std::optional<int>(pick(count + 5) - 2);
            modelAdd(p, leaf, index);
            parents[p]->AddChild(leaves[leaf], index);
            break;
        }
        case 2: {
            const std::optional<int> at = siblingPosition(p, leaf, sibling);
            modelAdd(p, leaf, at ? std::optional<int>(*at + 1) : std::nullopt);
            parents[p]->AddChildAfter(leaves[leaf], siblingView);
            break;
        }
        case 3: {
            const std::optional<int> at = siblingPosition(p, leaf, sibling);
            modelAdd(p, leaf, at.value_or(0));
            parents[p]->AddChildBefore(leaves[leaf], siblingView);
            break;
        }
        case 4:
            if (const int old = parentOf(leaf); old >= 0)
                model[old].erase(std::find(model[old].begin(), model[old].end(), leaf));
            leaves[leaf]->RemoveFromParent();
            break;
        case 5: {
            const bool descending = pick(2) == 0;
            std::sort(model[p].begin(), model[p].end(), [&](int a, int b) { return descending ? a > b : a < b; });
            parents[p]->SortChildren([&](const ViewPtr& a, const ViewPtr& b) {
                return descending ? id[a.get()] > id[b.get()] : id[a.get()] < id[b.get()];
            });
            break;
        }
        }
        check();
        if (::testing::Test::HasFailure())
            return;
    }
}

} // namespace
