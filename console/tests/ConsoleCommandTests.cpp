/*
 * Feeds lines to a console Manager through Execute and checks what they leave behind: a message
 * box, a changed parameter, a call recorded by the delegate, clipboard text, stored switches, a
 * file, a started program or a dead process. The fixture supplies the console, canvas, frame,
 * delegate and a tick count moved by hand. Boxes are compared as "title|text", and reading them
 * also empties the list, so a check sees just what was shown since the last one. Expected texts
 * that depend on sorting, number formatting or URL encoding come from Python, so the console's own
 * code is not its own judge.
 */
#include "XqBase/Util/ResourceManager.h"
#include "XqBase/common/ConfigFileImpl.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "canvas/core/SimpleTimer.h"
#include "canvas/core/Window.h"
#include "canvas/layout/LayoutFileLoader.h"
#include "canvas/native/PlatformSupportHeadless.h"
#include "controller/ArrayRef.h"
#include "controller/Clipboard.h"
#include "controller/ParamMemory.h"
#include "controller/ParamMemoryStorage.h"
#include "controller/StringParam.h"
#include "messaging/LiteMutation.h"
#include "tools/testsupport/EnvScope.h"
#include "tools/testsupport/IsolatedRegistry.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/TempFolder.h"

#include "console/ConsoleCommand.h"
#include "console/tests/ConsoleFixture.h"
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

using ConsoleCommand::ConsoleCommandPresetMessage;
using ConsoleCommand::Manager;
using ConsoleCommand::TokenizeLine;
using ConsoleTest::Console;
using XqCore::Private::String;

// Turns the tokens into standard strings so that a whole list can be compared, and printed on a
// mismatch, in one step.
std::vector<std::string> Texts(const std::vector<String>& tokens)
{
    std::vector<std::string> out;
    for (const auto& t : tokens)
        out.push_back(t.StdString());
    return out;
}

TEST(ConsoleTokenizer, QuotesEscapesAndFailures)
{
    struct Case {
        const char* text;
        // No value means the line cannot be split. That differs from an empty list, which is the
        // valid result for an empty line.
        std::optional<std::vector<std::string>> tokens;
    };
    const Case cases[] = {
        {R"(a "b c" d)", std::vector<std::string>{"a", "b c", "d"}},
        {R"(a 'b "c' d)", std::vector<std::string>{"a", "b \"c", "d"}},
        {R"(a "b c)", std::nullopt},
        {R"("b c"d)", std::nullopt},
        {R"(x\ y z)", std::vector<std::string>{"x y", "z"}},
        {R"(x\\y)", std::vector<std::string>{R"(x\y)"}},
        {R"("say \"hi\"" !)", std::vector<std::string>{"say \"hi\"", "!"}},
        {"  lead   trail  ", std::vector<std::string>{"lead", "trail"}},
        {"tab\tstays", std::vector<std::string>{"tab\tstays"}},
        {"", std::vector<std::string>{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto tokens = TokenizeLine(c.text);
        // Must be an assertion that ends the test: the comparison below dereferences the expected
        // list whenever tokens came back.
        ASSERT_EQ(tokens.has_value(), c.tokens.has_value());
        if (tokens) {
            EXPECT_EQ(Texts(*tokens), *c.tokens);
        }
    }
}

// Adds nothing to the base fixture; it gives the tests that need no parameters a suite of their
// own.
class ConsoleThreaded : public Console {};

TEST_F(ConsoleThreaded, HelpListsTheNamesInByteOrderAndExplainsOne)
{
    std::vector<std::string> names;
    for (const auto& [name, entry] : console->GetCommands())
        names.push_back(name.StdString());
    // Pins the number of built-in commands. Adding or removing one means changing this count and
    // the one after the refused registrations.
    ASSERT_EQ(names.size(), 23u);
    // Python's sorted() of the names is the order.
    std::string listed;
    for (const auto& name : names)
        listed += name + " ";
    // The names travel as one argument and are split at spaces, which works because a name cannot
    // contain one. The closing end=' ' reproduces the space the loop leaves after the last name.
    const std::string sorted =
        XqTest::RunPython("import sys; print(' '.join(sorted(sys.argv[1].split())), end=' ')", {listed}).out;
    EXPECT_EQ(listed, sorted);

    console->Execute(String("help"));
    std::string expected =
        "Console Commands List|Type \"help <command>\" for more information on a command:\n";
    // The list box has one name per line in map order, with a newline after the last one too.
    for (const auto& name : names)
        expected += name + "\n";
    EXPECT_EQ(OnlyBox(), expected);

    console->Execute(String("help scramble"));
    EXPECT_EQ(OnlyBox(),
              "Console Command Help for \"scramble\"|Sets all parameters to random values using the given "
              "seed, or time of day as the seed if none is given. Usage: scramble [session|config|all] "
              "[nondefault] [random seed] [<repetition count>x]");
    // Exactly one space is taken off after `help`; the rest is the name as typed. The second space
    // therefore becomes part of the name and the lookup fails, and `help ` with nothing after it
    // looks up an empty name instead of listing the commands.
    console->Execute(String("help  scramble"));
    EXPECT_EQ(OnlyBox(), "Console Command Help|\" scramble\" is not a console command.");
    console->Execute(String("help "));
    EXPECT_EQ(OnlyBox(), "Console Command Help|\"\" is not a console command.");
    console->Execute(String("help perf"));
    const std::string perf = OnlyBox();
    for (const char* word : {"perf log", "perf pause", "perf showalerts"})
        EXPECT_NE(perf.find(word), std::string::npos) << word;
    EXPECT_EQ(perf.find("enablelogging"), std::string::npos);

    // Registration is refused for a name with a space and for a name already taken; the unchanged
    // count shows that neither attempt added or removed an entry.
    EXPECT_FALSE(console->AddCommand(String("two words"), String("x"), [](const String&) {}));
    EXPECT_FALSE(console->AddCommand(String("help"), String("x"), [](const String&) {}));
    EXPECT_EQ(console->GetCommands().size(), 23u);
    // Failed help lookups are answered by the command itself and do not fall through to the
    // delegate.
    EXPECT_TRUE(delegate->unrecognised.empty());
}

// Checks the order in which a line is offered: first to the commands, then to an action at that
// path in the canvas tree, and last to the delegate, which gets the line unaltered.
TEST_F(ConsoleThreaded, LinesGoToCommandsThenTreeActionsThenTheDelegate)
{
    int ran = 0, mutated = 0;
    std::vector<std::string> arguments;
    std::function<void()> action = [&] { ++ran; };
    std::function<void(array_ref<std::string>)> textAction = [&](array_ref<std::string> args) {
        arguments.assign(args.begin(), args.end());
    };
    Controller::FloatParamMemory level(0.5f, {0.0f, 1.0f});
    auto node = std::make_shared<Controller::KeyValueCodingMap>();
    (*node)[String("run")] = Controller::KVCAny(&action);
    (*node)[String("say")] = Controller::KVCAny(&textAction);
    (*node)[String("mutate")] = RKVCLite::WrapAsMutation([&](array_ref<char> bytes) {
        // Counts 1 for a call without bytes and 100 for one with bytes, so a total of 1 proves a
        // single call with an empty argument.
        mutated += bytes.empty() ? 1 : 100;
        return std::optional<std::vector<char>>();
    });
    (*node)[String("level")] = Controller::KVCAny(static_cast<Controller::KVCObject*>(&level));
    canvas->AddChild("tools", Controller::KVCAny(static_cast<Controller::KeyValueCoding*>(node.get())));
    // Differs from the `help` command only in its capital, to show that command names are matched
    // by exact case.
    canvas->AddChild("Help", Controller::KVCAny(&action));

    console->Execute(String("tools.run"));
    console->Execute(String("tools.mutate"));
    console->Execute(String("tools.say hello \"big world\""));
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(mutated, 1);
    EXPECT_EQ(arguments, (std::vector<std::string>{"hello", "big world"}));
    // An action that takes arguments also runs without them; it receives an empty list, which
    // replaces the two words kept from the call before.
    console->Execute(String("tools.say"));
    EXPECT_TRUE(arguments.empty());

    console->Execute(String("Help")); // not the command: the tree's action of that name
    EXPECT_EQ(ran, 2);
    // None of these six lines finds a taker: wrong case, a leading space, an empty line, a
    // parameter instead of an action, an argument for an action that takes none, and an unclosed
    // quote. The run count staying at 2 shows that `tools.run extra` did not run the action with
    // its argument dropped.
    console->Execute(String("HELP"));
    console->Execute(String(" help"));
    console->Execute(String(""));
    console->Execute(String("tools.level"));
    console->Execute(String("tools.run extra"));
    console->Execute(String("tools.say \"open"));
    EXPECT_EQ(delegate->unrecognised, (std::vector<std::string>{"HELP", " help", "", "tools.level",
                                                                "tools.run extra", "tools.say \"open"}));
    EXPECT_EQ(ran, 2);
    EXPECT_TRUE(Boxes().empty());

    console->Execute(String("editpalette"));
    EXPECT_EQ(delegate->paletteEditors, 1);
}

// A single message can wait at a time. A second one that arrives meanwhile is dropped, not queued,
// and does not restart the delay of the first.
TEST_F(ConsoleThreaded, OnlyTheFirstDeferredMessageShowsAfter750Milliseconds)
{
    console->ShowMessageLater(String("First"), String("one"));
    console->ShowMessageLater(String("Second"), String("two"));
    // One tick short of the delay, so the next single tick pins the limit at exactly 750.
    ticks.Advance(749);
    EXPECT_TRUE(Boxes().empty());
    ticks.Advance(1);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"First|one"});
    // Long enough for a queued second message to have appeared, had it been kept.
    ticks.Advance(2000);
    EXPECT_TRUE(Boxes().empty());
    console->ShowMessageLater(String("Third"), String("three")); // idle again
    ticks.Advance(750);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Third|three"});

    console->ShowMessageLater(String("Gone"), String("never"));
    // Destroying the console must cancel the waiting message; otherwise the timer would fire into
    // an object that is gone.
    console.reset();
    ticks.Advance(1000);
    EXPECT_TRUE(Boxes().empty());
}

// ---- get and set ----

class ConsoleValues : public Console {
protected:
    // Puts the parameters under `dsp`, so that paths such as `dsp.gain` resolve. The casts choose
    // the type under which a parameter is stored, which is what the console has to recognise.
    void SetUp() override
    {
        Console::SetUp();
        (*node)[String("flag")] = Controller::KVCAny(static_cast<Controller::KVCObject*>(&flag));
        (*node)[String("gain")] = Controller::KVCAny(static_cast<Controller::KVCObject*>(&gain));
        (*node)[String("mode")] = Controller::KVCAny(static_cast<Controller::KVCObject*>(&mode));
        (*node)[String("name")] = Controller::KVCAny(static_cast<Controller::KVCObject*>(&name));
        // A parameter held by its own type rather than as an object.
        (*node)[String("direct")] = Controller::KVCAny(static_cast<Controller::FloatParam*>(&direct));
        canvas->AddChild("dsp", Controller::KVCAny(static_cast<Controller::KeyValueCoding*>(node.get())));
    }
    // Runs `get` for a path and returns the one box it must produce, for values and errors alike.
    std::string Get(const char* path)
    {
        console->Execute(String(std::string("get ") + path));
        return OnlyBox();
    }

    Controller::BoolParamMemory flag{false};
    // The bounds leave room for the largest number the tests store, 1000 from `1e3`.
    Controller::FloatParamMemory gain{0.5f, {-100.0f, 100000.0f}};
    // Starts at index 1, `Mid`. The odd capitals of `HiGh` show that input is matched without
    // regard to case while messages keep the declared spelling.
    Controller::EnumParamMemory mode{1, std::vector<String>{String("Low"), String("Mid"), String("HiGh")}};
    Controller::StringParam name{Controller::MakeParamMemoryStorage(String("vocal"))};
    Controller::FloatParamMemory direct{0.25f, {0.0f, 1.0f}};
    // Declared after the parameters and so destroyed before them, since it holds their addresses.
    std::shared_ptr<Controller::KeyValueCodingMap> node = std::make_shared<Controller::KeyValueCodingMap>();
};

// Accepted lines are silent and refused ones show one box and leave the value alone. The cases
// share the same parameters, so their order matters for the checks that follow each group.
TEST_F(ConsoleValues, SetParsesEachKindAndRefusalsChangeNothing)
{
    struct Case {
        const char* line;
        const char* box; // empty: accepted without a box
    };
    const Case boolCases[] = {
        {"set dsp.flag YES", ""},
        {"set dsp.flag 0", ""},
        {"set dsp.flag True", ""},
        {"set dsp.flag nO", ""},
        {"set dsp.flag 1", ""},
        {"set dsp.flag on",
         "Invalid Value Error|dsp.flag requires a true or false value, buid I don't know whether "
         "`on` is true or false.  Try something like `true` or `false`."},
        {"set dsp.flag 2",
         "Invalid Value Error|dsp.flag requires a true or false value, buid I don't know whether "
         "`2` is true or false.  Try something like `true` or `false`."},
    };
    for (const auto& c : boolCases) {
        SCOPED_TRACE(c.line);
        // Taken before each line because the flag carries over from case to case; a refusal is
        // compared with this, not with a fixed value.
        const bool before = flag.GetValue();
        console->Execute(String(c.line));
        if (*c.box) {
            EXPECT_EQ(OnlyBox(), c.box);
            EXPECT_EQ(flag.GetValue(), before);
        } else {
            EXPECT_TRUE(Boxes().empty());
        }
    }
    // The last accepted line was `set dsp.flag 1`; the refused `on` and `2` after it must leave
    // true in place.
    EXPECT_TRUE(flag.GetValue());

    const std::string numeric =
        "Invalid Value Error|dsp.gain requires a numeric value, but don't understand `{}` as a "
        "number.  Try something like `3.3` or `8`.";
    struct FloatCase {
        const char* line;
        std::optional<float> value; // none: refused
        const char* shown;
    };
    // Surrounding spaces inside quotes are tolerated, but the whole text must be a number: `3.3x`
    // is refused instead of being read as 3.3. `inf` is refused as well, although C's number
    // parsing would take it.
    const FloatCase floatCases[] = {
        {"set dsp.gain 3.3", 3.3f, ""},
        {"set dsp.gain 8", 8.0f, ""},
        {"set dsp.gain 1e3", 1000.0f, ""},
        {"set dsp.gain \" 3.3 \"", 3.3f, ""},
        {"set dsp.gain 3.3x", std::nullopt, "3.3x"},
        {"set dsp.gain \"\"", std::nullopt, ""},
        {"set dsp.gain inf", std::nullopt, "inf"},
    };
    for (const auto& c : floatCases) {
        SCOPED_TRACE(c.line);
        // Starts each case from 0.5, a value no accepted line sets, so a refused line that still
        // wrote something would show.
        gain.SetValue(0.5f);
        console->Execute(String(c.line));
        if (c.value) {
            EXPECT_TRUE(Boxes().empty());
            EXPECT_FLOAT_EQ(gain.GetValue(), *c.value);
        } else {
            std::string expected = numeric;
            // Puts the refused text into the message template; for the empty string this leaves
            // two adjacent backticks.
            expected.replace(expected.find("{}"), 2, c.shown);
            EXPECT_EQ(OnlyBox(), expected);
            EXPECT_EQ(gain.GetValue(), 0.5f);
        }
    }
    {
        // The user's decimal separator as well; the process locale stays as it was.
        const std::string locale = std::setlocale(LC_NUMERIC, nullptr);
        const char separator = String::DecimalSeparator();
        // The separator is shared by the process, so it is put back right after the one line that
        // needs it, before any check.
        String::SetDecimalSeparator(',');
        console->Execute(String("set dsp.gain 3,3"));
        String::SetDecimalSeparator(separator);
        EXPECT_TRUE(Boxes().empty());
        EXPECT_FLOAT_EQ(gain.GetValue(), 3.3f);
        // Reading `3,3` as 3.3 must not work by switching the C locale, which would change number
        // parsing and printing for the whole process.
        EXPECT_EQ(std::setlocale(LC_NUMERIC, nullptr), locale);
    }

    // The name is matched in any case and stored as its index: `high` finds `HiGh`, index 2.
    console->Execute(String("set dsp.mode high"));
    EXPECT_EQ(mode.GetValue(), 2u);
    console->Execute(String("set dsp.mode LOW"));
    EXPECT_EQ(mode.GetValue(), 0u);
    EXPECT_TRUE(Boxes().empty());
    console->Execute(String("set dsp.mode Top"));
    EXPECT_EQ(OnlyBox(),
              "Invalid Value Error|`Top` isn't an allowed value for `dsp.mode`. Possible values are `Low`, "
              "`Mid`, `HiGh`");
    EXPECT_EQ(mode.GetValue(), 0u);

    console->Execute(String("set dsp.name \"lead vocal\""));
    EXPECT_EQ(name.GetValue(), String("lead vocal"));
    // Reaches a parameter stored as a FloatParam pointer, which the console has to recognise apart
    // from the object form.
    console->Execute(String("set dsp.direct 0.75"));
    EXPECT_EQ(direct.GetValue(), 0.75f);
    EXPECT_TRUE(Boxes().empty());

    // A set line needs exactly three tokens. These have one, two and four, and the last cannot be
    // split at all; all get the same box, which repeats the line as typed.
    for (const char* line : {"set", "set dsp.gain", "set dsp.gain 1 2", "set dsp.name \"open"}) {
        console->Execute(String(line));
        EXPECT_EQ(OnlyBox(),
                  std::string("Command Syntax Error|Expected something like `set dsp.processor.param 3`, "
                              "got `") +
                      line + "`");
    }
    // A path that ends at a node and one that ends nowhere are reported alike, since neither holds
    // a value.
    for (const char* path : {"dsp", "dsp.missing"}) {
        console->Execute(String(std::string("set ") + path + " 1"));
        EXPECT_EQ(OnlyBox(),
                  std::string("Invalid Path Error|I couldn't find a value to set at path `") + path + "`");
    }
    // Still the 3.3 from the decimal comma line, so none of the malformed lines, such as `set
    // dsp.gain 1 2`, wrote a value.
    EXPECT_EQ(gain.GetValue(), 3.3f);
}

TEST_F(ConsoleValues, GetShowsEachKindsText)
{
    gain.SetValue(0.1f);
    // The nearest float to 0.1 is slightly larger, but six decimals round it to 0.100000; Python
    // formats the same single precision value.
    const std::string printed =
        XqTest::RunPython("import numpy; print('%f' % numpy.float32(0.1), end='')").out;
    EXPECT_EQ(Get("dsp.gain"), "Get Value|`dsp.gain` is `" + printed + "`");
    EXPECT_EQ(Get("dsp.flag"), "Get Value|`dsp.flag` is `false`");
    // An enumeration is shown by its name, not by its index 1.
    EXPECT_EQ(Get("dsp.mode"), "Get Value|`dsp.mode` is `Mid`");
    EXPECT_EQ(Get("dsp.name"), "Get Value|`dsp.name` is `vocal`");
    EXPECT_EQ(Get("dsp.direct"), "Get Value|`dsp.direct` is `0.250000`");
    EXPECT_EQ(Get("dsp"), "Invalid Path Error|I couldn't find a value to get at path `dsp`");
    EXPECT_EQ(Get("dsp.none"), "Invalid Path Error|I couldn't find a value to get at path `dsp.none`");
    console->Execute(String("get"));
    EXPECT_EQ(OnlyBox(), "Command Syntax Error|Expected something like `get dsp.processor.param`, got `get`");
}

// ---- switches and tools ----

TEST_F(ConsoleThreaded, VirErurAndPresetWords)
{
    struct Case {
        const char* line;
        int mode;
        bool textOnly;
    };
    // The flash settings are static and outlive a test, so they are set to known values before the
    // first case.
    UI::Frame::SetRedrawFlashMode(0);
    UI::Frame::SetRedrawFlashTextOnly(false);
    // Each row starts from the state the previous one left. After `ON` gives 3, `textonly 1`
    // switches just the flag and keeps 3, and `caps extra` changes neither value.
    const Case cases[] = {
        {"virerur CURSOR", 2, false},     {"virerur blink", 2, false},      {"virerur", 2, false},
        {"virerur   ON ", 3, false},      {"virerur textonly 1", 3, true},  {"virerur textonly yes", 3, true},
        {"virerur TextOnly 0", 3, false}, {"virerur caps extra", 3, false}, {"virerur off", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        console->Execute(String(c.line));
        EXPECT_EQ(UI::Frame::GetRedrawFlashMode(), c.mode);
        EXPECT_EQ(UI::Frame::IsRedrawFlashTextOnly(), c.textOnly);
    }
    // Of these seven lines four reach the delegate, as the pairs (2, true), (0, true), (1, true)
    // and (2, false). A missing word, a verbose value other than on or off, and an extra word
    // after `status` are dropped without a box.
    for (const char* line : {"preset Verbose ON", "preset verbose maybe", "preset", "preset status",
                             "preset SaveAll", "preset verbose off", "preset status now"})
        console->Execute(String(line));
    EXPECT_EQ(delegate->presets,
              (std::vector<std::pair<int, bool>>{{2, true}, {0, true}, {1, true}, {2, false}}));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ConsoleThreaded, VersionGoesToTheClipboard)
{
    // Known text first, so the later comparison cannot succeed on something already in the
    // clipboard.
    Util::SetClipboardText(nullptr, String("before"));
    console->Execute(String("cv"));
    EXPECT_EQ(Util::GetClipboardText(nullptr, 4096), delegate->GetVersionText());
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ConsoleThreaded, DesignSwitchesAreWrittenThenReadByTheCanvas)
{
    // A frame's design mode as the canvas reaches it.
    struct Observer : UI::FrameDesignObserver {
        void WindowCreated(UI::Window*) override {}
        void WindowAttached(UI::Window*) override {}
        void WindowDetached(UI::Window*) override {}
        // Reads the stored switches at the moment of the call, through a store object of its own.
        // A recorded pair thus proves that the command wrote the value before it told the canvas
        // to reload.
        void ReloadDesignSwitches() override
        {
            const XqCore::Private::ConfigFileImpl store(String("SOFTWARE/Korvane"));
            seen.emplace_back(store.GetBool(String("RuntimeDesignEnable"), false),
                              store.GetBool(String("PreventRuntimeDesign"), false));
        }
        void SetDesignAidVisible(bool visible) override { aid.push_back(visible); }
        std::vector<std::pair<bool, bool>> seen;
        std::vector<bool> aid;
    } observer;
    frame->SetDesignObserver(&observer);
    for (const char* line : {"enabledesign", "preventdesign", "preventdesignoff", "disabledesign"})
        console->Execute(String(line));
    // Pairs are (enable, prevent), and each command changes one half: `preventdesign` turns (true,
    // false) into (true, true), and `disabledesign` ends at (false, false).
    EXPECT_EQ(observer.seen, (std::vector<std::pair<bool, bool>>{
                                 {true, false}, {true, true}, {true, false}, {false, false}}));
    console->Execute(String("designaid"));
    EXPECT_EQ(observer.aid, std::vector<bool>{true});
    // The observer is a local object, so the frame must let go of it before the test returns.
    frame->SetDesignObserver(nullptr);
}

TEST_F(ConsoleThreaded, SaveLayoutWritesEachKeyedWindowInsideTheLayoutFolder)
{
    XqTest::TempFolder temp;
    Util::ResourceManager& resources = Util::ResourceManager::Instance();
    // Sends layout output to the temporary folder. This and the installed loader are process-wide,
    // hence the resets at the end.
    resources.SetOverrideFolder(String(temp.Join("skin")));
    std::filesystem::create_directories(temp.Join("skin"));
    UI::LayoutFileLoader::Install();
    // The name given here is not the layout key; a window gets its key separately, and the third
    // one below has none.
    struct Plain : UI::Window {
        Plain(UI::Frame* frame, const char* name) : UI::Window(frame, nullptr, String(name)) {}
    };
    (new Plain(frame.get(), "Main"))->SetLayoutKey(String("Main"));
    (new Plain(frame.get(), "Escaping"))->SetLayoutKey(String("../../x"));
    new Plain(frame.get(), "Unkeyed");

    console->Execute(String("savelayout"));
    std::vector<std::string> written;
    // Scans from the temporary root, not just the layout folder: `../../x` taken from
    // skin/UI/Layout would land in skin, and a file there has to show up in the list.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(temp.Path()))
        if (entry.is_regular_file())
            written.push_back(std::filesystem::relative(entry.path(), temp.Path()).string());
    EXPECT_EQ(written, std::vector<std::string>{"skin/UI/Layout/Main.layout"});
    EXPECT_TRUE(Boxes().empty());
    resources.SetOverrideFolder(String());
    UI::SetLayoutLoader(nullptr);
}

TEST_F(ConsoleThreaded, BugOpensOneAddressWithTheFieldsInKeyOrder)
{
    XqTest::TempFolder temp;
    const std::string record = temp.Join("opened");
    {
        std::ofstream script(temp.Join("xdg-open"));
        // Written aside and renamed, so the test never reads a record the script is still writing.
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << record << ".part' && mv '"
               << record << ".part' '" << record << "'\n";
    }
    // Without the execute bit the search through PATH would pass over the script.
    std::filesystem::permissions(temp.Join("xdg-open"), std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    // The temporary folder goes first so its `xdg-open` wins; the old entries stay because the
    // script itself needs `mv`.
    XqTest::EnvScope onPath("PATH", temp.Path() + ":" + (path ? path : "/usr/bin:/bin"));
    const XqCore::Private::ConfigFileImpl developer(String("SOFTWARE/xqodev/config"));

    // With no address configured, or one that is not a web address such as `file:`, the result is
    // an empty string. The full line goes in, including the word `bug`.
    developer.DeleteValue(String("IssueTrackerAddress"));
    console->Execute(String("bug a b"));
    EXPECT_EQ(console->MakeIssuePageAddress(String("bug a b")), String());
    developer.SetString(String("IssueTrackerAddress"), String("file:///etc/passwd"));
    EXPECT_EQ(console->MakeIssuePageAddress(String("bug a b")), String());

    developer.SetString(String("IssueTrackerAddress"), String("https://issues.example.invalid/"));
    console->Execute(String("bug a b & c"));
    // The opener runs as a separate process, so its record may come late. The wait ends after 200
    // rounds of 10 ms, about 2 s; if no record appears, the argument list stays empty and the size
    // assertion ends the test.
    for (int i = 0; i < 200 && !std::filesystem::exists(record); ++i)
        ::usleep(10000);
    std::ifstream in(record);
    std::vector<std::string> arguments;
    for (std::string line; std::getline(in, line);)
        arguments.push_back(line);
    ASSERT_EQ(arguments.size(), 1u);
    // The oracle: the same fields through urllib, letters and digits kept, white space as '+'.
    const std::string expected =
        XqTest::RunPython("import urllib.parse, sys\n"
                          "f = {'os': 'linux', 'environment': 'Veltrane 3 v3.0.0.886.LINUX64\\r\\nHost "
                          "1\\r\\n', 'summary': 'a b & c',\n"
                          "     'build': '886', 'version': '3.0.0'}\n"
                          "q = lambda s: urllib.parse.quote(s, safe='').replace('%20', '+').replace('%0D', "
                          "'+').replace('%0A', '+')"
                          ".replace('-', '%2D').replace('.', '%2E').replace('_', '%5F').replace('~', '%7E')\n"
                          "print('https://issues.example.invalid/postbug?' + '&'.join(q(k) + '=' + q(f[k]) "
                          "for k in sorted(f)), end='')")
            .out;
    // Keys are sorted, so the query begins with `build=886`. Carriage return and line feed each
    // become '+', giving two per line end, and the marks - . _ ~ are escaped although quote()
    // leaves them alone: version 3.0.0 becomes 3%2E0%2E0.
    EXPECT_EQ(arguments[0], expected);
    // `summary` sorts between `os` and `version`, so it has an ampersand on both sides; the one
    // typed by the user must appear as %26 or it would start a new field.
    EXPECT_NE(arguments[0].find("&summary=a+b+%26+c&"), std::string::npos);
    // Stored configuration outlasts the test, so the address is removed again.
    developer.DeleteValue(String("IssueTrackerAddress"));
}

// Runs each crash command in a forked child, because success means the process dies; the parent
// then reads the signal from the wait status.
TEST(ConsoleCrash, CommandsEndTheProcessBySignal)
{
    for (auto [line, signal] : {std::pair{"crash2001", SIGSEGV}, {"crash2002", SIGABRT}}) {
        SCOPED_TRACE(line);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child inherits the signal handlers of the test process. Default handling is restored
        // so that the signal really ends it; if the command returns instead, _exit(0) leaves at
        // once without running the remaining tests a second time.
        if (child == 0) {
            ::signal(SIGSEGV, SIG_DFL);
            ::signal(SIGABRT, SIG_DFL);
            // A delegate with no frame, configuration or DSP set, which shows that these commands
            // work without any of them.
            struct Quiet : ConsoleCommand::Delegate {
                UI::Frame* GetFrame() override { return nullptr; }
                XqCore::Private::ConfigFileImpl* GetConfigFile() override { return nullptr; }
                void HandleUnrecognisedLine(const String&) override {}
                void ShowPaletteEditor() override {}
                void SetPathSetting(const std::optional<FilePath>&) override {}
                String GetVersionText() override { return String(); }
                DSP::DSPSetBase* GetDSPSet() override { return nullptr; }
                void ParamsChanged() override {}
                void HandlePresetRequest(const ConsoleCommandPresetMessage&, bool) override {}
            } owner;
            Manager(&owner).Execute(String(line));
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child that exited normally has no terminating signal to read, so this has to hold
        // before the signal is compared.
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), signal);
    }
}

} // namespace
