#pragma once

// A window's watch over the records it shows (model/RecordWatch.h), so that each
// window needs a few lines: it says what to let go of when a record is about to be
// freed, and when it has lost what it is about. Inside the freeing the rows that held
// the record are hidden and the window lets go; after it, on the next turn of the
// event loop, the window is closed or built again.

#include "model/RecordWatch.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class QListWidget;
class QTableWidget;
class QTreeWidget;
class QWidget;

class TRecordFollower : public QObject, private TRecordWatcher
{
public:
    // Belongs to window, which it closes.
    explicit TRecordFollower(QWidget *window);
    ~TRecordFollower() override;

    // Follows the records of tree (nil: none), leaving the tree followed before.
    void Follow(TFamTree *tree);
    TFamTree *Followed() const { return WatchedTree(); }

    // Rows holding a record pointer in role (of column) are hidden when it goes.
    void HideRowsIn(QListWidget *list, int role);
    void HideRowsIn(QTreeWidget *tree, int column, int role);
    void HideRowsIn(QTableWidget *table, int column, int role);

    // Asked inside the freeing: the window drops its own pointers to the record and
    // answers whether it held any; nil when the whole tree goes. Nothing may be
    // changed in the tree there, and no handler run.
    std::function<bool(const void *record)> LetGo;
    // Whether the window lost what it is about (its guarded record is nil): it closes.
    std::function<bool()> Orphaned;
    // Builds the window again once the freeing is over; it held a record that went.
    std::function<void()> Refresh;
    // Closes the window when its tree is freed; otherwise it is built again.
    bool CloseWithTree = true;

private:
    void RecordEnding(const void *record) override;
    void TreeEnding() override;
    void followLater(bool close);

    QWidget *FWindow;
    // The views may be freed before the window (a page built again).
    struct ListRows {
        QPointer<QListWidget> list;
        int role;
    };
    struct TreeRows {
        QPointer<QTreeWidget> tree;
        int column, role;
    };
    struct TableRows {
        QPointer<QTableWidget> table;
        int column, role;
    };
    QList<ListRows> FLists;
    QList<TreeRows> FTrees;
    QList<TableRows> FTables;
    bool FPosted = false;
    bool FClose = false;
};
