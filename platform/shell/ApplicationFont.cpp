/*
 * Builds the program's default font: the first installed family from a fixed list, matched without
 * regard to case, with a sans-serif hint at 8.25 points. setApplicationFont installs it for every
 * widget.
 */
#include "platform/shell/ApplicationFont.h"

#include <QApplication>
#include <QFontDatabase>
#include <QStringList>

namespace tunora {

QFont applicationFont()
{
    QFont font = QApplication::font();
    const QStringList installed = QFontDatabase::families();
    for (const char *family :
         {"Liberation Sans", "Arimo", "Arial", "Nimbus Sans", "Nimbus Sans L"}) {
        const QString name = QString::fromLatin1(family);
        if (installed.contains(name, Qt::CaseInsensitive)) {
            font.setFamily(name);
            break;
        }
    }
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.25);
    return font;
}

void setApplicationFont()
{
    QApplication::setFont(applicationFont());
}

} // namespace tunora
