/*
 * Checks how a view finds, binds and follows a parameter, using a small window type that records
 * the values and rebinds it is told of. A view starts from a key path, looked up through the
 * frame, or from a parameter passed in directly, and it falls back to a default parameter when
 * neither gives one. From then on the parameter's changes flow to the view while it sits in a
 * frame, and grabbing or releasing the view opens or closes a gesture on the parameter. The tests
 * share a tree of named parameters, and its log shows the order of the gestures.
 */
#include "canvas/widgets/ParamView.h"

#include "canvas/core/tests/WindowFixture.h"
#include "canvas/widgets/tests/GestureParam.h"
#include "controller/ParamMemory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ParamViewTests {

namespace {

using namespace CanvasTest;
using XqCore::Private::String;

// Gestures logged, range [0, 10].
class LoggedParam : public WidgetTest::GestureParam {
public:
    LoggedParam(const char* name, float value, std::vector<std::string>& log)
        : GestureParam(name, value, {0.0f, 10.0f}, log)
    {
    }
};

template <class T> class ViewWindow : public UI::Window, public UI::ParamView<T> {
public:
    using P = typename UI::ParamView<T>::P;
    ViewWindow(UI::Frame* frame, UI::Window* parent, const char* keyPath)
        : UI::Window(frame, parent, String("view")), UI::ParamView<T>(this, String(keyPath))
    {
        // Called from the constructor body, when both bases and the members below exist. Virtual
        // calls made earlier, from a base constructor, would not reach this class's overrides, and
        // the first value would be missed.
        this->initDerivedParamView();
    }
    ViewWindow(UI::Frame* frame, P* controller)
        : UI::Window(frame, nullptr, String("view")), UI::ParamView<T>(this, controller)
    {
        this->initDerivedParamView();
    }

    std::vector<T> values;
    // Binding during construction may count too, so tests that check this number first set it to
    // 0.
    int rebinds = 0;

protected:
    void onRebindController() override { ++rebinds; }
    void OnParamValueChanged(T value) override { values.push_back(value); }
};

struct Tree : Scene {
    // Must come before the parameters, which take a reference to it in their initialisers.
    std::vector<std::string> log;
    LoggedParam gain{"gain", 2.0f, log};
    LoggedParam trim{"trim", 7.0f, log};
    Controller::BoolParamMemory bypass{true};
    Controller::EnumParamMemory mode{2, {1, 3}, std::vector<String>{}};
    Controller::KeyValueCodingMap eq;

    Tree()
    {
        // The resulting paths are eq.gain, eq.bypass, trim and mode. The cast picks the KVCObject
        // base, so that each entry is stored as an object that can be looked up further.
        eq[String("gain")] = Controller::KVCAny(static_cast<Controller::KVCObject*>(&gain));
        eq[String("bypass")] = Controller::KVCAny(static_cast<Controller::KVCObject*>(&bypass));
        frame[String("eq")] = Controller::KVCAny(static_cast<Controller::KVCObject*>(&eq));
        frame[String("trim")] = Controller::KVCAny(static_cast<Controller::KVCObject*>(&trim));
        frame[String("mode")] = Controller::KVCAny(static_cast<Controller::KVCObject*>(&mode));
    }
};

String KeyPath(UI::Window& w, const char* name = "Controller Key Path")
{
    // The fallback text tells a property that does not exist from one that exists and is empty.
    return w.GetValue<String>(String(name)).ValueOr(String("<absent>"));
}

} // namespace

TEST(ParamView, AKeyPathBindsThroughTheFrameAndReportsEveryChange)
{
    Tree t;
    ViewWindow<float> view(&t.frame, nullptr, "eq.gain");
    EXPECT_EQ(view.GetController(), &t.gain);
    EXPECT_EQ(KeyPath(view).StdString(), "eq.gain");
    // The current value is reported at binding, before anything changes.
    EXPECT_EQ(view.values, (std::vector<float>{2.0f}));
    t.gain.SetValue(3.5f);
    EXPECT_EQ(view.values, (std::vector<float>{2.0f, 3.5f}));
    const std::vector<Object*> found = view.GetControllersAtPoint({0, 0});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], static_cast<Object*>(&t.gain));
}

TEST(ParamView, KeysTheCanvasHoldsResolveThroughTheFrameAfterTheFramesOwn)
{
    Tree t;
    std::vector<std::string> log;
    LoggedParam shared("shared", 4.0f, log);
    t.canvas.AddChild("shared", Controller::KVCAny(static_cast<Controller::KVCObject*>(&shared)));
    // The frame has a "trim" of its own, so this entry must lose to it in the lookup below.
    t.canvas.AddChild("trim", Controller::KVCAny(static_cast<Controller::KVCObject*>(&shared)));
    ViewWindow<float> a(&t.frame, nullptr, "shared");
    EXPECT_EQ(a.GetController(), &shared);
    ViewWindow<float> b(&t.frame, nullptr, "trim");
    EXPECT_EQ(b.GetController(), &t.trim);
    // The canvas belongs to the tree, which outlives the local parameter, so the entries are taken
    // out before that parameter is destroyed.
    t.canvas.RemoveChild(String("shared"));
    t.canvas.RemoveChild(String("trim"));
}

TEST(ParamView, PathsThatLeadToNoParameterOfTheKindBindADefaultAndClearTheProperty)
{
    Tree t;
    // In turn: a missing last key, a parameter of another kind, a map instead of a parameter, and
    // a missing first key.
    for (const char* path : {"eq.missing", "eq.bypass", "eq", "nowhere.gain"}) {
        ViewWindow<float> view(&t.frame, nullptr, path);
        Controller::FloatParam* p = view.GetController();
        ASSERT_NE(p, nullptr) << path;
        EXPECT_NE(p, &t.gain) << path;
        EXPECT_EQ(p->GetValue(), 0.0f) << path;
        EXPECT_EQ(p->GetValueRange().min, 0.0f) << path;
        EXPECT_EQ(p->GetValueRange().max, 1.0f) << path;
        EXPECT_EQ(KeyPath(view).StdString(), "") << path;
    }
    // The same mismatch the other way round: a float parameter is no use to a bool view.
    ViewWindow<bool> flag(&t.frame, nullptr, "eq.gain");
    EXPECT_FALSE(flag.GetController()->GetValue());
    ViewWindow<bool> bound(&t.frame, nullptr, "eq.bypass");
    EXPECT_EQ(bound.GetController(), &t.bypass);
    ViewWindow<unsigned int> choice(&t.frame, nullptr, "mode");
    EXPECT_EQ(choice.GetController(), &t.mode);
    EXPECT_EQ(choice.values, (std::vector<unsigned int>{2u}));
    ViewWindow<unsigned int> none(&t.frame, nullptr, "");
    EXPECT_EQ(none.GetController()->GetValue(), 0u);
    // The default choice has 0 as its largest value, so 0 is the one it can take.
    EXPECT_EQ(none.GetController()->GetValueRange().max, 0u);
}

TEST(ParamView, ThePropertyRebindsOnlyToPathsThatResolve)
{
    Tree t;
    ViewWindow<float> view(&t.frame, nullptr, "eq.gain");
    view.values.clear();
    view.rebinds = 0;
    EXPECT_TRUE(view.SetValue<String>(String("Controller Key Path"), String("trim")));
    EXPECT_EQ(view.GetController(), &t.trim);
    EXPECT_EQ(view.values, (std::vector<float>{7.0f}));
    EXPECT_EQ(view.rebinds, 1);
    // Unlike a bad path at construction, a bad path set later keeps both the current parameter and
    // the text of the property.
    for (const char* path : {"", "eq.bypass", "eq.nothing"}) {
        view.SetValue<String>(String("Controller Key Path"), String(path));
        EXPECT_EQ(view.GetController(), &t.trim) << path;
        EXPECT_EQ(KeyPath(view).StdString(), path);
    }
    EXPECT_EQ(view.rebinds, 1);
    // The view has left gain for trim, so a change of gain must not reach it.
    t.gain.SetValue(1.0f);
    EXPECT_EQ(view.values, (std::vector<float>{7.0f}));
}

TEST(ParamView, BindingTheSameParameterAgainRenewsEverything)
{
    Tree t;
    ViewWindow<float> view(&t.frame, nullptr, "eq.gain");
    view.GrabController();
    view.values.clear();
    view.rebinds = 0;
    view.SetControllerKeyPath(String("eq.gain"));
    // Rebinding closes the open gesture even though the parameter stays the same.
    EXPECT_EQ(t.log, (std::vector<std::string>{"gain begin", "gain end"}));
    EXPECT_EQ(view.rebinds, 1);
    EXPECT_EQ(view.values, (std::vector<float>{2.0f}));
    t.gain.SetValue(4.0f);
    // One connection, not two.
    EXPECT_EQ(view.values, (std::vector<float>{2.0f, 4.0f}));
}

TEST(ParamView, SetControllerWithNullBindsAFreshDefaultAndKeepsAnOwnedOne)
{
    Tree t;
    ViewWindow<float> view(&t.frame, nullptr, "eq.gain");
    view.SetController(nullptr);
    Controller::FloatParam* first = view.GetController();
    EXPECT_NE(first, &t.gain);
    EXPECT_EQ(KeyPath(view).StdString(), "");
    first->SetValue(0.25f);
    // Passes the view its own default parameter. It must not be destroyed on the way in, and the
    // 0.25 below shows that it is still the same live object.
    view.SetController(first);
    EXPECT_EQ(view.GetController(), first);
    EXPECT_EQ(first->GetValue(), 0.25f);
    view.SetController(nullptr);
    EXPECT_NE(view.GetController(), nullptr);
    // A second null makes a new default, since the old one would have read 0.25.
    EXPECT_EQ(view.GetController()->GetValue(), 0.0f);
    view.SetController(&t.trim);
    EXPECT_EQ(view.GetController(), &t.trim);
}

TEST(ParamView, GesturesEndOnReleaseRebindAndDestructionAndOverlapWhenRegrabbed)
{
    Tree t;
    {
        ViewWindow<float> view(&t.frame, nullptr, "eq.gain");
        view.GrabController();
        view.GrabController();
        // The second grab begins its gesture before the first one ends, so the parameter is under
        // a gesture throughout.
        EXPECT_EQ(t.log, (std::vector<std::string>{"gain begin", "gain begin", "gain end"}));
        view.ReleaseController();
        EXPECT_EQ(t.log.back(), "gain end");
        view.GrabController();
        view.SetController(&t.trim);
        EXPECT_EQ(t.log.back(), "gain end");
        view.GrabController();
        // Cleared with a gesture still open, so what the log holds after the scope is what the
        // view's destructor did.
        t.log.clear();
    }
    EXPECT_EQ(t.log, (std::vector<std::string>{"trim end"}));
}

TEST(ParamView, APrefixAddsOnePrefixedPropertyBesideThePlainOne)
{
    Tree t;
    ViewWindow<float> view(&t.frame, nullptr, "");
    view.SetControllerPropertyPrefix(String("Left "));
    // Repeats the call with the same prefix, which must not add a second property.
    view.SetControllerPropertyPrefix(String("Left "));
    EXPECT_EQ(KeyPath(view, "Controller Key Path").StdString(), "");
    EXPECT_EQ(KeyPath(view, "Left Controller Key Path").StdString(), "");
    view.rebinds = 0;
    view.SetValue<String>(String("Left Controller Key Path"), String("trim"));
    EXPECT_EQ(view.GetController(), &t.trim);
    EXPECT_EQ(view.rebinds, 1);
    // The plain property's handler reads the prefixed one now.
    view.SetValue<String>(String("Controller Key Path"), String("eq.gain"));
    EXPECT_EQ(view.GetController(), &t.trim);
    // Setting the plain property still triggers a rebind, but the path it follows is "trim" from
    // the prefixed property, not "eq.gain".
    EXPECT_EQ(view.rebinds, 2);
}

TEST(ParamView, OutsideAFrameNothingIsReportedAndEnteringOneSendsTheValueOnce)
{
    Tree t;
    auto* root = new TestWindow(&t.frame, nullptr, "root");
    // No frame yet. The first value is reported all the same, but later changes are held back
    // until the view enters a frame.
    ViewWindow<float> view(nullptr, &t.gain);
    EXPECT_EQ(view.values, (std::vector<float>{2.0f}));
    t.gain.SetValue(5.0f);
    EXPECT_EQ(view.values.size(), 1u);
    view.SetParent(root);
    // The change to 5 made outside is caught up with one report on entry.
    EXPECT_EQ(view.values, (std::vector<float>{2.0f, 5.0f}));
    t.gain.SetValue(6.0f);
    EXPECT_EQ(view.values.back(), 6.0f);
    view.SetParent(nullptr, static_cast<UI::Frame*>(nullptr));
    t.gain.SetValue(1.0f);
    EXPECT_EQ(view.values.back(), 6.0f);
    delete root;
}

TEST(ParamView, ADestroyedParameterLeavesTheViewOnADefault)
{
    Tree t;
    std::vector<std::string> log;
    auto gone = std::make_unique<LoggedParam>("gone", 3.0f, log);
    ViewWindow<float> view(&t.frame, gone.get());
    view.GrabController();
    gone.reset();
    // No end is sent to the dying parameter, although its gesture was open.
    EXPECT_EQ(log, (std::vector<std::string>{"gone begin"}));
    Controller::FloatParam* now = view.GetController();
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->GetValue(), 0.0f);
    EXPECT_EQ(view.values.back(), 0.0f);
    // Releasing, grabbing and releasing again must work on the default parameter that took over.
    view.ReleaseController();
    view.GrabController();
    view.ReleaseController();
    EXPECT_EQ(view.GetControllersAtPoint({0, 0}).at(0), static_cast<Object*>(now));
}

} // namespace ParamViewTests
