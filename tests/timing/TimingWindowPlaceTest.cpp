/*
 * Checks where the timing window appears at start from its Top, Left, Height and Width settings,
 * stored in twips at 15 per pixel, and that saving writes back the place it had. Each PlaceCase
 * stores the four texts, loads the window through the fixture and compares its outer frame with
 * the expected pixels. It then saves, rebuilds the windows and checks that the stored values bring
 * back the same frame, on screen and no larger than the screen. The cases cover ordinary values,
 * sizes beyond the screen, negative and zero sizes, values beyond the int range or not numbers at
 * all, and places off each side of the screen.
 */
#include "TimingFixture.h"

#include "platform/settingsstore/SettingsStore.h"
#include "timing/frmTiming.h"

#include <QGuiApplication>
#include <QScreen>

#include <ostream>

namespace {

// The timing window as built: 100, 100, 6615 by 3060 twips.
const QRect Designed(7, 7, 441, 204);

struct PlaceCase
{
    const char *name;
    const char *top;
    const char *left;
    const char *height;
    const char *width;
    // The outer place the start gives, in pixels.
    QRect expected;
};

// Names the case in gtest output instead of printing the struct's bytes.
void PrintTo(const PlaceCase &c, std::ostream *os)
{
    *os << c.name;
}

class TimingWindowPlaceTest : public TimingFixture, public ::testing::WithParamInterface<PlaceCase>
{
protected:
    // Writes and reads under the same application and section names the window uses; stored
    // returns 0 for a value that is missing.
    static void store(const char *key, const char *value)
    {
        tunora::SaveSetting(QStringLiteral("Tunora Broadcast"),
                            QStringLiteral("TUNORA Timing Events"), QString::fromLatin1(key),
                            QString::fromLatin1(value));
    }
    static double stored(const char *key)
    {
        return tunora::GetSetting(QStringLiteral("Tunora Broadcast"),
                                  QStringLiteral("TUNORA Timing Events"), QString::fromLatin1(key),
                                  QString())
            .toDouble();
    }
};

TEST_P(TimingWindowPlaceTest, StartShowsWhatAScreenCanHoldAndExitStoresWhatItHad)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The cases are written for the offscreen platform's screen.
    ASSERT_EQ(screen, QRect(0, 0, 800, 800));
    const PlaceCase &c = GetParam();
    store("Top", c.top);
    store("Left", c.left);
    store("Height", c.height);
    store("Width", c.width);

    frmTiming &first = timing();
    EXPECT_EQ(first.frameGeometry(), c.expected);

    first.SaveSettings();
    const QRect had = first.frameGeometry();
    // Each stored value is the pixel value times 15, so a left edge of 200 stores 3000.
    EXPECT_DOUBLE_EQ(stored("Top"), had.top() * 15.0);
    EXPECT_DOUBLE_EQ(stored("Left"), had.left() * 15.0);
    EXPECT_DOUBLE_EQ(stored("Height"), had.height() * 15.0);
    EXPECT_DOUBLE_EQ(stored("Width"), had.width() * 15.0);

    // What was stored brings the window back to the same place at the next start.
    windows = std::make_unique<Forms>();
    frmTiming &second = timing();
    EXPECT_EQ(second.frameGeometry(), had);
    EXPECT_TRUE(screen.intersects(second.frameGeometry()));
    EXPECT_LE(second.frameGeometry().width(), screen.width());
    EXPECT_LE(second.frameGeometry().height(), screen.height());
}

// Ordinary: 1500, 3000, 2400 and 7500 twips divide by 15 to top 100, left 200, height 160 and
// width 500. 12000 twips is 800 pixels and just fits the screen, while 12015 is 801 pixels and
// falls back to the designed 441 by 204. Sizes too large, negative or zero keep the stored place
// with the designed size, and a place that leaves the window off screen falls back to Designed.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimingWindowPlaceTest,
    ::testing::Values(
        PlaceCase{"Ordinary", "1500", "3000", "2400", "7500", QRect(200, 100, 500, 160)},
        PlaceCase{"ScreenSized", "0", "0", "12000", "12000", QRect(0, 0, 800, 800)},
        PlaceCase{"PartlyLeftOfTheScreen", "1500", "-1500", "3060", "6615",
                  QRect(-100, 100, 441, 204)},
        PlaceCase{"Huge", "1500", "3000", "2147483647", "2147483647", QRect(200, 100, 441, 204)},
        PlaceCase{"HugePlace", "2147483647", "-2147483647", "2400", "7500", QRect(7, 7, 500, 160)},
        PlaceCase{"NotANumberAtAll", "1e999", "nan", "inf", "-inf", Designed},
        PlaceCase{"WiderAndTallerThanTheScreen", "1500", "3000", "12015", "12015",
                  QRect(200, 100, 441, 204)},
        PlaceCase{"NegativeSizes", "1500", "3000", "-3060", "-6615", QRect(200, 100, 441, 204)},
        PlaceCase{"ZeroSizes", "1500", "3000", "0", "0", QRect(200, 100, 441, 204)},
        PlaceCase{"RightOfTheScreen", "1500", "12000", "3060", "6615", Designed},
        PlaceCase{"AboveTheScreen", "-3075", "3000", "3060", "6615", Designed},
        PlaceCase{"BelowTheScreen", "12000", "3000", "3060", "6615", Designed}),
    [](const ::testing::TestParamInfo<PlaceCase> &info) { return std::string(info.param.name); });

} // namespace
