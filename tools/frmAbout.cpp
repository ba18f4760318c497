#include "tools/frmAbout.h"

#include "app/Forms.h"
#include "platform/shell/Shell.h"
#include "platform/shell/Twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <cmath>

using tunora::twipsRect;
using tunora::twipsToPixels;

namespace tunora {

QString versionNumberText(const VersionParts &version)
{
    return QString::number(version.major) + QLatin1Char('.') + QString::number(version.minor) +
           QString::number(version.revision);
}

int centredOffset(double screenSize, double windowSize)
{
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
    frmAbout &box = forms().about();
    box.show();
    box.raise();
    box.activateWindow();
}

} // namespace tunora

namespace {
constexpr int kTwipsPerPixel = 15;

void makeLink(QLabel *label, const QString &tip)
{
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

    Label2->installEventFilter(this);
    Label5->installEventFilter(this);
    connect(cmdOk, &QPushButton::clicked, this, [this] { cmdOk_Click(); });
}

frmAbout::~frmAbout() = default;

void frmAbout::Form_Load()
{
    const QString number = tunora::versionNumberText(App);
    lblVersion->setText(QStringLiteral("Version ") + number);
    Label1->setText(QStringLiteral("tunora Broadcast ") + number);

    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->geometry();
    // The outer size: frame and title bar included once the window has them.
    const QRect frame = frameGeometry();
    const int top =
        tunora::centredOffset(available.height() * kTwipsPerPixel, frame.height() * kTwipsPerPixel);
    const int left =
        tunora::centredOffset(available.width() * kTwipsPerPixel, frame.width() * kTwipsPerPixel);
    move(available.left() + twipsToPixels(left), available.top() + twipsToPixels(top));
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
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == Label2)
            Label2_Click();
        else if (watched == Label5)
            Label5_Click();
    }
    return QDialog::eventFilter(watched, event);
}

void frmAbout::closeEvent(QCloseEvent *event)
{
    event->accept();
    if (Forms *windows = Forms::current())
        windows->unloadAbout(this);
}
