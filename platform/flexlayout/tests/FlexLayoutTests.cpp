#include "FlexTrees.h"

#include <gtest/gtest.h>

namespace {
using namespace XqPlatform::FlexLayout;
TEST(FlexLayoutNode, Placeholder) { Node n; EXPECT_TRUE(n.IsDirty()); }
}
