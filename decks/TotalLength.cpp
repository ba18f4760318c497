/*
 * Builds the totals panel and runs the sum of a playlist's length. A click starts a loop over the
 * rows that takes each row's cached duration, or opens the file in a fresh player to measure and
 * cache it. After each row the loop updates the two value labels and lets events run, and a second
 * click only sets a cancel flag that the loop reads. The value labels turn red while the loop runs
 * and go back to the Base colour at its end.
 */
#include "decks/DeckWindow.h"

#include "app/ProgramExit.h"
#include "decks/WrappingPushButton.h"
#include "platform/shell/Twips.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QTreeWidget>

#include <cmath>
#include <memory>
#include <optional>

using tunora::twipsRect;

namespace {

QLabel *totalsLabel(QWidget *panel, const QString &caption, int left, int top, int width,
                    int height)
{
    auto *label = new QLabel(caption, panel);
    // Positions are in twips and converted by twipsRect.
    label->setGeometry(twipsRect(left, top, width, height));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    return label;
}

// A cached whole duration in seconds, or nothing when the cell holds no number.
std::optional<double> cachedDuration(const QTreeWidgetItem *item)
{
    bool ok = false;
    // A cell such as " 215.5 " reads as 215.5; empty or non-numeric text gives nothing, and so do
    // non-finite values.
    const double seconds = item->text(DeckWindow::ColTotLength).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(seconds))
        return std::nullopt;
    return seconds;
}

} // namespace

void DeckWindow::createTotalLengthControls(const DeckDesign &design)
{
    QWidget *p = Picture1;
    const QRect &r = design.calculateRect;
    cmdCalculate = new WrappingPushButton(QStringLiteral("Calculate Total"), p);
    cmdCalculate->setGeometry(twipsRect(r.x(), r.y(), r.width(), r.height()));
    const int top = design.totalsTop;
    lblTitleTotLength = totalsLabel(p, QStringLiteral("List Length"), 3720, top, 975, 360);
    Label2 = totalsLabel(p, QStringLiteral("Song Count"), 4920, top, 1095, 360);
    lblDuracionTotal = totalsLabel(p, QString(), 3720, top + 240, 1080, 240);
    lblCantDeTemas = totalsLabel(p, QString(), 4920, top + 240, 960, 240);
    // The two values sit on the window-background colour, not on the black panel.
    for (QLabel *value : {lblDuracionTotal, lblCantDeTemas}) {
        value->setAutoFillBackground(true);
        QPalette palette = value->palette();
        // The value text takes the application's Text colour so that it stays readable on the
        // filled background.
        palette.setColor(QPalette::WindowText, QApplication::palette(value).color(QPalette::Text));
        value->setPalette(palette);
    }
    setTotalsBackground(false);

    connect(cmdCalculate, &QPushButton::clicked, this, [this] { cmdCalculate_Click(); });
}

void DeckWindow::setTotalsBackground(bool running)
{
    for (QLabel *value : {lblDuracionTotal, lblCantDeTemas}) {
        QPalette palette = value->palette();
        palette.setColor(QPalette::Window,
                         running ? QColor(Qt::red)
                                 : QApplication::palette(value).color(QPalette::Base));
        value->setPalette(palette);
    }
}

void DeckWindow::cmdCalculate_Click()
{
    // A click during a run only raises the cancel flag, which the loop checks before its next row.
    if (calculationRunning == 1) {
        calculationCancelled = 1;
        return;
    }

    btnStop_Click();
    setTotalsBackground(true);
    calculationRunning = 1;
    cmdCalculate->setText(QStringLiteral("Cancel Calculation"));

    // The duration minus both cuts, unless the cuts take it all: 200 s with cuts of 5 and 10 gives
    // 185, while 12 s with the same cuts gives 12.
    const auto playable = [this](double d) {
        const double cut = d - double(CutFirst) - double(CutLast);
        return cut > 0 ? cut : d;
    };

    // Goes null if the window is destroyed while events run, so the loop can stop without touching
    // it.
    const QPointer<DeckWindow> alive(this);
    const int n = rowCount();
    double total = 0.0;
    int summed = 0;
    for (int i = 1; i <= n; ++i) {
        if (calculationCancelled == 1)
            break;
        // The list may have been cleared or shortened while events ran.
        QTreeWidgetItem *item = row(i);
        if (!item)
            break;

        double d = 0.0;
        if (const auto cached = cachedDuration(item)) {
            d = *cached;
        } else {
            // Player 0 or 1 is chosen by the playing channel. That slot's player is replaced by a
            // new one opened only to read the length.
            const int ch = ChannelPlaying & 1;
            Players[ch].reset();
            Players[ch] = std::make_unique<Player>();
            Player &player = *Players[ch];
            player.setFileName(item->text(ColLocation));
            player.openFileForDuration();
            d = player.Duration();
            // The measured duration is cached in the row, so a later run skips opening the file.
            setTotLength(item, d);
            item->setText(ColLength, SegToMin(playable(d)));
        }
        total += playable(d);
        // The last row summed is counted even when the run is cancelled, for the join subtraction
        // below.
        summed = i;
        lblDuracionTotal->setText(SegToMin(total));
        lblCantDeTemas->setText(QString::number(i));

        // The Cancel click comes in here; so may anything else, down to the window's end.
        QCoreApplication::processEvents();
        if (!alive)
            return;
        // The program is to end: measuring on would keep it running until the last row.
        if (ProgramExit::ending())
            break;
    }

    // For these transition types, each of the summed-1 joins takes off one TransitionTime: 4 rows
    // with a time of 5 take off 15.
    if ((TransitionType == 0 || TransitionType == 1 || TransitionType == 3) && summed >= 1)
        total -= double(summed - 1) * double(TransitionTime);
    lblDuracionTotal->setText(SegToMin(total));
    lblCantDeTemas->setText(QString::number(summed));

    // Reset after a full, cancelled or ending run, but skipped if the window is gone.
    calculationRunning = 0;
    calculationCancelled = 0;
    cmdCalculate->setText(QStringLiteral("Calculate Total"));
    setTotalsBackground(false);
}
