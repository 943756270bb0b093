#include <gtest/gtest.h>

#include <thread>

// A test outside the thread-sanitizer tree's suites that starts a thread: its program must fail
// (the CTest entry expects the check's message).
TEST(ThreadStartProbe, StartsAThreadOutsideTheSanitizedSuites)
{
    int value = 0;
    std::thread([&] { value = 1; }).join();
    EXPECT_EQ(value, 1);
}
