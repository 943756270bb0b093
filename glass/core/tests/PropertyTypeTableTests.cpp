/*
 * Tests the global table that maps a type name to a function building its record, and
 * RegisterAllTypes, which fills a serializer from it. The tests add probe types of their own, and
 * the table is shared by the tests of the process, so entries added by one test can be there for
 * the next. For this reason build counts are compared with an earlier reading, and the result of a
 * repeated add is ignored. A filled serializer is marked with the nil id, and later calls do
 * nothing for it.
 */
#include "XqBase/Util/Uuid.h"
#include "canvas/core/Canvas.h"
#include "controller/Properties/PropertySerializer.h"
#include "glass/core/PropertyTypeData.h"
#include "glass/core/PropertyTypes.h"

#include <boost/optional/optional_io.hpp>
#include <boost/uuid/nil_generator.hpp>
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

namespace {

using Util::PropertySerializer;
using XqCore::Private::String;
namespace GlobalPropertyData = Glass::Private::GlobalPropertyData;

// Two types under one name, told apart by their writers.
template <char Mark> struct ProbeType {
    using ValueType = int;
    // The same name for each Mark, so ProbeType<'A'> and ProbeType<'B'> compete for one entry.
    static std::string TypeName() { return "Table Test Probe"; }
    static std::string serialize(const int&) { return std::string(1, Mark); }
    static std::optional<int> deserialize(const std::string&) { return 0; }
};

// A type whose record builder counts its calls and throws on demand.
struct CountedType {
    using ValueType = long;
    static std::string TypeName() { return "Table Test Counted"; }
    static std::string serialize(const long&) { return "counted"; }
    static std::optional<long> deserialize(const std::string&) { return 0L; }
    // Never set back to zero, so a test must take its own starting value.
    static inline int built = 0;
    static inline bool throwNext = false;
};

// Added only after some serializers were filled.
struct LateType : CountedType {
    // Hides the inherited name, which gives this type an entry of its own. The specialised builder
    // below matches CountedType exactly, not classes derived from it.
    static std::string TypeName() { return "Table Test Late"; }
};

} // namespace

// Stands between the two unnamed namespaces because a specialisation can't be defined inside them.
// It must also precede the first use of CountedType that would instantiate the general template.
template <>
GlobalPropertyData::RegistrationInfo
GlobalPropertyData::GetPropertyTypeSerializationData<CountedType>(CountedType*)
{
    ++CountedType::built;
    // The exchange clears the flag before throwing, so only one build fails and a retry succeeds.
    // The failed call has been counted already.
    if (std::exchange(CountedType::throwNext, false))
        throw std::runtime_error("builder failed");
    RegistrationInfo info;
    info.SetToTextFunction(
        [](const boost::any&, const boost::any&) { return boost::optional<std::string>("counted"); });
    return info;
}

namespace {

std::string WrittenBy(const GlobalPropertyData::RegistrationInfo& info)
{
    // The any holds an int, the probes' value type. The result is dereferenced unchecked, so pass
    // only records whose writer accepts an int.
    return *info.toTextFunction(boost::any(0), boost::any());
}

// Claims a name glass/core registers.
struct BoolImpostor : ProbeType<'X'> {
    static std::string TypeName() { return "Bool"; }
};

TEST(PropertyTypeTable, TheFirstRegistrationOfANameWins)
{
    auto& table = GlobalPropertyData::GetPropertyTypeDataMap();
    // The null pointer only carries the type for template deduction.
    void* first = GlobalPropertyData::AddPropertyTypeData(static_cast<ProbeType<'A'>*>(nullptr));
    ASSERT_NE(first, nullptr);
    // A successful add returns the address of the new table entry; a name already taken gives
    // null.
    EXPECT_EQ(first, &table.at("Table Test Probe"));
    EXPECT_EQ(GlobalPropertyData::AddPropertyTypeData(static_cast<ProbeType<'B'>*>(nullptr)), nullptr);
    EXPECT_EQ(WrittenBy(table.at("Table Test Probe")()), "A");
    // Adding the very same type again is refused like a different one, since the name decides.
    EXPECT_EQ(GlobalPropertyData::AddPropertyTypeData(static_cast<ProbeType<'A'>*>(nullptr)), nullptr);

    // glass/core's own names are taken from the start.
    EXPECT_EQ(GlobalPropertyData::AddPropertyTypeData(static_cast<BoolImpostor*>(nullptr)), nullptr);
    // The impostor's writer would give "X" here.
    EXPECT_EQ(table.at("Bool")().toTextFunction(boost::any(true), boost::any()),
              boost::optional<std::string>("true"));
}

TEST(PropertyTypeTable, RegisterAllTypesBuildsEachRecordOncePerSerializer)
{
    (void)GlobalPropertyData::AddPropertyTypeData(static_cast<CountedType*>(nullptr));
    // The nil id is the mark that RegisterAllTypes leaves in a serializer.
    const Util::Uuid nil = boost::uuids::nil_uuid();
    const int before = CountedType::built;

    PropertySerializer first;
    GlobalPropertyData::RegisterAllTypes(first);
    EXPECT_EQ(CountedType::built, before + 1);
    EXPECT_EQ(first.RegisteredTables(), std::set<Util::Uuid>{nil});
    for (const auto& [name, build] : GlobalPropertyData::GetPropertyTypeDataMap())
        EXPECT_TRUE(first.IsTypeRegistered(String(name))) << name;

    GlobalPropertyData::RegisterAllTypes(first);
    EXPECT_EQ(CountedType::built, before + 1) << "a marked serializer builds nothing";

    // A set that holds some other id does not count as the mark.
    PropertySerializer second;
    const Util::Uuid other = Util::MakeRandomUuid();
    // With another id already present, the set isn't empty, yet the serializer must still be
    // filled.
    second.AddRegisteredTable(other);
    GlobalPropertyData::RegisterAllTypes(second);
    EXPECT_EQ(CountedType::built, before + 2) << "every serializer gets records of its own";
    EXPECT_TRUE(second.IsTypeRegistered("Flex Float"));
    EXPECT_EQ(second.RegisteredTables(), (std::set<Util::Uuid>{nil, other}));

    (void)GlobalPropertyData::AddPropertyTypeData(static_cast<LateType*>(nullptr));
    // The mark makes this call return without looking for new entries, so a late type reaches only
    // serializers filled afterwards.
    GlobalPropertyData::RegisterAllTypes(first);
    EXPECT_FALSE(first.IsTypeRegistered("Table Test Late")) << "added after the mark";
    PropertySerializer third;
    GlobalPropertyData::RegisterAllTypes(third);
    EXPECT_TRUE(third.IsTypeRegistered("Table Test Late"));
}

TEST(PropertyTypeTable, AFailingBuilderLeavesTheSerializerUnmarked)
{
    (void)GlobalPropertyData::AddPropertyTypeData(static_cast<CountedType*>(nullptr));
    PropertySerializer serializer;
    CountedType::throwNext = true;
    EXPECT_THROW(GlobalPropertyData::RegisterAllTypes(serializer), std::runtime_error);
    // The mark may be set only after all builders have succeeded. Set earlier, it would turn the
    // retry below into a no-op and leave types out.
    EXPECT_TRUE(serializer.RegisteredTables().empty());
    GlobalPropertyData::RegisterAllTypes(serializer);
    EXPECT_TRUE(serializer.IsTypeRegistered("Table Test Counted"));
    EXPECT_TRUE(serializer.IsTypeRegistered("Enum: Overflow"));
    EXPECT_EQ(serializer.RegisteredTables().size(), 1u);
}

TEST(PropertyTypeTable, TheCanvasKeepsItsOwnBoolFloatAndInt)
{
    PropertySerializer serializer;
    // The canvas must register first: a name the serializer already has is kept, so its Bool and
    // Float survive the call that follows.
    UI::Canvas::RegisterPropertyTypes(serializer);
    GlobalPropertyData::RegisterAllTypes(serializer);
    // The canvas's readers refuse what the Glass readers take.
    EXPECT_FALSE(serializer.Deserialize("Bool", "1"));
    EXPECT_FALSE(serializer.Deserialize("Float", "2.5f"));
    EXPECT_TRUE(serializer.Deserialize("Int", "-4"));
    EXPECT_TRUE(serializer.Deserialize("Flex Float", "10px"));
    EXPECT_TRUE(serializer.Deserialize("Optional: Glass::Color", "ff0000"));

    PropertySerializer plain;
    GlobalPropertyData::RegisterAllTypes(plain);
    EXPECT_TRUE(plain.Deserialize("Bool", "1"));
    EXPECT_TRUE(plain.Deserialize("Float", "2.5f"));
    // Int comes from the canvas alone, which shows that the first serializer really held the
    // canvas's types.
    EXPECT_FALSE(plain.IsTypeRegistered("Int"));
}

} // namespace
