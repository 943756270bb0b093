#pragma once

#include "analytics/MixpanelDatabase.h"
#include "tools/testsupport/ConfiguredPaths.h"
#include "tools/testsupport/PythonServer.h"
#include "tools/testsupport/TempFolder.h"

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace AnalyticsTest {

// Polls until the condition holds; false after the deadline.
inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::seconds deadline = std::chrono::seconds(15))
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The stand-in collection service (tests/track_server.py) with its request log.
class TrackServer {
public:
    TrackServer()
        : log_(folder_.Join("requests.log")), status_(folder_.Join("status")),
          server_(std::string(XqTest::TestDir()) + "/track_server.py", {log_, status_})
    {
    }

    bool IsRunning() const { return server_.IsRunning(); }
    std::string BaseUrl() const { return server_.BaseUrl(); }
    // "200", "500", "hang" ...
    void SetStatus(const std::string& status) const { std::ofstream(status_) << status; }

    // The request paths in arrival order.
    std::vector<std::string> Requests() const
    {
        std::vector<std::string> lines;
        std::ifstream in(log_);
        for (std::string line; std::getline(in, line);)
            if (line != "OVERLAP")
                lines.push_back(line);
        return lines;
    }
    // Whether a request arrived while another was in progress.
    bool Overlapped() const
    {
        std::ifstream in(log_);
        for (std::string line; std::getline(in, line);)
            if (line == "OVERLAP")
                return true;
        return false;
    }
    bool WaitForRequests(std::size_t count) const
    {
        return WaitUntil([&] { return Requests().size() >= count; });
    }

private:
    XqTest::TempFolder folder_;
    std::string log_;
    std::string status_;
    XqTest::PythonServer server_;
};

// The rows of a queue database as another connection reads them (while its layer is idle or gone).
inline std::vector<Analytics::MixpanelDatabase::Message> StoredMessages(const std::string& file)
{
    auto database = Analytics::MixpanelDatabase::Open(file);
    return database ? Analytics::GetMessages(*database, 1000)
                    : std::vector<Analytics::MixpanelDatabase::Message>{};
}

// The value of "data" in a logged request path.
inline std::string DataOf(const std::string& path)
{
    const auto start = path.find("?data=");
    const auto end = path.rfind("&ip=1");
    if (start == std::string::npos || end == std::string::npos || end < start)
        return {};
    return path.substr(start + 6, end - start - 6);
}

} // namespace AnalyticsTest
