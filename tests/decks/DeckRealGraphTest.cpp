// The music window on the real GStreamer graph: a short generated list plays song after
// song on alternating decks, driven by the window's own timers.
#include "decks/frmPlayer.h"
#include "support/DeckFixture.h"

#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

namespace {

struct Handover
{
    QString path;
    int deck;
    int32_t endPos;
};

using DeckRealGraphTest = RealGraphDeckFixture;

} // namespace

TEST_F(DeckRealGraphTest, ThreeFilesPlayInOrderOnAlternatingDecks)
{
    frmPlayer &w = windows->player();
    QStringList paths;
    for (int i = 1; i <= 3; ++i) {
        const QString path = addTone(w, QStringLiteral("tone%1.wav").arg(i), 2.0, 220.0 * i);
        ASSERT_FALSE(path.isEmpty());
        paths << path;
    }
    w.TransitionTime = 1;

    std::vector<Handover> handovers;
    bool errors = false;
    w.writeLogObserver = [&](int16_t, const QString &error, const QString &line) {
        if (!error.isEmpty())
            errors = true;
        else
            handovers.push_back({line, w.ChannelPlaying, w.EndPos});
    };

    w.btnPlay_Click();
    // The list ran out after the third song: the music window starts it again.
    const bool done = QTest::qWaitFor([&] { return handovers.size() >= 4; }, 30000);
    w.btnStop_Click();

    ASSERT_TRUE(done) << "songs started: " << handovers.size();
    EXPECT_FALSE(errors);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(handovers[i].path, paths[i]);
        EXPECT_EQ(handovers[i].deck, i % 2 == 0 ? 1 : 0);
        EXPECT_EQ(handovers[i].endPos, 2); // the real duration, so each song played to its end
        EXPECT_EQ(w.row(i + 1)->text(DeckWindow::ColTotLength), "2");
    }
}
