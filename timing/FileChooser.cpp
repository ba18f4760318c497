/*
 * Shows a Qt file dialog for an open or save request, unless a handler installed through
 * setFileChooserHandler answers instead. The handler lives in one function-local static that both
 * functions share.
 */
#include "timing/FileChooser.h"

#include <QFileDialog>

namespace {
FileChooserHandler &handlerRef()
{
    static FileChooserHandler handler;
    return handler;
}
} // namespace

QString chooseFile(QWidget *parent, const FileRequest &request)
{
    // An empty std::function tests false, so the dialog runs until a non-empty handler is set, and
    // setting an empty one brings the dialog back.
    if (const FileChooserHandler &handler = handlerRef())
        return handler(request);
    QFileDialog dialog(parent);
    dialog.setNameFilter(request.filter);
    dialog.setFileMode(request.kind == FileRequest::Open ? QFileDialog::ExistingFile
                                                         : QFileDialog::AnyFile);
    dialog.setAcceptMode(request.kind == FileRequest::Open ? QFileDialog::AcceptOpen
                                                           : QFileDialog::AcceptSave);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

void setFileChooserHandler(FileChooserHandler handler)
{
    handlerRef() = std::move(handler);
}
