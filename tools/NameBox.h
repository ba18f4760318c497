#pragma once

#include <QLineEdit>
#include <QString>

#include <optional>

// A text box that shows a file name as the lists show it, each byte that is not UTF-8 as its
// Windows-1252 character, and gives the name back with those bytes as they were, until the
// box's text is changed by other means.
class NameBox : public QLineEdit
{
    Q_OBJECT
public:
    explicit NameBox(const QString &text, QWidget *parent = nullptr);

    // Shows the name (its bytes kept as platform/files keeps them).
    void setName(const QString &name);
    // The name last set, while the box still shows it; else the box's text.
    QString name() const;

private:
    std::optional<QString> m_name;
    bool m_showingName = false;
};
