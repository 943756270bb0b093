/*
 * Adds a node as band 0 of a Rodedo::EQController and checks the shape, Q and static flag the
 * delegate gives that band. Band owns the parameters and logs changes to three of them; Options
 * hands out pointers to them, from which the controller is built. The frequency is set before
 * NodeAdded runs, because the shape is chosen from it. The signal handler copies the log, which
 * shows how far the writes had come when the signal was raised.
 */
#include "controller/ParamMemory.h"
#include "editor/eq/EqualizerViewDelegateImpl.h"
#include "editor/rodedo/EQBandController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using XqCore::Private::String;

// One band's parameters, with a log of the writes in the order they reach the parameters.
struct Band {
    // The handlers are connected in the body, after the parameters have their starting values, so
    // the log holds later changes alone. They keep a reference to log, which must outlive the
    // band.
    Band(unsigned int shape, float q, bool visible, value_range<unsigned int> shapes,
         value_range<float> qRange, std::vector<std::string>& log)
        : shape(shape, shapes, std::vector<String>{}), q(q, qRange), visible(visible)
    {
        (void)this->shape.GetValueChangedSignal().Connect(
            tracker, [&log](const unsigned int&) { log.push_back("shape"); });
        (void)this->q.GetValueChangedSignal().Connect(tracker, [&log](const float&) { log.push_back("q"); });
        (void)isStatic.GetValueChangedSignal().Connect(tracker,
                                                       [&log](const bool&) { log.push_back("static"); });
    }
    Rodedo::EQBandControllerOptions Options()
    {
        // These point at the band's own members, so the band must neither move nor be destroyed
        // while a controller built from them is in use.
        Rodedo::EQBandControllerOptions o;
        o.frequency = &frequency;
        o.q = &q;
        o.shape = &shape;
        o.visible = &visible;
        o.isStatic = &isStatic;
        return o;
    }
    Controller::FloatParamMemory frequency{1000.0f, {1.0f, 30000.0f}};
    Controller::EnumParamMemory shape;
    Controller::FloatParamMemory q;
    Controller::BoolParamMemory visible;
    Controller::BoolParamMemory isStatic{false};
    Trackable tracker;
};

struct Other {
    unsigned int shape;
    bool visible;
};

} // namespace

// The new node is band 0 at the frequency the case gives; the other bands are as listed. Each
// case ends with the band static and exactly one signal, the writes in the order shape, Q, static.
TEST(EqualizerViewDelegateImpl, NewNodesTakeAShapeByFrequencyAndTheOtherShownShelves)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        float hz;
        std::vector<Other> others;
        unsigned int shape;
        float q;
        value_range<unsigned int> shapes = {0, 22};
        value_range<float> qRange = {0.1f, 40.0f};
    };
    // Shape 4 is expected up to and including 100 Hz, 7 from 8000 Hz on, and 0 between them or for
    // NaN; a shown shelf on the same side also gives 0. The result is then fitted to the band's
    // ranges: shape 4 becomes 7 in {7, 22} and 3 in {0, 3}, Q 24 becomes 18 where 18 is the
    // maximum, and Q 0.7 becomes 1 where 1 is the minimum.
    const Case cases[] = {
        {"60 Hz alone", 60.0f, {}, 4, 24.0f},
        {"60 Hz, Q range below 24", 60.0f, {}, 4, 18.0f, {0, 22}, {0.1f, 18.0f}},
        {"60 Hz beside a visible Baxandall_Bass", 60.0f, {{0, true}, {14, true}}, 0, 0.7f},
        {"60 Hz beside a hidden low shelf", 60.0f, {{4, false}, {19, false}}, 4, 24.0f},
        {"60 Hz beside a visible high shelf", 60.0f, {{7, true}}, 4, 24.0f},
        {"exactly 100 Hz", 100.0f, {}, 4, 24.0f},
        {"100.5 Hz", 100.5f, {}, 0, 0.7f},
        {"1 kHz beside nothing", 1000.0f, {{4, true}}, 0, 0.7f},
        {"exactly 8000 Hz", 8000.0f, {}, 7, 24.0f},
        {"9 kHz beside a low shelf", 9000.0f, {{4, true}, {6, true}}, 7, 24.0f},
        {"9 kHz beside a visible Baxandall_Treble", 9000.0f, {{15, true}}, 0, 0.7f},
        {"9 kHz beside a visible surgical high shelf", 9000.0f, {{20, true}}, 0, 0.7f},
        {"a frequency that is not a number", kNaN, {}, 0, 0.7f},
        {"60 Hz, shapes from 7", 60.0f, {}, 7, 24.0f, {7, 22}},
        {"60 Hz, shapes up to 3", 60.0f, {}, 3, 24.0f, {0, 3}},
        {"1 kHz, shapes from 7: the bell is the minimum", 1000.0f, {}, 7, 1.0f, {7, 22}, {1.0f, 20.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The new band starts at the top of each range unless that is the expected result: with
        // shapes {0, 3} and 3 expected, it starts at 0. The other bands log to ignored, so log
        // holds band 0's writes alone.
        std::vector<std::string> log, ignored;
        // Values other than the expected ones, so that every write shows in the log.
        Band added(c.shape == c.shapes.max ? c.shapes.min : c.shapes.max,
                   c.q == c.qRange.max ? c.qRange.min : c.qRange.max, false, c.shapes, c.qRange, log);
        // Held by pointer so that a band keeps its address when the vector grows; options already
        // points into the earlier ones.
        std::vector<std::unique_ptr<Band>> others;
        std::vector<Rodedo::EQBandControllerOptions> options{added.Options()};
        for (const Other& o : c.others) {
            others.push_back(std::make_unique<Band>(o.shape, 1.0f, o.visible,
                                                    value_range<unsigned int>{0, 22},
                                                    value_range<float>{0.1f, 40.0f}, ignored));
            options.push_back(others.back()->Options());
        }
        // The display has placed the node: its frequency is set, the band is about to be shown.
        added.frequency.SetValue(c.hz);
        auto eq = std::make_shared<Rodedo::EQController>(std::move(options));

        Controller::EqualizerViewDelegateImpl delegate;
        int emitted = 0;
        std::vector<std::string> atSignal;
        Trackable tracker;
        (void)delegate.nodeAddedSignal.Connect(tracker, [&] {
            ++emitted;
            atSignal = log;
        });
        delegate.NodeAdded(eq, 0);

        EXPECT_EQ(added.shape.GetValue(), c.shape);
        EXPECT_FLOAT_EQ(added.q.GetValue(), c.q);
        EXPECT_TRUE(added.isStatic.GetValue());
        EXPECT_EQ(emitted, 1);
        EXPECT_EQ(atSignal.back(), "static") << "the signal comes after every write";
        EXPECT_EQ(log, (std::vector<std::string>{"shape", "q", "static"}));
        for (std::size_t i = 0; i < others.size(); ++i)
            EXPECT_EQ(others[i]->shape.GetValue(), c.others[i].shape) << "the other bands are left alone";
    }
}

// A band without the options the delegate writes: nothing is written, the signal still comes.
TEST(EqualizerViewDelegateImpl, MissingOptionsAreSkippedAndTheSignalStillComes)
{
    Controller::FloatParamMemory frequency{60.0f, {1.0f, 30000.0f}};
    Rodedo::EQBandControllerOptions bare;
    bare.frequency = &frequency;
    auto eq = std::make_shared<Rodedo::EQController>(std::vector<Rodedo::EQBandControllerOptions>{bare});
    Controller::EqualizerViewDelegateImpl delegate;
    int emitted = 0;
    Trackable tracker;
    (void)delegate.nodeAddedSignal.Connect(tracker, [&] { ++emitted; });
    delegate.NodeAdded(eq, 0);
    // Index 3 is past the single band and the next call has no controller; neither stops the
    // signal, hence three emissions for three calls.
    delegate.NodeAdded(eq, 3);
    delegate.NodeAdded(nullptr, 0);
    EXPECT_EQ(emitted, 3);
}
