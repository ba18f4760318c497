#pragma once

#include "app/Forms.h"
#include "platform/mediagraph/FakeMediaGraph.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

class DeckWindow;
class QTreeWidgetItem;

// A fresh set of windows on the fake media graph with settings in a temporary folder, no
// mixer device and no command line.
// Nothing here runs the event loop: tests drive the handlers themselves.
class DeckFixture : public ::testing::Test
{
protected:
    DeckFixture();
    ~DeckFixture() override;

    // Adds a row with the given "Location" and makes the fake graph know the file with
    // the given duration. The title is the file name without its folder and extension.
    QTreeWidgetItem *addRow(DeckWindow &window, const QString &path, double seconds);
    // A row whose file the fake graph cannot open.
    QTreeWidgetItem *addFailingRow(DeckWindow &window, const QString &path);
    // Adds count rows "/music/songNN.mp3" (from 1) of the given duration; returns the paths.
    QStringList addRows(DeckWindow &window, int count, double seconds);
    // The texts of one column, row 1 first.
    static QStringList column(const DeckWindow &window, int col);

    // The graph of the window's current deck or of deck index, or nullptr.
    std::shared_ptr<tunora::FakeGraphState> deckGraph(const DeckWindow &window, int deck) const;
    std::shared_ptr<tunora::FakeGraphState> currentGraph(const DeckWindow &window) const;
    // Sets the current deck's reported position and runs one position tick.
    void tickAt(DeckWindow &window, double seconds);

    // Runs transition ticks until the window's transition has ended.
    static void finishTransition(DeckWindow &window);
    // Checks the places Line Up gives the two deck windows: the music window at the top
    // left, the time-priority window beside it, both as high as the screen allows.
    static void expectLinedUp(const DeckWindow &music, const DeckWindow &second);

    // Records every log line the window asks for.
    struct LogCall
    {
        int16_t logActivation;
        QString strError;
        QString logLine;
    };
    std::vector<LogCall> &recordLog(DeckWindow &window);

    QTemporaryDir dir;
    tunora::FakeMediaGraphFactory graphs;
    std::unique_ptr<Forms> windows;

private:
    std::vector<std::unique_ptr<std::vector<LogCall>>> m_logs;
};

// The same windows on the GStreamer graph, playing into the fake sink unless
// TUNORA_AUDIO_SINK names another.
class RealGraphDeckFixture : public DeckFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a stereo sine WAV named name into the fixture's folder and adds it to the
    // window's list; returns its path, or an empty one (and a failure) when it cannot be
    // written.
    QString addTone(DeckWindow &window, const QString &name, double seconds, double frequency);
};
