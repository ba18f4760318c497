#include "decks/TransitionPictures.h"
#include "decks/TransitionSteps.h"

#include <gtest/gtest.h>

using namespace tunora;

namespace {

// What each column of a picture holds.
struct Columns
{
    std::vector<bool> red, blue, blank; // blank: the background shows in the middle row
};

Columns columnsOf(const QImage &image)
{
    Columns c;
    for (int x = 0; x < image.width(); ++x) {
        bool r = false, b = false;
        for (int y = 0; y < image.height(); ++y) {
            const QRgb px = image.pixel(x, y);
            r = r || px == kCurrentSongColour;
            b = b || px == kNextSongColour;
        }
        c.red.push_back(r);
        c.blue.push_back(b);
        c.blank.push_back(image.pixel(x, image.height() / 2) == 0xffffffff);
    }
    return c;
}

bool anyColumnWithBoth(const Columns &c)
{
    for (size_t x = 0; x < c.red.size(); ++x)
        if (c.red[x] && c.blue[x])
            return true;
    return false;
}

// A column that holds neither song and shows the bare background: silence between them.
bool silentGap(const Columns &c)
{
    for (size_t x = 0; x < c.red.size(); ++x)
        if (!c.red[x] && !c.blue[x] && c.blank[x])
            return true;
    return false;
}

TEST(TransitionPictures, EveryKindHasBothSongsInOrderAtTheButtonSize)
{
    for (int kind = 0; kind < kTransitionKinds; ++kind) {
        for (bool selected : {false, true}) {
            const QImage image = transitionPicture(kind, selected);
            EXPECT_EQ(image.size(), QSize(75, 22));
            const Columns c = columnsOf(image);
            // The current song begins the picture, the next one ends it.
            EXPECT_TRUE(c.red.front()) << kind;
            EXPECT_FALSE(c.blue.front()) << kind;
            EXPECT_TRUE(c.blue.back()) << kind;
            EXPECT_FALSE(c.red.back()) << kind;
        }
    }
}

TEST(TransitionPictures, ShapeTellsTheKind)
{
    struct Kind
    {
        int kind;
        bool overlap;
        bool gap;
    };
    const Kind kinds[] = {{CrossDissolve, true, false},
                          {UpDown, true, false},
                          {DownUp, false, true},
                          {Mix, true, false},
                          {Cut, false, false}};
    for (const Kind &k : kinds) {
        const Columns c = columnsOf(transitionPicture(k.kind, false));
        EXPECT_EQ(anyColumnWithBoth(c), k.overlap) << k.kind;
        EXPECT_EQ(silentGap(c), k.gap) << k.kind;
    }
    for (int a = 0; a < kTransitionKinds; ++a)
        for (int b = a + 1; b < kTransitionKinds; ++b)
            EXPECT_NE(transitionPicture(a, false), transitionPicture(b, false)) << a << " " << b;
}

TEST(TransitionPictures, SelectedFormAddsARoundMarkOnly)
{
    for (int kind = 0; kind < kTransitionKinds; ++kind) {
        const QImage plain = transitionPicture(kind, false);
        const QImage selected = transitionPicture(kind, true);
        QRect changed;
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x)
                if (plain.pixel(x, y) != selected.pixel(x, y))
                    changed |= QRect(x, y, 1, 1);
        ASSERT_FALSE(changed.isEmpty()) << kind;
        // A small mark, as wide as it is high, with a dark centre.
        EXPECT_LE(changed.width(), 14);
        EXPECT_LE(std::abs(changed.width() - changed.height()), 1);
        EXPECT_LT(qGray(selected.pixel(changed.center())), 64);
        // Its corners keep the plain picture: the mark is round, not a square.
        EXPECT_EQ(selected.pixel(changed.topLeft()), plain.pixel(changed.topLeft()));
    }
}

} // namespace
