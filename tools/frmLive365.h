#pragma once

#include "platform/web/HttpGet.h"
#include "tools/NameBox.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

class AnswerBrowser;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The now-playing window: offers the song the music window has just loaded to the
// internet-radio service while its send switch is on, and shows the service's answer.
// Closing it only hides it; nothing of it is stored.
class frmLive365 : public QWidget
{
    Q_OBJECT
public:
    explicit frmLive365(QWidget *parent = nullptr);
    ~frmLive365() override;

    QLabel *Label1 = nullptr;
    std::array<QLabel *, 8> Label2{};
    QLineEdit *txtUserName = nullptr;
    QLineEdit *txtPassword = nullptr;
    NameBox *txtTitle = nullptr;
    QLineEdit *txtArtist = nullptr;
    QLineEdit *txtAlbum = nullptr;
    NameBox *txtFilename = nullptr;
    QLineEdit *txtSeconds = nullptr;
    QCheckBox *chkSend = nullptr;
    AnswerBrowser *WebBrowser1 = nullptr;
    QPushButton *cmdSendId3Tags = nullptr;
    // Shown only when the service's address is plain http.
    QLabel *lblUnencrypted = nullptr;

    void chkSend_Click();
    void cmdSendId3Tags_Click();
    void Form_Unload(int16_t &Cancel);

    // The service's scheme, host and port from the settings, read when the window is
    // built; nothing when the setting is not a usable address.
    const std::optional<QUrl> &endpoint() const { return m_endpoint; }
    // The request on its way, if any.
    bool isSending() const { return m_pending != nullptr; }
    // The whole of one request, from the connection to the answer's last byte, redirects
    // included; the answer then shows that none came. Tests shorten it.
    std::chrono::milliseconds transferDeadline{15000};

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void dropPending();
    void answerArrived(HttpGet *request);
    void showFailure(const QString &text);

    std::optional<QUrl> m_endpoint;
    QPointer<HttpGet> m_pending;
};
