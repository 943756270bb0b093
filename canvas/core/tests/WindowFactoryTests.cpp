/*
 * Checks how a WindowFactory ties text names to window classes: which registrations it takes, what
 * it builds from a name and which name it gives back for an existing window. The test classes
 * differ in one respect each: Label hands its parent on, FancyLabel adds nothing but a new type,
 * and Detached drops the parent it is given. Every test builds its own Scene and factory, so no
 * registration carries over.
 */
#include "canvas/core/WindowFactory.h"
#include "canvas/core/tests/WindowFixture.h"

#include <gtest/gtest.h>

namespace WindowFactoryTests {

namespace {

using namespace CanvasTest;
using UI::Window;
using UI::WindowFactory;
using XqCore::Private::String;

struct Label : TestWindow {
    Label(UI::Frame* frame, Window* parent, const String& name) : TestWindow(frame, parent, name.StdString().c_str())
    {
    }
};
struct FancyLabel : Label {
    using Label::Label;
};
// Leaves attaching to the caller, as a Glass view does.
struct Detached : TestWindow {
    Detached(UI::Frame* frame, Window*, const String& name) : TestWindow(frame, nullptr, name.StdString().c_str()) {}
};

TEST(WindowFactory, OneCreatorPerNameAndOneNamePerClass)
{
    Scene s;
    WindowFactory f;
    int madeBy = 0;
    // The returned creator takes n by value, since the parameter is gone by the time the factory
    // calls it, and madeBy by reference, so the test can see which creator ran.
    auto creatorNumber = [&](int n) {
        return [&madeBy, n](UI::Frame* frame, Window* parent, const String& name) -> Window* {
            madeBy = n;
            return new Label(frame, parent, name);
        };
    };
    EXPECT_TRUE(f.Register<Label>(String("Text"), creatorNumber(1)));
    // FancyLabel has no name yet, but "Text" belongs to Label, so the call is refused.
    EXPECT_FALSE(f.Register<FancyLabel>(String("Text"), creatorNumber(2)));
    // The class already has a name: a second one stays unknown.
    EXPECT_FALSE(f.Register<Label>(String("Label"), creatorNumber(3)));
    EXPECT_FALSE(f.IsRegistered(String("Label")));
    EXPECT_EQ(f.Create(String("Label"), &s.frame, nullptr, String("x")), nullptr);
    // The one-argument form counts a taken name as done and keeps the first creator.
    EXPECT_TRUE(f.Register<FancyLabel>(String("Text")));
    ASSERT_NE(f.Create(String("Text"), &s.frame, nullptr, String("a")), nullptr);
    EXPECT_EQ(madeBy, 1);
    // Byte-exact names.
    EXPECT_EQ(f.Create(String("text"), &s.frame, nullptr, String("b")), nullptr);
    // Name and class are both new here; the empty creator alone causes the refusal.
    EXPECT_FALSE(f.RegisterImpl(String("Empty"), {}, typeid(Detached)));
    EXPECT_EQ(f.GetTypeNames(), std::vector<String>{String("Text")});
}

TEST(WindowFactory, CreatesChildrenAndTopLevelObjectsMarkedAsMadeAtRunTime)
{
    Scene s;
    WindowFactory f;
    f.Register<Label>(String("Text"));
    f.Register<Detached>(String("Detached"));
    auto* root = new TestWindow(&s.frame, nullptr, "root");

    Vuzizi::DesignInterface* child = f.Create(String("Text"), &s.frame, root->GetDesignInterface(), String("Gain"));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetParent(), root->GetDesignInterface());
    EXPECT_EQ(child->GetIdentifier().StdString(), "Gain");
    EXPECT_TRUE(child->IsCreatedByLayout());

    // Detached passes a null parent to its base, so the parent seen below must have been set by
    // Create after construction.
    Vuzizi::DesignInterface* adopted = f.Create(String("Detached"), &s.frame, root->GetDesignInterface(), String("d"));
    ASSERT_NE(adopted, nullptr);
    EXPECT_EQ(adopted->GetParent(), root->GetDesignInterface());

    Window* top = f.CreateWindow(String("Text"), &s.frame, String("Top"));
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->GetParent(), nullptr);
    EXPECT_EQ(s.frame.GetTopLevelWindows().back(), top);
    EXPECT_TRUE(top->IsCreatedByLayout());
    EXPECT_EQ(top->GetDynamicLayout(), 0);
    EXPECT_EQ(f.CreateWindow(String("None"), &s.frame, root, String("n")), nullptr);
}

TEST(WindowFactory, NamesOnlyTheExactRegisteredClass)
{
    Scene s;
    WindowFactory f;
    f.Register<Label>(String("Text"));
    auto* plain = new Label(&s.frame, nullptr, String("w"));
    auto* fancy = new FancyLabel(&s.frame, nullptr, String("f"));
    EXPECT_EQ(f.GetTypeName(plain->GetDesignInterface()), std::optional<String>(String("Text")));
    // Deriving from the registered Label is not enough, because the lookup wants the exact dynamic
    // type.
    EXPECT_EQ(f.GetTypeName(fancy->GetDesignInterface()), std::nullopt);
    EXPECT_EQ(f.GetTypeName(nullptr), std::nullopt);
}

} // namespace

} // namespace WindowFactoryTests
