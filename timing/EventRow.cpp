#include "timing/EventRow.h"

namespace {

bool isText(int column, int role)
{
    return (role == Qt::DisplayRole || role == Qt::EditRole) && column >= 0 &&
           column < EventRow::TextColumns;
}

// An empty row of four columns. Every row starts as a copy of it, which shares its storage,
// so that the row counts four columns (and a change of one text repaints all four) without
// a store of its own.
const QTreeWidgetItem &fourColumns()
{
    static const QTreeWidgetItem shape = [] {
        QTreeWidgetItem item;
        item.setText(EventRow::TextColumns - 1, QString());
        return item;
    }();
    return shape;
}

} // namespace

EventRow::EventRow(QString time, QString path, QString target, QString key)
    : QTreeWidgetItem(fourColumns()), m_texts{std::move(time), std::move(path), std::move(target),
                                              std::move(key)}
{
}

QVariant EventRow::data(int column, int role) const
{
    if (isText(column, role))
        return m_texts[std::size_t(column)];
    return QTreeWidgetItem::data(column, role);
}

void EventRow::setData(int column, int role, const QVariant &value)
{
    if (!isText(column, role)) {
        QTreeWidgetItem::setData(column, role, value);
        return;
    }
    QString text = value.toString();
    QString &held = m_texts[std::size_t(column)];
    if (text == held)
        return;
    held = std::move(text);
    emitDataChanged();
}

QTreeWidgetItem *EventRow::clone() const
{
    // The rows have no children; the copy takes the texts, the flags and any other data.
    return new EventRow(*this);
}
