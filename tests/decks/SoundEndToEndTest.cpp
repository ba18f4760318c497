// Two songs cross-faded through the real GStreamer graph into a private sound server,
// recorded from the server and checked by ear, so to speak: tone by tone over time.
#include "decks/TransitionSteps.h"
#include "decks/frmPlayer.h"
#include "decks/frmPlayer2.h"
#include "platform/mediagraph/GstMediaGraph.h"
#include "platform/settingsstore/SettingsStore.h"
#include "support/AudioFixtures.h"
#include "support/DeckFixture.h"
#include "support/PulseServer.h"
#include "support/ScopedEnv.h"
#include "support/SoundTakes.h"
#include "timing/frmTiming.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSlider>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>

using namespace tunora;

namespace {

constexpr int kRate = 44100;
constexpr double kFirstTone = 440.0;
constexpr double kSecondTone = 660.0;
constexpr double kWindowSeconds = 0.05; // 2205 samples: both tones fall on whole bins
constexpr double kWavAmplitude = 12000.0 / 32768.0;

// Amplitude of one frequency in a block of samples (Goertzel).
double toneAmplitude(const std::vector<double> &samples, size_t from, size_t count, double hz)
{
    const double w = 2.0 * std::numbers::pi * hz / kRate;
    const double coeff = 2.0 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t i = from; i < from + count; ++i) {
        const double s0 = samples[i] + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    return 2.0 * std::sqrt(std::max(power, 0.0)) / double(count);
}

std::vector<double> medianOfThree(const std::vector<double> &v)
{
    std::vector<double> out = v;
    for (size_t k = 1; k + 1 < v.size(); ++k)
        out[k] = std::max(std::min(v[k - 1], v[k]), std::min(std::max(v[k - 1], v[k]), v[k + 1]));
    return out;
}

double median(const std::vector<double> &v, size_t from, size_t to)
{
    std::vector<double> part(v.begin() + from, v.begin() + std::min(to, v.size()));
    if (part.empty())
        return 0.0;
    std::nth_element(part.begin(), part.begin() + part.size() / 2, part.end());
    return part[part.size() / 2];
}

// Runs the event loop, timers included, until the condition holds or the time is up.
bool runEventsUntil(const std::function<bool()> &condition, int ms)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    poll.start(10);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return condition();
}

// The two tones' amplitudes in each window of a recording, counted from its first sound.
struct Heard
{
    size_t onset = 0; // the frame of the first sound
    std::vector<double> first, second;

    // How many whole windows from the onset lie before the frame: the windows before a
    // mark taken at a moment of the test hold only what was played before that moment.
    size_t windowsBefore(qint64 frame) const
    {
        const qint64 window = qint64(kWindowSeconds * kRate);
        return frame > qint64(onset) ? size_t((frame - qint64(onset)) / window) : 0;
    }
};

// False when nothing was heard.
bool listen(const std::vector<double> &left, Heard &heard)
{
    size_t onset = 0;
    while (onset < left.size() && std::abs(left[onset]) < 0.002)
        ++onset;
    if (onset == left.size())
        return false;
    heard.onset = onset;
    const size_t window = size_t(kWindowSeconds * kRate);
    for (size_t at = onset; at + window <= left.size(); at += window) {
        heard.first.push_back(toneAmplitude(left, at, window, kFirstTone));
        heard.second.push_back(toneAmplitude(left, at, window, kSecondTone));
    }
    return true;
}

// Every test records from a sound server of its own, in takes: the recorder runs and
// delivers data before the program plays anything, and a take spoilt by the busy machine
// (see playTakes) is played again on fresh windows.
class SoundEndToEndTest : public DeckFixture
{
protected:
    void SetUp() override
    {
        for (const char *tool : {"parec", "pacat"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed, so nothing can be recorded";
        if (!server.start())
            GTEST_SKIP() << "no sound server could be started: "
                         << server.notAvailableReason().toStdString();
        sink.emplace("TUNORA_AUDIO_SINK", server.audioSinkDescription());
        installGstMediaGraph();
    }

    void TearDown() override
    {
        windows.reset(); // release the pipelines while the graph is still installed
        setMediaGraphFactory({});
    }

    // Plays `take` with the recorder already delivering data, up to a few times. The take
    // drives the windows, marks the recording at the moments it will look for, stops the
    // recorder and checks what was heard.
    void recordTakes(const std::function<void(test::PulseRecording &)> &take)
    {
        int number = 0;
        test::playTakes(
            [&] {
                ++number;
                test::PulseRecording recorder(
                    server, dir.filePath(QStringLiteral("take%1.raw").arg(number)));
                ASSERT_TRUE(recorder.started());
                ASSERT_TRUE(recorder.waitForData()) << "the recorder delivered nothing";
                take(recorder);
            },
            [&] {
                // Fresh windows on fresh settings, as the test began.
                windows.reset();
                const QString settings = dir.filePath(QStringLiteral("settings%1").arg(number));
                QDir().mkpath(settings);
                tunora::setSettingsFolder(settings);
                windows = std::make_unique<Forms>();
            });
    }

    // Presses the window's Stop and returns the mark taken just before: every window of the
    // recording before it holds sound played before the Stop.
    static qint64 stop(test::PulseRecording &recorder, DeckWindow &window)
    {
        const qint64 mark = recorder.mark();
        window.btnStop_Click();
        recorder.runEventsWhileRecording(0.2);
        recorder.stop();
        return mark;
    }

    test::PulseServer server;
    std::optional<test::ScopedEnv> sink;
};

// The first window from which the tone is at 90 % of its level or more; size() if none.
size_t firstWindowAtLevel(const std::vector<double> &tone, double target)
{
    size_t reached = 0;
    while (reached < tone.size() && tone[reached] < 0.9 * target)
        ++reached;
    return reached;
}

TEST_F(SoundEndToEndTest, CrossDissolveBetweenTwoTonesIsHeardOnTheSoundServer)
{
    const QString first = dir.filePath("first.wav");
    const QString second = dir.filePath("second.wav");
    ASSERT_TRUE(test::writeSineWav(first, 4.0, kRate, 2, kFirstTone));
    ASSERT_TRUE(test::writeSineWav(second, 8.0, kRate, 2, kSecondTone));

    recordTakes([&](test::PulseRecording &recorder) {
        frmPlayer &w = windows->player();
        for (const QString &path : {first, second}) {
            auto *item = new QTreeWidgetItem(w.lstClipList);
            item->setText(DeckWindow::ColTitle, QFileInfo(path).completeBaseName());
            item->setText(DeckWindow::ColLocation, path);
        }
        w.hscVolume->setValue(64);
        w.setTransitionTime(1);
        w.setTransitionType(CrossDissolve);
        w.btnPlay_Click();
        // The first song fades in and plays to its change point a second before its end;
        // then the hand-over, and the second song plays on well past the cross-fade.
        ASSERT_TRUE(runEventsUntil([&] { return w.ItemPlaying == 2; }, 10000))
            << "the first song was never handed over";
        ASSERT_TRUE(recorder.runEventsWhileRecording(4.0));
        EXPECT_EQ(w.ItemPlaying, 2);
        const qint64 stopped = stop(recorder, w);

        Heard heard;
        ASSERT_TRUE(listen(recorder.leftChannel(), heard)) << "nothing was heard";
        std::vector<double> &a = heard.first;
        std::vector<double> &b = heard.second;
        // A single window lost to a busy machine must not read as a fade.
        const std::vector<double> rawB = b;
        a = medianOfThree(a);
        b = medianOfThree(b);
        const auto index = [](double seconds) { return size_t(seconds / kWindowSeconds); };
        const double target = kWavAmplitude * std::pow(10.0, faderVolume(21) / 2000.0);
        const size_t stopWindow = heard.windowsBefore(stopped);

        // The first song fades in and then plays at the master level alone.
        const size_t reached = firstWindowAtLevel(a, target);
        ASSERT_LT(reached, stopWindow) << "the first tone never reached the master level";
        const double steadyA = median(a, reached, reached + index(0.6));
        EXPECT_NEAR(steadyA, target, 0.12 * target);

        // The hand-over: the first tone starts to fall, after a while at its level and before
        // the end of its four seconds.
        size_t fall = reached;
        while (fall < stopWindow && a[fall] > 0.8 * steadyA)
            ++fall;
        ASSERT_LT(fall, stopWindow) << "the first tone never fell";
        EXPECT_GE(fall - reached, index(0.5));
        EXPECT_LE(fall * kWindowSeconds, 4.5);
        for (size_t k = reached; k < fall; ++k)
            EXPECT_LT(b[k], 0.02 * target) << "second tone before the hand-over at window " << k;

        // Across the transition the first tone only falls and the second only rises.
        const size_t end = std::min(stopWindow - 1, fall + index(1.4));
        for (size_t k = fall > 2 ? fall - 2 : 0; k < end; ++k) {
            EXPECT_LE(a[k + 1], a[k] * 1.15 + 0.003) << "first tone rose at window " << k;
            EXPECT_GE(b[k + 1], b[k] * 0.85 - 0.003) << "second tone fell at window " << k;
        }
        // Nor does the second sound early, ahead of its fader, even for a moment.
        for (size_t k = fall > 10 ? fall - 10 : 0; k < end; ++k)
            EXPECT_LE(rawB[k], b[std::min(k + 2, b.size() - 1)] * 1.3 + 0.005)
                << "burst of the second tone at window " << k;
        // When the second comes up the first is still heard: the songs overlap, as a
        // cross-fade does, rather than one stopping before the other starts.
        size_t up = fall;
        while (up < stopWindow && b[up] < 0.05 * target)
            ++up;
        ASSERT_LT(up, stopWindow) << "the second tone never came up";
        EXPECT_GT(a[up], 0.02 * target) << "no overlap at window " << up;
        // The second reaches half its level within the transition's second or so.
        size_t half = fall;
        while (half < stopWindow && b[half] < 0.5 * target)
            ++half;
        EXPECT_LE((half - fall) * kWindowSeconds, 1.4);

        // Afterwards the second tone plays alone, at the master level's gain.
        ASSERT_GE(stopWindow, fall + index(2.4))
            << "the Stop came before the span to check ended: fall at window " << fall;
        EXPECT_NEAR(median(b, fall + index(1.6), fall + index(2.4)), target, 0.12 * target);
        for (size_t k = fall + index(1.6); k < fall + index(2.4); ++k) {
            EXPECT_LT(a[k], 0.03 * target) << "first tone still heard at window " << k;
            EXPECT_GT(b[k], 0.75 * target) << "second tone at window " << k;
        }
    });
}

// Music, then Insert Now: the music fades down and the insert is heard on its own; then
// Back To Music: the insert fades away and the music comes back at its level. At no moment
// between the first song's rise and the end is nothing heard.
TEST_F(SoundEndToEndTest, InsertTakesTheMusicDownAndBackToMusicBringsItBack)
{
    const QString song1 = dir.filePath("song1.wav");
    const QString song2 = dir.filePath("song2.wav");
    const QString insert = dir.filePath("insert.wav");
    ASSERT_TRUE(test::writeSineWav(song1, 12.0, kRate, 2, kFirstTone));
    ASSERT_TRUE(test::writeSineWav(song2, 12.0, kRate, 2, kFirstTone));
    ASSERT_TRUE(test::writeSineWav(insert, 10.0, kRate, 2, kSecondTone));

    recordTakes([&](test::PulseRecording &recorder) {
        frmPlayer &m = windows->player();
        frmPlayer2 &p = windows->player2();
        for (const QString &path : {song1, song2}) {
            auto *item = new QTreeWidgetItem(m.lstClipList);
            item->setText(DeckWindow::ColLocation, path);
        }
        auto *item = new QTreeWidgetItem(p.lstClipList);
        item->setText(DeckWindow::ColLocation, insert);
        m.hscVolume->setValue(64);
        m.setTransitionTime(1);
        m.setTransitionType(CrossDissolve);
        p.hscVolume->setValue(64);
        p.setTransitionTime(1);
        p.setTransitionType(CrossDissolve);

        m.btnPlay_Click();
        ASSERT_TRUE(runEventsUntil([&] { return !m.tmrTransition->isActive(); }, 5000));
        ASSERT_TRUE(recorder.runEventsWhileRecording(1.5));
        const qint64 insertNow = recorder.mark();
        p.cmdInsertNow_Click();
        ASSERT_TRUE(runEventsUntil([&] { return !p.tmrTransition2->isActive(); }, 5000))
            << "the insert fade never ended";
        EXPECT_EQ(m.CurrentStatus, 2);
        ASSERT_TRUE(recorder.runEventsWhileRecording(2.0));
        const qint64 backToMusic = recorder.mark();
        p.cmdBackToMusic_Click();
        ASSERT_TRUE(runEventsUntil([&] { return !p.tmrTransition3->isActive(); }, 5000))
            << "the return fade never ended";
        ASSERT_TRUE(recorder.runEventsWhileRecording(2.5));
        EXPECT_EQ(m.CurrentStatus, 1);
        EXPECT_EQ(p.CurrentStatus, 0);
        const qint64 stopped = stop(recorder, m);

        Heard heard;
        ASSERT_TRUE(listen(recorder.leftChannel(), heard)) << "nothing was heard";
        const std::vector<double> music = medianOfThree(heard.first);
        const std::vector<double> ad = medianOfThree(heard.second);
        const auto index = [](double seconds) { return size_t(seconds / kWindowSeconds); };
        const double target = kWavAmplitude * std::pow(10.0, faderVolume(21) / 2000.0);
        const size_t stopWindow = heard.windowsBefore(stopped);

        // The music comes up to its level, alone, before Insert Now.
        const size_t reached = firstWindowAtLevel(music, target);
        ASSERT_LT(reached + index(0.8), heard.windowsBefore(insertNow))
            << "the music never reached its level before Insert Now";
        EXPECT_NEAR(median(music, reached, reached + index(0.8)), target, 0.12 * target);
        EXPECT_LT(median(ad, reached, reached + index(0.8)), 0.02 * target);

        // Insert Now: the music goes down and the insert comes up.
        size_t down = reached;
        while (down < stopWindow && music[down] > 0.5 * target)
            ++down;
        ASSERT_LT(down, stopWindow) << "the music never went down for the insert";
        size_t adUp = reached;
        while (adUp < stopWindow && ad[adUp] < 0.5 * target)
            ++adUp;
        ASSERT_LT(adUp, stopWindow) << "the insert was never heard";
        EXPECT_LE(std::max(down, adUp) - std::min(down, adUp), index(1.2));

        // The insert on its own, at its level, over the faded music, before Back To Music.
        const size_t breakFrom = std::max(down, adUp) + index(1.2);
        ASSERT_LE(breakFrom + index(0.6), heard.windowsBefore(backToMusic))
            << "the insert came up at window " << adUp << ", Back To Music at window "
            << heard.windowsBefore(backToMusic);
        EXPECT_NEAR(median(ad, breakFrom, breakFrom + index(0.6)), target, 0.12 * target);
        for (size_t k = breakFrom; k < breakFrom + index(0.6); ++k)
            EXPECT_LT(music[k], 0.03 * target) << "music under the insert at window " << k;

        // Back To Music: the music comes back and the insert goes away.
        size_t back = breakFrom;
        while (back < stopWindow && music[back] < 0.5 * target)
            ++back;
        ASSERT_LT(back, stopWindow) << "the music never came back";
        const size_t after = back + index(1.3);
        ASSERT_LE(after + index(0.5), stopWindow)
            << "the Stop came before the span to check ended: music up at window " << reached
            << ", down at " << down << ", insert up at " << adUp << ", music back at " << back
            << ", Stop at " << stopWindow;
        EXPECT_NEAR(median(music, after, after + index(0.5)), target, 0.12 * target);
        for (size_t k = after; k < after + index(0.5); ++k)
            EXPECT_LT(ad[k], 0.03 * target) << "insert still heard at window " << k;

        // Never silent from the music's rise to the Stop.
        for (size_t k = reached; k < stopWindow; ++k)
            EXPECT_GT(music[k] + ad[k], 0.03 * target) << "silence at window " << k;
    });
}

// An "Ads" event whose list names a file that is not there, the inserts replacing the
// music: nothing can be inserted, so the music is heard at its level the whole time,
// neither cut nor faded.
TEST_F(SoundEndToEndTest, AdListWithAMissingFileLeavesTheMusicOnAir)
{
    const QString song = dir.filePath("song.wav");
    ASSERT_TRUE(test::writeSineWav(song, 12.0, kRate, 2, kFirstTone));
    const QString list = dir.filePath("break.m3u");
    {
        QFile file(list);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QFile::encodeName(dir.filePath("no-such-ad.wav")) + "\r\n");
    }

    recordTakes([&](test::PulseRecording &recorder) {
        frmPlayer &m = windows->player();
        frmPlayer2 &p = windows->player2();
        auto *item = new QTreeWidgetItem(m.lstClipList);
        item->setText(DeckWindow::ColLocation, song);
        m.hscVolume->setValue(64);
        m.setTransitionTime(1);
        m.setTransitionType(CrossDissolve);
        p.hscVolume->setValue(64);
        p.setTransitionTime(2);
        p.setTransitionType(CrossDissolve);
        p.chkPlayOverMusic->setChecked(false);

        m.btnPlay_Click();
        ASSERT_TRUE(runEventsUntil([&] { return !m.tmrTransition->isActive(); }, 5000));
        ASSERT_TRUE(recorder.runEventsWhileRecording(1.5));

        frmTiming &t = windows->timing();
        t.PreLoadTime = 0;
        const QDateTime now(QDate(2024, 5, 1), QTime(10, 0, 0));
        t.clock().setSource([now] { return now; });
        t.lstEvents->clear();
        QString time = now.time().toString(QStringLiteral("HH:mm:ss"));
        t.AddEventToList(time, list, QStringLiteral("Ads"));
        const qint64 event = recorder.mark();
        t.Timer1_Timer();
        // Longer than the insert fade that a wrong start would begin.
        ASSERT_TRUE(recorder.runEventsWhileRecording(3.5));
        EXPECT_EQ(m.CurrentStatus, 1);
        const qint64 stopped = stop(recorder, m);

        Heard heard;
        ASSERT_TRUE(listen(recorder.leftChannel(), heard)) << "nothing was heard";
        const std::vector<double> music = medianOfThree(heard.first);
        const auto index = [](double seconds) { return size_t(seconds / kWindowSeconds); };
        const double target = kWavAmplitude * std::pow(10.0, faderVolume(21) / 2000.0);
        const size_t eventWindow = heard.windowsBefore(event);
        const size_t stopWindow = heard.windowsBefore(stopped);

        const size_t reached = firstWindowAtLevel(music, target);
        ASSERT_LT(reached, eventWindow) << "the music never reached its level before the event";
        ASSERT_GE(stopWindow, eventWindow + index(3.0));
        // From its level to the Stop, through the event's moment and the seconds after it:
        // never far below its level (a cut goes below -60 dBFS; a busy machine may lose a
        // window or two of the recording).
        for (size_t k = reached; k < stopWindow; ++k)
            EXPECT_GT(music[k], 0.5 * target)
                << "the music dropped at window " << k << " (the event at window " << eventWindow
                << ", the Stop at " << stopWindow << ")";
    });
}

} // namespace
