/*
 * Checks that a holder gives a name one lasting wrapper parameter while the module parameters
 * behind it are swapped, unbound or destroyed. The tests bind memory parameters by name, fetch the
 * wrapper through typed getters or key paths, then change a value on one side and read it on the
 * other. The first binding of a name fixes the wrapper's kind and address, and later bindings of
 * that kind only redirect it. The holder owns its wrappers, while a bound parameter still belongs
 * to the caller.
 */
#include "controller/ParamMemory.h"
#include "controller/PersistentParamsHolder.h"

#include <gtest/gtest.h>

#include <memory>

namespace PersistentParamsHolderTests {

using namespace Controller;
using XqCore::Private::String;

namespace {

// The DSP set's part: holders as children by module name below "dsp".
struct ValueTree {
    // The maps store pointers to sibling members, so a copied tree would still refer to the
    // members of the tree it was copied from.
    ValueTree()
    {
        modules.emplace("EQ", KVCAny(static_cast<KVCObject*>(&eq)));
        root.emplace("dsp", KVCAny(static_cast<KVCObject*>(&modules)));
    }
    PersistentParamsHolder eq;
    KeyValueCodingMap modules;
    KeyValueCodingMap root;
};

} // namespace

TEST(PersistentParamsHolder, ControlsStayBoundWhileTheModuleIsRecreated)
{
    ValueTree tree;
    auto module = std::make_unique<FloatParamMemory>(0.25f, value_range<float>{-24.0f, 24.0f});
    tree.eq.BindParam("Band 1.Gain", module.get());

    // A control binds by key path once.
    FloatParam* control = GetParam<FloatParam>(tree.root, "dsp.EQ.Band 1.Gain");
    // The two maps consume "dsp" and "EQ"; the holder takes the rest, dot included, as one name.
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control, tree.eq.FindParam<PersistentFloatParam>("Band 1.Gain"));
    std::vector<float> heard;
    Trackable tracker;
    control->GetValueChangedSignal().Connect(tracker, [&](const float& v) { heard.push_back(v); });
    control->SetValue(3.0f);
    EXPECT_EQ(module->GetValue(), 3.0f);

    // Re-creation: unbind, destroy, make a new module parameter, bind again.
    tree.eq.BindParam("Band 1.Gain", static_cast<FloatParam*>(nullptr));
    // Unbinding came first, so the control takes over the module's last value, 3. A parameter
    // destroyed while still bound leaves a fixed default instead, as the "Bypass" test below
    // shows.
    module.reset();
    EXPECT_EQ(control->GetValue(), 3.0f);
    control->SetValue(6.0f); // lands in the persistent parameter's own memory
    auto rebuilt = std::make_unique<FloatParamMemory>(-2.0f, value_range<float>{-24.0f, 24.0f});
    tree.eq.BindParam("Band 1.Gain", rebuilt.get());
    EXPECT_EQ(GetParam<FloatParam>(tree.root, "dsp.EQ.Band 1.Gain"), control);
    EXPECT_EQ(control->GetValue(), -2.0f);
    control->SetValue(1.0f);
    EXPECT_EQ(rebuilt->GetValue(), 1.0f);
    rebuilt->SetValue(2.0f);
    // 3 goes through the module, 6 into the wrapper's own memory, -2 comes from rebinding, 1 goes
    // through the new module and 2 is set on it directly. Unbinding adds no entry because the
    // value stayed 3.
    EXPECT_EQ(heard, (std::vector<float>{3.0f, 6.0f, -2.0f, 1.0f, 2.0f}));
    EXPECT_EQ(tree.eq.ListKeys().size(), 1u);
}

TEST(PersistentParamsHolder, NamesKeepTheirFirstKind)
{
    PersistentParamsHolder holder;
    FloatParamMemory a(0.0f, {0.0f, 1.0f});
    FloatParamMemory b(0.5f, {0.0f, 1.0f});
    BoolParamMemory flag(true);
    holder.BindParam("Gain", &a);
    PersistentFloatParam* before = holder.FindParam<PersistentFloatParam>("Gain");
    holder.BindParam("Gain", &b);
    EXPECT_EQ(holder.FindParam<PersistentFloatParam>("Gain"), before);
    EXPECT_EQ(before->GetValue(), 0.5f);

    // A bool cannot take over a float name: the call leaves the wrapper bound to b, hence the 0.5
    // below.
    holder.BindParam("Gain", &flag);
    EXPECT_TRUE(holder.HasParam<PersistentFloatParam>("Gain"));
    EXPECT_FALSE(holder.HasParam<PersistentBoolParam>("Gain"));
    EXPECT_EQ(holder.FindParam<PersistentBoolParam>("Gain"), nullptr);
    EXPECT_EQ(before->GetValue(), 0.5f);

    // The names the DSP set's callers use reach the same entries.
    holder.RegisterBoolParam("Band Solo Enabled", &flag);
    EXPECT_TRUE(holder.HasBoolParam("Band Solo Enabled"));
    EXPECT_FALSE(holder.HasFloatParam("Band Solo Enabled"));
    EXPECT_EQ(holder.GetBoolParam("Band Solo Enabled"),
              holder.FindParam<PersistentBoolParam>("Band Solo Enabled"));
    EXPECT_EQ(holder.GetFloatParam("Gain"), before);
    EXPECT_EQ(holder.GetEnumParam("Gain"), nullptr);

    // Unbinding a name never seen creates an unbound parameter.
    holder.RegisterEnumParam("Mode", nullptr);
    ASSERT_TRUE(holder.HasEnumParam("Mode"));
    EXPECT_EQ(holder.GetEnumParam("Mode")->GetValue(), 0u);
}

TEST(PersistentParamsHolder, LookupsUseWholeNamesByteForByte)
{
    PersistentParamsHolder holder;
    BoolParamMemory x(false);
    FloatParamMemory y(0.0f, {0.0f, 1.0f});
    EnumParamMemory z(0, std::vector<String>{"A"});
    holder.BindParam("gain", &y);
    holder.BindParam("Gain", &x);
    holder.BindParam("a.b", &z);
    holder.BindParam("a", &x);

    EXPECT_EQ(holder.ListKeys(), (std::set<String>{"Gain", "a", "a.b", "gain"}));
    EXPECT_TRUE(PersistentParamsHolder().ListKeys().empty());

    // The explicit length 5 keeps the embedded NUL in the view, yet the lookup finds "a", so a
    // name ends at its first NUL. "GAIN" and "a." miss because case and a trailing dot both count.
    struct Case {
        std::string_view key;
        KVCObject* expected;
    } cases[] = {
        {"Gain", holder.GetBoolParam("Gain")},
        {"gain", holder.GetFloatParam("gain")},
        {"GAIN", nullptr},
        {"a.b", holder.GetEnumParam("a.b")},
        {std::string_view("a\0zzz", 5), holder.GetBoolParam("a")},
        {"", nullptr},
        {"a.", nullptr},
    };
    for (const Case& c : cases) {
        const KVCAny byKey = holder.ValueForKey(c.key);
        const KVCAny byPath = holder.ValueForKeyPath(c.key);
        EXPECT_EQ(byKey.GetAs<KVCObject>(), c.expected) << c.key;
        EXPECT_EQ(byPath.GetAs<KVCObject>(), c.expected) << c.key;
        // GetAs gives null for a missing entry and for an entry of another type, so emptiness is
        // checked separately.
        EXPECT_EQ(byKey.IsEmpty(), c.expected == nullptr) << c.key;
    }
    EXPECT_EQ(holder.ValueForKey("a.b").GetAs<EnumParam>(), holder.GetEnumParam("a.b"));
    EXPECT_EQ(holder.ValueForKey("Gain").GetAs<FloatParam>(), nullptr);

    // Bound only after the loop, which expects the empty name to be missing.
    holder.BindParam("", &x);
    EXPECT_EQ(holder.ValueForKey("").GetAs<BoolParam>(), holder.GetBoolParam(""));
}

TEST(PersistentParamsHolder, ParametersOutliveTheirModuleAndDieWithTheHolder)
{
    auto holder = std::make_unique<PersistentParamsHolder>();
    auto module = std::make_unique<BoolParamMemory>(false);
    holder->BindParam("Bypass", module.get());
    bool destroyed = false;
    Trackable tracker;
    holder->GetBoolParam("Bypass")->DestroyedSignal().Connect(tracker, [&] { destroyed = true; });
    module.reset();
    // The module held false, so true can only come from the fallback default.
    EXPECT_TRUE(holder->GetBoolParam("Bypass")->GetValue());
    holder.reset();
    EXPECT_TRUE(destroyed);

    // The module outlives the holder: its parameter is left working.
    BoolParamMemory survivor(false);
    {
        PersistentParamsHolder shortLived;
        shortLived.BindParam("Bypass", &survivor);
    }
    survivor.SetValue(true);
    EXPECT_TRUE(survivor.GetValue());
}

} // namespace PersistentParamsHolderTests
