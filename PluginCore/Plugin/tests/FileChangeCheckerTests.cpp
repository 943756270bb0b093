#include "PluginCore/Plugin/FileChangeChecker.h"
#include "controller/Trackable.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using String = XqCore::Private::String;
namespace fs = std::filesystem;

// Hands out timers that tick only when the test says so.
class ManualTimers : public UI::PollingTimerSource {
public:
    class Timer : public UI::PollingTimer {
    public:
        Timer(ManualTimers& owner, std::function<void()> tick) : m_owner(owner) { m_owner.ticks.push_back(std::move(tick)); }
        ~Timer() override { m_owner.ticks.clear(); }

    private:
        ManualTimers& m_owner;
    };
    std::unique_ptr<UI::PollingTimer> StartTimer(std::uint32_t periodMs, std::function<void()> tick) override
    {
        period = periodMs;
        return std::make_unique<Timer>(*this, std::move(tick));
    }
    void Tick()
    {
        for (auto& t : ticks)
            t();
    }
    std::vector<std::function<void()>> ticks;
    std::uint32_t period = 0;
};

class FileChangeCheckerTest : public ::testing::Test, public Trackable {
protected:
    std::string Make(const char* name)
    {
        const std::string path = folder.Join(name);
        std::ofstream(path) << name;
        SetTime(path, 1000000);
        return path;
    }
    static void SetTime(const std::string& path, int seconds)
    {
        fs::last_write_time(path, fs::file_time_type::clock::from_sys(std::chrono::sys_seconds{std::chrono::seconds{seconds}}));
    }
    std::unique_ptr<UI::FileChangeChecker> Watch(std::vector<std::string> paths)
    {
        std::vector<String> texts;
        for (const auto& p : paths)
            texts.emplace_back(p);
        auto checker = std::make_unique<UI::FileChangeChecker>(std::move(texts), timers);
        checker->FileChanged.Connect(*this, [this](const FilePath& path) { seen.push_back(path.GetRawString().StdString()); });
        return checker;
    }

    XqTest::TempFolder folder;
    std::shared_ptr<ManualTimers> timers = std::make_shared<ManualTimers>();
    std::vector<std::string> seen;
};

TEST_F(FileChangeCheckerTest, ChangesAreSignalledInListOrderOncePerPass)
{
    const std::string a = Make("a.xml"), b = Make("b.xml"), c = Make("c.xml");
    auto checker = Watch({c, a, b});
    EXPECT_EQ(timers->period, 100u);
    timers->Tick();
    EXPECT_TRUE(seen.empty());

    SetTime(a, 1000005);
    SetTime(c, 999990); // backwards counts too
    timers->Tick();
    EXPECT_EQ(seen, (std::vector<std::string>{c, a}));
    seen.clear();
    timers->Tick();
    EXPECT_TRUE(seen.empty()) << "a change is signalled once";

    // Two writes within one second carry the same time: one signal at most.
    SetTime(b, 1000020);
    std::ofstream(b) << "again";
    SetTime(b, 1000020);
    timers->Tick();
    EXPECT_EQ(seen, (std::vector<std::string>{b}));
}

TEST_F(FileChangeCheckerTest, MissingFilesAreNeverWatchedDeletedOnesAreSignalledBothWays)
{
    const std::string a = Make("a.xml");
    const std::string later = folder.Join("later.xml");
    auto checker = Watch({later, a});
    EXPECT_EQ(checker->GetWatchedPaths(), (std::vector<String>{String(a)}));

    Make("later.xml");
    fs::remove(a);
    timers->Tick();
    EXPECT_EQ(seen, (std::vector<std::string>{a}));
    timers->Tick();
    EXPECT_EQ(seen.size(), 1u);
    Make("a.xml");
    timers->Tick();
    EXPECT_EQ(seen, (std::vector<std::string>{a, a}));
}

TEST_F(FileChangeCheckerTest, DestroyingTheCheckerStopsItsTimer)
{
    auto checker = Watch({Make("a.xml")});
    EXPECT_EQ(timers->ticks.size(), 1u);
    checker.reset();
    EXPECT_TRUE(timers->ticks.empty());
    UI::FileChangeChecker untimed({String(Make("b.xml"))}, nullptr);
    untimed.CheckFiles();
}

} // namespace
