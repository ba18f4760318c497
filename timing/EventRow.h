#pragma once

#include <QString>
#include <QTreeWidgetItem>

#include <array>

// One row of the timing window's event list. The four texts live in the row itself rather
// than in the item's general per-column store, so that a list of thousands of events is
// built and emptied quickly; they are read and changed through text()/setText() (data() and
// setData()) like those of any other item, and a change repaints the row.
class EventRow : public QTreeWidgetItem
{
public:
    static constexpr int TextColumns = 4;

    EventRow(QString time, QString path, QString target, QString key);

    QVariant data(int column, int role) const override;
    void setData(int column, int role, const QVariant &value) override;
    QTreeWidgetItem *clone() const override;

private:
    std::array<QString, TextColumns> m_texts;
};
