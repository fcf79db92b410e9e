#pragma once

// The task list window: the research tasks of the tree, searched, with or
// without the completed ones, in one of four orders. Automatic tasks are
// checked again at every rebuild, so fixed problems leave the list.

#include "controls/ShellWindows.h"
#include "output/HTMLdisplay.h"

#include <QStringList>
#include <QWidget>
#include <functional>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QTimer;
class QToolButton;
class TFamTree;
class TTask;

// Orders of the list (setting "TasksSortOrder").
enum TTaskSortOrder : int { tsoPriority, tsoDueDate, tsoRepository, tsoAlphabetical };

// One list entry: the task and the links of its text as last drawn.
struct TTaskRef {
    TTask *task = nullptr;
    // Done, automatic and its check still fails: the user chose to ignore it.
    bool ignored = false;
    zolt::TLinks links;
};

// True when an automatic task's check still fails for its record. Refreshes the
// task's generated texts; a task that is not automatic never fails.
bool TaskCheckFails(TTask *task);
// A description as plain text: "<BR>" and "<HR>" become line breaks, "<z>" ...
// "</z>" spans go with their tags, every other tag goes.
QString TaskPlainText(const QStringList &description);
// The search pattern of a search text: empty for none, else upper case with "*"
// at both ends.
QString TaskSearchPattern(const QString &search);
// Whether the list shows a task.
bool TaskListed(const TTask *task, const QString &pattern, bool showDone);
// Negative when a comes first in the order.
int CompareTaskRefs(const TTaskRef &a, const TTaskRef &b, int sortby);
// The lines an entry shows: the title (behind the due date when there is one)
// and the description's lines, split at every "<br>".
QStringList TaskEntryLines(const TTask *task);
// A day number of the tasks (days since 30 December 1899) in the user's short
// date order with a four-digit year.
QString TaskDateText(double date);

class TRecordFollower;

class TTaskForm : public QWidget, public IShellWindow
{
    Q_OBJECT
public:
    explicit TTaskForm(QWidget *parent = nullptr);
    ~TTaskForm() override;

    void BuildList();
    // A search typed but not yet applied (it waits for the typing to pause) is
    // applied at once.
    void ApplyTypedSearch();

    bool IsVisible() const override { return isVisible(); }
    void Rebuild(unsigned parts) override;
    void Close() override { close(); }
    QWidget *Widget() override { return this; }

    // The tasks in list order.
    QList<TTask *> ListedTasks() const;
    QList<TTask *> SelectedTasks() const;
    void SelectTasks(const QList<TTask *> &tasks);

    // Commands, public for the tests.
    void AddTaskClick();
    void EditTaskClick();
    void DeleteTaskClick();
    // The "Ignore Task" entry: its state as the menu shows it, and a click.
    bool IgnoreTaskChecked() const;
    void IgnoreTaskClick();
    void SetSortOrder(int order);
    void SetShowDone(bool on);
    // A click on a link of an entry.
    void LinkClick(const QString &href);
    // The link of an entry under a point of the list's viewport, or empty.
    QString LinkAt(const QPoint &viewportPos) const;
    void TimerTick();

    int sortby = tsoPriority;
    QString hyperlink;
    // The delete question; tests answer it.
    std::function<bool()> ConfirmDelete;

    QLabel *TitleLabel = nullptr;
    QLineEdit *SearchEdit = nullptr;
    QListWidget *TaskList = nullptr;
    QToolButton *AddButton = nullptr;
    QToolButton *EditButton = nullptr;
    QToolButton *DeleteButton = nullptr;
    QToolButton *OrderButton = nullptr;
    QCheckBox *ShowDoneBox = nullptr;
    QMenu *OrderMenu = nullptr;
    QMenu *ListMenu = nullptr;
    QAction *ShowDoneAction = nullptr;
    QAction *IgnoreAction = nullptr;
    QAction *EditAction = nullptr;
    QAction *DeleteAction = nullptr;
    QTimer *Timer = nullptr;

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class TDelegate;
    friend class TDelegate;

    void UpdateButtons();
    void PostLanguageChange();
    // Nil for a row whose task went.
    const TTaskRef *RefAt(int row) const;
    // Rows of a task that goes are hidden and lose the task.
    bool LetGo(const void *record);

    QList<TTaskRef> FRefs;
    TRecordFollower *follower = nullptr;
    bool FClosed = false;
    bool FBuilding = false;
};

// The one task list window, nil when none is open.
extern TTaskForm *TaskForm;
// The window, made when missing (not shown).
TTaskForm *OpenTaskForm();
// Lets the automatic checks rebuild the list and close an editor on a freed task.
void InstallTaskWindowHooks();
