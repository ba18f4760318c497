#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

namespace tunora {

struct VersionParts
{
    int major = 0;
    int minor = 0;
    int revision = 0;
};

// The version block of this program.
inline constexpr VersionParts kProgramVersion{3, 7, 0};

// Major, ".", then minor and revision written one after the other: 3, 7, 0 give "3.70".
QString versionNumberText(const VersionParts &version);

// The top (or left) that centres a window on the screen, both sizes in twips: the
// difference rounded to a whole number, halves to even, then halved toward zero.
int centredOffset(double screenSize, double windowSize);

// The maker's contact mail, web address and the author credit.
QString contactMail();
QString webAddress();
QString authorCredit();

// Shows the one About box, modeless and without an owner; builds it when none is open.
void showAboutBox();

} // namespace tunora

// The About box: the product, its version and two links. Its OK closes it for good.
class frmAbout : public QDialog
{
    Q_OBJECT
public:
    explicit frmAbout(QWidget *parent = nullptr);
    ~frmAbout() override;

    QLabel *picIcon = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *lblVersion = nullptr;
    QLabel *lblDescription = nullptr;
    QLabel *lblTitle = nullptr;
    QLabel *Label2 = nullptr; // mail link
    QLabel *Label5 = nullptr; // web link
    QPushButton *cmdOk = nullptr;

    // The version the captions are built from; the program's own unless a test sets another
    // before Form_Load.
    tunora::VersionParts App = tunora::kProgramVersion;

    void Form_Load();
    void cmdOk_Click();
    void Label2_Click();
    void Label5_Click();

    // Escape closes it for good, as OK does.
    void reject() override { close(); }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Centres the window on its screen by its outer size, frame and title bar included.
    void centreOnScreen();

    QLabel *m_pressedLink = nullptr;
};
