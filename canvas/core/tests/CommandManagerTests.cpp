/*
 * Exercises a manager that keeps, for each command name, a list of handlers, a text-and-flag info
 * and a boolean state. The fixture gives each test a fresh manager and an empty call log; handlers
 * made through Connect append their tag to it, so a test can compare which handlers ran, and in
 * what order, with the answer the run returned. Handlers are tied to a Trackable owner, and one
 * whose owner has been destroyed no longer takes part in a run. Several tests change the manager
 * or execute commands from inside a handler, which pins down what a running execution may see.
 */
#include "canvas/core/CommandManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using Command::CommandInvocation;
using Command::CommandManager;
using String = XqCore::Private::String;

struct CommandManagerTest : ::testing::Test {
    CommandManager manager;
    std::vector<std::string> calls;

    // A handler that logs its tag and answers `result`.
    void Connect(const char* name, Trackable& owner, std::string tag, bool result)
    {
        // A failed ASSERT returns from this helper only, so the calling test would carry on
        // without the handler. The lambda copies the tag and the result but reaches the log
        // through the fixture.
        ASSERT_TRUE(manager.connectCommand(String(name), &owner, [this, tag, result](const CommandInvocation&) {
            calls.push_back(tag);
            return result;
        }));
    }
};

TEST_F(CommandManagerTest, UnregisteredNamesAnswerEmptyAndCreateNothing)
{
    EXPECT_FALSE(manager.ExecuteCommand("Nothing", nullptr));
    manager.SetCommandState("Nothing", false);
    EXPECT_FALSE(manager.GetCommandState("Nothing"));
    EXPECT_TRUE(manager.GetCommandInfo("Nothing").text.empty());
    EXPECT_FALSE(manager.GetCommandInfo("Nothing").flag);
    Trackable owner;
    // Connecting through an unknown name has to be harmless and must not register the name as a
    // side effect.
    manager.GetCommandStateChangedSignal("Nothing").Connect(owner, [](const bool&) {});
    manager.RemoveCommand("Nothing");
    // These checks come last so that they cover a side effect of every call above.
    EXPECT_FALSE(manager.HasCommand("Nothing"));
    EXPECT_TRUE(manager.GetCommandNames().empty());
}

TEST_F(CommandManagerTest, RegistrationKeepsTheFirstInfoAndListsNamesByteWise)
{
    manager.findOrCreateCommand("b", {String("first"), true});
    // The second registration of "b" succeeds silently but changes neither the text nor the flag.
    manager.findOrCreateCommand("b", {String("second"), false});
    manager.findOrCreateCommand("B", {});
    manager.findOrCreateCommand("a", {String(), true});
    manager.findOrCreateCommand("ab", {});
    EXPECT_EQ(manager.GetCommandInfo("b").text, String("first"));
    EXPECT_TRUE(manager.GetCommandInfo("b").flag);
    // Lookup is case-sensitive: "a" is registered, "A" is not.
    EXPECT_FALSE(manager.HasCommand("A"));
    const std::set<String> names = manager.GetCommandNames();
    // In byte order 'B' (0x42) sorts before 'a' (0x61), and "a" comes before "ab" because it is a
    // prefix of it.
    EXPECT_EQ(std::vector<String>(names.begin(), names.end()),
              (std::vector<String>{String("B"), String("a"), String("ab"), String("b")}));
    EXPECT_EQ(manager.GetFlaggedCommandNames(), (std::set<String>{String("a"), String("b")}));
}

TEST_F(CommandManagerTest, EveryLiveHandlerRunsInOrderAndTheLastAnswerCounts)
{
    Trackable first, second;
    // Held by pointer so that the owner can die before the run while its neighbours stay alive.
    auto dying = std::make_unique<Trackable>();
    Connect("Go", first, "first", true);
    Connect("Go", *dying, "dying", true);
    Connect("Go", second, "second", false);
    dying.reset();

    const CommandInvocation invocation(String("Go"), nullptr);
    // The live handlers answer true, then false. The result is false, so the answers are not
    // combined with "or".
    EXPECT_FALSE(manager.HandleCommand(invocation));
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));

    // A handler that declines what it does not expect, and one that reads the subclass.
    Trackable helpOwner;
    String key;
    ASSERT_TRUE(manager.connectCommand("Help", &helpOwner, [&](const CommandInvocation& c) {
        const auto* help = dynamic_cast<const Command::SetDynamicHelpLayoutCommand*>(&c);
        if (help)
            key = help->GetLayoutKey();
        return help != nullptr;
    }));
    // ExecuteCommand reaches the handler with an invocation that fails the cast, so the handler
    // declines. HandleCommand below passes the object by reference, which keeps its dynamic type
    // for the cast.
    EXPECT_FALSE(manager.ExecuteCommand("Help", nullptr));
    EXPECT_TRUE(manager.HandleCommand(Command::SetDynamicHelpLayoutCommand("Help", nullptr, "Layout/Key")));
    EXPECT_EQ(key, String("Layout/Key"));
}

TEST_F(CommandManagerTest, ReentrantExecutionOfTheSameCommandIsDropped)
{
    Trackable owner;
    std::vector<bool> inner;
    ASSERT_TRUE(manager.connectCommand("Outer", &owner, [&](const CommandInvocation&) {
        // The nested "Outer" answers false without running a handler, while the nested "Other"
        // runs to its end right here. That is why "other" is logged before "next", and "next" only
        // once.
        inner.push_back(manager.ExecuteCommand("Outer", nullptr));
        inner.push_back(manager.ExecuteCommand("Other", nullptr));
        return true;
    }));
    Connect("Outer", owner, "next", true);
    Connect("Other", owner, "other", true);
    EXPECT_TRUE(manager.ExecuteCommand("Outer", nullptr));
    EXPECT_EQ(inner, (std::vector<bool>{false, true}));
    EXPECT_EQ(calls, (std::vector<std::string>{"other", "next"}));
}

TEST_F(CommandManagerTest, ChangesDuringAnExecution)
{
    // Connected during the run: called from the next run on.
    Trackable owner;
    bool connected = false;
    ASSERT_TRUE(manager.connectCommand("Grow", &owner, [&](const CommandInvocation&) {
        if (!connected) {
            // Set before connecting, so that the second run does not add another "late" handler.
            connected = true;
            Connect("Grow", owner, "late", true);
        }
        calls.push_back("grow");
        return false;
    }));
    // The first run sees only "grow" and answers false; the second also reaches "late", whose true
    // is the last answer.
    EXPECT_FALSE(manager.ExecuteCommand("Grow", nullptr));
    EXPECT_TRUE(manager.ExecuteCommand("Grow", nullptr));
    EXPECT_EQ(calls, (std::vector<std::string>{"grow", "grow", "late"}));

    // Removed during the run: the rest of the run goes on, later runs find nothing.
    calls.clear();
    ASSERT_TRUE(manager.connectCommand("Once", &owner, [&](const CommandInvocation&) {
        // The handler removes the very command it is being called for, so the run must not depend
        // on the registered entry staying alive.
        manager.RemoveCommand("Once");
        calls.push_back("remove");
        return false;
    }));
    Connect("Once", owner, "after", true);
    EXPECT_TRUE(manager.ExecuteCommand("Once", nullptr));
    EXPECT_FALSE(manager.HasCommand("Once"));
    EXPECT_FALSE(manager.ExecuteCommand("Once", nullptr));
    EXPECT_EQ(calls, (std::vector<std::string>{"remove", "after"}));
}

TEST_F(CommandManagerTest, EmptyHandlersAndMissingOwnersAreRefused)
{
    Trackable owner;
    // A typed null pointer, unlike a lambda, turns into an empty std::function when converted, so
    // it has to be refused as well.
    bool (*nullFunction)(const CommandInvocation&) = nullptr;
    EXPECT_FALSE(manager.connectCommand("X", &owner, std::function<bool(const CommandInvocation&)>()));
    EXPECT_FALSE(manager.connectCommand("X", &owner, CommandManager::Handler()));
    EXPECT_FALSE(manager.connectCommand("X", &owner, nullFunction));
    EXPECT_FALSE(manager.connectCommand("X", nullptr, [](const CommandInvocation&) { return true; }));
    // A refused connection must not leave an empty command behind under its name.
    EXPECT_FALSE(manager.HasCommand("X"));
    EXPECT_NO_THROW(EXPECT_FALSE(manager.ExecuteCommand("X", nullptr)));
    // The same name still accepts a valid handler after the refusals, and connecting alone
    // registers it.
    EXPECT_TRUE(manager.connectCommand("X", &owner, std::function<bool(const CommandInvocation&)>(
                                                        [](const CommandInvocation&) { return true; })));
    EXPECT_TRUE(manager.ExecuteCommand("X", nullptr));
}

TEST_F(CommandManagerTest, StateStartsTrueAndTellsItsObservers)
{
    manager.findOrCreateCommand("Save", {});
    EXPECT_TRUE(manager.GetCommandState("Save"));
    Trackable owner;
    std::vector<bool> seen;
    manager.GetCommandStateChangedSignal("Save").Connect(owner, [&](const bool& v) { seen.push_back(v); });
    manager.SetCommandState("Save", false);
    manager.SetCommandState("Save", true);
    EXPECT_TRUE(manager.GetCommandState("Save"));
    // One entry for each change, carrying the new value; connecting the observer does not report
    // the initial true.
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
}

} // namespace
