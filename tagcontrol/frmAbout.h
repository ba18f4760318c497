#pragma once

#include "TagsmithExport.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace tagsmith {

// The control's About box: names the control and its maker and links to the maker's web page
// and mail address. Built anew for every showing.
class TAGSMITH_EXPORT frmAbout : public QDialog
{
    Q_OBJECT

public:
    static const QString WebAddress;
    static const QString MailAddress;

    explicit frmAbout(QWidget *parent = nullptr);

    QLabel *picIcon;
    QLabel *Picture1;
    QLabel *Picture2;
    QLabel *lblDescription;
    QLabel *Label1;
    QPushButton *cmdOK;
    QPushButton *Command1;
    QPushButton *Command2;

    void cmdOK_Click();
    void Command1_Click();
    void Command2_Click();
};

} // namespace tagsmith
