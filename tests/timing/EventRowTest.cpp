#include "timing/EventRow.h"

#include <QSignalSpy>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace {

constexpr int kColumns = EventRow::TextColumns;

const QStringList firstTexts[] = {
    {"12:00:00 PM", "/a.m3u", "Ads", "12:00:00"},
    {"soon", "/b.m3u", "Music", ""},
};

// The same random changes made to two event rows and to two plain items with the same
// texts, each pair in a list of its own: every text and every other value reads alike, a
// change reaches the views exactly when the plain item tells them of one, and a change to
// one row leaves the other alone (the rows start out sharing one store).
TEST(EventRow, ReadsAndChangesAsAPlainItemDoes)
{
    QTreeWidget plainList;
    QTreeWidget rowList;
    plainList.setColumnCount(kColumns);
    rowList.setColumnCount(kColumns);
    QTreeWidgetItem *plain[2];
    QTreeWidgetItem *rows[2];
    for (int i = 0; i < 2; ++i) {
        const QStringList &texts = firstTexts[i];
        plain[i] = new QTreeWidgetItem(texts);
        rows[i] = new EventRow(texts[0], texts[1], texts[2], texts[3]);
        plainList.addTopLevelItem(plain[i]);
        rowList.addTopLevelItem(rows[i]);
        EXPECT_EQ(rows[i]->columnCount(), kColumns);
    }
    QSignalSpy plainChanges(plainList.model(), &QAbstractItemModel::dataChanged);
    QSignalSpy rowChanges(rowList.model(), &QAbstractItemModel::dataChanged);

    const QString values[] = {"", "12:00:00", "01:00:00 AM", "/b.m3u", "Music", "Ads"};
    std::mt19937 random(4242);
    for (int step = 0; step < 600; ++step) {
        const int which = int(random() % 2);
        const int column = int(random() % kColumns);
        const QString value = values[random() % std::size(values)];
        const int role = std::array{Qt::DisplayRole, Qt::EditRole, Qt::ToolTipRole,
                                    Qt::StatusTipRole}[random() % 4];
        plain[which]->setData(column, role, value);
        rows[which]->setData(column, role, value);

        ASSERT_EQ(rowChanges.isEmpty(), plainChanges.isEmpty()) << "step " << step;
        if (!rowChanges.isEmpty()) {
            ASSERT_EQ(rowChanges.size(), 1);
            const QModelIndex from = rowChanges[0][0].value<QModelIndex>();
            const QModelIndex to = rowChanges[0][1].value<QModelIndex>();
            EXPECT_EQ(from.row(), which);
            EXPECT_EQ(to.row(), which);
            EXPECT_LE(from.column(), column);
            EXPECT_GE(to.column(), column);
        }
        rowChanges.clear();
        plainChanges.clear();

        for (int i = 0; i < 2; ++i)
            for (int c = 0; c < kColumns; ++c)
                for (int r : {Qt::DisplayRole, Qt::EditRole, Qt::ToolTipRole, Qt::StatusTipRole})
                    ASSERT_EQ(rows[i]->data(c, r), plain[i]->data(c, r))
                        << "step " << step << " row " << i << " column " << c << " role " << r;
    }
    // What the views show comes from the rows as well.
    for (int i = 0; i < 2; ++i)
        for (int c = 0; c < kColumns; ++c)
            EXPECT_EQ(rowList.model()->index(i, c).data(), plainList.model()->index(i, c).data());
}

TEST(EventRow, CloneKeepsTextsAndEveryOtherValue)
{
    EventRow row(QStringLiteral("06:30:00 AM"), QStringLiteral("/a.m3u"), QStringLiteral("Ads"),
                 QStringLiteral("06:30:00"));
    row.setToolTip(1, QStringLiteral("tip"));
    row.setFlags(Qt::ItemIsEnabled);
    const std::unique_ptr<QTreeWidgetItem> copy(row.clone());
    for (int c = 0; c < kColumns; ++c)
        EXPECT_EQ(copy->text(c), row.text(c));
    EXPECT_EQ(copy->toolTip(1), QStringLiteral("tip"));
    EXPECT_EQ(copy->flags(), Qt::ItemIsEnabled);
    copy->setText(0, QStringLiteral("changed"));
    EXPECT_EQ(row.text(0), QStringLiteral("06:30:00 AM"));
}

} // namespace
