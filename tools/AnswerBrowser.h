#pragma once

#include <QPlainTextEdit>
#include <QString>

// Shows the service's answer as plain text: no markup is ever interpreted, so nothing it
// names (pictures, style sheets, local files, links) is loaded or followed, and laying it
// out costs no more than the text's length.
class AnswerBrowser : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit AnswerBrowser(QWidget *parent = nullptr);

    void showAnswer(const QString &text);
};
