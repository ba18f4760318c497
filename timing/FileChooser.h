#pragma once

#include <QString>

#include <functional>

class QWidget;

// The open and save dialogs of the timing windows. Tests install a handler that answers in
// place of the dialog; an empty answer means the dialog was cancelled.
struct FileRequest
{
    enum Kind
    {
        Open,
        Save
    };
    Kind kind = Open;
    QString filter;   // Qt filter text, entries joined by ";;"
    QString fileName; // proposed name
};

using FileChooserHandler = std::function<QString(const FileRequest &)>;

// Open accepts only an existing file; Save asks before replacing one. Neither adds an
// extension to the name typed.
QString chooseFile(QWidget *parent, const FileRequest &request);
void setFileChooserHandler(FileChooserHandler handler);
