/*
 * Builds the about box and the small helpers it uses: version text, centring arithmetic and the
 * contact texts. The constructor lays out fixed-size controls measured in twips. Form_Load fills
 * in the version and centres the box, once right away and again after the window manager has
 * framed it. The two link labels give no click signal of their own, so the dialog filters their
 * mouse events and opens the mail or web address only on a full left click. Closing the box hands
 * it to Forms to unload.
 */
#include "tools/frmAbout.h"

#include "app/Forms.h"
#include "platform/shell/Shell.h"
#include "platform/shell/Twips.h"
#include "platform/shell/WindowPlacement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QWindow>

#include <cmath>

using tunora::kTwipsPerPixel;
using tunora::twipsRect;
using tunora::twipsToPixels;

namespace tunora {

QString versionNumberText(const VersionParts &version)
{
    // Puts a dot between major and minor and appends the revision straight after, so major 2,
    // minor 1, revision 5 gives "2.15".
    return QString::number(version.major) + QLatin1Char('.') + QString::number(version.minor) +
           QString::number(version.revision);
}

int centredOffset(double screenSize, double windowSize)
{
    // Rounds the difference before halving, and the halving truncates toward zero: 1000.6 and 400
    // give 601 / 2 = 300, while a window larger than the screen gives a negative offset such as -3
    // / 2 = -1.
    return static_cast<int>(std::nearbyint(screenSize - windowSize)) / 2;
}

QString contactMail()
{
    return QStringLiteral("info@tunorabroadcast.example");
}

QString webAddress()
{
    return QStringLiteral("www.tunorabroadcast.example");
}

QString authorCredit()
{
    return QStringLiteral("By the Tunora Broadcast team, team@tunorabroadcast.example");
}

void showAboutBox()
{
    // Raising and activating brings the box to the front even when it was already shown behind
    // other windows.
    frmAbout &box = forms().about();
    box.show();
    box.raise();
    box.activateWindow();
}

} // namespace tunora

namespace {

void makeLink(QLabel *label, const QString &tip)
{
    // Styles the label as a link: underlined, pure blue, 9.75 points, with a pointing hand and a
    // tooltip. The click is handled by frmAbout::eventFilter.
    QFont font = label->font();
    font.setPointSizeF(9.75);
    font.setUnderline(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0xFF));
    label->setPalette(palette);
    label->setCursor(Qt::PointingHandCursor);
    label->setToolTip(tip);
}
} // namespace

frmAbout::frmAbout(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("TUNORA ") + tunora::contactMail());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // All sizes and positions here are given in twips and converted to pixels; the fixed size
    // keeps the laid-out controls from being stretched.
    setFixedSize(twipsToPixels(7170), twipsToPixels(2970));

    picIcon = new QLabel(this);
    picIcon->setGeometry(twipsRect(240, 240, 540, 540));
    picIcon->setPixmap(style()->standardIcon(QStyle::SP_MediaVolume).pixmap(twipsToPixels(480)));
    Label1 = new QLabel(QStringLiteral("Tunora Broadcast"), this);
    Label1->setGeometry(twipsRect(1050, 240, 5885, 300));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    lblVersion = new QLabel(QStringLiteral("Version"), this);
    lblVersion->setGeometry(twipsRect(1050, 540, 5885, 225));
    lblDescription = new QLabel(
        QStringLiteral("tunora Broadcast software play mp3 files with transitions in between "
                       "songs, and instert playlists based on time priority"),
        this);
    lblDescription->setGeometry(twipsRect(1050, 840, 5885, 570));
    lblDescription->setWordWrap(true);
    lblTitle = new QLabel(tunora::authorCredit(), this);
    lblTitle->setGeometry(twipsRect(1050, 1470, 5885, 255));
    Label2 = new QLabel(tunora::contactMail(), this);
    Label2->setGeometry(twipsRect(1050, 1830, 3600, 285));
    makeLink(Label2, QStringLiteral("Send us an email"));
    Label5 = new QLabel(tunora::webAddress(), this);
    Label5->setGeometry(twipsRect(1050, 2190, 3600, 285));
    makeLink(Label5, QStringLiteral("come to our website"));
    cmdOk = new QPushButton(QStringLiteral("OK"), this);
    cmdOk->setGeometry(twipsRect(5640, 2400, 1260, 375));
    cmdOk->setDefault(true);

    // Routes the link labels' mouse events through eventFilter, the only way their clicks are
    // seen.
    Label2->installEventFilter(this);
    Label5->installEventFilter(this);
    connect(cmdOk, &QPushButton::clicked, this, [this] { cmdOk_Click(); });
}

frmAbout::~frmAbout() = default;

void frmAbout::Form_Load()
{
    // The same version number goes into both the heading and the version line.
    const QString number = tunora::versionNumberText(App);
    lblVersion->setText(QStringLiteral("Version ") + number);
    Label1->setText(QStringLiteral("tunora Broadcast ") + number);

    centreOnScreen();
    // A window manager frames the box only once it is on the screen, and only then is its
    // outer size known for sure: centred again by it then.
    tunora::afterWindowManagerFrames({this}, this, [this] { centreOnScreen(); });
}

void frmAbout::centreOnScreen()
{
    // Uses the primary screen before the dialog sits on one; with no screen at all the box is left
    // where it is.
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Made first: where the platform frames a window as it makes it, the frame is known now.
    create();
    const QRect available = screen->geometry();
    const tunora::WindowPlace outer = tunora::windowPlace(this);
    // Screen pixels are scaled by kTwipsPerPixel to match the outer size from windowPlace, and the
    // screen's top-left corner is converted with pixelsToTwips before each offset is added.
    const int top = tunora::centredOffset(available.height() * kTwipsPerPixel, outer.height);
    const int left = tunora::centredOffset(available.width() * kTwipsPerPixel, outer.width);
    tunora::setWindowTopLeftOnScreen(this, tunora::pixelsToTwips(available.top()) + top,
                                     tunora::pixelsToTwips(available.left()) + left);
}

void frmAbout::cmdOk_Click()
{
    close();
}

void frmAbout::Label2_Click()
{
    // A mail program that cannot be started shows no message of ours.
    tunora::openUrl(QStringLiteral("mailto:") + tunora::contactMail());
}

void frmAbout::Label5_Click()
{
    tunora::openUrl(QStringLiteral("http://") + tunora::webAddress());
}

bool frmAbout::eventFilter(QObject *watched, QEvent *event)
{
    // A click: the left button pressed on a link and let go on the same link. Letting go
    // anywhere else (after dragging off it, or a press that began elsewhere) opens nothing.
    if (watched != Label2 && watched != Label5)
        return QDialog::eventFilter(watched, event);
    // Only the two mouse events below are QMouseEvents: the cast follows the type.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // Only a left press remembers the link; other buttons leave the remembered one unchanged.
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            m_pressedLink = static_cast<QLabel *>(watched);
        break;
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            const bool onLink =
                m_pressedLink == watched &&
                static_cast<QLabel *>(watched)->rect().contains(mouse->position().toPoint());
            // Cleared on every left release, so a later release without its own press opens
            // nothing.
            m_pressedLink = nullptr;
            if (onLink && watched == Label2)
                Label2_Click();
            else if (onLink && watched == Label5)
                Label5_Click();
        }
        break;
    }
    default:
        break;
    }
    // Nothing is swallowed: the labels still receive every event after the check.
    return QDialog::eventFilter(watched, event);
}

void frmAbout::closeEvent(QCloseEvent *event)
{
    // Accepting lets the box close; Forms, when one exists, is then told to unload this instance.
    event->accept();
    if (Forms *windows = Forms::current())
        windows->unloadAbout(this);
}
