#include "dsp/chain/EditorSizeFit.h"
#include "dsp/chain/HookCallWrapper.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace EditorSizeFitTests {

namespace {

using DSP::EditorSize;

TEST(EditorSizeFit, FitsToTheEditorRatio)
{
    struct Case {
        std::int32_t editorW, editorH;
        EditorSize in, out;
    };
    const Case cases[] = {
        {800, 600, {1000, 500}, {1000, 750}},
        {800, 600, {700, 600}, {800, 600}},
        {800, 600, {1600, 1200}, {1600, 1200}},
        {800, 600, {1001, 751}, {1001, 751}},
        {800, 600, {1919, 1080}, {1919, 1439}},
        // An infinite quotient keeps the width, a NaN recomputes it.
        {800, 600, {1000, 0}, {1000, 750}},
        {800, 600, {0, 0}, {0, 0}},
        {16, 9, {1000, 1000}, {1778, 1000}},
        // 1.5 rounds away from zero, and so does -1.5.
        {3, 2, {1, 1}, {2, 1}},
        {3, 2, {-1, -1}, {-2, -1}},
        // A zero or negative editor size has no ratio.
        {0, 0, {1000, 500}, {1000, 500}},
        {800, 0, {1000, 500}, {1000, 500}},
        {-800, 600, {1000, 500}, {1000, 500}},
        // Huge proposals saturate instead of overflowing.
        {1,
         1000,
         {std::numeric_limits<std::int32_t>::max(), 1},
         {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max()}},
        {1000,
         1,
         {1, std::numeric_limits<std::int32_t>::max()},
         {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max()}},
    };
    for (const Case& c : cases) {
        EditorSize s = c.in;
        DSP::FitEditorSizeToAspectRatio(c.editorW, c.editorH, s);
        EXPECT_EQ(s.width, c.out.width)
            << c.editorW << "x" << c.editorH << " " << c.in.width << "x" << c.in.height;
        EXPECT_EQ(s.height, c.out.height)
            << c.editorW << "x" << c.editorH << " " << c.in.width << "x" << c.in.height;
    }
}

struct Core;
struct HookInstance {
    int id;
};

std::vector<std::string>* g_log = nullptr;

struct Core {
    void Before() { g_log->push_back("before"); }
    void After() { g_log->push_back("after"); }
};

std::int32_t Hook(std::uint32_t version, std::uint32_t selector, std::uint32_t thread, HookInstance* instance,
                  void* data)
{
    g_log->push_back(std::to_string(version) + " " + std::to_string(selector) + " " + std::to_string(thread) +
                     " " + std::to_string(instance->id) + " " + std::to_string(*static_cast<int*>(data)));
    return -7;
}

TEST(HookCallWrapper, CallsAroundTheHookAndPassesEverythingThrough)
{
    std::vector<std::string> log;
    g_log = &log;
    Core core;
    const DSP::HookCallWrapper<Core, HookInstance> wrapper{&core, &Core::Before, &Core::After, &Hook};
    // Held by value in a function object, as the core keeps it.
    const std::function<std::int32_t(std::uint32_t, std::uint32_t, std::uint32_t, HookInstance*, void*)>
        call = wrapper;
    HookInstance instance{42};
    int data = 5;
    EXPECT_EQ(call(1100, 11, 1, &instance, &data), -7);
    EXPECT_EQ(log, (std::vector<std::string>{"before", "1100 11 1 42 5", "after"}));
    g_log = nullptr;
}

} // namespace

} // namespace EditorSizeFitTests
