/*
 * Keeps the exact name given to setName while the box shows its display form. Any other text
 * change drops it, and name() then falls back to the text.
 */
#include "tools/NameBox.h"

#include "platform/files/LocalFileName.h"

NameBox::NameBox(const QString &text, QWidget *parent) : QLineEdit(text, parent)
{
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!m_showingName)
            m_name.reset();
    });
}

void NameBox::setName(const QString &name)
{
    // The flag makes the textChanged handler ignore this setText.
    m_showingName = true;
    setText(tunora::displayFileName(name));
    m_showingName = false;
    m_name = name;
}

QString NameBox::name() const
{
    return m_name.value_or(text());
}
