/*
 * Checks how property texts become controller parameters: a range literal creates a new parameter,
 * and other text is looked up as a key path in a tree. A read returns a raw pointer for use
 * together with a scratch, which keeps the original text and, for a literal, owns the parameter.
 * The pointer is therefore good only while a copy of that scratch, or the tree, lives. One reader
 * accepts float parameters alone, the other gives a variant of float or enumeration.
 */
#include "controller/ParamMemoryStorage.h"
#include "glass/controls/ControllerPropertyTypes.h"

#include <boost/variant/get.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

using Glass::EnumOrFloatControllerPropertyType;
using Glass::FloatControllerPropertyType;

// "gain" and "eq.band.gain" are float parameters, "eq.band.mode" an enumeration, "eq.label" a
// plain value; the tree keeps every parameter as an object of the tree, "stored" as a pointer.
struct Tree {
    // Each parameter has its own starting value, but the tests tell them apart by address. The
    // maps below store pointers to these members, so a copied Tree would still lead to the
    // original's parameters.
    Controller::FloatParam gain{Controller::MakeParamMemoryStorage(0.25f)};
    Controller::FloatParam bandGain{Controller::MakeParamMemoryStorage(-3.0f)};
    Controller::FloatParam stored{Controller::MakeParamMemoryStorage(1.0f)};
    Controller::EnumParam mode{Controller::MakeParamMemoryStorage(2u)};
    Controller::KeyValueCodingMap root, eq, band;
    // The readers take the address of a context pointer, not the tree itself, so that pointer has
    // to be an object that lives as long as the Tree.
    const Controller::KeyValueCoding* rootPointer = &root;

    Tree()
    {
        root[XqCore::Private::String("gain")] = static_cast<Controller::KVCObject*>(&gain);
        // Stored as a pointer to the concrete parameter type, without the cast to the base used
        // for the others. A lookup must find a parameter in either form.
        root[XqCore::Private::String("stored")] = &stored;
        root[XqCore::Private::String("eq")] = static_cast<Controller::KVCObject*>(&eq);
        // A key that is nearly a range literal but for the space. It shows that such text really
        // goes to the tree instead of just failing.
        root[XqCore::Private::String("range(0, 1)")] = static_cast<Controller::KVCObject*>(&gain);
        eq[XqCore::Private::String("band")] = static_cast<Controller::KVCObject*>(&band);
        eq[XqCore::Private::String("label")] = std::string("Band");
        band[XqCore::Private::String("gain")] = static_cast<Controller::KVCObject*>(&bandGain);
        band[XqCore::Private::String("mode")] = static_cast<Controller::KVCObject*>(&mode);
    }
};

TEST(FloatControllerValues, RangeLiteralsMakeAPrivateParameter)
{
    const struct {
        std::string text;
        float min, max;
    } cases[] = {
        {"range(0,1)", 0.0f, 1.0f},
        {"range(-60,6)", -60.0f, 6.0f},
        {"range(1,0)", 1.0f, 0.0f},
        {"range(.5,1.)", 0.5f, 1.0f},
        {"range(+1e3,2E3)", 1000.0f, 2000.0f},
        {"range(-1e38,1e38)", -1e38f, 1e38f},
        {"range(0,1)abc", 0.0f, 1.0f},
        {"range(0,1).gain", 0.0f, 1.0f},
    };
    for (const auto& c : cases) {
        // No tree is passed: a literal needs none.
        const auto read = FloatControllerPropertyType::deserialize(c.text, nullptr);
        ASSERT_TRUE(read) << c.text;
        ASSERT_TRUE(read->scratch);
        EXPECT_EQ(read->scratch->text, c.text);
        // The text is given back as it was written, not rebuilt from the numbers:
        // "range(+1e3,2E3)" stays so, and the trailing "abc" that had no effect on the range is
        // kept.
        EXPECT_EQ(FloatControllerPropertyType::serialize(read->scratch), c.text);
        // The raw pointer and the owner in the scratch are one and the same parameter.
        ASSERT_EQ(read->value, read->scratch->ownedParam.get());
        const value_range<float> range = read->value->GetValueRange();
        EXPECT_EQ(range.min, c.min) << c.text;
        EXPECT_EQ(range.max, c.max) << c.text;
        // The parameter starts at the first bound, even when the bounds are reversed: "range(1,0)"
        // keeps min 1 and max 0 and starts at 1.
        EXPECT_EQ(read->value->GetValue(), c.min);
        EXPECT_EQ(read->value->GetDefaultValue(), c.min);
        EXPECT_TRUE(read->value->GetUnit().empty());
    }
}

TEST(FloatControllerValues, AlmostLiteralsAreKeyPaths)
{
    Tree tree;
    // Spaces, capitals, a missing bracket or the wrong number of bounds all stop the text from
    // being a literal. So do a bound too large for a float, as 1e39 is, and an exponent without
    // digits.
    for (const std::string text : {"range(0, 1)", "range( 0,1)", "Range(0,1)", "RANGE(0,1)", "range(0,1",
                                   "range(5)", "range(0,1,2)", "range(1e39,0)", "range(0,1e)", " range(0,1)",
                                   "range(0 ,1)", "range(0,1 )", ""}) {
        EXPECT_FALSE(FloatControllerPropertyType::deserialize(text, nullptr)) << text;
        // The second way of having no tree: a context is given, but it points to null. Both ways
        // must end in a refusal.
        const Controller::KeyValueCoding* none = nullptr;
        EXPECT_FALSE(FloatControllerPropertyType::deserialize(text, &none)) << text;
        const bool inTree = text == "range(0, 1)";
        const auto read = FloatControllerPropertyType::deserialize(text, &tree.rootPointer);
        EXPECT_EQ(read.has_value(), inTree) << text;
        if (read) {
            // The result is the tree's own parameter and not a new one ranging from 0 to 1, and
            // the scratch owns nothing.
            EXPECT_EQ(read->value, &tree.gain);
            EXPECT_FALSE(read->scratch->ownedParam);
        }
    }
}

TEST(FloatControllerValues, BoundsThatAreNotFiniteAreRefused)
{
    // No NaN or infinity reaches a parameter from a property text, not even through a tree that
    // would hold the text as a key.
    Tree tree;
    for (const std::string text : {"range(nan,1)", "range(-inf,inf)", "range(NaN(x),Infinity)", "range(0,-INF)",
                                   "range(0,nan(1,2))"}) {
        // With the exact text present as a key, a lookup would succeed. The refusal must therefore
        // come before the text is tried as a key path.
        tree.root[XqCore::Private::String(text)] = static_cast<Controller::KVCObject*>(&tree.gain);
        EXPECT_FALSE(FloatControllerPropertyType::deserialize(text, &tree.rootPointer)) << text;
        EXPECT_FALSE(EnumOrFloatControllerPropertyType::deserialize(text, &tree.rootPointer)) << text;
    }
}

TEST(FloatControllerValues, KeyPathsFindFloatParametersOnly)
{
    Tree tree;
    const struct {
        std::string path;
        // Null means that the path has to be refused. That covers a parameter of the wrong kind, a
        // plain value, a map, a missing step, and a path that goes on past a value or parameter.
        Controller::FloatParam* found;
    } cases[] = {
        {"gain", &tree.gain},         {"stored", &tree.stored}, {"eq.band.gain", &tree.bandGain},
        {"eq.band.mode", nullptr},    {"eq.label", nullptr},    {"eq.band", nullptr},
        {"eq.missing.gain", nullptr}, {"eq.label.x", nullptr},  {"gain.x", nullptr},
    };
    for (const auto& c : cases) {
        const auto read = FloatControllerPropertyType::deserialize(c.path, &tree.rootPointer);
        ASSERT_EQ(read.has_value(), c.found != nullptr) << c.path;
        if (!read)
            continue;
        EXPECT_EQ(read->value, c.found);
        ASSERT_TRUE(read->scratch);
        EXPECT_EQ(read->scratch->text, c.path);
        EXPECT_FALSE(read->scratch->ownedParam);
    }
}

TEST(EnumOrFloatControllerValues, KeyPathsGiveTheAlternativeOfTheParameterFound)
{
    Tree tree;
    using FloatOwner = std::shared_ptr<Controller::FloatParam>;
    using EnumOwner = std::shared_ptr<Controller::EnumParam>;

    const auto gain = EnumOrFloatControllerPropertyType::deserialize("eq.band.gain", &tree.rootPointer);
    ASSERT_TRUE(gain);
    EXPECT_EQ(boost::get<Controller::FloatParam*>(gain->value), &tree.bandGain);
    // The owner variant takes the float alternative even though nothing is owned. The pointer form
    // of get is null for another alternative, so this checks the kind and the next line checks
    // that the owner is empty.
    ASSERT_NE(boost::get<FloatOwner>(&gain->scratch->ownedParam), nullptr);
    EXPECT_FALSE(boost::get<FloatOwner>(gain->scratch->ownedParam));

    const auto mode = EnumOrFloatControllerPropertyType::deserialize("eq.band.mode", &tree.rootPointer);
    ASSERT_TRUE(mode);
    EXPECT_EQ(boost::get<Controller::EnumParam*>(mode->value), &tree.mode);
    ASSERT_NE(boost::get<EnumOwner>(&mode->scratch->ownedParam), nullptr);
    EXPECT_FALSE(boost::get<EnumOwner>(mode->scratch->ownedParam));
    EXPECT_EQ(mode->scratch->text, "eq.band.mode");

    EXPECT_FALSE(EnumOrFloatControllerPropertyType::deserialize("eq.label", &tree.rootPointer));
    // The path accepted above is refused without a tree, as only literals can do without one.
    EXPECT_FALSE(EnumOrFloatControllerPropertyType::deserialize("eq.band.mode", nullptr));

    // A literal always gives the float alternative, here even with a tree at hand, and starts at
    // its first bound of -60.
    const auto made = EnumOrFloatControllerPropertyType::deserialize("range(-60,6)x", &tree.rootPointer);
    ASSERT_TRUE(made);
    Controller::FloatParam* param = boost::get<Controller::FloatParam*>(made->value);
    EXPECT_EQ(param, boost::get<FloatOwner>(made->scratch->ownedParam).get());
    EXPECT_EQ(param->GetValue(), -60.0f);
    EXPECT_EQ(EnumOrFloatControllerPropertyType::serialize(made->scratch), "range(-60,6)x");
}

TEST(FloatControllerValues, EachReadOwnsItsParameterUntilTheLastScratchGoes)
{
    auto first = FloatControllerPropertyType::deserialize("range(0,1)", nullptr);
    auto second = FloatControllerPropertyType::deserialize("range(0,1)", nullptr);
    ASSERT_TRUE(first && second);
    // Equal texts do not share a parameter, so changing one leaves the other as it was.
    EXPECT_NE(first->value, second->value);

    // Watches without owning, so that the test does not itself keep the parameter alive.
    std::weak_ptr<Controller::FloatParam> watch = first->scratch->ownedParam;
    bool destroyed = false;
    Trackable tracker;
    first->value->DestroyedSignal().Connect(tracker, [&] { destroyed = true; });
    // Copying the scratch shares the ownership. Dropping the first result then leaves the
    // parameter alive and usable until this copy goes too.
    std::optional<FloatControllerPropertyType::scratch_type> copy = first->scratch;
    first.reset();
    EXPECT_FALSE(destroyed);
    copy->ownedParam->SetValue(0.5f);
    EXPECT_EQ(copy->ownedParam->GetValue(), 0.5f);
    copy.reset();
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(watch.expired());

    auto either = EnumOrFloatControllerPropertyType::deserialize("range(0,1)", nullptr);
    ASSERT_TRUE(either);
    std::weak_ptr<Controller::FloatParam> watchEither =
        boost::get<std::shared_ptr<Controller::FloatParam>>(either->scratch->ownedParam);
    // No copy of the scratch was made here, so the parameter goes together with the result, with
    // the owner inside a variant as well.
    either.reset();
    EXPECT_TRUE(watchEither.expired());
}

} // namespace
