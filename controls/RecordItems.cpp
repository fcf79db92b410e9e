/*
 * Three overloads walk the rows of a list, a tree or a table and compare the pointer in the given
 * role with the record's address. The record itself is never read. Each returns 0 for a null
 * widget or record.
 */
#include "controls/RecordItems.h"

#include <QListWidget>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace
{
// A role without a pointer reads as null, so a null record must not match, or each such row would
// count as a hit.
bool holds(const QVariant &v, const void *record)
{
    return record && v.value<void *>() == record;
}
} // namespace

int ForgetRecordInItems(QListWidget *list, int role, const void *record)
{
    if (!list || !record) return 0;
    const QSignalBlocker block(list);
    int n = 0;
    for (int i = 0; i < list->count(); ++i)
        if (QListWidgetItem *item = list->item(i); holds(item->data(role), record)) {
            item->setData(role, QVariant::fromValue<void *>(nullptr));
            item->setHidden(true);
            ++n;
        }
    return n;
}

int ForgetRecordInItems(QTreeWidget *tree, int column, int role, const void *record)
{
    if (!tree || !record) return 0;
    const QSignalBlocker block(tree);
    int n = 0;
    // The iterator goes through child items too, at any depth.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (holds((*it)->data(column, role), record)) {
            (*it)->setData(column, role, QVariant::fromValue<void *>(nullptr));
            (*it)->setHidden(true);
            ++n;
        }
    return n;
}

int ForgetRecordInItems(QTableWidget *table, int column, int role, const void *record)
{
    if (!table || !record) return 0;
    const QSignalBlocker block(table);
    int n = 0;
    // A cell without an item gives null and its row is passed over. Hiding keeps the row numbers,
    // so the loop need not step back.
    for (int r = 0; r < table->rowCount(); ++r)
        if (QTableWidgetItem *item = table->item(r, column); item && holds(item->data(role), record)) {
            item->setData(role, QVariant::fromValue<void *>(nullptr));
            table->setRowHidden(r, true);
            ++n;
        }
    return n;
}
