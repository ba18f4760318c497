/*
 * A read-only plain-text view. Its text can be selected by mouse or keyboard but never edited, and
 * it keeps no undo history.
 */
#include "tools/AnswerBrowser.h"

AnswerBrowser::AnswerBrowser(QWidget *parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void AnswerBrowser::showAnswer(const QString &text)
{
    setPlainText(text);
}
