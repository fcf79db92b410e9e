/*
 * Reacts to records being freed in two stages. During the freeing it hides matching rows in the
 * registered views and lets the window drop its pointers. Closing or rebuilding is queued for the
 * event loop, and notices that arrive before it runs share one call.
 */
#include "controls/RecordFollower.h"

#include "controls/RecordItems.h"

#include <QListWidget>
#include <QMetaObject>
#include <QTableWidget>
#include <QTreeWidget>
#include <QWidget>

#include <utility>

TRecordFollower::TRecordFollower(QWidget *window) : QObject(window), FWindow(window) {}

TRecordFollower::~TRecordFollower() = default;

void TRecordFollower::Follow(TFamTree *tree)
{
    WatchTree(tree);
}

void TRecordFollower::HideRowsIn(QListWidget *list, int role)
{
    if (list) FLists.append({list, role});
}

void TRecordFollower::HideRowsIn(QTreeWidget *tree, int column, int role)
{
    if (tree) FTrees.append({tree, column, role});
}

void TRecordFollower::HideRowsIn(QTableWidget *table, int column, int role)
{
    if (table) FTables.append({table, column, role});
}

void TRecordFollower::RecordEnding(const void *record)
{
    int rows = 0;
    for (const ListRows &l : std::as_const(FLists))
        rows += ForgetRecordInItems(l.list, l.role, record);
    for (const TreeRows &t : std::as_const(FTrees))
        rows += ForgetRecordInItems(t.tree, t.column, t.role, record);
    for (const TableRows &t : std::as_const(FTables))
        rows += ForgetRecordInItems(t.table, t.column, t.role, record);
    // LetGo runs before Orphaned, so the window has dropped its pointers when it is asked whether
    // it lost its subject.
    const bool held = LetGo ? LetGo(record) : false;
    if (Orphaned && Orphaned())
        followLater(true);
    else if (rows > 0 || held)
        followLater(false);
}

void TRecordFollower::TreeEnding()
{
    if (LetGo) LetGo(nullptr);
    followLater(CloseWithTree);
}

void TRecordFollower::followLater(bool close)
{
    // A close request sticks: a refresh followed by a close in the same turn ends in one close.
    FClose = FClose || close;
    if (FPosted) return;
    FPosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the callbacks, so a record that ends during Refresh can queue another
            // call.
            FPosted = false;
            const bool closing = std::exchange(FClose, false);
            if (closing)
                FWindow->close();
            else if (Refresh)
                Refresh();
        },
        Qt::QueuedConnection);
}
