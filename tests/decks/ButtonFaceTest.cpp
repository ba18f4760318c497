#include "app/Forms.h"
#include "decks/frmPlayer.h"
#include "decks/frmPlayer2.h"
#include "support/DeckFixture.h"
#include "tools/frmLive365.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPixmap>
#include <QPixmapCache>
#include <QPushButton>

#include <vector>

namespace {

using ButtonFaceTest = DeckFixture;

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// How 500 repaints of the button leave the pixmap cache. Qt's cache has no public fill level,
// so a sentinel picture tells: the cache is given room for the sentinel and a few dozen faces,
// and drops its least recently used entry, the sentinel, as soon as the repaints store more
// than that.
struct Repaints
{
    int painted = 0;
    bool sentinelKept = false;
};

Repaints repaintMany(QPushButton &button)
{
    button.repaint();
    QPixmapCache::clear();
    const int limitBefore = QPixmapCache::cacheLimit();
    QPixmap sentinel(512, 512); // 1 MB
    sentinel.fill(Qt::red);
    QPixmapCache::setCacheLimit(1024 + 256);
    const QPixmapCache::Key key = QPixmapCache::insert(sentinel);
    PaintCounter counter;
    button.installEventFilter(&counter);
    for (int i = 0; i < 500; ++i)
        button.repaint();
    button.removeEventFilter(&counter);
    QPixmap found;
    Repaints result{counter.paints, QPixmapCache::find(key, &found)};
    QPixmapCache::setCacheLimit(limitBefore);
    QPixmapCache::clear();
    return result;
}

// The coloured buttons are repainted whenever what lies under them changes, a day on air
// many thousand times: each repaint must draw the same face, not cache another one.
TEST_F(ButtonFaceTest, ColouredButtonsKeepTheirColourAndRepaintWithoutGrowing)
{
    frmPlayer &music = windows->player();
    frmPlayer2 &inserts = windows->player2();
    frmLive365 &nowPlaying = windows->live365();
    music.show();
    inserts.show();
    nowPlaying.show();
    // Shown only while an insert can be stopped.
    inserts.cmdAbortInsert->show();
    // Painted only once their windows are exposed.
    QCoreApplication::processEvents();
    const std::vector<std::pair<QPushButton *, QColor>> buttons = {
        {inserts.cmdInsertNow, QColor(0xff, 0xff, 0x00)},
        {inserts.cmdBackToMusic, QColor(0x00, 0xff, 0x00)},
        {inserts.cmdPrepareInsert, QColor(0x00, 0xff, 0xff)},
        {inserts.cmdAbortInsert, QColor(0xff, 0x00, 0x00)},
        {music.cmdLive365id3, QColor(0x80, 0x80, 0xff)},
        {nowPlaying.cmdSendId3Tags, QColor(0x80, 0x80, 0x80)},
    };
    for (const auto &[button, colour] : buttons) {
        ASSERT_TRUE(button);
        ASSERT_TRUE(button->isVisible()) << qPrintable(button->text());
        EXPECT_EQ(button->palette().color(QPalette::Button), colour) << qPrintable(button->text());
        EXPECT_EQ(button->palette().color(QPalette::ButtonText), QColor(Qt::black));
        // Both faces are drawn: enabled and disabled (the Send button is disabled until
        // sending is switched on).
        for (int face = 0; face < 2; ++face) {
            const Repaints repaints = repaintMany(*button);
            EXPECT_EQ(repaints.painted, 500) << qPrintable(button->text());
            EXPECT_TRUE(repaints.sentinelKept) << qPrintable(button->text());
            button->setEnabled(!button->isEnabled());
        }
    }
}

} // namespace
