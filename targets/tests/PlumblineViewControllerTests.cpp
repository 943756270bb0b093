/*
 * Tests the controller that merges built-in targets with the custom ones of a reference collection
 * into one ordered list, filters it for display and keeps a primary and a secondary choice. From
 * the two choices, a blend amount and two reporters it works out the effective curve and ranges,
 * moving the amount on ticks of a clock the tests set by hand. The list and everything that
 * depends on it exist only after UpdateTargetList has run, so most tests store records first and
 * then call MakeListed. Further tests cover saved state, favourite marks, the context's
 * PlumblineTargetList wrapper and list changes made during a delivery.
 */
#include "XqBase/Util/ResourceManager.h"
#include "XqBase/common/ConfigFileImpl.h"
#include "controller/ParamMemory.h"
#include "controller/ParamMemoryStorage.h"
#include "targets/FactoryTargets.h"
#include "targets/PlumblineTargetList.h"
#include "targets/PlumblineViewController.h"
#include "targets/TargetCurveEncoding.h"
#include "tools/testsupport/IsolatedRegistry.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace PlumblineViewControllerTests {

using Controller::PlumblineViewController;
using Plumbline::TargetCurve;
using Plumbline::TargetMetadata;
using Referencing::ReferenceData;
using Names = std::vector<std::string>;
using namespace std::chrono_literals;

namespace {

// Takes the factory name, such as "AllPurpose", and not the display name "All-Purpose". The lookup
// result is dereferenced unchecked, so the name must be that of a built-in target.
TargetMetadata Factory(const char* name)
{
    const std::int32_t index = *Plumbline::FindFactoryTarget(name);
    return Plumbline::FactoryTargetMetadata{index,
                                            std::string(Plumbline::GetFactoryTargetDisplayName(index))};
}

TargetMetadata Custom(const std::string& name)
{
    return Plumbline::ReferenceTargetMetadata{name, name};
}

// The first alternative of the variant is the built-in kind. The prefix keeps a built-in and a
// custom target of the same name apart, as in "F:Pop" and "C:Pop".
std::string Shown(const TargetMetadata& entry)
{
    return (entry.index() == 0 ? "F:" : "C:") + Plumbline::GetDisplayName(entry);
}

Names Shown(const std::vector<TargetMetadata>& entries)
{
    Names out;
    for (const TargetMetadata& e : entries)
        out.push_back(Shown(e));
    return out;
}

// The frequencies are 100, 200, 300 and so on, with the low and high curves 2 below and above the
// level: level -10 gives -12 and -8. Two curves with different bins differ in their number of
// frequencies, which is what makes a blend impossible.
TargetCurve FlatCurve(float level, std::size_t bins = 3)
{
    TargetCurve c;
    for (std::size_t i = 0; i < bins; ++i) {
        c.frequencies.push_back(100.0f * static_cast<float>(i + 1));
        c.magnitudesSmoothed.push_back(level);
        c.magnitudesLow.push_back(level - 2.0f);
        c.magnitudesHigh.push_back(level + 2.0f);
    }
    return c;
}

ReferenceData Record(const TargetCurve& curve)
{
    ReferenceData record;
    record.targetCurve = curve;
    return record;
}

// A user collection in a temporary folder, the two reporters the context hands over, a settable
// clock and the controller over them.
struct TargetListFixture : ::testing::Test {
    // Google Test builds a new fixture for each test, so every test starts with its own folder,
    // collection and clock. The members are already initialised when this body runs.
    TargetListFixture()
    {
        (void)XqTest::IsolatedRegistryRoots();
        Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");
    }

    // Returns the name the record was stored under. The controller learns of the record only
    // through a later Update, so tests add before MakeListed or call Update themselves.
    std::string Add(const std::string& name, const ReferenceData& record)
    {
        return collection->Add(name, std::make_shared<const ReferenceData>(record)).value();
    }

    // A file under a name that Add would clean (one made elsewhere), listed by a refresh.
    void Put(const std::string& name, const ReferenceData& record)
    {
        // The folder may not exist yet when Put is the first to store something; an existing one
        // is left as it is.
        std::filesystem::create_directories(temp.Join("targets"));
        const std::vector<std::uint8_t> bytes = Plumbline::EncodeTargetCurve(record);
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before Refresh reads the folder.
        std::ofstream(temp.Join("targets/" + name + ".xqoref"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        collection->Refresh();
    }

    // Replaces the previous controller, which is destroyed once the new one is built. References,
    // parameters and flags taken from the old one must not be used after this call. The controller
    // is not given any names here, so its list stays empty until Update.
    PlumblineViewController& Make(bool altSolo = false, const Controller::KeyValueCoding* tree = nullptr)
    {
        controller = std::make_unique<PlumblineViewController>(
            nullptr, tree, Controller::MakeReferenceCurveLookup(collection),
            Controller::MakeReferenceMeterRangesLookup(collection), &showBlender, &pending, collection,
            altSolo, [this] { return now; });
        return *controller;
    }
    PlumblineViewController& MakeListed()
    {
        Make();
        Update();
        return *controller;
    }
    void Update() { controller->UpdateTargetList(collection->GetValue()); }

    // Restoring state sets the amount without a glide, while setting the amount parameter only
    // starts one that needs ticks. Tests that are not about the glide come through here.
    void SetAmountAtOnce(float amount)
    {
        controller->SetViewControllerState(Util::Dictionary{{"Target Blend Amount", amount}});
    }
    std::string Path(const char* key) const
    {
        const Util::Dictionary state = controller->GetViewControllerState();
        const auto at = state.find(key);
        return at == state.end() || !at->second.GetString() ? "<none>" : at->second.GetString()->StdString();
    }

    XqTest::TempFolder temp;
    std::shared_ptr<Referencing::ReferenceCollection> collection =
        Referencing::MakeUserReferenceCollection(FolderPath(XqCore::Private::String(temp.Join("targets"))));
    Controller::BoolParamMemory showBlender{false};
    Controller::Param<Plumbline::PendingReference> pending{
        Controller::MakeParamMemoryStorage<Plumbline::PendingReference>({})};
    // Stands still unless a test moves it, which makes every glide repeatable.
    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::time_point(1000s);
    Trackable tracker;
    // Declared last and so destroyed first, while the reporters and the collection it was given
    // still exist.
    std::unique_ptr<PlumblineViewController> controller;
};

} // namespace

TEST_F(TargetListFixture, NothingIsListedBeforeTheFirstUpdate)
{
    // Make without Update: the parameters that need a list are null, while amount, category and
    // the current target exist from the start. The Alt Solo controller is null for another reason,
    // its flag being false here.
    PlumblineViewController& c = Make();
    EXPECT_TRUE(c.GetAllTargets().empty());
    EXPECT_FALSE(c.GetCurrentTargetParam()->GetValue());
    EXPECT_EQ(c.GetPrimaryTargetParam(), nullptr);
    EXPECT_EQ(c.GetSecondaryTargetParam(), nullptr);
    EXPECT_EQ(c.GetSecondaryTargetChooser(), nullptr);
    EXPECT_EQ(c.GetFilteredTargetsParam(), nullptr);
    EXPECT_EQ(c.GetAltSoloController(), nullptr);
    EXPECT_EQ(c.GetBlendAmountParam()->GetValue(), 50.0f);
    EXPECT_EQ(c.GetBlendAmountParam()->GetUnit(), XqCore::Private::String("%"));
    // Other tests set these values by number: 1 shows the built-in targets only, 2 the custom ones
    // only.
    Controller::EnumParamMemory* category = c.GetCategoryParam();
    EXPECT_EQ(category->GetValue(), 0u);
    EXPECT_EQ(category->GetValueRange().max, 2u);
    EXPECT_EQ(category->GetValueName(0).StdString() + "|" + category->GetValueName(1).StdString() + "|" +
                  category->GetValueName(2).StdString(),
              "All Targets|Genre|Custom");
    // Only the amount is saved, as there are no primary and secondary choices to write paths for
    // yet.
    const Util::Dictionary state = c.GetViewControllerState();
    EXPECT_EQ(state.size(), 1u);
    EXPECT_EQ(*state.at("Target Blend Amount").GetFloat(), 50.0f);
}

// The whole list in byte order of display names (a stable sort, built-in entries first among
// equal names), checked against Python's sort of the UTF-8 bytes.
TEST_F(TargetListFixture, ListOrderAndFirstSelection)
{
    // The names pick out what byte order means: "ABC" and "abc" lie far apart, "mix 10" comes
    // before "mix 2" because '1' is below '2', and "Ärger" comes after all ASCII names, its first
    // UTF-8 byte being 0xC3. "Pop" is also the name of a built-in target.
    for (const char* name : {"ABC", "abc", "Pop", "Indie", "mix 10", "mix 2", "Ärger"})
        Add(name, Record(FlatCurve(-1.0f)));
    PlumblineViewController& c = MakeListed();

    // Built-in lines go in before custom ones. Python's sort is stable and its key skips the
    // two-character prefix, so "F:Pop" stays ahead of "C:Pop".
    std::string input;
    for (std::int32_t index : Plumbline::GetFactoryTargets())
        input += "F:" + std::string(Plumbline::GetFactoryTargetDisplayName(index)) + "\n";
    for (const std::string& name : collection->GetValue())
        input += "C:" + name + "\n";
    const XqTest::PythonResult sorted =
        XqTest::RunPython("import sys\n"
                          "lines = sys.stdin.buffer.read().decode('utf-8').splitlines()\n"
                          "for l in sorted(lines, key=lambda l: l[2:].encode()):\n"
                          "    sys.stdout.buffer.write((l + '\\n').encode())\n",
                          {}, input);
    ASSERT_EQ(sorted.exitCode, 0) << sorted.err;
    Names expected;
    std::istringstream lines(sorted.out);
    for (std::string line; std::getline(lines, line);)
        expected.push_back(line);
    EXPECT_EQ(Shown(c.GetAllTargets()), expected);
    EXPECT_EQ(Shown(*c.GetFilteredTargetsParam()->GetValue()), expected);

    // "ABC" sorts before "All-Purpose": the new custom target becomes primary and secondary.
    EXPECT_EQ(c.GetPrimaryTargetParam()->GetValue(), Custom("ABC"));
    EXPECT_EQ(c.GetSecondaryTargetParam()->GetValue(), Custom("ABC"));
    EXPECT_EQ(c.GetPrimaryCurve(), FlatCurve(-1.0f));
    EXPECT_EQ(c.GetSecondaryCurve(), FlatCurve(-1.0f));
    // The chooser's value is a position in the whole list, not in the filtered one, so its highest
    // value is the list size minus one and its value names are the display names by position.
    Controller::EnumParamMemory* chooser = c.GetSecondaryTargetChooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->GetValue(), 0u);
    EXPECT_EQ(chooser->GetValueRange().max, c.GetAllTargets().size() - 1);
    EXPECT_EQ(chooser->GetValueName(3).StdString(), Plumbline::GetDisplayName(c.GetAllTargets()[3]));
}

TEST_F(TargetListFixture, BuiltInTargetsAloneStartAtAllPurpose)
{
    PlumblineViewController& c = MakeListed();
    const Names all = Shown(c.GetAllTargets());
    // An assertion that stops the test, since the lines below read the first, second and last
    // entries.
    ASSERT_EQ(all.size(), 35u);
    EXPECT_EQ(all.front(), "F:All-Purpose");
    EXPECT_EQ(all[1], "F:Alt Rock");
    EXPECT_EQ(all.back(), "F:Vocal Jazz");
    EXPECT_EQ(c.GetPrimaryTargetParam()->GetValue(), Factory("AllPurpose"));

    // Index 0 is the All-Purpose target, so its record can be compared directly with what the
    // controller loaded for its first selection.
    const std::optional<ReferenceData> record = Plumbline::LoadFactoryTarget(0);
    ASSERT_TRUE(record && record->targetCurve);
    EXPECT_EQ(c.GetPrimaryCurve(), record->targetCurve);
    // The amount starts at 50 but the blender is hidden, so the effective target is the primary
    // unchanged.
    EXPECT_EQ(c.GetCurrentTargetParam()->GetValue(), record->targetCurve);
    EXPECT_EQ(c.GetEffectiveRanges(), Plumbline::ExtraMeterRanges::FromRecord(*record));
}

TEST_F(TargetListFixture, FiltersRebuildTheShownListOncePerChange)
{
    Add("My Rock", Record(FlatCurve(0.0f)));
    Add("hip sketch", Record(FlatCurve(0.0f)));
    PlumblineViewController& c = MakeListed();
    int rebuilt = 0;
    // Connected after the list is built, so only rebuilds caused by the filters below are counted.
    c.GetFilteredTargetsParam()->GetValueChangedSignal().Connect(
        tracker, [&](const PlumblineViewController::TargetList&) { ++rebuilt; });
    const auto shown = [&] { return Shown(*c.GetFilteredTargetsParam()->GetValue()); };
    const TargetMetadata primary = c.GetPrimaryTargetParam()->GetValue();

    c.GetCategoryParam()->SetValue(1);
    c.GetSearchTextParam()->SetValue("Rock");
    const Names rocks = {"F:Alt Rock",  "F:Classic Rock", "F:Indie Rock",
                         "F:Post Rock", "F:Punk Rock",    "F:Rock"};
    EXPECT_EQ(shown(), rocks);
    c.GetSearchTextParam()->SetValue("rock");
    EXPECT_EQ(shown(), rocks);
    // One for the category and one for each of the two searches. "rock" finds the same entries as
    // "Rock" but still publishes a new list.
    EXPECT_EQ(rebuilt, 3);

    c.GetCategoryParam()->SetValue(0);
    EXPECT_EQ(shown(), (Names{"F:Alt Rock", "F:Classic Rock", "F:Indie Rock", "C:My Rock", "F:Post Rock",
                              "F:Punk Rock", "F:Rock"}));
    // The search ignores case and matches anywhere in the display name, which is how "Classic
    // Hip-Hop" is found too.
    c.GetSearchTextParam()->SetValue("HIP");
    EXPECT_EQ(shown(), (Names{"F:Classic Hip-Hop", "F:Hip-Hop", "C:hip sketch"}));
    c.GetSearchTextParam()->SetValue("hiphop");
    EXPECT_TRUE(shown().empty()) << "display names are searched, not factory names";
    c.GetSearchTextParam()->SetValue("");
    c.GetCategoryParam()->SetValue(2);
    EXPECT_EQ(shown(), (Names{"C:My Rock", "C:hip sketch"}));
    // Three from above, then category 0, "HIP", "hiphop", the emptied search and category 2. The
    // primary has stayed the same through all of them, for filters change only what is shown.
    EXPECT_EQ(rebuilt, 8);
    EXPECT_EQ(c.GetPrimaryTargetParam()->GetValue(), primary);
}

TEST_F(TargetListFixture, RebuildsKeepOrReplaceTheChosenTargets)
{
    Add("A", Record(FlatCurve(1.0f)));
    Add("B", Record(FlatCurve(2.0f)));
    Add("C", Record(FlatCurve(3.0f)));
    PlumblineViewController& c = MakeListed();
    // Holds the pointers as announced. A rebuild makes a new chooser, so users of the old one have
    // to switch to the pointer from this signal.
    std::vector<Controller::EnumParam*> announced;
    c.SecondaryTargetChooserChanged().Connect(tracker,
                                              [&](Controller::EnumParam* p) { announced.push_back(p); });

    // Positions: A, All-Purpose, Alt Rock, ..., B, C, ...
    const auto positionOf = [&](const TargetMetadata& t) {
        // Looks the entry up in the current list on each call, so after a rebuild it gives the new
        // position. An entry that is not listed gives the list size.
        const auto& all = c.GetAllTargets();
        return static_cast<unsigned int>(std::find(all.begin(), all.end(), t) - all.begin());
    };
    c.GetSecondaryTargetChooser()->SetValue(positionOf(Custom("B")));
    EXPECT_EQ(c.GetSecondaryTargetParam()->GetValue(), Custom("B"));
    EXPECT_EQ(c.GetSecondaryCurve(), FlatCurve(2.0f));
    c.SelectReferenceTarget("C");
    EXPECT_EQ(c.GetPrimaryTargetParam()->GetValue(), Custom("C"));
    EXPECT_EQ(c.GetPrimaryCurve(), FlatCurve(3.0f));
    // Neither call may change the primary: "c" differs in case from the custom "C", and "Pop" is
    // listed here only as a built-in target.
    c.SelectReferenceTarget("c");
    c.SelectReferenceTarget("Pop");
    EXPECT_EQ(c.GetPrimaryTargetParam()->GetValue(), Custom("C")) << "only an exact custom name selects";

    // Still listed: both kept, the new chooser shows the secondary's new position.
    ASSERT_TRUE(collection->Remove("A"));
    Update();
    EXPECT_EQ(c.GetPrimaryTargetParam()->GetValue(), Custom("C"));
    EXPECT_EQ(c.GetSecondaryTargetParam()->GetValue(), Custom("B"));
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced.back(), c.GetSecondaryTargetChooser());
    // With "A" gone from the front, "B" has moved up by one, so keeping the old number would have
    // chosen its neighbour.
    EXPECT_EQ(c.GetSecondaryTargetChooser()->GetValue(), positionOf(Custom("B")));

    // Gone: the first entry takes the place of each.
    ASSERT_TRUE(collection->Remove("B"));
    ASSERT_TRUE(collection->Remove("C"));
    Update();
    EXPECT_EQ(c.GetPrimaryTargetParam()->GetValue(), Factory("AllPurpose"));
    EXPECT_EQ(c.GetSecondaryTargetParam()->GetValue(), Factory("AllPurpose"));
    EXPECT_EQ(c.GetSecondaryTargetChooser()->GetValue(), 0u);
    EXPECT_EQ(c.GetPrimaryCurve(), Plumbline::LoadFactoryTarget(0)->targetCurve);
    // One announcement for each of the two updates; choosing targets and removing records
    // announced nothing by themselves.
    EXPECT_EQ(announced.size(), 2u);
}

// How saved path texts read back, and what the state holds.
TEST_F(TargetListFixture, SavedPathsSelectWhatTheyName)
{
    Add("Pop", Record(FlatCurve(0.0f)));
    // Stored with Put because Add would change this name. With it and "Pop" in the list, the
    // single-colon path and the bare name each have a custom target to find.
    Put("factory:Pop", Record(FlatCurve(0.0f)));
    PlumblineViewController& c = MakeListed();
    struct Case {
        const char* path;
        TargetMetadata expected; // the primary afterwards, starting from Jazz
    };
    // The prefix "factory::" with two colons marks a built-in target and is followed by its
    // factory name in exact case. Any other text is taken whole as a custom name, even
    // "factory:Pop" with one colon. A path that matches nothing leaves the primary where it was.
    const Case cases[] = {
        {"factory::Pop", Factory("Pop")},
        {"factory::pop", Factory("Jazz")},
        {"factory:Pop", Custom("factory:Pop")},
        {"factory::", Factory("Jazz")},
        {"Pop", Custom("Pop")},
        {"Nobody", Factory("Jazz")},
    };
    for (const Case& k : cases) {
        // Back to Jazz before each case, so a path that selects nothing cannot pass on the
        // strength of the case before it.
        c.GetPrimaryTargetParam()->SetValue(Factory("Jazz"));
        c.SetViewControllerState(Util::Dictionary{{"Primary Curve Path", k.path}});
        EXPECT_EQ(Shown(c.GetPrimaryTargetParam()->GetValue()), Shown(k.expected)) << k.path;
    }

    // A value of another kind is ignored.
    c.SetViewControllerState(Util::Dictionary{{"Primary Curve Path", 3.0f}, {"Target Blend Amount", "20"}});
    EXPECT_EQ(c.GetPrimaryTargetParam()->GetValue(), Factory("Jazz"));
    EXPECT_EQ(c.GetBlendAmountParam()->GetValue(), 50.0f);

    c.GetPrimaryTargetParam()->SetValue(Factory("Pop"));
    c.GetSecondaryTargetParam()->SetValue(Custom("Pop"));
    // Both targets are displayed as "Pop", yet the prefix on the built-in one keeps their saved
    // paths distinct.
    EXPECT_EQ(Path("Primary Curve Path"), "factory::Pop");
    EXPECT_EQ(Path("Secondary Curve Path"), "Pop");
}

TEST_F(TargetListFixture, StateRoundTripsIntoANewController)
{
    Add("Mine", Record(FlatCurve(0.0f)));
    PlumblineViewController& first = MakeListed();
    first.GetPrimaryTargetParam()->SetValue(Factory("Techno"));
    first.GetSecondaryTargetChooser()->SetValue(5);
    // Copied by value, like the state below, because the next MakeListed destroys the controller
    // that first refers to.
    const TargetMetadata secondary = first.GetSecondaryTargetParam()->GetValue();
    first.GetBlendAmountParam()->SetValue(30.0f);
    const Util::Dictionary state = first.GetViewControllerState();

    // The list is built before the state is restored, so the saved paths have entries to match.
    // The collection is the same, hence position 5 names the same target again.
    PlumblineViewController& second = MakeListed();
    second.SetViewControllerState(state);
    EXPECT_EQ(second.GetPrimaryTargetParam()->GetValue(), Factory("Techno"));
    EXPECT_EQ(second.GetSecondaryTargetParam()->GetValue(), secondary);
    EXPECT_EQ(second.GetSecondaryTargetChooser()->GetValue(), 5u);
    EXPECT_EQ(second.GetBlendAmountParam()->GetValue(), 30.0f);
    EXPECT_EQ(second.GetSmoothedBlendAmount(), 30.0f) << "restored without a glide";
}

// Two custom targets P and S whose curves and ranges show which one the effective target is.
struct BlendFixture : TargetListFixture {
    // The levels -10 and 10 make the result easy to read: the primary alone gives -10, the
    // secondary alone 10 and an even blend 0. "S wide" has four frequencies instead of three, and
    // the second band of "S banded" ends at 300 where that of "P banded" ends at 200. Of all these
    // records only P has a vocal balance range. MakeListed comes last so that the list contains
    // them all.
    BlendFixture()
    {
        ReferenceData p = Record(FlatCurve(-10.0f));
        p.vocalBalanceRange = Plumbline::VocalBalanceRange{-6.0f, 0.0f};
        Add("P", p);
        Add("S", Record(FlatCurve(10.0f)));
        TargetCurve wider = FlatCurve(10.0f, 4);
        Add("S wide", Record(wider));
        TargetCurve banded = FlatCurve(10.0f);
        banded.energyBounds = {{{0, 100}, {0, 1}}, {{100, 300}, {0, 1}}};
        Add("S banded", Record(banded));
        TargetCurve primaryBanded = FlatCurve(-10.0f);
        primaryBanded.energyBounds = {{{0, 100}, {0, 1}}, {{100, 200}, {0, 1}}};
        Add("P banded", Record(primaryBanded));
        MakeListed();
    }
    void Choose(const char* primary, const char* secondary)
    {
        controller->GetPrimaryTargetParam()->SetValue(Custom(primary));
        controller->GetSecondaryTargetParam()->SetValue(Custom(secondary));
    }
    // The curves are flat, so the first value stands for the whole curve. Without a curve the
    // result is NaN, which equals no number and so fails any comparison with a level.
    float EffectiveLevel() const
    {
        const auto curve = controller->GetCurrentTargetParam()->GetValue();
        return curve ? curve->magnitudesSmoothed.front() : std::nanf("");
    }
};

TEST_F(BlendFixture, EffectiveTarget)
{
    struct Case {
        const char* what;
        const char* primary;
        const char* secondary;
        float amount;
        bool shown;
        bool pendingBlend;
        float level;
    };
    // The columns are primary, secondary, amount, blender shown, blended target pending and
    // expected level. An even blend is halfway from -10 to 10, thus 0. It takes a visible blender
    // or a pending blended target, and two curves that match in frequencies and bands; otherwise
    // the primary stands alone.
    const Case cases[] = {
        {"amount 0", "P", "S", 0.0f, true, false, -10.0f},
        {"amount 100", "P", "S", 100.0f, true, false, 10.0f},
        {"half, shown", "P", "S", 50.0f, true, false, 0.0f},
        {"half, hidden", "P", "S", 50.0f, false, false, -10.0f},
        {"half, hidden, blended target pending", "P", "S", 50.0f, false, true, 0.0f},
        {"other number of frequencies", "P", "S wide", 50.0f, true, false, -10.0f},
        {"a band that differs", "P banded", "S banded", 50.0f, true, false, -10.0f},
    };
    for (const Case& k : cases) {
        // Cleared for each case, or the pending blend of one row would carry over to the rows
        // after it.
        pending.SetValue({});
        showBlender.SetValue(k.shown);
        if (k.pendingBlend)
            pending.SetValue(Plumbline::PendingReference::BlendedCurve{});
        Choose(k.primary, k.secondary);
        SetAmountAtOnce(k.amount);
        controller->UpdateEffectiveTarget();
        EXPECT_EQ(EffectiveLevel(), k.level) << k.what;
    }

    // At 100 the secondary's ranges stand unblended: its absent vocal range stays absent.
    Choose("P", "S");
    showBlender.SetValue(true);
    SetAmountAtOnce(100.0f);
    controller->UpdateEffectiveTarget();
    EXPECT_FALSE(controller->GetEffectiveRanges().vocalBalance);
    // A refused blend keeps the primary's ranges.
    Choose("P banded", "S banded");
    SetAmountAtOnce(50.0f);
    controller->UpdateEffectiveTarget();
    EXPECT_FALSE(controller->GetEffectiveRanges().vocalBalance);
    Choose("P", "S");
    controller->UpdateEffectiveTarget();
    ASSERT_TRUE(controller->GetEffectiveRanges().vocalBalance);
    // These are the midpoints between P's range of -6 to 0 and a range of -7.85 to 1.2, which
    // takes the place of the one S lacks: (-6 - 7.85) / 2 = -6.925 and (0 + 1.2) / 2 = 0.6.
    EXPECT_FLOAT_EQ(controller->GetEffectiveRanges().vocalBalance->min, -6.925f);
    EXPECT_FLOAT_EQ(controller->GetEffectiveRanges().vocalBalance->max, 0.6f);
}

TEST_F(BlendFixture, ReportersRecomputeAtOnce)
{
    // Unlike the test above, this one never calls UpdateEffectiveTarget: a change of either
    // reporter has to bring the new level by itself.
    Choose("P", "S");
    SetAmountAtOnce(50.0f);
    showBlender.SetValue(false);
    EXPECT_EQ(EffectiveLevel(), -10.0f);
    showBlender.SetValue(true);
    EXPECT_EQ(EffectiveLevel(), 0.0f);
    showBlender.SetValue(false);
    pending.SetValue(Plumbline::PendingReference::BlendedCurve{});
    EXPECT_EQ(EffectiveLevel(), 0.0f);
    // Captured audio is pending too, but only a blended curve keeps the blend going while the
    // blender is hidden.
    pending.SetValue(Plumbline::PendingReference::CapturedAudio{});
    EXPECT_EQ(EffectiveLevel(), -10.0f);
}

// An amount change only starts the glide; ticks move toward it with a 0.07 s time constant until
// within 0.01, which for a jump of 50 takes 0.07 * ln(5000), about 0.6 s.
TEST_F(BlendFixture, AmountGlidesOnTicks)
{
    Choose("P", "S");
    showBlender.SetValue(true);
    SetAmountAtOnce(0.0f);
    // The first tick of a controller arrives at its goal at once, as ContextTargetList shows. It
    // is used up here, so the ticks below each measure a 10 ms step.
    controller->TickBlendSmoothing();
    EXPECT_FALSE(controller->IsBlendSmoothingActive());
    EXPECT_EQ(EffectiveLevel(), -10.0f);

    controller->GetBlendAmountParam()->SetValue(50.0f);
    EXPECT_EQ(EffectiveLevel(), -10.0f) << "nothing moves before a tick";
    EXPECT_TRUE(controller->IsBlendSmoothingActive());
    auto elapsed = 0ms;
    float previous = controller->GetSmoothedBlendAmount();
    // The limit of 2 s of test time ends the loop if the glide never settles, so the checks below
    // fail instead of the test hanging.
    while (controller->IsBlendSmoothingActive() && elapsed < 2s) {
        // The clock moves before the tick, as a tick covers the time passed since the one before
        // it.
        now += 10ms;
        elapsed += 10ms;
        controller->TickBlendSmoothing();
        EXPECT_GT(controller->GetSmoothedBlendAmount(), previous);
        previous = controller->GetSmoothedBlendAmount();
        if (elapsed == 70ms) {
            // After one time constant the share covered is 1 - 1/e, about 63.2 percent, so the
            // amount should be near 31.6.
            EXPECT_NEAR(previous, 50.0f * (1.0f - std::exp(-1.0f)), 0.01f);
        }
    }
    // 0.07 * ln(5000) is about 0.596 s, so the tick at 600 ms is the first to come within 0.01.
    // The bounds allow one tick either way.
    EXPECT_GE(elapsed, 590ms);
    EXPECT_LE(elapsed, 610ms);
    // Exactly 50 and not merely close: the last tick sets the amount to its goal, which also makes
    // the level exactly 0.
    EXPECT_EQ(controller->GetSmoothedBlendAmount(), 50.0f);
    EXPECT_EQ(EffectiveLevel(), 0.0f);
}

TEST_F(TargetListFixture, AltSoloParametersAreFoundByPath)
{
    Controller::FloatParamMemory freq(1000.0f, {20.0f, 20000.0f});
    Controller::FloatParamMemory gain(0.0f, {-24.0f, 24.0f});
    Controller::BoolParamMemory active(false);
    // Nested maps form the path: root holds "dsp", that holds "Alt Solo", and that holds the
    // parameters by name. The maps store pointers to the locals above.
    Controller::KeyValueCodingMap module, dsp, root;
    module.emplace("Alt Solo Freq", Controller::KVCAny(static_cast<Controller::KVCObject*>(&freq)));
    module.emplace("Alt Solo Gain", Controller::KVCAny(static_cast<Controller::KVCObject*>(&gain)));
    // A parameter of another kind under a name gives null.
    module.emplace("Alt Solo Q", Controller::KVCAny(static_cast<Controller::KVCObject*>(&active)));
    module.emplace("Alt Solo Active", Controller::KVCAny(static_cast<Controller::KVCObject*>(&active)));
    dsp.emplace("Alt Solo", Controller::KVCAny(static_cast<Controller::KVCObject*>(&module)));
    root.emplace("dsp", Controller::KVCAny(static_cast<Controller::KVCObject*>(&dsp)));

    // Refers to a member of the controller just made, so it may not be used after the second Make
    // at the end of this test.
    const auto& solo = Make(true, &root).GetAltSoloController();
    ASSERT_NE(solo, nullptr);
    EXPECT_EQ(solo->options.frequency, &freq);
    EXPECT_EQ(solo->options.gain, &gain);
    EXPECT_EQ(solo->options.q, nullptr);
    EXPECT_EQ(solo->options.active, &active);
    EXPECT_NE(Make(true, nullptr).GetAltSoloController(), nullptr) << "made with null parameters";
}

namespace {

// The reference controller as the context's target list sees it.
class References : public Context::ReferenceControllerInterface {
public:
    // Serves the collection and a pending reference that tests can set; the rest of the interface
    // gets the least that compiles and does nothing.
    explicit References(std::shared_ptr<Referencing::ReferenceCollection> c) : collection(std::move(c)) {}
    Controller::ValueReporter<Context::PendingReference>& PendingReferenceReporter() override
    {
        return pending;
    }
    // The collection is itself the reporter of its names, so nothing has to be copied or kept in
    // step.
    Controller::ValueReporter<std::vector<std::string>>& ReferenceNamesReporter() override
    {
        return *collection;
    }
    // These three share one signal, which nothing here emits.
    Connectable<const XqCore::Private::String&>& ReferenceSaved() override { return signal; }
    Connectable<const XqCore::Private::String&>& ReferenceRemoved() override { return signal; }
    Connectable<const XqCore::Private::String&>& CustomTargetCreationStarted() override { return signal; }
    std::optional<Context::DetectedClasses> FindDetectedClasses(const XqCore::Private::String&) override
    {
        return std::nullopt;
    }
    // Sets the parameter that PendingReferenceReporter hands out, so the target list hears of the
    // change and recomputes.
    void SetPendingReference(Context::PendingReference reference) override { pending.SetValue(reference); }
    void Tick() override {}
    std::shared_ptr<Referencing::ReferenceCollection> GetReferenceCollection() override { return collection; }

    std::shared_ptr<Referencing::ReferenceCollection> collection;
    Controller::Param<Context::PendingReference> pending{
        Controller::MakeParamMemoryStorage<Context::PendingReference>({})};
    Signal<const XqCore::Private::String&> signal;
};

} // namespace

// The context's face of the target list: each operation reaches the controller, the pending
// reference's kind decides the blend, and the providers read the reference controller's records.
TEST_F(TargetListFixture, ContextTargetList)
{
    ReferenceData mine = Record(FlatCurve(4.0f));
    mine.loudnessPSRRange = Plumbline::LoudnessRange{7.0f, 9.0f};
    Add("Mine", mine);
    // Declared before list, which keeps a pointer to it, and so destroyed after it.
    References references(collection);
    Controller::PlumblineTargetList list(
        Context::TargetListSetup{nullptr, nullptr, &references, &showBlender, false}, [this] { return now; });
    PlumblineViewController& c = list.GetViewController();
    EXPECT_EQ(c.GetReferenceCollection(), collection);

    list.UpdateReferenceList(collection->GetValue());
    // "All-Purpose" sorts before "Mine", so the first selection is the built-in target and the
    // call below has something to change.
    EXPECT_EQ(c.GetPrimaryTargetParam()->GetValue(), Factory("AllPurpose"));
    list.SelectUserReference("Mine");
    EXPECT_EQ(c.GetPrimaryTargetParam()->GetValue(), Custom("Mine"));
    EXPECT_EQ(c.GetPrimaryCurve(), FlatCurve(4.0f));
    EXPECT_EQ(c.GetEffectiveRanges().loudnessPSR, (Plumbline::MeterRange{7.0f, 9.0f}));

    // A blended target being saved blends with the blender hidden.
    c.GetSecondaryTargetParam()->SetValue(Factory("Pop"));
    // At 100 a blend yields exactly the secondary's curve, so the check below can compare with the
    // stored Pop curve. With the blender hidden, the primary's curve still stands.
    list.SetState(Util::Dictionary{{"Target Blend Amount", 100.0f}});
    EXPECT_EQ(c.GetCurrentTargetParam()->GetValue(), FlatCurve(4.0f));
    references.SetPendingReference(Plumbline::PendingReference::BlendedCurve{});
    EXPECT_EQ(c.GetCurrentTargetParam()->GetValue(),
              Plumbline::LoadFactoryTarget(*Plumbline::FindFactoryTarget("Pop"))->targetCurve);
    references.SetPendingReference(Plumbline::PendingReference::CapturedAudio{});
    EXPECT_EQ(c.GetCurrentTargetParam()->GetValue(), FlatCurve(4.0f));

    const Util::Dictionary state = list.GetState();
    EXPECT_EQ(*state.at("Primary Curve Path").GetString(), XqCore::Private::String("Mine"));
    EXPECT_EQ(*state.at("Secondary Curve Path").GetString(), XqCore::Private::String("factory::Pop"));

    // From 100 to 40 in one tick, although the clock has not moved: it is the first tick this
    // controller gets.
    c.GetBlendAmountParam()->SetValue(40.0f);
    list.Tick();
    EXPECT_EQ(c.GetSmoothedBlendAmount(), 40.0f) << "the first tick after a long pause arrives at once";

    // For an unknown name the curve lookup returns no value, while the ranges lookup returns an
    // object with none of its ranges set.
    EXPECT_EQ(Controller::MakeReferenceCurveLookup(collection)("Nobody"), std::nullopt);
    EXPECT_EQ(Controller::MakeReferenceMeterRangesLookup(collection)("Nobody"),
              Plumbline::ExtraMeterRanges{});
}

TEST_F(TargetListFixture, BuiltInFavouritesLiveInTheSettingsStore)
{
    const XqCore::Private::ConfigFileImpl store(XqCore::Private::String("SOFTWARE\\Korvane\\VLT"));
    {
        PlumblineViewController& c = MakeListed();
        int rebuilt = 0;
        c.GetFilteredTargetsParam()->GetValueChangedSignal().Connect(
            tracker, [&](const PlumblineViewController::TargetList&) { ++rebuilt; });
        Controller::BoolParam* pop = c.GetFavoritedControllerForTarget(Factory("Pop"));
        // A second request returns the same flag object, so everyone who asks for a target shares
        // one value and one signal.
        EXPECT_EQ(c.GetFavoritedControllerForTarget(Factory("Pop")), pop);
        EXPECT_FALSE(pop->GetValue());
        pop->SetValue(true);
        EXPECT_EQ(rebuilt, 1) << "a flag change rebuilds the shown list, filter on or off";
        // The key has a single colon before the factory name, unlike the "factory::" of saved
        // paths. The fallback is false, so true can only come from the stored entry.
        EXPECT_TRUE(store.GetBool("factory:Pop-favorite", false));
    }
    // This destroys the first controller and its flags, so the mark found below was read from the
    // settings store.
    PlumblineViewController& later = MakeListed();
    EXPECT_TRUE(later.GetFavoritedControllerForTarget(Factory("Pop"))->GetValue());
    later.GetFavoritesOnlyParam()->SetValue(true);
    later.GetCategoryParam()->SetValue(1);
    // The favourites filter and the category apply together, leaving the one marked built-in
    // target.
    EXPECT_EQ(Shown(*later.GetFilteredTargetsParam()->GetValue()), (Names{"F:Pop"}));
    later.GetFavoritedControllerForTarget(Factory("Pop"))->SetValue(false);
    EXPECT_TRUE(later.GetFilteredTargetsParam()->GetValue()->empty());
    // With true as the fallback, false proves that the entry is still there and holds false.
    EXPECT_FALSE(store.GetBool("factory:Pop-favorite", true));
}

// A custom target's mark is kept in its own file, so it travels with it.
TEST_F(TargetListFixture, CustomFavouritesAreWrittenIntoTheTargetFile)
{
    Add("Mine", Record(FlatCurve(0.0f)));
    Add("Other", Record(FlatCurve(0.0f)));
    PlumblineViewController& c = MakeListed();
    Controller::BoolParam* mine = c.GetFavoritedControllerForTarget(Custom("Mine"));
    int announced = 0;
    mine->GetValueChangedSignal().Connect(tracker, [&](const bool&) { ++announced; });
    EXPECT_FALSE(mine->GetValue());

    // Reads the file with another msgpack decoder, so the check does not depend on the code that
    // wrote it. The fallback "absent" tells a missing key from one stored as None, and the
    // analyzer field shows that the other metadata survives the rewrite.
    const auto storedMark = [&] {
        const XqTest::PythonResult r =
            XqTest::RunPython("import sys, msgpack\n"
                              "m = msgpack.unpackb(open(sys.argv[1], 'rb').read(), raw=False)['metadata']\n"
                              "print(repr(m.get('pellmarFavorited', 'absent')), m['analyzer'])\n",
                              {temp.Join("targets/Mine.xqoref")});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.out;
    };
    EXPECT_EQ(storedMark(), "None vlt\n");
    mine->SetValue(true);
    EXPECT_TRUE(mine->GetValue());
    // One announcement, although the change was also written to the collection's file.
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(storedMark(), "True vlt\n");

    c.GetFavoritesOnlyParam()->SetValue(true);
    c.GetCategoryParam()->SetValue(2);
    EXPECT_EQ(Shown(*c.GetFilteredTargetsParam()->GetValue()), (Names{"C:Mine"}));

    // Refreshing an unchanged folder announces nothing.
    collection->Refresh();
    collection->Refresh();
    EXPECT_EQ(announced, 1);

    mine->SetValue(false);
    EXPECT_EQ(storedMark(), "False vlt\n") << "written as false, not removed";
    EXPECT_FALSE(mine->GetValue());
    EXPECT_EQ(announced, 2);
    EXPECT_TRUE(c.GetFilteredTargetsParam()->GetValue()->empty());

    // Forgetting a removed target destroys its flag; a later request builds a new one.
    bool destroyed = false;
    mine->DestroyedSignal().Connect(tracker, [&] { destroyed = true; });
    c.ForgetReferenceFavorite("Mine");
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(c.GetFavoritedControllerForTarget(Custom("Mine"))->GetValue());
}

TEST_F(TargetListFixture, CustomFavouritesWithoutMetadataStayFalse)
{
    // Put writes the record as given, without the metadata that a mark is stored in.
    Put("Bare", Record(FlatCurve(0.0f)));
    PlumblineViewController& c = MakeListed();
    const auto before = std::filesystem::last_write_time(temp.Join("targets/Bare.xqoref"));
    // The second name has no file at all. Both still get a flag, so callers need no null check,
    // but setting it has no effect.
    for (const char* name : {"Bare", "Not stored"}) {
        Controller::BoolParam* flag = c.GetFavoritedControllerForTarget(Custom(name));
        ASSERT_NE(flag, nullptr) << name;
        flag->SetValue(true);
        EXPECT_FALSE(flag->GetValue()) << name;
    }
    // The unchanged time shows that the refused mark did not cause the file to be written again.
    EXPECT_EQ(std::filesystem::last_write_time(temp.Join("targets/Bare.xqoref")), before);
    EXPECT_FALSE(collection->Get("Bare")->metadata);
}

// Lists published from inside a delivery of the list wait for it to end, then arrive in order as
// the very objects published, kept alive by the waiting emission.
TEST_F(TargetListFixture, ListsPublishedDuringADeliveryArriveAfterItInOrder)
{
    PlumblineViewController& c = MakeListed();
    // Plain addresses on purpose: holding shared pointers here would keep the lists alive and
    // defeat the last check. The weak pointer below serves the same end.
    std::vector<const void*> delivered;
    bool inSlot = false;
    bool nested = false;
    std::weak_ptr<const std::vector<TargetMetadata>> firstNested;
    const void* firstNestedAddress = nullptr;
    c.GetFilteredTargetsParam()->GetValueChangedSignal().Connect(
        tracker, [&](const PlumblineViewController::TargetList& list) {
            EXPECT_FALSE(inSlot) << "delivered inside the running delivery";
            delivered.push_back(list.get());
            // Only the first delivery publishes more lists. The two it causes return here, or each
            // would start further ones.
            if (nested)
                return;
            nested = true;
            inSlot = true;
            c.GetSearchTextParam()->SetValue("Pop");
            // The parameter already returns the new list although its delivery is still waiting.
            // Only the address and a weak pointer are kept, and the shared pointer from lock ends
            // with its statement.
            firstNested = c.GetFilteredTargetsParam()->GetValue();
            firstNestedAddress = firstNested.lock().get();
            c.GetSearchTextParam()->SetValue("Rock");
            inSlot = false;
        });
    // Starts the first delivery. By the time it returns, the two lists published inside it, for
    // "Pop" and then "Rock", have been delivered as well, making three.
    c.GetCategoryParam()->SetValue(1);
    ASSERT_EQ(delivered.size(), 3u);
    EXPECT_EQ(delivered[1], firstNestedAddress);
    EXPECT_EQ(delivered[2], c.GetFilteredTargetsParam()->GetValue().get());
    EXPECT_TRUE(firstNested.expired()) << "released once delivered";
}

} // namespace PlumblineViewControllerTests
