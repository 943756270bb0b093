#pragma once

#include "tasks/DiagnosticSink.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace OperationChain {

// Collects the chains' diagnostics while alive (one at a time per test).
class DiagnosticCapture {
public:
    DiagnosticCapture()
    {
        Clear();
        SetDiagnosticSink(&Record);
    }
    ~DiagnosticCapture() { SetDiagnosticSink(nullptr); }

    std::vector<std::string> Messages() const
    {
        std::lock_guard lock(Mutex());
        return Store();
    }
    std::size_t Count(std::string_view message) const
    {
        auto all = Messages();
        return static_cast<std::size_t>(std::count(all.begin(), all.end(), message));
    }
    void Clear()
    {
        std::lock_guard lock(Mutex());
        Store().clear();
    }

private:
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static std::vector<std::string>& Store()
    {
        static std::vector<std::string> store;
        return store;
    }
    static void Record(std::string_view message)
    {
        std::lock_guard lock(Mutex());
        Store().emplace_back(message);
    }
};

} // namespace OperationChain
