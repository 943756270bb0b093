#pragma once

#include <string>
#include <vector>

namespace XqTest {

// A server written in Python that runs for one test: /usr/bin/python3 runs the script with the
// arguments; the script prints the port it listens on (127.0.0.1) as the first line of its
// standard output. Destruction stops it (SIGTERM) and waits for it; the server also ends by itself
// once this program is gone.
class PythonServer {
public:
    PythonServer(const std::string& script, const std::vector<std::string>& arguments);
    ~PythonServer();
    PythonServer(const PythonServer&) = delete;
    PythonServer& operator=(const PythonServer&) = delete;

    // False when the script could not start or printed no port within ten seconds.
    bool IsRunning() const { return port_ > 0; }
    int Port() const { return port_; }
    // "http://127.0.0.1:<port>"
    std::string BaseUrl() const;

private:
    int pid_ = -1;
    int port_ = 0;
    int life_ = -1; // the write end of the server's standard input
};

} // namespace XqTest
