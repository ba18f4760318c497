#include "decks/DeckSettings.h"

#include <gtest/gtest.h>

#include <optional>

using namespace tunora;

namespace {

struct WholeCase
{
    const char *text;
    std::optional<int32_t> whole32;
    std::optional<int16_t> whole16;
};

class SettingWholeTest : public ::testing::TestWithParam<WholeCase>
{
};

TEST_P(SettingWholeTest, ConvertsOrRefuses)
{
    const WholeCase &c = GetParam();
    EXPECT_EQ(settingWhole32(QString::fromLatin1(c.text)), c.whole32) << c.text;
    EXPECT_EQ(settingWhole16(QString::fromLatin1(c.text)), c.whole16) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SettingWholeTest,
    ::testing::Values(WholeCase{"64", 64, 64}, WholeCase{" 7 ", 7, 7}, WholeCase{"-3", -3, -3},
                      // halves go to the even neighbour
                      WholeCase{"2.5", 2, 2}, WholeCase{"3.5", 4, 4}, WholeCase{"-2.5", -2, -2},
                      WholeCase{"2.51", 3, 3}, WholeCase{"1e2", 100, 100},
                      WholeCase{"abc", std::nullopt, std::nullopt},
                      WholeCase{"", std::nullopt, std::nullopt},
                      WholeCase{"12abc", std::nullopt, std::nullopt},
                      // too large for 16 bits, fine for 32
                      WholeCase{"32767", 32767, 32767}, WholeCase{"32767.5", 32768, std::nullopt},
                      WholeCase{"-32768", -32768, -32768},
                      WholeCase{"-32769", -32769, std::nullopt},
                      WholeCase{"70000", 70000, std::nullopt},
                      WholeCase{"3000000000", std::nullopt, std::nullopt},
                      WholeCase{"nan", std::nullopt, std::nullopt},
                      WholeCase{"inf", std::nullopt, std::nullopt}));

TEST(DeckSettingsConversion, SingleReadsPositions)
{
    EXPECT_EQ(settingSingle(QStringLiteral("264")), 264.0f);
    EXPECT_EQ(settingSingle(QStringLiteral("1665.5")), 1665.5f);
    EXPECT_EQ(settingSingle(QStringLiteral("-15")), -15.0f);
    EXPECT_EQ(settingSingle(QStringLiteral("x")), std::nullopt);
    EXPECT_EQ(settingSingle(QStringLiteral("")), std::nullopt);
    EXPECT_EQ(settingSingle(QStringLiteral("1e40")), std::nullopt);
}

TEST(DeckSettingsConversion, TruthValues)
{
    EXPECT_EQ(settingTruth(QStringLiteral("True")), true);
    EXPECT_EQ(settingTruth(QStringLiteral("false")), false);
    EXPECT_EQ(settingTruth(QStringLiteral("TRUE")), true);
    EXPECT_EQ(settingTruth(QStringLiteral("-1")), true);
    EXPECT_EQ(settingTruth(QStringLiteral("0")), false);
    EXPECT_EQ(settingTruth(QStringLiteral("yes")), std::nullopt);
    EXPECT_EQ(settingTruth(QStringLiteral("")), std::nullopt);
}

TEST(DeckSettingsConversion, TextForms)
{
    EXPECT_EQ(settingText(int32_t{-12}), QStringLiteral("-12"));
    EXPECT_EQ(settingText(264.0f), QStringLiteral("264"));
    EXPECT_EQ(settingText(1665.5f), QStringLiteral("1665.5"));
    EXPECT_EQ(settingText(true), QStringLiteral("True"));
    EXPECT_EQ(settingText(false), QStringLiteral("False"));
    // What is written reads back as the same value.
    for (float v : {0.0f, 105.0f, 7460.0f, 143.0f, 1234.25f})
        EXPECT_EQ(settingSingle(settingText(v)), v);
}

TEST(DeckSettingsConversion, AppNameIsProductThenCaption)
{
    EXPECT_EQ(deckSettingsAppName(QStringLiteral("Tunora Broadcast Music")),
              QStringLiteral("Tunora BroadcastTunora Broadcast Music"));
    EXPECT_EQ(deckSettingsAppName(QStringLiteral("Tunora Broadcast - Time Priority")),
              QStringLiteral("Tunora BroadcastTunora Broadcast - Time Priority"));
}

} // namespace
