/*
 * Test fixture for deck windows. The constructor points settings at the fixture's dir, clears the
 * random draw and the command line, and installs a mixer factory whose devices report no mixer; it
 * then builds the Forms. The destructor drops the windows before resetting those globals. Rows go
 * straight into a window's clip list while the graphs object is told each file's duration or
 * failure, and deckGraph finds the fake graph that belongs to a deck. RealGraphDeckFixture
 * installs the Gst media graph and writes real tone files instead.
 */
#include "support/DeckFixture.h"

#include "app/Program.h"
#include "decks/DeckLayout.h"
#include "decks/DeckWindow.h"
#include "decks/RandomDraw.h"
#include "platform/mediagraph/GstMediaGraph.h"
#include "platform/mixerdevice/MemoryMixerDevice.h"
#include "platform/settingsstore/SettingsStore.h"
#include "support/AudioFixtures.h"

#include <QFileInfo>
#include <QTimer>
#include <QTreeWidget>

DeckFixture::DeckFixture()
{
    tunora::setSettingsFolder(dir.path());
    tunora::setRandomDraw({});
    // The music window's mixer: no device unless a test declares one, so no test touches
    // the machine's sound card.
    tunora::setMixerDeviceFactory([] {
        auto state = std::make_shared<tunora::MemoryMixerState>();
        state->present = false;
        return std::make_unique<tunora::MemoryMixerDevice>(state);
    });
    tunora::setCommandLine(QString());
    // The windows are built only after these globals are set.
    windows = std::make_unique<Forms>();
}

DeckFixture::~DeckFixture()
{
    // The windows go first, while the globals they were built with are still in place.
    windows.reset();
    tunora::setRandomDraw({});
    tunora::setMixerDeviceFactory({});
    tunora::setCommandLine(QString());
}

QTreeWidgetItem *DeckFixture::addRow(DeckWindow &window, const QString &path, double seconds)
{
    // The graphs object learns the file's duration before the row exists. The title is the file
    // name without its last suffix, so /music/song01.mp3 shows as song01.
    graphs.setDuration(path, seconds);
    auto *item = new QTreeWidgetItem(window.lstClipList);
    item->setText(DeckWindow::ColTitle, QFileInfo(path).completeBaseName());
    item->setText(DeckWindow::ColLocation, path);
    return item;
}

QTreeWidgetItem *DeckFixture::addFailingRow(DeckWindow &window, const QString &path)
{
    QTreeWidgetItem *item = addRow(window, path, 100);
    graphs.setFailing(path);
    return item;
}

QStringList DeckFixture::addRows(DeckWindow &window, int count, double seconds)
{
    QStringList paths;
    for (int i = 1; i <= count; ++i) {
        // Paths run /music/song01.mp3, song02 and so on, zero-padded to two digits.
        const QString path = QStringLiteral("/music/song%1.mp3").arg(i, 2, 10, QLatin1Char('0'));
        addRow(window, path, seconds);
        paths << path;
    }
    return paths;
}

QStringList DeckFixture::column(const DeckWindow &window, int col)
{
    QStringList texts;
    // window.row numbers rows from 1.
    for (int i = 1; i <= window.rowCount(); ++i)
        texts << window.row(i)->text(col);
    return texts;
}

std::shared_ptr<tunora::FakeGraphState> DeckFixture::deckGraph(const DeckWindow &window,
                                                               int deck) const
{
    // deck & 1 maps any deck number onto the two players.
    const Player *player = window.Players[deck & 1].get();
    if (!player)
        return nullptr;
    // Only the song load builds graphs and it loads the current deck, so the newest live
    // graph of a file is the current deck's; the idle deck's is the newest one after it.
    const bool current = (deck & 1) == window.ChannelPlaying;
    std::shared_ptr<tunora::FakeGraphState> newest;
    // Walks from newest to oldest, skipping released graphs and other files. When both decks hold
    // the same file, the idle deck skips the newest match, which is the current deck's, and takes
    // the next one.
    for (auto it = graphs.graphs().rbegin(); it != graphs.graphs().rend(); ++it) {
        if ((*it)->file != player->FileName() || (*it)->released)
            continue;
        if (current)
            return *it;
        const Player *other = window.Players[window.ChannelPlaying & 1].get();
        if (!newest && other && other->FileName() == player->FileName()) {
            newest = *it;
            continue;
        }
        return *it;
    }
    return nullptr;
}

std::shared_ptr<tunora::FakeGraphState> DeckFixture::currentGraph(const DeckWindow &window) const
{
    return deckGraph(window, window.ChannelPlaying);
}

void DeckFixture::tickAt(DeckWindow &window, double seconds)
{
    if (auto graph = currentGraph(window))
        graph->position = seconds;
    // Sets the position the fake graph reports, then runs the position timer's handler by hand.
    window.tmrPosition_Timer();
}

void DeckFixture::finishTransition(DeckWindow &window)
{
    // A transition has at most one tick per master-level step and one to end it.
    for (int i = 0; i <= DeckWindow::FaderMax + 1 && window.tmrTransition->isActive(); ++i)
        window.tmrTransition_Timer();
}

void DeckFixture::expectLinedUp(const DeckWindow &music, const DeckWindow &second)
{
    // Expected layout in twips: the music window sits at 100,100, is 6615 wide and is 1000 short
    // of the screen height. The second window sits right of it and is 4060 short. The tolerance 7
    // is under half a 15-twip pixel.
    const int screen = tunora::screenHeightTwips(&music);
    const tunora::WindowPlace first = tunora::windowPlace(&music);
    const tunora::WindowPlace beside = tunora::windowPlace(&second);
    // Places are whole pixels of 15 twips.
    EXPECT_NEAR(first.top, 100, 7);
    EXPECT_NEAR(first.left, 100, 7);
    EXPECT_NEAR(first.height, screen - 1000, 7);
    EXPECT_NEAR(first.width, 6615, 7);
    EXPECT_EQ(beside.top, first.top);
    EXPECT_EQ(beside.left, first.left + first.width);
    EXPECT_NEAR(beside.height, screen - 4060, 7);
}

std::vector<DeckFixture::LogCall> &DeckFixture::recordLog(DeckWindow &window)
{
    // Each log lives in its own heap vector, so the returned reference and the observer's pointer
    // stay valid as more logs are added.
    m_logs.push_back(std::make_unique<std::vector<LogCall>>());
    std::vector<LogCall> *log = m_logs.back().get();
    window.writeLogObserver = [log](int16_t activation, const QString &error, const QString &line) {
        log->push_back({activation, error, line});
    };
    return *log;
}

void RealGraphDeckFixture::SetUp()
{
    // Unless the environment names a sink, audio goes to a fakesink synced to the clock, so
    // playback runs in real time with no sound card.
    if (qEnvironmentVariableIsEmpty("TUNORA_AUDIO_SINK"))
        qputenv("TUNORA_AUDIO_SINK", "fakesink sync=true");
    tunora::installGstMediaGraph();
}

void RealGraphDeckFixture::TearDown()
{
    windows.reset(); // release the pipelines while the graph is still installed
    tunora::setMediaGraphFactory({});
}

QString RealGraphDeckFixture::addTone(DeckWindow &window, const QString &name, double seconds,
                                      double frequency)
{
    const QString path = dir.filePath(name);
    if (!tunora::test::writeSineWav(path, seconds, 44100, 2, frequency)) {
        ADD_FAILURE() << "cannot write " << qPrintable(path);
        return QString();
    }
    // The row gets only a location, and its title is left empty.
    auto *item = new QTreeWidgetItem(window.lstClipList);
    item->setText(DeckWindow::ColLocation, path);
    return path;
}
