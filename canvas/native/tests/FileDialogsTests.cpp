#include "canvas/native/FileDialogs.h"

#include "canvas/native/tests/HeadlessFixture.h"
#include "platform/portal/tests/FakePortal.h"
#include "tools/testsupport/EnvScope.h"
#include "tools/testsupport/TempFolder.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using UI::Native::FileDialogFilter;
using XqCore::Private::String;

namespace {

// Dialog programs of the test's own on a PATH of nothing else: each notes its arguments and
// prints the answer the test set.
class FileDialogsThreadedTest : public NativeTest::HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        bin = folder.Join("bin");
        ::mkdir(bin.c_str(), 0700);
        env.push_back(std::make_unique<XqTest::EnvScope>("PATH", bin));
        // No session bus, so no portal, unless a test starts one.
        env.push_back(std::make_unique<XqTest::EnvScope>("DBUS_SESSION_BUS_ADDRESS", ""));
        env.push_back(std::make_unique<XqTest::EnvScope>("XDG_RUNTIME_DIR", folder.Path()));
        env.push_back(std::make_unique<XqTest::EnvScope>("XQ_FAKE_RECORDS", folder.Path()));
        Answer("", 0);
    }
    void AddProgram(const std::string& name)
    {
        const std::string path = bin + "/" + name;
        std::ofstream(path) << "#!/bin/sh\n"
                               "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$XQ_FAKE_RECORDS/" << name << ".args\"\n"
                               "printf '%s' \"$XQ_FAKE_ANSWER\"\n"
                               "exit \"$XQ_FAKE_STATUS\"\n";
        ::chmod(path.c_str(), 0700);
    }
    void Answer(const std::string& output, int status)
    {
        // The old scope restores its variable first.
        answer.reset();
        code.reset();
        answer = std::make_unique<XqTest::EnvScope>("XQ_FAKE_ANSWER", output);
        code = std::make_unique<XqTest::EnvScope>("XQ_FAKE_STATUS", std::to_string(status));
    }
    // The arguments the program got; empty when it did not run.
    std::vector<std::string> Arguments(const std::string& name)
    {
        std::ifstream in(folder.Join(name + ".args"), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::vector<std::string> args;
        std::size_t start = 0;
        for (std::size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
            args.push_back(bytes.substr(start, end - start));
        std::remove(folder.Join(name + ".args").c_str());
        return args;
    }

    XqTest::TempFolder folder;
    std::string bin;
    std::vector<std::unique_ptr<XqTest::EnvScope>> env;
    std::unique_ptr<XqTest::EnvScope> answer, code;
};

const char* const kStart = "/tmp/-start 'single' \"double\" $HOME";

TEST_F(FileDialogsThreadedTest, ZenityGetsEachValueAsOneArgument)
{
    AddProgram("zenity");
    AddProgram("kdialog");
    Answer("/tmp/chosen file.png\n", 0);
    const FilePath chosen = UI::Native::ShowSaveFileDialog(FolderPath(kStart), String("shot.png"),
                                                           String("Screenshots (*.png)"), String("*.png"), nullptr,
                                                           String("Save Screenshot"), nullptr);
    EXPECT_EQ(chosen.GetString().StdString(), "/tmp/chosen file.png");
    EXPECT_EQ(Arguments("zenity"),
              (std::vector<std::string>{"--file-selection", "--title=Save Screenshot", "--save",
                                        std::string("--filename=") + kStart + "/shot.png",
                                        "--file-filter=Screenshots (*.png) | *.png"}));
    // The first program that starts answers, also when the user cancels.
    EXPECT_TRUE(Arguments("kdialog").empty());

    Answer("", 1);
    EXPECT_TRUE(UI::Native::ShowFolderDialog(FolderPath(kStart), String("Select Resource Directory"), nullptr)
                    .IsEmpty());
    EXPECT_EQ(Arguments("zenity"), (std::vector<std::string>{"--file-selection", "--title=Select Resource Directory",
                                                             "--directory", std::string("--filename=") + kStart + "/"}));
    EXPECT_TRUE(Arguments("kdialog").empty());
}

TEST_F(FileDialogsThreadedTest, KdialogWhenThereIsNoZenityAndNothingWithNeither)
{
    AddProgram("kdialog");
    Answer("/music/a.wav\n/music/b.flac\n", 0);
    std::vector<FilePath> files{FilePath("/old")};
    int filter = 99;
    UI::Native::OpenFileDialogOptions options;
    options.initialFolder = FolderPath(kStart);
    options.filterDescriptions = String("All\nWAV");
    options.filterPatterns = String("*.wav;*.flac\n*.wav");
    options.initialFilterIndex = 1;
    options.title = String("Import Audio File");
    options.selectedFiles = &files;
    options.selectedFilterIndex = &filter;
    EXPECT_TRUE(UI::Native::ShowOpenFileDialogWithOptions(options).IsEmpty());
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].GetString().StdString(), "/music/a.wav");
    EXPECT_EQ(files[1].GetString().StdString(), "/music/b.flac");
    EXPECT_EQ(filter, 1);
    EXPECT_EQ(Arguments("kdialog"),
              (std::vector<std::string>{"--title=Import Audio File", "--getopenfilename", "--multiple",
                                        "--separate-output", "--", std::string(kStart) + "/",
                                        "*.wav *.flac|All\n*.wav|WAV"}));

    // Cancelling leaves the caller's list as it was.
    Answer("", 1);
    EXPECT_TRUE(UI::Native::ShowOpenFileDialogWithOptions(options).IsEmpty());
    EXPECT_EQ(files.size(), 2u);

    std::remove((bin + "/kdialog").c_str());
    options.filterDescriptions = String();
    EXPECT_TRUE(UI::Native::ShowOpenFileDialogWithOptions(options).IsEmpty());
    EXPECT_EQ(files.size(), 2u);
    // No filters: the index reads -1.
    EXPECT_EQ(filter, -1);
}

TEST_F(FileDialogsThreadedTest, ThePortalComesFirstWhenOneAnswers)
{
    PortalTest::PrivateBus bus(folder.Path());
    if (bus.Address().empty())
        GTEST_SKIP() << "dbus-daemon is not available or did not start; the portal is not tested";
    XqTest::EnvScope address("DBUS_SESSION_BUS_ADDRESS", bus.Address());
    AddProgram("zenity");
    {
        PortalTest::FakePortal portal(bus.Address(), {0, {"file:///refs/mix%201.wav"}, ""});
        ASSERT_TRUE(portal.Ready());
        const FilePath chosen = UI::Native::ShowOpenFileDialog(FolderPath(kStart), String(), String("Images"),
                                                               String("*.png"), nullptr, {}, {}, String(),
                                                               String("Select an image file"), nullptr);
        EXPECT_EQ(chosen.GetString().StdString(), "/refs/mix 1.wav");
        EXPECT_TRUE(Arguments("zenity").empty());
        const auto calls = portal.Calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].title, "Select an image file");
        EXPECT_EQ(calls[0].options.at("current_folder"), kStart);
        using Filters = std::vector<std::pair<std::string, std::vector<std::string>>>;
        EXPECT_EQ(calls[0].filters, (Filters{{"Images", {"*.png"}}}));
    }
    // A bus without a file chooser: the program is asked.
    Answer("/x.png\n", 0);
    EXPECT_EQ(UI::Native::ShowOpenFileDialog({}, String(), String(), String(), nullptr, {}, {}, String(), String("T"),
                                             nullptr)
                  .GetString()
                  .StdString(),
              "/x.png");
    EXPECT_EQ(Arguments("zenity"), (std::vector<std::string>{"--file-selection", "--title=T"}));
}

TEST_F(FileDialogsThreadedTest, FiltersPairDescriptionLinesWithPatternLines)
{
    struct Case {
        const char* descriptions;
        const char* patterns;
        std::vector<FileDialogFilter> expected;
    };
    const Case cases[] = {
        {"Images", "*.png", {{String("Images"), String("*.png")}}},
        {"", "*.png", {}},
        {"A\nB", "*.a", {{String("A"), String("*.a")}, {String("B"), String("")}}},
        {"A", "*.a\n*.b", {{String("A"), String("*.a")}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UI::Native::ParseFileDialogFilters(String(c.descriptions), String(c.patterns)), c.expected)
            << c.descriptions;
    const auto audio = UI::Native::ParseFileDialogFilters(
        String("All\n*.wav\n*.mp3\n*.m4a\n*.aiff\n*.flac\n*.aac"),
        String("*.wav;*.mp3;*.m4a;*.aiff;*.aif;*.flac\n*.wav\n*.mp3\n*.m4a\n*.aiff;*.aif\n*.flac\n*.aac"));
    ASSERT_EQ(audio.size(), 7u);
    EXPECT_EQ(audio[0], (FileDialogFilter{String("All"), String("*.wav;*.mp3;*.m4a;*.aiff;*.aif;*.flac")}));
    EXPECT_EQ(audio[6], (FileDialogFilter{String("*.aac"), String("*.aac")}));
}

TEST_F(FileDialogsThreadedTest, DefaultNamesAreStrippedAndCut)
{
    EXPECT_EQ(UI::Native::StripFileNameExtension(String("mix.v2.png")).StdString(), "mix.v2");
    EXPECT_EQ(UI::Native::StripFileNameExtension(String(".hidden")).StdString(), ".hidden");
    EXPECT_EQ(UI::Native::StripFileNameExtension(String("plain")).StdString(), "plain");

    AddProgram("zenity");
    Answer("", 1);
    UI::Native::SaveFileDialogOptions save;
    save.defaultFileName = String(std::string(1000, 'a') + std::string(1000, 'b') + ".txt");
    save.stripExtension = true;
    UI::Native::ShowSaveFileDialogWithOptions(save);
    const auto args = Arguments("zenity");
    ASSERT_EQ(args.size(), 4u);
    EXPECT_EQ(args[3], "--filename=" + std::string(1000, 'a') + std::string(23, 'b'));
}

} // namespace
