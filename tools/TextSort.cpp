#include "tools/TextSort.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QItemSelectionModel>
#include <QLocale>
#include <QSet>
#include <QTreeWidget>

#include <algorithm>
#include <vector>

namespace tunora {

namespace {

QLocale collationLocale()
{
    // The C locale, which a session without a language has, orders by code point: every
    // capital before every small letter. The list control puts letters first in any locale,
    // so there the common order of Unicode is taken, the one English uses unchanged.
    const QLocale user;
    return user.language() == QLocale::C ? QLocale(QLocale::English) : user;
}

} // namespace

void sortRowsByText(QTreeWidget &list, int column, Qt::SortOrder order)
{
    const int count = list.topLevelItemCount();
    if (count < 2)
        return;
    QCollator collator{collationLocale()};
    collator.setCaseSensitivity(Qt::CaseSensitive);
    collator.setNumericMode(false);
    collator.setIgnorePunctuation(false);

    struct Row
    {
        QCollatorSortKey key;
        QTreeWidgetItem *item;
    };
    std::vector<Row> rows;
    rows.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem *item = list.topLevelItem(i);
        const QString text = item->text(column);
        const qsizetype nul = text.indexOf(QChar(0));
        rows.push_back({collator.sortKey(nul < 0 ? text : text.left(nul)), item});
    }
    const bool ascending = order == Qt::AscendingOrder;
    std::stable_sort(rows.begin(), rows.end(), [ascending](const Row &a, const Row &b) {
        const int c = a.key.compare(b.key);
        return ascending ? c < 0 : c > 0;
    });

    const QList<QTreeWidgetItem *> wasSelected = list.selectedItems();
    const QSet<QTreeWidgetItem *> selected(wasSelected.cbegin(), wasSelected.cend());
    QTreeWidgetItem *current = list.currentItem();
    const int currentColumn = list.currentColumn();
    QList<QTreeWidgetItem *> sorted;
    sorted.reserve(count);
    for (const Row &row : rows)
        sorted << row.item;
    // Taken out and put back in the new order; the view then knows nothing of the old rows'
    // selection, so it is given back, in one step: row by row would take time growing with
    // the square of the rows.
    list.invisibleRootItem()->takeChildren();
    list.addTopLevelItems(sorted);
    if (current)
        list.setCurrentItem(current, currentColumn, QItemSelectionModel::NoUpdate);
    QItemSelection selection;
    const QAbstractItemModel *model = list.model();
    // Whole rows, as the list selects them; spelt out, as the selection model's own widening
    // of every range to its row takes time growing with the square of the ranges.
    const int columns = std::max(1, list.columnCount());
    for (int first = 0; first < count; ++first) {
        if (!selected.contains(sorted[first]))
            continue;
        int last = first;
        while (last + 1 < count && selected.contains(sorted[last + 1]))
            ++last;
        selection.select(model->index(first, 0), model->index(last, columns - 1));
        first = last;
    }
    if (!selection.isEmpty())
        list.selectionModel()->select(selection, QItemSelectionModel::Select);
}

} // namespace tunora
