// Two songs cross-faded through the real GStreamer graph into a private sound server,
// recorded from the server and checked by ear, so to speak: tone by tone over time.
#include "decks/TransitionSteps.h"
#include "decks/frmPlayer.h"
#include "decks/frmPlayer2.h"
#include "platform/mediagraph/GstMediaGraph.h"
#include "support/AudioFixtures.h"
#include "support/DeckFixture.h"
#include "support/PulseServer.h"
#include "support/ScopedEnv.h"
#include "timing/frmTiming.h"

#include <QCheckBox>
#include <QDateTime>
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

void runEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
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

// The two tones' amplitudes in each window of the recording, counted from the first sound
// (the recording does not start on the clock); false when nothing was heard.
bool toneLevelsFromOnset(const std::vector<double> &left, std::vector<double> &first,
                         std::vector<double> &second)
{
    size_t onset = 0;
    while (onset < left.size() && std::abs(left[onset]) < 0.002)
        ++onset;
    if (onset == left.size())
        return false;
    const size_t window = size_t(kWindowSeconds * kRate);
    for (size_t at = onset; at + window <= left.size(); at += window) {
        first.push_back(toneAmplitude(left, at, window, kFirstTone));
        second.push_back(toneAmplitude(left, at, window, kSecondTone));
    }
    return true;
}

// Every test records from a sound server of its own.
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
    }

    test::PulseServer server;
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

    test::ScopedEnv sink("TUNORA_AUDIO_SINK", server.audioSinkDescription());
    installGstMediaGraph();

    const QString recording = dir.filePath("rec.raw");
    {
        test::PulseRecording recorder(server, recording);
        ASSERT_TRUE(recorder.started());
        runEventsFor(300);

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
        runEventsFor(4000);
        EXPECT_EQ(w.ItemPlaying, 2);
        w.btnStop_Click();
        runEventsFor(200);
        recorder.stop();
    }

    const std::vector<double> left = test::readLeftChannel(recording);
    ASSERT_GT(left.size(), size_t(kRate * 5)) << "the recording is too short";

    std::vector<double> a, b;
    ASSERT_TRUE(toneLevelsFromOnset(left, a, b)) << "nothing was heard";
    // A single window lost to a busy machine must not read as a fade.
    const std::vector<double> rawB = b;
    a = medianOfThree(a);
    b = medianOfThree(b);
    const auto index = [](double seconds) { return size_t(seconds / kWindowSeconds); };
    const double target = kWavAmplitude * std::pow(10.0, faderVolume(21) / 2000.0);

    // The first song fades in and then plays at the master level alone.
    const size_t reached = firstWindowAtLevel(a, target);
    ASSERT_LT(reached, a.size()) << "the first tone never reached the master level";
    const double steadyA = median(a, reached, reached + index(0.6));
    EXPECT_NEAR(steadyA, target, 0.12 * target);

    // The hand-over: the first tone starts to fall, after a while at its level and before
    // the end of its four seconds.
    size_t fall = reached;
    while (fall < a.size() && a[fall] > 0.8 * steadyA)
        ++fall;
    ASSERT_LT(fall, a.size()) << "the first tone never fell";
    EXPECT_GE(fall - reached, index(0.5));
    EXPECT_LE(fall * kWindowSeconds, 4.5);
    for (size_t k = reached; k < fall; ++k)
        EXPECT_LT(b[k], 0.02 * target) << "second tone before the hand-over at window " << k;

    // Across the transition the first tone only falls and the second only rises.
    const size_t end = std::min(a.size() - 1, fall + index(1.4));
    for (size_t k = fall > 2 ? fall - 2 : 0; k < end; ++k) {
        EXPECT_LE(a[k + 1], a[k] * 1.15 + 0.003) << "first tone rose at window " << k;
        EXPECT_GE(b[k + 1], b[k] * 0.85 - 0.003) << "second tone fell at window " << k;
    }
    // Nor does the second sound early, ahead of its fader, even for a moment.
    for (size_t k = fall > 10 ? fall - 10 : 0; k < end; ++k)
        EXPECT_LE(rawB[k], b[std::min(k + 2, b.size() - 1)] * 1.3 + 0.005)
            << "burst of the second tone at window " << k;
    // When the second comes up the first is still heard: the songs overlap, as a cross-fade
    // does, rather than one stopping before the other starts.
    size_t up = fall;
    while (up < b.size() && b[up] < 0.05 * target)
        ++up;
    ASSERT_LT(up, b.size()) << "the second tone never came up";
    EXPECT_GT(a[up], 0.02 * target) << "no overlap at window " << up;
    // The second reaches half its level within the transition's second or so.
    size_t half = fall;
    while (half < b.size() && b[half] < 0.5 * target)
        ++half;
    EXPECT_LE((half - fall) * kWindowSeconds, 1.4);

    // Afterwards the second tone plays alone, at the master level's gain.
    ASSERT_GT(a.size(), fall + index(2.4));
    EXPECT_NEAR(median(b, fall + index(1.6), fall + index(2.4)), target, 0.12 * target);
    for (size_t k = fall + index(1.6); k < fall + index(2.4); ++k) {
        EXPECT_LT(a[k], 0.03 * target) << "first tone still heard at window " << k;
        EXPECT_GT(b[k], 0.75 * target) << "second tone at window " << k;
    }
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

    test::ScopedEnv sink("TUNORA_AUDIO_SINK", server.audioSinkDescription());
    installGstMediaGraph();

    const QString recording = dir.filePath("rec.raw");
    {
        test::PulseRecording recorder(server, recording);
        ASSERT_TRUE(recorder.started());
        runEventsFor(300);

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
        runEventsFor(1500);
        p.cmdInsertNow_Click();
        ASSERT_TRUE(runEventsUntil([&] { return !p.tmrTransition2->isActive(); }, 5000))
            << "the insert fade never ended";
        EXPECT_EQ(m.CurrentStatus, 2);
        runEventsFor(2000);
        p.cmdBackToMusic_Click();
        ASSERT_TRUE(runEventsUntil([&] { return !p.tmrTransition3->isActive(); }, 5000))
            << "the return fade never ended";
        // The recorder's last second or so may be lost when it is stopped.
        runEventsFor(4000);
        EXPECT_EQ(m.CurrentStatus, 1);
        EXPECT_EQ(p.CurrentStatus, 0);
        m.btnStop_Click();
        runEventsFor(200);
        recorder.stop();
    }

    const std::vector<double> left = test::readLeftChannel(recording);
    ASSERT_GT(left.size(), size_t(kRate * 6)) << "the recording is too short";
    std::vector<double> music, ad;
    ASSERT_TRUE(toneLevelsFromOnset(left, music, ad)) << "nothing was heard";
    music = medianOfThree(music);
    ad = medianOfThree(ad);
    const auto index = [](double seconds) { return size_t(seconds / kWindowSeconds); };
    const double target = kWavAmplitude * std::pow(10.0, faderVolume(21) / 2000.0);

    // The music comes up to its level, alone.
    const size_t reached = firstWindowAtLevel(music, target);
    ASSERT_LT(reached, music.size()) << "the music never reached its level";
    EXPECT_NEAR(median(music, reached, reached + index(0.8)), target, 0.12 * target);
    EXPECT_LT(median(ad, reached, reached + index(0.8)), 0.02 * target);

    // Insert Now: the music goes down and the insert comes up.
    size_t down = reached;
    while (down < music.size() && music[down] > 0.5 * target)
        ++down;
    ASSERT_LT(down, music.size()) << "the music never went down for the insert";
    size_t adUp = reached;
    while (adUp < ad.size() && ad[adUp] < 0.5 * target)
        ++adUp;
    ASSERT_LT(adUp, ad.size()) << "the insert was never heard";
    EXPECT_LE(std::max(down, adUp) - std::min(down, adUp), index(1.2));

    // The insert on its own, at its level, over the faded music.
    const size_t breakFrom = std::max(down, adUp) + index(1.2);
    ASSERT_GT(music.size(), breakFrom + index(0.6));
    EXPECT_NEAR(median(ad, breakFrom, breakFrom + index(0.6)), target, 0.12 * target);
    for (size_t k = breakFrom; k < breakFrom + index(0.6); ++k)
        EXPECT_LT(music[k], 0.03 * target) << "music under the insert at window " << k;

    // Back To Music: the music comes back and the insert goes away.
    size_t back = breakFrom;
    while (back < music.size() && music[back] < 0.5 * target)
        ++back;
    ASSERT_LT(back, music.size()) << "the music never came back";
    const size_t after = back + index(1.3);
    ASSERT_GT(music.size(), after + index(0.5))
        << "the recording ends too early: music up at window " << reached << ", down at " << down
        << ", insert up at " << adUp << ", music back at " << back << " of " << music.size();
    EXPECT_NEAR(median(music, after, after + index(0.5)), target, 0.12 * target);
    for (size_t k = after; k < after + index(0.5); ++k)
        EXPECT_LT(ad[k], 0.03 * target) << "insert still heard at window " << k;

    // Never silent from the music's rise to the end of the return.
    for (size_t k = reached; k < after + index(0.5); ++k)
        EXPECT_GT(music[k] + ad[k], 0.03 * target) << "silence at window " << k;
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

    test::ScopedEnv sink("TUNORA_AUDIO_SINK", server.audioSinkDescription());
    installGstMediaGraph();

    const QString recording = dir.filePath("rec.raw");
    {
        test::PulseRecording recorder(server, recording);
        ASSERT_TRUE(recorder.started());
        runEventsFor(300);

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
        runEventsFor(1500);

        frmTiming &t = windows->timing();
        t.PreLoadTime = 0;
        const QDateTime now(QDate(2024, 5, 1), QTime(10, 0, 0));
        t.clock().setSource([now] { return now; });
        t.lstEvents->clear();
        QString time = now.time().toString(QStringLiteral("HH:mm:ss"));
        t.AddEventToList(time, list, QStringLiteral("Ads"));
        t.Timer1_Timer();
        runEventsFor(3500);
        EXPECT_EQ(m.CurrentStatus, 1);
        m.btnStop_Click();
        runEventsFor(200);
        recorder.stop();
    }

    const std::vector<double> left = test::readLeftChannel(recording);
    ASSERT_GT(left.size(), size_t(kRate * 4)) << "the recording is too short";
    std::vector<double> music, ad;
    ASSERT_TRUE(toneLevelsFromOnset(left, music, ad)) << "nothing was heard";
    music = medianOfThree(music);
    const auto index = [](double seconds) { return size_t(seconds / kWindowSeconds); };
    const double target = kWavAmplitude * std::pow(10.0, faderVolume(21) / 2000.0);

    const size_t reached = firstWindowAtLevel(music, target);
    ASSERT_LT(reached, music.size()) << "the music never reached its level";
    // From its level to the Stop, five seconds later and more, including the event's
    // moment: never far below its level (a cut goes below -60 dBFS; a busy machine may
    // lose a window or two of the recording).
    const size_t end = reached + index(4.5);
    ASSERT_GT(music.size(), end) << "the recording ends too early";
    for (size_t k = reached; k < end; ++k)
        EXPECT_GT(music[k], 0.5 * target) << "the music dropped at window " << k;
}

} // namespace
