#include "tools/testsupport/ConfiguredPaths.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

// The thread-sanitizer tree runs only the tests whose names hold "Threaded". So that no test that
// runs a thread is left out of it unnoticed, the uninstrumented trees' test programs count the
// threads each test starts, and a test that starts one fails unless its name holds the word or its
// source is listed in tools/testsupport/ThreadedSourcesNotYetSanitized.txt (the tests that started
// threads when the check came, and what keeps them out of that tree). The sanitized trees' runtimes
// own pthread_create; the Release tree runs every test.
#if !defined(XQ_SANITIZED)

namespace {

std::atomic<unsigned> g_started{0};

// The threads these libraries start run their own code only (the software GL driver's
// rasterisers, the animation player's renderers); starting one runs nothing of ours beside the
// test's thread. The starter is the first caller outside the C and C++ runtimes (std::thread).
bool StartedForItsOwnCode()
{
    void* frames[12];
    const int count = backtrace(frames, 12);
    static constexpr const char* kRuntimes[] = {"libstdc++.so", "libc.so"};
    static constexpr const char* kLibraries[] = {"swrast_dri.so", "libgallium", "libLLVM", "libEGL_mesa",
                                                 "libGLX_mesa", "librlottie.so"};
    // The frames up to this program's pthread_create are this file's.
    int first = 0;
    for (int i = 0; i < count; ++i) {
        Dl_info info{};
        if (dladdr(frames[i], &info) != 0 && info.dli_sname != nullptr &&
            std::strcmp(info.dli_sname, "pthread_create") == 0) {
            first = i + 1;
            break;
        }
    }
    for (int i = first; i < count; ++i) {
        Dl_info info{};
        if (dladdr(frames[i], &info) == 0 || info.dli_fname == nullptr)
            return false;
        bool runtime = false;
        for (const char* library : kRuntimes)
            runtime = runtime || std::strstr(info.dli_fname, library) != nullptr;
        if (runtime)
            continue;
        for (const char* library : kLibraries)
            if (std::strstr(info.dli_fname, library) != nullptr)
                return true;
        return false;
    }
    return false;
}

using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

} // namespace

extern "C" __attribute__((visibility("default"))) int pthread_create(pthread_t* thread,
                                                                      const pthread_attr_t* attributes,
                                                                      void* (*start)(void*), void* argument)
{
    static const auto next = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    if (!StartedForItsOwnCode()) {
        g_started.fetch_add(1, std::memory_order_relaxed);
        // XQ_TRACE_THREAD_STARTS=1 prints where each counted thread was started.
        static const bool trace = std::getenv("XQ_TRACE_THREAD_STARTS") != nullptr;
        if (trace) {
            void* frames[32];
            backtrace_symbols_fd(frames, backtrace(frames, 32), 2);
        }
    }
    return next(thread, attributes, start, argument);
}

namespace {

// The test's source, from the project root. Its file is named as the compiler was given it: from
// the project root, or (rewritten by the compiler cache) from the build tree.
std::string FromProjectRoot(const std::string& file)
{
    namespace fs = std::filesystem;
    const char* source = XqTest::FindConfiguredPath("XQ_SOURCE_DIR");
    const char* binary = XqTest::FindConfiguredPath("XQ_BINARY_DIR");
    if (source == nullptr)
        return file;
    std::error_code error;
    fs::path path(file);
    if (path.is_relative() && binary != nullptr && fs::exists(fs::path(binary) / path, error))
        path = fs::path(binary) / path;
    else if (path.is_relative())
        path = fs::path(source) / path;
    const fs::path relative = fs::weakly_canonical(path, error).lexically_relative(fs::weakly_canonical(source, error));
    return relative.empty() ? file : relative.generic_string();
}

bool Listed(const std::string& file)
{
    static const std::set<std::string> listed = [] {
        std::set<std::string> names;
        const char* source = XqTest::FindConfiguredPath("XQ_SOURCE_DIR");
        std::ifstream in(std::string(source != nullptr ? source : ".") +
                         "/tools/testsupport/ThreadedSourcesNotYetSanitized.txt");
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && line.front() != '#')
                names.insert(line.substr(0, line.find(' ')));
        return names;
    }();
    return listed.count(FromProjectRoot(file)) != 0;
}

class ThreadStartListener : public testing::EmptyTestEventListener {
public:
    void OnTestSuiteStart(const testing::TestSuite& suite) override
    {
        const testing::TestInfo* first = suite.total_test_count() > 0 ? suite.GetTestInfo(0) : nullptr;
        suiteFile_ = first != nullptr ? first->file() : "";
        suite_ = suite.name();
        before_ = g_started.load();
    }
    void OnTestStart(const testing::TestInfo&) override { Note(suite_, " (its set-up)", suiteFile_); }
    void OnTestEnd(const testing::TestInfo& test) override
    {
        Note(std::string(test.test_suite_name()) + "." + test.name(), "", test.file());
    }
    void OnTestSuiteEnd(const testing::TestSuite&) override { Note(suite_, " (its tear-down)", suiteFile_); }

    std::set<std::string> offenders;

private:
    void Note(const std::string& name, const char* part, const std::string& file)
    {
        const unsigned now = g_started.load();
        if (now != before_ && name.find("Threaded") == std::string::npos && !Listed(file))
            offenders.insert(name + part + " (" + FromProjectRoot(file) + ")");
        before_ = now;
    }

    std::string suite_;
    std::string suiteFile_;
    unsigned before_ = 0;
};

class ThreadStartCheck : public testing::Environment {
public:
    explicit ThreadStartCheck(ThreadStartListener* listener) : listener_(listener) {}
    void TearDown() override
    {
        for (const std::string& name : listener_->offenders)
            ADD_FAILURE() << name << " starts a thread, but its name does not hold \"Threaded\", so the "
                          << "thread-sanitizer tree leaves it out";
    }

private:
    ThreadStartListener* listener_;
};

[[maybe_unused]] const bool g_registered = [] {
    auto* listener = new ThreadStartListener;
    testing::UnitTest::GetInstance()->listeners().Append(listener);
    testing::AddGlobalTestEnvironment(new ThreadStartCheck(listener));
    return true;
}();

} // namespace

#endif
