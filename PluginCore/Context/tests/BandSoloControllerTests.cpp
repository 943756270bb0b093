/*
 * Checks that four BandSoloController objects act as exclusive views of one switch and one index:
 * band n reads true when the switch is on and the index is n. The fixture connects them to
 * in-memory parameters and logs each announcement as the band number with "+" or "-". Tests can
 * therefore compare the final values and also the exact order of notices.
 */
#include "PluginCore/Context/BandSoloController.h"
#include "controller/ParamMemory.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

using Context::BandSoloController;

// The element's two parameters, four controllers, and every controller notification in order.
struct BandSolo : ::testing::Test, Trackable {
    BandSolo()
    {
        for (int band = 0; band < 4; ++band) {
            controllers[band] = std::make_unique<BandSoloController>(band, &enabled, &index);
            controllers[band]->GetValueChangedSignal().Connect(*static_cast<Trackable*>(this), [this, band](const bool& v) {
                heard.push_back(std::to_string(band) + (v ? "+" : "-"));
            });
        }
    }
    std::string Values() const
    {
        std::string s;
        for (const auto& c : controllers)
            s += c->GetValue() ? '1' : '0';
        return s;
    }

    // The controllers are given the addresses of both parameters, so these are declared first and
    // destroyed last.
    Controller::BoolParamMemory enabled{false};
    Controller::EnumParamMemory index{0u, std::vector<XqCore::Private::String>{"Solo Band 1", "Solo Band 2",
                                                                                 "Solo Band 3", "Solo Band 4"}};
    std::array<std::unique_ptr<BandSoloController>, 4> controllers;
    std::vector<std::string> heard;
};

TEST_F(BandSolo, ValueIsSwitchAndIndexTogether)
{
    EXPECT_EQ(Values(), "0000");
    enabled.SetValue(true);
    // The index starts at 0, so the switch alone solos band 0.
    EXPECT_EQ(Values(), "1000");
    index.SetValue(3);
    EXPECT_EQ(Values(), "0001");
    EXPECT_FALSE(controllers[0]->GetDefaultValue());
    EXPECT_EQ(controllers[2]->GetValueRange().max, true);
}

TEST_F(BandSolo, SettingOneSwitchesSoloOnThenMovesTheIndexWithTwoRoundsOfNotice)
{
    controllers[1]->SetValue(true);
    EXPECT_TRUE(enabled.GetValue());
    EXPECT_EQ(index.GetValue(), 1u);
    EXPECT_EQ(Values(), "0100");
    // First round after the switch (index still 0), second after the index.
    EXPECT_EQ(heard, (std::vector<std::string>{"0+", "1-", "2-", "3-", "0-", "1+", "2-", "3-"}));
}

TEST_F(BandSolo, ClearingAnyBandSwitchesSoloOffAndTakesTheIndex)
{
    controllers[0]->SetValue(true);
    // Band 2 was not the soloed one, yet clearing it turns the switch off and moves the index from
    // 0 to 2.
    controllers[2]->SetValue(false);
    EXPECT_FALSE(enabled.GetValue());
    EXPECT_EQ(index.GetValue(), 2u);
    EXPECT_EQ(Values(), "0000");
}

TEST_F(BandSolo, AnIndexChangeMakesEveryBandAnnounceInOrder)
{
    enabled.SetValue(true);
    index.SetValue(1);
    heard.clear();
    // Going from 1 to 2 changes bands 1 and 2, but bands 0 and 3 announce their unchanged false as
    // well.
    index.SetValue(2);
    EXPECT_EQ(heard, (std::vector<std::string>{"0-", "1-", "2+", "3-"}));
}

TEST_F(BandSolo, ResetSwitchesSoloOffAtTheBand)
{
    controllers[0]->SetValue(true);
    // The reset has the same effect as setting band 3 to false: switch off, index 3.
    controllers[3]->ResetToDefault();
    EXPECT_FALSE(enabled.GetValue());
    EXPECT_EQ(index.GetValue(), 3u);
}

TEST_F(BandSolo, ADestroyedControllerHearsNothingMore)
{
    controllers[1].reset();
    heard.clear();
    enabled.SetValue(true);
    // The index is still 0, so band 0 reports true; band 1 is missing from the list.
    EXPECT_EQ(heard, (std::vector<std::string>{"0+", "2-", "3-"}));
}

} // namespace
