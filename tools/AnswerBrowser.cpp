#include "tools/AnswerBrowser.h"

#include <QTextDocument>

namespace {
// The document itself would read a local file that the browser refused to load.
class ClosedDocument : public QTextDocument
{
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int, const QUrl &) override { return QVariant(); }
};
} // namespace

AnswerBrowser::AnswerBrowser(QWidget *parent) : QTextBrowser(parent)
{
    setDocument(new ClosedDocument(this));
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
}

QVariant AnswerBrowser::loadResource(int, const QUrl &)
{
    return QVariant();
}
