/*
 * Checks when the analytics question is asked and what each answer to it does. The first test
 * fills two settings stores, passes in a fixed day and looks at which of two callbacks ran. The
 * others use OptInScene, which writes parameter changes and context actions into one list, so that
 * their order can be compared as well as their presence. Answers are given as mouse messages to
 * the frame, so they pass through its own mouse handling.
 */
#include "PluginCore/Context/ProductActions.h"
#include "editor/main/AnalyticsOptIn.h"
#include "glass/controls/Button.h"
#include "glass/controls/ImageView.h"
#include "tools/testsupport/Python.h"

#include "TrayScene.h"
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TrayTest::String;
using TrayTest::TrayScene;

// Gets the day from a separate program, so the code under test is not checked against its own
// arithmetic. 86400 is the number of seconds in a day.
std::int32_t PythonToday()
{
    const XqTest::PythonResult result = XqTest::RunPython("import time\nprint(int(time.time() // 86400))\n");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return static_cast<std::int32_t>(std::stol(result.out));
}

TEST(AnalyticsOptIn, AsksOnlyWhenUndecidedNotSharingAndLastChangedFiveDaysAgoOrMore)
{
    const std::int32_t today = PythonToday();
    // Python's day and ours may straddle midnight between the two reads.
    const std::int32_t ours = UI::DaysSinceEpochToday();
    // Python was asked first, so our day can be equal or one later, but not earlier.
    EXPECT_TRUE(ours == today || ours == today + 1) << ours << " " << today;

    struct Case {
        const char* what;
        std::optional<bool> decided, enabled;
        std::optional<std::int64_t> daysAgo;
        bool asks;
    };
    // Each row isolates one condition. The 4 and 5 day rows fix the threshold; the two 400 day
    // rows that do not ask are old enough, so only the sharing choice or the decision stops them.
    // A decision stored as false counts like none.
    const Case cases[] = {
        {"first run: nothing stored", {}, {}, {}, true},
        {"not sharing, changed 4 days ago", {}, false, 4, false},
        {"not sharing, changed 5 days ago", {}, false, 5, true},
        {"not sharing, changed today", {}, false, 0, false},
        {"a day in the future (clock moved back)", {}, false, -3, false},
        {"sharing chosen in another product", {}, true, 400, false},
        {"this product decided", true, false, 400, false},
        {"decided false and old", false, false, 400, true},
    };
    for (const Case& c : cases) {
        // The inner parentheses make this a comma expression: the registry roots are set up first,
        // their result is dropped, and only the key reaches the constructor. The case's name in
        // the key gives each row a store of its own.
        XqCore::Private::ConfigFileImpl product{
            (XqTest::IsolatedRegistryRoots(), TrayTest::TestSettingsKey() + "/" + c.what)};
        XqCore::Private::ConfigFileImpl maker{TrayTest::TestSettingsKey() + "/maker/" + c.what};
        if (c.decided)
            product.SetBool(String("AnalyticsDecisionMade"), *c.decided);
        if (c.enabled)
            maker.SetBool(String("EnableAnalytics"), *c.enabled);
        // With today at 20000, 5 days ago stores 19995, and -3 stores 20003, a day still to come.
        if (c.daysAgo)
            maker.SetUInt(String("LastChangedOptInDaysSinceEpoch"),
                          static_cast<std::uint32_t>(today - *c.daysAgo));
        std::vector<std::string> ran;
        UI::DecideAnalyticsOptIn(
            &product, &maker, [&] { ran.push_back("show"); }, [&] { ran.push_back("seen"); }, today);
        // Comparing the whole list also shows that exactly one callback ran, and only once.
        EXPECT_EQ(ran, std::vector<std::string>{c.asks ? "show" : "seen"}) << c.what;
        EXPECT_EQ(UI::ShouldAskAnalyticsOptIn(&product, &maker, today), c.asks) << c.what;
    }
    // Without stores it asks, as on a first run.
    EXPECT_TRUE(UI::ShouldAskAnalyticsOptIn(nullptr, nullptr, today));
}

// The card over the editor's window, the context's action store logged beside the parameter.
struct OptInScene {
    TrayScene s;
    Controller::BoolParamMemory analyticsEnabled{false};
    std::vector<std::string> log;
    // Declared last and so destroyed first: the parameter's connection ends before the log it
    // writes to.
    Trackable tracker;

    OptInScene()
    {
        analyticsEnabled.GetValueChangedSignal().Connect(
            tracker, [this](const bool& on) { log.push_back(on ? "param on" : "param off"); });
        // The pointer form of any_cast gives null for another type, so actions other than these
        // three are passed over.
        s.context->GetStore()->AddHandler([this](const boost::any& action, XqBase::State) {
            if (boost::any_cast<Analytics::EnableAnalytics>(&action))
                log.push_back("enable");
            else if (boost::any_cast<Analytics::DisableAnalytics>(&action))
                log.push_back("disable");
            else if (boost::any_cast<Analytics::NotifyOptInDialogSeen>(&action))
                log.push_back("seen");
        });
    }
    UI::AnalyticsOptInFunctions Functions()
    {
        return UI::MakeAnalyticsOptInFunctions(s.scene->window, &analyticsEnabled, s.context.get());
    }
    // The card's buttons: "Don't Share" first, "Share" second.
    Glass::Button* Answer(int index)
    {
        // The layout has to be up to date here, since Click takes the button's position and size
        // from it.
        s.scene->frame.LayoutGlassViewsIfNeeded();
        std::shared_ptr<Glass::View> card;
        // The card is found as the parent of the first image view in the modal. It must have three
        // children, the third holding the buttons; any other shape gives null, which the tests
        // assert against.
        Glass::VisitHierarchy(s.scene->window->GetTopModal(), [&](const std::shared_ptr<Glass::View>& v) {
            if (!card && dynamic_cast<Glass::ImageView*>(v.get()))
                card = v->GetParent().lock();
        });
        if (!card || card->GetChildren().size() != 3)
            return nullptr;
        return dynamic_cast<Glass::Button*>(
            card->GetChildren().at(2)->GetChildren().at(static_cast<std::size_t>(index)).get());
    }
    void Click(const Glass::View& v)
    {
        const Glass::View::Point o = v.GetOriginInWindow();
        // The middle of the view in window coordinates: an origin of 100 and a width of 80 give
        // 140.
        const UI::Point at{static_cast<int>(o.x + v.GetFrame().size.width / 2),
                           static_cast<int>(o.y + v.GetFrame().size.height / 2)};
        for (UI::MouseMessage m : {UI::MouseMove, UI::LeftMouseDown, UI::LeftMouseUp})
            s.scene->frame.HandleMouseMessage(m, at, 0, 0.0f, 0.0f);
    }
};

TEST(AnalyticsOptIn, EachAnswerSetsTheParameterThenPostsItsChoiceThenSeen)
{
    struct Case {
        int button;
        std::vector<std::string> log;
    };
    const Case cases[] = {{1, {"param on", "enable", "seen"}}, {0, {"disable", "seen"}}};
    for (const Case& c : cases) {
        OptInScene o;
        // For "Don't Share" the parameter starts on, so that switching it off is a change the log
        // can show. The log is cleared afterwards, because this setup writes to it too.
        if (c.button == 0)
            o.analyticsEnabled.SetValue(true);
        o.log.clear();
        o.Functions().show();
        EXPECT_TRUE(o.log.empty()) << "nothing happens until the user answers";
        Glass::Button* answer = o.Answer(c.button);
        ASSERT_NE(answer, nullptr);
        o.Click(*answer);
        // "Don't Share" thus expects "param off", "disable", "seen", and "Share" expects "param
        // on", "enable", "seen".
        std::vector<std::string> expected = c.log;
        if (c.button == 0)
            expected.insert(expected.begin(), "param off");
        EXPECT_EQ(o.log, expected) << c.button;
        EXPECT_EQ(o.analyticsEnabled.GetValue(), c.button == 1);
        EXPECT_EQ(o.s.scene->window->GetTopModal(), nullptr) << "the card closed";
    }
}

TEST(AnalyticsOptIn, AlreadyDecidedOnlyPostsSeenAndClosingTheEditorWithTheCardOpenPostsNothing)
{
    {
        OptInScene o;
        o.Functions().seen();
        EXPECT_EQ(o.log, std::vector<std::string>{"seen"});
        EXPECT_FALSE(o.analyticsEnabled.GetValue());
    }
    OptInScene o;
    o.Functions().show();
    ASSERT_NE(o.Answer(1), nullptr);
    // The editor closes: its window goes with the card in it.
    o.s.root.reset();
    o.s.container.reset();
    o.s.footer.reset();
    o.s.scene.reset();
    EXPECT_TRUE(o.log.empty());
    EXPECT_FALSE(o.analyticsEnabled.GetValue());
}

} // namespace
