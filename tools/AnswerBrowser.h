#pragma once

#include <QTextBrowser>

// Shows a page that came from outside: it runs no scripts, opens no link it is clicked on
// and fetches nothing the page names (images, style sheets, local files).
class AnswerBrowser : public QTextBrowser
{
    Q_OBJECT
public:
    explicit AnswerBrowser(QWidget *parent = nullptr);

    QVariant loadResource(int type, const QUrl &name) override;
};
