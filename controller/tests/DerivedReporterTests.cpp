#include "controller/AppliedFunctionValueReporter.h"
#include "controller/ConstantValueReporter.h"
#include "controller/ParamMemory.h"
#include "controller/ReporterAndSetterStorage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Controller::BoolParamMemory;
using Controller::ValueReporter;
using Controller::ValueReporter_detail::AppliedFunctionValueReporter;

TEST(AppliedFunctionValueReporter, AnnouncesOnlyChangedResults)
{
    BoolParamMemory a(true), b(false);
    int calls = 0;
    auto both = [&calls](bool x, bool y) {
        ++calls;
        return x && y;
    };
    AppliedFunctionValueReporter<decltype(both), bool, bool> r(both, &a, &b);
    EXPECT_EQ(1, calls);
    EXPECT_FALSE(r.GetValue());
    Trackable t;
    std::vector<bool> heard;
    r.GetValueChangedSignal().Connect(t, [&](const bool& v) { heard.push_back(v); });

    a.SetValue(false); // false && false: equal to the cached value
    EXPECT_TRUE(heard.empty());
    a.NotifyValueChanged(); // same value announced again: recomputed, not announced
    EXPECT_EQ(3, calls);
    a.SetValue(true);
    b.SetValue(true);
    EXPECT_EQ((std::vector<bool>{true}), heard);
    EXPECT_TRUE(r.GetValue());
}

TEST(AppliedFunctionValueReporter, FreezesOnceASourceIsDestroyed)
{
    auto a = std::make_unique<BoolParamMemory>(true);
    BoolParamMemory b(true);
    int calls = 0;
    auto owned = Controller::ApplyFunctionToReporters(
        [&calls](bool x, bool y) {
            ++calls;
            return std::string(x && y ? "on" : "off");
        },
        static_cast<ValueReporter<bool>*>(a.get()), static_cast<ValueReporter<bool>*>(&b));
    auto* reporter = dynamic_cast<ValueReporter<std::string>*>(owned.get());
    ASSERT_NE(nullptr, reporter);
    EXPECT_EQ("on", reporter->GetValue());
    a.reset();
    b.SetValue(false);
    EXPECT_EQ(1, calls);
    EXPECT_EQ("on", reporter->GetValue());
}

TEST(AppliedFunctionValueReporter, DestroyingTheReporterEndsItsConnections)
{
    BoolParamMemory a(true);
    int calls = 0;
    {
        auto owned = Controller::ApplyFunctionToReporters(
            [&calls](bool) {
                ++calls;
                return 0;
            },
            static_cast<ValueReporter<bool>*>(&a));
    }
    a.SetValue(false);
    EXPECT_EQ(1, calls);
}

TEST(AppliedFunctionValueReporter, FunctionThatDestroysItsReporterTouchesNothingAfterwards)
{
    BoolParamMemory a(true);
    std::unique_ptr<Object> owned;
    bool destroyOnNextCall = false;
    owned = Controller::ApplyFunctionToReporters(
        [&](bool x) {
            if (destroyOnNextCall)
                owned.reset(); // e.g. a handler that rebinds the property it reports to
            return x ? 1 : 0;
        },
        static_cast<ValueReporter<bool>*>(&a));
    destroyOnNextCall = true;
    a.SetValue(false); // under ASan a use after free if the reporter went on after its function
    EXPECT_EQ(nullptr, owned);
    a.SetValue(true);
}

TEST(HookUpValueReportersTrackable, CallsBackOnEveryAnnouncementWhileAlive)
{
    auto a = std::make_unique<BoolParamMemory>(false);
    Controller::FloatParamMemory f(0.5f, {0, 1});
    std::vector<std::string> log;
    {
        Trackable tracker;
        Controller::ValueReporter_detail::hookUpValueReportersTrackable(
            tracker,
            [&](bool x, float y) { log.push_back(std::to_string(x) + "/" + std::to_string(int(y * 10))); },
            static_cast<ValueReporter<bool>*>(a.get()), static_cast<ValueReporter<float>*>(&f));
        a->SetValue(true);
        f.NotifyValueChanged();
        a.reset();
        f.SetValue(0.1f);
    }
    f.SetValue(0.2f);
    EXPECT_EQ((std::vector<std::string>{"1/5", "1/5"}), log);
}

TEST(ConstantValueReporter, NeverAnnounces)
{
    Controller::ValueReporter_detail::ConstantValueReporter<std::string> c("fixed");
    EXPECT_EQ("fixed", c.GetValue());
    EXPECT_EQ(XqCore::Private::String("ValueReporter"), c.GetName());
}

TEST(ReporterAndSetterStorage, ReadsTheReporterAndWritesTheSetter)
{
    auto source = std::make_shared<BoolParamMemory>(false);
    std::vector<bool> setterCalls;
    auto storage = std::make_unique<Controller::ReporterAndSetterStorage<bool>>(
        source, [&](bool v) { setterCalls.push_back(v); });
    auto* raw = storage.get();
    Controller::BoolParam param(std::move(storage));
    Trackable t;
    std::vector<bool> heard;
    param.GetValueChangedSignal().Connect(t, [&](const bool& v) { heard.push_back(v); });

    param.SetValue(false); // the setter is called even for the reported value
    EXPECT_EQ((std::vector<bool>{false}), setterCalls);
    EXPECT_TRUE(heard.empty());

    source->SetValue(true); // a change made elsewhere reaches the parameter's listeners
    EXPECT_EQ((std::vector<bool>{true}), heard);
    EXPECT_TRUE(param.GetValue());
    EXPECT_TRUE(raw->GetValue());
}

TEST(ReporterAndSetterStorage, DestroyedStorageHearsNoMore)
{
    auto source = std::make_shared<BoolParamMemory>(false);
    Trackable t;
    int heard = 0;
    {
        Controller::ReporterAndSetterStorage<bool> storage(source, [](bool) {});
        storage.ChangedSignal().Connect(t, [&](const bool&) { ++heard; });
        source->SetValue(true);
    }
    source->SetValue(false);
    EXPECT_EQ(1, heard);
}

} // namespace
