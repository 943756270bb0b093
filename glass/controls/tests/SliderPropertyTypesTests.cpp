/*
 * Checks how controller and image-or-colour properties are read from text, written back and
 * registered. A PropertySerializer turns a text into a value plus a scratch space; the scratch
 * carries what the value alone cannot, such as the parameter made for a range, so the tests pass
 * both on together. ControllerScene supplies the key-value root in which key paths and $react
 * bindings are looked up, and serializers without a root or an image loader show which texts then
 * fail. The last test checks that registering a type name twice leaves the first entry in place.
 */
#include "controller/KeyValueCoding.h"
#include "controller/ParamMemoryStorage.h"
#include "controller/Properties/PropertyHolder.h"
#include "controller/Properties/PropertySerializer.h"
#include "glass/controls/ControllerPropertyTypes.h"
#include "glass/controls/ImagePropertyType.h"
#include "glass/controls/SliderPropertyTypes.h"
#include "glass/core/PropertyTypeData.h"
#include "glass/core/PropertyTypes.h"

#include "ControlsTestSupport.h"
#include "PropertyTypeTestSupport.h"

#include <boost/variant/get.hpp>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace Glass;
using ControlsTest::Files;
using PropertyTypeTest::CheckBinding;
using PropertyTypeTest::Reporter;
using Util::PropertySerializer;
using XqCore::Private::String;
using SliderPaint = std::optional<ImageOrColorPropertyType::ValueType>;

// Marks a text the serializer must refuse. The image test compares this pointer by address, so its
// table has to use the constant itself and not an equal literal.
constexpr const char* kRefused = "<refused>";
constexpr const char* kController = "EnumOrFloatController";

// "gain" a float parameter, "mode" an enumeration, "enabled" a Boolean parameter, "folder" a
// branch holding "gain" again, "controllers" a reporter of controllers and "floats" one of float
// parameters.
struct ControllerScene {
    Controller::FloatParam gain{Controller::MakeParamMemoryStorage(0.25f)};
    Controller::EnumParam mode{Controller::MakeParamMemoryStorage(1u)};
    Controller::BoolParam enabled{Controller::MakeParamMemoryStorage(true)};
    Controller::KeyValueCodingMap root, folder;
    Reporter<EnumOrFloatController> controllers{EnumOrFloatController(&mode)};
    Reporter<Controller::FloatParam*> floats{&gain};
    PropertySerializer serializer;

    // The root map and the serializer keep addresses of this object's own members, so a scene must
    // stay where it was built and not be copied.
    ControllerScene()
    {
        RegisterControlsPropertyTypes();
        Private::GlobalPropertyData::RegisterAllTypes(serializer);
        root[String("gain")] = static_cast<Controller::KVCObject*>(&gain);
        root[String("mode")] = &mode;
        root[String("enabled")] = static_cast<Controller::KVCObject*>(&enabled);
        root[String("folder")] = static_cast<Controller::KVCObject*>(&folder);
        root[String("controllers")] = static_cast<Controller::KVCObject*>(&controllers);
        root[String("floats")] = static_cast<Controller::KVCObject*>(&floats);
        folder[String("gain")] = static_cast<Controller::KVCObject*>(&gain);
        serializer.SetContext<Controller::KeyValueCoding*>(&root);
    }
};

// Null for each way of not holding a float parameter: another type in the any, an enumeration in
// the variant, or a null pointer inside it. The pointer forms of any_cast and get return null
// where the others throw.
Controller::FloatParam* FloatOf(const boost::any& value)
{
    const auto* held = boost::any_cast<EnumOrFloatController>(&value);
    Controller::FloatParam* const* param = held ? boost::get<Controller::FloatParam*>(held) : nullptr;
    return param ? *param : nullptr;
}

TEST(ControllerPropertyType, ReadsRangesAndKeyPathsAndPrintsBackItsText)
{
    ControllerScene s;
    PropertySerializer rootless;
    Private::GlobalPropertyData::RegisterAllTypes(rootless);
    // Each row goes through both serializers. A range stands on its own and reads the same in
    // both, while a key path such as folder.gain needs the root and is refused without it. What
    // follows the closing bracket is kept in the written text, as in range(0,100)x.
    const struct {
        const char* text;
        const char* withRoot;    // written back, or kRefused
        const char* withoutRoot; // the same without a key-value root
    } cases[] = {
        {"range(0,100)", "range(0,100)", "range(0,100)"},
        {"range(0,100)x", "range(0,100)x", "range(0,100)x"},
        {"range(-60,6).gain", "range(-60,6).gain", "range(-60,6).gain"},
        {"range(5,5)", "range(5,5)", "range(5,5)"},
        {"gain", "gain", kRefused},
        {"folder.gain", "folder.gain", kRefused},
        {"mode", "mode", kRefused},
        // Not the range form, and no key path either.
        {"Range(0,100)", kRefused, kRefused},
        {"range(0, 100)", kRefused, kRefused},
        // A maximum below the minimum, and bounds that are not finite.
        {"range(5,1)", kRefused, kRefused},
        {"range(nan,1)", kRefused, kRefused},
        {"range(0,inf)", kRefused, kRefused},
        // Neither kind of parameter.
        {"enabled", kRefused, kRefused},
        {"folder", kRefused, kRefused},
        {"controllers", kRefused, kRefused},
        {"missing", kRefused, kRefused},
        {"", kRefused, kRefused},
    };
    for (const auto& c : cases) {
        for (auto [serializer, expected] : {std::pair{&s.serializer, c.withRoot}, {&rootless, c.withoutRoot}}) {
            const auto read = serializer->Deserialize(kController, c.text);
            std::string written = kRefused;
            if (read) {
                const auto text = serializer->SerializeValue(kController, read->value, read->scratchSpace);
                // A value that was read but has no text gets a mark of its own, so the failure
                // message tells it from a refusal.
                written = text.valid ? text.value.StdString() : "<no text>";
            }
            EXPECT_EQ(written, expected) << '"' << c.text << '"' << (serializer == &rootless ? " rootless" : "");
        }
    }

    const auto range = s.serializer.Deserialize(kController, "range(-60,6)x");
    ASSERT_TRUE(range);
    Controller::FloatParam* made = FloatOf(range->value);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetValueRange().min, -60.0f);
    EXPECT_EQ(made->GetValueRange().max, 6.0f);
    // A new range parameter starts at its minimum, and its default is the minimum too: -60 here,
    // not 0.
    EXPECT_EQ(made->GetValue(), -60.0f);
    EXPECT_EQ(made->GetDefaultValue(), -60.0f);
    // A key path yields the scene's own parameter by address, not a copy, so edits through the
    // property reach it.
    EXPECT_EQ(FloatOf(s.serializer.Deserialize(kController, "gain")->value), &s.gain);
    const auto mode = s.serializer.Deserialize(kController, "mode");
    EXPECT_EQ(boost::get<Controller::EnumParam*>(boost::any_cast<EnumOrFloatController>(mode->value)), &s.mode);

    // A controller set in code has no text, and neither has another type.
    EXPECT_FALSE(s.serializer.SerializeValue(kController, EnumOrFloatController(&s.gain)).valid);
    // The scratch belongs to a valid range, yet the value is a bare FloatParam pointer and not the
    // variant, so it has no text.
    EXPECT_FALSE(s.serializer.SerializeValue(kController, &s.gain, range->scratchSpace).valid);
}

TEST(ControllerPropertyType, ARangeParameterLivesExactlyAsLongAsItsScratch)
{
    ControllerScene s;
    Util::PropertyHolder holder;
    // Both calls build a new range(0,100) parameter owned through the scratch space of its result;
    // FloatOf only borrows it.
    Util::PropertyDeserializationResult first = DefaultControllerValue();
    Util::PropertyDeserializationResult second = DefaultControllerValue();
    Controller::FloatParam* one = FloatOf(first.value);
    Controller::FloatParam* two = FloatOf(second.value);
    ASSERT_TRUE(one && two);
    EXPECT_NE(one, two) << "each default is a parameter of its own";
    EXPECT_EQ(one->GetValueRange().max, 100.0f);
    one->SetValue(40.0f);
    EXPECT_EQ(two->GetValue(), 0.0f);
    EXPECT_EQ(s.serializer.SerializeValue(kController, first.value, first.scratchSpace).value, String("range(0,100)"));

    bool destroyed = false;
    Trackable tracker;
    one->DestroyedSignal().Connect(tracker, [&] { destroyed = true; });
    holder.AddProperty("Controller", kController, first.value, first.scratchSpace);
    // Drops the test's own value and scratch, which leaves the holder as the one that keeps the
    // parameter alive.
    first = {};
    EXPECT_FALSE(destroyed) << "the holder's scratch keeps it";
    EXPECT_EQ(FloatOf(holder.FindProperty("Controller")->second.value)->GetValue(), 40.0f);

    // A refused text keeps the parameter; a key path releases it.
    EXPECT_FALSE(s.serializer.DeserializeProperty(holder, "Controller", kController, "enabled").IsValid());
    EXPECT_FALSE(destroyed);
    // Reading gain replaces value and scratch together, and the range parameter dies with the old
    // scratch.
    ASSERT_TRUE(s.serializer.DeserializeProperty(holder, "Controller", kController, "gain").IsValid());
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(FloatOf(holder.FindProperty("Controller")->second.value), &s.gain);
    EXPECT_EQ(std::get<2>(*s.serializer.SerializePropertyByName(holder, "Controller")), String("gain"));
}

TEST(ControllerPropertyType, OffersParametersAndBindsToReportersOfControllers)
{
    ControllerScene s;
    const auto aid = s.serializer.GetDesignAidInfo(kController);
    const auto* paths = std::get_if<PropertySerializer::DesignAidKVCPathInfo>(&aid);
    ASSERT_NE(paths, nullptr);
    // Parameters are offered both as their own pointer type and as a KVCObject pointer, which has
    // to be resolved to the real type; a Boolean parameter arrives in that second form too and is
    // turned down.
    const struct {
        Controller::KVCAny value;
        bool offered;
    } values[] = {
        {s.root.at("gain"), true},
        {Controller::KVCAny(&s.gain), true},
        {s.root.at("mode"), true},
        {Controller::KVCAny(static_cast<Controller::KVCObject*>(&s.mode)), true},
        {s.root.at("enabled"), false},
        {s.root.at("folder"), false},
        {s.root.at("controllers"), false},
        {Controller::KVCAny(0.5f), false},
        {Controller::KVCAny(), false},
    };
    for (std::size_t i = 0; i < std::size(values); ++i)
        EXPECT_EQ(paths->acceptsValue(values[i].value), values[i].offered) << i;

    Util::PropertyHolder holder;
    holder.AddProperty<EnumOrFloatController>("Controller", kController, EnumOrFloatController(&s.gain));
    // A reaction needs a reporter whose values are EnumOrFloatController: floats reports bare
    // float parameters, and gain and mode are parameters themselves.
    for (const char* refused : {"$react(floats)", "$react(gain)", "$react(mode)"})
        EXPECT_FALSE(s.serializer.DeserializeProperty(holder, "Controller", kController, refused).IsValid());
    ASSERT_TRUE(s.serializer.DeserializeProperty(holder, "Controller", kController, "$react(controllers)").IsValid());
    // The property began with gain, so finding mode shows that the reporter's value was taken over
    // at once.
    EXPECT_EQ(boost::get<Controller::EnumParam*>(holder.GetValue<EnumOrFloatController>("Controller").value), &s.mode);
    EXPECT_EQ(std::get<2>(*s.serializer.SerializePropertyByName(holder, "Controller")),
              String("$react(controllers)"));

    Controller::FloatParam other{Controller::MakeParamMemoryStorage(0.0f)};
    CheckBinding<EnumOrFloatController>(kController, EnumOrFloatController(&s.gain), EnumOrFloatController(&s.mode),
                                        EnumOrFloatController(&other), "range(0,1)");
}

TEST(ImageOrColorPropertyType, TriesAnImageFirstThenAColour)
{
    RegisterControlsPropertyTypes();
    // The cache outlives a single test, so it is emptied before the files below are served under
    // their names.
    Image::ClearCacheForTesting();
    Files files;
    files.files["i.png"] = ControlsTest::Png(5, 4);
    files.files["ff0000"] = ControlsTest::Png(3, 3); // a file that looks like a colour
    PropertySerializer withLoader, without;
    Private::GlobalPropertyData::RegisterAllTypes(withLoader);
    Private::GlobalPropertyData::RegisterAllTypes(without);
    withLoader.SetContext(files.Loader());
    constexpr const char* kType = "Optional: Image Or Color";

    // The loader decides how ff0000 is read: with it the file of that name wins and the value is
    // an image, without it the same text is a colour. The kind column holds for the reads with a
    // loader only.
    const struct {
        const char* text;
        const char* kind; // "image", "colour", "none" or kRefused
        const char* withLoader;
        const char* without;
    } cases[] = {
        {"i.png", "image", "i.png", kRefused},
        {" tint(i.png, 00ff00) Extra", "image", " tint(i.png, 00ff00) Extra", kRefused},
        {"ff0000", "image", "ff0000", "ff0000"},
        {"00ff00", "colour", "00ff00", "00ff00"},
        {"0000ff 0.5", "colour", "0000ff 0.5", "0000ff 0.5"},
        {"nullopt", "none", "nullopt", "nullopt"},
        {"Nullopt", kRefused, kRefused, kRefused},
        {"missing.png", kRefused, kRefused, kRefused},
        {"", kRefused, kRefused, kRefused},
    };
    for (const auto& c : cases) {
        for (auto [serializer, expected] : {std::pair{&withLoader, c.withLoader}, {&without, c.without}}) {
            SCOPED_TRACE(std::string(c.text) + (serializer == &without ? " without loader" : ""));
            const auto read = serializer->Deserialize(kType, c.text);
            ASSERT_EQ(read.has_value(), expected != kRefused);
            if (!read)
                continue;
            const auto written = serializer->SerializeValue(kType, read->value, read->scratchSpace);
            ASSERT_TRUE(written.valid);
            EXPECT_EQ(written.value.StdString(), expected);
            const SliderPaint& paint = boost::any_cast<const SliderPaint&>(read->value);
            const std::string kind = !paint ? "none" : boost::get<Image>(&*paint) ? "image" : "colour";
            if (serializer == &withLoader) {
                EXPECT_EQ(kind, c.kind);
            }
            // Only an image brings a scratch space; colours and nullopt are complete in the value.
            EXPECT_EQ(read->scratchSpace.empty(), kind != "image");
        }
    }
    const auto colour = withLoader.Deserialize(kType, "0000ff 0.5");
    // The extra brackets keep the commas of the braces from splitting the macro's arguments.
    EXPECT_EQ(boost::get<Color>(*boost::any_cast<SliderPaint>(colour->value)), (Color{0, 0, 1, 0.5f}));

    // An image made in code has no text; neither has a value of another type.
    const SliderPaint image = ImageOrColorPropertyType::ValueType(ControlsTest::SolidImage(2, 2));
    EXPECT_FALSE(withLoader.SerializeValue(kType, image).valid);
    EXPECT_FALSE(withLoader.SerializeValue(kType, Color{}).valid);
    EXPECT_FALSE(withLoader.SerializeValue(kType, boost::any()).valid);
    EXPECT_EQ(withLoader.SerializeValue(kType, SliderPaint()).value, String("nullopt"));
    EXPECT_FALSE(withLoader.IsTypeRegistered("Image Or Color")) << "only the optional form";
}

TEST(SliderPropertyTypes, ASecondRegistrationKeepsTheFirst)
{
    RegisterControlsPropertyTypes();
    namespace GlobalPropertyData = Private::GlobalPropertyData;
    auto& table = GlobalPropertyData::GetPropertyTypeDataMap();
    for (const char* name : {kController, "Optional: Image Or Color"}) {
        // A name that is taken gives null and the new function is not stored. It would return a
        // default RegistrationInfo, so the fromTextFunction found below proves that the first
        // entry is still there.
        EXPECT_EQ(GlobalPropertyData::detail::AddEntry(table, name, [] { return GlobalPropertyData::RegistrationInfo(); }),
                  nullptr)
            << name;
        EXPECT_TRUE(table.at(name)().fromTextFunction) << name;
    }
    EXPECT_EQ(GlobalPropertyData::AddPropertyTypeData<PropertyType<Orientation>>(), nullptr);
}

} // namespace
