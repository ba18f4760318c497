#pragma once

#include <QString>
#include <QTreeWidgetItem>

#include <array>
#include <cstddef>
#include <utility>

// A list row whose first N texts live in the row itself rather than in the item's general
// per-column store, so that a list of thousands of rows is built and emptied quickly and
// keeps little memory. The texts are read and changed through text()/setText() (data() and
// setData()) like those of any other item, and a change repaints the row. Row is the class
// that derives from this one; clone() copies it.
template <class Row, int N> class TextColumnsRow : public QTreeWidgetItem
{
public:
    static constexpr int TextColumns = N;

    QVariant data(int column, int role) const override
    {
        if (isText(column, role))
            return m_texts[std::size_t(column)];
        return QTreeWidgetItem::data(column, role);
    }

    void setData(int column, int role, const QVariant &value) override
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

    QTreeWidgetItem *clone() const override
    {
        // The rows have no children; the copy takes the texts, the flags and any other data.
        return new Row(static_cast<const Row &>(*this));
    }

protected:
    explicit TextColumnsRow(std::array<QString, N> texts)
        : QTreeWidgetItem(shape()), m_texts(std::move(texts))
    {
    }

private:
    static bool isText(int column, int role)
    {
        return (role == Qt::DisplayRole || role == Qt::EditRole) && column >= 0 && column < N;
    }

    // An empty row of N columns. Every row starts as a copy of it, which shares its storage,
    // so that the row counts N columns (and a change of one text repaints all of them)
    // without a store of its own.
    static const QTreeWidgetItem &shape()
    {
        static const QTreeWidgetItem empty = [] {
            QTreeWidgetItem item;
            item.setText(N - 1, QString());
            return item;
        }();
        return empty;
    }

    std::array<QString, N> m_texts;
};
