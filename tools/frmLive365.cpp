/*
 * Builds the now-playing window and sends the song fields typed or loaded into it to the service
 * as one HTTP GET, then shows the service's answer, or a failure message, in the answer browser.
 * The constructor lays the widgets out in twips and reads the service address from the settings
 * once. The send switch enables the Send button. Send drops any request still on its way, gathers
 * the fields and starts an HttpGet kept in m_pending. answerArrived acts only on the request still
 * pending and turns its outcome into text that names only the host and the status. Closing only
 * hides the window unless the program is ending.
 */
#include "tools/frmLive365.h"

#include "app/ProgramExit.h"
#include "decks/WrappingPushButton.h"
#include "platform/settingsstore/SettingsStore.h"
#include "platform/shell/Twips.h"
#include "platform/web/AnswerText.h"
#include "platform/web/HttpGet.h"
#include "tools/AnswerBrowser.h"
#include "tools/NowPlayingRequest.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaEnum>
#include <QNetworkProxy>
#include <QPushButton>

using tunora::twipsRect;

namespace {

// Client area in twips. A warning strip of kWarningHeight is added below it only when the endpoint
// is plain http.
constexpr int kInnerWidth = 4155;
constexpr int kInnerHeight = 3735;
constexpr int kWarningHeight = 255;
// The service's answer page is a line or two. A peer that sends more is cut off here, and
// headers longer than any real server's are refused: whatever a peer sends, what is kept
// of it stays this small.
constexpr HttpAnswer::Limits kAnswerLimits{16 * 1024, 8 * 1024};

// Colours are written as 0x00BBGGRR.
QColor bgr(uint32_t value)
{
    // Example: 0x0000C0 gives red 0xC0, green 0 and blue 0; 0x008000 gives green 0x80 alone.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

// Setting the Window role alone does not paint a label's background; auto-fill makes the palette
// colour show.
void colour(QWidget *widget, uint32_t background, const QColor &text = Qt::black)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, bgr(background));
    palette.setColor(QPalette::WindowText, text);
    widget->setPalette(palette);
    widget->setBackgroundRole(QPalette::Window);
    widget->setAutoFillBackground(true);
}

QLineEdit *textBox(QWidget *parent, const QString &text, int left, int top, int width)
{
    auto *box = new QLineEdit(text, parent);
    // Text boxes share a height of 285 twips, the same height the two NameBoxes are given.
    box->setGeometry(twipsRect(left, top, width, 285));
    return box;
}

// A tag field is padded with NULs to its full width; the text is what comes before them,
// as the lists show it.
QString textToFirstNul(const QString &text)
{
    // Text without a NUL comes back whole; text that starts with a NUL gives an empty string.
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

// A name from the peer, cut to a short run of the characters names are made of.
QString tokenOf(QByteArrayView value)
{
    QString token;
    for (const char c : value) {
        // At most 24 characters are kept. Other bytes are skipped rather than replaced, so "gz ip"
        // gives "gzip" and a header of only spaces gives "".
        if (token.size() == 24)
            break;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '+')
            token += QLatin1Char(c);
    }
    return token;
}

QString badAnswerText(const QString &host, const HttpAnswer &answer)
{
    // Faults without a message of their own, None included, fall through to the general "no
    // readable answer" text.
    switch (answer.fault()) {
    case HttpAnswer::Fault::HeadTooLong:
        return QStringLiteral("%1 sent headers too long to read; the answer was not taken.")
            .arg(host);
    case HttpAnswer::Fault::ConflictingLength:
        return QStringLiteral("%1 gave the answer two different lengths; it was not taken.")
            .arg(host);
    case HttpAnswer::Fault::UnreadableCoding:
        return QStringLiteral("%1 sent the answer in a transfer coding that is not read here "
                              "(%2); it was not taken.")
            .arg(host, tokenOf(answer.header("Transfer-Encoding")));
    case HttpAnswer::Fault::UnaskedEncoding:
        return QStringLiteral("%1 sent the answer encoded (%2), which was not asked for; it is "
                              "not shown.")
            .arg(host, tokenOf(answer.header("Content-Encoding")));
    case HttpAnswer::Fault::None:
    case HttpAnswer::Fault::NotHttp:
    case HttpAnswer::Fault::BadLength:
    case HttpAnswer::Fault::EndedEarly:
        break;
    }
    return QStringLiteral("%1 sent no readable answer.").arg(host);
}

// Where a refused redirect pointed, told without its path or query, which may hold anything.
QString refusedPlace(const QUrl &address, const QUrl &from)
{
    const QString scheme = address.scheme();
    if (!address.isValid())
        return QStringLiteral("an address that cannot be read");
    if (scheme != u"http" && scheme != u"https")
        return QStringLiteral("a %1: address").arg(tokenOf(scheme.toLatin1()));
    if (address.host().isEmpty())
        return QStringLiteral("an address without a host");
    // QUrl::port() is -1 when no port is written, so only an explicit port 0 lands here.
    if (address.port() == 0)
        return QStringLiteral("port 0 of %1").arg(address.host());
    if (from.scheme() == u"https")
        return QStringLiteral("a plain http address after https");
    return QStringLiteral("an address that cannot be used");
}

} // namespace

frmLive365::frmLive365(QWidget *parent) : QWidget(parent, Qt::Tool)
{
    // A fixed frame with a close button only; as a tool window it stays out of the taskbar.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("id3Tag Live365"));
    colour(this, 0x404040, Qt::white);

    Label1 = new QLabel(QStringLiteral("Send your PlayingNow information to Live365"), this);
    Label1->setGeometry(twipsRect(0, 0, 4215, 255));
    Label1->setAlignment(Qt::AlignCenter);

    struct LabelDesign
    {
        const char *text;
        int left, top, width, height;
    };
    // Each row holds left, top, width and height in twips. The 8 rows match Label2's 8 slots,
    // whose size bounds the loop below.
    static const LabelDesign labels[8] = {
        {"Live365 Username", 240, 360, 1815, 255},
        {"Live365 Password", 2160, 360, 1815, 255},
        {"Title", 120, 1080, 855, 255},
        {"Artist", 120, 1440, 855, 255},
        {"Album", 120, 1800, 855, 255},
        {"Duration in seconds", 120, 2520, 1815, 255},
        {"Filename", 120, 2160, 855, 255},
        {"Response from Live 365 server", 0, 2880, 1215, 735},
    };
    for (size_t i = 0; i < Label2.size(); ++i) {
        const LabelDesign &d = labels[i];
        Label2[i] = new QLabel(QString::fromLatin1(d.text), this);
        Label2[i]->setGeometry(twipsRect(d.left, d.top, d.width, d.height));
        Label2[i]->setWordWrap(true);
        Label2[i]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }

    txtUserName = textBox(this, QStringLiteral("Live365UserName"), 240, 600, 1815);
    // The password is typed anew every run: the box starts empty and its design text is
    // only a hint.
    txtPassword = textBox(this, QString(), 2160, 600, 1815);
    txtPassword->setPlaceholderText(QStringLiteral("Live365Password"));
    txtPassword->setEchoMode(QLineEdit::Password);
    txtPassword->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    // The title of a song without a tag, and the file name, are a file's name: shown as the
    // lists show it, sent as its bytes.
    txtTitle = new NameBox(QStringLiteral("Title"), this);
    txtTitle->setGeometry(twipsRect(960, 1080, 3015, 285));
    txtArtist = textBox(this, QStringLiteral("Artist"), 960, 1440, 3015);
    txtAlbum = textBox(this, QStringLiteral("Album"), 960, 1800, 3015);
    txtFilename = new NameBox(QStringLiteral("filename"), this);
    txtFilename->setGeometry(twipsRect(960, 2160, 3015, 285));
    txtSeconds = textBox(this, QStringLiteral("60"), 1920, 2520, 855);

    QFont bold = font();
    bold.setBold(true);
    chkSend = new QCheckBox(QStringLiteral("Disabled"), this);
    chkSend->setGeometry(twipsRect(2880, 2520, 1095, 495));
    chkSend->setFont(bold);
    chkSend->setToolTip(QStringLiteral("Enable sending while you broadcast on Live365"));
    colour(chkSend, 0x008000);

    WebBrowser1 = new AnswerBrowser(this);
    WebBrowser1->setGeometry(twipsRect(1320, 2880, 1455, 735));

    cmdSendId3Tags = new QPushButton(QStringLiteral("Send"), this);
    cmdSendId3Tags->setGeometry(twipsRect(2880, 3120, 1095, 525));
    cmdSendId3Tags->setFont(bold);
    cmdSendId3Tags->setEnabled(false);
    setButtonFace(*cmdSendId3Tags, bgr(0x808080));

    // Read only here, so a later change to the setting reaches only a newly built window. An
    // address parseEndpoint rejects leaves m_endpoint empty, and Send then reports it instead of
    // sending.
    m_endpoint = tunora::parseEndpoint(tunora::GetSetting(
        QStringLiteral("Tunora Broadcast"), QStringLiteral("Live365"), QStringLiteral("Endpoint"),
        QStringLiteral("https://www.live365.example")));
    const bool plain = m_endpoint && m_endpoint->scheme() == u"http";
    lblUnencrypted =
        new QLabel(QStringLiteral("Plain http: the password travels unencrypted"), this);
    lblUnencrypted->setGeometry(twipsRect(0, kInnerHeight, kInnerWidth, kWarningHeight));
    lblUnencrypted->setAlignment(Qt::AlignCenter);
    colour(lblUnencrypted, 0x0000C0, Qt::white);
    lblUnencrypted->setVisible(plain);
    // With the warning shown, the height is 3735 + 255 = 3990 twips; otherwise it stays 3735.
    setFixedSize(twipsRect(0, 0, kInnerWidth, kInnerHeight + (plain ? kWarningHeight : 0)).size());

    // The switch's text and colour follow its check state, and Send is enabled only while it is
    // on.
    connect(chkSend, &QCheckBox::toggled, this, [this] { chkSend_Click(); });
    connect(cmdSendId3Tags, &QPushButton::clicked, this, [this] { cmdSendId3Tags_Click(); });
}

frmLive365::~frmLive365()
{
    // Disconnects and aborts a request still on its way, so its finished signal cannot call back
    // into a destroyed window.
    dropPending();
}

void frmLive365::chkSend_Click()
{
    const bool on = chkSend->isChecked();
    chkSend->setText(on ? QStringLiteral("Enabled") : QStringLiteral("Disabled"));
    cmdSendId3Tags->setEnabled(on);
    colour(chkSend, on ? 0x00FF00 : 0x008000);
}

void frmLive365::cmdSendId3Tags_Click()
{
    // A direct call while the switch is off sends nothing, even though the button is disabled
    // then.
    if (!chkSend->isChecked())
        return;
    // A new song replaces a request still on its way.
    dropPending();
    if (!m_endpoint) {
        showFailure(QStringLiteral("The Live365 address in the settings is not usable; "
                                   "nothing was sent."));
        return;
    }
    tunora::NowPlayingFields fields;
    // Each field is cut at its first NUL, so padded tag text goes out as the lists show it.
    fields.pass = textToFirstNul(txtPassword->text());
    fields.handle = textToFirstNul(txtUserName->text());
    fields.title = textToFirstNul(txtTitle->name());
    fields.artist = textToFirstNul(txtArtist->text());
    fields.album = textToFirstNul(txtAlbum->text());
    fields.seconds = textToFirstNul(txtSeconds->text());
    fields.fileName = textToFirstNul(txtFilename->name());

    // The address holds the password: it goes nowhere but to the service, and is never
    // stored or shown.
    auto *request = new HttpGet(tunora::nowPlayingUrl(*m_endpoint, fields), transferDeadline,
                                kAnswerLimits, this);
    // m_pending is a QPointer, so it reads null if the request is deleted before it finishes.
    m_pending = request;
    // The request is captured so that answerArrived can tell a superseded request from the current
    // one.
    connect(request, &HttpGet::finished, this, [this, request] { answerArrived(request); });
}

void frmLive365::dropPending()
{
    if (HttpGet *request = m_pending) {
        m_pending = nullptr;
        // Disconnecting before abort keeps any finished signal the abort raises from reaching
        // answerArrived.
        request->disconnect(this);
        request->abort();
        request->deleteLater();
    }
}

void frmLive365::answerArrived(HttpGet *request)
{
    // Every finished request is deleted later, current or stale. A stale one, already replaced by
    // a newer send, shows nothing.
    request->deleteLater();
    if (request != m_pending)
        return;
    m_pending = nullptr;

    // Only the host and the status are ever shown: the address carries the password.
    const QString host = m_endpoint ? m_endpoint->host() : QString();
    const HttpAnswer &answer = request->answer();
    switch (request->outcome()) {
    // Pending and Answered go on to read the answer below. Every other outcome shows its own
    // failure and returns.
    case HttpGet::Outcome::Pending:
    case HttpGet::Outcome::Answered:
        break;
    case HttpGet::Outcome::TimedOut:
        showFailure(QStringLiteral("No answer from %1 within %2 seconds.")
                        .arg(host)
                        .arg(std::chrono::duration<double>(transferDeadline).count()));
        return;
    case HttpGet::Outcome::NoConnection: {
        // valueToKey gives null for a value without a name, and then "error" is shown.
        const char *name =
            QMetaEnum::fromType<QAbstractSocket::SocketError>().valueToKey(request->socketError());
        const QNetworkProxy &proxy = request->proxy();
        // Example: "No answer from host through the proxy p:8080 (HostNotFoundError)." Without a
        // proxy, the middle part is empty.
        showFailure(QStringLiteral("No answer from %1%2 (%3).")
                        .arg(host,
                             proxy.type() == QNetworkProxy::NoProxy
                                 ? QString()
                                 : QStringLiteral(" through the proxy %1:%2")
                                       .arg(proxy.hostName())
                                       .arg(proxy.port()),
                             QString::fromLatin1(name ? name : "error")));
        return;
    }
    case HttpGet::Outcome::BadAnswer:
        showFailure(badAnswerText(host, answer));
        return;
    case HttpGet::Outcome::TooManyRedirects:
        showFailure(QStringLiteral("%1 sent the request on too many times.").arg(host));
        return;
    case HttpGet::Outcome::AddressRefused:
        showFailure(
            QStringLiteral("%1 sent the request on to %2, which is not followed.")
                .arg(host, refusedPlace(request->refusedAddress(), request->refusedFrom())));
        return;
    }
    const QString text = tunora::answerText(answer.body(), answer.header("Content-Type"));
    // With the 16 KiB body limit this reads "longer than 16 KiB", followed by whatever text the
    // kept start yields.
    if (answer.bodyCut()) {
        showFailure(QStringLiteral("The answer was longer than %1 KiB; only its start is shown.")
                        .arg(kAnswerLimits.body / 1024) +
                    (text.isEmpty() ? QString() : QLatin1Char('\n') + text));
        return;
    }
    // An empty text with a status of 300 or more gives the bare status. Below 300, the message
    // adds that there was nothing to show.
    if (text.isEmpty()) {
        showFailure(
            answer.status() >= 300
                ? QStringLiteral("%1 answered with status %2.").arg(host).arg(answer.status())
                : QStringLiteral("%1 answered with status %2 and nothing to show.")
                      .arg(host)
                      .arg(answer.status()));
        return;
    }
    WebBrowser1->showAnswer(text);
}

void frmLive365::showFailure(const QString &text)
{
    WebBrowser1->showAnswer(text);
}

void frmLive365::Form_Unload(int16_t &Cancel)
{
    // Cancel set to 1 turns the close into a hide, so the typed fields and the switch survive
    // until the window is shown again.
    Cancel = 1;
    hide();
}

void frmLive365::closeEvent(QCloseEvent *event)
{
    // While the program is ending, the close is accepted so that the window can go.
    if (ProgramExit::ending()) {
        event->accept();
        return;
    }
    int16_t Cancel = 0;
    Form_Unload(Cancel);
    // Form_Unload always sets Cancel to 1, so outside program exit the close event is ignored.
    event->setAccepted(Cancel == 0);
}
