#pragma once

#include <QByteArray>
#include <QPlainTextEdit>
#include <QString>

namespace tunora {

// The text a page from outside says, as our own code reads it: the body decoded by the
// charset its type names (or its HTML declares, or UTF-8), and for HTML the text between
// the tags with its character references resolved, blocks and line breaks as line ends,
// scripts, styles and the head left out. One pass over the bytes; nothing the page names is
// ever fetched or opened.
QString answerText(const QByteArray &body, const QByteArray &contentType);

} // namespace tunora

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
