#pragma once

// List rows that carry a record pointer in a data role. When the record is about to
// be freed (model/RecordWatch.h) its rows lose the pointer and are hidden at once,
// with the widget's signals blocked: no handler runs inside the freeing, and a later
// click finds no record. The window builds its lists again afterwards.

class QListWidget;
class QTreeWidget;
class QTableWidget;

// The number of rows that held the record.
int ForgetRecordInItems(QListWidget *list, int role, const void *record);
int ForgetRecordInItems(QTreeWidget *tree, int column, int role, const void *record);
int ForgetRecordInItems(QTableWidget *table, int column, int role, const void *record);
